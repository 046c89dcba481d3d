/*
 * Takes a user from the pre-filled login entries to an accepted identity in the program state,
 * checking against the user table KODY. open() reads the day file and opens the table;
 * leave_login() finds the name and stops a blocked user; confirm() repeats those checks and goes
 * through first_password() or the password comparison to accept(), which sets the identity. These
 * steps share the record KODY stands on, so the seek must come before the reads and writes. The
 * accepted_ flag tells close() whether to keep the names.
 */
#include "users/login.h"
#include "common/paths.h"

#include <filesystem>

#include "common/codepage.h"
#include "common/helpers.h"
#include "common/mem_file.h"
#include "data/field_read.h"
#include "data/schema.h"

namespace irv {

namespace {

constexpr const char* kOpenFailedText = "Nie udało się otworzyć pliku haseł w lokalizacji: ";
constexpr const char* kNoAccessTitle = "Nie udało się dostać do pliku haseł";
constexpr const char* kBlockedText = "Twój identyfikator został zablokowany przez administratora...";
constexpr const char* kEmptyText = "Musisz podać identyfikator i hasło... (jeśli nie znasz, wciśnij ESC)";
constexpr const char* kWrongText = "Wiesz co... włamywaczu? ...spadaj! :)";
constexpr const char* kWrongTitle = "Błędne hasło...";
// A first password that could not be stored leaves the user where he was: the login would
// otherwise go on with a password that no later login can check.
constexpr const char* kNotStoredText =
    "Nie udało się zapisać hasła w pliku haseł (rekord użytkownika jest zajęty przez inne "
    "stanowisko albo plik jest niedostępny). Spróbuj ponownie za chwilę...";
constexpr const char* kOldLayoutText =
    "Plik haseł ma układ poprzedniej wersji, w którym hasło nie może być zapisane bezpiecznie. "
    "Skorzystaj z opcji 'weryfikacja struktur'...";

}  // namespace

bool open_kody(data::TableAccess& access) {
  // A table that is already open is reused and just has its order put right. The order is read
  // back for the result, because lookup() seeks by login and needs the table in that order.
  if (access.used(data::kody::kAlias)) {
    if (access.order(data::kody::kAlias) != data::kody::kByKod)
      (void)access.set_order(data::kody::kByKod, data::kody::kAlias);
    return access.order(data::kody::kAlias) == data::kody::kByKod;
  }
  if (!access.open_dbc(data::kContainerName, data::kody::kName, data::kShared, data::kody::kAlias)) return false;
  if (!access.set_order(data::kody::kByKod, data::kody::kAlias)) {
    // Closing here keeps a failed call from leaving the table open in the wrong order, where a
    // later call would find it in use.
    access.use_close(data::kody::kAlias);
    return false;
  }
  return true;
}

// The stored password is not carried in KodyUser; confirm() reads that field separately.
KodyUser read_kody_user(const data::Record& r) {
  KodyUser u;
  u.kod = data::field_text(r, "kod");
  u.imie = data::field_text(r, "imie");
  u.nazwisko = data::field_text(r, "nazwisko");
  u.acc_mod = data::field_text(r, "acc_mod");
  u.folder = data::field_text(r, "folder");
  u.folder_prt = data::field_text(r, "folder_prt");
  u.nr_prac = data::field_number(r, "nr_prac");
  u.kasa = data::field_number(r, "kasa");
  return u;
}

// The environment holds references to the program state, tables, prompts and clock, so these must
// outlive the Login.
Login::Login(LoginEnv env) : env_(std::move(env)) {}

Login::~Login() = default;

LoginAnswer Login::open() {
  accepted_ = false;
  const DayFile day(env_.day_files, env_.clock);
  RememberedLogin remembered = day.read();
  // Both values are kept as read, so that accept() can compare them with what was typed and decide
  // whether the day file needs writing.
  prefilled_login_ = remembered.day_has_login;
  prefilled_pass_.str() = remembered.day_has_pass;

  LoginAnswer a;
  a.name_label = kNameLabelDots;
  if (!open_kody(env_.access)) {
    env_.prompts.message(kOpenFailedText + env_.access.folder(), "Spróbuj ponownie...", kAutoCloseMs, Icon::stop);
    a.step = LoginStep::no_user;
  } else if (env_.access.go_top(data::kody::kAlias) && env_.access.eof(data::kody::kAlias)) {
    // A new register: nobody could log in, and nothing else says where users come from.
    env_.prompts.message(kNoUsersText, kNoUsersTitle, 0, Icon::information);
  }
  return a;
}

bool Login::lookup(std::string_view login) {
  // A blank login would be padded to a key made of blanks, which could match a record with a blank
  // code.
  if (trim(login).empty()) return false;
  return env_.access.seek(kody_key(login), data::kody::kAlias);
}

LoginAnswer Login::blocked() {
  env_.prompts.message(kBlockedText, kTitleRefusal, kAutoCloseMs, Icon::stop);
  LoginAnswer a;
  a.step = LoginStep::no_user;
  return a;
}

LoginAnswer Login::leave_login(std::string_view login) {
  LoginAnswer a;
  if (!env_.access.used(data::kody::kAlias)) {
    env_.prompts.message("Spróbuj ponownie...", kNoAccessTitle, 0, Icon::stop);
    a.step = LoginStep::no_user;
    return a;
  }
  if (!lookup(login)) {
    a.name_label = kUnknownUser;
    return a;
  }
  const KodyUser u = read_kody_user(env_.access.table(data::kody::kAlias)->current());
  a.name_label = user_display_name(u.imie, u.nazwisko);
  if (is_blocked(u.acc_mod)) {
    LoginAnswer b = blocked();
    // blocked() answers with an empty label, which the window takes as unchanged, so the name
    // found above is copied in.
    b.name_label = a.name_label;
    return b;
  }
  return a;
}

// KODY is selected first because rec_lock() is given no table. The record number is taken before
// the lock, so that the release names that same record. Success needs both the replace and the
// flush, and once the lock is held both outcomes reach the unlock.
bool Login::write_current(const std::vector<data::FieldChange>& changes) {
  data::TableAccess& acc = env_.access;
  if (!acc.select(data::kody::kAlias) || acc.eof(data::kody::kAlias)) return false;
  const std::uint32_t rec = acc.recno(data::kody::kAlias);
  if (!acc.rec_lock()) return false;
  bool ok = acc.replace(changes, data::kody::kAlias);
  if (ok) {
    const Status s = acc.table(data::kody::kAlias)->flush();
    if (!s.ok()) {
      acc.report(s, data::OpKind::write, acc.table(data::kody::kAlias)->file_name(), "flush", "get_user", __LINE__);
      ok = false;
    }
  }
  acc.rec_unlock(rec, data::kody::kAlias);
  return ok;
}

// `stored` turns true just when the protected password has been written and flushed, and confirm()
// goes on to accept() on that alone. On a mismatch, such as a repeat still empty, the answer shows
// and empties the repeat entry and nothing is written.
LoginAnswer Login::first_password(std::string_view password, std::string_view repeat, bool& stored) {
  stored = false;
  LoginAnswer a;
  if (!repeat_matches(password, repeat)) {
    a.show_repeat = true;
    a.clear_repeat = true;
    a.focus = LoginFocus::repeat;
    return a;
  }
  data::DbfTable* t = env_.access.table(data::kody::kAlias);
  // A protected value cut to fit a narrower field could not be checked at the next login, so a
  // missing or too narrow field ends the login before anything is written.
  const int pi = t->field_index("pasword");
  if (pi < 0 || t->fields()[static_cast<std::size_t>(pi)].width < static_cast<int>(kProtectedPasswordMaxLength)) {
    env_.prompts.message(kOldLayoutText, kTitleRefusal, 0, Icon::stop);
    a.step = LoginStep::no_user;
    return a;
  }
  SecretText hashed;
  // The test stops at a failed protection, so write_current() is not called without a finished
  // value.
  if (!protect_password(password, hashed.str()).ok() || !write_current({{"pasword", hashed.str()}})) {
    env_.prompts.message(kNotStoredText, kTitleRefusal, 0, Icon::exclamation);
    a.focus = LoginFocus::password;
    return a;
  }
  stored = true;
  return a;
}

LoginAnswer Login::accept(std::string_view login, std::string_view password, bool upgrade) {
  std::vector<data::FieldChange> changes{{"log_in", env_.clock.now()}};
  SecretText hashed;
  // A clear value of the earlier edition goes for good with its owner's first login here; the
  // login itself does not depend on it.
  data::DbfTable* t = env_.access.table(data::kody::kAlias);
  const int pi = t->field_index("pasword");
  // When one of these conditions fails, `log_in` is written alone and the stored password stays as
  // it was.
  if (upgrade && pi >= 0 &&
      t->fields()[static_cast<std::size_t>(pi)].width >= static_cast<int>(kProtectedPasswordMaxLength) &&
      protect_password(password, hashed.str()).ok())
    changes.push_back({"pasword", hashed.str()});
  // `log_in` is a record of the login, not a condition of it: a record held elsewhere at this
  // moment does not keep the user out.
  (void)write_current(changes);

  const KodyUser u = read_kody_user(env_.access.table(data::kody::kAlias)->current());
  LoginAnswer a;
  a.step = LoginStep::accepted;
  a.name_label = user_display_name(u.imie, u.nazwisko);
  // The identity must be set first: load_user_settings() builds its paths from has_folder, which
  // is filled here.
  set_login_identity(env_.st, u);
  load_user_settings();

  const DayFile day(env_.day_files, env_.clock);
  if (day.can_write() && day_file_needs_writing(prefilled_login_, prefilled_pass_.str(), login, password)) {
    // Remembering the login is a convenience; a folder that refuses it changes nothing else.
    (void)day.write(trim(login), trim(password));
  }
  accepted_ = true;
  return a;
}

void Login::load_user_settings() {
  struct Target {
    const char* file;
    MemRecord ProgramState::*vars;
  };
  for (const Target& t : {Target{"FISK.MEM", &ProgramState::fisk_vars}, Target{"LOGO.MEM", &ProgramState::logo_vars}}) {
    const std::string path = fun_pth(env_.st.has_folder) + t.file;
    if (!std::filesystem::exists(fs_path(path))) continue;
    // Reading into a local record leaves the variables in the program state untouched when the
    // read fails.
    MemRecord rec;
    Status s = read_mem_file(path, "", rec);
    if (s.ok()) {
      env_.st.*t.vars = std::move(rec);
    } else {
      // The login goes on: the variables are not this program's.
      env_.prompts.message("Plik ustawień " + std::string(t.file) + " z folderu " + env_.st.has_folder +
                               " nie został odczytany.\n" + s.to_string(),
                           "Uwaga", 0, Icon::exclamation);
    }
  }
  env_.st.mb_logo1 = trim(env_.st.line_adr1);
  env_.st.mb_logo3 = env_.st.mb_logo1;
}

LoginAnswer Login::confirm(std::string_view login, std::string_view password, std::string_view repeat) {
  LoginAnswer a;
  if (trim(login).empty() || trim(password).empty()) {
    env_.prompts.message(kEmptyText, "Nic z tego", 0, Icon::exclamation);
    a.focus = LoginFocus::login;
    return a;
  }
  if (!env_.access.used(data::kody::kAlias)) {
    env_.prompts.message("Spróbuj ponownie za chwilę...", kNoAccessTitle, 0, Icon::stop);
    a.step = LoginStep::no_user;
    return a;
  }
  if (!lookup(login)) {
    // An identity left from an earlier login must not stay in force after an unknown login was
    // typed.
    reset_login_identity(env_.st);
    a.name_label = kUnknownUser;
    a.clear_entries = true;
    a.focus = LoginFocus::login;
    return a;
  }
  // The record may have changed since the login entry was left (another station's write).
  (void)env_.access.table(data::kody::kAlias)->reload();
  const data::Record& rec = env_.access.table(data::kody::kAlias)->current();
  // A blocked login is refused here too: the login may have been pre-filled and never left.
  if (is_blocked(read_kody_user(rec).acc_mod)) return blocked();

  const std::string stored = data::field_text(rec, "pasword");
  // No stored password means a first login: the typed one is stored before the user is accepted,
  // and if that fails the answer of first_password() goes back to the window.
  if (classify_stored_password(stored) == StoredPassword::none) {
    bool done = false;
    LoginAnswer f = first_password(password, repeat, done);
    if (!done) return f;
    // The value just stored is the typed password's own protected form: it matches.
    return accept(login, password, false);
  }
  const PasswordMatch m = decr_pas(password, stored);
  // One wrong password closes the window with no user. Today's day file is erased too, so that the
  // next opening does not offer the remembered login again.
  if (m == PasswordMatch::no_match) {
    env_.prompts.message(kWrongText, kWrongTitle, 0, Icon::stop);
    const DayFile day(env_.day_files, env_.clock);
    (void)day.erase_today();
    a.step = LoginStep::no_user;
    return a;
  }
  return accept(login, password, m == PasswordMatch::match_needs_upgrade);
}

void Login::close() {
  if (accepted_) return;
  env_.st.has_imie.clear();
  env_.st.has_nazwisko.clear();
}

}  // namespace irv
