// The start-up: everything between the launch and the first wait for the user's menu choice.
// Settles the working folder (making it the current folder), loads and creates the settings
// files, shapes the frame and its captions, warns when the database is missing and starts the
// stop monitor. Runs without a display when the windows behind StartupUi are answered by a test.
#pragma once

#include <string>

#include "app/app_context.h"
#include "app/startup_ui.h"
#include "common/settings_files.h"
#include "common/status.h"

namespace irv {

inline constexpr const char* kTitleNoSysDir = "Niezdefiniowany folder podstawowy systemu ";
inline constexpr const char* kTextNoSysDir = "Wcisnij ENTER...";
inline constexpr const char* kCaptionTesting = "Testowanie systemu - C Z E K A J ...";
inline constexpr const char* kTextNoDatabase = "Skorzystaj z opcji 'weryfikacja struktur";
inline constexpr const char* kTitleWarning = "UWAGA";
inline constexpr int kNoDatabaseMs = 2000;

// "Kelmor-IRV   v.1.20f   2024.03.14": the caption of the first moment.
std::string first_caption();
// The folder the folder window proposes: sys_dir when set, else the given folder without its
// trailing separator followed by the subfolder "dane".
std::string sys_dir_proposal(const ProgramState& st, const std::string& folder);
// "Gotowe" of the folder window: sys_dir from the typed text, WIN_IRV.MEM written into `folder`
// (the current folder when empty).
Status accept_sys_dir(ProgramState& st, const std::string& folder, const std::string& text);
// The folder window with its effects: true when "Gotowe" was chosen.
bool get_sys_dir(ProgramState& st, const std::string& folder, StartupUi& ui, Prompts& prompts);
// Restores a settings file; a damaged one is reported to the user and nothing of it is applied.
// True when the file was there and restored.
bool restore_reported(MemFile f, const std::string& folder, ProgramState& st, Prompts& prompts);
// Writes a settings file; a failure is reported to the user.
bool save_reported(MemFile f, const std::string& folder, const ProgramState& st, Prompts& prompts);
// The working folder text as a path of this system (either separator accepted).
std::string native_folder(const std::string& text);

// The start folder is the context's (common/start_folder.h), or the process's current folder when
// the context names none; a relative working folder lies inside it. Afterwards the current folder
// is the working folder unless the program has ended.
class Startup {
 public:
  Startup(AppContext& ctx, StartupUi& ui) : ctx_(ctx), ui_(ui) {}
  // The whole start-up before the main loop. True when the main loop is to be entered; false when the program has ended.
  bool run();

 private:
  bool settle_installation();
  bool settle_working_folder();
  void load_settings();
  void shape_frame();
  void check_database();
  void final_caption();

  // The folder of WIN_IRV.MEM and the installation file.
  std::string start_folder() const;

  AppContext& ctx_;
  StartupUi& ui_;
};

}  // namespace irv
