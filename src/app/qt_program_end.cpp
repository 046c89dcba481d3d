/*
 * Ends the program once: later calls, even from before_end itself, change nothing.
 */
#include "app/qt_program_end.h"

#include <QCoreApplication>

namespace irv {

void QtProgramEnd::end_program(int exit_code) {
  if (ended_) return;
  ended_ = true;
  code_ = exit_code;
  if (before_end) before_end();
  QCoreApplication::exit(exit_code);
}

}  // namespace irv
