// The login `get_user` without its window: opening (the day file's pre-filled values, the user
// table opened shared), leaving the login entry (the name label, the blocked login), and the
// confirmation with the first password, the password check, `log_in` and the login identity.
// The window forwards each user action here and shows what the answer says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"
#include "users/day_file.h"
#include "users/login_rules.h"
#include "users/password.h"

namespace irv {

// The texts of the login.
inline constexpr const char* kLoginCaption = "Logowanie użytkownika systemu ";
inline constexpr const char* kNameLabelDots = "..................";
inline constexpr const char* kUnknownUser = "nieznany użytkownik...";

// Opens KODY shared from the working folder under its alias, in login order, unless it is open
// already. False when it is not open afterwards.
bool open_kody(data::TableAccess& access);

// The record KODY stands on, as the login reads it.
KodyUser read_kody_user(const data::Record& r);

// Told at the opening of the login when KODY holds no user yet.
inline constexpr const char* kNoUsersTitle = "Brak użytkowników";
inline constexpr const char* kNoUsersText =
    "W tej bazie nie zdefiniowano jeszcze żadnego użytkownika.\n"
    "Administrator dodaje użytkowników w menu „Narzędzia pomocnicze”, pozycja „Kody dostępu” "
    "(po podaniu hasła ogólnego). Potem zaloguj się tutaj.";

struct LoginEnv {
  ProgramState& st;
  data::TableAccess& access;
  Prompts& prompts;
  const Clock& clock;
  DayFileLocations day_files;  // default_day_file_locations() in the program
};

// What the window does after an action.
enum class LoginStep {
  stay,      // the window stays open
  accepted,  // the window closes with the user accepted
  no_user,   // the window closes with no user
};

// Which entry gets the focus when the window stays.
enum class LoginFocus { unchanged, login, password, repeat };

struct LoginAnswer {
  LoginStep step = LoginStep::stay;
  std::string name_label;      // empty: unchanged
  bool clear_entries = false;  // login, password and repeat emptied
  bool clear_repeat = false;   // the repeat emptied
  bool show_repeat = false;    // the repeat label and entry shown
  LoginFocus focus = LoginFocus::unchanged;
};

class Login {
 public:
  explicit Login(LoginEnv env);
  ~Login();
  Login(const Login&) = delete;
  Login& operator=(const Login&) = delete;

  // Opening: the result set to no user, today's day file read (when present) for the pre-filled
  // values, KODY opened. Answers no_user (after the message) when KODY cannot be opened.
  LoginAnswer open();
  const std::string& prefilled_login() const { return prefilled_login_; }
  // The remembered password, for pre-filling the password and repeat entries; never shown.
  const std::string& prefilled_pass() const { return prefilled_pass_.str(); }

  // The focus left the login entry.
  LoginAnswer leave_login(std::string_view login);
  // "Zatwierdź...".
  LoginAnswer confirm(std::string_view login, std::string_view password, std::string_view repeat);
  // The window closes: unless the user was accepted, both names of the identity are emptied.
  void close();

  bool accepted() const { return accepted_; }

 private:
  // Seeks the typed login in KODY; true when found (KODY then stands on that user).
  bool lookup(std::string_view login);
  // Writes the changes into the current KODY record under its lock and to disk at once.
  bool write_current(const std::vector<data::FieldChange>& changes);
  LoginAnswer blocked();
  LoginAnswer first_password(std::string_view password, std::string_view repeat, bool& stored);
  LoginAnswer accept(std::string_view login, std::string_view password, bool upgrade);
  void load_user_settings();

  LoginEnv env_;
  std::string prefilled_login_;
  SecretText prefilled_pass_;
  bool accepted_ = false;
};

}  // namespace irv
