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
#include "register/ui/field_helpers.h"
#include "register/ui/get_dzi.h"
#include "register/ui/get_krst.h"

namespace irv {

namespace {
constexpr const char* kDateMask = "0000.00.00";

Date date_of(const QLineEdit* e) {
  const auto d = Date::parse(us(e->text()));
  return d ? *d : Date();
}
Money money_of(const QLineEdit* e) { return Money::from_decimal(decimal_of(e, 2)); }
}  // namespace

NewSrt::NewSrt(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, NewSrtLinks links,
               QWidget* parent, int lifetime_ms)
    : QDialog(parent), ta_(ta), st_(st), prompts_(prompts), clock_(clock), links_(std::move(links)) {
  setWindowTitle(QStringLiteral("Wprowadzanie nowego środka trwałego"));
  setModal(true);
  const reg::NewCard d = reg::new_card_defaults(clock_.today());

  auto edit = [&](QWidget* parent_w, QGridLayout* g, const char* name, int row, int col, int span, int max_len) {
    auto* e = new QLineEdit(parent_w);
    if (max_len > 0) e->setMaxLength(max_len);
    fields_[name] = e;
    g->addWidget(e, row, col, 1, span);
    return e;
  };
  auto cap = [](QWidget* parent_w, QGridLayout* g, const char* text, int row, int col) {
    auto* l = new QLabel(QString::fromUtf8(text), parent_w);
    g->addWidget(l, row, col);
    return l;
  };

  // Description of the asset.
  auto* desc = new QGroupBox(QStringLiteral("Opis środka trwałego"), this);
  auto* g = new QGridLayout(desc);
  int r = 0;
  cap(desc, g, "Pozycja", r, 0);
  labels_["pozycja"] = new QLabel(QString::number(reg::next_position(ta_)), desc);
  labels_["pozycja"]->setStyleSheet(QStringLiteral("font-weight: bold"));
  g->addWidget(labels_["pozycja"], r++, 1);
  cap(desc, g, "Nazwa", r, 0);
  edit(desc, g, "nazwa", r++, 1, 4, 60);
  cap(desc, g, "Opis", r, 0);
  edit(desc, g, "opis_1", r++, 1, 4, 60);
  edit(desc, g, "opis_2", r++, 1, 4, 60);
  cap(desc, g, "Numer ewidencyjny", r, 0);
  edit(desc, g, "numer", r, 1, 1, 60);
  cap(desc, g, "Rok produkcji", r, 2);
  edit(desc, g, "rok_prod", r++, 3, 1, 4)->setValidator(new QIntValidator(0, 9999, desc));
  cap(desc, g, "Producent", r, 0);
  edit(desc, g, "producent", r++, 1, 4, 60);
  cap(desc, g, "Kod KRST", r, 0);
  edit(desc, g, "krst", r, 1, 1, 11)->setReadOnly(true);
  krst_q_ = new QPushButton(QStringLiteral("?"), desc);
  krst_q_->setFixedWidth(24);
  g->addWidget(krst_q_, r, 2);
  labels_["krst_opis"] = new QLabel(desc);
  g->addWidget(labels_["krst_opis"], r++, 3, 1, 2);
  cap(desc, g, "Konto ULM", r, 0);
  edit(desc, g, "konto", r++, 1, 1, 0)->setInputMask(QString::fromLatin1(kAccountMask));
  cap(desc, g, "Dział", r, 0);
  edit(desc, g, "dzial", r, 1, 1, 4)->setReadOnly(true);
  dzial_q_ = new QPushButton(QStringLiteral("?"), desc);
  dzial_q_->setFixedWidth(24);
  g->addWidget(dzial_q_, r, 2);
  labels_["dzial_opis"] = new QLabel(desc);
  g->addWidget(labels_["dzial_opis"], r++, 3, 1, 2);
  cap(desc, g, "Stawka am.", r, 0);
  make_decimal_field(edit(desc, g, "stawka", r, 1, 1, 0), 4, 2);
  cap(desc, g, "%", r, 2);
  cap(desc, g, "Status:", r, 3);
  make_upper_field(edit(desc, g, "status", r++, 4, 1, 0), 1);
  cap(desc, g, "Kategoria 1", r, 0);
  make_upper_field(edit(desc, g, "kat_1", r, 1, 1, 0), 7);
  cap(desc, g, "Kategoria 2", r, 2);
  make_upper_field(edit(desc, g, "kat_2", r++, 3, 1, 0), 7);
  cap(desc, g, "Uwagi", r, 0);
  edit(desc, g, "uwagi_1", r++, 1, 4, 250);
  edit(desc, g, "uwagi_2", r++, 1, 4, 250);

  // The source document.
  auto* doc = new QGroupBox(QStringLiteral("Dane dokumentu źródłowego"), this);
  auto* h = new QGridLayout(doc);
  r = 0;
  cap(doc, h, "Data operacji", r, 0);
  edit(doc, h, "data", r++, 1, 1, 0)->setInputMask(QString::fromLatin1(kDateMask));
  cap(doc, h, "Wartość początkowa", r, 0);
  make_decimal_field(edit(doc, h, "wart_pocz", r, 1, 1, 0), 13, 2);
  cap(doc, h, "zł", r++, 2);
  cap(doc, h, "Podstawa (f-ra zakupu)", r, 0);
  edit(doc, h, "podstawa1", r++, 1, 3, 40);
  cap(doc, h, "Data faktury", r, 0);
  edit(doc, h, "z_dnia", r++, 1, 1, 0)->setInputMask(QString::fromLatin1(kDateMask));
  cap(doc, h, "Podlega umorzeniu", r, 0);
  make_decimal_field(edit(doc, h, "wart_pdum", r, 1, 1, 0), 13, 2);
  cap(doc, h, "zł", r, 2);
  cap(doc, h, "- w tym um.niekoszt.", r, 3);
  make_decimal_field(edit(doc, h, "wart_pdnk", r++, 4, 1, 0), 13, 2);
  cap(doc, h, "Umorzenia początk.", r, 0);
  make_decimal_field(edit(doc, h, "wart_umpo", r, 1, 1, 0), 13, 2);
  cap(doc, h, "zł (dla MM+)", r, 2);
  cap(doc, h, "- w tym um.niekoszt.", r, 3);
  make_decimal_field(edit(doc, h, "wart_umpnk", r++, 4, 1, 0), 13, 2);
  cap(doc, h, "Start umarzania", r, 0);
  cap(doc, h, "miesiąc:", r, 1)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edit(doc, h, "start_miesiac", r, 2, 1, 0)->setInputMask(QStringLiteral("00"));
  cap(doc, h, "rok:", r, 3)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edit(doc, h, "start_rok", r++, 4, 1, 0)->setInputMask(QStringLiteral("0000"));

  // The kind of operation.
  auto* kind = new QGroupBox(QStringLiteral("Rodzaj operacji"), this);
  auto* kl = new QHBoxLayout(kind);
  auto* group = new QButtonGroup(this);
  for (const char* k : {"PZ", "PW", "M+"}) {
    auto* b = new QRadioButton(QString::fromUtf8(reg::kind_caption(k)), kind);
    kinds_[k] = b;
    group->addButton(b);
    kl->addWidget(b);
    const std::string code = k;
    connect(b, &QRadioButton::toggled, this, [this, code](bool on) {
      if (on) set_kind(code);
    });
  }
  labels_["rodzaj"] = new QLabel(kind);
  labels_["rodzaj"]->setStyleSheet(QStringLiteral("font-weight: bold"));
  kl->addStretch();
  kl->addWidget(labels_["rodzaj"]);

  print_ = new QCheckBox(QStringLiteral("wydruk OT"), this);
  print_->setChecked(true);
  save_ = new QPushButton(QStringLiteral("Zapisz"), this);
  options_ = new QPushButton(QStringLiteral("Opcje"), this);
  end_ = new QPushButton(QStringLiteral("Koniec pracy"), this);
  for (QPushButton* b : {save_, options_, end_, krst_q_, dzial_q_}) b->setAutoDefault(false);
  if (!links_.opc_num) {
    options_->setEnabled(false);
    options_->setToolTip(QStringLiteral("Tu będą ustawienia numeracji dokumentów"));
  }
  if (!links_.dr_ot) print_->setToolTip(QStringLiteral("Wydruk dokumentu OT będzie dostępny z modułem wydruków"));
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(print_);
  bottom->addStretch();
  bottom->addWidget(options_);
  bottom->addWidget(save_);
  bottom->addWidget(end_);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(desc);
  lay->addWidget(kind);
  lay->addWidget(doc);
  lay->addLayout(bottom);

  // Defaults.
  fields_["rok_prod"]->setText(QString::number(d.rok_prod));
  fields_["stawka"]->setText(QStringLiteral("0.00"));
  for (const char* a : {"wart_pocz", "wart_pdum", "wart_pdnk", "wart_umpo", "wart_umpnk"}) {
    fields_[a]->setText(QStringLiteral("0.00"));
  }
  fields_["data"]->setText(qs(d.data_operacji.to_text()));
  fields_["z_dnia"]->setText(qs(d.z_dnia.to_text()));
  fields_["start_miesiac"]->setText(QString::number(d.start_miesiac).rightJustified(2, '0'));
  fields_["start_rok"]->setText(QString::number(d.start_rok));
  kinds_["PZ"]->setChecked(true);
  set_kind("PZ");

  connect(fields_["wart_pocz"], &QLineEdit::textEdited, this,
          [this](const QString& t) { fields_["wart_pdum"]->setText(t); });
  connect(fields_["data"], &QLineEdit::textEdited, this, [this] { operation_date_changed(); });
  connect(krst_q_, &QPushButton::clicked, this, [this] { choose_krst(); });
  connect(dzial_q_, &QPushButton::clicked, this, [this] { choose_dzial(); });
  connect(save_, &QPushButton::clicked, this, [this] { (void)save(); });
  connect(end_, &QPushButton::clicked, this, [this] { reject(); });
  connect(options_, &QPushButton::clicked, this, [this] {
    if (links_.opc_num) links_.opc_num();
  });

  // The window closes by itself after its lifetime, whatever has been typed.
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setInterval(lifetime_ms);
  connect(timer_, &QTimer::timeout, this, [this] { reject(); });
  timer_->start();
  fields_["nazwa"]->setFocus();
}

QLineEdit* NewSrt::field(const std::string& name) const {
  auto it = fields_.find(name);
  return it == fields_.end() ? nullptr : it->second;
}
QLabel* NewSrt::label(const std::string& name) const {
  auto it = labels_.find(name);
  return it == labels_.end() ? nullptr : it->second;
}
QRadioButton* NewSrt::kind_option(const std::string& rodzaj) const {
  auto it = kinds_.find(rodzaj);
  return it == kinds_.end() ? nullptr : it->second;
}

void NewSrt::set_kind(const std::string& rodzaj) {
  rodzaj_ = rodzaj;
  labels_["rodzaj"]->setText(QString::fromUtf8(reg::kind_caption(rodzaj)));
}

void NewSrt::operation_date_changed() {
  const Date d = date_of(fields_["data"]);
  if (d.empty()) return;
  const reg::MonthYear m = reg::month_after(d);
  fields_["start_miesiac"]->setText(QString::number(m.miesiac).rightJustified(2, '0'));
  fields_["start_rok"]->setText(QString::number(m.rok));
}

void NewSrt::choose_krst() {
  const std::string code = links_.krst_dict ? links_.krst_dict() : get_krst(ta_, st_, prompts_, "1", this);
  fields_["krst"]->setText(qs(code));
  reg::MainRegister reg(ta_, st_, clock_);
  labels_["krst_opis"]->setText(code.empty() || reg.krst_description(code) == "błędny kod KRST"
                                    ? QString()
                                    : qs(reg.krst_description(code)));
}

void NewSrt::choose_dzial() {
  const std::string code =
      links_.dzial_dict ? links_.dzial_dict() : get_dzi(ta_, st_, prompts_, clock_, "1", this);
  fields_["dzial"]->setText(qs(code));
  reg::MainRegister reg(ta_, st_, clock_);
  const std::string opis = reg.dzial_description(code);
  labels_["dzial_opis"]->setText(code.empty() || opis == "błędny kod działu" ? QString() : qs(opis));
}

reg::NewCard NewSrt::values() const {
  reg::NewCard c;
  auto t = [this](const char* n) { return us(fields_.at(n)->text()); };
  c.nazwa = t("nazwa");
  c.opis_1 = t("opis_1");
  c.opis_2 = t("opis_2");
  c.numer = t("numer");
  c.producent = t("producent");
  c.rok_prod = fields_.at("rok_prod")->text().toInt();
  c.krst = trim(t("krst"));
  c.konto = masked_text(fields_.at("konto"));
  c.dzial = trim(t("dzial"));
  c.stawka = decimal_of(fields_.at("stawka"), 2);
  c.status = t("status");
  c.kat_1 = t("kat_1");
  c.kat_2 = t("kat_2");
  c.uwagi_1 = t("uwagi_1");
  c.uwagi_2 = t("uwagi_2");
  c.rodzaj = rodzaj_;
  c.data_operacji = date_of(fields_.at("data"));
  c.wart_pocz = money_of(fields_.at("wart_pocz"));
  c.podstawa1 = t("podstawa1");
  c.z_dnia = date_of(fields_.at("z_dnia"));
  c.wart_pdum = money_of(fields_.at("wart_pdum"));
  c.wart_pdnk = money_of(fields_.at("wart_pdnk"));
  c.wart_umpo = money_of(fields_.at("wart_umpo"));
  c.wart_umpnk = money_of(fields_.at("wart_umpnk"));
  c.start_miesiac = fields_.at("start_miesiac")->text().trimmed().toInt();
  c.start_rok = fields_.at("start_rok")->text().trimmed().toInt();
  return c;
}

bool NewSrt::save() {
  reg::NewCard c = values();
  const reg::NewCardFault f = reg::check_new_card(c);
  if (f != reg::NewCardFault::none) {
    prompts_.message(reg::fault_text(f), kTitleRefusal, kAutoCloseMs);
    switch (f) {
      case reg::NewCardFault::start_year: fields_["start_rok"]->setFocus(); break;
      case reg::NewCardFault::name: fields_["nazwa"]->setFocus(); break;
      case reg::NewCardFault::krst: krst_q_->setFocus(); break;
      default: dzial_q_->setFocus(); break;
    }
    return false;
  }
  fields_["start_miesiac"]->setText(QString::number(c.start_miesiac).rightJustified(2, '0'));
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
  if (!s.ok()) {
    prompts_.message("Karta nr " + std::to_string(saved_.pozycja) +
                         " została zapisana, ale bez dokumentu OT w historii: " + s.to_string(),
                     kTitleRefusal, 0, Icon::exclamation);
  } else if (print_->isChecked() && links_.dr_ot) {
    links_.dr_ot(c, saved_, st_.has_user);
  }
  timer_->stop();
  accept();
  return true;
}

reg::SavedCard new_srt(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock,
                       QWidget* parent, NewSrtLinks links) {
  NewSrt w(ta, st, prompts, clock, std::move(links), parent);
  w.exec();
  return w.saved();
}

}  // namespace irv
