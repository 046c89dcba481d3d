// The thin file layer under the table engine: every read, write, flush, size change and byte-range
// lock of a table or index file goes through it, so that a test can make the N-th operation fail
// (FaultEnv) and see that the engine neither crashes nor leaks a lock nor loses a complete record.
// Linux: pread/pwrite and open-file-description locks (F_OFD_SETLK), which belong to one open
// file and survive a close() of another descriptor of the same file. Windows (file_layer_win.cpp):
// ReadFile/WriteFile with OVERLAPPED offsets and LockFileEx, whose locks belong to one handle.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/codepage.h"
#include "common/status.h"

namespace irv::data {

enum class LockKind { shared, exclusive };

// One open file. Not thread-safe; one owner.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at `offset`; `got` is what was read (short at end of file).
  virtual Status read_at(std::uint64_t offset, std::size_t n, char* buf, std::size_t& got) = 0;
  // Writes all n bytes at `offset` (the file grows as needed).
  virtual Status write_at(std::uint64_t offset, const char* buf, std::size_t n) = 0;
  virtual Status size(std::uint64_t& out) = 0;
  virtual Status truncate(std::uint64_t size) = 0;
  // Forces written data, and the size of a file that grew, to the disk (fdatasync; Windows:
  // FlushFileBuffers).
  virtual Status sync() = 0;
  // Tries once to lock [offset, offset+len); Cond::locked when another open file holds a
  // conflicting lock. Locks of this File never conflict with each other.
  virtual Status try_lock(std::uint64_t offset, std::uint64_t len, LockKind kind) = 0;
  // Releases [offset, offset+len). Never fails in a way the caller could act on.
  virtual void unlock(std::uint64_t offset, std::uint64_t len) = 0;
  // Whether another open file holds a lock conflicting with an exclusive lock of the range, and
  // if so the range of that lock (to tell a record lock from a table lock).
  virtual Status probe_lock(std::uint64_t offset, std::uint64_t len, bool& held, std::uint64_t& held_offset,
                            std::uint64_t& held_len) = 0;
  virtual const std::string& path() const = 0;
};

enum class OpenMode {
  read_only,    // existing file, reading only
  read_write,   // existing file
  create_new,   // new file; Cond::exists when it is there
  create_trunc  // new or emptied file
};

// The operating system's files as the engine sees them.
class Env {
 public:
  virtual ~Env() = default;
  virtual Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) = 0;
  virtual Status remove(const std::string& path) = 0;
  // Replaces `to` by `from` (atomically where the system allows).
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  virtual bool exists(const std::string& path) = 0;
  // Forces the names of `folder` (the files created, renamed and removed in it) to the disk. Where
  // the system keeps a folder's changes in memory for a while (POSIX; network shares promise no
  // better), a rename or a removal is durable only once its folder is forced: a power cut before
  // that may bring back the old name.
  virtual Status sync_folder(const std::string& folder) = 0;
  // Whether a file that this process holds open may be renamed over or removed. Linux: yes.
  // Windows: no, the system refuses ("access denied"), so the engine lets go of its own handle
  // first and takes the file back afterwards (see replace_open_file).
  virtual bool replaces_open_files() const { return true; }

  // The real file system; lives for the whole program.
  static Env* posix();
};

// An Env that counts the operations of its files (open, read, write, size, truncate, sync,
// lock) and fails the `fail_at`-th one and, when `sticky`, every one after it with
// Cond::io_error. Unlocking is never failed: a real system does not refuse it either.
class FaultEnv : public Env {
 public:
  explicit FaultEnv(Env* base = Env::posix()) : base_(base) {}

  // 0: never fail. Counting restarts at every call.
  void fail_at(std::uint64_t n, bool sticky = true) {
    fail_at_ = n;
    sticky_ = sticky;
    count_ = 0;
  }
  // Ends the process at once, as a kill -9 or a crash would, right before the n-th operation that
  // changes a file (write, size change, forced write, creation, removal, rename, forced folder);
  // 0: never. For
  // crash trials in a child process. With `file_name` (as "BAZA.DBF", in any letter case) only
  // the changes of files of that name are counted.
  void kill_at(std::uint64_t n, std::string file_name = {}) {
    kill_at_ = n;
    kill_file_ = upper_ascii(file_name);
    changes_ = 0;
  }
  static constexpr int kKilledExit = 137;
  // Plays a full disk from the n-th change of a file on (counted as kill_at counts them, over
  // every file): a write that makes a file longer than it was when the disk filled up fails with
  // Cond::io_error, as does the creation of a file; overwriting, shortening (and growing again
  // into the room it freed) and reading go on. 0: never.
  void full_disk_at(std::uint64_t n) {
    full_at_ = n;
    full_changes_ = 0;
  }
  // Whether a write of [offset, offset+n) to `path`, a file of `size` bytes now, is refused by the
  // full disk.
  bool full_refuses(const std::string& path, std::uint64_t offset, std::size_t n, std::uint64_t size);
  std::uint64_t changes() const { return changes_; }
  std::uint64_t operations() const { return count_; }
  bool failed() const { return (fail_at_ != 0 && count_ >= fail_at_) || (full_at_ != 0 && full_changes_ >= full_at_); }
  // Called before each counted operation; the injected failure when it is the one to fail.
  Status tick(const char* what, const std::string& path, bool change = false);

  // Plays Windows on any system: renaming over or removing a file that one of this Env's files
  // holds open is refused with Cond::access_denied, as Windows refuses it.
  void windows_rules(bool on) { windows_rules_ = on; }

  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  bool exists(const std::string& path) override { return base_->exists(path); }
  Status sync_folder(const std::string& folder) override;
  bool replaces_open_files() const override { return !windows_rules_ && base_->replaces_open_files(); }

  // The files of this Env open now, by normalised path, for windows_rules. Shared with the files
  // themselves, which may outlive the Env (a table closed after the test's Env is gone).
  using OpenCount = std::map<std::string, int>;
  static std::string key_of(const std::string& path);

 private:
  Status refuse_if_open(const char* what, const std::string& path);

  Env* base_;
  bool windows_rules_ = false;
  std::shared_ptr<OpenCount> open_ = std::make_shared<OpenCount>();
  std::uint64_t fail_at_ = 0;
  std::uint64_t count_ = 0;
  bool sticky_ = true;
  std::uint64_t kill_at_ = 0;
  std::string kill_file_;
  std::uint64_t changes_ = 0;
  std::uint64_t full_at_ = 0;
  std::uint64_t full_changes_ = 0;
  std::map<std::string, std::uint64_t> room_;  // each file's size when the disk filled up
  std::mutex tick_mutex_;                      // the counts, for tables written side by side
};

// The folder that holds `path` ("." for a bare name), as sync_folder takes it.
std::string folder_of(const std::string& path);

// Renames `from` to `to` and forces the folder: the rename survives a power cut once this returns.
Status rename_durably(Env* env, const std::string& from, const std::string& to);
// Removes `path` and forces its folder, for a removal a later step relies on (a journal that must
// not come back).
Status remove_durably(Env* env, const std::string& path);

// Puts `from` in place of `to`, which this process may hold open through `held` (or not:
// nullptr). Where the system refuses to rename over an open file, `held` is closed first and,
// should the rename fail, opened again (read-write) with `relock` run on it, so that the caller
// keeps the old file whole and held; on success `held` is empty and the caller opens `to` anew
// or keeps a handle of `from`, which follows the rename. A rename refused for a moment (another
// program reading the file) is tried a few times. The folder is forced after the rename, so that
// the new file stays in place through a power cut; should that fail, the new file is in place and
// the failure is returned.
Status replace_open_file(Env* env, const std::string& from, const std::string& to, std::unique_ptr<File>* held,
                         const std::function<Status(File&)>& relock = {});

// Writes `bytes` through `env` (nullptr: the real files) as the whole of `path`: to a file beside
// it (`path` + ".$NW"), forced to disk, renamed into place and the folder forced, so that a reader
// finds the old file or the new one, whole, and a power cut after the return keeps the new one.
// Nothing is left beside on a failure.
Status write_whole_file(Env* env, const std::string& path, std::string_view bytes);

// Reads exactly n bytes at `offset`; Cond::corrupted ("file too short") on a short read.
Status read_exact(File& f, std::uint64_t offset, std::size_t n, char* buf);

}  // namespace irv::data
