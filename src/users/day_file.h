// The day file: the workstation's memory of the last successful login of the day, offered
// pre-filled by the login window. One file "yyyymmdd.has" in the workstation's logs folder,
// holding `day_has_login` and `day_has_pass`; the password only under the operating system
// user's own protection, so that the file alone (copied, or read by another user) gives nothing.
//
// The file is a settings file of kind "DAY_HAS" (common/mem_file.h) with two text variables:
//   day_has_login  the login, blanks trimmed
//   day_has_pass   empty when the password could not be protected; otherwise a tag and base64:
//                  "S1:" + base64(nonce | crypto_secretbox_easy(password)) with the user's key
//                  file (systems other than Windows), "D1:" + base64(CryptProtectData blob)
//                  on Windows.
// The key file holds crypto_secretbox_KEYBYTES random bytes; it is made on first use, mode 0600 in
// a folder 0700, and is refused when it is not a regular file of the current user that nobody
// else can read, or lies in a folder others can write to.
#pragma once

#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/date.h"
#include "common/status.h"

namespace irv {

struct DayFileLocations {
  std::string logs_folder;  // holds the *.has files
  std::string key_file;     // the per-user key (not used on Windows); empty: no protection
  // The folder is the program's own and is created by the first write; otherwise a missing folder
  // means that nothing is remembered.
  bool create_folder = false;
};

// Windows: <the user's application data>\Kelmor-IRV\logs, created when missing (the user's own
// folder, which only the program uses). Elsewhere: $HOME/kelmor/logs, used only when it exists,
// and the key in $XDG_DATA_HOME/kelmor/day.key or ~/.local/share/kelmor/day.key.
DayFileLocations default_day_file_locations();

struct RememberedLogin {
  std::string day_has_login;
  std::string day_has_pass;  // clear text in memory only; empty when nothing could be recovered

  RememberedLogin() = default;
  RememberedLogin(const RememberedLogin&) = default;
  RememberedLogin(RememberedLogin&&) = default;
  RememberedLogin& operator=(const RememberedLogin&) = default;
  RememberedLogin& operator=(RememberedLogin&&) = default;
  ~RememberedLogin();
};

// "20240305.has" for 2024.03.05.
std::string day_file_name(Date day);

// Whether the login just accepted must be remembered: the trimmed login or password differs
// from what the window was pre-filled with, or either pre-filled value was empty.
bool day_file_needs_writing(std::string_view prefilled_login, std::string_view prefilled_pass, std::string_view login,
                            std::string_view pass);

class DayFile {
 public:
  DayFile(DayFileLocations loc, const Clock& clock) : loc_(std::move(loc)), clock_(clock) {}

  const DayFileLocations& locations() const { return loc_; }
  bool folder_exists() const;
  // The folder exists or the first write creates it.
  bool can_write() const { return loc_.create_folder || folder_exists(); }
  // Full path of today's file (by the clock).
  std::string today_path() const;

  // Today's file. Missing, damaged or foreign: both values empty. A password that cannot be
  // recovered (another user's or a lost key, a changed file) leaves only day_has_pass empty.
  // A file of another day is never read.
  RememberedLogin read() const;

  // Erases every "*.has" of the folder, then writes today's file with the trimmed login and the
  // protected password (empty when it cannot be protected). A missing folder is created when the
  // locations say so; otherwise Cond::not_found and nothing happens. A "*.has" that cannot be erased is reported after
  // today's file has been written.
  Status write(std::string_view login, std::string_view password) const;

  // Erases today's file; one that does not exist is no error.
  Status erase_today() const;

 private:
  DayFileLocations loc_;
  const Clock& clock_;
};

}  // namespace irv
