/*
 * Builds the frame's menu and clock, and makes an Alt key pressed inside an open popup act as if
 * its entry had been chosen. build_menu creates the entries through add_entry, which records each
 * one's key in popup_keys_; the frame then filters the events of every popup recorded there, and
 * eventFilter looks the pressed key up in the same map. The size, caption and visibility calls of
 * Frame go straight to the Qt window. Closing is refused until allow_close has been called, so the
 * program's end has to call it first.
 */
#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "common/program_state.h"
#include "ui/text.h"

namespace irv {
namespace {

QString product_version() { return QString::fromUtf8(ap_name) + QLatin1Char(' ') + QString::fromUtf8(ap_ver); }

}  // namespace

// Takes what follows the tab that add_entry puts between prompt and key: "&Kody dostępu", tab,
// "Alt+K" gives "Alt+K". A text without a tab gives an empty string.
QString entry_shortcut(const QAction* a) {
  const QString t = a->text();
  const auto tab = t.indexOf(QLatin1Char('\t'));
  return tab < 0 ? QString() : t.mid(tab + 1);
}

QString entry_prompt(const QAction* a) {
  QString t = a->text();
  const auto tab = t.indexOf(QLatin1Char('\t'));
  if (tab >= 0) t.truncate(tab);
  // A doubled ampersand stands for a real one, so it is parked as \x01 while the single markers
  // are removed: "A && &B" becomes "A & B". Removing the markers first would lose it.
  t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  t.remove(QLatin1Char('&'));
  t.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return t;
}

MainFrame::MainFrame(const Clock& clock, QWidget* parent) : QMainWindow(parent), clock_(clock) {
  setObjectName(QStringLiteral("main_frame"));
  build_menu();
  clock_label_ = new QLabel(this);
  clock_label_->setObjectName(QStringLiteral("clock"));
  statusBar()->addPermanentWidget(clock_label_);
  // The bar stays hidden and the timer idle until show_status_bar is called.
  statusBar()->hide();
  connect(&clock_timer_, &QTimer::timeout, this, &MainFrame::update_clock);
}

QAction* MainFrame::add_entry(QMenu* m, const QString& prompt, int alt_key, const QString& message) {
  // The shortcut is shown but not registered with Qt: several popups repeat the same Alt keys, and
  // each one acts only while its popup is open (eventFilter).
  const QString key = QKeySequence(static_cast<int>(Qt::ALT) | alt_key).toString(QKeySequence::NativeText);
  QAction* a = m->addAction(prompt + QLatin1Char('\t') + key);
  if (!message.isEmpty()) a->setStatusTip(message);
  // Within one popup a repeated key would replace the earlier entry in the map, so keys must be
  // unique there. Between popups they may repeat: Alt+K starts the register in the first pad and
  // opens the access codes in the second.
  popup_keys_[m].insert(alt_key, a);
  return a;
}

void MainFrame::build_menu() {
  QMenuBar* bar = menuBar();
  const QString pv = product_version();

  menu_.pad_system = bar->addMenu(QStringLiteral("&System Kelmor-IRV "));
  menu_.pad_system->menuAction()->setStatusTip(QStringLiteral("Rozpoczęcie pracy z programem ") + pv);
  menu_.start =
      add_entry(menu_.pad_system, QStringLiteral("1 - START - &IRV"), Qt::Key_K,
                QStringLiteral("Uruchomienie programu ") + pv + QStringLiteral(" (ewidencja środków trwałych)"));
  menu_.pad_system->addSeparator();
  menu_.quit_now = add_entry(menu_.pad_system, QStringLiteral("&Zakończenie pracy"), Qt::Key_Z,
                             QStringLiteral("Wyjście z programu  ") + pv + QStringLiteral(" - powrót do Windows"));

  menu_.pad_tools = bar->addMenu(QStringLiteral("&Narzędzia pomocnicze"));
  menu_.pad_tools->menuAction()->setStatusTip(
      QStringLiteral("Opcje pomocnicze możliwe do wykonania bez uruchomienia systemu"));
  menu_.pad_tools->setToolTipsVisible(true);
  menu_.info = add_entry(menu_.pad_tools, QStringLiteral("&Informacje o programie"), Qt::Key_I);
  menu_.served_company = add_entry(menu_.pad_tools, QStringLiteral("&Adres firmy obsługiwanej"), Qt::Key_A);

  menu_.maintenance = new QMenu(this);
  menu_.maintenance->setToolTipsVisible(true);
  QAction* m = add_entry(menu_.pad_tools, QStringLiteral("&Weryfikacja struktury programu"), Qt::Key_W,
                         QStringLiteral("Sprawdzenie wewnętrznej struktury przechowywanych informacji"));
  // The entry keeps its place in popup_keys_ after it gets a submenu, so Alt+W still finds it and
  // the Return sent by eventFilter opens the submenu.
  m->setMenu(menu_.maintenance);
  menu_.user_codes = add_entry(menu_.pad_tools, QStringLiteral("&Kody dostępu"), Qt::Key_K,
                               QStringLiteral("Wprowadzanie indywidualnych haseł dostępu do programu"));

  menu_.reindex = add_entry(menu_.maintenance, QStringLiteral("&Pliki indeksowe"), Qt::Key_P);
  menu_.structure = add_entry(menu_.maintenance, QStringLiteral("&Struktura baz danych"), Qt::Key_S);
  menu_.after_failure = add_entry(menu_.maintenance, QStringLiteral("Porządkowanie po &awarii"), Qt::Key_A);
  menu_.dos_import = add_entry(menu_.maintenance, QStringLiteral("&Import danych z  systemu IRV (DOS)"), Qt::Key_I);
  menu_.command_line = add_entry(menu_.maintenance, QStringLiteral("Wiersz  pole&cenia"), Qt::Key_C);

  menu_.diversions = new QMenu(this);
  menu_.diversions->setToolTipsVisible(true);
  QAction* r = add_entry(menu_.maintenance, QStringLiteral("&Rozrywka"), Qt::Key_R);
  r->setMenu(menu_.diversions);
  menu_.biorhythms = add_entry(menu_.diversions, QStringLiteral("&Biorytmy"), Qt::Key_B);
  menu_.affinities = add_entry(menu_.diversions, QStringLiteral("&Powinowactwa"), Qt::Key_P);

  menu_.pad_end = bar->addMenu(QStringLiteral("&Koniec"));
  menu_.pad_end->menuAction()->setStatusTip(QStringLiteral("Koniec pracy - powrót do systemu operacyjnego"));
  menu_.end_of_work = add_entry(menu_.pad_end, QStringLiteral("&Zakończenie pracy programu"), Qt::Key_Z);

  // Must come after the last add_entry: a popup that gets its first entry later would have no
  // filter, and its shown shortcuts would do nothing.
  for (QMenu* p : popup_keys_.keys()) p->installEventFilter(this);
}

bool MainFrame::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* menu = qobject_cast<QMenu*>(watched);
    auto* ke = static_cast<QKeyEvent*>(e);
    // Alt held down on its way to a shortcut must not close the popup (some styles close a menu
    // on a bare Alt); Esc closes it.
    if (menu && ke->key() == Qt::Key_Alt) return true;
    // The comparison is exact, so Alt together with Shift or Ctrl is left to the menu itself.
    if (menu && ke->modifiers() == Qt::AltModifier) {
      // value() adds nothing to the map: an unknown menu or key simply gives a null action.
      QAction* a = popup_keys_.value(menu).value(ke->key(), nullptr);
      if (a && a->isEnabled()) {
        // As if the entry had been highlighted and confirmed: a popup entry opens its popup.
        menu->setActiveAction(a);
        // The event passes through this same filter again. Return without a modifier matches
        // neither test above, so it reaches the menu and causes no loop. sendEvent delivers it
        // before returning, which is why it can live on the stack.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
        return true;
      }
      if (a) return true;  // a disabled entry swallows its key, as its letter would
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void MainFrame::update_clock() {
  const DateTime t = clock_.now();
  clock_label_->setText(QString::asprintf("%02d:%02d:%02d", t.hour(), t.minute(), t.second()));
}

void MainFrame::set_caption(const std::string& text) { setWindowTitle(utf8_to_qstring(text)); }

std::string MainFrame::caption() const { return qstring_to_utf8(windowTitle()); }

void MainFrame::set_size(int width, int height) { resize(width, height); }

void MainFrame::set_visible(bool visible) { setVisible(visible); }

bool MainFrame::is_visible() const { return isVisible(); }

void MainFrame::shape(const FrameGeometry& g) {
  // setWindowFlags hides a visible window, so the state is noted first and restored at the end; a
  // hidden frame stays hidden.
  const bool was_visible = isVisible();
  // CustomizeWindowHint drops the default title bar buttons, leaving the ones listed here, without
  // a close box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint);
  // The minimum also limits the resize below and later set_size calls: a width of 300 becomes 450.
  setMinimumSize(450, 10);
  move(g.left, g.top);
  resize(g.width, g.height);
  setWindowState(Qt::WindowNoState);
  if (was_visible) show();
}

FrameGeometry MainFrame::geometry() const {
  FrameGeometry g;
  // pos() includes the window's border while width() and height() do not. shape() uses move and
  // resize, which count the same way, so a saved geometry can be handed back to it unchanged.
  g.top = pos().y();
  g.left = pos().x();
  g.height = height();
  g.width = width();
  return g;
}

void MainFrame::show_status_bar() {
  statusBar()->show();
  // Fills the label at once instead of leaving it blank for the first second. The call may be
  // repeated: a running timer is left alone.
  update_clock();
  if (!clock_timer_.isActive()) clock_timer_.start(1000);
}

void MainFrame::closeEvent(QCloseEvent* e) {
  // No close box: the program ends through the menu (or the stop monitor, or the error handler).
  if (closing_allowed_) {
    e->accept();
  } else {
    e->ignore();
  }
}

}  // namespace irv
