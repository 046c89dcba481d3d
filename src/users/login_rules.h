// The small rules of the login and of the user list that need no table: how a typed login is
// sought in KODY, what a user record gives the login identity, what "no user" is, the rights
// test and the blocked login.
#pragma once

#include <string>
#include <string_view>

#include "common/program_state.h"

namespace irv {

// Characters of a login (KODY.kod).
inline constexpr std::size_t kLoginLength = 4;
// The rights text that marks a blocked login.
inline constexpr std::string_view kBlockedRights = "BLOKADA";

// The key a typed login is sought by: trimmed, upper-cased (Polish letters included), cut to four
// characters and padded with blanks to four. "ab" -> "AB  ".
std::string kody_key(std::string_view typed);

// The rights text, trimmed, is exactly "BLOKADA".
bool is_blocked(std::string_view acc_mod);

// A right is held when its letter occurs anywhere in `has_status`.
bool has_right(const ProgramState& st, char letter);

// A user's base folder as stored and as the login identity takes it: the trimmed folder, blanks
// inside it kept, or the platform's default (paths.h default_has_folder) when it is empty.
std::string base_folder_or_default(std::string_view folder);

// First name and surname, each trimmed, with one blank between them.
std::string user_display_name(std::string_view imie, std::string_view nazwisko);

// The repeat of a first password agrees: both texts trimmed, compared exactly.
bool repeat_matches(std::string_view password, std::string_view repeat);

// What the login reads of a KODY record (field texts as the table holds them).
struct KodyUser {
  std::string kod, imie, nazwisko, acc_mod, folder, folder_prt;
  int nr_prac = 0;
  int kasa = 0;
};

// The login identity after a successful login; the texts trimmed.
void set_login_identity(ProgramState& st, const KodyUser& u);
// No user: names, login, service, store and printer folder empty, rights one blank, the numbers
// 0, base folder the platform's default.
void reset_login_identity(ProgramState& st);

}  // namespace irv
