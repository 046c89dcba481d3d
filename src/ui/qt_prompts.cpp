#include "ui/qt_prompts.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <memory>

#include "ui/text.h"

namespace irv {
namespace {

QMessageBox::Icon qt_icon(Icon icon) {
  switch (icon) {
    case Icon::information: return QMessageBox::Information;
    case Icon::question: return QMessageBox::Question;
    case Icon::exclamation: return QMessageBox::Warning;
    case Icon::stop: return QMessageBox::Critical;
    case Icon::none: break;
  }
  return QMessageBox::NoIcon;
}

// A box that closes itself: the timer belongs to the box, so a box closed earlier by the user
// takes its timer with it.
void close_after(QMessageBox& box, int timeout_ms) {
  if (timeout_ms <= 0) return;
  auto* t = new QTimer(&box);
  t->setSingleShot(true);
  QObject::connect(t, &QTimer::timeout, &box, [&box] { box.done(QMessageBox::NoButton); });
  t->start(timeout_ms);
}

// While long work shows its busy cursor, a box that waits for the user shows the ordinary one.
class ArrowWhileAsking {
 public:
  ArrowWhileAsking() : set_(QApplication::overrideCursor() != nullptr) {
    if (set_) QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  }
  ~ArrowWhileAsking() {
    if (set_) QApplication::restoreOverrideCursor();
  }
  ArrowWhileAsking(const ArrowWhileAsking&) = delete;
  ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

 private:
  bool set_;
};

}  // namespace

QWidget* QtPrompts::owner() const {
  // The window that asks: a modal window in progress, else the active window, else the frame.
  if (QWidget* m = QApplication::activeModalWidget()) return m;
  if (QWidget* a = QApplication::activeWindow(); a && a != status_) return a;
  return parent_;
}

namespace {
// A box must not open beneath a window that stays on top (the login, the splash): it then stays on
// top as well, else the asking window looks frozen behind its own question.
void keep_above_stay_on_top_windows(QMessageBox& box, const QWidget* status) {
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    if (w != status && w != &box && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
      box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
      return;
    }
  }
}
// The window that asked, and the widget in it that had the keyboard, taken before a box opens.
// When the box closes the keyboard goes back there: the window manager would otherwise hand it to
// whatever it likes (the frame), and the user would have to click the window to go on typing.
// A window that went away meanwhile (a progress window) hands over to the nearest window under it.
class FocusReturn {
 public:
  FocusReturn(QWidget* asker, const QWidget* status) : window_(asker ? asker->window() : nullptr), status_(status) {
    QWidget* f = QApplication::focusWidget();
    focus_ =
        f != nullptr && window_ != nullptr && f->window() == window_ ? f : (window_ ? window_->focusWidget() : nullptr);
  }
  FocusReturn(const FocusReturn&) = delete;
  FocusReturn& operator=(const FocusReturn&) = delete;
  ~FocusReturn() {
    QWidget* w = window_;
    while (w != nullptr && (!w->isVisible() || w == status_)) {
      w = w->parentWidget() != nullptr ? w->parentWidget()->window() : nullptr;
      focus_ = nullptr;
    }
    if (w == nullptr) return;
    // A modal window still open above the asking one keeps the keyboard.
    if (QWidget* m = QApplication::activeModalWidget(); m != nullptr && m != w && m->isVisible()) return;
    w->activateWindow();
    QWidget* f = focus_;
    if (f == nullptr || !f->isVisible() || !f->isEnabled()) f = w->focusWidget();
    if (f != nullptr && f != QApplication::focusWidget()) f->setFocus(Qt::ActiveWindowFocusReason);
  }

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> focus_;
  const QWidget* status_;
};

}  // namespace

QMessageBox* make_message_box(QWidget* parent, const QString& text, const QString& title, Icon icon) {
  // Texts of the table layer break their lines with a carriage return alone.
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  auto* box = new QMessageBox(qt_icon(icon), title, lines, QMessageBox::NoButton, parent);
  box->setTextFormat(Qt::PlainText);
  return box;
}

QtPrompts::QtPrompts(QWidget* parent) : parent_(parent) {}

QtPrompts::~QtPrompts() { delete status_; }

void QtPrompts::message(std::string_view text, std::string_view title, int timeout_ms, Icon icon) {
  QWidget* asker = owner();
  FocusReturn back(asker, status_);
  std::unique_ptr<QMessageBox> box(make_message_box(asker, utf8_to_qstring(text), utf8_to_qstring(title), icon));
  keep_above_stay_on_top_windows(*box, status_);
  box->addButton(QMessageBox::Ok);
  box->setDefaultButton(QMessageBox::Ok);
  box->setEscapeButton(QMessageBox::Ok);
  close_after(*box, timeout_ms);
  const ArrowWhileAsking arrow;
  box->exec();
}

bool QtPrompts::question(std::string_view text, std::string_view title, bool default_yes, Icon icon, int timeout_ms) {
  QWidget* asker = owner();
  FocusReturn back(asker, status_);
  std::unique_ptr<QMessageBox> box(make_message_box(asker, utf8_to_qstring(text), utf8_to_qstring(title), icon));
  keep_above_stay_on_top_windows(*box, status_);
  QPushButton* yes = box->addButton(QStringLiteral("&Tak"), QMessageBox::YesRole);
  QPushButton* no = box->addButton(QStringLiteral("&Nie"), QMessageBox::NoRole);
  box->setDefaultButton(default_yes ? yes : no);
  box->setEscapeButton(no);
  close_after(*box, timeout_ms);
  const ArrowWhileAsking arrow;
  box->exec();
  // Anything but a click on "Tak" (Esc, the close box, the timeout) answers No.
  return box->clickedButton() == yes;
}

void QtPrompts::status(std::string_view text) {
  if (text.empty()) {
    if (status_) status_->hide();
    return;
  }
  if (!status_) {
    status_ = new QLabel;
    status_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus);
    status_->setAttribute(Qt::WA_ShowWithoutActivating);
    status_->setFrameStyle(QFrame::Box | QFrame::Plain);
    status_->setMargin(6);
    status_->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; color: black; }"));
    status_->setObjectName(QStringLiteral("status_window"));
  }
  status_->setText(utf8_to_qstring(text));
  status_->adjustSize();
  // Bottom centre of the screen the frame is on, out of the way of the work windows.
  QScreen* screen = parent_ ? parent_->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect r = screen->availableGeometry();
    status_->move(r.center().x() - status_->width() / 2, r.bottom() - status_->height() - 40);
  }
  status_->show();
  status_->raise();
}

QWidget* QtPrompts::status_window() const { return status_; }

QString QtPrompts::status_text() const { return status_ && status_->isVisible() ? status_->text() : QString(); }

}  // namespace irv
