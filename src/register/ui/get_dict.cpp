/*
 * Shows one code dictionary as a window built from its description, so both dictionaries run
 * through the same code. Rows carry record numbers, and those, not row positions, link the grid to
 * the table. Moving in the grid selects the record and reloads the entry page and its list of
 * cards; a save, a confirmed delete or a new sort order rebuilds the grid and then reloads the
 * entry. However the dialog is accepted or rejected, done() settles the answer in `glob_dz` and
 * closes the dictionary.
 */
#include "register/ui/get_dict.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "common/codepage.h"
#include "register/ui/rows_model.h"
#include "ui/fields.h"
#include "ui/grids.h"
#include "ui/help_key.h"
#include "ui/keyboard.h"
#include "ui/text.h"

namespace irv {

namespace {

constexpr const char* kAccountUm = "Konto umorzeń (MA)";
constexpr const char* kAccountK = "Konto amortyzacji kosztowej (WN)";
constexpr const char* kAccountNk = "Konto amortyzacji niekosztowej (WN)";

// The code must stay the first column of either dictionary: choose() answers with cell 0 of the
// row.
constexpr DictColumn kKrstColumns[] = {
    {"Kod KRST", {"krst", nullptr}, false, 0},      {"Stw.amort.", {"stawka", nullptr}, true, 0},
    {"Opis", {"nazwa", nullptr}, false, 330},       {"Wskaźnik", {"wskaznik", nullptr}, true, 0},
    {"Konto amort.", {"konto", nullptr}, false, 0},
};
constexpr DictField kKrstFields[] = {
    {"Kod klasyfikacji KRST", "krst", DictField::masked, "000-0000-00", 11, 0, nullptr, false, false},
    {"Nazwa", "nazwa", DictField::text, nullptr, 50, 0, nullptr, true, false},
    {"Stawka amortyzacji", "stawka", DictField::decimal, nullptr, 3, 2, "%", false, false},
    {"Wskaźnik przeszacowania", "wskaznik", DictField::decimal, nullptr, 3, 2, "%", false, false},
    {kAccountUm, "konto", DictField::masked, kAccountMask, 15, 0, nullptr, false, false},
    {kAccountK, "konto_k", DictField::masked, kAccountMask, 15, 0, nullptr, false, false},
    {kAccountNk, "konto_nk", DictField::masked, kAccountMask, 15, 0, nullptr, false, false},
};
// The check covers only the number of fields. Their order must be kept in step with KrstField by
// hand, since field() uses the enum value as the index: KrstField::stawka is 2 and must meet the
// third line.
static_assert(std::size(kKrstFields) == static_cast<std::size_t>(KrstField::count));

constexpr DictColumn kDzialyColumns[] = {
    {"Dział", {"kod", nullptr}, true, 0},
    {"Skrót", {"nazwa", nullptr}, false, 135},
    {"Nazwa działu", {"nazwa_1", "nazwa_2"}, false, 300},
    {"Konto amor.koszt.", {"konto_k", nullptr}, false, 0},
    {"Konto amor.n.koszt.", {"konto_nk", nullptr}, false, 0},
};
// `kod` has a mask but is of kind text, so save() reads it with utf8_of and not masked_text. In
// the mask, `>` turns letters into capitals and each `x` takes an optional non-blank character,
// four at most.
constexpr DictField kDzialyFields[] = {
    {"Skrót", "nazwa", DictField::text, nullptr, 15, 0, nullptr, false, true},
    {"Kod działu", "kod", DictField::text, ">xxxx", 4, 0, nullptr, false, false},
    {"Nazwa działu", "nazwa_1", DictField::text, nullptr, 50, 0, nullptr, true, false},
    {nullptr, "nazwa_2", DictField::text, nullptr, 50, 0, nullptr, true, false},
    {kAccountK, "konto_k", DictField::masked, kAccountMask, 15, 0, nullptr, false, false},
    {kAccountNk, "konto_nk", DictField::masked, kAccountMask, 15, 0, nullptr, false, false},
};
static_assert(std::size(kDzialyFields) == static_cast<std::size_t>(DzialField::count));

// The second page: the cards that carry the code, each row with the card's record number.
QStringList card_headers() {
  return {QStringLiteral("Pozycja"), QStringLiteral("Nazwa"), QStringLiteral("Kod KRST"), QStringLiteral("Num.ew."),
          QStringLiteral("Konto")};
}

// The record number goes along as the row's id; connect_signals passes it to pick_card when a card
// is clicked or becomes current. The cells follow the order of card_headers.
std::vector<RowsModel::Row> card_rows(const std::vector<reg::DictCard>& cards) {
  std::vector<RowsModel::Row> rows;
  rows.reserve(cards.size());
  for (const reg::DictCard& c : cards) {
    rows.push_back({{QString::number(c.pozycja), utf8_to_qstring(c.nazwa), utf8_to_qstring(c.krst),
                     utf8_to_qstring(c.numer), utf8_to_qstring(c.konto)},
                    c.rekord,
                    {}});
  }
  return rows;
}

// The grid's text of a field: numbers with their decimals, texts trimmed.
std::string cell_text(const data::Record& r, const char* field) {
  const int i = r.layout().find(field);
  if (i >= 0 && r.layout().field(i).type == data::FieldType::numeric)
    return format_decimal(reg::field_decimal(r, field));
  return trim(reg::field_text(r, field));
}

}  // namespace

const DictWindowDesc kKrstWindow{
    &reg::kKrstDict, "Klasyfikacja rodzajowa środków trwałych", "get_krst",  kKrstColumns, 0, 2,
    kKrstFields,     static_cast<int>(KrstField::krst),         "Nowy wpis", "Kod: ",      0};
const DictWindowDesc kDzialyWindow{&reg::kDzialyDict,
                                   "Działy / Komórki",
                                   "get_dzi",
                                   kDzialyColumns,
                                   0,
                                   1,
                                   kDzialyFields,
                                   static_cast<int>(DzialField::kod),
                                   "Nowy dział",
                                   "Dział: ",
                                   1};

GetDict::GetDict(const DictWindowDesc& desc, data::TableAccess& ta, ProgramState& st, Prompts& prompts,
                 const Clock& clock, const std::string& arg, QWidget* parent)
    : QDialog(parent), desc_(desc), ta_(ta), st_(st), prompts_(prompts), clock_(clock), dict_(ta, *desc.dict),
      selection_(!arg.empty()) {
  setWindowTitle(QString::fromUtf8(desc_.title));
  setProperty(ui::kHelpSectionProperty, QString::fromLatin1(desc_.help_section));
  setModal(true);
  resize(860, 600);
  // The two builders fill this by the index in the description, each only its own share. Both must
  // have run before load_entry, because set_mode goes through every entry.
  fields_.assign(desc_.fields.size(), nullptr);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(build_list(), 3);
  if (QLayout* above = build_above_pages()) lay->addLayout(above);
  lay->addWidget(build_pages(), 2);
  lay->addLayout(build_buttons());
  connect_signals();
  // Enter in a field moves on and presses the focused button; on the grids it keeps its own work.
  ui::enter_moves_on(this, {grid_, cards_});

  // Opening.
  ok_->setVisible(selection_);
  // Must precede build_grid, which reads the entries through dict_; done() is the counterpart that
  // closes it.
  dict_.open(selection_);
  build_grid();
  load_entry();
}

QTableView* GetDict::build_list() {
  QStringList headers;
  std::vector<int> right;
  for (std::size_t i = 0; i < desc_.columns.size(); ++i) {
    headers << QString::fromUtf8(desc_.columns[i].header);
    if (desc_.columns[i].right_aligned) right.push_back(static_cast<int>(i));
  }
  model_ = new RowsModel(headers, right, this);
  grid_ = make_grid(this, model_);
  for (std::size_t i = 0; i < desc_.columns.size(); ++i) {
    if (desc_.columns[i].width > 0) grid_->setColumnWidth(static_cast<int>(i), desc_.columns[i].width);
  }
  fit_headers(grid_);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid_->installEventFilter(this);
  return grid_;
}

QLineEdit* GetDict::make_field(const DictField& f, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  // The kind decides first, then the mask: a masked field takes its length from the mask, so
  // `width` counts only for decimals and for text without a mask.
  if (f.kind == DictField::decimal) {
    make_decimal_field(e, f.width, f.decimals);
  } else if (f.mask != nullptr) {
    e->setInputMask(QString::fromLatin1(f.mask));
  } else {
    e->setMaxLength(f.width);
  }
  return e;
}

// The fields that stand between the grid and the pages, in one row (the departments' short name).
QLayout* GetDict::build_above_pages() {
  QHBoxLayout* row = nullptr;
  for (std::size_t i = 0; i < desc_.fields.size(); ++i) {
    const DictField& f = desc_.fields[i];
    if (!f.above_pages) continue;
    if (row == nullptr) row = new QHBoxLayout;
    fields_[i] = make_field(f, this);
    if (f.caption != nullptr) row->addWidget(new QLabel(QString::fromUtf8(f.caption), this));
    row->addWidget(fields_[i]);
  }
  if (row != nullptr) row->addStretch();
  return row;
}

QTabWidget* GetDict::build_pages() {
  pages_ = new QTabWidget(this);
  auto* page1 = new QWidget(pages_);
  auto* form = new QGridLayout(page1);
  int row = 0;
  for (std::size_t i = 0; i < desc_.fields.size(); ++i) {
    const DictField& f = desc_.fields[i];
    if (f.above_pages) continue;
    fields_[i] = make_field(f, page1);
    if (f.caption != nullptr) form->addWidget(new QLabel(QString::fromUtf8(f.caption), page1), row, 0);
    // Column 2 belongs to the unit, so a field may be wide or have a unit, but not both.
    form->addWidget(fields_[i], row, 1, 1, f.wide ? 2 : 1);
    if (f.unit != nullptr) form->addWidget(new QLabel(QString::fromUtf8(f.unit), page1), row, 2);
    ++row;
  }
  auto* buttons = new QHBoxLayout;
  new_ = new QPushButton(QString::fromUtf8(desc_.new_caption), page1);
  correct_ = new QPushButton(QStringLiteral("Korekta danych"), page1);
  save_ = new QPushButton(QStringLiteral("Zapisz"), page1);
  ok_ = new QPushButton(QStringLiteral("OK"), page1);
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a field could then
  // press one of them.
  for (QPushButton* b : {new_, correct_, save_, ok_}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  form->addLayout(buttons, row, 0, 1, 3);
  pages_->addTab(page1, QStringLiteral("Dane podstawowe"));

  card_model_ = new RowsModel(card_headers(), {0}, this);
  cards_ = make_grid(pages_, card_model_);
  cards_->setColumnWidth(1, 300);
  fit_headers(cards_);
  pages_->addTab(cards_, QStringLiteral("Lista środków trwałych"));
  return pages_;
}

QLayout* GetDict::build_buttons() {
  end_ = new QPushButton(QStringLiteral("Koniec pracy"), this);
  end_->setAutoDefault(false);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(end_);
  return bottom;
}

void GetDict::connect_signals() {
  connect(new_, &QPushButton::clicked, this, [this] { set_mode('N'); });
  connect(correct_, &QPushButton::clicked, this, [this] { set_mode('K'); });
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  connect(ok_, &QPushButton::clicked, this, [this] { choose(); });
  connect(end_, &QPushButton::clicked, this, [this] { reject(); });
  connect(grid_, &QTableView::doubleClicked, this, [this] { choose(); });
  // Both signals are needed: the arrow keys raise only currentRowChanged, while a click on the row
  // already current raises only clicked and still reloads the entry.
  connect(grid_, &QTableView::clicked, this, [this] { current_changed(); });
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { current_changed(); });
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    const QModelIndex i = grid_->indexAt(p);
    if (i.isValid()) delete_row(i.row());
  });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) { sort_by_header(s); });
  connect(cards_, &QTableView::clicked, this,
          [this](const QModelIndex& i) { dict_.pick_card(card_model_->id(i.row())); });
  connect(cards_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
    if (i.isValid()) dict_.pick_card(card_model_->id(i.row()));
  });
}

void GetDict::build_grid() {
  // setCurrentIndex below raises currentRowChanged; the flag keeps current_changed from loading
  // the entry in the middle of the rebuild. The caller therefore has to call load_entry
  // afterwards.
  building_ = true;
  std::vector<RowsModel::Row> rows;
  dict_.each([&](const data::Record& r, std::uint32_t rekord) {
    RowsModel::Row row{{}, rekord, {}};
    for (const DictColumn& c : desc_.columns) {
      std::string cell = cell_text(r, c.fields[0]);
      if (c.fields[1] != nullptr) cell += " " + cell_text(r, c.fields[1]);
      row.cells << utf8_to_qstring(cell);
    }
    rows.push_back(std::move(row));
  });
  model_->set_rows(std::move(rows));
  // The grid's current row follows the table's current entry.
  const char* alias = desc_.dict->alias;
  int cur = ta_.eof(alias) ? 0 : model_->find(ta_.recno(alias));
  // find gives a negative number for a record not in the grid; the first row then becomes current,
  // as it does at the end of the table.
  if (cur < 0) cur = 0;
  if (model_->rowCount() > 0) {
    grid_->setCurrentIndex(model_->index(cur, 0));
    // Selected here because current_changed is switched off, so that the dictionary follows the
    // row shown even when row 0 was the fallback.
    dict_.select(model_->id(cur));
  }
  building_ = false;
}

void GetDict::current_changed() {
  if (building_) return;
  const int r = grid_->currentIndex().row();
  if (r < 0) return;
  dict_.select(model_->id(r));
  load_entry();
}

// Shows the grid's current entry and ends any editing: going to 'S' first and refilling the fields
// drops typed text that was not saved. With no row, or a record that cannot be read, current_
// becomes 0 and the texts and the card list are emptied.
void GetDict::load_entry() {
  set_mode('S');
  const int r = grid_->currentIndex().row();
  data::Record rec;
  const bool found = r >= 0 && dict_.read(model_->id(r), rec);
  current_ = found ? model_->id(r) : 0;
  for (std::size_t i = 0; i < desc_.fields.size(); ++i) {
    const DictField& f = desc_.fields[i];
    QString text;
    if (f.kind == DictField::decimal) {
      text = decimal_field_text((found ? reg::field_decimal(rec, f.field) : Decimal()).rescaled(f.decimals));
    } else if (found) {
      text = utf8_to_qstring(reg::field_text(rec, f.field));
    }
    fields_[i]->setText(text);
  }
  const std::string code = found ? reg::field_text(rec, desc_.dict->code_field) : std::string();
  card_model_->set_rows(card_rows(found ? dict_.cards(code) : std::vector<reg::DictCard>{}));
  grid_->setFocus();
}

// The modes are 'S' for viewing, 'N' for a new entry and 'K' for correcting the one shown. 'N'
// empties the fields and sets decimals to 0, while 'K' leaves the loaded values for editing.
void GetDict::set_mode(char m) {
  mode_ = m;
  const bool edit = m != 'S';
  for (QLineEdit* e : fields_) e->setReadOnly(!edit);
  new_->setEnabled(!edit);
  correct_->setEnabled(!edit);
  save_->setEnabled(edit);
  if (m == 'N') {
    for (std::size_t i = 0; i < desc_.fields.size(); ++i) {
      const DictField& f = desc_.fields[i];
      if (f.kind == DictField::decimal)
        fields_[i]->setText(decimal_field_text(Decimal(0, f.decimals)));
      else
        fields_[i]->clear();
    }
  }
  if (edit) {
    // The first page comes forward before the focus is set, since the code field stands on it and
    // could be hidden behind the cards.
    pages_->setCurrentIndex(0);
    code_field()->setFocus();
  }
}

void GetDict::save() {
  if (mode_ == 'S') return;
  std::vector<data::FieldChange> typed;
  for (std::size_t i = 0; i < desc_.fields.size(); ++i) {
    const DictField& f = desc_.fields[i];
    const QLineEdit* e = fields_[i];
    switch (f.kind) {
      case DictField::text: typed.push_back({f.field, utf8_of(e)}); break;
      case DictField::masked: typed.push_back({f.field, masked_text(e)}); break;
      case DictField::decimal: typed.push_back({f.field, decimal_of(e, f.decimals)}); break;
    }
  }
  // Only a correction passes the record number; in 'N' current_ still holds the entry shown
  // before, so 0 goes instead.
  const std::uint32_t saved =
      dict_.save(mode_, typed, mode_ == 'K' ? current_ : 0, reg::DictAuthor{clock_.now(), st_.has_user});
  // A result of 0 names no record, so nothing is selected. Selecting must come before build_grid,
  // which takes the grid's current row from the table's current record.
  if (saved != 0) dict_.select(saved);
  build_grid();
  load_entry();
}

// In browse mode, or with no current row, result_ stays empty and the window merely closes.
void GetDict::choose() {
  const int r = grid_->currentIndex().row();
  if (selection_ && r >= 0) result_ = trim(qstring_to_utf8(model_->row(r).cells.value(0)));
  accept();
}

void GetDict::delete_row(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  const std::string title =
      desc_.delete_title + qstring_to_utf8(model_->row(row).cells.value(desc_.delete_title_column));
  // Deleting cannot be undone: Enter answers "Nie".
  if (!prompts_.question("Czy rzeczywiście usunąć ten rekord?", title, false, Icon::question)) return;
  (void)dict_.remove(model_->id(row));
  build_grid();
  load_entry();
}

// Only the code and name headers sort; a click on another column returns without a rebuild. In the
// classification these are columns 0 and 2, in the departments 0 and 1. build_grid then looks up
// the table's current record again, as its row number may have changed.
void GetDict::sort_by_header(int section) {
  if (section == desc_.code_column)
    dict_.set_sort(desc_.dict->code_tag);
  else if (section == desc_.name_column)
    dict_.set_sort(desc_.dict->name_tag);
  else
    return;
  build_grid();
  load_entry();
}

// Returning true ends the event here, so the table view does not act on Enter as well. Key_Enter
// is the key of the numeric pad.
bool GetDict::eventFilter(QObject* o, QEvent* e) {
  if (o == grid_ && e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      choose();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

// accept(), reject() and Esc all arrive here, so the answer is set in one place. Any end but an
// acceptance in selection mode clears it, and `glob_dz` is overwritten even then, leaving no code
// from an earlier call.
void GetDict::done(int r) {
  if (r != QDialog::Accepted || !selection_) result_.clear();
  st_.glob_dz = result_;
  dict_.close();
  QDialog::done(r);
}

std::string get_dict(const DictWindowDesc& desc, data::TableAccess& ta, ProgramState& st, Prompts& prompts,
                     const Clock& clock, const std::string& arg, QWidget* parent) {
  // exec() returns only after done() has run, so `glob_dz` already holds the answer when it is
  // read.
  GetDict w(desc, ta, st, prompts, clock, arg, parent);
  w.exec();
  return st.glob_dz;
}

}  // namespace irv
