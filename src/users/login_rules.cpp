/*
 * Turns typed logins and KODY fields into the values the login works with: the search key, the
 * tests on rights and the identity in the program state. The functions keep no state of their own;
 * set_login_identity() fills the identity from a user record and reset_login_identity() puts it
 * back to no user.
 */
#include "users/login_rules.h"

#include "common/codepage.h"
#include "common/paths.h"

namespace irv {

std::string kody_key(std::string_view typed) {
  // Cutting and padding count characters, not bytes, so an accented letter takes one place. With a
  // kLoginLength of 4, " jan" becomes "JAN " and "janek" becomes "JANE".
  std::string key = utf8_left(upper_utf8(trim(typed)), kLoginLength);
  for (std::size_t n = utf8_length(key); n < kLoginLength; ++n) key += ' ';
  return key;
}

bool is_blocked(std::string_view acc_mod) { return trim(acc_mod) == kBlockedRights; }

bool has_right(const ProgramState& st, char letter) { return st.has_status.find(letter) != std::string::npos; }

std::string base_folder_or_default(std::string_view folder) {
  std::string f = trim(folder);
  // A blank inside the name is part of it ("C:\\Users\\Jan Nowak\\Dokumenty"); only an empty
  // name takes the default.
  return f.empty() ? default_has_folder() : f;
}

std::string user_display_name(std::string_view imie, std::string_view nazwisko) {
  return trim(imie) + " " + trim(nazwisko);
}

bool repeat_matches(std::string_view password, std::string_view repeat) { return trim(password) == trim(repeat); }

void set_login_identity(ProgramState& st, const KodyUser& u) {
  // Field texts come blank-padded; an empty name must read as empty.
  st.has_imie = trim(u.imie);
  st.has_nazwisko = trim(u.nazwisko);
  st.has_user = trim(u.kod);
  st.has_status = trim(u.acc_mod);
  st.has_prac = u.nr_prac;
  // A zero in the user's record is replaced by 1, while 3 stays 3.
  st.has_kasa = u.kasa == 0 ? 1 : u.kasa;
  st.has_folder = base_folder_or_default(u.folder);
  st.has_fol_prt = trim(u.folder_prt);
}

void reset_login_identity(ProgramState& st) {
  st.has_imie.clear();
  st.has_nazwisko.clear();
  st.has_user.clear();
  st.has_serwis.clear();
  st.has_magazyn.clear();
  st.has_fol_prt.clear();
  st.has_status = " ";
  st.has_prac = 0;
  st.has_kasa = 0;
  st.has_etat = 0;
  st.has_folder = default_has_folder();
}

}  // namespace irv
