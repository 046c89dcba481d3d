/*
 * Prepares a newly made register for its first login: settings and a user record in the working
 * folder, then a start folder pointing back to it. The login and password rules are checked by a
 * separate function that make_demo_access does not call, so the caller must run it first. The
 * steps stop at the first failure and nothing is rolled back, so files and the user record written
 * before it remain.
 */
#include "tools/demo_access.h"

#include <sodium.h>

#include <filesystem>
#include <memory>
#include <ostream>

#include "common/codepage.h"
#include "common/installation.h"
#include "common/paths.h"
#include "common/program_state.h"
#include "common/settings_files.h"
#include "data/database.h"
#include "data/schema.h"
#include "engine/dbf_table.h"
#include "users/login_rules.h"
#include "users/password.h"

namespace irv::tools {
namespace {

// Letters and digits that cannot be mistaken for one another when read off a screen.
std::string made_up(std::size_t length) {
  static constexpr char kChars[] = "ABCDEFGHJKLMNPRSTUVWXYZ23456789";
  std::string out;
  // The bound is exclusive and sizeof also counts the closing NUL, hence the minus one: the 31
  // characters give indexes 0 to 30.
  for (std::size_t i = 0; i < length; ++i) out += kChars[randombytes_uniform(sizeof kChars - 1)];
  return out;
}

// Converts there and back: a character that CP1250 lacks does not return as itself, so the strings
// differ.
bool fits_cp1250(const std::string& utf8) { return cp1250_to_utf8(utf8_to_cp1250(utf8)) == utf8; }

std::string default_start(const std::string& dir) {
  std::filesystem::path p = fs_path(dir).lexically_normal();
  // A trailing slash leaves the path without a file name: "/x/demo/" first becomes "/x/demo", so
  // the result is "/x/demo_start" and not a folder inside the register.
  if (!p.has_filename()) p = p.parent_path();
  return utf8_path(p.parent_path() / fs_path(utf8_path(p.filename()) + "_start"));
}

}  // namespace

std::string demo_access_problem(const DemoAccess& a) {
  const std::string login = trim(a.user);
  // An empty login passes, because it asks for one to be made up; one of spaces only trims to
  // nothing and is refused. The password below follows the same rule.
  if (!a.user.empty() && (login.empty() || utf8_length(login) > kLoginLength))
    return "login musi mieć od 1 do " + std::to_string(kLoginLength) + " znaków";
  if (!a.password.empty() && (trim(a.password).empty() || utf8_length(trim(a.password)) > kPasswordMaxLength))
    return "hasło musi mieć od 1 do " + std::to_string(kPasswordMaxLength) + " znaków";
  if (!fits_cp1250(a.user) || !fits_cp1250(a.password))
    return "login i hasło mogą zawierać tylko znaki alfabetu polskiego i łacińskiego";
  return {};
}

Status make_demo_access(const std::string& dir, DemoAccess a, Io& io) {
  // A repeated sodium_init() returns 1, which is no failure; only a negative result is. It must
  // come before made_up() draws random characters.
  if (sodium_init() < 0) return Status::Error(Cond::io_error, "przygotowanie haseł", "biblioteka libsodium nie działa");
  // Noted before the defaults are filled in, as afterwards a made-up value looks the same as a
  // given one; the messages at the end depend on it.
  const bool made_user = a.user.empty();
  const bool made_password = a.password.empty();
  if (made_user) a.user = "DEMO";
  if (made_password) a.password = made_up(8);
  if (a.start.empty()) a.start = default_start(dir);

  ProgramState st;
  Status s = save_mem(MemFile::version, dir, st);
  if (!s.ok()) return s;

  std::string stored;
  if (!(s = protect_password(a.password, stored)).ok()) return s;
  {
    data::OpenOptions oo;
    std::unique_ptr<data::DbfTable> kody;
    if (!(s = data::DbfTable::open(data::table_path(dir, data::kody::kName), oo, kody)).ok()) return s;
    data::Record r(kody->layout_ptr());
    // The chain stops at the first failing step with its status in `s`, so the record is appended
    // only when all five fields were accepted. The table object is released at the end of this
    // block, before the start folder is made.
    if (!(s = r.set("kod", kody_key(a.user))).ok() || !(s = r.set("imie", std::string("Anna"))).ok() ||
        !(s = r.set("nazwisko", std::string("Próbna"))).ok() || !(s = r.set("acc_mod", std::string("ADO"))).ok() ||
        !(s = r.set("pasword", stored)).ok() || !(s = kody->append(r)).ok() || !(s = kody->flush()).ok())
      return s;
  }

  std::error_code ec;
  std::filesystem::create_directories(fs_path(a.start), ec);
  if (ec) return Status::Error(Cond::io_error, "utworzenie folderu " + a.start, ec.message());
  st.sys_dir = utf8_path(std::filesystem::absolute(fs_path(dir), ec));
  if (!(s = save_mem(MemFile::win_irv, a.start, st)).ok()) return s;
  const std::string general = made_up(4), special = made_up(6);
  Installation inst =
      make_installation("Firma Demonstracyjna Sp. z o.o.", "ul. Próbna 1", "00-001 Warszawa", "", general, special);
  if (!(s = write_installation(a.start, inst)).ok()) return s;

  // Shows the login in the form kody_key() gave it for the record, which may differ from what was
  // typed.
  io.out << "Użytkownik: " << kody_key(a.user) << (made_user ? " (nadany)" : "") << "\n";
  if (made_password) io.out << "Hasło: " << a.password << " (nadane)\n";
  io.out << "Hasło ogólne (Kody dostępu): " << general << ", hasło specjalne (Wiersz poleceń): " << special << "\n";
  io.out << "Folder startowy: " << a.start << "\n";
  io.out << "Uruchomienie: IRV_START_DIR='" << a.start << "' bash scripts/run.sh\n";
  return Status::Ok();
}

}  // namespace irv::tools
