/*
 * Runs the register's main window: a card grid, a panel with one card's data, its history and
 * write-offs, and buttons leading to other functions. BAZA's current record, the grid's current
 * row and `panel_` are meant to name the same card. `go_to_card()` aligns them and `reload()` then
 * reads the panel from the register and returns to view mode 'S'. Operations that may move BAZA or
 * change cards note a record number first and finish through `refresh_grid()`. In correction mode
 * 'K' typed values are guarded by `may_leave_correction()`, which must agree before the card
 * changes or the window closes.
 */
#include "register/ui/main_irv.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "common/codepage.h"
#include "common/helpers.h"
#include "common/paths.h"
#include "documents/ui/dok_kbo.h"
#include "documents/ui/dok_wz.h"
#include "documents/ui/dok_zw.h"
#include "register/invoice_link.h"
#include "register/table_read.h"
#include "register/ui/card_grid_model.h"
#include "register/ui/get_dict.h"
#include "register/ui/new_srt.h"
#include "register/ui/old_srt.h"
#include "register/ui/rows_model.h"
#include "ui/fields.h"
#include "ui/grids.h"
#include "ui/text.h"
#include "ui/typed_changes.h"
#include "ui/window_size.h"
#include "valuation/records.h"

namespace irv {

namespace {
constexpr const char* kBaza = data::baza::kAlias;

// The path as the messages show it: in double quotes when it holds a blank.
std::string shown_path(const std::string& p) { return p.find(' ') != std::string::npos ? "\"" + p + "\"" : p; }

// The file dialog of the invoice link, the system's own where the platform has one; the chosen
// path or "".
std::string choose_invoice_file(QWidget* parent) {
  // The label texts take effect only where the dialog in use supports them, so nothing later
  // depends on them. Cancelling gives an empty string, which `invoice_click()` takes as "leave the
  // card alone".
  QFileDialog d(parent, QStringLiteral("Wyszukiwanie pliku do zapisania w archiwum"));
  d.setFileMode(QFileDialog::ExistingFile);
  d.setLabelText(QFileDialog::FileName, QStringLiteral("Nazwa pliku:"));
  d.setLabelText(QFileDialog::Accept, QStringLiteral("To ten plik"));
  // Each extension is listed in small and in capital letters, because on some systems the patterns
  // are matched with regard to case.
  d.setNameFilter(
      QStringLiteral("Teksty, arkusze i pliki graficzne (*.doc *.xls *.txt *.pdf *.jpg *.bmp *.tif "
                     "*.DOC *.XLS *.TXT *.PDF *.JPG *.BMP *.TIF)"));
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
  return qstring_to_utf8(d.selectedFiles().first());
}
// A plain box holding `layout`, without margins of its own.
QWidget* boxed(QLayout* layout) {
  // `setLayout` hands the layout to the box and makes the layout's widgets children of the box,
  // even those created with the window as parent. The box itself gets its parent when the
  // surrounding layout is installed.
  auto* box = new QWidget;
  layout->setContentsMargins(0, 0, 0, 0);
  box->setLayout(layout);
  return box;
}
}  // namespace

// The build order matters: the parts are created first, `connect_signals()` then needs the grids
// and buttons to exist, and only after that is the first card loaded. The first load fills fields
// and switches buttons, so it cannot come before any of the builders.
MainIrv::MainIrv(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, ProgramEnd& end,
                 MainIrvLinks links, QWidget* parent)
    : QWidget(parent, Qt::Window), ta_(ta), st_(st), prompts_(prompts), clock_(clock), end_(end),
      links_(std::move(links)), reg_(ta, st, clock) {
  // A window constructed directly stays alive after closing and belongs to whoever created it.
  // `open_main_irv()` reverses this for the window it makes.
  setAttribute(Qt::WA_DeleteOnClose, false);

  // The layout built here has no parent yet; it is adopted only when `lay` is made for the window
  // further down and takes it in.
  QLayout* top = build_top_line();
  build_card_grid();
  auto* left = new QVBoxLayout;
  left->addWidget(build_panel());
  left->addWidget(build_values());
  auto* lower = new QHBoxLayout;
  lower->addLayout(left, 5);
  // The lists and the column of buttons each in a box of its own, so that Tab, like the eye, reads
  // the panel, then the lists, then the buttons, rather than across them. The lists get the room
  // their columns need to show every header at the opening size.
  lower->addWidget(boxed(build_lists()), 4);
  lower->addWidget(boxed(build_buttons()));
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(top);
  lay->addWidget(grid_, 2);
  lay->addLayout(lower, 3);
  connect_signals();

  // Opening: the history emptied, the grid from the first card, the user and the caption.
  history_model_->clear();
  // `build_grid()` has no shown card to keep at this point and falls back on BAZA's current
  // record, so BAZA is put on the first card by position beforehand. With the table not open the
  // step is skipped and the grid simply gets no record to look for.
  if (ta_.used(kBaza)) {
    (void)ta_.set_order(data::baza::kByPozycja, kBaza);
    (void)ta_.go_top(kBaza);
  }
  build_grid();
  user_label_->setText(utf8_to_qstring(trim(st_.has_imie) + " " + trim(st_.has_nazwisko)));
  setWindowTitle(utf8_to_qstring("Ewidencja środków trwałych - " + st_.main_adr));
  show_month();
  // A document or a report that found the month moved by another station takes it into the state.
  month_watch_ = MonthListeners::listen(st_.month_listeners, [this] { show_month(); });
  fit_to(ui::available_area(this));
}

void MainIrv::fit_to(const QRect& available) { ui::open_within(this, QSize(1280, 860), available); }

// Clears the shared pointer only if it still names this window. Another window may have been
// registered in the meantime, and its entry must stay.
MainIrv::~MainIrv() {
  if (st_.main_obj == this) st_.main_obj = nullptr;
}

// Creates a button and files it under its id, which is how `button()` finds it later. An id must
// therefore pass through here before `connect_signals()`, `fill_panel()` or `set_mode()` asks for
// it, and a second call with the same id would replace the first entry.
QPushButton* MainIrv::make_button(Button b, const char* caption, QWidget* parent) {
  auto* w = new QPushButton(QString::fromUtf8(caption), parent);
  w->setAutoDefault(false);
  buttons_[static_cast<std::size_t>(b)] = w;
  return w;
}

// User, working month, search and sort.
QLayout* MainIrv::build_top_line() {
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Użytkownik"), this));
  user_label_ = new QLabel(this);
  user_label_->setStyleSheet(QStringLiteral("font-weight: bold"));
  top->addWidget(user_label_);
  top->addSpacing(20);
  top->addWidget(new QLabel(QStringLiteral("Bieżący miesiąc ewidencji"), this));
  month_label_ = new QLabel(this);
  month_label_->setStyleSheet(QStringLiteral("font-weight: bold"));
  top->addWidget(month_label_);
  top->addStretch();
  top->addWidget(new QLabel(QStringLiteral("Wyszukaj"), this));
  search_ = new QLineEdit(this);
  search_->setMaxLength(50);
  search_->setToolTip(QStringLiteral("Pozycja, numer ewidencyjny lub początek nazwy"));
  top->addWidget(search_);
  top->addWidget(make_button(Button::sort, "<<<>>>", this));
  sort_label_ = new QLabel(QStringLiteral("pozycja"), this);
  sort_label_->setMinimumWidth(90);
  top->addWidget(sort_label_);
  return top;
}

// The event filter goes on both the grid and its viewport because Qt delivers key presses to the
// view but mouse presses to the viewport. `eventFilter()` tells the two apart by the object it
// receives.
void MainIrv::build_card_grid() {
  model_ = new CardGridModel(ta_, st_, this);
  grid_ = make_grid(this, model_);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid_->installEventFilter(this);
  grid_->viewport()->installEventFilter(this);
  // One width for each of the model's columns, in the model's order. A column added to or removed
  // from the model needs the same change here, in the array size and in the loop bound.
  const int widths[18] = {60, 240, 90, 55, 140, 200, 100, 50, 120, 50, 65, 80, 85, 60, 60, 150, 150, 200};
  for (int i = 0; i < 18; ++i) grid_->setColumnWidth(i, widths[i]);
  fit_headers(grid_);
}

// The card's descriptive fields, editable in the correction mode.
QWidget* MainIrv::build_panel() {
  auto* panel = new QGroupBox(this);
  auto* form = new QGridLayout(panel);
  form->setVerticalSpacing(2);
  form->setContentsMargins(8, 4, 8, 4);  // tight, as every pixel of height goes to the card grid
  // Creates an edit field and stores it in its slot, so that the loops over `fields_` in
  // `set_mode()`, `fill_panel()` and `correction_typed()` take it in. The field comes back so that
  // the caller can add a length, a validator or a mask.
  auto edit = [&](Field f, int row, int col, int span) {
    auto* e = new QLineEdit(panel);
    field_slot(f) = e;
    form->addWidget(e, row, col, 1, span);
    return e;
  };
  auto caption = [&](const char* text, int row, int col) {
    form->addWidget(new QLabel(QString::fromUtf8(text), panel), row, col);
  };
  auto value = [&](Value v, int row, int col, int span = 1) {
    auto* l = new QLabel(panel);
    value_slot(v) = l;
    form->addWidget(l, row, col, 1, span);
    return l;
  };
  auto question = [&](Button b, int row) {
    QPushButton* q = make_button(b, "?", panel);
    q->setFixedWidth(24);
    form->addWidget(q, row, 2);
  };
  // `r` is the layout row. The last item placed on a row uses `r++`, so inserting an item after
  // that one on the same row means moving the increment along with it.
  int r = 0;
  caption("Pozycja", r, 0);
  value(Value::pozycja, r, 1)->setStyleSheet(QStringLiteral("font-weight: bold"));
  caption("Status:", r, 2);
  make_upper_field(edit(Field::status, r, 3, 1), 1);
  caption("Rok prod.", r, 4);
  edit(Field::rok_prod, r++, 5, 1)->setValidator(new QIntValidator(0, 9999, panel));
  caption("Nazwa", r, 0);
  edit(Field::nazwa, r++, 1, 5)->setMaxLength(60);
  caption("Opis", r, 0);
  edit(Field::opis_1, r++, 1, 5)->setMaxLength(60);
  edit(Field::opis_2, r++, 1, 5)->setMaxLength(60);
  caption("Numer ewidencyjny", r, 0);
  edit(Field::numer, r, 1, 1)->setMaxLength(60);
  caption("Producent", r, 2);
  edit(Field::producent, r++, 3, 3)->setMaxLength(60);
  caption("Kod KRST", r, 0);
  // Read-only here and again in `set_mode()`: the code comes from the dictionary behind the "?"
  // button, so that code and description change together in `choose_krst()`.
  edit(Field::krst, r, 1, 1)->setReadOnly(true);
  question(Button::krst_q, r);
  value(Value::krst_opis, r++, 3, 3);
  caption("Dział", r, 0);
  edit(Field::dzial, r, 1, 1)->setReadOnly(true);
  question(Button::dzial_q, r);
  value(Value::dzial_opis, r++, 3, 3);
  caption("Indyw.konto amort.", r, 0);
  // With an input mask, `text()` also contains the mask's separators. `save_correction()`
  // therefore reads this field through `masked_text()` and not like the plain text fields.
  edit(Field::konto, r, 1, 1)->setInputMask(QString::fromLatin1(kAccountMask));
  caption("Stawka am.", r, 2);
  // The two decimal places given here must agree with the 2 passed to `decimal_of()` when the
  // correction is saved.
  make_decimal_field(edit(Field::stawka, r, 3, 1), 4, 2);
  caption("%", r++, 4);
  caption("Kategoria 1", r, 0);
  make_upper_field(edit(Field::kat_1, r, 1, 1), 7);
  caption("Kategoria 2", r, 2);
  make_upper_field(edit(Field::kat_2, r++, 3, 1), 7);
  caption("Uwagi", r, 0);
  edit(Field::uwagi_1, r++, 1, 5)->setMaxLength(250);
  edit(Field::uwagi_2, r++, 1, 5)->setMaxLength(250);
  return panel;
}

// The card's dates and values in their tracks.
QWidget* MainIrv::build_values() {
  auto* values = new QGroupBox(this);
  auto* vf = new QGridLayout(values);
  vf->setVerticalSpacing(2);
  vf->setContentsMargins(8, 4, 8, 4);
  auto caption = [&](const char* text, int row, int col) {
    auto* l = new QLabel(QString::fromUtf8(text), values);
    vf->addWidget(l, row, col);
    return l;
  };
  auto value = [&](Value v, int row, int col) {
    auto* l = new QLabel(values);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_slot(v) = l;
    vf->addWidget(l, row, col);
    return l;
  };
  int v = 0;
  caption("W ewidencji od:", v, 0);
  value(Value::w_ewidencji_od, v, 1);
  caption("Umorzenia od:", v, 2);
  value(Value::umorzenia_od, v++, 3);
  // The caption, the date and the basis of the withdrawal are kept together so that `fill_panel()`
  // can show or hide the row as one. All three use the same `v`, which is why the increment stands
  // apart on the next line.
  withdrawn_widgets_ = {caption("Wycofano dnia:", v, 0), value(Value::wycofano, v, 1), value(Value::podstawa3, v, 2)};
  ++v;
  holder_ = new QLabel(values);
  holder_->setStyleSheet(QStringLiteral("color: #7a4b00; font-weight: bold"));
  vf->addWidget(holder_, v++, 0, 1, 4);
  caption("Wartość początkowa", v, 0);
  value(Value::wart_pocz, v, 1);
  caption("z dnia:", v, 2);
  value(Value::z_dnia, v++, 3);
  // The basis beside the depreciable value rather than on a row of its own: on a laptop's screen
  // every row here is a row fewer of the card grid.
  caption("Podlega umorzeniu", v, 0);
  value(Value::wart_pdum, v, 1);
  caption("podstawa:", v, 2);
  // This value is text, not an amount, so it is aligned left against the right alignment that the
  // `value` helper gives.
  value(Value::podstawa1, v++, 3)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  caption("Wartość", v, 1)->setAlignment(Qt::AlignRight);
  caption("Podl.umorz.", v, 2)->setAlignment(Qt::AlignRight);
  caption("Umorzenia", v++, 3)->setAlignment(Qt::AlignRight);
  caption("St.pocz.roku", v, 0);
  value(Value::wartosc_bo, v, 1);
  value(Value::wart_pd_bo, v, 2);
  value(Value::umorz_bo, v++, 3);
  caption("Zmiany w roku", v, 0);
  value(Value::z_wartosc, v, 1);
  value(Value::z_wart_pd, v, 2);
  value(Value::z_umorz, v++, 3);
  caption("Umorz.w roku", v, 0);
  value(Value::umorz, v++, 3);
  caption("Przed ewidenc.", v, 0);
  value(Value::wart_umpo, v++, 3);
  caption("Pozostało", v, 0);
  value(Value::pozostalo, v++, 3)->setStyleSheet(QStringLiteral("font-weight: bold"));
  return values;
}

// The card's history with its buttons and the card's write-offs.
QLayout* MainIrv::build_lists() {
  // The headings must stay in step with the cells pushed in `fill_panel()`. Column 0 carries more
  // than display: `update_history_buttons()` and `delete_history()` read the kind of operation
  // back from it.
  history_model_ =
      new RowsModel({QStringLiteral("Rodz."), QStringLiteral("Data"), QStringLiteral("Rok"), QStringLiteral("Mies."),
                     QStringLiteral("Wart.pocz."), QStringLiteral("Podl.umorz."), QStringLiteral("Umorzenie")},
                    {2, 3, 4, 5, 6}, this);
  history_ = make_grid(this, history_model_);
  write_off_model_ = new RowsModel(
      {QStringLiteral("Rok"), QStringLiteral("Mies."), QStringLiteral("Umorzenie"), QStringLiteral("Um.niekoszt."),
       QStringLiteral("Stawka %"), QStringLiteral("Kod KRST"), QStringLiteral("Dział")},
      {0, 1, 2, 3, 4}, this);
  write_offs_ = make_grid(this, write_off_model_);
  for (QTableView* g : {history_, write_offs_}) {
    // Dates and amounts 78 pixels; the last column takes what room is left.
    g->horizontalHeader()->setDefaultSectionSize(78);
    g->horizontalHeader()->setStretchLastSection(true);
  }
  history_->setColumnWidth(0, 44);
  history_->setColumnWidth(2, 44);
  history_->setColumnWidth(3, 40);
  write_offs_->setColumnWidth(0, 44);
  write_offs_->setColumnWidth(1, 40);
  write_offs_->setColumnWidth(4, 64);
  write_offs_->setColumnWidth(6, 50);
  write_offs_->setColumnWidth(5, 86);  // a whole KRST code
  fit_headers(history_);
  fit_headers(write_offs_);
  value_total_ = new QLabel(this);
  write_off_total_ = new QLabel(this);

  auto* lists = new QVBoxLayout;
  lists->addWidget(new QLabel(QStringLiteral("Historia operacji"), this));
  lists->addWidget(history_, 1);
  auto* hist_buttons = new QHBoxLayout;
  for (QPushButton* b : {make_button(Button::print, "Drukuj OT", this),
                         make_button(Button::delete_history, "Usuń dok.z historii", this)}) {
    // Both buttons start disabled; `update_history_buttons()` enables them according to the kind
    // of the current history row.
    b->setEnabled(false);
    hist_buttons->addWidget(b);
  }
  if (!links_.reprint) print_button()->setToolTip(QStringLiteral("Tu będzie ponowny wydruk dokumentu z historii"));
  hist_buttons->addStretch();
  hist_buttons->addWidget(value_total_);
  lists->addLayout(hist_buttons);
  lists->addWidget(new QLabel(QStringLiteral("Odpisy amortyzacyjne"), this));
  lists->addWidget(write_offs_, 1);
  lists->addWidget(write_off_total_, 0, Qt::AlignRight);
  return lists;
}

// The column of buttons that lead to every other register function. A button whose window is
// not linked in yet stays disabled and says what it will open.
QLayout* MainIrv::build_buttons() {
  // One table row describes one button: what it is called, which method it runs, and whether the
  // window behind it is linked. Methods such as `options()`, `reports()` and `lending()` call
  // their link without testing it, so `linked` must be computed from that same link.
  struct Side {
    Button id;
    const char* caption;
    void (MainIrv::*action)();
    bool linked;
    const char* missing;  // tooltip while not linked
    bool space_before;
  };
  const Side side_buttons[] = {
      {Button::new_card, "Nowy środek trwały", &MainIrv::new_card, true, nullptr, false},
      {Button::correction, "Korekta danych", &MainIrv::start_correction, true, nullptr, false},
      {Button::save, "Zapisz", &MainIrv::save_correction, true, nullptr, false},
      {Button::delete_card, "Usuń środek", &MainIrv::delete_card, true, nullptr, false},
      {Button::monthly_run, "Naliczenia miesięczne", &MainIrv::monthly_run, bool(links_.irv_licz),
       "Tu będą naliczenia miesięczne amortyzacji", true},
      {Button::value_change, "Zmiana wartości - ZW", &MainIrv::value_change, true, nullptr, false},
      {Button::withdrawal, "Wycofanie środka - WZ", &MainIrv::withdrawal, true, nullptr, false},
      {Button::departments, "Przydziały organizacyjne", &MainIrv::departments, true, nullptr, true},
      {Button::rates, "Stawki amortyzacji", &MainIrv::rates, true, nullptr, false},
      {Button::options, "Opcje", &MainIrv::options, bool(links_.irv_opc),
       "Tu będą opcje: okres ewidencji i numeracja dokumentów", false},
      {Button::reports, "Raporty", &MainIrv::reports, bool(links_.irv_rap),
       "Tu będą raporty i dekretacja do modułu księgowego", false},
      {Button::lending, "Wypożyczalnia", &MainIrv::lending, bool(links_.irv_wyp),
       "Tu będzie wydawanie środków pracownikom i ich zwroty", false},
      {Button::invoice, "f-ra zakupu", &MainIrv::invoice_click, true, nullptr, false},
      {Button::end, "Koniec pracy", &MainIrv::end_work, true, nullptr, false},
  };
  auto* side = new QVBoxLayout;
  for (const Side& s : side_buttons) {
    QPushButton* b = make_button(s.id, s.caption, this);
    if (!s.linked) {
      b->setEnabled(false);
      b->setToolTip(QString::fromUtf8(s.missing));
    }
    // Every button but "Zapisz" leaves a correction, and its typed values go only with the user's word.
    connect(b, &QPushButton::clicked, this, [this, id = s.id, action = s.action] {
      if (id == Button::save || may_leave_correction()) (this->*action)();
    });
    if (s.space_before) side->addSpacing(8);
    // The stretch goes in just before the end button and pushes it to the bottom of the column,
    // away from the buttons that work on cards.
    if (s.id == Button::end) side->addStretch();
    side->addWidget(b);
  }
  button(Button::invoice)->setContextMenuPolicy(Qt::CustomContextMenu);
  // Starting states only: `set_mode()` governs the save button afterwards, and `fill_panel()` the
  // two document buttons, from `zw_wz_enabled` of the loaded card.
  button(Button::save)->setEnabled(false);
  button(Button::value_change)->setEnabled(false);
  button(Button::withdrawal)->setEnabled(false);
  return side;
}

void MainIrv::connect_signals() {
  // What moves the grid or reloads the card asks first during a correction with typed values.
  connect(button(Button::sort), &QPushButton::clicked, this, [this] {
    if (may_leave_correction()) next_sort();
  });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) {
    if (may_leave_correction()) sort_by_header(s);
  });
  // `currentChanged` covers moves by keyboard, but it is silent when the current cell is clicked
  // again, so `clicked` is connected as well. As a result, clicking the shown card during a
  // correction with nothing typed reloads it and leaves the correction.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { current_row_changed(); });
  connect(grid_, &QTableView::clicked, this, [this] { current_row_changed(); });
  connect(grid_, &QTableView::doubleClicked, this, [this] { open_card(); });
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // For a table view the point arrives in viewport coordinates, which is what `indexAt` expects.
    // A right click below the last row gives an invalid index and does nothing.
    const QModelIndex i = grid_->indexAt(p);
    if (i.isValid() && may_leave_correction()) lend_or_return(i.row());
  });
  connect(button(Button::invoice), &QWidget::customContextMenuRequested, this, [this] { invoice_right_click(); });
  connect(button(Button::krst_q), &QPushButton::clicked, this, [this] { choose_krst(); });
  connect(button(Button::dzial_q), &QPushButton::clicked, this, [this] { choose_dzial(); });
  connect(button(Button::print), &QPushButton::clicked, this, [this] {
    if (may_leave_correction()) reprint();
  });
  connect(button(Button::delete_history), &QPushButton::clicked, this, [this] {
    if (may_leave_correction()) delete_history();
  });
  // A mouse click and a keyboard move both re-evaluate the buttons. The write-off list is
  // connected too, though the answer depends on the history's current row alone.
  for (QTableView* g : {history_, write_offs_}) {
    connect(g, &QTableView::clicked, this, [this] { update_history_buttons(); });
    connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { update_history_buttons(); });
  }
  // `textEdited` reports the user's typing only, not text set by the program, so changing the
  // field from code starts no search.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (may_leave_correction()) search(t);
  });
}

void MainIrv::focus_end_button() {
  raise();
  activateWindow();
  button(Button::end)->setFocus();
}

// Answers 0 both when the table is closed and when BAZA stands past the end. Callers rely on 0
// meaning "no card", which `go_to_card()` turns into the first row.
std::uint32_t MainIrv::current_recno() const { return ta_.used(kBaza) && !ta_.eof(kBaza) ? ta_.recno(kBaza) : 0; }

// Besides answering the shown card's record number, this puts BAZA back on that card if something
// has moved it. For example, with record 12 in the panel and BAZA on 40, the call moves BAZA to 12
// and returns 12. Without a shown card it returns 0 and leaves BAZA where it is.
std::uint32_t MainIrv::shown_card() {
  if (!panel_.has_card || panel_.rekord == 0) return 0;
  if (ta_.used(kBaza) && (ta_.eof(kBaza) || ta_.recno(kBaza) != panel_.rekord)) (void)ta_.go(panel_.rekord, kBaza);
  return panel_.rekord;
}

void MainIrv::show_month() {
  month_label_->setText(utf8_to_qstring(trim(mies(st_.mm_miesiac)) + " " + std::to_string(st_.mm_rok)));
}

// The working month can change while another window is in front, so the label is set again from
// the state on every activation. The event still goes on to the base class.
bool MainIrv::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) show_month();
  return QWidget::event(e);
}

bool MainIrv::eventFilter(QObject* o, QEvent* e) {
  // A click in the grid is asked about before the grid moves, so that a refused one leaves its
  // current row and its selection on the card being corrected.
  if (o == grid_->viewport()) {
    const QEvent::Type t = e->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) {
      // When the press is refused, the release belonging to it is swallowed as well. The flag is
      // set anew on each press, so an accepted click afterwards passes both of its halves to the
      // grid.
      swallow_release_ = !may_leave_correction();
      if (swallow_release_) return true;
    } else if (t == QEvent::MouseButtonRelease && swallow_release_) {
      swallow_release_ = false;
      return true;
    }
  }
  if (o == grid_ && e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    // Enter opens the card and goes no further, so the grid never gets to apply its own meaning of
    // the key.
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      open_card();
      return true;
    }
    // During a typed correction the grid handles the key first, and a move it made is asked
    // about only then: undone inside the grid's own handling, the move would leave its
    // selection on the row refused.
    if (!key_in_grid_ && correction_typed()) {
      // While the flag is set, `current_row_changed()` returns at once, so the move raises no
      // question from inside the grid. Calling `event()` directly also bypasses the event filters,
      // so this code is not entered again for the same key; the cast is needed because the view
      // declares its own `event()` protected. The explicit `current_row_changed()` then asks once,
      // if the row really changed.
      key_in_grid_ = true;
      static_cast<QObject*>(grid_)->event(e);
      key_in_grid_ = false;
      current_row_changed();
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

void MainIrv::closeEvent(QCloseEvent* e) {
  // The close box closes the register window only: the frame with its menu stays, from which
  // "1 - START - IRV" comes back and "Koniec pracy" or "Zakończenie pracy" end the program. With
  // no register window open the tables are closed, as the main loop keeps them.
  if (!end_.ended() && !prepare_end()) {
    // Ignoring the event keeps the window open: the user either kept the typed correction or a
    // card window refused to close.
    e->ignore();
    return;
  }
  // The pointer is cleared before the window goes, so that the next `open_main_irv()` builds a new
  // one. Once the program is ending, the questions and the closing of the tables are skipped here.
  if (st_.main_obj == this) st_.main_obj = nullptr;
  if (!end_.ended()) ta_.close_all();
  e->accept();
}

void MainIrv::build_grid() {
  const std::uint32_t shown = shown_card();
  refresh_grid(shown ? shown : current_recno());
}

// Other windows may leave BAZA in a different order, so the grid's own order is set again before
// the rows are read. The sequence is order, rows, current card; the last step also reloads the
// panel, which ends any correction without asking. Callers must have settled typed values first.
void MainIrv::refresh_grid(std::uint32_t rekord) {
  if (ta_.used(kBaza)) (void)ta_.set_order(model_->order(), kBaza);
  refresh_model();
  go_to_card(rekord);
}

void MainIrv::refresh_model() {
  // Rereading the rows can change the grid's current index. `loading_` keeps that from being taken
  // for a move by the user, which would ask about a correction or load a card halfway through.
  loading_ = true;
  model_->refresh();
  loading_ = false;
}

// Makes the card current in the grid and in BAZA, then loads the panel once. A record that is 0 or
// not among the rows falls back to row 0, so after this call some card is shown whenever the grid
// has any.
void MainIrv::go_to_card(std::uint32_t rekord) {
  int row = rekord ? model_->row_of(rekord) : -1;
  if (row < 0 && model_->rowCount() > 0) row = 0;
  loading_ = true;
  if (row >= 0) {
    // Keeps the column the user was in. An invalid current index reports column -1, which `max`
    // turns into 0.
    const int col = std::max(0, grid_->currentIndex().column());
    grid_->setCurrentIndex(model_->index(row, col));
    grid_->scrollTo(model_->index(row, col));
    (void)ta_.go(model_->recno_at(row), kBaza);
  } else if (ta_.used(kBaza)) {
    (void)ta_.go_bottom(kBaza);
    if (!ta_.eof(kBaza)) (void)ta_.skip(1, kBaza);  // no card: BAZA stands past the end
  }
  loading_ = false;
  reload();
}

// Follows the user's move in the grid. One click may arrive here twice, as a change of the current
// cell and as a click.
void MainIrv::current_row_changed() {
  if (loading_ || key_in_grid_) return;
  const QModelIndex i = grid_->currentIndex();
  if (!i.isValid()) return;
  const std::uint32_t rekord = model_->recno_at(i.row());
  // A move within the row being corrected is no reason to ask, so sideways movement keeps the
  // typed values. For example, with record 12 under correction, another cell of 12 returns here,
  // while a cell of record 40 goes on to the question.
  if (rekord == 0 || (rekord == panel_.rekord && correction_typed())) return;
  // On refusal the grid has already moved, so it is brought back to the card still in the panel.
  // On agreement the old card has been reloaded, and BAZA moves to the new one below.
  if (!may_leave_correction()) {
    back_to_shown_card();
    return;
  }
  if (!ta_.go(rekord, kBaza)) return;
  reload();
}

// Undoes a refused move without touching the panel: calling `reload()` here would wipe out the
// typed values the user has just chosen to keep. `loading_` stops the move back from raising the
// question a second time.
void MainIrv::back_to_shown_card() {
  const int row = panel_.rekord ? model_->row_of(panel_.rekord) : -1;
  loading_ = true;
  if (row >= 0) grid_->setCurrentIndex(model_->index(row, std::max(0, grid_->currentIndex().column())));
  loading_ = false;
  if (row >= 0) (void)ta_.go(panel_.rekord, kBaza);
}

// Compares each field with the text it had right after loading, kept in `shown_`. A value typed
// and then restored by hand thus counts as unchanged, while a code put in by a dictionary counts
// as typed although its field is read-only.
bool MainIrv::correction_typed() const {
  if (mode_ != 'K') return false;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i]->text() != shown_[i]) return true;
  }
  return false;
}

bool MainIrv::may_leave_correction() {
  if (!correction_typed()) return true;
  // The field with the focus is noted before the question appears, so that after a refusal the
  // user continues typing in the same place.
  QWidget* typing = focusWidget();
  if (!ui::drop_typed_agreed(prompts_, "Korekta danych")) {
    if (typing != nullptr) typing->setFocus();
    return false;
  }
  // Agreement discards the typed values by loading the card again, which also sets mode 'S'.
  // Callers may therefore act at once on a true answer, but must not expect the fields to hold
  // what was typed.
  reload();
  return true;
}

// `close()` answers false when a card window declines, and the loop stops there. Windows closed
// before that one stay closed.
bool MainIrv::close_card_windows() {
  for (OldSrt* w : findChildren<OldSrt*>(Qt::FindDirectChildrenOnly)) {
    if (w->isVisible() && !w->close()) return false;
  }
  return true;
}

// `panel()` is given no record number, so BAZA must already stand on the wanted card. `panel_` has
// to be replaced before `set_mode()`, which reads `has_card` from it. The focus ends in the grid,
// and callers that want it elsewhere must set it afterwards.
void MainIrv::reload() {
  panel_ = reg_.panel();
  fill_panel();
  set_mode('S');
  grid_->setFocus();
}

void MainIrv::fill_panel() {
  const reg::CardPanel& p = panel_;
  const Card& c = p.card;
  const std::pair<Field, const std::string*> fields[] = {
      {Field::nazwa, &c.nazwa},    {Field::opis_1, &c.opis_1},       {Field::opis_2, &c.opis_2},
      {Field::numer, &c.numer},    {Field::producent, &c.producent}, {Field::krst, &c.krst},
      {Field::konto, &c.konto},    {Field::dzial, &c.dzial},         {Field::status, &c.status},
      {Field::kat_1, &c.kat_1},    {Field::kat_2, &c.kat_2},         {Field::uwagi_1, &c.uwagi_1},
      {Field::uwagi_2, &c.uwagi_2}};
  for (const auto& [f, text] : fields) field(f)->setText(utf8_to_qstring(*text));
  field(Field::stawka)->setText(decimal_field_text(c.stawka));
  field(Field::rok_prod)->setText(QString::number(c.rok_prod));
  const std::pair<Value, const std::string*> texts[] = {{Value::pozycja, &p.pozycja_text},
                                                        {Value::krst_opis, &p.krst_opis},
                                                        {Value::dzial_opis, &p.dzial_opis},
                                                        {Value::w_ewidencji_od, &p.w_ewidencji_od},
                                                        {Value::umorzenia_od, &p.umorzenia_od},
                                                        {Value::wycofano, &p.wycofano},
                                                        {Value::podstawa3, &p.podstawa3},
                                                        {Value::wart_pocz, &p.wart_pocz},
                                                        {Value::z_dnia, &p.z_dnia},
                                                        {Value::podstawa1, &p.podstawa1},
                                                        {Value::wart_pdum, &p.wart_pdum},
                                                        {Value::wartosc_bo, &p.wartosc_bo},
                                                        {Value::wart_pd_bo, &p.wart_pd_bo},
                                                        {Value::umorz_bo, &p.umorz_bo},
                                                        {Value::z_wartosc, &p.z_wartosc},
                                                        {Value::z_wart_pd, &p.z_wart_pd},
                                                        {Value::z_umorz, &p.z_umorz},
                                                        {Value::umorz, &p.umorz},
                                                        {Value::wart_umpo, &p.wart_umpo},
                                                        {Value::pozostalo, &p.pozostalo}};
  for (const auto& [v, text] : texts) value_label(v)->setText(utf8_to_qstring(*text));
  // The reference texts are read back from the widgets rather than taken from the card, because a
  // field may show a value differently from how it was set, as one with an input mask does.
  // Comparing with the card's own strings could report a correction nobody typed.
  for (std::size_t i = 0; i < fields_.size(); ++i) shown_[i] = fields_[i]->text();
  for (QWidget* w : withdrawn_widgets_) w->setVisible(p.withdrawn);
  // A card counts as issued when its issue date is filled. The label then shows date and employee
  // number, followed by the name only if the link is present and returns one: number 17 without a
  // name ends in ": 17".
  const bool out = p.has_card && !c.data_wyd.empty();
  holder_->setVisible(out);
  if (out) {
    const std::string name = links_.employee_name ? links_.employee_name(c.pracownik) : std::string();
    holder_->setText(utf8_to_qstring("Wydany " + c.data_wyd.to_text() + ": " + std::to_string(c.pracownik) +
                                     (name.empty() ? "" : " " + name)));
  }

  invoice_button()->setStyleSheet(p.invoice_exists ? QStringLiteral("background-color: rgb(0,255,0)")
                                                   : QStringLiteral("background-color: rgb(240,240,240)"));
  button(Button::value_change)->setEnabled(p.zw_wz_enabled);
  button(Button::withdrawal)->setEnabled(p.zw_wz_enabled);

  std::vector<RowsModel::Row> hist;
  for (const reg::HistoryRow& h : p.history) {
    // The second member is the record number of the history entry. `delete_history()` and
    // `reprint()` get it back through `id()`, so it must belong to the same entry as the cells.
    hist.push_back({{utf8_to_qstring(h.rodzaj), utf8_to_qstring(h.data.to_text()), QString::number(h.rok),
                     QString::number(h.miesiac), amount_qstring(h.wart_pocz, Unit::none),
                     amount_qstring(h.wart_pdum, Unit::none), amount_qstring(h.umorz, Unit::none)},
                    h.rekord,
                    {}});
  }
  history_model_->set_rows(std::move(hist));
  std::vector<RowsModel::Row> offs;
  for (const reg::WriteOffRow& w : p.write_offs) {
    offs.push_back({{QString::number(w.rok), QString::number(w.miesiac), amount_qstring(w.kwota, Unit::none),
                     amount_qstring(w.kwota_nk, Unit::none), utf8_to_qstring(format_decimal(w.stawka)),
                     utf8_to_qstring(w.krst), utf8_to_qstring(w.dzial)},
                    w.rekord,
                    {}});
  }
  write_off_model_->set_rows(std::move(offs));
  if (history_model_->rowCount() > 0) history_->setCurrentIndex(history_model_->index(0, 0));
  value_total_->setText(utf8_to_qstring(p.value_total_label));
  write_off_total_->setText(utf8_to_qstring(p.write_off_total_label));
  // Called explicitly because an empty history gets no current row and so might give no signal,
  // which would leave the buttons as the previous card had them.
  update_history_buttons();
}

// 'K' opens the fields for correction and any other value locks them. It only switches widgets: it
// neither loads nor discards data, so leaving a correction goes through `reload()`, which refills
// the fields first.
void MainIrv::set_mode(char m) {
  mode_ = m;
  const bool k = m == 'K';
  // The loop unlocks every field, the two codes included, so the lines locking them again must
  // come after it.
  for (QLineEdit* f : fields_) f->setReadOnly(!k);
  // The codes change only through their dictionaries.
  field(Field::krst)->setReadOnly(true);
  field(Field::dzial)->setReadOnly(true);
  button(Button::krst_q)->setEnabled(k);
  button(Button::dzial_q)->setEnabled(k);
  button(Button::new_card)->setEnabled(!k);
  button(Button::correction)->setEnabled(!k && panel_.has_card);
  button(Button::save)->setEnabled(k);
  if (k) field(Field::nazwa)->setFocus();
}

void MainIrv::update_history_buttons() {
  QPushButton* print = print_button();
  QPushButton* remove = button(Button::delete_history);
  // Both buttons are switched off first, so that each early return below leaves them off: no
  // current row, or a kind for which `print_caption()` has no text.
  print->setEnabled(false);
  remove->setEnabled(false);
  const QModelIndex i = history_->currentIndex();
  if (!i.isValid() || i.row() >= history_model_->rowCount()) return;
  const std::string kind = qstring_to_utf8(history_model_->row(i.row()).cells.value(0));
  const std::string caption = reg::print_caption(kind);
  if (caption.empty()) return;
  print->setText(utf8_to_qstring(caption));
  print->setEnabled(bool(links_.reprint));
  // Only a row of kind `kRodzajZW` can be removed from the history, and `delete_history()` tests
  // the same condition again.
  remove->setEnabled(kind == kRodzajZW);
}

void MainIrv::next_sort() {
  const reg::SortStep s = reg::next_sort(model_->order());
  sort_label_->setText(QString::fromUtf8(s.label));
  // The shown card is noted before the order changes, so the user stays on the same card while its
  // row moves. Table and model receive the same tag, as the grid's rows are meant to follow the
  // table's order.
  const std::uint32_t keep = shown_card();
  if (ta_.used(kBaza)) (void)ta_.set_order(s.tag, kBaza);
  model_->set_order(s.tag);
  go_to_card(keep);
}

void MainIrv::sort_by_header(int section) {
  const int tag = reg::header_sort_tag(section);
  // Tag 0 marks a column that has no order of its own; clicking its header changes nothing.
  if (tag == 0) return;
  const std::uint32_t keep = shown_card();
  if (ta_.used(kBaza)) (void)ta_.set_order(tag, kBaza);
  model_->set_order(tag);
  go_to_card(keep);
}

void MainIrv::start_correction() {
  if (!panel_.has_card) return;
  set_mode('K');
}

void MainIrv::save_correction() {
  if (mode_ != 'K' || !panel_.has_card) return;
  reg::MainRegister::Correction c;
  auto text = [this](Field f) { return utf8_of(field(f)); };
  c.nazwa = text(Field::nazwa);
  c.opis_1 = text(Field::opis_1);
  c.opis_2 = text(Field::opis_2);
  c.numer = text(Field::numer);
  c.producent = text(Field::producent);
  // Goes through `masked_text()` because of the input mask, unlike the fields around it.
  c.konto = masked_text(field(Field::konto));
  c.status = text(Field::status);
  c.kat_1 = text(Field::kat_1);
  c.kat_2 = text(Field::kat_2);
  c.uwagi_1 = text(Field::uwagi_1);
  c.uwagi_2 = text(Field::uwagi_2);
  c.krst = text(Field::krst);
  c.dzial = text(Field::dzial);
  // `toInt()` gives 0 for an empty field, so clearing the year stores 0.
  c.rok_prod = field(Field::rok_prod)->text().toInt();
  c.stawka = decimal_of(field(Field::stawka), 2);
  // Noted before saving because `refresh_grid()` ends by replacing `panel_`. The same call returns
  // the window to mode 'S'.
  const std::uint32_t rekord = panel_.rekord;
  (void)reg_.save_correction(rekord, c);
  refresh_grid(rekord);
}

void MainIrv::choose_krst() {
  if (mode_ != 'K') return;
  const std::string code = links_.krst_dict ? links_.krst_dict("1") : get_krst(ta_, st_, prompts_, clock_, "1", this);
  // The code is only placed in the field, not stored; it reaches the card with `save_correction()`
  // and is dropped if the correction is abandoned.
  field(Field::krst)->setText(utf8_to_qstring(code));
  value_label(Value::krst_opis)->setText(utf8_to_qstring(reg_.krst_description(code)));
}

void MainIrv::choose_dzial() {
  if (mode_ != 'K') return;
  const std::string code = links_.dzial_dict ? links_.dzial_dict("1") : get_dzi(ta_, st_, prompts_, clock_, "1", this);
  field(Field::dzial)->setText(utf8_to_qstring(code));
  value_label(Value::dzial_opis)->setText(utf8_to_qstring(reg_.dzial_description(code)));
}

void MainIrv::delete_card() {
  if (!panel_.has_card) return;
  // Deleting takes the letter 'A' somewhere in the user's status. The test comes before the
  // question, so a user without it is never asked.
  if (st_.has_status.find('A') == std::string::npos) {
    prompts_.message("Brak uprawnień...", kTitleRefusal, kAutoCloseMs);
    return;
  }
  const std::string q =
      "Czy rzeczywiście chcesz usunąć środek trwały nr: " + trim(panel_.pozycja_text) + " wraz z całą jego historią?!";
  if (!prompts_.question(q, "No nie wiem czy to dobry pomysł...", false, Icon::stop)) return;
  // The card that followed it in the grid becomes current.
  const int row = grid_->currentIndex().row();
  if (!reg_.delete_card(panel_.rekord)) return;
  refresh_model();
  const int n = model_->rowCount();
  // The old row number now belongs to the card that followed. With five cards, deleting row 2
  // leaves four and lands on row 2, formerly row 3; deleting row 4 gives min(4, 3) = 3, the new
  // last card. An emptied grid passes 0, and `go_to_card()` moves BAZA past the end.
  go_to_card(n == 0 ? 0 : model_->recno_at(std::min(std::max(row, 0), n - 1)));
}

void MainIrv::delete_history() {
  const QModelIndex i = history_->currentIndex();
  if (!i.isValid() || qstring_to_utf8(history_model_->row(i.row()).cells.value(0)) != kRodzajZW) return;
  const std::uint32_t rekord = history_model_->id(i.row());
  // The register decides whether this entry may go, and a non-empty text is its reason for
  // refusing. Asking before the confirmation spares the user a question whose answer would not
  // count.
  if (const std::string refused = reg_.history_delete_refused(rekord); !refused.empty()) {
    prompts_.message(refused, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    return;
  }
  // The record cannot be brought back: Enter answers "Nie".
  if (!prompts_.question("Usunąć?!", "Na pewno?!", false, Icon::question)) return;
  (void)reg_.delete_history(rekord);
  // `shown_card()` first brings BAZA back to the card, then `go_to_card()` reloads the panel, so
  // the history and the totals are read afresh.
  go_to_card(shown_card());
}

void MainIrv::reprint() {
  const QModelIndex i = history_->currentIndex();
  if (!i.isValid() || !links_.reprint || !panel_.has_card) return;
  // The entry is read from the table by its record number instead of being rebuilt from the
  // formatted cells. If it can no longer be found, nothing is printed.
  const std::optional<OperationRecord> row = reg_.history_record(history_model_->id(i.row()));
  if (!row) return;
  const std::uint32_t keep = panel_.rekord;
  links_.reprint(*row, panel_.card);
  refresh_grid(keep);
}

void MainIrv::monthly_run() {
  if (model_->rowCount() == 0) {
    prompts_.message("Musisz zdefiniować jakieś środki trwałe...", "Nic  z tego...", kAutoCloseMs);
    return;
  }
  if (!links_.irv_licz) return;
  links_.irv_licz();
  show_month();
  // Record 0 matches no row, so the grid restarts from its first card after the run.
  refresh_grid(0);
}

void MainIrv::new_card() {
  const std::uint32_t before = shown_card();
  if (links_.new_srt)
    links_.new_srt();
  else
    new_srt(ta_, st_, prompts_, clock_, this);
  // The card shown before stays current, so a new card does not pull the user away. Only if
  // nothing was shown, as with an empty register, is the record BAZA was left on used instead.
  refresh_grid(before ? before : current_recno());
}

void MainIrv::value_change() {
  // The document is given the panel's card and returns early when there is none. Taking the number
  // through `shown_card()` also puts BAZA on that card before the window opens.
  const std::uint32_t keep = shown_card();
  if (keep == 0) return;
  if (links_.dok_zw)
    links_.dok_zw(keep);
  else
    dok_zw(ta_, st_, prompts_, clock_, keep, this);
  refresh_grid(keep);
}

// A withdrawal cannot be taken back: it goes to the card the panel shows, never to BAZA's record.
void MainIrv::withdrawal() {
  const std::uint32_t keep = shown_card();
  if (keep == 0) return;
  if (links_.dok_wz)
    links_.dok_wz(keep);
  else
    dok_wz(ta_, st_, prompts_, clock_, keep, this);
  refresh_grid(keep);
}

// The dictionaries may leave BAZA on a card of their code, or on none.
void MainIrv::departments() {
  const std::uint32_t before = shown_card();
  if (links_.dzial_dict)
    links_.dzial_dict("");
  else
    get_dzi(ta_, st_, prompts_, clock_, "", this);
  const std::uint32_t now = current_recno();
  // The card the dictionary left BAZA on takes precedence; the earlier card is used only when BAZA
  // stands past the end or is closed.
  refresh_grid(now ? now : before);
}

void MainIrv::rates() {
  const std::uint32_t before = shown_card();
  if (links_.krst_dict)
    links_.krst_dict("");
  else
    get_krst(ta_, st_, prompts_, clock_, "", this);
  const std::uint32_t now = current_recno();
  refresh_grid(now ? now : before);
}

void MainIrv::options() {
  // Noted before the options run, since they may rewrite the cards and move BAZA. The link is
  // called untested, so this method needs `irv_opc` to be set; its button is disabled otherwise.
  const std::uint32_t shown = shown_card();
  const bool year_reset = links_.irv_opc();
  show_month();
  // The reset rewrote every card: the grid is read again from its first card.
  refresh_grid(year_reset ? 0 : shown);
}

void MainIrv::reports() { links_.irv_rap(); }
void MainIrv::lending() { links_.irv_wyp(); }

void MainIrv::lend_or_return(int row) {
  if (!links_.dok_wyp) return;
  // The right-clicked row need not be the current one, so it is made current first. The choice
  // below then rests on that card's own issue date: empty passes "W", filled passes "Z".
  go_to_card(model_->recno_at(row));
  if (!panel_.has_card) return;
  const std::uint32_t keep = panel_.rekord;
  links_.dok_wyp(panel_.card.pozycja, panel_.card.data_wyd.empty() ? "W" : "Z");
  refresh_grid(keep);
}

void MainIrv::open_card() {
  if (!panel_.has_card || panel_.card.pozycja == 0) return;
  if (links_.old_srt) {
    links_.old_srt(panel_.card.pozycja, panel_.rekord);
    return;
  }
  OldSrtLinks card;
  card.dok_wyp = links_.dok_wyp;
  card.employee_name = links_.employee_name;
  // A correction made from a card window shows in this window's panel and history at once.
  card.dok_kbo = [this](std::uint32_t rekord, QWidget* parent) {
    // Keeps the card this window shows, which need not be the one corrected. If a card window for
    // record 7 makes the correction while the panel shows 12, the grid is reread and stays on 12.
    // The lambda uses `this`, so the card window must not outlive this one.
    const std::uint32_t keep = panel_.rekord;
    dok_kbo(ta_, st_, prompts_, clock_, rekord, parent);
    refresh_grid(keep);
  };
  old_srt(ta_, st_, prompts_, clock_, panel_.rekord, std::move(card), this);
}

// Trimming makes a field of blanks count as no link, which is how both click handlers decide what
// to offer.
std::string MainIrv::invoice_path() const { return trim(panel_.card.plik_zakup); }

void MainIrv::invoice_click() {
  if (!panel_.has_card) return;
  const std::string path = invoice_path();
  if (!path.empty()) {
    // The check comes before either way of opening and receives the prompts, so a refusal ends the
    // click here with the link unchanged.
    if (!reg::invoice_link_may_open(path, prompts_)) return;
    // The path goes to the desktop's "open" as a file URL: it names a file, never a command.
    if (links_.open_file)
      links_.open_file(path);
    else
      QDesktopServices::openUrl(QUrl::fromLocalFile(utf8_to_qstring(path)));
    return;
  }
  const std::string chosen = links_.choose_file ? links_.choose_file() : choose_invoice_file(this);
  if (chosen.empty()) return;
  const std::uint32_t rekord = panel_.rekord;
  // A path that is too long is reported and the grid is not reread, as there is no new link to
  // show.
  if (reg_.set_invoice_link(rekord, chosen) == reg::MainRegister::LinkResult::too_long) {
    prompts_.message("Ścieżka pliku jest dłuższa niż 200 znaków, nie mogę jej zapamiętać...", kTitleRefusal,
                     kAutoCloseMs);
    return;
  }
  refresh_grid(rekord);
}

void MainIrv::invoice_right_click() {
  const std::string path = invoice_path();
  if (!panel_.has_card || path.empty()) return;
  // The link is gone for good once removed: Enter answers "Nie".
  const bool yes =
      file_exists(path)
          ? prompts_.question("Usunąć link do pliku: " + shown_path(path) + "?", "Jesteś pewien?", false)
          : prompts_.question("Nie znalazłem pliku: " + shown_path(path) + ", usunąć link?", "Brak pliku...", false);
  if (!yes) return;
  // Setting an empty path is how a link is removed. The file itself is not touched.
  const std::uint32_t rekord = panel_.rekord;
  (void)reg_.set_invoice_link(rekord, std::string());
  refresh_grid(rekord);
}

void MainIrv::search(const QString& text) {
  const std::uint32_t rekord = reg_.search(qstring_to_utf8(text));
  // No match leaves the grid and the panel as they are. After a match `go_to_card()` puts the
  // focus in the grid, so it is returned to the search field; otherwise the next letter typed
  // would go to the grid.
  if (rekord != 0) {
    go_to_card(rekord);
    search_->setFocus();
  }
}

// The typed correction is asked about first, and the card windows are closed only if that
// succeeds. A refusal at the first step therefore leaves them all open.
bool MainIrv::prepare_end() { return may_leave_correction() && close_card_windows(); }

void MainIrv::end_work() {
  if (!prepare_end()) return;
  // The tables are closed and the shared pointer cleared before the program end is announced, so
  // whatever runs from `end_program()` finds no register window recorded in the state.
  ta_.close_all();
  if (st_.main_obj == this) st_.main_obj = nullptr;
  end_.end_program(0);
}

MainIrv* open_main_irv(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, ProgramEnd& end,
                       QWidget* parent, MainIrvLinks links) {
  // At most one register window is recorded in the state. If it is already there, it is brought
  // forward and returned, and the `parent` and `links` of this call go unused. A null pointer or
  // an object of another type fails the cast and a new window is made.
  if (auto* open = dynamic_cast<MainIrv*>(st.main_obj)) {
    open->focus_end_button();
    return open;
  }
  (void)ta.open_all();
  // The tables are opened before this line because the constructor already reads BAZA to fill the
  // grid.
  auto* w = new MainIrv(ta, st, prompts, clock, end, std::move(links), parent);
  // The window deletes itself when closed, so the returned pointer is valid only until then. The
  // destructor and `closeEvent()` both take it out of `main_obj`.
  w->setAttribute(Qt::WA_DeleteOnClose, true);
  st.main_obj = w;
  w->show();
  return w;
}

}  // namespace irv
