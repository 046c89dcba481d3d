// The command window `com_line` ("Wiersz poleceń"): after the special password, the
// administrator types commands of the system's own interpreter (console/interpreter.h); the log
// shows each command and what it answered. A command over many records runs in steps from the
// event loop, page after page into the log; Esc stops it, and closes the window when none runs.
// Enter runs the command field's text exactly as it stands; a command run before comes back
// only on an explicit key: Ctrl+Space completes the typed text with one (again: an older one),
// and the field's list (Up, Down, Alt+Down) shows them all.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/clock.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "console/command_history.h"
#include "console/interpreter.h"
#include "data/table_access.h"

class QComboBox;
class QFont;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace irv {

class ComLine : public QDialog {
  Q_OBJECT

 public:
  struct Hooks {
    // Closes every table and database (at opening and at closing).
    std::function<void()> close_all;
    // Asks for the special password; true when it was given. Empty: the `tak_nie` prompt.
    std::function<bool()> ask_password;
  };
  // REQUIRES: everything given outlives the window.
  ComLine(data::TableAccess& access, ProgramState& st, const Clock& clock, Prompts& prompts, Hooks hooks,
          QWidget* parent = nullptr);
  ~ComLine() override;

  // Asks for the special password; when it is not given, the window closes itself as soon as
  // it is activated. Called by exec() through showEvent; a test may call it itself.
  void ask_password();
  bool confirmed() const { return password_ == Password::given; }

  QComboBox* command_field() const { return field_; }
  QPlainTextEdit* log() const { return log_; }
  QPushButton* run_button() const { return run_; }
  QPushButton* end_button() const { return end_; }
  // The commands run in this window, in the order they were run.
  QStringList history() const;
  bool running() const { return job_ != nullptr; }

  // "Wykonaj".
  void execute();
  // Ctrl+Space: the typed text completed with the newest command run that begins with it; again
  // at once, with the next older one. Nothing changes when none begins with it.
  void complete_command();

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void done(int r) override;

 private:
  // The parts of the window: the command field answers its label.
  QLabel* build_field(const QFont& fixed);
  void build_log(const QFont& fixed);
  void build_buttons();
  void connect_signals();

  void step_job();
  void append(const std::vector<std::string>& lines);
  void finish_job();
  // Closes the window, unless the password was given meanwhile, once the events now waiting are
  // done.
  void close_refused();

  ProgramState& st_;
  Prompts& prompts_;
  Hooks hooks_;
  console::Interpreter cli_;
  std::unique_ptr<console::Job> job_;
  QTimer* pump_ = nullptr;
  // Where the special password stands. While the prompt runs the window may be activated (a
  // window system activates it as the prompt goes, before the prompt's answer is known): only a
  // refusal closes it.
  enum class Password { not_asked, asking, given, refused };
  Password password_ = Password::not_asked;
  console::CommandHistory history_;
  // The last completion: the text typed before it and the command it put in the field.
  QString completion_typed_;
  std::size_t completion_ = console::CommandHistory::npos;
  QComboBox* field_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QPushButton* run_ = nullptr;
  QPushButton* end_ = nullptr;
};

// The menu's entry: closes every table and database, runs the window, closes them all again.
void com_line(data::TableAccess& access, ProgramState& st, const Clock& clock, Prompts& prompts,
              const std::function<void()>& close_all, QWidget* parent = nullptr);

}  // namespace irv
