// A file layer that cuts the power: right before the n-th change of a file, every file touched
// through it is put back to what was last forced to disk (File::sync), or, torn, to a mix of the
// forced and the unforced 512-byte sectors, and the process ends at once. Renames, creations and
// removals count as durable when they return (a journalling file system keeps metadata in order);
// the data a rename carries is only what was forced before it. For crash trials in a child process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

#include "data/file_layer.h"

namespace irv::test {

class PowerLossEnv : public data::Env {
 public:
  explicit PowerLossEnv(data::Env* base = data::Env::posix()) : base_(base) {}

  // 0: never. `torn`: unforced sectors survive at random (seeded), else none survives.
  void cut_at(std::uint64_t n, bool torn, unsigned seed) {
    cut_at_ = n;
    torn_ = torn;
    seed_ = seed;
    changes_ = 0;
  }
  std::uint64_t changes() const { return changes_; }

  Status open(const std::string& path, data::OpenMode mode, std::unique_ptr<data::File>& out) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  bool exists(const std::string& path) override { return base_->exists(path); }

  // Held by the files around each change and the write that follows it, so that a cut in one
  // thread meets no half-made write of another (tables written side by side).
  std::unique_lock<std::recursive_mutex> hold() { return std::unique_lock<std::recursive_mutex>(mutex_); }
  // Called by the files before each change.
  void change();
  // What the disk holds of `path` once forced (the file as it is now).
  void forced(const std::string& path);
  // The current name of an open file (renames move open files along).
  struct Name {
    std::string path;
  };

 private:
  struct Disk {
    bool exists = false;
    std::string bytes;
  };
  void track(const std::string& path);
  [[noreturn]] void cut();

  data::Env* base_;
  std::map<std::string, Disk> disk_;             // what is on the disk of every file touched
  std::vector<std::weak_ptr<Name>> names_;       // of the files open through this layer
  std::uint64_t cut_at_ = 0;
  std::uint64_t changes_ = 0;
  bool torn_ = false;
  unsigned seed_ = 0;
  std::recursive_mutex mutex_;
};

}  // namespace irv::test
