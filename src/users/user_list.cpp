/*
 * Reads and changes the user table KODY through the shared table access, keeping two pieces of
 * state between calls: the panel's mode and the record number of the current user. `open` comes
 * first; then `select` or `login_typed` sets the current user, and a start call sets the mode that
 * `save` uses up. Reading, listing and seeking all move the table's record pointer, so `read` and
 * `write` go to their record by number instead of relying on where the pointer stands.
 */
#include "users/user_list.h"
#include "common/paths.h"

#include <filesystem>
#include <system_error>

#include "common/codepage.h"
#include "common/paths.h"
#include "data/database.h"
#include "data/field_read.h"
#include "data/schema.h"
#include "users/login.h"
#include "users/login_rules.h"

namespace irv {

namespace {

constexpr const char* kOpenFailedText = "Nie udało się otworzyć pliku haseł w lokalizacji: ";

// The fields a save writes besides the login.
std::vector<data::FieldChange> detail_changes(const UserFields& f) {
  // The login is left out, so correcting a user cannot change it; `save` adds it for a new record
  // only. Rights are stored in upper case.
  return {{"imie", f.imie},
          {"nazwisko", f.nazwisko},
          {"nr_prac", f.nr_prac},
          {"acc_mod", upper_utf8(f.acc_mod)},
          {"kasa", f.kasa},
          {"info", f.info},
          {"folder", base_folder_or_default(f.folder)},
          {"folder_prt", f.folder_prt}};
}

}  // namespace

bool kody_file_exists(const std::string& folder) {
  // An empty folder name means the working folder, so "." stands in for it.
  return file_exists(find_file_nocase(data::table_path(folder.empty() ? "." : folder, data::kody::kName)));
}

UserFields empty_user_fields() {
  UserFields f;
  f.folder = default_has_folder();
  return f;
}

UserFields new_user_fields() {
  // The login starts empty: four blanks would fill the field of four characters and swallow what
  // the user types.
  UserFields f;
  f.acc_mod = " ";
  f.kasa = 1;
  f.folder = default_has_folder();
  return f;
}

std::string last_login_label(const DateTime& log_in) {
  return log_in.empty() ? std::string("brak danych") : "ostatnie logowanie: " + log_in.to_text();
}

UserList::UserList(data::TableAccess& access, Prompts& prompts) : access_(access), prompts_(prompts) {}

bool UserList::kody_open() { return access_.used(data::kody::kAlias); }

bool UserList::open() {
  if (!open_kody(access_)) {
    prompts_.message(kOpenFailedText + access_.folder(), kTitleRefusal, kAutoCloseMs, Icon::stop);
    return false;
  }
  // A record left blank by an addition that never got its login.
  if (access_.go_top(data::kody::kAlias) && !access_.eof(data::kody::kAlias) &&
      trim(data::field_text(access_.table(data::kody::kAlias)->current(), "kod")).empty()) {
    // The number is kept before the deletion, so that the unlock names the very record that was
    // locked.
    const std::uint32_t rec = access_.recno(data::kody::kAlias);
    if (access_.select(data::kody::kAlias) && access_.rec_lock()) {
      (void)access_.delete_current(data::kody::kAlias);
      access_.rec_unlock(rec, data::kody::kAlias);
    }
  }
  mode_ = Mode::browsing;
  current_ = 0;
  return true;
}

// Walks the table from the top and leaves the pointer wherever the walk ended; the current user's
// number is not touched. A closed table gives an empty list, and a failed skip ends the list with
// the rows gathered so far.
std::vector<UserRow> UserList::rows() {
  std::vector<UserRow> out;
  if (!kody_open() || !access_.go_top(data::kody::kAlias)) return out;
  while (!access_.eof(data::kody::kAlias)) {
    const data::Record& r = access_.table(data::kody::kAlias)->current();
    UserRow row;
    row.recno = access_.recno(data::kody::kAlias);
    // Four blanks are added before the cut, so a short login keeps its full width: "AB" becomes
    // "AB" and two blanks, and an empty one becomes four blanks.
    row.kod = utf8_left(data::field_text(r, "kod") + "    ", kLoginLength);
    row.imie = data::field_text(r, "imie");
    row.acc_mod = data::field_text(r, "acc_mod");
    row.nazwisko = trim(data::field_text(r, "nazwisko"));
    // Added after the trim, so that the mark follows the surname directly. It is for display;
    // `read` takes the surname from the table without it.
    if (is_blocked(row.acc_mod)) row.nazwisko += "  -  blokada";
    row.folder = data::field_text(r, "folder");
    row.log_in = data::field_datetime(r, "log_in");
    row.greyed = row.acc_mod.find(kBlockedRights) != std::string::npos;
    out.push_back(std::move(row));
    if (!access_.skip(1, data::kody::kAlias)) break;
  }
  return out;
}

// Record number 0 stands for no user and is refused here, as are a closed table and a record that
// cannot be reached. On success the pointer stays on the record read.
std::optional<UserFields> UserList::read(std::uint32_t recno) {
  if (recno == 0 || !kody_open() || !access_.go(recno, data::kody::kAlias) || access_.eof(data::kody::kAlias))
    return std::nullopt;
  const data::Record& r = access_.table(data::kody::kAlias)->current();
  UserFields f;
  f.kod = data::field_text(r, "kod");
  f.imie = data::field_text(r, "imie");
  f.nazwisko = data::field_text(r, "nazwisko");
  f.acc_mod = data::field_text(r, "acc_mod");
  f.info = data::field_text(r, "info");
  // A blank folder is answered as the default one; the table itself changes only when the fields
  // are saved.
  f.folder = trim(data::field_text(r, "folder")).empty() ? default_has_folder() : data::field_text(r, "folder");
  f.folder_prt = data::field_text(r, "folder_prt");
  f.kasa = data::field_number(r, "kasa");
  f.nr_prac = data::field_number(r, "nr_prac");
  // Only the fact that a password exists leaves this method, not its stored value.
  f.has_password = !trim(data::field_text(r, "pasword")).empty();
  f.log_in = data::field_datetime(r, "log_in");
  return f;
}

// Goes to the record, makes KODY the selected table, since `rec_lock` names none, and then locks,
// replaces and flushes. True means that both the replacement and the flush succeeded.
bool UserList::write(std::uint32_t recno, const std::vector<data::FieldChange>& changes) {
  if (recno == 0 || !kody_open() || !access_.go(recno, data::kody::kAlias) || access_.eof(data::kody::kAlias))
    return false;
  if (!access_.select(data::kody::kAlias) || !access_.rec_lock()) return false;
  bool ok = access_.replace(changes, data::kody::kAlias);
  if (ok) {
    const Status s = access_.table(data::kody::kAlias)->flush();
    if (!s.ok()) {
      access_.report(s, data::OpKind::write, access_.table(data::kody::kAlias)->file_name(), "flush", "get_users",
                     __LINE__);
      ok = false;
    }
  }
  // Reached after a failed replacement or flush too, so a record locked here does not stay locked.
  access_.rec_unlock(recno, data::kody::kAlias);
  return ok;
}

std::optional<UserFields> UserList::select(std::uint32_t recno) {
  mode_ = Mode::browsing;
  std::optional<UserFields> f = read(recno);
  // A record that is gone leaves no current user, so later writes are refused instead of going to
  // the previous one.
  current_ = f ? recno : 0;
  return f;
}

// Only the mode changes; the current user stays as it was until a login is typed, a row is
// selected or a new record is saved.
void UserList::start_adding() { mode_ = Mode::adding; }

void UserList::start_correcting() { mode_ = Mode::correcting; }

std::optional<UserFields> UserList::login_typed(std::string_view typed) {
  // Cleared before the search, so a partly typed or unknown login cannot leave the previous user
  // as the target of a change. The mode is kept, which lets typing go on during an addition.
  current_ = 0;
  if (!kody_open() || !access_.seek(kody_key(typed), data::kody::kAlias)) return std::nullopt;
  const std::uint32_t rec = access_.recno(data::kody::kAlias);
  std::optional<UserFields> f = read(rec);
  if (f) current_ = rec;
  return f;
}

UserList::SaveResult UserList::save(const UserFields& typed) {
  // The mode is remembered and reset first, so every way out leaves browsing; another save needs a
  // new start call.
  const Mode was = mode_;
  mode_ = Mode::browsing;
  if (!kody_open()) return SaveResult::nothing;
  // Blanks around the login are dropped and letters raised before the checks: " ab1 " is treated
  // as "AB1".
  const std::string login = upper_utf8(trim(typed.kod));
  if (was == Mode::adding) {
    // The search guards against a second record with the same key; the empty login is tested first
    // and needs no search.
    if (login.empty() || access_.seek(kody_key(login), data::kody::kAlias)) {
      prompts_.message(kExistingLoginText, kExistingLoginTitle, 0, Icon::exclamation);
      return SaveResult::refused;
    }
    std::vector<data::FieldChange> values = detail_changes(typed);
    values.insert(values.begin(), {"kod", kody_key(login)});
    if (!access_.append(values, data::kody::kAlias)) return SaveResult::nothing;
    // The new user becomes current, so a following password erasure or block applies to it.
    current_ = access_.recno(data::kody::kAlias);
    const Status s = access_.table(data::kody::kAlias)->flush();
    if (!s.ok())
      access_.report(s, data::OpKind::append, access_.table(data::kody::kAlias)->file_name(), "flush", "get_users",
                     __LINE__);
    return SaveResult::saved;
  }
  // A correction needs a current user; with none, or in browsing mode, nothing is written.
  if (was == Mode::correcting && current_ != 0)
    return write(current_, detail_changes(typed)) ? SaveResult::saved : SaveResult::nothing;
  return SaveResult::nothing;
}

// With no current user the number is 0, which `write` refuses.
bool UserList::erase_password() { return write(current_, {{"pasword", std::string()}}); }

bool UserList::block(std::string_view login_entry) {
  const std::optional<UserFields> f = read(current_);
  // Compares padded keys of the stored login and the entry, so trailing blanks make no difference.
  // If the entry shows another login than the current record's, nobody is blocked.
  if (!f || kody_key(f->kod) != kody_key(login_entry)) return false;
  // Replaces the whole rights field; the earlier rights are not kept.
  return write(current_, {{"acc_mod", std::string(kBlockedRights)}});
}

std::string UserList::stat_kor() const {
  switch (mode_) {
    case Mode::adding: return "N";
    case Mode::correcting: return "K";
    case Mode::browsing: break;
  }
  return {};
}

}  // namespace irv
