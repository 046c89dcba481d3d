// An exclusive operating-system lock on a lock file, for work that several stations on one
// working folder must not interleave ("re-read NUM_PAR.MEM, take the next number, write it
// back"). The lock lives as long as the FileLock object; a crashed process loses it at once.
// Processes on one machine and on a network share exclude each other; so do two FileLock objects
// of one process (Linux: open-file-description locks; Windows: LockFileEx).
#pragma once

#include <string>

#include "common/status.h"

namespace irv {

// The lock file that guards `file_path`: the same name with ".LCK" appended ("NUM_PAR.MEM.LCK").
std::string lock_file_for(const std::string& file_path);

class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { unlock(); }
  FileLock(FileLock&& o) noexcept;
  FileLock& operator=(FileLock&& o) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock on `lock_path` (created when missing), waiting as long as it takes.
  static Status lock(const std::string& lock_path, FileLock& out);
  // Takes the lock when it is free at once; Cond::locked when another holder has it.
  static Status try_lock(const std::string& lock_path, FileLock& out);
  // Tries until `timeout_ms` have passed; Cond::locked when the lock stayed taken.
  static Status lock_for(const std::string& lock_path, int timeout_ms, FileLock& out);

  bool held() const;
  // Releases the lock; the lock file stays (removing it would race with the next holder).
  void unlock();

 private:
  static Status acquire(const std::string& lock_path, bool wait, FileLock& out);
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace irv
