// irvtool install: writes the installation file (company lines, office flag, general and special
// password) into the current folder from answers on standard input, one a line. The passwords
// are kept only as hashes and never shown, not even as typed at a terminal.
#include <filesystem>
#include <iostream>
#include <new>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include "common/codepage.h"
#include "common/installation.h"
#include "common/paths.h"
#include "tools/registry.h"

namespace irv::tools {
namespace {

// Asks for six answers in a fixed order, checks them and writes the installation file into the
// current folder. The arguments and an existing file are dealt with before the first question, so
// a refusal there consumes no input. Each line is checked for encoding and length as it is read,
// the password rules are applied once all six are in, and only then is the installation made and
// written. Bad arguments or answers end with 2, an existing file, lack of memory or a failed write
// with 1.
constexpr const char* kUsage = "[--force]";
constexpr std::size_t kGeneralLength = 4;  // the administrator's entry takes four characters
// Counted in bytes, after a trailing carriage return is dropped, so Polish letters use up two
// each.
constexpr std::size_t kMaxLine = 200;

// Steps from lead byte to lead byte. For "ł" (C5 82), C5 gives n = 2, 82 passes the continuation
// test and i moves on by 2. Control characters other than tab are refused too; an empty line is
// valid.
bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80                   ? 1
                    : (c >= 0xC2 && c <= 0xDF) ? 2
                    : (c >= 0xE0 && c <= 0xEF) ? 3
                    : (c >= 0xF0 && c <= 0xF4) ? 4
                                               : 0;
    // Also catches a sequence cut off by the end of the line, before the loop below would read
    // past it.
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    if (c < 0x20 && c != '\t') return false;
    i += n;
  }
  return true;
}

// Terminal echo off while a password is typed; restored on destruction.
class NoEcho {
 public:
  explicit NoEcho(bool active) {
#ifndef _WIN32
    if (active && ::tcgetattr(STDIN_FILENO, &old_) == 0) {
      termios t = old_;
      t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      // on_ is set only when the change took effect, so the destructor never writes back settings
      // that were not read.
      on_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
    }
#else
    (void)active;
#endif
  }
  ~NoEcho() {
#ifndef _WIN32
    if (on_) ::tcsetattr(STDIN_FILENO, TCSANOW, &old_);
#endif
  }
  // A copy would restore the terminal a second time, possibly while another password is being
  // typed.
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;

 private:
#ifndef _WIN32
  termios old_{};
#endif
  bool on_ = false;
};

struct Question {
  const char* label;
  bool secret;
};

// The order is the input format for scripts, and run_install picks answers by index: 0 to 2
// company lines, 3 office flag, 4 and 5 passwords. A new question must go at the end or those
// indexes must change.
const Question kQuestions[] = {
    {"pierwszy wiersz nazwy firmy", false}, {"drugi wiersz nazwy firmy", false},
    {"trzeci wiersz nazwy firmy", false},   {"tryb biura rachunkowego (1 - tak, inna odpowiedź - nie)", false},
    {"hasło ogólne (4 znaki)", true},       {"hasło specjalne okna poleceń", true},
};

int fail(Io& io, int code, const std::string& text) {
  io.err << "irvtool install: " << text << "\n";
  return code;
}

// A password must be typed the same way at every prompt: blanks at its ends would be lost to
// the eye and to the fields that trim.
std::string password_problem(const std::string& p, const char* which) {
  // Must come first: front() and back() need a non-empty string.
  if (p.empty()) return std::string(which) + " nie może być puste";
  if (p.front() == ' ' || p.back() == ' ' || p.front() == '\t' || p.back() == '\t')
    return std::string(which) + " nie może zaczynać się ani kończyć odstępem";
  return {};
}

int run_install(const std::vector<std::string>& args, Io& io) {
  bool force = false;
  for (const auto& a : args) {
    if (a == "--force")
      force = true;
    else
      return fail(io, 2, "nieznany argument \"" + a + "\"\nUżycie: irvtool install " + kUsage);
  }
  if (installation_exists("") && !force)
    return fail(
        io, 1,
        std::string("plik ") + kInstallationFile + " już istnieje w bieżącym folderze; aby go zastąpić, użyj --force");

#ifdef _WIN32
  const bool terminal = &io.in == &std::cin && _isatty(0) != 0;
#else
  // Prompts and echo control apply only when the command really reads a terminal; piped input or
  // another stream gets no prompts.
  const bool terminal = &io.in == &std::cin && ::isatty(STDIN_FILENO) == 1;
#endif
  std::string answers[std::size(kQuestions)];
  for (std::size_t i = 0; i < std::size(kQuestions); ++i) {
    const Question& q = kQuestions[i];
    if (terminal) io.err << q.label << ": " << std::flush;
    bool got;
    {
      // The inner block ends right after the read, so echo is back before any message or early
      // return.
      NoEcho quiet(terminal && q.secret);
      got = static_cast<bool>(std::getline(io.in, answers[i]));
    }
    // The Enter that ended the password was not echoed, so the cursor is still on the prompt's
    // line.
    if (terminal && q.secret) io.err << "\n";
    if (!got)
      return fail(io, 2,
                  "brak wiersza " + std::to_string(i + 1) + " (" + q.label + ") na wejściu; oczekiwano " +
                      std::to_string(std::size(kQuestions)) + " wierszy");
    std::string& a = answers[i];
    // getline removes only the line feed; without this, a file with CRLF endings would leave a
    // carriage return in the password.
    if (!a.empty() && a.back() == '\r') a.pop_back();
    // Say which line is wrong, never what a password line held.
    if (!valid_utf8(a))
      return fail(io, 2,
                  "wiersz " + std::to_string(i + 1) + " (" + q.label +
                      ") zawiera niedozwolone znaki (oczekiwano tekstu UTF-8)");
    if (a.size() > kMaxLine) return fail(io, 2, "wiersz " + std::to_string(i + 1) + " (" + q.label + ") jest za długi");
  }

  // Any answer but 1, blank included, means no office mode and is stored as an empty string.
  const std::string biuro = trim(answers[3]) == "1" ? "1" : "";
  if (std::string p = password_problem(answers[4], "hasło ogólne"); !p.empty()) return fail(io, 2, p);
  // Characters count here, not bytes: "żółw" is four characters in seven bytes.
  if (utf8_length(answers[4]) != kGeneralLength)
    return fail(io, 2, "hasło ogólne musi mieć dokładnie " + std::to_string(kGeneralLength) + " znaki");
  if (std::string p = password_problem(answers[5], "hasło specjalne"); !p.empty()) return fail(io, 2, p);

  Installation inst;
  try {
    // Company lines are trimmed, but passwords go in exactly as typed, since password_problem has
    // already refused blanks at their ends.
    inst = make_installation(trim(answers[0]), trim(answers[1]), trim(answers[2]), biuro, answers[4], answers[5]);
  } catch (const std::bad_alloc&) {
    return fail(io, 1, "brak pamięci do zabezpieczenia haseł");
  }
  Status s = write_installation("", inst);
  if (!s.ok()) return fail(io, 1, "nie można zapisać pliku " + std::string(kInstallationFile) + ": " + s.to_string());

  std::error_code ec;
  // The error_code form does not throw on failure; the file is already written by then, and only
  // the folder name in the message would be missing.
  const std::string here = utf8_path(std::filesystem::current_path(ec));
  io.out << "Zapisano plik " << kInstallationFile << " w folderze " << here << " ("
         << (biuro == "1" ? "biuro rachunkowe" : "firma") << "; hasła zapisano wyłącznie w postaci skrótu).\n";
  return 0;
}

// Initialising this constant adds the command to the registry during static initialisation;
// nothing here calls run_install directly.
const bool registered =
    register_command({"install", kUsage,
                      "Zapisuje plik instalacji IRV_INST.MEM w bieżącym folderze; ze standardowego wejścia czyta "
                      "po jednym wierszu: trzy wiersze nazwy firmy, tryb biura (1), hasło ogólne, hasło specjalne",
                      &run_install});

}  // namespace
}  // namespace irv::tools
