/*
 * Runs the modal window that enters a new fixed asset and hands it to the register as one card.
 * The constructor builds four boxes of widgets, fills in the defaults, remembers those contents,
 * and only then connects the signals and starts the idle timer. Widget text becomes a NewCard in
 * values(), and save() takes that through the check, the user's confirmation, the write and the
 * optional printout. Closing without saving goes through reject(), which compares the widgets with
 * the remembered contents before dropping anything. The kind of operation lives in rodzaj_ rather
 * than in an edit field, so both values() and the comparison add it separately.
 */
#include "register/ui/new_srt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/codepage.h"
#include "register/main_register.h"
#include "register/ui/get_dict.h"
#include "ui/fields.h"
#include "ui/keyboard.h"
#include "ui/text.h"
#include "ui/typed_changes.h"

namespace irv {

namespace {
// In a Qt mask "0" allows a digit but does not demand one, so a half-typed date can stand in the
// field; date_of() turns it into an empty Date.
constexpr const char* kDateMask = "0000.00.00";
// The operation kinds of an acceptance, in the order of their options.
constexpr const char* kKinds[] = {kRodzajPZ, kRodzajPW, kRodzajMPlus};

// Text that does not parse gives an empty Date instead of an error, so callers test empty() or
// leave the judgement to the card check.
Date date_of(const QLineEdit* e) {
  const auto d = Date::parse(utf8_of(e));
  return d ? *d : Date();
}
Money money_of(const QLineEdit* e) { return Money::from_decimal(decimal_of(e, 2)); }
}  // namespace

// The order of the steps matters. build_bottom() touches the "?" buttons made by
// build_description(), set_defaults() needs every field and label in place, and the contents must
// be remembered after the defaults, or an untouched window would count as typed in.
NewSrt::NewSrt(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, NewSrtLinks links,
               QWidget* parent, int lifetime_ms)
    : QDialog(parent), ta_(ta), st_(st), prompts_(prompts), clock_(clock), links_(std::move(links)) {
  setWindowTitle(QStringLiteral("Wprowadzanie nowego środka trwałego"));
  setModal(true);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(build_description());
  lay->addWidget(build_kind());
  lay->addWidget(build_document());
  lay->addLayout(build_bottom());
  set_defaults();
  opening_contents_ = contents();
  connect_signals(lifetime_ms);
  // Enter moves on from field to field and presses the focused button: a card is never saved
  // half typed by an Enter meant for one field.
  ui::enter_moves_on(this);
  field(Field::nazwa)->setFocus();
}

namespace {
QLabel* caption(QWidget* parent, QGridLayout* g, const char* text, int row, int col) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  g->addWidget(l, row, col);
  return l;
}
}  // namespace

// Description of the asset.
QWidget* NewSrt::build_description() {
  auto* desc = new QGroupBox(QStringLiteral("Opis środka trwałego"), this);
  auto* g = new QGridLayout(desc);
  // A max_len of 0 sets no limit here; such fields get theirs from the input mask or the field
  // helper applied to the returned widget.
  auto edit = [&](Field f, int row, int col, int span, int max_len) {
    auto* e = new QLineEdit(desc);
    if (max_len > 0) e->setMaxLength(max_len);
    field_slot(f) = e;
    g->addWidget(e, row, col, 1, span);
    return e;
  };
  auto label = [&](Label l, int row, int col, int span) {
    label_slot(l) = new QLabel(desc);
    g->addWidget(label_slot(l), row, col, 1, span);
    return label_slot(l);
  };
  auto question = [&](int row) {
    auto* q = new QPushButton(QStringLiteral("?"), desc);
    q->setFixedWidth(24);
    g->addWidget(q, row, 2);
    return q;
  };
  // The row counter advances at the last widget of each row, so widgets sharing a row pass plain r
  // and the final one passes r++. A widget added to the end of a row must take over the r++.
  int r = 0;
  caption(desc, g, "Pozycja", r, 0);
  label(Label::pozycja, r++, 1, 1)->setStyleSheet(QStringLiteral("font-weight: bold"));
  caption(desc, g, "Nazwa", r, 0);
  edit(Field::nazwa, r++, 1, 4, 60);
  caption(desc, g, "Opis", r, 0);
  edit(Field::opis_1, r++, 1, 4, 60);
  edit(Field::opis_2, r++, 1, 4, 60);
  caption(desc, g, "Numer ewidencyjny", r, 0);
  edit(Field::numer, r, 1, 1, 60);
  caption(desc, g, "Rok produkcji", r, 2);
  edit(Field::rok_prod, r++, 3, 1, 4)->setValidator(new QIntValidator(0, 9999, desc));
  caption(desc, g, "Producent", r, 0);
  edit(Field::producent, r++, 1, 4, 60);
  caption(desc, g, "Kod KRST", r, 0);
  // Read-only to the keyboard: the code comes from the dictionary behind the "?" button, and
  // setText() in choose_krst() still works on it.
  edit(Field::krst, r, 1, 1, 11)->setReadOnly(true);
  krst_q_ = question(r);
  label(Label::krst_opis, r++, 3, 2);
  caption(desc, g, "Konto ULM", r, 0);
  edit(Field::konto, r++, 1, 1, 0)->setInputMask(QString::fromLatin1(kAccountMask));
  caption(desc, g, "Dział", r, 0);
  edit(Field::dzial, r, 1, 1, 4)->setReadOnly(true);
  dzial_q_ = question(r);
  label(Label::dzial_opis, r++, 3, 2);
  caption(desc, g, "Stawka am.", r, 0);
  make_decimal_field(edit(Field::stawka, r, 1, 1, 0), 4, 2);
  caption(desc, g, "%", r, 2);
  caption(desc, g, "Status:", r, 3);
  make_upper_field(edit(Field::status, r++, 4, 1, 0), 1);
  caption(desc, g, "Kategoria 1", r, 0);
  make_upper_field(edit(Field::kat_1, r, 1, 1, 0), 7);
  caption(desc, g, "Kategoria 2", r, 2);
  make_upper_field(edit(Field::kat_2, r++, 3, 1, 0), 7);
  caption(desc, g, "Uwagi", r, 0);
  edit(Field::uwagi_1, r++, 1, 4, 250);
  edit(Field::uwagi_2, r++, 1, 4, 250);
  return desc;
}

// The kind of operation.
QWidget* NewSrt::build_kind() {
  auto* kind = new QGroupBox(QStringLiteral("Rodzaj operacji"), this);
  auto* kl = new QHBoxLayout(kind);
  // The group makes the options exclusive. Picking another one fires toggled twice, off for the
  // old and on for the new, and only the "on" side sets the kind.
  auto* group = new QButtonGroup(this);
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(reg::kind_caption(kKinds[i])), kind);
    kinds_[i] = b;
    group->addButton(b);
    kl->addWidget(b);
    // Copied into the lambda by value, because the handler runs long after this loop has ended.
    const std::string code = kKinds[i];
    connect(b, &QRadioButton::toggled, this, [this, code](bool on) {
      if (on) set_kind(code);
    });
  }
  // Created after the options, so none of them may be checked before this point: the toggled
  // handler writes into this label.
  label_slot(Label::rodzaj) = new QLabel(kind);
  label(Label::rodzaj)->setStyleSheet(QStringLiteral("font-weight: bold"));
  kl->addStretch();
  kl->addWidget(label(Label::rodzaj));
  return kind;
}

// The source document and the start of the write-offs.
QWidget* NewSrt::build_document() {
  auto* doc = new QGroupBox(QStringLiteral("Dane dokumentu źródłowego"), this);
  auto* h = new QGridLayout(doc);
  auto edit = [&](Field f, int row, int col, int max_len = 0) {
    auto* e = new QLineEdit(doc);
    if (max_len > 0) e->setMaxLength(max_len);
    field_slot(f) = e;
    // The invoice text spans three columns; every other field here takes one.
    h->addWidget(e, row, col, 1, f == Field::podstawa1 ? 3 : 1);
    return e;
  };
  auto amount = [&](Field f, int row, int col) { make_decimal_field(edit(f, row, col), 13, 2); };
  int r = 0;
  caption(doc, h, "Data operacji", r, 0);
  edit(Field::data, r++, 1)->setInputMask(QString::fromLatin1(kDateMask));
  caption(doc, h, "Wartość początkowa", r, 0);
  amount(Field::wart_pocz, r, 1);
  caption(doc, h, "zł", r++, 2);
  caption(doc, h, "Podstawa (f-ra zakupu)", r, 0);
  edit(Field::podstawa1, r++, 1, 40);
  caption(doc, h, "Data faktury", r, 0);
  edit(Field::z_dnia, r++, 1)->setInputMask(QString::fromLatin1(kDateMask));
  caption(doc, h, "Podlega umorzeniu", r, 0);
  amount(Field::wart_pdum, r, 1);
  caption(doc, h, "zł", r, 2);
  caption(doc, h, "- w tym um.niekoszt.", r, 3);
  amount(Field::wart_pdnk, r++, 4);
  caption(doc, h, "Umorzenia początk.", r, 0);
  amount(Field::wart_umpo, r, 1);
  caption(doc, h, "zł (dla MM+)", r, 2);
  caption(doc, h, "- w tym um.niekoszt.", r, 3);
  amount(Field::wart_umpnk, r++, 4);
  caption(doc, h, "Start umarzania", r, 0);
  caption(doc, h, "miesiąc:", r, 1)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edit(Field::start_miesiac, r, 2)->setInputMask(QStringLiteral("00"));
  caption(doc, h, "rok:", r, 3)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edit(Field::start_rok, r++, 4)->setInputMask(QStringLiteral("0000"));
  return doc;
}

// The printout box and the buttons.
QLayout* NewSrt::build_bottom() {
  print_ = new QCheckBox(QStringLiteral("wydruk OT"), this);
  print_->setChecked(true);
  save_ = new QPushButton(QStringLiteral("Zapisz"), this);
  options_ = new QPushButton(QStringLiteral("Opcje"), this);
  end_ = new QPushButton(QStringLiteral("Koniec pracy"), this);
  // Push buttons in a QDialog are auto-default, so Enter in a field could press one of them. This
  // is switched off for all five.
  for (QPushButton* b : {save_, options_, end_, krst_q_, dzial_q_}) b->setAutoDefault(false);
  if (!links_.opc_num) {
    options_->setEnabled(false);
    options_->setToolTip(QStringLiteral("Tu będą ustawienia numeracji dokumentów"));
  }
  // The box stays usable without the link; save() tests the link again before printing.
  if (!links_.dr_ot) print_->setToolTip(QStringLiteral("Wydruk dokumentu OT będzie dostępny z modułem wydruków"));
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(print_);
  bottom->addStretch();
  bottom->addWidget(options_);
  bottom->addWidget(save_);
  bottom->addWidget(end_);
  return bottom;
}

// The position shown is only a forecast: values() does not read it, and the number the card really
// got comes back in saved_.
void NewSrt::set_defaults() {
  const reg::NewCard d = reg::new_card_defaults(clock_.today());
  label(Label::pozycja)->setText(QString::number(reg::next_position(ta_)));
  field(Field::rok_prod)->setText(QString::number(d.rok_prod));
  for (Field f :
       {Field::stawka, Field::wart_pocz, Field::wart_pdum, Field::wart_pdnk, Field::wart_umpo, Field::wart_umpnk}) {
    field(f)->setText(QStringLiteral("0.00"));
  }
  field(Field::data)->setText(date_qstring(d.data_operacji));
  field(Field::z_dnia)->setText(date_qstring(d.z_dnia));
  set_start_month(d.start_miesiac, d.start_rok);
  kinds_[0]->setChecked(true);
  // Checking the option already leads here through its toggled signal; the direct call keeps
  // rodzaj_ and its label right even when no signal is emitted.
  set_kind(kKinds[0]);
}

void NewSrt::connect_signals(int lifetime_ms) {
  // textEdited fires for the user's typing, not for setText(), so this copy goes one way. Typing
  // 1500.00 as the initial value puts 1500.00 in the depreciable amount; that may then be changed
  // to 1200.00, but the next edit of the initial value overwrites it.
  connect(field(Field::wart_pocz), &QLineEdit::textEdited, this,
          [this](const QString& t) { field(Field::wart_pdum)->setText(t); });
  connect(field(Field::data), &QLineEdit::textEdited, this, [this] { operation_date_changed(); });
  connect(krst_q_, &QPushButton::clicked, this, [this] { choose_krst(); });
  connect(dzial_q_, &QPushButton::clicked, this, [this] { choose_dzial(); });
  connect(save_, &QPushButton::clicked, this, [this] { (void)save(); });
  connect(end_, &QPushButton::clicked, this, [this] { reject(); });
  connect(options_, &QPushButton::clicked, this, [this] {
    if (links_.opc_num) links_.opc_num();
  });
  // The window closes by itself once it has stood untouched for its lifetime: every key typed
  // into a field starts the time again, and typed values are dropped only as reject() allows.
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setInterval(lifetime_ms);
  connect(timer_, &QTimer::timeout, this, [this] { reject(); });
  // qOverload<> picks the start() without arguments, which restarts the full interval. Text set by
  // code does not emit textEdited, so choose_krst() and choose_dzial() restart the timer
  // themselves.
  for (QLineEdit* e : fields_) connect(e, &QLineEdit::textEdited, timer_, qOverload<>(&QTimer::start));
  for (QRadioButton* b : kinds_) connect(b, &QRadioButton::clicked, timer_, qOverload<>(&QTimer::start));
  timer_->start();
}

// The field texts in the order of fields_, then the kind. Both snapshots come from here, so they
// compare item by item.
std::vector<QString> NewSrt::contents() const {
  std::vector<QString> out;
  out.reserve(fields_.size() + 1);
  for (const QLineEdit* e : fields_) out.push_back(e->text());
  out.push_back(QString::fromLatin1(rodzaj_.c_str()));
  return out;
}

// Compares values, not keystrokes: a field typed over and then put back counts as untouched.
bool NewSrt::typed() const { return contents() != opening_contents_; }

// The end button, the timer, Esc and the window's close box all come through here. After a refusal
// the timer is started again, since a single-shot timer that has fired would otherwise never close
// the window.
void NewSrt::reject() {
  if (typed() && !ui::drop_typed_agreed(prompts_, "Nowy środek trwały")) {
    timer_->start();
    return;
  }
  timer_->stop();
  QDialog::reject();
}

// Answers null for a kind that has no option in this window.
QRadioButton* NewSrt::kind_option(const std::string& rodzaj) const {
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    if (rodzaj == kKinds[i]) return kinds_[i];
  }
  return nullptr;
}

void NewSrt::set_kind(const std::string& rodzaj) {
  rodzaj_ = rodzaj;
  label(Label::rodzaj)->setText(QString::fromUtf8(reg::kind_caption(rodzaj)));
}

// The month is padded to fill its two-digit mask: 3 becomes "03".
void NewSrt::set_start_month(int miesiac, int rok) {
  field(Field::start_miesiac)->setText(QString::number(miesiac).rightJustified(2, '0'));
  field(Field::start_rok)->setText(QString::number(rok));
}

// Runs at each keystroke in the operation date. While the date is incomplete the start month stays
// as it was; once it parses, the start month and year are overwritten, even if they were typed by
// hand.
void NewSrt::operation_date_changed() {
  const Date d = date_of(field(Field::data));
  if (d.empty()) return;
  const reg::MonthYear m = reg::month_after(d);
  set_start_month(m.miesiac, m.rok);
}

void NewSrt::choose_krst() {
  // The linked dictionary takes precedence over the built-in one, which opens in selection mode
  // ("1"). An empty answer clears both the code and its description.
  const std::string code = links_.krst_dict ? links_.krst_dict() : get_krst(ta_, st_, prompts_, clock_, "1", this);
  timer_->start();
  field(Field::krst)->setText(utf8_to_qstring(code));
  reg::MainRegister reg(ta_, st_, clock_);
  // An unknown code shows no description but stays in the field. It is recognised by the exact
  // error text, so a change of that wording in krst_description() must be repeated here;
  // choose_dzial() depends on its own text in the same way.
  label(Label::krst_opis)
      ->setText(code.empty() || reg.krst_description(code) == "błędny kod KRST"
                    ? QString()
                    : utf8_to_qstring(reg.krst_description(code)));
}

void NewSrt::choose_dzial() {
  const std::string code = links_.dzial_dict ? links_.dzial_dict() : get_dzi(ta_, st_, prompts_, clock_, "1", this);
  timer_->start();
  field(Field::dzial)->setText(utf8_to_qstring(code));
  reg::MainRegister reg(ta_, st_, clock_);
  const std::string opis = reg.dzial_description(code);
  label(Label::dzial_opis)->setText(code.empty() || opis == "błędny kod działu" ? QString() : utf8_to_qstring(opis));
}

// Only gathers and converts, without judging. A number that cannot be read becomes 0 and a bad
// date becomes empty; check_new_card() decides afterwards what is acceptable.
reg::NewCard NewSrt::values() const {
  reg::NewCard c;
  auto t = [this](Field f) { return utf8_of(field(f)); };
  c.nazwa = t(Field::nazwa);
  c.opis_1 = t(Field::opis_1);
  c.opis_2 = t(Field::opis_2);
  c.numer = t(Field::numer);
  c.producent = t(Field::producent);
  c.rok_prod = field(Field::rok_prod)->text().toInt();
  c.krst = trim(t(Field::krst));
  c.konto = masked_text(field(Field::konto));
  c.dzial = trim(t(Field::dzial));
  c.stawka = decimal_of(field(Field::stawka), 2);
  c.status = t(Field::status);
  c.kat_1 = t(Field::kat_1);
  c.kat_2 = t(Field::kat_2);
  c.uwagi_1 = t(Field::uwagi_1);
  c.uwagi_2 = t(Field::uwagi_2);
  c.rodzaj = rodzaj_;
  c.data_operacji = date_of(field(Field::data));
  c.wart_pocz = money_of(field(Field::wart_pocz));
  c.podstawa1 = t(Field::podstawa1);
  c.z_dnia = date_of(field(Field::z_dnia));
  c.wart_pdum = money_of(field(Field::wart_pdum));
  c.wart_pdnk = money_of(field(Field::wart_pdnk));
  c.wart_umpo = money_of(field(Field::wart_umpo));
  c.wart_umpnk = money_of(field(Field::wart_umpnk));
  c.start_miesiac = field(Field::start_miesiac)->text().trimmed().toInt();
  c.start_rok = field(Field::start_rok)->text().trimmed().toInt();
  return c;
}

// True only when the window was accepted. The steps run check, confirmation, write, so a refusal
// at either of the first two leaves the tables untouched.
bool NewSrt::save() {
  reg::NewCard c = values();
  const reg::NewCardFault f = reg::check_new_card(c);
  if (f != reg::NewCardFault::none) {
    prompts_.message(reg::fault_text(f), kTitleRefusal, kAutoCloseMs);
    // The register codes are read-only, so their faults put the focus on the "?" button instead of
    // the field. A fault without a case of its own lands on the department button.
    switch (f) {
      case reg::NewCardFault::start_year: field(Field::start_rok)->setFocus(); break;
      case reg::NewCardFault::name: field(Field::nazwa)->setFocus(); break;
      case reg::NewCardFault::krst: krst_q_->setFocus(); break;
      default: dzial_q_->setFocus(); break;
    }
    return false;
  }
  // Writes the month back as the card holds it after the check, before the user is asked to
  // confirm, so the window and the card agree.
  field(Field::start_miesiac)->setText(QString::number(c.start_miesiac).rightJustified(2, '0'));
  // The user's "Nie" leaves the window open on what was typed.
  if (!reg::confirm_new_card(prompts_, c, st_.mm_miesiac, st_.mm_rok)) return false;
  // The order of BAZA is remembered before the write and restored after it, so the window
  // underneath finds the table sorted as before. The record pointer is then moved to the new card
  // if there is one.
  const int order = ta_.used(data::baza::kAlias) ? ta_.order(data::baza::kAlias) : 0;
  const Status s = reg::save_new_card(ta_, st_, clock_, c, saved_);
  if (ta_.used(data::baza::kAlias)) {
    (void)ta_.set_order(order, data::baza::kAlias);
    if (saved_.rekord) (void)ta_.go(saved_.rekord, data::baza::kAlias);
  }
  if (saved_.pozycja == 0) {
    // Nothing was written: the window stays open with everything typed.
    if (s.cond() == Cond::locked) {
      prompts_.message("Inne stanowisko zapisuje właśnie nowy środek trwały, spróbuj za chwilę...", kTitleRefusal,
                       kAutoCloseMs);
    }
    return false;
  }
  // A position with a failed status means the card exists but its history document does not. The
  // window still closes, because saving again would add the same asset a second time; the printout
  // is skipped.
  if (!s.ok()) {
    prompts_.message("Karta nr " + std::to_string(saved_.pozycja) +
                         " została zapisana, ale bez dokumentu OT w historii: " + s.to_string(),
                     kTitleRefusal, 0, Icon::exclamation);
  } else if (print_->isChecked() && links_.dr_ot) {
    links_.dr_ot(c, saved_, st_.has_user);
  }
  // accept() does not pass through reject(), so the timer is stopped here as well and no question
  // about typed values appears.
  timer_->stop();
  accept();
  return true;
}

// Blocks until the window closes. The result is whatever the last save left in saved_, so a caller
// tells a written card by its position not being 0.
reg::SavedCard new_srt(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, QWidget* parent,
                       NewSrtLinks links) {
  NewSrt w(ta, st, prompts, clock, std::move(links), parent);
  w.exec();
  return w.saved();
}

}  // namespace irv
