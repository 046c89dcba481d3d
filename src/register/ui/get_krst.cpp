/*
 * Runs a modal dialog over the classification table: a grid of entries, a form for the current
 * entry and a list of the cards of its class. A change of grid row selects that entry in the
 * dictionary and load_entry then refills the form and the card list. Saving, deleting and sorting
 * change the dictionary first, then call build_grid and load_entry in that order, because
 * load_entry shows the row build_grid made current. Accepting and rejecting both end in done,
 * which publishes the answer in the program state and closes the dictionary.
 */
#include "register/ui/get_krst.h"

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
#include "register/ui/field_helpers.h"
#include "ui/grids.h"
#include "register/ui/rows_model.h"

namespace irv {


// Only whether arg is empty matters here: any text turns selection mode on. The widgets and
// connections come first and the dictionary is opened last, because filling the grid and form
// needs them all.
GetKrst::GetKrst(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const std::string& arg,
                 QWidget* parent)
    : QDialog(parent), ta_(ta), st_(st), prompts_(prompts), dict_(ta), selection_(!arg.empty()) {
  setWindowTitle(QStringLiteral("Klasyfikacja rodzajowa środków trwałych"));
  setModal(true);
  resize(860, 600);

  model_ = new RowsModel({QStringLiteral("Kod KRST"), QStringLiteral("Stw.amort."), QStringLiteral("Opis"),
                          QStringLiteral("Wskaźnik"), QStringLiteral("Konto amort.")},
                         {1, 3}, this);
  grid_ = make_grid(this, model_);
  grid_->setColumnWidth(2, 330);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid_->installEventFilter(this);

  pages_ = new QTabWidget(this);
  auto* page1 = new QWidget(pages_);
  auto* form = new QGridLayout(page1);
  code_ = new QLineEdit(page1);
  // Each 0 in the mask is an optional digit and the hyphens are fixed, so an empty field still
  // gives its hyphens through text(). That is why save reads it through masked_text.
  code_->setInputMask(QStringLiteral("000-0000-00"));
  name_ = new QLineEdit(page1);
  name_->setMaxLength(50);
  rate_ = new QLineEdit(page1);
  make_decimal_field(rate_, 3, 2);
  index_ = new QLineEdit(page1);
  make_decimal_field(index_, 3, 2);
  const char* account_captions[3] = {"Konto umorzeń (MA)", "Konto amortyzacji kosztowej (WN)",
                                     "Konto amortyzacji niekosztowej (WN)"};
  int row = 0;
  form->addWidget(new QLabel(QStringLiteral("Kod klasyfikacji KRST"), page1), row, 0);
  form->addWidget(code_, row++, 1);
  form->addWidget(new QLabel(QStringLiteral("Nazwa"), page1), row, 0);
  form->addWidget(name_, row++, 1, 1, 2);
  form->addWidget(new QLabel(QStringLiteral("Stawka amortyzacji"), page1), row, 0);
  form->addWidget(rate_, row, 1);
  form->addWidget(new QLabel(QStringLiteral("%"), page1), row++, 2);
  form->addWidget(new QLabel(QStringLiteral("Wskaźnik przeszacowania"), page1), row, 0);
  form->addWidget(index_, row, 1);
  form->addWidget(new QLabel(QStringLiteral("%"), page1), row++, 2);
  for (int i = 0; i < 3; ++i) {
    accounts_[i] = new QLineEdit(page1);
    accounts_[i]->setInputMask(QString::fromLatin1(kAccountMask));
    form->addWidget(new QLabel(QString::fromUtf8(account_captions[i]), page1), row, 0);
    form->addWidget(accounts_[i], row++, 1);
  }
  auto* buttons = new QHBoxLayout;
  new_ = new QPushButton(QStringLiteral("Nowy wpis"), page1);
  correct_ = new QPushButton(QStringLiteral("Korekta danych"), page1);
  save_ = new QPushButton(QStringLiteral("Zapisz"), page1);
  ok_ = new QPushButton(QStringLiteral("OK"), page1);
  for (QPushButton* b : {new_, correct_, save_, ok_}) {
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in a form field
    // would press one of them, and "Nowy wpis" clears the form.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  form->addLayout(buttons, row, 0, 1, 3);
  pages_->addTab(page1, QStringLiteral("Dane podstawowe"));

  card_model_ = new RowsModel(dict_card_headers(), {0}, this);
  cards_ = make_grid(pages_, card_model_);
  cards_->setColumnWidth(1, 300);
  pages_->addTab(cards_, QStringLiteral("Lista środków trwałych"));

  end_ = new QPushButton(QStringLiteral("Koniec pracy"), this);
  end_->setAutoDefault(false);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(end_);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(grid_, 3);
  lay->addWidget(pages_, 2);
  lay->addLayout(bottom);

  connect(new_, &QPushButton::clicked, this, [this] { set_mode('N'); });
  connect(correct_, &QPushButton::clicked, this, [this] { set_mode('K'); });
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  connect(ok_, &QPushButton::clicked, this, [this] { choose(); });
  connect(end_, &QPushButton::clicked, this, [this] { reject(); });
  connect(grid_, &QTableView::doubleClicked, this, [this] { choose(); });
  // A click on the row that is already current does not raise currentRowChanged, so clicks are
  // connected too. Such a click reloads the entry and drops unsaved typing.
  connect(grid_, &QTableView::clicked, this, [this] { current_changed(); });
  // setModel gives a view a new selection model, so this connection holds only as long as the grid
  // keeps the model it has now.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { current_changed(); });
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    const QModelIndex i = grid_->indexAt(p);
    if (i.isValid()) delete_row(i.row());
  });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int s) { sort_by_header(s); });
  connect(cards_, &QTableView::clicked, this, [this](const QModelIndex& i) {
    dict_.pick_card(card_model_->id(i.row()));
  });
  connect(cards_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& i) {
            if (i.isValid()) dict_.pick_card(card_model_->id(i.row()));
          });

  // Opening.
  ok_->setVisible(selection_);
  dict_.open(selection_);
  build_grid();
  load_entry();
}

void GetKrst::build_grid() {
  // Replacing the rows and setting the current index can raise currentRowChanged. The flag makes
  // current_changed ignore that, so no entry is selected or loaded from a half-built grid.
  building_ = true;
  std::vector<RowsModel::Row> rows;
  for (const reg::KrstEntry& e : dict_.entries()) {
    rows.push_back({{utf8_to_qstring(e.krst), utf8_to_qstring(e.stawka.to_string()), utf8_to_qstring(trim(e.nazwa)), utf8_to_qstring(e.wskaznik.to_string()),
                     utf8_to_qstring(e.konto)},
                    e.rekord,
                    {}});
  }
  model_->set_rows(std::move(rows));
  // The grid's current row follows the table's current entry.
  int cur = ta_.eof(data::krst::kAlias) ? 0 : model_->find(ta_.recno(data::krst::kAlias));
  // A record that is not among the rows gives a negative position, and the first row is taken
  // instead.
  if (cur < 0) cur = 0;
  if (model_->rowCount() > 0) {
    grid_->setCurrentIndex(model_->index(cur, 0));
    // The signal that would normally select the entry is muted here, so the dictionary is told
    // directly. An empty grid skips this.
    dict_.select(model_->id(cur));
  }
  building_ = false;
}

void GetKrst::current_changed() {
  if (building_) return;
  const int r = grid_->currentIndex().row();
  // The row is -1 when the grid has no current index, for example when it is empty.
  if (r < 0) return;
  dict_.select(model_->id(r));
  load_entry();
}

// Shows the grid's current entry and returns to browse mode, which discards unsaved edits. With no
// current row a default entry is shown and the card list is emptied.
void GetKrst::load_entry() {
  set_mode('S');
  const int r = grid_->currentIndex().row();
  const reg::KrstEntry e = r >= 0 ? dict_.entry(model_->id(r)) : reg::KrstEntry{};
  code_->setText(utf8_to_qstring(e.krst));
  name_->setText(utf8_to_qstring(e.nazwa));
  rate_->setText(utf8_to_qstring(e.stawka.to_string()));
  index_->setText(utf8_to_qstring(e.wskaznik.rescaled(2).to_string()));
  accounts_[0]->setText(utf8_to_qstring(e.konto));
  accounts_[1]->setText(utf8_to_qstring(e.konto_k));
  accounts_[2]->setText(utf8_to_qstring(e.konto_nk));
  card_model_->set_rows(dict_card_rows(r >= 0 ? dict_.cards(e.krst) : std::vector<reg::DictCard>{}));
  grid_->setFocus();
}

// 'S' locks the form; any other mode unlocks it. 'N' also blanks the fields, while 'K' leaves the
// current entry's texts in place to be corrected.
void GetKrst::set_mode(char m) {
  mode_ = m;
  const bool edit = m != 'S';
  for (QLineEdit* e : {code_, name_, rate_, index_, accounts_[0], accounts_[1], accounts_[2]}) {
    e->setReadOnly(!edit);
  }
  new_->setEnabled(!edit);
  correct_->setEnabled(!edit);
  save_->setEnabled(edit);
  if (m == 'N') {
    code_->clear();
    name_->clear();
    rate_->setText(QStringLiteral("0.00"));
    index_->setText(QStringLiteral("0.00"));
    for (QLineEdit* a : accounts_) a->clear();
  }
  if (edit) {
    pages_->setCurrentIndex(0);
    code_->setFocus();
  }
}

void GetKrst::save() {
  if (mode_ == 'S') return;
  reg::KrstEntry e;
  e.krst = masked_text(code_);
  e.nazwa = utf8_of(name_);
  e.stawka = decimal_of(rate_, 2);
  e.wskaznik = decimal_of(index_, 3);
  e.konto = masked_text(accounts_[0]);
  e.konto_k = masked_text(accounts_[1]);
  e.konto_nk = masked_text(accounts_[2]);
  // The mode is not passed on: a new entry and a correction reach the dictionary in the same form.
  const std::uint32_t saved = dict_.save(e);
  // build_grid takes its current row from the table's position, so the saved record is selected
  // before the refill. An answer of 0 leaves the position alone.
  if (saved != 0) dict_.select(saved);
  build_grid();
  load_entry();
}

void GetKrst::choose() {
  const int r = grid_->currentIndex().row();
  // The code is read from column 0 of the grid, so that column has to stay first. Without a
  // current row the result keeps its value and the window still closes as accepted.
  if (selection_ && r >= 0) result_ = trim(qstring_to_utf8(model_->row(r).cells.value(0)));
  accept();
}

void GetKrst::delete_row(int row) {
  // The row comes from the place of the right click, so it is checked against the model before its
  // code is read.
  if (row < 0 || row >= model_->rowCount()) return;
  const std::string code = qstring_to_utf8(model_->row(row).cells.value(0));
  if (!prompts_.question("Czy rzeczywiście usunąć ten rekord?", "Kod: " + code, true, Icon::question)) return;
  (void)dict_.remove(model_->id(row));
  build_grid();
  load_entry();
}

// Only the code column (0) and the description column (2) have an order of their own; a click on
// another header changes nothing.
void GetKrst::sort_by_header(int section) {
  if (section == 0) dict_.set_sort(reg::kTagKrst1);
  else if (section == 2) dict_.set_sort(reg::kTagKrst2);
  else return;
  build_grid();
  load_entry();
}

// Handles both Enter keys in the grid as a choice. Returning true stops the key there, so neither
// the grid nor the dialog acts on it again.
bool GetKrst::eventFilter(QObject* o, QEvent* e) {
  if (o == grid_ && e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      choose();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void GetKrst::done(int r) {
  // Cancelling or browsing answers an empty code. Writing it to glob_dz as well overwrites a code
  // left by an earlier call, which a caller could otherwise take for a new choice.
  if (r != QDialog::Accepted || !selection_) result_.clear();
  st_.glob_dz = result_;
  dict_.close();
  QDialog::done(r);
}

std::string get_krst(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const std::string& arg,
                     QWidget* parent) {
  // exec blocks until done has run, so glob_dz already holds this window's answer when it is
  // returned.
  GetKrst w(ta, st, prompts, arg, parent);
  w.exec();
  return st.glob_dz;
}

}  // namespace irv
