// The command window `com_line` ("Wiersz poleceń"): after the special password, the
// administrator types commands of the system's own interpreter (console/interpreter.h); the log
// shows each command and what it answered. A command over many records runs in steps from the
// event loop, page after page into the log; Esc stops it, and closes the window when none runs.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/clock.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "console/interpreter.h"
#include "data/table_access.h"

class QComboBox;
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
  bool confirmed() const { return confirmed_; }

  QComboBox* command_field() const { return field_; }
  QPlainTextEdit* log() const { return log_; }
  QPushButton* run_button() const { return run_; }
  QPushButton* end_button() const { return end_; }
  // The commands run in this window, in the order they were run.
  const QStringList& history() const { return history_; }
  bool running() const { return job_ != nullptr; }

  // "Wykonaj".
  void execute();

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void done(int r) override;

 private:
  void step_job();
  void append(const std::vector<std::string>& lines);
  void finish_job();

  ProgramState& st_;
  Prompts& prompts_;
  Hooks hooks_;
  console::Interpreter cli_;
  std::unique_ptr<console::Job> job_;
  QTimer* pump_ = nullptr;
  bool asked_ = false;
  bool confirmed_ = false;
  QStringList history_;
  QComboBox* field_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QPushButton* run_ = nullptr;
  QPushButton* end_ = nullptr;
};

// The menu's entry: closes every table and database, runs the window, closes them all again.
void com_line(data::TableAccess& access, ProgramState& st, const Clock& clock, Prompts& prompts,
              const std::function<void()>& close_all, QWidget* parent = nullptr);

}  // namespace irv
