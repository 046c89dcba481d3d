/*
 * Turns records of named values into text and back, and moves that text to and from disk. Reading
 * goes from read_mem_file through parse_mem, which splits the lines and hands what follows the
 * equals sign to parse_value; the caller's record is replaced after the last line has passed.
 * Writing goes from write_mem_file through format_mem and quote to write_file_atomically. The two
 * directions mirror each other, so a change to what quote or format_mem writes needs its match in
 * the parser. The file access exists twice, for Windows and for POSIX.
 */
#include "common/mem_file.h"
#include "common/paths.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/paths.h"

namespace irv {

const char* mem_type_name(MemType t) {
  switch (t) {
    case MemType::text: return "tekst";
    case MemType::number: return "liczba";
    case MemType::logical: return "wartość logiczna";
    case MemType::date: return "data";
  }
  // Reached only by a value outside the enumeration.
  return "?";
}

// Members of the other types keep their defaults. The defaulted operator== compares every member,
// so a leftover in an unused one would make equal values differ.
MemValue MemValue::of_text(std::string s) {
  MemValue v;
  v.type = MemType::text;
  v.text = std::move(s);
  return v;
}
MemValue MemValue::of_number(Decimal d) {
  MemValue v;
  v.type = MemType::number;
  v.number = d;
  return v;
}
MemValue MemValue::of_logical(bool b) {
  MemValue v;
  v.type = MemType::logical;
  v.logical = b;
  return v;
}
MemValue MemValue::of_date(Date d) {
  MemValue v;
  v.type = MemType::date;
  v.date = d;
  return v;
}

// Strips the decimal places one at a time, and each must be zero: 12.00 is 1200 units at scale 2
// and becomes 120, then 12; 12.50 is 1250 units, becomes 125 and stops at the 5.
std::optional<std::int64_t> MemValue::as_int() const {
  if (type != MemType::number) return std::nullopt;
  std::int64_t u = number.units();
  for (int i = 0; i < number.scale(); ++i) {
    if (u % 10 != 0) return std::nullopt;
    u /= 10;
  }
  return u;
}

namespace {

// Handles ASCII letters and ignores the locale, so names compare alike whatever the system
// language.
char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_name(std::string_view n) {
  std::string s(n);
  for (char& c : s) c = lower_ascii(c);
  return s;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

// Upper case is demanded, not converted, and a digit may come first, unlike in is_mem_name.
bool is_kind(std::string_view k) {
  if (k.empty() || k.size() > 64) return false;
  for (char c : k)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Length of the valid UTF-8 sequence starting at s[i] (2 to 4 bytes), 0 when there is none.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  std::size_t n;
  char32_t cp;
  // C0 and C1 could only begin overlong forms, and bytes above F4 would pass U+10FFFF, so none of
  // them counts as a lead byte.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07u;
  } else
    return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 2, grows to hex 82 and ends as hex
    // 20AC, the euro sign.
    cp = (cp << 6) | (b(i + k) & 0x3Fu);
  }
  // Refuses overlong forms, which spell a character in more bytes than it needs (E0 80 80 yields
  // 0), and values past the Unicode range.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  // Surrogates belong to UTF-16 and are not valid in UTF-8.
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return n;
}

const char kHex[] = "0123456789ABCDEF";

// Text in double quotes. Valid UTF-8 is written as it stands, so that the file reads naturally;
// control characters and stray bytes are escaped, so that any bytes come back unchanged.
void quote(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // A bare quote would end the text early when it is read back, and a bare backslash would start
    // an escape.
    if (c == '"') {
      out += "\\\"";
      ++i;
    } else if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c == '\n') {
      out += "\\n";
      ++i;
    } else if (c == '\r') {
      out += "\\r";
      ++i;
    } else if (c == '\t') {
      out += "\\t";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      // Byte 1F becomes \x1F, with two digits even for small values, so that a digit following in
      // the text is not drawn into the escape. A NUL takes this way too, since parse_mem refuses a
      // raw one.
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (std::size_t n = utf8_sequence(s, i); n > 0) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      // A byte that starts no valid sequence is escaped alone and the scan resumes at the next
      // one, so valid characters after it stay readable.
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
    }
  }
  out += '"';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The carriage return is dropped at the end so that files with Windows line ends parse.
std::string_view trim_ws(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Parses one value; the whole of `s` must be the value. Empty text on success, else the reason.
std::string parse_value(std::string_view s, MemValue& v) {
  if (s.empty()) return "brak wartości";
  if (s.front() == '"') {
    std::string text;
    std::size_t i = 1;
    for (;;) {
      if (i >= s.size()) return "tekst bez cudzysłowu zamykającego";
      char c = s[i];
      if (c == '"') {
        ++i;
        break;
      }
      if (c == '\\') {
        if (i + 1 >= s.size()) return "niedokończona sekwencja \\";
        char e = s[i + 1];
        switch (e) {
          case '"':
            text += '"';
            i += 2;
            break;
          case '\\':
            text += '\\';
            i += 2;
            break;
          case 'n':
            text += '\n';
            i += 2;
            break;
          case 'r':
            text += '\r';
            i += 2;
            break;
          case 't':
            text += '\t';
            i += 2;
            break;
          case 'x': {
            // The second digit sits at i + 3, so that index must lie inside the text before either
            // digit is looked at.
            int h = i + 3 < s.size() ? hex_digit(s[i + 2]) : -1;
            int l = i + 3 < s.size() ? hex_digit(s[i + 3]) : -1;
            if (h < 0 || l < 0) return "błędna sekwencja \\x";
            text += static_cast<char>(h * 16 + l);
            i += 4;
            break;
          }
          default: return std::string("nieznana sekwencja \\") + e;
        }
        continue;
      }
      // A raw tab is refused as well; quote writes it as \t.
      if (static_cast<unsigned char>(c) < 0x20) return "znak sterujący w tekście";
      text += c;
      ++i;
    }
    // Nothing may follow the closing quote, not even a # remark.
    if (i != s.size()) return "znaki po tekście w cudzysłowie";
    v = MemValue::of_text(std::move(text));
    return {};
  }
  if (s.front() == '{') {
    // A lone { fails here, which keeps s.size() - 2 below from going under zero.
    if (s.back() != '}') return "data bez nawiasu zamykającego";
    std::string_view in = trim_ws(s.substr(1, s.size() - 2));
    // Braces with nothing or only blanks between them stand for the empty date.
    if (in.empty()) {
      v = MemValue::of_date(Date());
      return {};
    }
    // Exactly year.month.day with four, two and two digits.
    bool shape = in.size() == 10 && in[4] == '.' && in[7] == '.';
    for (std::size_t k = 0; shape && k < in.size(); ++k)
      if (k != 4 && k != 7 && !std::isdigit(static_cast<unsigned char>(in[k]))) shape = false;
    // The shape is settled first, so Date::parse is not asked about other spellings: 2024.3.5 has
    // 8 characters and is refused.
    auto d = shape ? Date::parse(in) : std::nullopt;
    if (!d || d->empty()) return "błędna data";
    v = MemValue::of_date(*d);
    return {};
  }
  std::string low = lower_name(s);
  if (low == ".t." || low == "true") {
    v = MemValue::of_logical(true);
    return {};
  }
  if (low == ".f." || low == "false") {
    v = MemValue::of_logical(false);
    return {};
  }
  // Number: optional minus, digits, optionally a point and digits.
  std::size_t i = 0;
  if (s[i] == '-') ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    ++i;
    ++int_digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      ++i;
      ++frac_digits;
    }
    if (frac_digits == 0) return "błędna liczba";
  }
  // .5 and -.5 end here for want of a digit before the point, and +5 because of its plus sign; 5.
  // was refused above.
  if (i != s.size() || int_digits == 0) return "nieznany rodzaj wartości";
  // Leading zeros count too, so 0012.50 has 6 digits. Any 18 digits fit a signed 64-bit integer,
  // whose maximum has 19.
  if (int_digits + frac_digits > 18) return "za długa liczba";
  auto d = Decimal::parse(s);
  if (!d) return "błędna liczba";
  v = MemValue::of_number(*d);
  return {};
}

Status bad(std::string_view label, std::size_t line, const std::string& why) {
  std::string detail = "Plik " + std::string(label) + " jest uszkodzony lub nie jest plikiem ustawień";
  if (line > 0) detail += " (wiersz " + std::to_string(line) + ")";
  detail += ": " + why;
  return Status::Error(Cond::bad_format, "Odczyt pliku " + std::string(label), detail);
}

}  // namespace

// The number must be saved right after the failing call, because later calls, close among them,
// may overwrite errno. Errors without a condition of their own stay io_error; a full disk and a
// folder differ there in the wording alone.
Status errno_status(int err, std::string context) {
  Cond c = Cond::io_error;
  std::string what;
  switch (err) {
    case ENOENT:
      c = Cond::not_found;
      what = "brak pliku lub folderu";
      break;
    case ENOTDIR:
      c = Cond::not_found;
      what = "brak folderu";
      break;
    case EACCES:
    case EPERM:
      c = Cond::access_denied;
      what = "brak uprawnień";
      break;
    case EROFS:
      c = Cond::read_only;
      what = "dysk tylko do odczytu";
      break;
    case ENOSPC: what = "brak miejsca na dysku"; break;
    case EISDIR: what = "to folder, nie plik"; break;
    case EEXIST:
      c = Cond::exists;
      what = "plik już istnieje";
      break;
    default: what = "błąd systemu nr " + std::to_string(err) + " (" + std::strerror(err) + ")"; break;
  }
  return Status::Error(c, std::move(context), what);
}

#ifdef _WIN32
// Sharing and lock violations become in_use, so that a caller can tell a busy file from a
// forbidden one.
Status win_error_status(unsigned long err, std::string context) {
  Cond c = Cond::io_error;
  std::string what;
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      c = Cond::not_found;
      what = "brak pliku lub folderu";
      break;
    case ERROR_ACCESS_DENIED:
      c = Cond::access_denied;
      what = "brak uprawnień";
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      c = Cond::in_use;
      what = "plik używany przez inny program";
      break;
    case ERROR_WRITE_PROTECT:
      c = Cond::read_only;
      what = "dysk tylko do odczytu";
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: what = "brak miejsca na dysku"; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      c = Cond::exists;
      what = "plik już istnieje";
      break;
    default: what = "błąd systemu nr " + std::to_string(err); break;
  }
  return Status::Error(c, std::move(context), what);
}
#endif

bool is_mem_name(std::string_view n) {
  if (n.empty() || n.size() > 64) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(n.front())) return false;
  for (char c : n)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

// The pointer leads into entries, so it must not be used after set has appended a variable or the
// record is gone.
const MemValue* MemRecord::find(std::string_view name) const {
  for (const auto& e : entries)
    if (same_name(e.name, name)) return &e.value;
  return nullptr;
}

// A replaced variable keeps its place and its stored name; a new one goes to the end in lower
// case. The file therefore lists variables in the order in which they were first set.
void MemRecord::set(std::string_view name, MemValue v) {
  for (auto& e : entries)
    if (same_name(e.name, name)) {
      e.value = std::move(v);
      return;
    }
  entries.push_back({lower_name(name), std::move(v)});
}

// Entries go out in stored order, one to a line. quote turns line breaks into escapes, so a text
// cannot spill over into a second line.
std::string format_mem(const MemRecord& rec) {
  std::string out = std::string(kMemMagic) + " " + std::to_string(kMemVersion) + " " + rec.kind + "\n";
  for (const auto& e : rec.entries) {
    out += e.name;
    out += " = ";
    const MemValue& v = e.value;
    switch (v.type) {
      case MemType::text: quote(out, v.text); break;
      case MemType::number: out += v.number.to_string(); break;
      case MemType::logical: out += v.logical ? ".T." : ".F."; break;
      case MemType::date: out += "{" + v.date.to_text() + "}"; break;
    }
    out += '\n';
  }
  return out;
}

Status parse_mem(std::string_view text, std::string_view expected_kind, std::string_view label, MemRecord& out) {
  // The POSIX reader stops soon after passing the limit and relies on this test to refuse what it
  // has gathered.
  if (text.size() > kMemMaxBytes) return bad(label, 0, "plik jest za duży");
  if (text.find('\0') != std::string_view::npos) return bad(label, 0, "plik zawiera znaki binarne");
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a BOM an editor may add

  MemRecord rec;
  std::size_t line_no = 0;
  bool header = false;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    // Without a line break nl is npos and substr takes the rest, so a last line that lacks one is
    // read as well.
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++line_no;
    line = trim_ws(line);
    if (!header) {
      // "KELMOR-MEM 1 KIND", words separated by blanks.
      std::string_view magic(kMemMagic);
      // The header must be the very first line, with no blank or # line before it. The size test
      // has to precede the index, which would otherwise run past a line that holds the magic word
      // alone.
      if (line.substr(0, magic.size()) != magic || line.size() == magic.size() || line[magic.size()] != ' ')
        return bad(label, line_no, "brak nagłówka " + std::string(kMemMagic));
      std::string_view rest = trim_ws(line.substr(magic.size()));
      std::size_t sp = rest.find(' ');
      if (sp == std::string_view::npos) return bad(label, line_no, "niepełny nagłówek");
      // For KELMOR-MEM 1 IRV_INST the rest is "1 IRV_INST", so sp is 1, ver is "1" and kind is
      // "IRV_INST".
      std::string_view ver = rest.substr(0, sp);
      std::string_view kind = trim_ws(rest.substr(sp));
      // Compared as text, so 01 counts as another version.
      if (ver != std::to_string(kMemVersion))
        return bad(label, line_no, "nieobsługiwana wersja formatu " + std::string(ver));
      if (!is_kind(kind)) return bad(label, line_no, "błędny rodzaj pliku");
      if (!expected_kind.empty() && kind != expected_kind)
        return bad(label, line_no,
                   "to plik rodzaju " + std::string(kind) + ", oczekiwano " + std::string(expected_kind));
      rec.kind = std::string(kind);
      header = true;
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    // The first equals sign divides the line; later ones belong to the value, and a name cannot
    // contain one.
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return bad(label, line_no, "brak znaku =");
    std::string_view name = trim_ws(line.substr(0, eq));
    if (!is_mem_name(name)) return bad(label, line_no, "błędna nazwa zmiennej");
    // find ignores letter case, so Line_Adr1 after line_adr1 is a repetition.
    if (rec.find(name)) return bad(label, line_no, "zmienna " + lower_name(name) + " podana dwa razy");
    MemValue v;
    std::string why = parse_value(trim_ws(line.substr(eq + 1)), v);
    if (!why.empty()) return bad(label, line_no, lower_name(name) + ": " + why);
    rec.entries.push_back({lower_name(name), std::move(v)});
  }
  // Reached without a header only when there was no line at all: a file of zero bytes or of a BOM
  // alone.
  if (!header) return bad(label, 0, "plik jest pusty");
  out = std::move(rec);
  return Status::Ok();
}

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& s) { return fs_path(s).native(); }

}  // namespace

Status read_mem_file(const std::string& path, std::string_view expected_kind, MemRecord& out) {
  const std::string label = path_file_name(path);
  // The sharing flags let other processes write, rename or delete the file while it is being read.
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Saved first, because GetFileAttributesW may replace the last error.
    const DWORD err = GetLastError();
    // A folder opens as "access denied": it is simply not a settings file.
    const DWORD attr = GetFileAttributesW(wide(path).c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return bad(label, 0, "to folder, nie plik");
    return win_error_status(err, "Odczyt pliku " + path);
  }
  LARGE_INTEGER size{};
  std::string text;
  bool ok = GetFileSizeEx(h, &size) != 0;
  // Tested before the buffer is sized, which also keeps the length within a DWORD for ReadFile.
  if (ok && size.QuadPart > static_cast<LONGLONG>(kMemMaxBytes)) {
    CloseHandle(h);
    return bad(label, 0, "plik jest za duży");
  }
  if (ok) {
    text.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    ok = ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &got, nullptr) != 0;
    // Cut to the bytes that arrived, in case the file shrank after its size was taken.
    text.resize(got);
  }
  // Taken before CloseHandle, which may overwrite it.
  DWORD err = GetLastError();
  CloseHandle(h);
  if (!ok) return win_error_status(err, "Odczyt pliku " + path);
  return parse_mem(text, expected_kind, label, out);
}

Status write_file_atomically(const std::string& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  const std::string tmp =
      path + ".~" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(counter++) + ".tmp";
  const std::string ctx = "Zapis pliku " + path;
  // CREATE_NEW refuses a name already in use: stations sharing a folder can have equal process
  // numbers, and one must not write into the other's temporary file.
  HANDLE h = CreateFileW(wide(tmp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win_error_status(GetLastError(), ctx);
  DWORD put = 0;
  // Flushed before the rename, so that the final name is not given to data still waiting in the
  // cache.
  bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) != 0 && put == bytes.size() &&
            FlushFileBuffers(h) != 0;
  DWORD err = GetLastError();
  CloseHandle(h);
  if (ok) {
    // A reader holding the old file open can make the replacement fail for a moment.
    for (int attempt = 0; attempt < 20; ++attempt) {
      ok = MoveFileExW(wide(tmp).c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      if (ok) break;
      err = GetLastError();
      // Other errors would not pass by waiting. Twenty attempts with 50 ms after each add up to
      // about a second.
      if (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION) break;
      Sleep(50);
    }
  }
  if (!ok) {
    DeleteFileW(wide(tmp).c_str());
    return win_error_status(err, ctx);
  }
  return Status::Ok();
}

#else

Status read_mem_file(const std::string& path, std::string_view expected_kind, MemRecord& out) {
  const std::string label = path_file_name(path);
  // Built before the open, so that no allocation comes between a failure and the reading of errno.
  const std::string ctx = "Odczyt pliku " + path;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno_status(errno, ctx);
  struct stat sb {};
  if (::fstat(fd, &sb) != 0) {
    int e = errno;
    ::close(fd);
    return errno_status(e, ctx);
  }
  // Opening a folder for reading succeeds on POSIX, so it has to be caught here to be reported as
  // bad_format, as on Windows.
  if (S_ISDIR(sb.st_mode)) {
    ::close(fd);
    return bad(label, 0, "to folder, nie plik");
  }
  // Read one byte more than the limit, so that a file growing under us is still refused.
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal interrupted the call before any data came, so it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      return errno_status(e, ctx);
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > kMemMaxBytes) break;
  }
  ::close(fd);
  return parse_mem(text, expected_kind, label, out);
}

namespace {

// write may take fewer bytes than offered, so the loop goes on with the rest. On false the caller
// reads the reason from errno; a result of zero sets none, hence EIO.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Status write_file_atomically(const std::string& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  const std::string ctx = "Zapis pliku " + path;
  std::size_t slash = path.find_last_of('/');
  // IRV_INST.MEM gives ".", /IRV_INST.MEM gives "/" and /dane/IRV_INST.MEM gives "/dane".
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  // Beside the target, so that the rename stays within one file system; hidden, so that nobody
  // takes it for a settings file.
  const std::string tmp = folder + "/." + path_file_name(path) + "." + std::to_string(::getpid()) + "." +
                          std::to_string(counter++) + ".tmp";
  // O_EXCL makes the open fail on an existing name, so another writer's temporary file is not
  // overwritten.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno_status(errno, ctx);
  // The new file keeps the permissions of the one it replaces (a folder shared by a group).
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) (void)::fchmod(fd, old.st_mode & 07777);
  // The flush must precede the rename; otherwise a crash could leave the final name on a file
  // whose data had not reached the disk.
  bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
  // Saved before close can change it; it matters only when ok is false.
  int e = errno;
  // close can report a delayed write error, for instance on a network file system, and then the
  // old file must stay.
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return errno_status(e, ctx);
  }
  // Make the rename itself durable.
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new content is already in place under its name, so a failure from here on is not reported.
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
  return Status::Ok();
}

#endif

Status write_mem_file(const std::string& path, const MemRecord& rec) {
  // What could not be read back is never written.
  bool valid = is_kind(rec.kind);
  // Each name is compared with those before it, ignoring case, because parse_mem would refuse a
  // file that repeats one.
  for (std::size_t i = 0; valid && i < rec.entries.size(); ++i) {
    valid = is_mem_name(rec.entries[i].name);
    for (std::size_t k = 0; valid && k < i; ++k) valid = !same_name(rec.entries[k].name, rec.entries[i].name);
  }
  if (!valid)
    return Status::Error(Cond::invalid_argument, "Zapis pliku " + path, "błędny rodzaj pliku lub nazwa zmiennej");
  return write_file_atomically(path, format_mem(rec));
}

int remove_left_temporaries(const std::string& folder, int min_age_seconds) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int removed = 0;
  const auto now = fs::file_time_type::clock::now();
  // A folder that cannot be opened sets ec at once, and the answer is 0.
  for (fs::directory_iterator it(fs_path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = utf8_path(it->path().filename());
    // For IRV_INST.MEM the leftovers look like .IRV_INST.MEM.4711.0.tmp or
    // IRV_INST.MEM.~4711_0.tmp. Both forms match on either system, so a shared folder can be swept
    // from both. Temporaries of targets without an upper-case .MEM ending are left alone.
    const bool ours =
        name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0 &&
        ((name[0] == '.' && name.find(".MEM.") != std::string::npos) || name.find(".MEM.~") != std::string::npos);
    // continue leads to increment(ec), which sets ec anew, so trouble with one file does not end
    // the sweep.
    if (!ours || !it->is_regular_file(ec)) continue;
    const auto written = fs::last_write_time(it->path(), ec);
    // A write time in the future gives a negative age, which counts as too young, and the file
    // stays.
    if (ec || now - written < std::chrono::seconds(min_age_seconds)) continue;
    if (fs::remove(it->path(), ec)) ++removed;
  }
  return removed;
}

}  // namespace irv
