/*
 * Converts names between the program's UTF-8 text and the file system's own form, and builds,
 * splits and looks up paths. The Windows branch converts through UTF-16 with system calls, while
 * the other branch passes the bytes through unchanged. Joining and splitting work on text alone;
 * file_exists, find_file_nocase and drive_root_of ask the file system and turn its errors into a
 * plain answer. The default folders combine a system or home folder with a fixed name through
 * path_join, which supplies the native separators.
 */
#include "common/paths.h"

#include "common/codepage.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after windows.h, whose types it uses
#include <shellapi.h>
#include <shlobj.h>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace irv {

namespace fs = std::filesystem;

#ifdef _WIN32
// The system's own conversion: a byte that is not UTF-8 becomes U+FFFD (a name that does not
// exist) instead of an exception.
fs::path fs_path(std::string_view utf8) {
  // The system call takes its length as an int, so longer text, like empty text, gives an empty
  // path.
  if (utf8.empty() || utf8.size() > 0x7FFFFFFF) return {};
  const int len = static_cast<int>(utf8.size());
  // The first call only measures and the second fills the buffer. With an explicit length no
  // terminating zero is counted, and a failed measurement returns 0, which leaves the path empty.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), len, nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), len, w.data(), n);
  return fs::path(std::move(w));
}

std::string utf8_path(const fs::path& p) {
  const std::wstring& w = p.native();
  if (w.empty() || w.size() > 0x7FFFFFFF) return {};
  const int len = static_cast<int>(w.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), len, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), len, out.data(), n, nullptr, nullptr);
  return out;
}
std::vector<std::string> program_arguments(int argc, char** argv) {
  int n = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
  // If the wide command line cannot be split, argv is used as it stands, without conversion.
  if (!wide) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
  std::vector<std::string> out;
  // Entry 0 is the program's name. Each argument is copied, because the whole array is released by
  // the LocalFree below.
  for (int i = 1; i < n; ++i) out.push_back(utf8_path(fs::path(std::wstring(wide[i]))));
  LocalFree(wide);
  return out;
}

std::string environment_text(const char* name) {
  // fs::path serves here only as a carrier for the conversion to and from UTF-16; neither the name
  // nor the value has to be a path.
  const std::wstring wname = fs_path(name).native();
  const wchar_t* v = _wgetenv(wname.c_str());
  return v ? utf8_path(fs::path(std::wstring(v))) : std::string();
}
#else
fs::path fs_path(std::string_view utf8) { return fs::path(std::string(utf8)); }
std::string utf8_path(const fs::path& p) { return p.native(); }
std::vector<std::string> program_arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

std::string environment_text(const char* name) {
  const char* v = std::getenv(name);
  // getenv gives null for a variable that is not set, and a string must not be built from null.
  // Callers cannot tell an unset variable from an empty one.
  return v ? std::string(v) : std::string();
}
#endif

// Off Windows a backslash is an ordinary character in file names, but here it always counts as a
// separator and becomes a slash.
std::string native_path(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (is_path_separator(c)) c = kPathSeparator;
  return s;
}

bool is_full_path(std::string_view name) {
  if (!name.empty() && is_path_separator(name.front())) return true;
#ifdef _WIN32
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // The letter and colon are enough, without a separator after them, so "d:x" also counts as full.
  if (name.size() >= 2 && letter(name[0]) && name[1] == ':') return true;
#endif
  return false;
}

std::string path_join(std::string_view folder, std::string_view name) {
  if (folder.empty() || is_full_path(name)) return native_path(name);
  std::string out = native_path(folder);
  // out is not empty here, because an empty folder has already returned, so back() is valid.
  if (!is_path_separator(out.back())) out += kPathSeparator;
  out += native_path(name);
  return out;
}

std::string path_file_name(std::string_view path) {
  // The colon counts as a separator so that "c:BAZA.DBF" gives "BAZA.DBF". A path that ends in a
  // separator gives an empty name.
  std::size_t p = path.find_last_of("/\\:");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string path_without_ext(std::string_view path) {
  const auto slash = path.find_last_of("/\\:");
  const auto dot = path.find_last_of('.');
  // A dot before the last separator belongs to a folder, so "dir.old/BAZA" comes back whole.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string(path);
  return std::string(path.substr(0, dot));
}

namespace {
// toupper is defined only for unsigned char values and EOF; a byte of a Polish letter may be
// negative as a plain char, hence the cast.
char upper_char(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool same_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper_char(a[i]) != upper_char(b[i])) return false;
  return true;
}
}  // namespace

std::string with_ext(std::string_view name, std::string_view ext) {
  // The size test comes first because the subtraction would wrap for a name shorter than ext. The
  // extension is added, not exchanged: "baza.dbf" stays as it is, while "BAZA.TXT" becomes
  // "BAZA.TXT.DBF".
  if (name.size() >= ext.size() && same_ascii_nocase(name.substr(name.size() - ext.size()), ext))
    return std::string(name);
  return std::string(name) + std::string(ext);
}

std::string fun_pth(std::string_view folder) {
  std::string s = trim(folder);
  if (s.empty() || is_path_separator(s.back())) return s;
  const bool back = s.find('\\') != std::string::npos;
  const bool fwd = s.find('/') != std::string::npos;
  // A name that mixes both separators gets the native one, just like a name with none.
  s += back && !fwd ? '\\' : fwd && !back ? '/' : kPathSeparator;
  return s;
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  // With an error code the query does not throw for a missing or unreachable path; it answers
  // false. A folder is false too.
  return fs::is_regular_file(fs_path(path), ec);
}

std::string find_file_nocase(const std::string& path) {
  // The exact name is tried first, which saves reading the folder and lets it win over another
  // file that differs only in case.
  if (file_exists(path)) return path;
  const fs::path p = fs_path(path);
  fs::path dir = p.parent_path();
  // A bare name has no parent, so the current folder is searched. The result is joined to the
  // original parent, so "baza.dbf" gives "BAZA.DBF" without "./" in front.
  if (dir.empty()) dir = ".";
  const std::string want = utf8_path(p.filename());
  std::error_code ec;
  // A folder that cannot be opened sets ec and ends the loop at once, and the path is returned as
  // given.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (same_ascii_nocase(utf8_path(it->path().filename()), want) && it->is_regular_file(ec))
      return utf8_path(p.parent_path() / it->path().filename());
  }
  return path;
}

std::string home_folder() {
#ifdef _WIN32
  if (std::string h = environment_text("USERPROFILE"); !h.empty()) return h;
  return "c:\\";
#else
  // An empty HOME is treated like a missing one. The account's entry comes next, and the root is
  // the last resort.
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return "/";
#endif
}

#ifdef _WIN32
std::string known_folder(KnownFolder which) {
  int csidl = CSIDL_PERSONAL;
  switch (which) {
    case KnownFolder::documents: csidl = CSIDL_PERSONAL; break;
    case KnownFolder::user_data: csidl = CSIDL_LOCAL_APPDATA; break;
    case KnownFolder::machine_data: csidl = CSIDL_COMMON_APPDATA; break;
  }
  wchar_t buf[MAX_PATH + 1] = {};
  // SHGetFolderPathW needs a buffer of at least MAX_PATH characters. SHGFP_TYPE_CURRENT asks for
  // the folder's present place, so a Documents folder that was moved is followed.
  if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf) != S_OK || !buf[0]) return {};
  return utf8_path(fs::path(std::wstring(buf)));
}

namespace {
// A known folder, or the home folder when the system names none.
std::string known_or_home(KnownFolder which) {
  // An empty answer must not reach path_join, which would return the bare name and so a path
  // relative to the current folder.
  std::string f = known_folder(which);
  return f.empty() ? home_folder() : f;
}
}  // namespace

std::string default_has_folder() { return known_or_home(KnownFolder::documents); }
std::string default_ulm_pth() { return path_join(known_or_home(KnownFolder::documents), "dekrety"); }
std::string default_logs_folder() { return path_join(known_or_home(KnownFolder::user_data), "Kelmor-IRV\\logs"); }
std::string local_path(std::string_view text) { return native_path(text); }
#else
std::string known_folder(KnownFolder) { return {}; }

std::string default_has_folder() { return home_folder(); }
std::string default_ulm_pth() { return path_join(home_folder(), "dekrety"); }
std::string default_logs_folder() { return path_join(home_folder(), "kelmor/logs"); }

std::string local_path(std::string_view text) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Only a drive alone ("c:") or a drive followed by a separator is replaced; "c:x" is kept as a
  // name.
  if (text.size() >= 2 && letter(text[0]) && text[1] == ':' && (text.size() == 2 || is_path_separator(text[2]))) {
    // The leading separators are stripped because path_join would take "/x" for a full path and
    // drop the home folder: "D:/x" becomes "x" and then home/x.
    std::string_view rest = text.substr(2);
    while (!rest.empty() && is_path_separator(rest.front())) rest.remove_prefix(1);
    return rest.empty() ? home_folder() : path_join(home_folder(), rest);
  }
  return native_path(text);
}
#endif

std::string drive_root_of(std::string_view folder) {
#ifdef _WIN32
  // After this only the backslash has to be looked for.
  std::string f = native_path(folder);
  if (f.size() >= 2 && f[1] == ':') return f.substr(0, 2) + "\\";
  if (f.size() > 2 && f[0] == '\\' && f[1] == '\\') {
    // \\server\share\...
    std::size_t s1 = f.find('\\', 2);
    if (s1 == std::string::npos) return f + "\\";
    std::size_t s2 = f.find('\\', s1 + 1);
    // s1 ends the server name and s2 the share name, so everything below the share is cut off.
    return (s2 == std::string::npos ? f : f.substr(0, s2)) + "\\";
  }
  std::error_code ec;
  // A name with neither drive nor share lies on the current folder's drive. If that has no drive
  // letter or cannot be read, "c:\" is the answer.
  std::string cur = utf8_path(fs::current_path(ec));
  return cur.size() >= 2 && cur[1] == ':' ? cur.substr(0, 2) + "\\" : "c:\\";
#else
  std::error_code ec;
  // The name is made absolute and its "." and ".." parts are removed first, so that each
  // parent_path below is a real step up.
  fs::path p = fs::absolute(fs_path(native_path(folder.empty() ? "." : folder)), ec).lexically_normal();
  if (ec) return "/";
  // The nearest existing folder decides the file system.
  struct stat sb {};
  while (::stat(p.c_str(), &sb) != 0) {
    if (p == p.root_path() || !p.has_parent_path()) return "/";
    p = p.parent_path();
  }
  const dev_t dev = sb.st_dev;
  for (;;) {
    // The root is its own parent, so without this test the climb would never end.
    if (p == p.root_path()) return p.string();
    fs::path up = p.parent_path();
    struct stat ub {};
    // A different device number means that p is the mount point. A parent that cannot be examined
    // stops the climb in the same way.
    if (::stat(up.c_str(), &ub) != 0 || ub.st_dev != dev) {
      std::string s = p.string();
      while (s.size() > 1 && s.back() == '/') s.pop_back();
      return s;
    }
    p = up;
  }
#endif
}

}  // namespace irv
