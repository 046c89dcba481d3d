#include "valuation/ui/irv_licz.h"

#include "common/format.h"
#include "valuation/preparation_rebuild.h"
#include "valuation/run_journal.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <optional>

#include "common/codepage.h"
#include "common/helpers.h"
#include "reports/month_export.h"
#include "ui/grids.h"
#include "ui/keyboard.h"
#include "ui/progress_dialog.h"
#include "ui/report_layouts.h"
#include "ui/text.h"
#include "valuation/period.h"
#include "valuation/ui/dk_model.h"
#include "valuation/ui/dk_rows.h"
#include "valuation/ui/run_messages.h"
#include "valuation/working_month.h"

namespace irv {

IrvLicz::IrvLicz(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, RunClaim claim,
                 QWidget* parent)
    : QDialog(parent), ta_(ta), st_(st), prompts_(prompts), clock_(clock), claim_(std::move(claim)) {
  refresh_ms_ = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  setModal(true);
  setWindowTitle(utf8_to_qstring(irv_licz_caption(mies(st_.mm_miesiac), st_.mm_rok)));
  // The widgets are made in the window's reading order, which Tab follows.
  build_grid();
  QLayout* sums = build_totals();
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 1);
  progress_->setValue(0);
  QLayout* order = build_order();
  QLayout* folder_row = build_folder();
  QLayout* buttons = build_buttons();
  auto* main = new QVBoxLayout(this);
  main->addWidget(grid_, 1);
  main->addLayout(sums);
  main->addWidget(progress_);
  main->addLayout(order);
  main->addLayout(folder_row);
  main->addWidget(export_);
  main->addLayout(buttons);
  connect_signals();
  // Enter confirms the folder and moves on; on a button it presses that button.
  ui::enter_moves_on(this);
  // The window shows the list up to the write-offs on any screen of 1280 points or more.
  const QRect screen = QGuiApplication::primaryScreen() != nullptr
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, 1280, 800);
  resize(std::min(1200, screen.width() - 40), std::min(640, screen.height() - 40));

  show_totals(list_.totals);
  folder_changed();
  set_computed(false);
}

void IrvLicz::build_grid() {
  model_ = new DkModel(this);
  grid_ = make_grid(this, model_);
  // Wide enough for the month's write-off columns to show without scrolling; the descriptive
  // columns before them are narrower than their longest texts, which their tooltips show whole.
  const std::pair<int, int> widths[] = {
      {DkModel::kPozycja, 55}, {DkModel::kNazwa, 200}, {DkModel::kKrst, 85},     {DkModel::kProducent, 110},
      {DkModel::kOpis, 100},   {DkModel::kNumer, 90},  {DkModel::kDzial, 45},    {DkModel::kKonto, 100},
      {DkModel::kRokProd, 55}, {DkModel::kUmorz, 110}, {DkModel::kUmorzNk, 110},
  };
  for (auto [column, width] : widths) grid_->setColumnWidth(column, width);
}

QLayout* IrvLicz::build_totals() {
  for (QLabel*& l : totals_) {
    l = new QLabel(this);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(170);
  }
  auto* sums = new QGridLayout;
  sums->addWidget(new QLabel(QStringLiteral("Stan począt.roku"), this), 0, 0);
  sums->addWidget(totals_[kStanPocz], 0, 1);
  sums->addWidget(new QLabel(QStringLiteral("Przed naliczeniami"), this), 1, 1, Qt::AlignRight);
  sums->addWidget(new QLabel(QStringLiteral("Po naliczeniu"), this), 1, 2, Qt::AlignRight);
  sums->addWidget(new QLabel(QStringLiteral("Umorzenia od początku roku"), this), 2, 0);
  sums->addWidget(totals_[kUmorzPrzed], 2, 1);
  sums->addWidget(totals_[kUmorzPo], 2, 2);
  sums->addWidget(new QLabel(QStringLiteral("Wartość ewidencyjna"), this), 3, 0);
  sums->addWidget(totals_[kWartPrzed], 3, 1);
  sums->addWidget(totals_[kWartPo], 3, 2);
  sums->addWidget(new QLabel(QStringLiteral("Naliczenia bieżące"), this), 4, 0);
  sums->addWidget(totals_[kNaliczenia], 4, 1);
  return sums;
}

QLayout* IrvLicz::build_order() {
  by_dzial_ = new QCheckBox(QStringLiteral("wg działów"), this);
  by_krst_ = new QCheckBox(QStringLiteral("wg klasyfikacji KRST"), this);
  by_dzial_->setChecked(true);
  auto* order = new QHBoxLayout;
  order->addWidget(by_dzial_);
  order->addWidget(by_krst_);
  order->addStretch();
  return order;
}

QLayout* IrvLicz::build_folder() {
  folder_ = new QLineEdit(utf8_to_qstring(st_.has_folder), this);
  export_ = new QPushButton(this);
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(new QLabel(QStringLiteral("Folder eksportu danych"), this));
  folder_row->addWidget(folder_, 1);
  return folder_row;
}

QLayout* IrvLicz::build_buttons() {
  compute_ = new QPushButton(QStringLiteral("Wykonaj naliczenia"), this);
  print_ = new QPushButton(QStringLiteral("Wydrukuj naliczenia"), this);
  register_ = new QPushButton(QStringLiteral("Zarejestruj naliczenia"), this);
  cancel_ = new QPushButton(QStringLiteral("Rezygnacja"), this);
  for (QPushButton* b : {compute_, print_, register_, export_, cancel_}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(compute_);
  buttons->addWidget(print_);
  buttons->addWidget(register_);
  buttons->addStretch();
  buttons->addWidget(cancel_);
  return buttons;
}

void IrvLicz::connect_signals() {
  // Exactly one of the two is ticked: each one sets the other to the opposite.
  connect(by_dzial_, &QCheckBox::toggled, this, [this](bool on) { by_krst_->setChecked(!on); });
  connect(by_krst_, &QCheckBox::toggled, this, [this](bool on) { by_dzial_->setChecked(!on); });
  connect(folder_, &QLineEdit::textChanged, this, [this] { folder_changed(); });
  connect(compute_, &QPushButton::clicked, this, [this] { compute(); });
  connect(print_, &QPushButton::clicked, this, [this] { print(); });
  connect(register_, &QPushButton::clicked, this, [this] { register_list(); });
  connect(export_, &QPushButton::clicked, this, [this] { export_list(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

IrvLicz::~IrvLicz() = default;

RunTables IrvLicz::tables() { return run_tables(ta_); }

std::string IrvLicz::export_path() const { return month_export_path(utf8_of(folder_), st_); }

// Runs at every change of the field. The extension is added to the button's text only;
// export_list() passes the path without it.
void IrvLicz::folder_changed() {
  export_->setText(QStringLiteral("Eksport naliczeń do pliku: ") + utf8_to_qstring(export_path()) +
                   QStringLiteral(".xls"));
}

void IrvLicz::set_computed(bool computed) {
  print_->setEnabled(computed);
  register_->setEnabled(computed);
  export_->setEnabled(computed);
}

void IrvLicz::show_totals(const DepreciationTotals& t) {
  totals_[kStanPocz]->setText(amount_qstring(t.stan_pocz_roku));
  totals_[kUmorzPrzed]->setText(amount_qstring(t.umorz_przed));
  totals_[kUmorzPo]->setText(amount_qstring(t.umorz_po));
  totals_[kWartPrzed]->setText(amount_qstring(t.wartosc_przed));
  totals_[kWartPo]->setText(amount_qstring(t.wartosc_po));
  totals_[kNaliczenia]->setText(amount_qstring(t.naliczenia));
}

void IrvLicz::show_list() {
  // Each row's texts are read from its card when the grid first shows it.
  model_->set_rows(list_.size(), [this](std::size_t i) {
    const DkEntry& e = list_.rows()[i];
    RunTables t = tables();
    DkRow r;
    // A read that failed has gone to the error handler: the row shows the list's own figures.
    if (!read_dk_row(t, e, r).ok()) {
      // Only the number is set; whatever else the row takes from a card stays at the defaults of
      // Card, and the figures come from `e`.
      Card bare;
      bare.pozycja = e.pozycja;
      r = make_dk_row(bare, e);
    }
    return r;
  });
  show_rows_from_top();
}

// Rows given whole: from here on the grid reads no card, unlike after show_list().
void IrvLicz::show_rows(std::vector<DkRow> rows) {
  model_->set_rows(std::move(rows));
  show_rows_from_top();
}

void IrvLicz::show_rows_from_top() {
  // The model's reset has cleared the selection, so the first row is selected anew; an empty list
  // has none to select.
  if (model_->rowCount() > 0) {
    grid_->selectRow(0);
    grid_->scrollToTop();
  }
}

void IrvLicz::compute() {
  if (computing_) return;
  RunTables t = tables();
  if (year_not_opened(st_)) {
    // What "Tak" starts cannot be taken back from the window: Enter answers "Nie".
    if (!prompts_.question(kQuestionYearClosing, year_closing_question_title(st_), false)) return;
    RunReport report;
    Status s;
    {
      // No way out half way: the dialog has no cancel.
      ui::DialogProgress progress(this, QStringLiteral("Zamknięcie roku"), false);
      s = close_year_on_tables(t, claim_, ta_.folder(), st_, report, {}, progress);
    }
    show_run_report(prompts_, s, report);
    // The list stays empty: the next press computes January.
    return;
  }

  computing_ = true;
  set_computed(false);
  compute_->setEnabled(false);
  cancel_->setEnabled(false);
  list_.clear();
  model_->set_rows({});
  show_totals(list_.totals);
  std::uint32_t records = 0;
  if (t.baza == nullptr || !t.baza->raw_count(records).ok()) records = 0;
  const int maximum = static_cast<int>(std::min<std::uint32_t>(std::max<std::uint32_t>(records, 1), 1u << 30));
  progress_->setRange(0, maximum);
  progress_->setValue(0);

  // The user cannot act until the list is there.
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  int seen = 0;
  std::int64_t refreshed = refresh_ms_();
  Status s = compute_on_tables(t, st_, list_, [&](const DepreciationTotals& totals) {
    ++seen;
    const std::int64_t now = refresh_ms_();
    if (now - refreshed < kRefreshEveryMs) return;
    refreshed = now;
    show_totals(totals);
    progress_->setValue(std::min(seen, maximum));
    QCoreApplication::processEvents();
  });
  // The bar reaches its end with the final totals shown.
  if (s.ok()) show_totals(list_.totals);
  progress_->setValue(maximum);
  QGuiApplication::restoreOverrideCursor();
  computing_ = false;
  compute_->setEnabled(true);
  cancel_->setEnabled(true);
  if (!s.ok()) {
    list_.clear();
    show_totals(list_.totals);
    show_failure(prompts_, s);
    return;
  }
  show_list();
  set_computed(true);
}

void IrvLicz::print() {
  const bool by_departments = by_dzial_->isChecked();
  RunTables t = tables();
  std::vector<DkRow> rows;
  Status read = order_for_print(t, list_, by_departments, rows);
  if (!read.ok()) {
    show_failure(prompts_, read);
    return;
  }
  // The grid shows the rows as printed.
  show_rows(rows);
  const char* name = by_departments ? "nal_mies1" : "nal_mies2";
  std::optional<report::Layout> layout = report::find_layout(name);
  if (!layout) {
    prompts_.message(std::string("Brak układu wydruku ") + name, kTitleRefusal, kAutoCloseMs, Icon::stop);
    return;
  }
  report::ReportValues values;
  values.company = st_.main_adr;
  values.period = "za miesiąc: " + mies(st_.mm_miesiac) + "  " + std::to_string(st_.mm_rok);
  values.printed_on = clock_.today();
  Status s = report::print_report(*layout, dk_row_list(rows), values, this, print_options_);
  if (!s.ok() && s.cond() != Cond::cancelled) show_failure(prompts_, s);
}

void IrvLicz::register_list() {
  const Date today = clock_.today();
  if (!registering_allowed(st_, today)) {
    prompts_.message(kMsgRegisterTooEarly, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    return;
  }
  if (!prompts_.question(kQuestionRegister, register_question_title(st_.mm_rok, mies(st_.mm_miesiac)), false)) return;
  RunTables t = tables();
  RunReport report;
  Status s;
  {
    // A registration is never stopped half way: the dialog has no cancel.
    ui::DialogProgress progress(this, QStringLiteral("Rejestracja naliczeń"), false);
    s = register_on_tables(t, claim_, ta_.folder(), st_, list_, today, report, {}, progress);
  }
  if (show_run_report(prompts_, s, report)) accept();
}

void IrvLicz::export_list() {
  RunTables t = tables();
  std::vector<DkRow> rows;
  // The rows are read anew for the export, not taken from what the grid has kept.
  Status s = read_dk_rows(t, list_, rows);
  if (!s.ok()) {
    show_failure(prompts_, s);
    return;
  }
  std::string message;
  // `message` carries the text for both outcomes, so a failure here is not shown through
  // show_failure as the others are.
  s = export_month_xls(export_path(), rows, message);
  if (!s.ok()) {
    prompts_.message(message, kTitleRefusal, kAutoCloseMs, Icon::stop);
    return;
  }
  prompts_.message(message, kTitleDone, kAutoCloseMs);
  // The grid shows the rows as exported.
  show_rows(std::move(rows));
}

// Escape comes here too, past the disabled cancel button.
void IrvLicz::reject() {
  if (computing_) return;  // the computation finishes first
  QDialog::reject();
}

// The frame's close button does not pass through the cancel button either; ignoring the event
// keeps the window and its claim.
void IrvLicz::closeEvent(QCloseEvent* e) {
  if (computing_) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

bool irv_licz(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, QWidget* parent,
              const std::function<void()>& on_closed) {
  data::DbfTable* baza = ta.table(data::baza::kAlias);
  std::uint32_t cards = 0;
  if (baza == nullptr || !baza->live_count(cards).ok() || cards == 0) {
    prompts.message(kMsgNoCards, kTitleNoCards, kAutoCloseMs, Icon::exclamation);
    return false;
  }
  RunClaim claim;
  Status s = claim.acquire(ta.folder());
  if (!s.ok()) {
    if (s.cond() == Cond::locked)
      prompts.message(kMsgRunBusy, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    else
      show_failure(prompts, s);
    return false;
  }
  // What a registration, a year closing or a year reset cut short left is settled first: the
  // month's computation needs every card as a whole operation leaves it.
  {
    RunTables t = run_tables(ta);
    RunReport report;
    s = settle_run(t, claim, ta.folder(), st, report);
    // A preparation journal that cannot be read: its way out, after the user's consent.
    if (!offer_preparation_way_out(t, claim, ta.folder(), st, prompts, s, report)) return false;
    if (!s.ok()) {
      show_failure(prompts, s);
      return false;
    }
    if (report.outcome == RunReport::Outcome::cards_busy) {
      prompts.message(report.message, kTitleRefusal, 0, Icon::exclamation);
      return false;
    }
    if (!report.message.empty()) prompts.message(report.message, kTitleDone, kAutoCloseMs);
  }
  // The window computes and registers the month the file holds under the claim: one another
  // station registered since this one read it would only be refused as moved at "Zarejestruj".
  {
    std::optional<WorkingMonth> moved;
    s = follow_working_month(ta.folder(), st, moved);
    if (!s.ok()) {
      show_failure(prompts, s);
      return false;
    }
  }
  {
    IrvLicz window(ta, st, prompts, clock, std::move(claim), parent);
    window.exec();
  }  // the claim goes with the window
  if (on_closed) on_closed();
  return true;
}

}  // namespace irv
