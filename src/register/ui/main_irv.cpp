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

#include <filesystem>

#include "common/codepage.h"
#include "common/helpers.h"
#include "register/table_read.h"
#include "register/ui/card_grid_model.h"
#include "register/ui/field_helpers.h"
#include "register/ui/get_dzi.h"
#include "register/ui/get_krst.h"
#include "register/ui/new_srt.h"
#include "register/ui/rows_model.h"

namespace irv {

namespace {
constexpr const char* kBaza = data::baza::kAlias;

QTableView* make_grid(QWidget* parent, QAbstractItemModel* model) {
  auto* v = new QTableView(parent);
  v->setModel(model);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->verticalHeader()->setDefaultSectionSize(20);
  v->verticalHeader()->hide();
  return v;
}

// The path as the messages show it: in double quotes when it holds a blank.
std::string shown_path(const std::string& p) {
  return p.find(' ') != std::string::npos ? "\"" + p + "\"" : p;
}

}  // namespace

MainIrv::MainIrv(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, ProgramEnd& end,
                 MainIrvLinks links, QWidget* parent)
    : QWidget(parent, Qt::Window), ta_(ta), st_(st), prompts_(prompts), clock_(clock), end_(end),
      links_(std::move(links)), reg_(ta, st, clock) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(1280, 860);

  // Top line: user, working month, search and sort.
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
  auto* sort = new QPushButton(QStringLiteral("<<<>>>"), this);
  sort->setAutoDefault(false);
  buttons_["<<<>>>"] = sort;
  top->addWidget(sort);
  sort_label_ = new QLabel(QStringLiteral("pozycja"), this);
  sort_label_->setMinimumWidth(90);
  top->addWidget(sort_label_);

  // The card grid.
  model_ = new CardGridModel(ta_, st_, this);
  grid_ = make_grid(this, model_);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid_->installEventFilter(this);
  const int widths[18] = {60, 240, 90, 55, 140, 200, 100, 50, 120, 50, 65, 80, 85, 60, 60, 150, 150, 200};
  for (int i = 0; i < 18; ++i) grid_->setColumnWidth(i, widths[i]);

  // The detail panel.
  auto* panel = new QGroupBox(this);
  auto* form = new QGridLayout(panel);
  form->setVerticalSpacing(2);
  auto edit = [&](const char* name, int row, int col, int span) {
    auto* e = new QLineEdit(panel);
    fields_[name] = e;
    form->addWidget(e, row, col, 1, span);
    return e;
  };
  auto caption = [&](const char* text, int row, int col) {
    form->addWidget(new QLabel(QString::fromUtf8(text), panel), row, col);
  };
  auto value = [&](const char* name, int row, int col, int span = 1) {
    auto* l = new QLabel(panel);
    values_[name] = l;
    form->addWidget(l, row, col, 1, span);
    return l;
  };
  int r = 0;
  caption("Pozycja", r, 0);
  value("pozycja", r, 1)->setStyleSheet(QStringLiteral("font-weight: bold"));
  caption("Status:", r, 2);
  make_upper_field(edit("status", r, 3, 1), 1);
  caption("Rok prod.", r, 4);
  edit("rok_prod", r++, 5, 1)->setValidator(new QIntValidator(0, 9999, panel));
  caption("Nazwa", r, 0);
  edit("nazwa", r++, 1, 5)->setMaxLength(60);
  caption("Opis", r, 0);
  edit("opis_1", r++, 1, 5)->setMaxLength(60);
  edit("opis_2", r++, 1, 5)->setMaxLength(60);
  caption("Numer ewidencyjny", r, 0);
  edit("numer", r, 1, 1)->setMaxLength(60);
  caption("Producent", r, 2);
  edit("producent", r++, 3, 3)->setMaxLength(60);
  caption("Kod KRST", r, 0);
  edit("krst", r, 1, 1);
  krst_q_ = new QPushButton(QStringLiteral("?"), panel);
  krst_q_->setFixedWidth(24);
  krst_q_->setAutoDefault(false);
  form->addWidget(krst_q_, r, 2);
  value("krst_opis", r++, 3, 3);
  caption("Dział", r, 0);
  edit("dzial", r, 1, 1);
  dzial_q_ = new QPushButton(QStringLiteral("?"), panel);
  dzial_q_->setFixedWidth(24);
  dzial_q_->setAutoDefault(false);
  form->addWidget(dzial_q_, r, 2);
  value("dzial_opis", r++, 3, 3);
  caption("Indyw.konto amort.", r, 0);
  edit("konto", r, 1, 1)->setInputMask(QString::fromLatin1(kAccountMask));
  caption("Stawka am.", r, 2);
  make_decimal_field(edit("stawka", r, 3, 1), 4, 2);
  caption("%", r++, 4);
  caption("Kategoria 1", r, 0);
  make_upper_field(edit("kat_1", r, 1, 1), 7);
  caption("Kategoria 2", r, 2);
  make_upper_field(edit("kat_2", r++, 3, 1), 7);
  caption("Uwagi", r, 0);
  edit("uwagi_1", r++, 1, 5)->setMaxLength(250);
  edit("uwagi_2", r++, 1, 5)->setMaxLength(250);
  fields_["krst"]->setReadOnly(true);
  fields_["dzial"]->setReadOnly(true);

  // Value labels.
  auto* values = new QGroupBox(this);
  auto* vf = new QGridLayout(values);
  vf->setVerticalSpacing(2);
  auto vcap = [&](const char* text, int row, int col) {
    auto* l = new QLabel(QString::fromUtf8(text), values);
    vf->addWidget(l, row, col);
    return l;
  };
  auto vval = [&](const char* name, int row, int col) {
    auto* l = new QLabel(values);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    values_[name] = l;
    vf->addWidget(l, row, col);
    return l;
  };
  int v = 0;
  vcap("W ewidencji od:", v, 0);
  vval("w_ewidencji_od", v, 1);
  vcap("Umorzenia od:", v, 2);
  vval("umorzenia_od", v++, 3);
  withdrawn_widgets_["caption"] = vcap("Wycofano dnia:", v, 0);
  withdrawn_widgets_["date"] = vval("wycofano", v, 1);
  withdrawn_widgets_["doc"] = vval("podstawa3", v++, 2);
  vcap("Wartość początkowa", v, 0);
  vval("wart_pocz", v, 1);
  vcap("z dnia:", v, 2);
  vval("z_dnia", v++, 3);
  vcap("podstawa:", v, 0);
  vval("podstawa1", v++, 1);
  vcap("Podlega umorzeniu", v, 0);
  vval("wart_pdum", v++, 1);
  vcap("Wartość", v, 1)->setAlignment(Qt::AlignRight);
  vcap("Podl.umorz.", v, 2)->setAlignment(Qt::AlignRight);
  vcap("Umorzenia", v++, 3)->setAlignment(Qt::AlignRight);
  vcap("St.pocz.roku", v, 0);
  vval("wartosc_bo", v, 1);
  vval("wart_pd_bo", v, 2);
  vval("umorz_bo", v++, 3);
  vcap("Zmiany w roku", v, 0);
  vval("z_wartosc", v, 1);
  vval("z_wart_pd", v, 2);
  vval("z_umorz", v++, 3);
  vcap("Umorz.w roku", v, 0);
  vval("umorz", v++, 3);
  vcap("Przed ewidenc.", v, 0);
  vval("wart_umpo", v++, 3);
  vcap("Pozostało", v, 0);
  vval("pozostalo", v++, 3)->setStyleSheet(QStringLiteral("font-weight: bold"));

  // History and write-offs.
  history_model_ = new RowsModel({QStringLiteral("Rodz."), QStringLiteral("Data"), QStringLiteral("Rok"),
                                  QStringLiteral("Mies."), QStringLiteral("Wart.pocz."),
                                  QStringLiteral("Podl.umorz."), QStringLiteral("Umorzenie")},
                                 {2, 3, 4, 5, 6}, this);
  history_ = make_grid(this, history_model_);
  write_off_model_ = new RowsModel({QStringLiteral("Rok"), QStringLiteral("Mies."), QStringLiteral("Umorzenie"),
                                    QStringLiteral("Um.niekoszt."), QStringLiteral("Stawka %"),
                                    QStringLiteral("Kod KRST"), QStringLiteral("Dział")},
                                   {0, 1, 2, 3, 4}, this);
  write_offs_ = make_grid(this, write_off_model_);
  for (QTableView* g : {history_, write_offs_}) {
    g->horizontalHeader()->setDefaultSectionSize(78);
    g->horizontalHeader()->setStretchLastSection(true);
  }
  history_->setColumnWidth(0, 44);
  history_->setColumnWidth(2, 44);
  history_->setColumnWidth(3, 40);
  write_offs_->setColumnWidth(0, 44);
  write_offs_->setColumnWidth(1, 40);
  value_total_ = new QLabel(this);
  write_off_total_ = new QLabel(this);

  auto* lists = new QVBoxLayout;
  lists->addWidget(new QLabel(QStringLiteral("Historia operacji"), this));
  lists->addWidget(history_, 1);
  auto* hist_buttons = new QHBoxLayout;
  print_ = new QPushButton(QStringLiteral("Drukuj OT"), this);
  delete_history_ = new QPushButton(QStringLiteral("Usuń dok.z historii"), this);
  for (QPushButton* b : {print_, delete_history_}) {
    b->setAutoDefault(false);
    b->setEnabled(false);
    hist_buttons->addWidget(b);
  }
  buttons_["Usuń dok.z historii"] = delete_history_;
  if (!links_.reprint) print_->setToolTip(QStringLiteral("Tu będzie ponowny wydruk dokumentu z historii"));
  hist_buttons->addStretch();
  hist_buttons->addWidget(value_total_);
  lists->addLayout(hist_buttons);
  lists->addWidget(new QLabel(QStringLiteral("Odpisy amortyzacyjne"), this));
  lists->addWidget(write_offs_, 1);
  lists->addWidget(write_off_total_, 0, Qt::AlignRight);

  // Buttons.
  auto* side = new QVBoxLayout;
  add_button("Nowy środek trwały", nullptr, true, [this] {
    const std::uint32_t before = current_recno();
    if (links_.new_srt) {
      links_.new_srt();
    } else {
      new_srt(ta_, st_, prompts_, clock_, this);
    }
    after_window(before);
  });
  add_button("Korekta danych", nullptr, true, [this] { start_correction(); });
  add_button("Zapisz", nullptr, true, [this] { save_correction(); });
  add_button("Usuń środek", nullptr, true, [this] { delete_card(); });
  side->addSpacing(8);
  add_button("Naliczenia miesięczne", "Tu będą naliczenia miesięczne amortyzacji", bool(links_.irv_licz),
             [this] { monthly_run(); });
  add_button("Zmiana wartości - ZW", "Tu będzie dokument zmiany wartości środka (ZW)", bool(links_.dok_zw), [this] {
    links_.dok_zw();
    after_window(0);
  });
  add_button("Wycofanie środka - WZ", "Tu będzie dokument wycofania środka z ewidencji (WZ)", bool(links_.dok_wz),
             [this] {
               links_.dok_wz();
               after_window(0);
             });
  side->addSpacing(8);
  add_button("Przydziały organizacyjne", nullptr, true, [this] {
    const std::uint32_t keep = current_recno();
    if (links_.dzial_dict) links_.dzial_dict("");
    else get_dzi(ta_, st_, prompts_, clock_, "", this);
    after_window(ta_.eof(kBaza) ? keep : ta_.recno(kBaza));
  });
  add_button("Stawki amortyzacji", nullptr, true, [this] {
    const std::uint32_t keep = current_recno();
    if (links_.krst_dict) links_.krst_dict("");
    else get_krst(ta_, st_, prompts_, "", this);
    after_window(ta_.eof(kBaza) ? keep : ta_.recno(kBaza));
  });
  add_button("Opcje", "Tu będą opcje: okres ewidencji i numeracja dokumentów", bool(links_.irv_opc), [this] {
    links_.irv_opc();
    show_month();
  });
  add_button("Raporty", "Tu będą raporty i dekretacja do modułu księgowego", bool(links_.irv_rap),
             [this] { links_.irv_rap(); });
  add_button("Wypożyczalnia", "Tu będzie wydawanie środków pracownikom i ich zwroty", bool(links_.irv_wyp),
             [this] { links_.irv_wyp(); });
  add_button("f-ra zakupu", nullptr, true, [this] { invoice_click(); });
  invoice_ = buttons_["f-ra zakupu"];
  invoice_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(invoice_, &QWidget::customContextMenuRequested, this, [this] { invoice_right_click(); });
  for (const char* b : {"Nowy środek trwały", "Korekta danych", "Zapisz", "Usuń środek", "Naliczenia miesięczne",
                        "Zmiana wartości - ZW", "Wycofanie środka - WZ", "Przydziały organizacyjne",
                        "Stawki amortyzacji", "Opcje", "Raporty", "Wypożyczalnia", "f-ra zakupu"}) {
    side->addWidget(buttons_[b]);
  }
  side->addStretch();
  end_button_ = add_button("Koniec pracy", nullptr, true, [this] { end_work(); });
  side->addWidget(end_button_);
  buttons_["Zapisz"]->setEnabled(false);
  buttons_["Zmiana wartości - ZW"]->setEnabled(false);
  buttons_["Wycofanie środka - WZ"]->setEnabled(false);

  auto* lower = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(panel);
  left->addWidget(values);
  lower->addLayout(left, 3);
  lower->addLayout(lists, 2);
  lower->addLayout(side);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(top);
  lay->addWidget(grid_, 2);
  lay->addLayout(lower, 3);

  connect(sort, &QPushButton::clicked, this, [this] { next_sort(); });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) { sort_by_header(s); });
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { current_row_changed(); });
  connect(grid_, &QTableView::clicked, this, [this] { current_row_changed(); });
  connect(grid_, &QTableView::doubleClicked, this, [this] { open_card(); });
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    const QModelIndex i = grid_->indexAt(p);
    if (!i.isValid() || !links_.dok_wyp) return;
    go_to_card(model_->recno_at(i.row()));
    if (!panel_.has_card) return;
    links_.dok_wyp(panel_.card.pozycja, panel_.card.data_wyd.empty() ? "W" : "Z");
    after_window(panel_.rekord);
  });
  connect(krst_q_, &QPushButton::clicked, this, [this] { choose_krst(); });
  connect(dzial_q_, &QPushButton::clicked, this, [this] { choose_dzial(); });
  connect(print_, &QPushButton::clicked, this, [this] { reprint(); });
  connect(delete_history_, &QPushButton::clicked, this, [this] { delete_history(); });
  for (QTableView* g : {history_, write_offs_}) {
    connect(g, &QTableView::clicked, this, [this] { update_history_buttons(); });
    connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { update_history_buttons(); });
  }
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& t) { search(t); });

  // Opening: the history emptied, the grid from the first card, the user and the caption.
  history_model_->clear();
  if (ta_.used(kBaza)) {
    (void)ta_.set_order(data::baza::kByPozycja, kBaza);
    (void)ta_.go_top(kBaza);
  }
  build_grid();
  user_label_->setText(qs(trim(st_.has_imie) + " " + trim(st_.has_nazwisko)));
  setWindowTitle(qs("Ewidencja środków trwałych - " + st_.main_adr));
  show_month();
}

MainIrv::~MainIrv() {
  if (st_.main_obj == this) st_.main_obj = nullptr;
}

QPushButton* MainIrv::add_button(const char* caption, const char* missing_tooltip, bool linked,
                                 std::function<void()> action) {
  auto* b = new QPushButton(QString::fromUtf8(caption), this);
  b->setAutoDefault(false);
  buttons_[caption] = b;
  if (!linked) {
    b->setEnabled(false);
    b->setToolTip(QString::fromUtf8(missing_tooltip));
  }
  connect(b, &QPushButton::clicked, this, std::move(action));
  return b;
}

void MainIrv::focus_end_button() {
  raise();
  activateWindow();
  end_button_->setFocus();
}

QLabel* MainIrv::value_label(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? nullptr : it->second;
}
QLineEdit* MainIrv::field(const std::string& name) const {
  auto it = fields_.find(name);
  return it == fields_.end() ? nullptr : it->second;
}
QPushButton* MainIrv::button(const std::string& caption) const {
  auto it = buttons_.find(caption);
  return it == buttons_.end() ? nullptr : it->second;
}

std::uint32_t MainIrv::current_recno() const {
  return ta_.used(kBaza) && !ta_.eof(kBaza) ? ta_.recno(kBaza) : 0;
}

void MainIrv::show_month() {
  month_label_->setText(qs(trim(mies(st_.mm_miesiac)) + " " + std::to_string(st_.mm_rok)));
}

bool MainIrv::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) show_month();
  return QWidget::event(e);
}

bool MainIrv::eventFilter(QObject* o, QEvent* e) {
  if (o == grid_ && e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      open_card();
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

void MainIrv::closeEvent(QCloseEvent* e) {
  // Closing the working window is the end of work, as "Koniec pracy" is.
  if (!end_.ended()) end_work();
  if (st_.main_obj == this) st_.main_obj = nullptr;
  e->accept();
}

void MainIrv::build_grid() {
  const std::uint32_t keep = current_recno();
  loading_ = true;
  model_->refresh();
  loading_ = false;
  go_to_card(keep);
}

void MainIrv::go_to_card(std::uint32_t rekord) {
  int row = rekord ? model_->row_of(rekord) : -1;
  if (row < 0 && model_->rowCount() > 0) row = 0;
  loading_ = true;
  if (row >= 0) {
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

void MainIrv::current_row_changed() {
  if (loading_) return;
  const QModelIndex i = grid_->currentIndex();
  if (!i.isValid()) return;
  const std::uint32_t rekord = model_->recno_at(i.row());
  if (rekord == 0 || !ta_.go(rekord, kBaza)) return;
  reload();
}

void MainIrv::reload() {
  panel_ = reg_.panel();
  fill_panel();
  set_mode('S');
  grid_->setFocus();
}

void MainIrv::fill_panel() {
  const reg::CardPanel& p = panel_;
  const Card& c = p.card;
  values_["pozycja"]->setText(qs(p.pozycja_text));
  fields_["nazwa"]->setText(qs(c.nazwa));
  fields_["opis_1"]->setText(qs(c.opis_1));
  fields_["opis_2"]->setText(qs(c.opis_2));
  fields_["numer"]->setText(qs(c.numer));
  fields_["producent"]->setText(qs(c.producent));
  fields_["krst"]->setText(qs(c.krst));
  fields_["konto"]->setText(qs(c.konto));
  fields_["dzial"]->setText(qs(c.dzial));
  fields_["stawka"]->setText(qs(c.stawka.to_string()));
  fields_["rok_prod"]->setText(QString::number(c.rok_prod));
  fields_["status"]->setText(qs(c.status));
  fields_["kat_1"]->setText(qs(c.kat_1));
  fields_["kat_2"]->setText(qs(c.kat_2));
  fields_["uwagi_1"]->setText(qs(c.uwagi_1));
  fields_["uwagi_2"]->setText(qs(c.uwagi_2));
  values_["krst_opis"]->setText(qs(p.krst_opis));
  values_["dzial_opis"]->setText(qs(p.dzial_opis));
  const std::pair<const char*, const std::string*> texts[] = {
      {"w_ewidencji_od", &p.w_ewidencji_od}, {"umorzenia_od", &p.umorzenia_od}, {"wycofano", &p.wycofano},
      {"podstawa3", &p.podstawa3},           {"wart_pocz", &p.wart_pocz},       {"z_dnia", &p.z_dnia},
      {"podstawa1", &p.podstawa1},           {"wart_pdum", &p.wart_pdum},       {"wartosc_bo", &p.wartosc_bo},
      {"wart_pd_bo", &p.wart_pd_bo},         {"umorz_bo", &p.umorz_bo},         {"z_wartosc", &p.z_wartosc},
      {"z_wart_pd", &p.z_wart_pd},           {"z_umorz", &p.z_umorz},           {"umorz", &p.umorz},
      {"wart_umpo", &p.wart_umpo},           {"pozostalo", &p.pozostalo}};
  for (const auto& [name, text] : texts) values_[name]->setText(qs(*text));
  for (auto& [name, w] : withdrawn_widgets_) w->setVisible(p.withdrawn);

  invoice_->setStyleSheet(p.invoice_exists ? QStringLiteral("background-color: rgb(0,255,0)")
                                           : QStringLiteral("background-color: rgb(240,240,240)"));
  buttons_["Zmiana wartości - ZW"]->setEnabled(p.zw_wz_enabled && bool(links_.dok_zw));
  buttons_["Wycofanie środka - WZ"]->setEnabled(p.zw_wz_enabled && bool(links_.dok_wz));

  std::vector<RowsModel::Row> hist;
  for (const reg::HistoryRow& h : p.history) {
    hist.push_back({{qs(h.rodzaj), qs(h.data.to_text()), QString::number(h.rok), QString::number(h.miesiac),
                     qs(h.wart_pocz.to_string()), qs(h.wart_pdum.to_string()), qs(h.umorz.to_string())},
                    h.rekord,
                    {}});
  }
  history_model_->set_rows(std::move(hist));
  std::vector<RowsModel::Row> offs;
  for (const reg::WriteOffRow& w : p.write_offs) {
    offs.push_back({{QString::number(w.rok), QString::number(w.miesiac), qs(w.kwota.to_string()),
                     qs(w.kwota_nk.to_string()), qs(w.stawka.to_string()), qs(w.krst), qs(w.dzial)},
                    w.rekord,
                    {}});
  }
  write_off_model_->set_rows(std::move(offs));
  if (history_model_->rowCount() > 0) history_->setCurrentIndex(history_model_->index(0, 0));
  value_total_->setText(qs(p.value_total_label));
  write_off_total_->setText(qs(p.write_off_total_label));
  update_history_buttons();
}

void MainIrv::set_mode(char m) {
  mode_ = m;
  const bool k = m == 'K';
  for (const char* f : {"nazwa", "opis_1", "opis_2", "numer", "producent", "rok_prod", "konto", "stawka", "status",
                        "kat_1", "kat_2", "uwagi_1", "uwagi_2"}) {
    fields_[f]->setReadOnly(!k);
  }
  krst_q_->setEnabled(k);
  dzial_q_->setEnabled(k);
  buttons_["Nowy środek trwały"]->setEnabled(!k);
  buttons_["Korekta danych"]->setEnabled(!k && panel_.has_card);
  buttons_["Zapisz"]->setEnabled(k);
  if (k) fields_["nazwa"]->setFocus();
}

void MainIrv::update_history_buttons() {
  print_->setEnabled(false);
  delete_history_->setEnabled(false);
  const QModelIndex i = history_->currentIndex();
  if (!i.isValid() || i.row() >= history_model_->rowCount()) return;
  const std::string kind = us(history_model_->row(i.row()).cells.value(0));
  const std::string caption = reg::print_caption(kind);
  if (caption.empty()) return;
  print_->setText(qs(caption));
  print_->setEnabled(bool(links_.reprint));
  delete_history_->setEnabled(kind == "ZW");
}

void MainIrv::next_sort() {
  const reg::SortStep s = reg::next_sort(model_->order());
  sort_label_->setText(QString::fromUtf8(s.label));
  const std::uint32_t keep = current_recno();
  if (ta_.used(kBaza)) (void)ta_.set_order(s.tag, kBaza);
  model_->set_order(s.tag);
  go_to_card(keep);
}

void MainIrv::sort_by_header(int section) {
  const int tag = reg::header_sort_tag(section);
  if (tag == 0) return;
  const std::uint32_t keep = current_recno();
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
  c.nazwa = us(fields_["nazwa"]->text());
  c.opis_1 = us(fields_["opis_1"]->text());
  c.opis_2 = us(fields_["opis_2"]->text());
  c.numer = us(fields_["numer"]->text());
  c.producent = us(fields_["producent"]->text());
  c.konto = masked_text(fields_["konto"]);
  c.status = us(fields_["status"]->text());
  c.kat_1 = us(fields_["kat_1"]->text());
  c.kat_2 = us(fields_["kat_2"]->text());
  c.uwagi_1 = us(fields_["uwagi_1"]->text());
  c.uwagi_2 = us(fields_["uwagi_2"]->text());
  c.krst = us(fields_["krst"]->text());
  c.dzial = us(fields_["dzial"]->text());
  c.rok_prod = fields_["rok_prod"]->text().toInt();
  c.stawka = decimal_of(fields_["stawka"], 2);
  const std::uint32_t rekord = panel_.rekord;
  (void)reg_.save_correction(rekord, c);
  ta_.flush_all();
  loading_ = true;
  model_->refresh();
  loading_ = false;
  go_to_card(rekord);
}

void MainIrv::choose_krst() {
  if (mode_ != 'K') return;
  const std::string code = links_.krst_dict ? links_.krst_dict("1") : get_krst(ta_, st_, prompts_, "1", this);
  fields_["krst"]->setText(qs(code));
  values_["krst_opis"]->setText(qs(reg_.krst_description(code)));
}

void MainIrv::choose_dzial() {
  if (mode_ != 'K') return;
  const std::string code =
      links_.dzial_dict ? links_.dzial_dict("1") : get_dzi(ta_, st_, prompts_, clock_, "1", this);
  fields_["dzial"]->setText(qs(code));
  values_["dzial_opis"]->setText(qs(reg_.dzial_description(code)));
}

void MainIrv::delete_card() {
  if (!panel_.has_card) return;
  if (st_.has_status.find('A') == std::string::npos) {
    prompts_.message("Brak uprawnień...", kTitleRefusal, kAutoCloseMs);
    return;
  }
  const std::string q = "Czy rzeczywiście chcesz usunąć środek trwały nr: " + trim(panel_.pozycja_text) +
                        " wraz z całą jego historią?!";
  if (!prompts_.question(q, "No nie wiem czy to dobry pomysł...", false, Icon::stop)) return;
  // The card that followed it in the grid becomes current.
  const int row = grid_->currentIndex().row();
  if (!reg_.delete_card(panel_.rekord)) return;
  loading_ = true;
  model_->refresh();
  loading_ = false;
  const int n = model_->rowCount();
  go_to_card(n == 0 ? 0 : model_->recno_at(std::min(std::max(row, 0), n - 1)));
}

void MainIrv::delete_history() {
  const QModelIndex i = history_->currentIndex();
  if (!i.isValid() || us(history_model_->row(i.row()).cells.value(0)) != "ZW") return;
  const std::uint32_t rekord = history_model_->id(i.row());
  if (!prompts_.question("Usunąć?!", "Na pewno?!", true, Icon::question)) return;
  (void)reg_.delete_history(rekord);
  ta_.flush_all();
  reload();
}

void MainIrv::reprint() {
  const QModelIndex i = history_->currentIndex();
  if (!i.isValid() || !links_.reprint || !panel_.has_card) return;
  data::Record rec;
  data::DbfTable* obr = ta_.table(data::obroty::kAlias);
  if (!obr || !obr->read(history_model_->id(i.row()), rec).ok()) return;
  const std::uint32_t keep = panel_.rekord;
  const int order = model_->order();
  links_.reprint(operation_from_record(rec), panel_.card);
  if (ta_.used(kBaza)) (void)ta_.set_order(order, kBaza);
  loading_ = true;
  model_->refresh();
  loading_ = false;
  go_to_card(keep);
}

void MainIrv::monthly_run() {
  if (model_->rowCount() == 0) {
    prompts_.message("Musisz zdefiniować jakieś środki trwałe...", "Nic  z tego...", kAutoCloseMs);
    return;
  }
  if (!links_.irv_licz) return;
  const int order = model_->order();
  links_.irv_licz();
  if (ta_.used(kBaza)) {
    (void)ta_.set_order(order, kBaza);
    (void)ta_.go_top(kBaza);
  }
  show_month();
  build_grid();
}

void MainIrv::after_window(std::uint32_t keep) {
  const int order = model_->order();
  if (keep == 0) keep = current_recno();
  if (ta_.used(kBaza)) (void)ta_.set_order(order, kBaza);
  loading_ = true;
  model_->refresh();
  loading_ = false;
  if (keep == 0 && model_->rowCount() > 0) keep = model_->recno_at(0);
  go_to_card(keep);
}

void MainIrv::open_card() {
  if (!panel_.has_card || panel_.card.pozycja == 0 || !links_.old_srt) return;
  links_.old_srt(panel_.card.pozycja, panel_.rekord);
}

std::string MainIrv::invoice_path() const { return trim(panel_.card.plik_zakup); }

void MainIrv::invoice_click() {
  if (!panel_.has_card) return;
  const std::string path = invoice_path();
  if (!path.empty()) {
    if (!file_exists(path)) {
      prompts_.message("Nie znalazłem pliku: " + shown_path(path), kTitleRefusal, kAutoCloseMs);
      return;
    }
    // The path goes to the desktop's "open" as a file URL: it names a file, never a command.
    if (links_.open_file) links_.open_file(path);
    else QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path)));
    return;
  }
  std::string chosen;
  if (links_.choose_file) {
    chosen = links_.choose_file();
  } else {
    QFileDialog d(this, QStringLiteral("Wyszukiwanie pliku do zapisania w archiwum"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setLabelText(QFileDialog::FileName, QStringLiteral("Nazwa pliku:"));
    d.setLabelText(QFileDialog::Accept, QStringLiteral("To ten plik"));
    d.setNameFilter(QStringLiteral(
        "Teksty, arkusze i pliki graficzne (*.doc *.xls *.txt *.pdf *.jpg *.bmp *.tif "
        "*.DOC *.XLS *.TXT *.PDF *.JPG *.BMP *.TIF)"));
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) chosen = us(d.selectedFiles().first());
  }
  if (chosen.empty()) return;
  if (utf8_to_cp1250(chosen).size() > 200) {
    // A cut path would link a file that does not exist.
    prompts_.message("Ścieżka pliku jest dłuższa niż 200 znaków, nie mogę jej zapamiętać...", kTitleRefusal,
                     kAutoCloseMs);
    return;
  }
  const std::uint32_t rekord = panel_.rekord;
  if (ta_.go(rekord, kBaza)) (void)ta_.replace({{"plik_zakup", chosen}}, kBaza);
  ta_.flush_all();
  loading_ = true;
  model_->refresh();
  loading_ = false;
  go_to_card(rekord);
}

void MainIrv::invoice_right_click() {
  const std::string path = invoice_path();
  if (!panel_.has_card || path.empty()) return;
  const bool yes = file_exists(path)
                       ? prompts_.question("Usunąć link do pliku: " + shown_path(path) + "?", "Jesteś pewien?")
                       : prompts_.question("Nie znalazłem pliku: " + shown_path(path) + ", usunąć link?",
                                           "Brak pliku...");
  if (!yes) return;
  const std::uint32_t rekord = panel_.rekord;
  if (ta_.go(rekord, kBaza)) (void)ta_.replace({{"plik_zakup", std::string()}}, kBaza);
  ta_.flush_all();
  loading_ = true;
  model_->refresh();
  loading_ = false;
  go_to_card(rekord);
}

void MainIrv::search(const QString& text) {
  const std::uint32_t rekord = reg_.search(us(text));
  if (rekord != 0) {
    go_to_card(rekord);
    search_->setFocus();
  }
}

void MainIrv::end_work() {
  ta_.close_all();
  if (st_.main_obj == this) st_.main_obj = nullptr;
  end_.end_program(0);
}

MainIrv* open_main_irv(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock,
                       ProgramEnd& end, QWidget* parent, MainIrvLinks links) {
  if (auto* open = dynamic_cast<MainIrv*>(st.main_obj)) {
    open->focus_end_button();
    return open;
  }
  (void)ta.open_all();
  auto* w = new MainIrv(ta, st, prompts, clock, end, std::move(links), parent);
  w->setAttribute(Qt::WA_DeleteOnClose, true);
  st.main_obj = w;
  w->show();
  return w;
}

}  // namespace irv
