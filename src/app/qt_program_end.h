// The end of the desktop program: leaves every running event loop with the exit code. Called
// before the main loop runs, it is remembered and main() returns without entering the loop.
#pragma once

#include <functional>

#include "common/program_end.h"

namespace irv {

class QtProgramEnd : public ProgramEnd {
 public:
  void end_program(int exit_code = 0) override;
  bool ended() const override { return ended_; }
  int exit_code() const { return code_; }
  // Runs once, before the loops are left: closes the windows.
  std::function<void()> before_end;

 private:
  bool ended_ = false;
  int code_ = 0;
};

}  // namespace irv
