// The user list `get_users` without its window: the administrator's view of KODY in login order,
// the current user, the modes of the detail panel (browsing, "N" adding, "K" correcting) and every
// change the window makes (a saved user, an erased password, a block), each written to the
// current record at once under that record's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/date.h"
#include "common/prompts.h"
#include "data/table_access.h"

namespace irv {

inline constexpr const char* kUserListCaption = "Definiowanie listy użytkowników systemu ";
inline constexpr const char* kNoKodyText =
    "Skorzystaj z opcji 'weryfikacja struktur', baza danych nie została zbudowana...";
inline constexpr int kNoKodyTimeoutMs = 5000;
inline constexpr const char* kExistingLoginText = "Wciśnij ENTER...";
inline constexpr const char* kExistingLoginTitle = "Podałeś istniejący identyfikator...";

// True when KODY.DBF lies in the folder (the name compared without regard to letter case).
bool kody_file_exists(const std::string& folder);

// One row of the list, as the columns show it.
struct UserRow {
  std::uint32_t recno = 0;
  std::string kod;  // four characters, blanks kept
  std::string imie;
  std::string nazwisko;  // trimmed, with "  -  blokada" for a blocked user
  std::string acc_mod;
  std::string folder;
  DateTime log_in;
  bool greyed = false;  // "BLOKADA" anywhere in the rights
};

// The detail fields of the window.
struct UserFields {
  std::string kod, imie, nazwisko, acc_mod, info, folder, folder_prt;
  int kasa = 0;
  int nr_prac = 0;
  // Shown only, never typed.
  bool has_password = false;
  DateTime log_in;
};

// The fields as the window shows them when no user is current.
UserFields empty_user_fields();
// The fields reset by "Dopisz nowego".
UserFields new_user_fields();

// "ostatnie logowanie: 2024.03.14 08:05:00", or "brak danych".
std::string last_login_label(const DateTime& log_in);

class UserList {
 public:
  enum class Mode { browsing, adding, correcting };

  UserList(data::TableAccess& access, Prompts& prompts);

  // Opening: KODY opened shared unless open (false after the message when that fails), and an
  // empty login standing first in login order deleted.
  bool open();
  bool kody_open();

  // Every user in login order.
  std::vector<UserRow> rows();

  // A row was selected: that user becomes current, browsing. Nothing when the record is gone.
  std::optional<UserFields> select(std::uint32_t recno);
  // "Dopisz nowego" / "Edytuj".
  void start_adding();
  void start_correcting();
  // The login entry changed: the typed login, padded to four characters, is sought; found, that
  // user becomes current and its fields are answered; otherwise no user is current and nothing.
  std::optional<UserFields> login_typed(std::string_view typed);

  enum class SaveResult { saved, refused, nothing };
  // "Zapisz do bazy" with the fields as typed. Back to browsing whatever the result; `refused`
  // after the message for a new login that is empty or exists.
  SaveResult save(const UserFields& typed);
  // "Usuń hasło": the current user's password emptied at once.
  bool erase_password();
  // "BLOKADA": when the current user is the one whose login the login entry shows, its rights
  // become "BLOKADA" at once; answers whether it was written.
  bool block(std::string_view login_entry);

  Mode mode() const { return mode_; }
  // "N", "K" or empty, as `stat_kor` reads.
  std::string stat_kor() const;
  // The current record, 0 when none.
  std::uint32_t current() const { return current_; }

 private:
  std::optional<UserFields> read(std::uint32_t recno);
  bool write(std::uint32_t recno, const std::vector<data::FieldChange>& changes);

  data::TableAccess& access_;
  Prompts& prompts_;
  Mode mode_ = Mode::browsing;
  std::uint32_t current_ = 0;
};

}  // namespace irv
