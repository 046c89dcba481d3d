/*
 * Shows a short-lived, frameless window whose labels are filled once, from the program state at
 * construction. Showing it centres it and starts the timer. The timer, the closing button and Esc
 * all end in close(), which also deletes the object. It must therefore be created with new, and
 * whoever keeps a pointer to it needs one that notices the deletion.
 */
#include "app/info_prg.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/codepage.h"
#include "ui/keyboard.h"
#include "ui/text.h"

namespace irv {
namespace {

// The label starts without a parent; addWidget gives it the widget that owns the layout, so the
// layout must already be set on one.
QLabel* add_label(QVBoxLayout* v, const QString& text, bool bold = false, const char* name = nullptr) {
  auto* l = new QLabel(text);
  l->setAlignment(Qt::AlignHCenter);
  if (bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  if (name) l->setObjectName(QString::fromLatin1(name));
  v->addWidget(l);
  return l;
}

}  // namespace

InfoPrg::InfoPrg(const QString& system_name, const ProgramState& st, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("info_prg"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* outer = new QVBoxLayout(this);
  auto* box = new QFrame(this);
  box->setFrameStyle(QFrame::Box | QFrame::Raised);
  box->setLineWidth(2);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(box);
  auto* v = new QVBoxLayout(box);

  add_label(v, system_name, true);
  add_label(v, QString::fromUtf8(ap_name), true);
  add_label(v, QString::fromUtf8(ap_ver) + QStringLiteral("   ") + QString::fromUtf8(ap_ver_data));
  v->addSpacing(8);
  add_label(v, QStringLiteral("Położenie foldera danych"), true);
  // Lower case is for display only; st.sys_dir keeps its spelling.
  add_label(v, utf8_to_qstring(st.sys_dir).toLower(), false, "sys_dir");
  v->addSpacing(8);
  add_label(v, QStringLiteral("Dane adresowe użytkownika"), true);
  add_label(v, utf8_to_qstring(trim(st.line_adr1)));
  add_label(v, utf8_to_qstring(trim(st.line_adr2)));
  add_label(v, utf8_to_qstring(trim(st.line_adr3)));
  v->addSpacing(8);

  close_ = new QPushButton(QStringLiteral("Wystarczy, wróć do programu"), this);
  change_ = new QPushButton(QStringLiteral("zmień"), this);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(close_);
  row->addWidget(change_);
  row->addStretch(1);
  v->addLayout(row);

  // Not a dialog: Enter presses the button that has the focus ("Wystarczy..." when it opens).
  ui::enter_moves_on(this);

  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &QWidget::close);
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  connect(change_, &QPushButton::clicked, this, [this] {
    // The timer stops first: a receiver of the signal may run its own event loop, and a timeout
    // there would close and delete the window in the middle of the emit. For the same reason
    // close() comes last.
    timer_.stop();
    hide();
    emit change_requested();
    close();
  });
}

QStringList InfoPrg::lines() const {
  QStringList r;
  // The order holds because the constructor adds the labels from top to bottom.
  for (const QLabel* l : findChildren<QLabel*>()) r << l->text();
  return r;
}

void InfoPrg::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The size must be settled before centring, which uses rect().
  adjustSize();
  if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    move(s->availableGeometry().center() - rect().center());
  }
  // Showing the window again starts the full time anew.
  timer_.start(kInfoMs);
  close_->setFocus();
}

void InfoPrg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace irv
