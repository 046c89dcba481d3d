// Ending the program goes through here, so that every end-of-work path (end of work, stop
// monitor, error handler, maintenance) can be observed by tests instead of exiting.
#pragma once

namespace irv {

class ProgramEnd {
 public:
  virtual ~ProgramEnd() = default;
  // Ends the program. In the running program this does not return. A test implementation
  // records the call and returns; callers therefore return at once after calling it.
  virtual void end_program(int exit_code = 0) = 0;
  // True once end_program has been called (for the recording implementation; callers deep in a
  // procedure test it to unwind).
  virtual bool ended() const = 0;
};

// Records the call; for tests and for tools that want to unwind normally.
class RecordingProgramEnd : public ProgramEnd {
 public:
  void end_program(int exit_code) override {
    ended_ = true;
    code_ = exit_code;
    ++calls_;
  }
  bool ended() const override { return ended_; }
  int exit_code() const { return code_; }
  int calls() const { return calls_; }
  void reset() {
    ended_ = false;
    calls_ = 0;
    code_ = 0;
  }

 private:
  bool ended_ = false;
  int code_ = 0;
  int calls_ = 0;
};

}  // namespace irv
