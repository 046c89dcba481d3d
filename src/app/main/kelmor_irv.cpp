// Entry point of the desktop program; the start-up lives in app/.
#include <QApplication>

#include "app/application.h"
#include "ui/translations.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kelmor-IRV"));
  // The program ends through its menu, not when its last window closes (the frame is hidden for
  // a moment during the start-up).
  QApplication::setQuitOnLastWindowClosed(false);
  irv::ui::install_qt_translations(app);
  irv::Application program;
  return program.run();
}
