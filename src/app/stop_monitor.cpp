#include "app/stop_monitor.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/paths.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace irv {
namespace fs = std::filesystem;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number as xBase reads text: leading blanks, a sign, digits; anything else stops it.
int leading_number(std::string_view s) {
  // "-1" gives -1, " 5" gives 5, "5x" gives 5 and "x5" gives 0. Callers pass at most two
  // characters, so v cannot overflow.
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    neg = s[i] == '-';
    ++i;
  }
  int v = 0;
  while (i < s.size() && is_digit(s[i])) v = v * 10 + (s[i++] - '0');
  return neg ? -v : v;
}

std::string path_in(const std::string& folder, const std::string& name) { return path_join(folder, name); }

}  // namespace

int stop_value_of_prefix(std::string_view first_two, long long file_size) {
  // The size is that of the whole file, not of the prefix, so a long file gives 0 even when it
  // begins with digits.
  if (file_size < 1 || file_size > 126) return 0;
  return leading_number(first_two.substr(0, 2));
}

int stop_value_of(std::string_view bytes) {
  return stop_value_of_prefix(bytes.substr(0, 2), static_cast<long long>(bytes.size()));
}

std::string stop_bytes(int value) {
  char buf[16];
  // The width of two pads with a blank, so going from "10" to " 9" also overwrites the old second
  // digit. Both writers rely on getting at least two bytes.
  std::snprintf(buf, sizeof buf, "%2d", value);
  std::string s(buf);
  return s.size() > 2 ? s.substr(0, 2) : s;
}

#ifdef _WIN32
int read_stop_value(const std::string& path) {
  int fd = _wopen(fs_path(path).c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) return kStopUnreadable;
  struct _stat64 sb {};
  long long size = _fstat64(fd, &sb) == 0 ? static_cast<long long>(sb.st_size) : 0;
  char buf[2] = {' ', ' '};
  int n = size >= 1 && size <= 126 ? _read(fd, buf, 2) : 0;
  _close(fd);
  // A failed read returns -1, which must become length 0 before the cast to an unsigned size.
  return stop_value_of_prefix(std::string_view(buf, n > 0 ? static_cast<std::size_t>(n) : 0), size);
}

bool write_stop_bytes(const std::string& path, int value) {
  int fd = _wopen(fs_path(path).c_str(), _O_RDWR | _O_BINARY);
  if (fd < 0) return false;
  const std::string b = stop_bytes(value);
  bool ok = _write(fd, b.data(), 2) == 2;
  // The flush stands left of && so that it runs even after a failed write; ok keeps the earlier
  // failure.
  ok = _commit(fd) == 0 && ok;
  _close(fd);
  return ok;
}
#else
int read_stop_value(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kStopUnreadable;
  struct stat sb {};
  const long long size = ::fstat(fd, &sb) == 0 ? static_cast<long long>(sb.st_size) : 0;
  char buf[2] = {' ', ' '};
  ssize_t n = 0;
  if (size >= 1 && size <= 126) n = ::pread(fd, buf, 2, 0);
  ::close(fd);
  return stop_value_of_prefix(std::string_view(buf, n > 0 ? static_cast<std::size_t>(n) : 0), size);
}

bool write_stop_bytes(const std::string& path, int value) {
  // No O_CREAT: the stop file is made and removed outside the program.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const std::string b = stop_bytes(value);
  bool ok = ::pwrite(fd, b.data(), 2, 0) == 2;
  // Flushed whether or not the write succeeded, with the earlier result kept in ok.
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  return ok;
}
#endif

std::string stop_status_text(long long seconds_left, long long minutes_left) {
  char secs[32];
  std::snprintf(secs, sizeof secs, "%8lld", seconds_left);
  return "Krótka przerwa techniczna, wyjdź z programu...  (pozostało minut: " + std::to_string(minutes_left) + ")   " +
         secs;
}

StopMonitor::StopMonitor(std::string system_code, std::string work_folder, std::string root_folder, const Clock& clock,
                         Prompts& prompts, ProgramEnd& end)
    : code_(std::move(system_code)), work_folder_(std::move(work_folder)), root_folder_(std::move(root_folder)),
      clock_(clock), prompts_(prompts), end_(end) {}

std::optional<std::string> StopMonitor::find_stop_file() const {
  // With an error code passed, a folder that cannot be reached counts as having no stop file
  // instead of throwing.
  std::error_code ec;
  const std::string here = path_in(work_folder_, file_name());
  if (fs::is_regular_file(fs_path(here), ec)) return here;
  if (!root_folder_.empty()) {
    const std::string root = path_in(root_folder_, file_name());
    if (fs::is_regular_file(fs_path(root), ec)) return root;
  }
  return std::nullopt;
}

bool StopMonitor::at_creation() {
  if (auto f = find_stop_file()) {
    value_read_ = read_stop_value(*f);
    // Refuses 1 and negatives. 0 passes and is left for the first tick to answer; kStopUnreadable,
    // being large, passes too.
    if (value_read_ < 2 && value_read_ != 0) {
      prompts_.message(kStopText, kStopTitleStart, kStopMessageMs, Icon::stop);
      closed_ = true;
      end_.end_program(1);
      return false;
    }
  }
  return true;
}

void StopMonitor::close_and_end() {
  // Set before the calls below, so a tick arriving while they run returns at once.
  closed_ = true;
  if (status_shown_) prompts_.clear_status();
  end_.end_program(0);
}

void StopMonitor::tick() {
  if (closed_) return;
  if (auto f = find_stop_file()) {
    const int n = read_stop_value(*f);
    value_read_ = n;
    const DateTime now = clock_.now();
    if (n < 0) {
      prompts_.message(kStopText, kStopTitleEnd, kStopMessageMs, Icon::stop);
      close_and_end();
      return;
    }
    if (n == 0) {
      // Without a countdown under way, nothing is planned yet: the next tick reads the 20 back and
      // starts the count.
      write_stop_bytes(*f, kStopDefaultMinutes);
    } else if (n >= 1 && n <= 98 && planned_end_.empty()) {
      // Taken once, while planned_end_ is empty. A different number typed into the file later does
      // not move the end; the countdown branch overwrites it.
      planned_end_ = now.add_seconds(60LL * n);
      interval_ms_ = kStopCountdownMs;
    } else if (!planned_end_.empty() && now >= planned_end_) {
      // The negative value makes other monitors that read this file end their programs, and makes
      // at_creation refuse new starts.
      write_stop_bytes(*f, -1);
      close_and_end();
      return;
    } else if (!planned_end_.empty()) {
      const long long s = planned_end_.to_epoch_seconds() - now.to_epoch_seconds();
      // With 295 s left, 325 / 60 gives 5; with 269 s, 299 / 60 gives 4; with 29 s, 59 / 60 gives
      // 0.
      const long long m = (s + 30) / 60;  // s > 0 here: half away from zero
      prompts_.status(stop_status_text(s, m));
      status_shown_ = true;
      interval_ms_ = kStopCountdownMs;
      // A 0 is not written, since a tick would take it for a new request and answer with 20. The
      // file thus stays at 1 for the last half minute, which at_creation refuses.
      if (m >= 1 && m <= 98 && m != n) write_stop_bytes(*f, static_cast<int>(m));
    }
  } else {
    // Removing the file calls the countdown off; a file that returns later starts a new one from
    // its own number.
    planned_end_ = DateTime();
    interval_ms_ = kStopIdleMs;
    // Only the monitor's own line is cleared: another window's status line is not ours to wipe.
    if (status_shown_) prompts_.clear_status();
    status_shown_ = false;
  }
  // Ticks that end the program return before this point.
  if (flush_all) flush_all();
}

}  // namespace irv
