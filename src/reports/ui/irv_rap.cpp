/*
 * Builds the reports window, a non-modal dialog, and hands its reports to a service that reads the
 * tables. The constructor makes the printer, the service and the list models, then the sections,
 * and last fills the controls from the service's opening fields. A click on a print button goes
 * through its print method to with_progress, which locks the buttons, and the service gets a fresh
 * copy of the controls from fields(). Print jobs come back through Printer, which finds the layout
 * by name and opens the print. The posting list is filled by generate() after its run, the month
 * list by a callback from the service.
 */
#include "reports/ui/irv_rap.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

#include "data/schema.h"
#include "reports/ui/rap_layouts.h"
#include "reports/ui/rap_models.h"
#include "ui/grids.h"
#include "ui/keyboard.h"
#include "ui/progress_dialog.h"
#include "ui/text.h"

namespace irv {
namespace {

// An empty field, or one that holds no number, gives 0, so the callers need no check of their own.
int number_of(const QLineEdit* e) { return e->text().trimmed().toInt(); }

// A grid of the window's lists, whose headers take no clicks.
QTableView* read_only_grid(QAbstractItemModel* model, QWidget* parent) {
  QTableView* g = make_grid(parent, model);
  g->horizontalHeader()->setSectionsClickable(false);
  return g;
}

// Two digits give a month field (0 to 99), any other count a year field (0 to 9999). The validator
// limits digits, not months: 13 can be typed and reaches the service as it stands.
QLineEdit* number_field(int digits, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setMaxLength(digits);
  e->setValidator(new QIntValidator(0, digits == 2 ? 99 : 9999, e));
  e->setAlignment(Qt::AlignRight);
  e->setMaximumWidth(digits == 2 ? 40 : 60);
  return e;
}

// The window has more buttons and boxes than letters: the five "Drukuj" and the five copy boxes
// each carry their letter in the caption, so that every control keeps one of its own.
const char* const kPrint[] = {"&Drukuj", "D&rukuj", "Dr&ukuj", "Dru&kuj", "Druku&j"};
// Indexed by the same report constants as kPrint, so both arrays must keep one order. The letters
// marked here must also differ from those of the other captions in the window.
const char* const kCopy[] = {"k&opia raportu do pliku ", "ko&pia raportu do pliku ", "kop&ia raportu do pliku ",
                             "kopi&a raportu do pliku ", "kopia raportu do p&liku "};

// In a dialog a push button is an auto-default one unless told otherwise, and Enter in a field
// could then press it; switching this off keeps Enter from starting a report.
QPushButton* button(const char* text, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// Prints a report's job through the print preview (or to PDF files for tests).
class IrvRap::Printer : public ReportPrinter {
 public:
  explicit Printer(IrvRap& w) : w_(w) {}
  Status print(const PrintJob& job) override {
    // The layout is looked up by the name in the job. An unknown name ends here with
    // Cond::not_found, before any values are gathered or a preview is opened.
    std::optional<report::Layout> layout = report::find_rap_layout(job.layout);
    if (!layout) return Status::Error(Cond::not_found, "Brak układu wydruku " + job.layout);
    report::ReportValues v;
    v.company = w_.st_.main_adr;
    v.period = job.period;
    v.title = job.title;
    v.values = job.values;
    v.summary_only = job.summary_only;
    // The date is asked for at each print, so a window left open past midnight prints the new day.
    v.printed_on = w_.clock_.today();
    return report::print_report(*layout, job.rows, v, &w_, w_.print_options_);
  }

 private:
  IrvRap& w_;
};

// The order of the steps matters: the service takes the printer by reference, the grids take the
// models, build_ulm connects fields that build_nal creates, and show_fields writes to controls of
// every section.
IrvRap::IrvRap(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, QWidget* parent)
    : QDialog(parent), ta_(ta), st_(st), prompts_(prompts), clock_(clock) {
  setModal(false);
  setWindowTitle(QStringLiteral("Raporty"));
  printer_ = std::make_unique<Printer>(*this);
  // A table's failure goes from the service to the program's handler, naming the table.
  const ReportTables t{ta_.table(data::baza::kAlias),
                       ta_.table(data::krst::kAlias),
                       ta_.table(data::dzialy::kAlias),
                       ta_.table(data::odpisy::kAlias),
                       ta_.folder(),
                       &ta_};
  service_ = std::make_unique<RapService>(t, st_, prompts_, *printer_, ta_.folder());

  // Both models must exist before build_nal and build_ulm run, since these hand them to their
  // grids.
  month_model_ = new MonthListModel(this);
  posting_model_ = new PostingModel(this);
  service_->on_month_list([this](const std::vector<NalRow>* rows) { month_model_->set_rows(rows); });
  // The service reports the start and the end of a long wait; the message stays on the status line
  // until the call with false clears it.
  service_->on_busy([this](bool busy) {
    if (busy)
      prompts_.status(kMsgWaitRealised);
    else
      prompts_.clear_status();
  });

  // Each column a panel of its own, so the keyboard reads the left column before the right.
  left_panel_ = new QWidget(this);
  right_panel_ = new QWidget(this);
  QWidget* left_panel = left_panel_;
  QWidget* right_panel = right_panel_;
  auto* left = new QVBoxLayout(left_panel);
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(build_ksiega());
  left->addWidget(build_plan());
  left->addWidget(build_stan());
  left->addWidget(build_um());
  // The stretch takes the spare height, which keeps the common options at the bottom of the
  // column.
  left->addStretch();
  left->addWidget(build_common());
  auto* right = new QVBoxLayout(right_panel);
  right->setContentsMargins(0, 0, 0, 0);
  // Equal stretch factors make the two lists share the height of the right column evenly when the
  // window grows.
  right->addWidget(build_nal(), 1);
  right->addWidget(build_ulm(), 1);
  auto* main = new QHBoxLayout(this);
  main->addWidget(left_panel);
  main->addWidget(right_panel, 1);
  build_keyboard();
  // Comes after the sections and the main layout, because opening_size reads the panels, the month
  // grid and the layout's margins.
  size_to_contents();

  show_fields(service_->opening_fields(clock_.today()));
}

// Defined after the full definition of Printer, because a smart pointer can delete an object only
// where its type is complete.
IrvRap::~IrvRap() = default;

QGroupBox* IrvRap::build_ksiega() {
  auto* box = new QGroupBox(QStringLiteral("Księga inwentarzowa"), this);
  // Each section sets its own entries of print_ and copy_. with_progress and show_fields walk
  // these arrays without testing for null, so a new report constant needs a button and a box
  // before either runs.
  print_[kKsiega] = button(kPrint[kKsiega], box);
  copy_[kKsiega] = new QCheckBox(QString::fromUtf8(kCopy[kKsiega]), box);
  // The order nu, um, wc, nw is fixed: show_fields and fields() reach these boxes by the same
  // indexes 0 to 3.
  const char* names[] = {"&nieumorzone", "u&morzone", "w&ycofane", "niewyco&fane"};
  auto* boxes = new QHBoxLayout;
  for (int i = 0; i < 4; ++i) {
    filter_[i] = new QCheckBox(QString::fromUtf8(names[i]), box);
    boxes->addWidget(filter_[i]);
  }
  boxes->addStretch();
  // The patterns keep every position: a blank typed matches only a blank, "?" any character.
  krst_ = new QLineEdit(box);
  // The mask turns letters into capitals, keeps the two dashes in place and shows an unfilled
  // position as a space. The pattern so keeps its 11 characters, and test_ukl accepts only a
  // pattern as long as the code.
  krst_->setInputMask(QStringLiteral(">xxx-xxxx-xx; "));
  krst_->setMaximumWidth(110);
  dzial_ = new QLineEdit(box);
  dzial_->setInputMask(QStringLiteral(">xxxx; "));
  dzial_->setMaximumWidth(60);
  auto* patterns = new QHBoxLayout;
  patterns->addWidget(new QLabel(QStringLiteral("KRST"), box));
  patterns->addWidget(krst_);
  patterns->addWidget(new QLabel(QStringLiteral("Dział"), box));
  patterns->addWidget(dzial_);
  patterns->addStretch();
  patterns->addWidget(copy_[kKsiega]);
  patterns->addWidget(print_[kKsiega]);
  auto* l = new QVBoxLayout(box);
  l->addLayout(boxes);
  l->addLayout(patterns);
  connect(print_[kKsiega], &QPushButton::clicked, this, [this] { print_ksiega(); });
  return box;
}

void IrvRap::show_year() {
  plan_box_->setTitle(QStringLiteral("Plan amortyzacji na rok: ") + QString::number(st_.mm_rok));
}

QGroupBox* IrvRap::build_plan() {
  auto* box = new QGroupBox(this);
  plan_box_ = box;
  show_year();
  // The caption holds a copy of mm_rok taken when it was written, so the state's listeners call
  // show_year again while the window stays open.
  month_watch_ = MonthListeners::listen(st_.month_listeners, [this] { show_year(); });
  print_[kPlan] = button(kPrint[kPlan], box);
  copy_[kPlan] = new QCheckBox(QString::fromUtf8(kCopy[kPlan]), box);
  auto* l = new QHBoxLayout(box);
  l->addWidget(new QLabel(QStringLiteral("miesiące zarejestrowane i prognoza do końca roku"), box));
  l->addStretch();
  l->addWidget(copy_[kPlan]);
  l->addWidget(print_[kPlan]);
  connect(print_[kPlan], &QPushButton::clicked, this, [this] { print_plan(); });
  return box;
}

QGroupBox* IrvRap::build_stan() {
  auto* box = new QGroupBox(QStringLiteral("Stan kartoteki umorzeń"), this);
  print_[kStan] = button(kPrint[kStan], box);
  copy_[kStan] = new QCheckBox(QString::fromUtf8(kCopy[kStan]), box);
  auto* l = new QHBoxLayout(box);
  l->addStretch();
  l->addWidget(copy_[kStan]);
  l->addWidget(print_[kStan]);
  connect(print_[kStan], &QPushButton::clicked, this, [this] { print_stan(); });
  return box;
}

QGroupBox* IrvRap::build_nal() {
  auto* box = new QGroupBox(QStringLiteral("Naliczenia miesięczne"), this);
  // Pair 0 is the one fields() reads, for this report and for the posting export alike; pair 1 in
  // the other section only mirrors it.
  month_[0] = number_field(2, box);
  year_[0] = number_field(4, box);
  print_[kNal] = button(kPrint[kNal], box);
  copy_[kNal] = new QCheckBox(QString::fromUtf8(kCopy[kNal]), box);
  grid1_ = read_only_grid(month_model_, box);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("za miesiąc"), box));
  row->addWidget(month_[0]);
  row->addWidget(new QLabel(QStringLiteral("rok:"), box));
  row->addWidget(year_[0]);
  row->addStretch();
  row->addWidget(copy_[kNal]);
  row->addWidget(print_[kNal]);
  auto* l = new QVBoxLayout(box);
  l->addLayout(row);
  l->addWidget(grid1_, 1);
  connect(print_[kNal], &QPushButton::clicked, this, [this] { print_nal(); });
  return box;
}

QGroupBox* IrvRap::build_ulm() {
  auto* box = new QGroupBox(QStringLiteral("Dekretacja dla ULM"), this);
  month_[1] = number_field(2, box);
  year_[1] = number_field(4, box);
  // Typing a month or a year into either pair sets the other pair too.
  for (int i = 0; i < 2; ++i) {
    // textEdited is sent for typing but not for setText, so the two fields cannot set each other
    // in a circle. Typing 7 in month_[1] puts 7 in month_[0], and this is how the second section's
    // month reaches fields().
    connect(month_[i], &QLineEdit::textEdited, this, [this, i](const QString& t) { month_[1 - i]->setText(t); });
    connect(year_[i], &QLineEdit::textEdited, this, [this, i](const QString& t) { year_[1 - i]->setText(t); });
  }
  auto* type_box = new QGroupBox(QStringLiteral("Typ.dekretacji"), box);
  ulm1_ = new QRadioButton(QStringLiteral("wg d&ziałów"), type_box);
  ulm2_ = new QRadioButton(QStringLiteral("wg KRS&T"), type_box);
  ulm_group_ = new QButtonGroup(this);
  // The ids 1 and 2 are the values of ulm_typ: 1 by departments, 2 by KRST.
  ulm_group_->addButton(ulm1_, 1);
  ulm_group_->addButton(ulm2_, 2);
  auto* tl = new QHBoxLayout(type_box);
  tl->addWidget(ulm1_);
  tl->addWidget(ulm2_);
  ulm_pth_ = new QLineEdit(box);
  ulm_pth_->setMaxLength(200);
  generate_ = button("&Generuj", box);
  grid2_ = read_only_grid(posting_model_, box);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("za miesiąc"), box));
  row->addWidget(month_[1]);
  row->addWidget(new QLabel(QStringLiteral("rok:"), box));
  row->addWidget(year_[1]);
  row->addWidget(type_box);
  row->addStretch();
  auto* folder = new QHBoxLayout;
  folder->addWidget(new QLabel(QStringLiteral("plik z dekretami wyślij do:"), box));
  folder->addWidget(ulm_pth_, 1);
  folder->addWidget(generate_);
  auto* l = new QVBoxLayout(box);
  l->addLayout(row);
  l->addLayout(folder);
  l->addWidget(grid2_, 1);
  connect(generate_, &QPushButton::clicked, this, [this] { generate(); });
  return box;
}

QGroupBox* IrvRap::build_um() {
  realised_box_ = new QGroupBox(this);
  realised_rok_ = new QSpinBox(realised_box_);
  // The range lifts the box's initial 0 to 1900. This happens before the signal is connected, so
  // the caption stays empty until show_fields writes it.
  realised_rok_->setRange(1900, 2999);
  print_[kRealised] = button(kPrint[kRealised], realised_box_);
  copy_[kRealised] = new QCheckBox(QString::fromUtf8(kCopy[kRealised]), realised_box_);
  // The caption follows every change of the year.
  connect(realised_rok_, qOverload<int>(&QSpinBox::valueChanged), this,
          [this](int y) { realised_box_->setTitle(QStringLiteral("Umorzenia zrealizowane: ") + QString::number(y)); });
  auto* l = new QHBoxLayout(realised_box_);
  l->addWidget(realised_rok_);
  l->addStretch();
  l->addWidget(copy_[kRealised]);
  l->addWidget(print_[kRealised]);
  connect(print_[kRealised], &QPushButton::clicked, this, [this] { print_realised(); });
  return realised_box_;
}

QGroupBox* IrvRap::build_common() {
  auto* box = new QGroupBox(this);
  by_dzial_ = new QCheckBox(QStringLiteral("&wg działów"), box);
  by_krst_ = new QCheckBox(QStringLiteral("wg kla&syfikacji KRST"), box);
  // Ticked before the connections are made, so the pair already starts with one box on and one
  // off.
  by_dzial_->setChecked(true);
  // Exactly one of the two is ticked: each one sets the other to the opposite.
  connect(by_dzial_, &QCheckBox::toggled, this, [this](bool on) { by_krst_->setChecked(!on); });
  // The echo dies out because toggled is sent only on a real change: ticking by_krst_ clears
  // by_dzial_, whose handler then ticks by_krst_, already ticked, and nothing more is sent.
  connect(by_krst_, &QCheckBox::toggled, this, [this](bool on) { by_dzial_->setChecked(!on); });
  synthetic_ = new QCheckBox(QStringLiteral("raport syntetyczny, &bez listy środków"), box);
  folder_ = new QLineEdit(box);
  cancel_ = button("Rezygna&cja", box);
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  auto* l = new QGridLayout(box);
  l->addWidget(by_dzial_, 0, 0);
  l->addWidget(by_krst_, 0, 1);
  l->addWidget(synthetic_, 1, 0, 1, 2);
  l->addWidget(new QLabel(QStringLiteral("folder raportów generowanych do pliku excel-a"), box), 2, 0, 1, 2);
  l->addWidget(folder_, 3, 0, 1, 2);
  l->addWidget(cancel_, 4, 1, Qt::AlignRight);
  return box;
}

// Tab reads the sections as they stand, left column first; Enter in a field moves on, so that
// no report is printed by an Enter meant for a month or a pattern.
void IrvRap::build_keyboard() {
  ui::set_tab_chain({filter_[0],    filter_[1],       filter_[2],        filter_[3],
                     krst_,         dzial_,           copy_[kKsiega],    print_[kKsiega],
                     copy_[kPlan],  print_[kPlan],    copy_[kStan],      print_[kStan],
                     realised_rok_, copy_[kRealised], print_[kRealised], by_dzial_,
                     by_krst_,      synthetic_,       folder_,           cancel_,
                     month_[0],     year_[0],         copy_[kNal],       print_[kNal],
                     grid1_,        month_[1],        year_[1],          ulm1_,
                     ulm2_,         ulm_pth_,         generate_,         grid2_});
  ui::enter_moves_on(this);
}

// Wide enough for the month list's columns up to its write-offs, no taller than the left column
// needs (the two lists share what is left).
QSize IrvRap::opening_size() const {
  int columns = 0;
  // Adds up the widths the grid has at this moment, so the columns must be sized before this is
  // called.
  for (int c = 0; c < grid1_->model()->columnCount(); ++c) columns += grid1_->columnWidth(c);
  // The list with its frame, scroll bar and the margins of its section.
  const int list = columns + grid1_->frameWidth() * 2 + grid1_->verticalScrollBar()->sizeHint().width() + 24;
  const QMargins m = layout()->contentsMargins();
  const int width = m.left() + left_panel_->sizeHint().width() + layout()->spacing() +
                    std::max(right_panel_->sizeHint().width(), list) + m.right();
  // 600 is a floor for the height; size_to_contents may still cut it down on a low screen.
  return {width, std::max(sizeHint().height(), 600)};
}

void IrvRap::size_to_contents() {
  const std::pair<int, int> widths[] = {{0, 50}, {1, 150}, {2, 80}, {3, 80}, {4, 80}, {5, 80},
                                        {6, 45}, {7, 85},  {8, 55}, {9, 95}, {10, 95}};
  // These eleven widths ask for 895 pixels in all, which opening_size reads back from the grid on
  // the next line.
  for (auto [column, width] : widths) grid1_->setColumnWidth(column, width);
  QSize size = opening_size();
  // Leaves 40 by 60 pixels of the usable screen free: with 1366 by 728 available the window gets
  // at most 1326 by 668. Without a primary screen the size stays as computed.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
  resize(size);
}

// The counterpart of fields(): a setting added to one needs its line in the other. Both month and
// year pairs are written here, since setText does not trigger the mirroring set up in build_ulm.
void IrvRap::show_fields(const RapFields& f) {
  for (int i = 0; i < 2; ++i) {
    month_[i]->setText(QString::number(f.miesiac));
    year_[i]->setText(QString::number(f.rok));
  }
  folder_->setText(utf8_to_qstring(f.folder));
  ulm_pth_->setText(utf8_to_qstring(f.ulm_pth));
  (f.ulm_typ == 2 ? ulm2_ : ulm1_)->setChecked(true);
  const bool boxes[] = {f.filter.nu, f.filter.um, f.filter.wc, f.filter.nw};
  for (int i = 0; i < 4; ++i) filter_[i]->setChecked(boxes[i]);
  krst_->setText(utf8_to_qstring(f.filter.kr));
  dzial_->setText(utf8_to_qstring(f.filter.dz));
  // The order must be that of the report constants, because fields() reads the same boxes by name;
  // an entry out of place would tick another report's box.
  const bool copies[] = {f.copy_ksiega, f.copy_plan, f.copy_stan, f.copy_nal, f.copy_realised};
  for (int i = 0; i < kCopyCount; ++i) copy_[i]->setChecked(copies[i]);
  realised_rok_->setValue(f.realised_rok);
  // setValue sends no signal when the year is the one already in the box, such as 1900 after
  // setRange, so the caption is written here as well. It takes the box's value, since a year
  // outside 1900 to 2999 is pulled into that range.
  realised_box_->setTitle(QStringLiteral("Umorzenia zrealizowane: ") + QString::number(realised_rok_->value()));
  // by_krst_ needs no line of its own: it follows through the toggled connections.
  by_dzial_->setChecked(f.by_dzial);
  synthetic_->setChecked(f.synthetic);
}

RapFields IrvRap::fields() const {
  RapFields f;
  f.miesiac = number_of(month_[0]);
  f.rok = number_of(year_[0]);
  f.by_dzial = by_dzial_->isChecked();
  f.synthetic = synthetic_->isChecked();
  f.folder = qstring_to_utf8(folder_->text());
  f.filter.nu = filter_[0]->isChecked();
  f.filter.um = filter_[1]->isChecked();
  f.filter.wc = filter_[2]->isChecked();
  f.filter.nw = filter_[3]->isChecked();
  // Every position of the mask, blanks included.
  f.filter.kr = qstring_to_utf8(krst_->displayText());
  f.filter.dz = qstring_to_utf8(dzial_->displayText());
  f.copy_ksiega = copy_[kKsiega]->isChecked();
  f.copy_plan = copy_[kPlan]->isChecked();
  f.copy_stan = copy_[kStan]->isChecked();
  f.copy_nal = copy_[kNal]->isChecked();
  f.copy_realised = copy_[kRealised]->isChecked();
  f.realised_rok = realised_rok_->value();
  f.ulm_typ = ulm2_->isChecked() ? 2 : 1;
  f.ulm_pth = qstring_to_utf8(ulm_pth_->text());
  return f;
}

template <class Fn>
RunOutcome IrvRap::with_progress(Fn&& fn) {
  // Declared outside the if so that the dialog lives until the method returns; the service holds
  // only a pointer to it while fn runs.
  std::optional<ui::DialogProgress> progress;
  if (show_progress_) {
    progress.emplace(this, QStringLiteral("Raporty"), true);
    service_->set_progress(&*progress);
  }
  // The dialog lets the user stop a run, so clicks are handled while it lasts. With every starting
  // button off, no second run can begin inside the first and replace its progress pointer.
  for (QPushButton* b : print_) b->setEnabled(false);
  generate_->setEnabled(false);
  RunOutcome o = fn();
  for (QPushButton* b : print_) b->setEnabled(true);
  generate_->setEnabled(true);
  // Must come before the return, which destroys the dialog and would leave the service pointing at
  // it.
  service_->set_progress(nullptr);
  return o;
}

RunOutcome IrvRap::print_ksiega() {
  // The controls are read inside the lambda, once per click, so the service works on a copy that
  // later typing does not touch.
  return with_progress([&] { return service_->print_ksiega(fields()); });
}
RunOutcome IrvRap::print_plan() {
  return with_progress([&] { return service_->print_plan(fields()); });
}
RunOutcome IrvRap::print_stan() {
  return with_progress([&] { return service_->print_stan(fields()); });
}
// Puts no rows in the grid itself: those of grid1_ arrive through the on_month_list callback set
// in the constructor.
RunOutcome IrvRap::print_nal() {
  return with_progress([&] { return service_->print_nal(fields()); });
}
RunOutcome IrvRap::print_realised() {
  return with_progress([&] { return service_->print_realised(fields()); });
}

RunOutcome IrvRap::generate() {
  RunOutcome o = with_progress([&] { return service_->generate(fields()); });
  // Done whatever the outcome was, so after a refused or stopped run the grid shows what the
  // service then holds and not the list of an earlier run.
  posting_model_->set_postings(service_->postings().postings);
  // Row 0 exists only in a list that is not empty.
  if (posting_model_->rowCount() > 0) {
    grid2_->scrollToTop();
    grid2_->selectRow(0);
  }
  return o;
}

// Keeps one reports window at a time, remembered in the caller's `open`: a second call brings the
// existing window to the front with its fields as they are. show() does not wait, so the objects
// passed in must outlive the window, not just this call.
void irv_rap(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, QWidget* parent,
             QPointer<IrvRap>& open) {
  if (open) {
    open->raise();
    open->activateWindow();
    return;
  }
  open = new IrvRap(ta, st, prompts, clock, parent);
  // Closing deletes the window, which sets the QPointer `open` to null by itself; the next call
  // then builds a new one from the opening fields.
  open->setAttribute(Qt::WA_DeleteOnClose);
  open->show();
}

}  // namespace irv
