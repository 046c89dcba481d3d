/*
 * Keeps one login and password for the current day in a file of the logs folder, named after the
 * date, and reads them back. Writing first erases the day files found there, then protects the
 * password, stores it as tagged base64 text beside the plain login and narrows the access rights.
 * Reading goes the other way and drops what it cannot recover. Windows protects the password with
 * the user's own data protection; elsewhere a secretbox does it, under a random key kept in a
 * separate key file that is made on first use.
 */
#include "users/day_file.h"

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/codepage.h"
#include "common/mem_file.h"
#include "common/paths.h"
#include "users/password.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after windows.h, whose types it uses
#include <wincrypt.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace irv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDayKind = "DAY_HAS";
constexpr const char* kVarLogin = "day_has_login";
constexpr const char* kVarPass = "day_has_pass";
// The tag in front of the base64 text names the protection used. Each platform accepts its own tag
// only, so a file brought over from the other one yields the login without a password.
constexpr std::string_view kTagSecretbox = "S1:";
constexpr std::string_view kTagDpapi = "D1:";

bool sodium_ready() {
  // Runs once per process. sodium_init answers 1 when the library was already initialised, so only
  // a negative result is a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string to_base64(const unsigned char* data, std::size_t n) {
  // The encoded length counts the closing zero: 3 bytes need 5 characters here, and the resize
  // below cuts them to 4.
  std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, n, sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

bool from_base64(std::string_view text, std::vector<unsigned char>& out) {
  if (text.empty()) return false;
  // Decoded bytes are never more than the characters they came from, so the text's length is room
  // enough.
  out.assign(text.size(), 0);
  std::size_t len = 0;
  const char* end = nullptr;
  // The decoder stops at the first character outside the alphabet and reports where. Unless that
  // is the very end of the text, the whole text is refused, so trailing junk does not pass.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return false;
  out.resize(len);
  return true;
}

// A recovered password is used only when it is something an entry could have held.
bool plausible_password(std::string_view p) {
  if (p.empty() || !password_length_ok(p)) return false;
  // The cast matters where char is signed: without it, bytes from 0x80 up, such as those of Polish
  // letters, would count as control characters.
  for (char ch : p)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) return false;
  return true;
}

#ifdef _WIN32

// The user's data protection of Windows: only the same user on the same machine unprotects.
bool protect_secret(const DayFileLocations&, std::string_view plain, std::string& out) {
  DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
  DATA_BLOB blob{};
  // With the UI forbidden, the call fails instead of opening a window of its own. The result is
  // allocated by Windows and must be released with LocalFree.
  if (!CryptProtectData(&in, L"Kelmor day file", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &blob))
    return false;
  out = std::string(kTagDpapi) + to_base64(blob.pbData, blob.cbData);
  LocalFree(blob.pbData);
  return true;
}

bool unprotect_secret(const DayFileLocations&, std::string_view text, std::string& out) {
  if (text.substr(0, kTagDpapi.size()) != kTagDpapi) return false;
  std::vector<unsigned char> bytes;
  if (!from_base64(text.substr(kTagDpapi.size()), bytes)) return false;
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), bytes.data()};
  DATA_BLOB plain{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain)) return false;
  out.assign(reinterpret_cast<const char*>(plain.pbData), plain.cbData);
  // Wiped before it is released, because LocalFree does not clear the memory.
  SecureZeroMemory(plain.pbData, plain.cbData);
  LocalFree(plain.pbData);
  return true;
}

#else

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key when it goes out of scope.
struct KeyHolder {
  Key key{};
  ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

// The folder of the key must not be writable by anyone else, or the key could be swapped.
bool folder_is_private(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return false;
  // Mode 0755 passes, while 0775 fails because its group may write.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

bool load_key(const fs::path& file, Key& key) {
  if (file.empty() || !folder_is_private(file.parent_path())) return false;
  // O_NOFOLLOW refuses a symbolic link in the key's place. The checks below use the open
  // descriptor, so the file they judge is the one that is read.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Any right for group or others disqualifies the key: 0600 passes, 0640 does not. The size must
  // be exact too, so a truncated key is refused.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
            st.st_size == static_cast<off_t>(key.size());
  if (ok) ok = ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ::close(fd);
  // A short read may have left part of a key in the caller's buffer.
  if (!ok) sodium_memzero(key.data(), key.size());
  return ok;
}

// Makes every missing folder on the way to the key owner-only.
bool make_private_folders(const fs::path& folder) {
  // The recursion climbs until it meets an existing folder; running out of path is a failure.
  if (folder.empty()) return false;
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  if (!make_private_folders(folder.parent_path())) return false;
  // Another process may have made the folder in the meantime, which is just as good; create_key
  // checks its owner and mode afterwards.
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The key is written to a temporary file and linked into place, so a key is never seen half
// written and two processes making it at once end up sharing one.
bool create_key(const fs::path& file) {
  if (!make_private_folders(file.parent_path()) || !folder_is_private(file.parent_path())) return false;
  // The temporary file sits in the key's own folder because a hard link cannot cross file systems.
  std::string tmp = (file.parent_path() / "day.key.XXXXXX").string();
  const int fd = ::mkstemp(tmp.data());  // mode 0600
  if (fd < 0) return false;
  KeyHolder k;
  randombytes_buf(k.key.data(), k.key.size());
  // The data is flushed before the link gives it the final name.
  bool ok = ::write(fd, k.key.data(), k.key.size()) == static_cast<ssize_t>(k.key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // link never replaces an existing file. EEXIST means another process's key came first, so the
  // one made here is dropped and the caller must load the key from the file.
  if (ok) ok = ::link(tmp.c_str(), file.c_str()) == 0 || errno == EEXIST;
  ::unlink(tmp.c_str());
  return ok;
}

bool protect_secret(const DayFileLocations& loc, std::string_view plain, std::string& out) {
  const fs::path file = loc.key_file;
  KeyHolder k;
  if (file.empty()) return false;
  // A key is created only when nothing at all has that name; symlink_status makes even a dangling
  // link count as something. The key is then read back, since it may be another process's.
  if (!load_key(file, k.key)) {
    std::error_code ec;
    // A key that exists but is not trustworthy is left as it is: nothing is remembered.
    if (fs::symlink_status(file, ec).type() != fs::file_type::not_found || !create_key(file) || !load_key(file, k.key))
      return false;
  }
  // Layout: nonce (24 bytes), authentication tag (16), then the encrypted text. A 10-byte password
  // gives 50 bytes, which is 68 base64 characters after the "S1:". The nonce is drawn afresh each
  // time, as one key must not meet the same nonce twice.
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  unsigned char* nonce = box.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                            plain.size(), nonce, k.key.data()) != 0)
    return false;
  out = std::string(kTagSecretbox) + to_base64(box.data(), box.size());
  return true;
}

bool unprotect_secret(const DayFileLocations& loc, std::string_view text, std::string& out) {
  if (text.substr(0, kTagSecretbox.size()) != kTagSecretbox) return false;
  std::vector<unsigned char> box;
  // The minimum length also keeps the subtractions below from wrapping around.
  if (!from_base64(text.substr(kTagSecretbox.size()), box) ||
      box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return false;
  KeyHolder k;
  if (!load_key(loc.key_file, k.key)) return false;
  const std::size_t clen = box.size() - crypto_secretbox_NONCEBYTES;
  std::string plain(clen - crypto_secretbox_MACBYTES, '\0');
  // The tag is verified first, so a changed text or a different key fails here instead of giving
  // garbage.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 box.data() + crypto_secretbox_NONCEBYTES, clen, box.data(), k.key.data()) != 0) {
    wipe_secret(plain);
    return false;
  }
  out = std::move(plain);
  return true;
}

#endif

bool is_day_file_name(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  // Folds ASCII letters only, so "20250131.HAS" counts as a day file as well.
  for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return ext == ".has";
}

}  // namespace

RememberedLogin::~RememberedLogin() { wipe_secret(day_has_pass); }

DayFileLocations default_day_file_locations() {
  DayFileLocations loc;
  loc.logs_folder = default_logs_folder();
#ifdef _WIN32
  loc.create_folder = true;
#else
  const std::string home = home_folder();
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored. With no home folder either, key_file stays empty and no
  // password is remembered.
  if (xdg && *xdg == '/')
    loc.key_file = (fs::path(xdg) / "kelmor" / "day.key").string();
  else if (!home.empty())
    loc.key_file = (fs::path(home) / ".local" / "share" / "kelmor" / "day.key").string();
#endif
  return loc;
}

std::string day_file_name(Date day) {
  char buf[32];
  // 31 January 2025 gives "20250131.has".
  std::snprintf(buf, sizeof buf, "%04d%02d%02d.has", day.year() % 10000, day.month() % 100, day.day() % 100);
  return buf;
}

bool day_file_needs_writing(std::string_view prefilled_login, std::string_view prefilled_pass, std::string_view login,
                            std::string_view pass) {
  // Without a complete remembered pair there is nothing to match, so the file is written.
  // Otherwise both sides are compared trimmed, as write stores them: "anna" against "anna " is no
  // change.
  if (prefilled_login.empty() || prefilled_pass.empty()) return true;
  SecretText a(trim(prefilled_pass)), b(trim(pass));
  return trim(prefilled_login) != trim(login) || a.str() != b.str();
}

bool DayFile::folder_exists() const {
  std::error_code ec;
  return !loc_.logs_folder.empty() && fs::is_directory(fs_path(loc_.logs_folder), ec);
}

// Follows the clock at each call, so after midnight yesterday's file is no longer the one read.
std::string DayFile::today_path() const { return utf8_path(fs_path(loc_.logs_folder) / day_file_name(clock_.today())); }

// Reports no errors: without a readable file both fields stay empty, and a password that cannot be
// recovered leaves just the login.
RememberedLogin DayFile::read() const {
  RememberedLogin r;
  if (!folder_exists()) return r;
  MemRecord rec;
  if (!read_mem_file(today_path(), kDayKind, rec).ok()) return r;
  const MemValue* login = rec.find(kVarLogin);
  const MemValue* pass = rec.find(kVarPass);
  if (login && login->type == MemType::text) r.day_has_login = trim(login->text);
  if (pass && pass->type == MemType::text && !pass->text.empty() && sodium_ready()) {
    std::string plain;
    if (unprotect_secret(loc_, pass->text, plain) && plausible_password(plain)) r.day_has_pass = plain;
    wipe_secret(plain);
  }
  return r;
}

namespace {

// The day file tells who works at this station: readable by its owner only, and so is its folder
// when this user owns it (another user's shared folder is left as its owner set it).
void keep_to_owner(const std::string& path, bool folder) {
#ifdef _WIN32
  (void)path;
  (void)folder;
#else
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_uid != ::getuid()) return;
  (void)::chmod(path.c_str(), folder ? 0700 : 0600);
#endif
}

}  // namespace

Status DayFile::write(std::string_view login, std::string_view password) const {
  std::error_code ec;
  if (!folder_exists() && loc_.create_folder && !loc_.logs_folder.empty())
    fs::create_directories(fs_path(loc_.logs_folder), ec);
  if (!folder_exists())
    return Status::Error(Cond::not_found, "zapis pliku dnia",
                         "brak folderu " + loc_.logs_folder + (ec ? " (" + ec.message() + ")" : std::string()));
  ec.clear();

  // Keeps the first failure only and does not stop the work. It is returned at the end, so a
  // failed status can still mean that today's file was written.
  Status erase_failure;
  // The walk and the removals use separate error codes, so one file that cannot be removed does
  // not end the loop.
  for (fs::directory_iterator it(fs_path(loc_.logs_folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = utf8_path(it->path().filename());
    if (!is_day_file_name(name)) continue;
    std::error_code rec;
    if (!fs::remove(it->path(), rec) && rec && erase_failure.ok())
      erase_failure = Status::Error(Cond::io_error, "usunięcie pliku " + name, rec.message());
  }
  if (ec && erase_failure.ok())
    erase_failure = Status::Error(Cond::io_error, "przegląd folderu " + loc_.logs_folder, ec.message());

  std::string protected_pass;
  SecretText plain(trim(password));
  // A password that cannot be protected is never stored plain: the file gets an empty one, and the
  // status does not tell.
  if (!plain.str().empty() && sodium_ready() && !protect_secret(loc_, plain.str(), protected_pass))
    protected_pass.clear();

  MemRecord rec;
  rec.kind = kDayKind;
  rec.set(kVarLogin, MemValue::of_text(trim(login)));
  rec.set(kVarPass, MemValue::of_text(protected_pass));
  // Narrowed before the file is written, because the file gets its own mode only afterwards.
  keep_to_owner(loc_.logs_folder, true);
  if (Status s = write_mem_file(today_path(), rec); !s.ok()) return s;
  keep_to_owner(today_path(), false);
  return erase_failure;
}

Status DayFile::erase_today() const {
  std::error_code ec;
  // A file that is already gone counts as erased.
  if (!fs::remove(fs_path(today_path()), ec) && ec && ec != std::errc::no_such_file_or_directory)
    return Status::Error(Cond::io_error, "usunięcie pliku " + day_file_name(clock_.today()), ec.message());
  return Status::Ok();
}

}  // namespace irv
