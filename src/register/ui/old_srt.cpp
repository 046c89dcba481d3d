/*
 * Shows one card through svc_, which supplies the texts, the value block and the permission to
 * unlock, while the code here builds the widgets and moves data between them and svc_. Texts are
 * filled when the window is built and again after a lending. The value block is reread through
 * activated(), which runs at construction, at each window activation and around the child windows.
 * An unlocked value goes back to svc_ when its field loses focus or the window closes. Anything
 * that opens another window goes through run_child(), whose counter lets closeEvent() postpone a
 * close until that window has returned.
 */
#include "register/ui/old_srt.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "data/schema.h"
#include "documents/operations.h"
#include "ui/fields.h"
#include "ui/keyboard.h"
#include "ui/text.h"

namespace irv {

namespace {

using reg::Unlockable;
using reg::ValueCol;
using reg::ValueRow;

// One list serves three places: hooking up the right-click and the focus filter, recognising the
// field that lost focus, and writing what is still unlocked at closing. A value missing here could
// not be unlocked by right-click, nor written when left.
constexpr std::array<Unlockable, 5> kUnlockables = {Unlockable::wart_umpo, Unlockable::wart_umpnk,
                                                    Unlockable::wartosc_bo, Unlockable::wart_pd_bo,
                                                    Unlockable::wart_nk_bo};

// Read-only is also the "locked" mark of the value cells: show_values(), unlock() and
// leave_unlocked() test it instead of keeping a separate flag.
QLineEdit* shown_field(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setReadOnly(true);
  return e;
}

}  // namespace

// links_ is declared before svc_ in the class, so it is already filled when svc_ takes
// employee_name from it. The order of those two members must stay, and the name must come from
// links_, because the parameter has been moved from by then.
OldSrt::OldSrt(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, std::uint32_t rekord,
               OldSrtLinks links, QWidget* parent, int lifetime_ms)
    : QWidget(parent, Qt::Window), ta_(ta), st_(st), prompts_(prompts), clock_(clock), links_(std::move(links)),
      svc_(ta, st, rekord, links_.employee_name) {
  // Before the builders, since build_description() puts the card's pozycja straight into a label.
  opened_ = svc_.open();
  auto* top = new QGridLayout;
  // The description spans three grid rows, so the source, withdrawal and lending boxes stack
  // beside it.
  top->addWidget(build_description(), 0, 0, 3, 1);
  top->addWidget(build_source(), 0, 1);
  top->addWidget(build_withdrawal(), 1, 1);
  top->addWidget(build_lending(), 2, 1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addWidget(build_values());
  all->addLayout(build_buttons());

  setWindowTitle(QStringLiteral("Karta środka trwałego nr %1 - %2")
                     .arg(utf8_to_qstring(svc_.texts().pozycja), utf8_to_qstring(svc_.texts().nazwa)));
  // Both calls write into widgets the builders created, so they come after all of them.
  show_texts();
  activated();
  // Enter moves on through the fields (an unlocked value is written as it is left) and presses
  // the focused button.
  ui::enter_moves_on(this);

  // The window closes by itself after its time, whatever the user does meanwhile.
  timer_ = new QTimer(this);
  // It fires once. If a child window is open at that moment the close is refused, and
  // close_pending_, not a second timeout, carries it through later.
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { close(); });
  timer_->start(lifetime_ms);
  (void)clock_;
}

// Records the field under its enum value. Each Field has to be made by one of the builders,
// because show_texts() and show_values() use field(f) without a null check.
QLineEdit* OldSrt::make_field(Field f, QWidget* parent) {
  QLineEdit* e = shown_field(parent);
  fields_[static_cast<std::size_t>(f)] = e;
  return e;
}

namespace {
void caption(QWidget* box, QGridLayout* g, const char* text, int row, int col) {
  g->addWidget(new QLabel(QString::fromUtf8(text), box), row, col);
}
}  // namespace

QWidget* OldSrt::build_description() {
  auto* box = new QGroupBox(QStringLiteral("Opis środka trwałego"), this);
  auto* g = new QGridLayout(box);
  // The span counts grid columns: put(Field::nazwa, 1, 1, 4) fills columns 1 to 4 of row 1, and
  // without it a field takes one column.
  auto put = [&](Field f, int row, int col, int span = 1) { g->addWidget(make_field(f, box), row, col, 1, span); };
  caption(box, g, "Pozycja", 0, 0);
  pozycja_ = new QLabel(utf8_to_qstring(svc_.texts().pozycja), box);
  pozycja_->setObjectName(QStringLiteral("pozycja"));
  pozycja_->setStyleSheet(QStringLiteral("font-weight: bold"));
  g->addWidget(pozycja_, 0, 1);
  caption(box, g, "Nazwa", 1, 0);
  put(Field::nazwa, 1, 1, 4);
  caption(box, g, "Opis", 2, 0);
  put(Field::opis_1, 2, 1, 4);
  put(Field::opis_2, 3, 1, 4);
  caption(box, g, "Numer ewidencyjny", 4, 0);
  put(Field::numer, 4, 1);
  caption(box, g, "Rok produkcji", 4, 2);
  put(Field::rok_prod, 4, 3);
  caption(box, g, "Producent", 5, 0);
  put(Field::producent, 5, 1);
  caption(box, g, "Status:", 5, 2);
  put(Field::status, 5, 3);
  caption(box, g, "Kod KRST", 6, 0);
  put(Field::krst, 6, 1);
  put(Field::krst_opis, 6, 2, 3);
  caption(box, g, "Konto ULM", 7, 0);
  put(Field::konto, 7, 1);
  caption(box, g, "Dział", 8, 0);
  put(Field::dzial, 8, 1);
  put(Field::dzial_opis, 8, 2, 3);
  caption(box, g, "Stawka am.", 9, 0);
  put(Field::stawka, 9, 1);
  caption(box, g, "%", 9, 2);
  caption(box, g, "Start ewidencji", 9, 3);
  put(Field::start_ew, 9, 4);
  caption(box, g, "Start umarzania", 10, 3);
  put(Field::start_um, 10, 4);
  return box;
}

QWidget* OldSrt::build_source() {
  auto* box = new QGroupBox(QStringLiteral("Dokument źródłowy"), this);
  auto* g = new QGridLayout(box);
  caption(box, g, "Data operacji", 0, 0);
  g->addWidget(make_field(Field::data_operacji, box), 0, 1);
  // Stays blank here; show_values() writes the kind together with the operation date.
  kind_ = new QLabel(box);
  g->addWidget(kind_, 0, 2, 1, 2);
  caption(box, g, "Podstawa (f-ra zakupu)", 1, 0);
  g->addWidget(make_field(Field::podstawa1, box), 1, 1, 1, 3);
  caption(box, g, "Data faktury", 2, 0);
  g->addWidget(make_field(Field::z_dnia, box), 2, 1);
  return box;
}

QWidget* OldSrt::build_withdrawal() {
  auto* box = new QGroupBox(QStringLiteral("Wycofanie środka z ewidencji"), this);
  auto* g = new QGridLayout(box);
  caption(box, g, "Data operacji", 0, 0);
  g->addWidget(make_field(Field::do_dnia, box), 0, 1);
  caption(box, g, "Podstawa ", 1, 0);
  g->addWidget(make_field(Field::podstawa3, box), 1, 1, 1, 3);
  return box;
}

QWidget* OldSrt::build_lending() {
  auto* box = new QGroupBox(QStringLiteral("Wypożyczenie"), this);
  auto* g = new QGridLayout(box);
  caption(box, g, "Data wypożyczenia", 0, 0);
  g->addWidget(make_field(Field::data_wyd, box), 0, 1);
  caption(box, g, "Pracownik", 1, 0);
  g->addWidget(make_field(Field::pracownik, box), 1, 1);
  g->addWidget(make_field(Field::pracownik_opis, box), 1, 2, 1, 2);
  return box;
}

// Five rows by five columns; "Umorzenia w roku" has only the two write-off rows.
QWidget* OldSrt::build_values() {
  auto* box = new QGroupBox(QStringLiteral("Wartości"), this);
  auto* v = new QGridLayout(box);
  for (int c = 0; c < reg::kValueCols; ++c) {
    auto* head = new QLabel(QString::fromUtf8(reg::value_col_heading(static_cast<ValueCol>(c))), box);
    head->setAlignment(Qt::AlignCenter);
    v->addWidget(head, 0, c + 1);
  }
  for (int row = 0; row < reg::kValueRows; ++row) {
    v->addWidget(new QLabel(QString::fromUtf8(reg::value_row_caption(static_cast<ValueRow>(row))), box), row + 1, 0);
    for (int c = 0; c < reg::kValueCols; ++c) {
      // Relies on the write-off rows standing last in ValueRow. The skipped cells stay nullptr in
      // cells_, so readers of the table have to allow for that.
      if (c == static_cast<int>(ValueCol::year_write_offs) && row < static_cast<int>(ValueRow::write_off)) continue;
      QLineEdit* e = shown_field(box);
      e->setAlignment(Qt::AlignRight);
      e->setMinimumWidth(150);
      cells_[row][c] = e;
      // Grid row 0 holds the headings and column 0 the row captions, hence the shift by one:
      // cells_[0][0] sits at row 1, column 1.
      v->addWidget(e, row + 1, c + 1);
    }
  }
  // Runs after the cells exist, and uses them unchecked: an Unlockable must never map to one of
  // the cells skipped above.
  for (Unlockable u : kUnlockables) {
    QLineEdit* e = unlockable(u);
    // The custom policy replaces the line edit's own context menu with a signal, so a right-click
    // unlocks the value.
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(e, &QWidget::customContextMenuRequested, this, [this, u] { unlock(u); });
    e->installEventFilter(this);
  }
  v->addWidget(new QLabel(QStringLiteral("Pozostała wartość"), box), reg::kValueRows + 1, 4);
  remaining_ = shown_field(box);
  remaining_->setAlignment(Qt::AlignRight);
  v->addWidget(remaining_, reg::kValueRows + 1, 5);
  return box;
}

QLayout* OldSrt::build_buttons() {
  auto* buttons = new QHBoxLayout;
  // Created without a caption; set_lending_button() gives it one according to whether the card is
  // lent.
  lending_ = new QPushButton(this);
  bo_ = new QPushButton(QStringLiteral("Korekta BO"), this);
  close_ = new QPushButton(QStringLiteral("Rezygnacja"), this);
  buttons->addWidget(lending_);
  buttons->addWidget(bo_);
  buttons->addStretch();
  buttons->addWidget(close_);
  connect(lending_, &QPushButton::clicked, this, [this] { lending(); });
  connect(bo_, &QPushButton::clicked, this, [this] { korekta_bo(); });
  connect(close_, &QPushButton::clicked, this, [this] { close(); });
  if (!links_.dok_kbo) {
    bo_->setEnabled(false);
    bo_->setToolTip(QStringLiteral("Korekta bilansu otwarcia nie jest dostępna w tym oknie"));
  }
  return buttons;
}

// Answers nullptr for the year write-off column in the rows above the write-offs.
QLineEdit* OldSrt::value_cell(ValueRow r, ValueCol c) const { return cells_[static_cast<int>(r)][static_cast<int>(c)]; }

QLineEdit* OldSrt::unlockable(Unlockable u) const { return value_cell(reg::unlock_row(u), reg::unlock_col(u)); }

// Field::data_operacji is absent from the table on purpose: it comes from the service's operation
// date and is refreshed with the values.
void OldSrt::show_texts() {
  const reg::CardTexts& t = svc_.texts();
  const std::pair<Field, const std::string*> shown[] = {
      {Field::nazwa, &t.nazwa},         {Field::opis_1, &t.opis_1},
      {Field::opis_2, &t.opis_2},       {Field::numer, &t.numer},
      {Field::rok_prod, &t.rok_prod},   {Field::producent, &t.producent},
      {Field::status, &t.status},       {Field::krst, &t.krst},
      {Field::krst_opis, &t.krst_opis}, {Field::konto, &t.konto},
      {Field::dzial, &t.dzial},         {Field::dzial_opis, &t.dzial_opis},
      {Field::stawka, &t.stawka},       {Field::start_ew, &t.start_ew},
      {Field::start_um, &t.start_um},   {Field::podstawa1, &t.podstawa1},
      {Field::z_dnia, &t.z_dnia},       {Field::do_dnia, &t.do_dnia},
      {Field::podstawa3, &t.podstawa3}, {Field::data_wyd, &t.data_wyd},
      {Field::pracownik, &t.pracownik}, {Field::pracownik_opis, &t.pracownik_opis}};
  for (const auto& [f, text] : shown) {
    field(f)->setText(utf8_to_qstring(*text));
    // Puts the cursor at the start, so a text longer than its field shows its beginning and not
    // its end.
    field(f)->setCursorPosition(0);
  }
  set_lending_button();
}

void OldSrt::set_lending_button() {
  lending_->setText(svc_.texts().lent ? QStringLiteral("zwrot") : QStringLiteral("wydanie"));
  lending_->setEnabled(bool(links_.dok_wyp));
  lending_->setToolTip(links_.dok_wyp ? QString()
                                      : QStringLiteral("Tu będzie wydanie środka pracownikowi i jego zwrot"));
}

// Copies the block svc_ holds without reading the card itself, so callers run svc_.activate()
// first.
void OldSrt::show_values() {
  const reg::ValueBlock& b = svc_.values();
  for (int row = 0; row < reg::kValueRows; ++row) {
    for (int c = 0; c < reg::kValueCols; ++c) {
      QLineEdit* e = cells_[row][c];
      if (e == nullptr || !e->isReadOnly()) continue;  // an unlocked value keeps what is typed
      // A cell with no value is blanked, which also clears what an earlier refresh left there.
      e->setText(b.cell[row][c] ? amount_qstring(*b.cell[row][c]) : QString());
    }
  }
  remaining_->setText(amount_qstring(b.pozostala));
  field(Field::data_operacji)->setText(utf8_to_qstring(svc_.operation_date()));
  kind_->setText(utf8_to_qstring(svc_.kind()));
}

// When svc_.activate() fails, the values shown before stay on the screen.
void OldSrt::activated() {
  if (!opened_) return;
  if (svc_.activate()) show_values();
}

bool OldSrt::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) activated();
  return QWidget::event(e);
}

// Does nothing if the value is already unlocked, so a second right-click does not overwrite what
// has been typed.
void OldSrt::unlock(Unlockable u) {
  if (!opened_ || !svc_.may_unlock()) return;
  QLineEdit* e = unlockable(u);
  if (!e->isReadOnly()) return;
  make_decimal_field(e, 11, 2);
  // The text comes from the card's own field through unlock_value(), not from what the cell was
  // showing.
  e->setText(decimal_field_text(reg::unlock_value(svc_.card(), u).to_decimal()));
  e->setReadOnly(false);
  // The field must own the focus, because losing it is what triggers the write in eventFilter().
  e->setFocus(Qt::OtherFocusReason);
  e->selectAll();
}

// A field that is already locked returns at once, so closeEvent() can call this for the whole list
// and a value is not written twice.
void OldSrt::leave_unlocked(Unlockable u) {
  QLineEdit* e = unlockable(u);
  if (e->isReadOnly()) return;
  const Money typed = Money::from_decimal(decimal_of(e, 2));
  // Locked before the write and the message: the message window may move the focus and bring
  // control back here, and show_values() refreshes locked cells only.
  e->setReadOnly(true);
  e->setValidator(nullptr);
  // A successful write skips the message. After a refusal the message is shown, and unless the
  // window is closing the refresh below puts the card's value in place of the typed one.
  if (!svc_.write_unlocked(u, typed) &&
      !run_child([this] { prompts_.message(svc_.unlocked_refusal(), kTitleRefusal, kAutoCloseMs); }))
    return;
  if (svc_.activate()) show_values();
}

// Leaving the field includes switching to another window, since Qt sends FocusOut then too. The
// event is passed on, so the line edit still handles it.
bool OldSrt::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusOut) {
    for (Unlockable u : kUnlockables) {
      if (o == unlockable(u)) leave_unlocked(u);
    }
  }
  return QWidget::eventFilter(o, e);
}

// Example: the time runs out while the issue window is open. The count is 1, so closeEvent()
// refuses and sets close_pending_; when open() returns the count is 0, the flag is cleared,
// close() goes through and the answer is false. With two nested calls the inner one returns at
// count 1 and leaves the close to the outer one.
bool OldSrt::run_child(const std::function<void()>& open) {
  ++children_open_;
  open();
  --children_open_;
  if (!close_pending_ || children_open_ > 0) return true;
  close_pending_ = false;
  close();
  return false;
}

void OldSrt::closeEvent(QCloseEvent* e) {
  if (children_open_ > 0) {
    close_pending_ = true;
    e->ignore();
    return;
  }
  // However the window goes (Esc, "Rezygnacja", its time, the register window closing), a value
  // unlocked and typed is written as leaving its field writes it: nothing is pending afterwards.
  for (Unlockable u : kUnlockables) leave_unlocked(u);
  QWidget::closeEvent(e);
}

// A plain QWidget, unlike QDialog, does not close on Esc by itself. Going through close() keeps
// the checks and writes of closeEvent().
void OldSrt::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

// Activates first, so that svc_ stands on this card before pozycja and the mode are taken: "Z"
// when the card is lent, "W" when it is not. Afterwards open() rereads the card, and show_texts()
// also switches the button between "wydanie" and "zwrot".
void OldSrt::lending() {
  if (!opened_ || !links_.dok_wyp) return;
  activated();
  const int pozycja = svc_.card().pozycja;
  const std::string mode = svc_.texts().lent ? "Z" : "W";
  if (!run_child([&] { links_.dok_wyp(pozycja, mode); })) return;
  // The lending date and employee just written show at once.
  if (svc_.open()) show_texts();
  activated();
}

void OldSrt::korekta_bo() {
  if (!opened_ || !links_.dok_kbo) return;
  if (!svc_.bo_allowed()) {
    (void)run_child([this] { prompts_.message(kMsgBoOnlyWrittenOff, kTitleRefusal, kAutoCloseMs); });
    return;
  }
  namespace b = data::baza;
  // ta_ belongs to the caller and outlives this window, so BAZA's order is remembered and put back
  // even when the window is closing.
  const int order = ta_.order(b::kAlias);
  const bool staying = run_child([this] { links_.dok_kbo(svc_.rekord(), this); });
  (void)ta_.set_order(order, b::kAlias);
  if (staying) activated();
}

// The caller must not use the pointer after the window has closed.
OldSrt* old_srt(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, std::uint32_t rekord,
                OldSrtLinks links, QWidget* parent) {
  auto* w = new OldSrt(ta, st, prompts, clock, rekord, std::move(links), parent);
  if (!w->opened()) {
    delete w;
    return nullptr;
  }
  // Takes effect only on an accepted close. Deletion is then deferred to the event loop, so a
  // method that called run_child() can still return through this object.
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  return w;
}

}  // namespace irv
