#include "register/ui/old_srt.h"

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
#include "ui/text.h"

namespace irv {

namespace {

using reg::Unlockable;
using reg::ValueCol;
using reg::ValueRow;

constexpr std::array<Unlockable, 5> kUnlockables = {Unlockable::wart_umpo, Unlockable::wart_umpnk,
                                                    Unlockable::wartosc_bo, Unlockable::wart_pd_bo,
                                                    Unlockable::wart_nk_bo};

QLineEdit* shown_field(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setReadOnly(true);
  return e;
}

}  // namespace

OldSrt::OldSrt(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, std::uint32_t rekord,
               OldSrtLinks links, QWidget* parent, int lifetime_ms)
    : QWidget(parent, Qt::Window),
      ta_(ta),
      st_(st),
      prompts_(prompts),
      clock_(clock),
      links_(std::move(links)),
      svc_(ta, st, rekord, links_.employee_name) {
  opened_ = svc_.open();

  auto field = [&](QWidget* box, QGridLayout* g, const char* name, int row, int col, int span = 1) {
    QLineEdit* e = shown_field(box);
    fields_[name] = e;
    g->addWidget(e, row, col, 1, span);
    return e;
  };
  auto cap = [](QWidget* box, QGridLayout* g, const char* text, int row, int col) {
    g->addWidget(new QLabel(QString::fromUtf8(text), box), row, col);
  };

  // The asset.
  auto* desc = new QGroupBox(QStringLiteral("Opis środka trwałego"), this);
  auto* g = new QGridLayout(desc);
  int r = 0;
  cap(desc, g, "Pozycja", r, 0);
  auto* pozycja = new QLabel(desc);
  pozycja->setObjectName(QStringLiteral("pozycja"));
  pozycja->setStyleSheet(QStringLiteral("font-weight: bold"));
  pozycja->setText(utf8_to_qstring(svc_.texts().pozycja));
  g->addWidget(pozycja, r++, 1);
  cap(desc, g, "Nazwa", r, 0);
  field(desc, g, "nazwa", r++, 1, 4);
  cap(desc, g, "Opis", r, 0);
  field(desc, g, "opis_1", r++, 1, 4);
  field(desc, g, "opis_2", r++, 1, 4);
  cap(desc, g, "Numer ewidencyjny", r, 0);
  field(desc, g, "numer", r, 1);
  cap(desc, g, "Rok produkcji", r, 2);
  field(desc, g, "rok_prod", r++, 3);
  cap(desc, g, "Producent", r, 0);
  field(desc, g, "producent", r, 1);
  cap(desc, g, "Status:", r, 2);
  field(desc, g, "status", r++, 3);
  cap(desc, g, "Kod KRST", r, 0);
  field(desc, g, "krst", r, 1);
  field(desc, g, "krst_opis", r++, 2, 3);
  cap(desc, g, "Konto ULM", r, 0);
  field(desc, g, "konto", r++, 1);
  cap(desc, g, "Dział", r, 0);
  field(desc, g, "dzial", r, 1);
  field(desc, g, "dzial_opis", r++, 2, 3);
  cap(desc, g, "Stawka am.", r, 0);
  field(desc, g, "stawka", r, 1);
  cap(desc, g, "%", r, 2);
  cap(desc, g, "Start ewidencji", r, 3);
  field(desc, g, "start_ew", r++, 4);
  cap(desc, g, "Start umarzania", r, 3);
  field(desc, g, "start_um", r++, 4);

  // The source document, the withdrawal and the lending.
  auto* src = new QGroupBox(QStringLiteral("Dokument źródłowy"), this);
  auto* h = new QGridLayout(src);
  cap(src, h, "Data operacji", 0, 0);
  field(src, h, "data_operacji", 0, 1);
  kind_ = new QLabel(src);
  h->addWidget(kind_, 0, 2, 1, 2);
  cap(src, h, "Podstawa (f-ra zakupu)", 1, 0);
  field(src, h, "podstawa1", 1, 1, 3);
  cap(src, h, "Data faktury", 2, 0);
  field(src, h, "z_dnia", 2, 1);

  auto* out = new QGroupBox(QStringLiteral("Wycofanie środka z ewidencji"), this);
  auto* o = new QGridLayout(out);
  cap(out, o, "Data operacji", 0, 0);
  field(out, o, "do_dnia", 0, 1);
  cap(out, o, "Podstawa ", 1, 0);
  field(out, o, "podstawa3", 1, 1, 3);

  auto* lent = new QGroupBox(QStringLiteral("Wypożyczenie"), this);
  auto* l = new QGridLayout(lent);
  cap(lent, l, "Data wypożyczenia", 0, 0);
  field(lent, l, "data_wyd", 0, 1);
  cap(lent, l, "Pracownik", 1, 0);
  field(lent, l, "pracownik", 1, 1);
  field(lent, l, "pracownik_opis", 1, 2, 2);

  // The value block.
  auto* values = new QGroupBox(QStringLiteral("Wartości"), this);
  auto* v = new QGridLayout(values);
  for (int c = 0; c < reg::kValueCols; ++c) {
    auto* head = new QLabel(QString::fromUtf8(reg::value_col_heading(static_cast<ValueCol>(c))), values);
    head->setAlignment(Qt::AlignCenter);
    v->addWidget(head, 0, c + 1);
  }
  for (int row = 0; row < reg::kValueRows; ++row) {
    v->addWidget(new QLabel(QString::fromUtf8(reg::value_row_caption(static_cast<ValueRow>(row))), values), row + 1, 0);
    for (int c = 0; c < reg::kValueCols; ++c) {
      if (c == static_cast<int>(ValueCol::year_write_offs) &&
          row < static_cast<int>(ValueRow::write_off))
        continue;
      QLineEdit* e = shown_field(values);
      e->setAlignment(Qt::AlignRight);
      e->setMinimumWidth(150);
      cells_[row][c] = e;
      v->addWidget(e, row + 1, c + 1);
    }
  }
  for (Unlockable u : kUnlockables) {
    QLineEdit* e = unlockable(u);
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(e, &QWidget::customContextMenuRequested, this, [this, u] { unlock(u); });
    e->installEventFilter(this);
  }
  v->addWidget(new QLabel(QStringLiteral("Pozostała wartość"), values), reg::kValueRows + 1, 4);
  remaining_ = shown_field(values);
  remaining_->setAlignment(Qt::AlignRight);
  v->addWidget(remaining_, reg::kValueRows + 1, 5);

  // The buttons.
  auto* buttons = new QHBoxLayout;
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

  auto* top = new QGridLayout;
  top->addWidget(desc, 0, 0, 3, 1);
  top->addWidget(src, 0, 1);
  top->addWidget(out, 1, 1);
  top->addWidget(lent, 2, 1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addWidget(values);
  all->addLayout(buttons);

  setWindowTitle(QStringLiteral("Karta środka trwałego nr %1 - %2").arg(utf8_to_qstring(svc_.texts().pozycja), utf8_to_qstring(svc_.texts().nazwa)));
  show_texts();
  activated();

  // The window closes by itself after its time, whatever the user does meanwhile.
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { close(); });
  timer_->start(lifetime_ms);
  (void)clock_;
}

QLineEdit* OldSrt::field(const std::string& name) const {
  auto it = fields_.find(name);
  return it == fields_.end() ? nullptr : it->second;
}

QLineEdit* OldSrt::value_cell(ValueRow r, ValueCol c) const { return cells_[static_cast<int>(r)][static_cast<int>(c)]; }

QLineEdit* OldSrt::unlockable(Unlockable u) const { return value_cell(reg::unlock_row(u), reg::unlock_col(u)); }

void OldSrt::show_texts() {
  const reg::CardTexts& t = svc_.texts();
  const std::map<std::string, const std::string*> shown = {
      {"nazwa", &t.nazwa},         {"opis_1", &t.opis_1},       {"opis_2", &t.opis_2},
      {"numer", &t.numer},         {"rok_prod", &t.rok_prod},   {"producent", &t.producent},
      {"status", &t.status},       {"krst", &t.krst},           {"krst_opis", &t.krst_opis},
      {"konto", &t.konto},         {"dzial", &t.dzial},         {"dzial_opis", &t.dzial_opis},
      {"stawka", &t.stawka},       {"start_ew", &t.start_ew},   {"start_um", &t.start_um},
      {"podstawa1", &t.podstawa1}, {"z_dnia", &t.z_dnia},       {"do_dnia", &t.do_dnia},
      {"podstawa3", &t.podstawa3}, {"data_wyd", &t.data_wyd},   {"pracownik", &t.pracownik},
      {"pracownik_opis", &t.pracownik_opis}};
  for (const auto& [name, text] : shown) {
    fields_.at(name)->setText(utf8_to_qstring(*text));
    fields_.at(name)->setCursorPosition(0);
  }
  set_lending_button();
}

void OldSrt::set_lending_button() {
  lending_->setText(svc_.texts().lent ? QStringLiteral("zwrot") : QStringLiteral("wydanie"));
  lending_->setEnabled(bool(links_.dok_wyp));
  lending_->setToolTip(links_.dok_wyp ? QString()
                                      : QStringLiteral("Tu będzie wydanie środka pracownikowi i jego zwrot"));
}

void OldSrt::show_values() {
  const reg::ValueBlock& b = svc_.values();
  for (int row = 0; row < reg::kValueRows; ++row) {
    for (int c = 0; c < reg::kValueCols; ++c) {
      QLineEdit* e = cells_[row][c];
      if (e == nullptr || !e->isReadOnly()) continue;  // an unlocked value keeps what is typed
      e->setText(b.cell[row][c] ? amount_qstring(*b.cell[row][c]) : QString());
    }
  }
  remaining_->setText(amount_qstring(b.pozostala));
  fields_.at("data_operacji")->setText(utf8_to_qstring(svc_.operation_date()));
  kind_->setText(utf8_to_qstring(svc_.kind()));
}

void OldSrt::activated() {
  if (!opened_) return;
  if (svc_.activate()) show_values();
}

bool OldSrt::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) activated();
  return QWidget::event(e);
}

void OldSrt::unlock(Unlockable u) {
  if (!opened_ || !svc_.may_unlock()) return;
  QLineEdit* e = unlockable(u);
  if (!e->isReadOnly()) return;
  make_decimal_field(e, 11, 2);
  e->setText(utf8_to_qstring(reg::unlock_value(svc_.card(), u).to_string()));
  e->setReadOnly(false);
  e->setFocus(Qt::OtherFocusReason);
  e->selectAll();
}

void OldSrt::leave_unlocked(Unlockable u) {
  QLineEdit* e = unlockable(u);
  if (e->isReadOnly()) return;
  const Money typed = Money::from_decimal(decimal_of(e, 2));
  e->setReadOnly(true);
  e->setValidator(nullptr);
  if (!svc_.write_unlocked(u, typed)) prompts_.message(reg::kMsgUnlockedNotSaved, kTitleRefusal, kAutoCloseMs);
  if (svc_.activate()) show_values();
}

bool OldSrt::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusOut) {
    for (Unlockable u : kUnlockables) {
      if (o == unlockable(u)) leave_unlocked(u);
    }
  }
  return QWidget::eventFilter(o, e);
}

void OldSrt::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

void OldSrt::lending() {
  if (!opened_ || !links_.dok_wyp) return;
  activated();
  links_.dok_wyp(svc_.card().pozycja, svc_.texts().lent ? "Z" : "W");
  // The lending date and employee just written show at once.
  if (svc_.open()) show_texts();
  activated();
}

void OldSrt::korekta_bo() {
  if (!opened_ || !links_.dok_kbo) return;
  if (!svc_.bo_allowed()) {
    prompts_.message(kMsgBoOnlyWrittenOff, kTitleRefusal, kAutoCloseMs);
    return;
  }
  namespace b = data::baza;
  const int order = ta_.order(b::kAlias);
  links_.dok_kbo(svc_.rekord(), this);
  (void)ta_.set_order(order, b::kAlias);
  activated();
}

OldSrt* old_srt(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, std::uint32_t rekord,
                OldSrtLinks links, QWidget* parent) {
  auto* w = new OldSrt(ta, st, prompts, clock, rekord, std::move(links), parent);
  if (!w->opened()) {
    delete w;
    return nullptr;
  }
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  return w;
}

}  // namespace irv
