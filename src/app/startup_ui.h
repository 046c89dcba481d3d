// The windows the start-up opens, behind an interface so that a test can answer them: the
// installation window, the folder window, the splash window and the stop monitor.
#pragma once

#include <optional>
#include <string>

namespace irv {

// What the installation window collects. The passwords leave the window only to be hashed.
struct InstallationInput {
  std::string adr1, adr2, adr3;
  bool biuro = false;
  std::string general_password;
  std::string special_password;
};

class StartupUi {
 public:
  virtual ~StartupUi() = default;
  // The installation window; nothing when the user cancels.
  virtual std::optional<InstallationInput> ask_installation() = 0;
  // The folder window showing `proposal`; the text of the field at "Gotowe", nothing at
  // "Rezygnacja".
  virtual std::optional<std::string> ask_sys_dir(const std::string& proposal) = 0;
  // Shows the splash window; does not wait for it.
  virtual void show_splash() = 0;
  // Creates the stop monitor for the system code; it may end the program at once.
  virtual void start_stop_monitor(const std::string& system_code) = 0;
};

}  // namespace irv
