/*
 * Carries out the engine's file operations on POSIX descriptors, can wrap them in a layer that
 * injects failures for tests, and builds crash-proof file replacement on top. An Env opens a File,
 * and reads, writes and locks then go through that File. With FaultEnv a counted call first passes
 * tick(), which may refuse it or end the process, and only then reaches the base object. The
 * counters, the record of a full disk and the table of open files belong to FaultEnv and are
 * shared by its files. The replacing helpers know only Env and File, so they run over either; they
 * force data before a rename and the folder after it.
 */
#include "engine/file_layer.h"

#include <cstdlib>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/mem_file.h"
#include "common/paths.h"

namespace irv::data {

namespace {

#ifndef _WIN32

// Owns the descriptor: the destructor closes it, and closing the last descriptor of an open file
// also drops its open-file-description locks.
class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }

  Status read_at(std::uint64_t offset, std::size_t n, char* buf, std::size_t& got) override {
    got = 0;
    // pread may return fewer bytes than asked, so the loop goes on until n are read or the file
    // ends. The end is not an error: 100 bytes asked at offset 4050 of a 4096-byte file give got =
    // 46 and Ok. After a failure `got` still counts what was read before it.
    while (got < n) {
      ssize_t r = ::pread(fd_, buf + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return errno_status(errno, "odczyt pliku " + path_);
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    return Status::Ok();
  }

  Status write_at(std::uint64_t offset, const char* buf, std::size_t n) override {
    std::size_t done = 0;
    // A partial write continues where it stopped. On an error the bytes already written stay in
    // the file, so a failed write may have changed part of the range.
    while (done < n) {
      ssize_t r = ::pwrite(fd_, buf + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return errno_status(errno, "zapis pliku " + path_);
      done += static_cast<std::size_t>(r);
    }
    return Status::Ok();
  }

  Status size(std::uint64_t& out) override {
    struct stat sb {};
    if (::fstat(fd_, &sb) != 0) return errno_status(errno, "rozmiar pliku " + path_);
    out = static_cast<std::uint64_t>(sb.st_size);
    return Status::Ok();
  }

  Status truncate(std::uint64_t size) override {
    // ftruncate also lengthens: a size beyond the end adds zero bytes.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return errno_status(errno, "skrócenie pliku " + path_);
    return Status::Ok();
  }

  Status sync() override {
    // The data and what is needed to read it back (the size of a longer file); times of access
    // and change are not worth a second write.
    if (::fdatasync(fd_) != 0) return errno_status(errno, "zapis na dysk pliku " + path_);
    return Status::Ok();
  }

  Status try_lock(std::uint64_t offset, std::uint64_t len, LockKind kind) override {
    struct flock fl {};
    // The system grants F_WRLCK only on a descriptor open for writing, so an exclusive lock on a
    // read_only file ends in the errno_status branch and not as Cond::locked.
    fl.l_type = kind == LockKind::shared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    // To fcntl a length of 0 means up to the end of the file, however far it grows.
    fl.l_len = static_cast<off_t>(len);
    fl.l_pid = 0;  // required by open-file-description locks
    for (;;) {
      if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return Status::Ok();
      if (errno == EINTR) continue;
      // POSIX lets a system report a conflicting lock with either code; both become Cond::locked,
      // so that a caller can tell a busy range from a real failure.
      if (errno == EAGAIN || errno == EACCES)
        return Status::Error(Cond::locked, "blokada w pliku " + path_, "zajęte przez inne stanowisko");
      return errno_status(errno, "blokada w pliku " + path_);
    }
  }

  void unlock(std::uint64_t offset, std::uint64_t len) override {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(len);
    fl.l_pid = 0;
    while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {}
  }

  // F_OFD_GETLK takes no lock; it asks whether an exclusive one could be placed, so shared locks
  // of others count too. On a conflict the system overwrites `fl` with the lock in the way;
  // otherwise it changes only l_type, and held_offset and held_len merely repeat the range asked
  // about. The answer may be out of date as soon as it is returned.
  Status probe_lock(std::uint64_t offset, std::uint64_t len, bool& held, std::uint64_t& held_offset,
                    std::uint64_t& held_len) override {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(len);
    fl.l_pid = 0;
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return errno_status(errno, "sprawdzenie blokady w pliku " + path_);
    held = fl.l_type != F_UNLCK;
    held_offset = static_cast<std::uint64_t>(fl.l_start);
    held_len = static_cast<std::uint64_t>(fl.l_len);
    return Status::Ok();
  }

  const std::string& path() const override { return path_; }

 private:
  int fd_;
  std::string path_;
};

class PosixEnv final : public Env {
 public:
  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::read_only: flags |= O_RDONLY; break;
      case OpenMode::read_write: flags |= O_RDWR; break;
      case OpenMode::create_new: flags |= O_RDWR | O_CREAT | O_EXCL; break;
      case OpenMode::create_trunc: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return errno_status(errno, "otwarcie pliku " + path);
    struct stat sb {};
    // Opening a folder with O_RDONLY succeeds, so the kind of file is checked here, on the
    // descriptor itself, since the path could meanwhile name something else.
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
      ::close(fd);
      return Status::Error(Cond::bad_format, "otwarcie pliku " + path, "to nie jest zwykły plik");
    }
    out = std::make_unique<PosixFile>(fd, path);
    return Status::Ok();
  }
  Status remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return errno_status(errno, "usunięcie pliku " + path);
    return Status::Ok();
  }
  Status rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return errno_status(errno, "zmiana nazwy pliku " + from);
    return Status::Ok();
  }
  bool exists(const std::string& path) override {
    struct stat sb {};
    return ::stat(path.c_str(), &sb) == 0;
  }
  Status sync_folder(const std::string& folder) override {
    const std::string ctx = "zapis na dysk folderu " + folder;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno_status(errno, ctx);
    int r = 0;
    while ((r = ::fsync(fd)) != 0 && errno == EINTR) {}
    // Saved at once because close() may change errno.
    const int e = errno;
    ::close(fd);
    // A file system that cannot force a folder (some network shares) keeps its names as it can.
    if (r != 0 && e != EINVAL && e != ENOTSUP) return errno_status(e, ctx);
    return Status::Ok();
  }
};

#endif

// A file whose operations count against its FaultEnv.
class FaultFile final : public File {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<File> base, std::shared_ptr<FaultEnv::OpenCount> open)
      : env_(env), base_(std::move(base)), open_(std::move(open)) {
    // Files are counted only if windows_rules was on when they were opened. The key is kept, so
    // that the destructor finds the same entry even if the current folder has changed.
    if (open_) {
      key_ = FaultEnv::key_of(base_->path());
      ++(*open_)[key_];
    }
  }
  // Touches only the shared table and not env_, which may be gone by now. An entry that drops to
  // zero must be erased, because refuse_if_open looks only at whether the key is present.
  ~FaultFile() override {
    if (!open_) return;
    auto it = open_->find(key_);
    if (it != open_->end() && --it->second <= 0) open_->erase(it);
  }
  Status read_at(std::uint64_t offset, std::size_t n, char* buf, std::size_t& got) override {
    got = 0;
    Status s = env_->tick("odczyt", path());
    if (!s.ok()) return s;
    return base_->read_at(offset, n, buf, got);
  }
  Status write_at(std::uint64_t offset, const char* buf, std::size_t n) override {
    Status s = env_->tick("zapis", path(), true);
    if (!s.ok()) return s;
    // The size is asked of the base file, so this check does not count as an operation and shift
    // the number at which a test's failure falls. It comes after tick(), which has already counted
    // this write as a change.
    std::uint64_t size = 0;
    if (base_->size(size).ok() && env_->full_refuses(path(), offset, n, size))
      return Status::Error(Cond::io_error, "zapis " + path(), "brak miejsca na dysku (w teście)");
    return base_->write_at(offset, buf, n);
  }
  Status size(std::uint64_t& out) override {
    Status s = env_->tick("rozmiar", path());
    if (!s.ok()) return s;
    return base_->size(out);
  }
  Status truncate(std::uint64_t size) override {
    Status s = env_->tick("skrócenie", path(), true);
    if (!s.ok()) return s;
    return base_->truncate(size);
  }
  Status sync() override {
    Status s = env_->tick("zapis na dysk", path(), true);
    if (!s.ok()) return s;
    return base_->sync();
  }
  Status try_lock(std::uint64_t offset, std::uint64_t len, LockKind kind) override {
    Status s = env_->tick("blokada", path());
    if (!s.ok()) return s;
    return base_->try_lock(offset, len, kind);
  }
  void unlock(std::uint64_t offset, std::uint64_t len) override { base_->unlock(offset, len); }
  Status probe_lock(std::uint64_t offset, std::uint64_t len, bool& held, std::uint64_t& held_offset,
                    std::uint64_t& held_len) override {
    Status s = env_->tick("sprawdzenie blokady", path());
    if (!s.ok()) return s;
    return base_->probe_lock(offset, len, held, held_offset, held_len);
  }
  const std::string& path() const override { return base_->path(); }

 private:
  FaultEnv* env_;
  std::unique_ptr<File> base_;
  std::shared_ptr<FaultEnv::OpenCount> open_;
  std::string key_;
};

}  // namespace

#ifndef _WIN32
// On Windows the system's Env lives in file_layer_win.cpp.
Env* Env::posix() {
  // Built at the first call, so it is ready even when the constructor of another file's global
  // asks for it.
  static PosixEnv env;
  return &env;
}
#endif

// Counts the operation before it is done, so a kill or an injected failure leaves the file as it
// was before that operation. The kill is decided first and wins when both fall on the same
// operation.
Status FaultEnv::tick(const char* what, const std::string& path, bool change) {
  const std::lock_guard<std::mutex> hold(tick_mutex_);
  ++count_;
  if (change) ++full_changes_;
  // The order of the conditions matters: changes_ grows only for a change to a file that
  // kill_file_ admits. It grows with kill_at_ at 0 too, which it never equals, so a first run can
  // learn from changes() how many kill points there are.
  if (change && (kill_file_.empty() || upper_ascii(path_file_name(path)) == kill_file_) && ++changes_ == kill_at_)
    std::_Exit(kKilledExit);
  // With fail_at_ = 5 a sticky failure hits operations 5, 6, 7 and so on; a non-sticky one hits
  // only the fifth.
  if (fail_at_ != 0 && (count_ == fail_at_ || (sticky_ && count_ > fail_at_)))
    return Status::Error(Cond::io_error, std::string(what) + " " + path,
                         "błąd wprowadzony w teście (operacja " + std::to_string(count_) + ")");
  return Status::Ok();
}

bool FaultEnv::full_refuses(const std::string& path, std::uint64_t offset, std::size_t n, std::uint64_t size) {
  const std::lock_guard<std::mutex> hold(tick_mutex_);
  // The change that fills the disk is itself subject to the limit: with full_at_ = 3 the third
  // change already gets past this line.
  if (full_at_ == 0 || full_changes_ < full_at_) return false;
  // emplace keeps an existing entry, so the limit is the size seen at the first write to this path
  // on the full disk. With 1000 bytes then, 20 bytes at 980 pass (1000), 20 at 990 are refused
  // (1010), and after a cut to 500 the file may grow back to 1000.
  const std::uint64_t room = room_.emplace(path, size).first->second;
  return offset + n > room;
}

Status FaultEnv::open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) {
  const bool creates = mode == OpenMode::create_new || mode == OpenMode::create_trunc;
  Status s = tick("otwarcie", path, creates);
  // A file that exists may still be emptied on a full disk, and create_new on it goes on to the
  // base, which reports that it is there.
  if (s.ok() && creates && full_at_ != 0 && full_changes_ >= full_at_ && !base_->exists(path))
    s = Status::Error(Cond::io_error, "otwarcie " + path, "brak miejsca na dysku (w teście)");
  if (!s.ok()) return s;
  std::unique_ptr<File> f;
  s = base_->open(path, mode, f);
  if (!s.ok()) return s;
  // Only the Windows rule needs to know which files are open.
  out = std::make_unique<FaultFile>(this, std::move(f), windows_rules_ ? open_ : nullptr);
  return Status::Ok();
}

// Makes different spellings of one path equal, such as "baza.dbf" and "./baza.dbf". The work is on
// the text alone: links are not followed and letter case is kept. If the absolute path cannot be
// had, the path is normalised as given.
std::string FaultEnv::key_of(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path a = std::filesystem::absolute(fs_path(path), ec);
  return utf8_path((ec ? fs_path(path) : a).lexically_normal());
}

Status FaultEnv::refuse_if_open(const char* what, const std::string& path) {
  if (windows_rules_ && open_->count(key_of(path)) != 0)
    return Status::Error(Cond::access_denied, std::string(what) + " " + path, "brak uprawnień (plik jest otwarty)");
  return Status::Ok();
}

Status FaultEnv::remove(const std::string& path) {
  Status s = tick("usunięcie", path, true);
  if (s.ok()) s = refuse_if_open("usunięcie pliku", path);
  if (!s.ok()) return s;
  return base_->remove(path);
}

Status FaultEnv::rename(const std::string& from, const std::string& to) {
  Status s = tick("zmiana nazwy", from, true);
  // Only the target is checked; an open `from` may be renamed, which lets a caller keep its handle
  // of the new file.
  if (s.ok()) s = refuse_if_open("zmiana nazwy pliku", to);
  if (!s.ok()) return s;
  return base_->rename(from, to);
}

Status FaultEnv::sync_folder(const std::string& folder) {
  Status s = tick("zapis na dysk folderu", folder, true);
  if (!s.ok()) return s;
  return base_->sync_folder(folder);
}

// "/dane/baza.dbf" gives "/dane", "/baza.dbf" gives "/", and "baza.dbf" gives ".".
std::string folder_of(const std::string& path) {
  const std::size_t p = path.find_last_of("/\\");
  if (p == std::string::npos) return ".";
  // The root keeps its separator ("/", "c:\\").
  if (p == 0 || path[p - 1] == ':') return path.substr(0, p + 1);
  return path.substr(0, p);
}

// An error does not prove that the old name still stands: the rename may be done and only the
// forcing of the folder have failed. Only the folder of `to` is forced.
Status rename_durably(Env* env, const std::string& from, const std::string& to) {
  Status s = env->rename(from, to);
  if (s.ok()) s = env->sync_folder(folder_of(to));
  return s;
}

Status remove_durably(Env* env, const std::string& path) {
  Status s = env->remove(path);
  if (s.ok()) s = env->sync_folder(folder_of(path));
  return s;
}

Status write_whole_file(Env* env, const std::string& path, std::string_view bytes) {
  if (env == nullptr) env = Env::posix();
  // The file lies in the target's folder, so the rename stays within one file system. create_trunc
  // empties one left by a run that was killed.
  const std::string tmp = path + ".$NW";
  std::unique_ptr<File> f;
  Status s = env->open(tmp, OpenMode::create_trunc, f);
  if (s.ok()) s = f->write_at(0, bytes.data(), bytes.size());
  // Must come before the rename; otherwise a power cut could leave the final name on a file whose
  // data never reached the disk.
  if (s.ok()) s = f->sync();
  // Closed on every path before the rename and the removal below, since an Env with Windows rules
  // refuses to remove an open file.
  f.reset();
  if (s.ok()) s = env->rename(tmp, path);
  if (!s.ok()) {
    env->remove(tmp).ignore();
    // Keeps the condition and detail but names the file the caller asked for instead of the
    // temporary one.
    return Status::Error(s.cond(), "zapis pliku " + path, s.detail());
  }
  // The new file is in place; it stays there through a power cut once the folder is forced.
  if (!(s = env->sync_folder(folder_of(path))).ok()) return Status::Error(s.cond(), "zapis pliku " + path, s.detail());
  return Status::Ok();
}

Status replace_open_file(Env* env, const std::string& from, const std::string& to, std::unique_ptr<File>* held,
                         const std::function<Status(File&)>& relock) {
  // Where open files can be replaced, `held` is left alone: after a success it still refers to the
  // old file, which no longer has the name `to`, until the caller lets go of it.
  const bool let_go = held != nullptr && *held && !env->replaces_open_files();
  if (let_go) held->reset();
  Status s;
  // Only a refusal that may pass is tried again, five times with 40 ms after each, so a lasting
  // one costs about 200 ms. Any other error, or a system that replaces open files, ends the loop
  // at once.
  for (int attempt = 0; attempt < 5; ++attempt) {
    s = env->rename(from, to);
    // Windows refuses for as long as another program (a reader, an antivirus scan) has the file.
    if (s.ok() || env->replaces_open_files() || (s.cond() != Cond::access_denied && s.cond() != Cond::in_use)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  if (s.ok()) return env->sync_folder(folder_of(to));
  if (!let_go) return s;
  // The old file is whole: take it back as it was held.
  std::unique_ptr<File> back;
  // Closing the old handle dropped its locks, so relock has to take them again before the file is
  // handed back. If opening or relocking fails, `held` stays empty, and the caller still gets the
  // rename's error; it must therefore look at `held` before using it after a failure.
  Status r = env->open(to, OpenMode::read_write, back);
  if (r.ok() && relock) r = relock(*back);
  if (r.ok()) *held = std::move(back);
  return s;
}

Status read_exact(File& f, std::uint64_t offset, std::size_t n, char* buf) {
  std::size_t got = 0;
  Status s = f.read_at(offset, n, buf, got);
  if (!s.ok()) return s;
  // read_at reports the end of the file as Ok with a short `got`; here, where the bytes must
  // exist, that becomes an error. Part of `buf` may be filled by then.
  if (got != n) return Status::Error(Cond::corrupted, "odczyt pliku '" + f.path() + "'", "plik jest za krótki");
  return Status::Ok();
}

}  // namespace irv::data
