// The desktop program put together: the frame, the prompts, the start-up with its windows, the
// menu's actions and the main loop.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

#include "app/app_context.h"
#include "app/database_session.h"
#include "app/main_frame.h"
#include "app/qt_program_end.h"
#include "app/startup_ui.h"
#include "app/stop_sys.h"
#include "data/check_sys.h"
#include "ui/qt_prompts.h"

namespace irv {

// The windows of the start-up as the desktop program shows them.
class QtStartupUi : public StartupUi {
 public:
  QtStartupUi(AppContext& ctx, QWidget* parent) : ctx_(ctx), parent_(parent) {}
  std::optional<InstallationInput> ask_installation() override;
  std::optional<std::string> ask_sys_dir(const std::string& proposal) override;
  void show_splash() override;
  void start_stop_monitor(const std::string& system_code) override;
  StopSys* stop_sys() const { return stop_.get(); }

 private:
  AppContext& ctx_;
  QWidget* parent_;
  std::unique_ptr<StopSys> stop_;
};

class Application : public QObject {
  Q_OBJECT
 public:
  explicit Application(AppHooks hooks = {});
  ~Application() override;
  // The start-up, then the main loop; the exit code.
  int run();

  ProgramState& state() { return st_; }
  MainFrame& frame() { return *frame_; }
  AppContext& context() { return ctx_; }
  DatabaseSession& database() { return db_; }

 private:
  void connect_menu();
  // Runs a menu action, then the main loop's pass.
  void act(const std::function<void()>& f);
  void show_info();
  // "Wiersz  polecenia": refused while the main register window is open.
  void command_window();
  // A maintenance entry of the tools menu.
  void maintain(data::MaintMode mode);
  void change_sys_dir();

  ProgramState st_;
  SystemClock clock_;
  QtProgramEnd end_;
  std::unique_ptr<MainFrame> frame_;
  QtPrompts prompts_;
  DatabaseSession db_;
  AppContext ctx_;
  QtStartupUi ui_;
  QPointer<QWidget> info_;
};

}  // namespace irv
