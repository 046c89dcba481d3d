// Entry point of the desktop program; the start-up lives in app/.
#include <QApplication>
#include <QDesktopServices>

#include "app/application.h"
#include "common/paths.h"
#include "common/start_folder.h"
#include "ui/access_letters.h"
#include "ui/cp1250_guard.h"
#include "ui/help_key.h"
#include "ui/qt_prompts.h"
#include "ui/translations.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kelmor-IRV"));
  // The program ends through its menu, not when its last window closes (the frame is hidden for
  // a moment during the start-up).
  QApplication::setQuitOnLastWindowClosed(false);
  irv::ui::install_qt_translations(app);
  irv::QtPrompts help_prompts;
  irv::ui::HelpKey help(
      irv::ui::default_guide_folder(), [](const QUrl& url) { return QDesktopServices::openUrl(url); }, help_prompts);
  app.installEventFilter(&help);
  // Every button and check box of every window reachable with Alt and its letter.
  irv::ui::AccessLetters letters;
  app.installEventFilter(&letters);
  // A typed character the tables cannot hold is refused in the field, with a word why.
  irv::QtPrompts guard_prompts;
  irv::ui::Cp1250Guard cp1250(guard_prompts);
  app.installEventFilter(&cp1250);
  irv::Application program;
  // The start settings' folder, whatever folder the program was started in.
  program.context().start_folder =
      irv::choose_start_folder(irv::this_process_start_sources(irv::program_arguments(argc, argv))).folder;
  return program.run();
}
