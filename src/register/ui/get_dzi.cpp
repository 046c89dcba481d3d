/*
 * Lets the user browse, edit, delete or pick departments in a modal window whose columns and
 * fields are written out in the constructor. The window exchanges whole Dzial values with its
 * DzialyDict, which does the table work. After a save, a delete or a new sort order build_grid
 * refills the list, and load_entry follows because it reads the grid's current row. The chosen
 * code leaves through glob_dz, written in done.
 */
#include "register/ui/get_dzi.h"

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


// A non-empty arg turns on selection mode; its text is not used further. The table access, state
// and prompts are held by reference and have to outlive the window.
GetDzi::GetDzi(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock,
               const std::string& arg, QWidget* parent)
    : QDialog(parent), ta_(ta), st_(st), prompts_(prompts), dict_(ta, st, clock), selection_(!arg.empty()) {
  setWindowTitle(QStringLiteral("Działy / Komórki"));
  setModal(true);
  resize(860, 600);

  // The positions are relied on elsewhere: choose reads column 0, delete_row column 1, and
  // sort_by_header tests for both.
  model_ = new RowsModel({QStringLiteral("Dział"), QStringLiteral("Skrót"), QStringLiteral("Nazwa działu"),
                          QStringLiteral("Konto amor.koszt."), QStringLiteral("Konto amor.n.koszt.")},
                         {0}, this);
  grid_ = make_grid(this, model_);
  grid_->setColumnWidth(2, 330);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid_->installEventFilter(this);

  // Qt's default tab order follows creation, so making this field between the grid and the pages
  // puts it there for the Tab key too.
  short_ = new QLineEdit(this);
  short_->setMaxLength(15);
  pages_ = new QTabWidget(this);
  auto* page1 = new QWidget(pages_);
  auto* form = new QGridLayout(page1);
  code_ = new QLineEdit(page1);
  // The mask turns letters into capitals and takes up to four characters; a shorter code is
  // accepted.
  code_->setInputMask(QStringLiteral(">xxxx"));
  int row = 0;
  form->addWidget(new QLabel(QStringLiteral("Kod działu"), page1), row, 0);
  form->addWidget(code_, row++, 1);
  form->addWidget(new QLabel(QStringLiteral("Nazwa działu"), page1), row, 0);
  for (int i = 0; i < 2; ++i) {
    lines_[i] = new QLineEdit(page1);
    lines_[i]->setMaxLength(50);
    form->addWidget(lines_[i], row++, 1, 1, 2);
  }
  const char* account_captions[2] = {"Konto amortyzacji kosztowej (WN)", "Konto amortyzacji niekosztowej (WN)"};
  for (int i = 0; i < 2; ++i) {
    accounts_[i] = new QLineEdit(page1);
    accounts_[i]->setInputMask(QString::fromLatin1(kAccountMask));
    form->addWidget(new QLabel(QString::fromUtf8(account_captions[i]), page1), row, 0);
    form->addWidget(accounts_[i], row++, 1);
  }
  auto* buttons = new QHBoxLayout;
  new_ = new QPushButton(QStringLiteral("Nowy dział"), page1);
  correct_ = new QPushButton(QStringLiteral("Korekta danych"), page1);
  save_ = new QPushButton(QStringLiteral("Zapisz"), page1);
  ok_ = new QPushButton(QStringLiteral("OK"), page1);
  for (QPushButton* b : {new_, correct_, save_, ok_}) {
    // As auto-default buttons, which QDialog makes them unless told otherwise, one of these could
    // be pressed by Enter in a field.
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
  auto* short_row = new QHBoxLayout;
  short_row->addWidget(new QLabel(QStringLiteral("Skrót"), this));
  short_row->addWidget(short_);
  short_row->addStretch();
  lay->addLayout(short_row);
  lay->addWidget(pages_, 2);
  lay->addLayout(bottom);

  connect(new_, &QPushButton::clicked, this, [this] { set_mode('N'); });
  connect(correct_, &QPushButton::clicked, this, [this] { set_mode('K'); });
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  connect(ok_, &QPushButton::clicked, this, [this] { choose(); });
  connect(end_, &QPushButton::clicked, this, [this] { reject(); });
  connect(grid_, &QTableView::doubleClicked, this, [this] { choose(); });
  connect(grid_, &QTableView::clicked, this, [this] { current_changed(); });
  // Has to come after the grid has its model, since setModel gives the view a new selection model.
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
  // The rows can be read once the dictionary is open. The signals are already connected by now, so
  // build_grid has to guard its own changes with building_.
  dict_.open(selection_);
  build_grid();
  load_entry();
}

// Refills the grid and puts its current row on the table's current record. The fields and the card
// list stay as they were until the caller runs load_entry.
void GetDzi::build_grid() {
  building_ = true;
  std::vector<RowsModel::Row> rows;
  for (const reg::Dzial& d : dict_.entries()) {
    // The two name lines are trimmed before joining, so padding does not open a gap: "Dział " and
    // "kadr" give "Dział kadr".
    rows.push_back({{utf8_to_qstring(d.kod), utf8_to_qstring(trim(d.nazwa)), utf8_to_qstring(trim(d.nazwa_1) + " " + trim(d.nazwa_2)), utf8_to_qstring(d.konto_k),
                     utf8_to_qstring(d.konto_nk)},
                    d.rekord,
                    {}});
  }
  model_->set_rows(std::move(rows));
  // The grid's current row follows the table's current department.
  int cur = ta_.eof(data::dzialy::kAlias) ? 0 : model_->find(ta_.recno(data::dzialy::kAlias));
  // A record that is not among the rows gives a negative position, and the first row is taken
  // instead.
  if (cur < 0) cur = 0;
  if (model_->rowCount() > 0) {
    grid_->setCurrentIndex(model_->index(cur, 0));
    // current_changed does nothing during the build, so the dictionary is moved to the shown row
    // here.
    dict_.select(model_->id(cur));
  }
  building_ = false;
}

void GetDzi::current_changed() {
  if (building_) return;
  const int r = grid_->currentIndex().row();
  if (r < 0) return;
  dict_.select(model_->id(r));
  load_entry();
}

void GetDzi::load_entry() {
  set_mode('S');
  const int r = grid_->currentIndex().row();
  // With no current row an empty Dzial blanks the fields, and the card list below is emptied too.
  const reg::Dzial d = r >= 0 ? dict_.entry(model_->id(r)) : reg::Dzial{};
  // Kept for save, which names the record to correct by it in mode 'K'.
  current_ = d.rekord;
  short_->setText(utf8_to_qstring(d.nazwa));
  code_->setText(utf8_to_qstring(d.kod));
  lines_[0]->setText(utf8_to_qstring(d.nazwa_1));
  lines_[1]->setText(utf8_to_qstring(d.nazwa_2));
  accounts_[0]->setText(utf8_to_qstring(d.konto_k));
  accounts_[1]->setText(utf8_to_qstring(d.konto_nk));
  card_model_->set_rows(dict_card_rows(r >= 0 ? dict_.cards(d.kod) : std::vector<reg::DictCard>{}));
  grid_->setFocus();
}

// 'S' locks the fields, 'N' unlocks and clears them, 'K' unlocks them with their contents. The six
// fields are listed by hand here and again for clearing; a further one has to join both lists, or
// it would stay editable and keep old text.
void GetDzi::set_mode(char m) {
  mode_ = m;
  const bool edit = m != 'S';
  for (QLineEdit* e : {short_, code_, lines_[0], lines_[1], accounts_[0], accounts_[1]}) e->setReadOnly(!edit);
  new_->setEnabled(!edit);
  correct_->setEnabled(!edit);
  save_->setEnabled(edit);
  if (m == 'N') {
    for (QLineEdit* e : {short_, code_, lines_[0], lines_[1], accounts_[0], accounts_[1]}) e->clear();
  }
  if (edit) {
    pages_->setCurrentIndex(0);
    code_->setFocus();
  }
}

void GetDzi::save() {
  if (mode_ == 'S') return;
  reg::Dzial d;
  // The code is trimmed, the names go on as typed, and the accounts are read through masked_text.
  d.kod = trim(utf8_of(code_));
  d.nazwa = utf8_of(short_);
  d.nazwa_1 = utf8_of(lines_[0]);
  d.nazwa_2 = utf8_of(lines_[1]);
  d.konto_k = masked_text(accounts_[0]);
  d.konto_nk = masked_text(accounts_[1]);
  // A new department goes with record 0, since current_ still holds the one shown before.
  d.rekord = mode_ == 'K' ? current_ : 0;
  const std::uint32_t saved = dict_.save(mode_, d);
  // Selected ahead of build_grid, which looks up the table's current record to place the current
  // row. After a result of 0 the reload still replaces the typed text with stored data.
  if (saved != 0) dict_.select(saved);
  build_grid();
  load_entry();
}

// The answer is the code in the grid's row, not the text in the code field. In browse mode result_
// stays empty and the window just closes.
void GetDzi::choose() {
  const int r = grid_->currentIndex().row();
  if (selection_ && r >= 0) result_ = trim(qstring_to_utf8(model_->row(r).cells.value(0)));
  accept();
}

void GetDzi::delete_row(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  // Read before the removal, while the row still exists; the title names the department by its
  // short name, not by its code.
  const std::string name = qstring_to_utf8(model_->row(row).cells.value(1));
  if (!prompts_.question("Czy rzeczywiście usunąć ten rekord?", "Dział: " + name, true, Icon::question)) return;
  (void)dict_.remove(model_->id(row));
  build_grid();
  load_entry();
}

// Column 0 sorts by the first tag and column 1 by the second. Other headers change nothing and
// skip the reload, which would end an edit.
void GetDzi::sort_by_header(int section) {
  if (section == 0) dict_.set_sort(reg::kTagDzialy1);
  else if (section == 1) dict_.set_sort(reg::kTagDzialy2);
  else return;
  build_grid();
  load_entry();
}

bool GetDzi::eventFilter(QObject* o, QEvent* e) {
  // The filter sits on the grid, so Enter in an input field does not choose. On the grid it is
  // consumed here and goes no further.
  if (o == grid_ && e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      choose();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void GetDzi::done(int r) {
  // A result survives just when the window was accepted in selection mode. It is stored even when
  // empty, so a code from an earlier window does not linger in glob_dz.
  if (r != QDialog::Accepted || !selection_) result_.clear();
  st_.glob_dz = result_;
  dict_.close();
  QDialog::done(r);
}

std::string get_dzi(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock,
                    const std::string& arg, QWidget* parent) {
  GetDzi w(ta, st, prompts, clock, arg, parent);
  // Blocks until done has stored the answer, which is then read from the shared state.
  w.exec();
  return st.glob_dz;
}

}  // namespace irv
