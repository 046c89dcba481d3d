/*
 * Takes and releases an exclusive operating-system lock on a lock file, with one variant for
 * Windows and one for other systems. The public ways to lock all end in acquire, which opens the
 * file, asks for the lock and hands the open handle to `out` only once it is granted. Holding the
 * lock means keeping that handle open, so moving a FileLock moves the handle and unlock closes it.
 */
#include "common/file_lock.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "common/mem_file.h"

namespace irv {

std::string lock_file_for(const std::string& file_path) { return file_path + ".LCK"; }

FileLock::FileLock(FileLock&& o) noexcept {
#ifdef _WIN32
  handle_ = std::exchange(o.handle_, nullptr);
#else
  fd_ = std::exchange(o.fd_, -1);
#endif
}

FileLock& FileLock::operator=(FileLock&& o) noexcept {
  // Without this test a self-move would release the lock it is meant to keep.
  if (this != &o) {
    unlock();
#ifdef _WIN32
    handle_ = std::exchange(o.handle_, nullptr);
#else
    fd_ = std::exchange(o.fd_, -1);
#endif
  }
  return *this;
}

Status FileLock::lock(const std::string& lock_path, FileLock& out) { return acquire(lock_path, true, out); }
Status FileLock::try_lock(const std::string& lock_path, FileLock& out) { return acquire(lock_path, false, out); }

Status FileLock::lock_for(const std::string& lock_path, int timeout_ms, FileLock& out) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    Status s = try_lock(lock_path, out);
    // Only a taken lock is worth another try; other errors return at once. The clock is read after
    // the attempt, so a timeout of 0 still tries once.
    if (s.ok() || s.cond() != Cond::locked || std::chrono::steady_clock::now() >= end) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

#ifdef _WIN32

bool FileLock::held() const { return handle_ != nullptr; }

void FileLock::unlock() {
  if (!handle_) return;
  // The range must be the one acquire locked: one byte at offset 0.
  OVERLAPPED ov{};
  UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &ov);
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

Status FileLock::acquire(const std::string& lock_path, bool wait, FileLock& out) {
  const std::string ctx = "Blokada pliku " + lock_path;
  int n = MultiByteToWideChar(CP_UTF8, 0, lock_path.data(), static_cast<int>(lock_path.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, lock_path.data(), static_cast<int>(lock_path.size()), w.data(), n);
  // Full sharing lets other stations open the file too, so that they meet at the lock and not at a
  // failed open.
  HANDLE h =
      CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win_error_status(GetLastError(), ctx);
  OVERLAPPED ov{};
  DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (!LockFileEx(h, flags, 0, 1, 0, &ov)) {
    // Read before CloseHandle, which may change the last error.
    DWORD err = GetLastError();
    CloseHandle(h);
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING)
      return Status::Error(Cond::locked, ctx, "plik zablokowany przez inne stanowisko");
    return win_error_status(err, ctx);
  }
  // Reached only on success, so a failed attempt leaves the lock `out` already had. `out` must not
  // hold this same path when waiting: its old lock would block the new one.
  out.unlock();
  out.handle_ = h;
  return Status::Ok();
}

#else

bool FileLock::held() const { return fd_ >= 0; }

void FileLock::unlock() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor of the description drops its lock
  fd_ = -1;
}

Status FileLock::acquire(const std::string& lock_path, bool wait, FileLock& out) {
  const std::string ctx = "Blokada pliku " + lock_path;
  // O_CLOEXEC keeps the descriptor out of programs started by exec, where an inherited copy would
  // keep the lock alive. The write lock below needs a descriptor open for writing.
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno_status(errno, ctx);
  int rc;
  int err = 0;
#ifdef F_OFD_SETLKW
  // Open-file-description locks: owned by this open file, so another descriptor of the same file
  // closing elsewhere in the process does not drop them, and two FileLocks of one process
  // exclude each other. They are forwarded to network file systems like classic record locks.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  // A signal can interrupt the call before the lock is decided, so EINTR asks again. errno is
  // saved before close can change it.
  do {
    rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    err = errno;
  } while (rc != 0 && err == EINTR);
  const bool busy = rc != 0 && (err == EAGAIN || err == EACCES);
#else
  do {
    rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    err = errno;
  } while (rc != 0 && err == EINTR);
  const bool busy = rc != 0 && err == EWOULDBLOCK;
#endif
  if (rc != 0) {
    ::close(fd);
    if (busy) return Status::Error(Cond::locked, ctx, "plik zablokowany przez inne stanowisko");
    return errno_status(err, ctx);
  }
  // As on Windows, the previous lock of `out` goes only after the new one is granted.
  out.unlock();
  out.fd_ = fd;
  return Status::Ok();
}

#endif

}  // namespace irv
