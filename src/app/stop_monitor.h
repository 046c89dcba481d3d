// The stop monitor: watches the stop file STOP.<system code> through which an administrator makes
// every station leave, counts down the minutes written in it, warns the user in the status window,
// ends the program when the time is up and refuses a start while a stop is in force.
// The logic is driven by tick(); StopSys (stop_sys.h) calls it from a Qt timer every interval_ms().
//
// Stop file: its first two bytes are a number as text (sign, digits, blanks): 0 asks for a stop,
// 1..98 are the minutes left, 99 and more start nothing, a negative value (the program writes
// "-1") means the time is up. The program overwrites only those two bytes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/date.h"
#include "common/program_end.h"
#include "common/prompts.h"

namespace irv {

inline constexpr int kStopIdleMs = 30000;
inline constexpr int kStopCountdownMs = 5000;
inline constexpr int kStopDefaultMinutes = 20;
inline constexpr int kStopUnreadable = 9999;
inline constexpr int kStopMessageMs = 5000;
inline constexpr const char* kStopText = "Przepraszam ale spróbuj ponownie za kilka minut...";
inline constexpr const char* kStopTitleStart = "TRWA KRÓTKA PRZERWA TECHNICZNA (kod.1)";
inline constexpr const char* kStopTitleEnd = "TRWA KRÓTKA PRZERWA TECHNICZNA (kod.3)";

// The stop value of a file's bytes: the number its first two bytes begin with; 0 for a file that
// is empty, holds 127 bytes or more, or does not begin with a number.
int stop_value_of(std::string_view bytes);
int stop_value_of_prefix(std::string_view first_two, long long file_size);
// The two bytes written for a value: "20", " 5", "-1".
std::string stop_bytes(int value);
// Overwrites the first two bytes of the file (unbuffered, flushed). False when it cannot be
// opened for writing.
bool write_stop_bytes(const std::string& path, int value);
// The stop value of the file; kStopUnreadable when it cannot be opened for reading.
int read_stop_value(const std::string& path);

class StopMonitor {
 public:
  // work_folder: the current (working) folder; root_folder: the root of its drive, looked at
  // second; an empty root folder is not looked at.
  StopMonitor(std::string system_code, std::string work_folder, std::string root_folder, const Clock& clock,
              Prompts& prompts, ProgramEnd& end);

  // At creation: refuses the start while a stop is in force (value 1 or negative): message and
  // the end of the program. True when the program may go on.
  bool at_creation();
  // One look at the stop file.
  void tick();

  int interval_ms() const { return interval_ms_; }
  int value_read() const { return value_read_; }
  DateTime planned_end() const { return planned_end_; }
  // The monitor has ended the program and does nothing more.
  bool closed() const { return closed_; }
  // Where the stop file is now: the working folder first, then the root; nothing when neither.
  std::optional<std::string> find_stop_file() const;
  std::string file_name() const { return "STOP." + code_; }

  // Writes buffered data of the open tables to disk after every tick; may be empty.
  std::function<void()> flush_all;

 private:
  void close_and_end();

  std::string code_;
  std::string work_folder_;
  std::string root_folder_;
  const Clock& clock_;
  Prompts& prompts_;
  ProgramEnd& end_;
  int value_read_ = 0;
  DateTime planned_end_;
  int interval_ms_ = kStopIdleMs;
  bool closed_ = false;
  bool status_shown_ = false;
};

// "Krótka przerwa techniczna, wyjdź z programu...  (pozostało minut: 5)        300".
std::string stop_status_text(long long seconds_left, long long minutes_left);

}  // namespace irv
