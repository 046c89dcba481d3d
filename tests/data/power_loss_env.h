// A file layer that cuts the power: right before the n-th change of a file, every file touched
// through it is put back to what was last forced to disk (File::sync), or, torn, to a mix of the
// forced and the unforced 512-byte sectors, and the process ends at once. Names are kept as a
// file system without ordered names keeps them: a creation, rename or removal is durable only once
// its folder is forced (Env::sync_folder); at a clean cut every one not yet forced is lost, at a
// torn cut the ones done first survive up to a point drawn at random (names are written in the
// order they were changed). The bytes a name carries are those forced to its file, whatever name
// the file had when forced. For crash trials in a child process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/file_layer.h"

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
  // Creations, renames and removals not yet made durable by forcing their folder.
  std::size_t names_pending() const { return pending_.size(); }

  Status open(const std::string& path, data::OpenMode mode, std::unique_ptr<data::File>& out) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  bool exists(const std::string& path) override { return base_->exists(path); }
  Status sync_folder(const std::string& folder) override;

  // Held by the files around each change and the write that follows it, so that a cut in one
  // thread meets no half-made write of another (tables written side by side).
  std::unique_lock<std::recursive_mutex> hold() { return std::unique_lock<std::recursive_mutex>(mutex_); }
  // Called by the files before each change.
  void change();
  // What the disk holds of file `node` once forced.
  void forced(int node, std::string bytes);

 private:
  // A name set to a file (node), or removed (-1), not yet durable; a rename also takes `from` away
  // (the two go to the disk as one).
  struct NameChange {
    std::string folder;
    std::string path;
    int node = -1;
    std::string from;
    void apply(std::map<std::string, int>& names) const {
      names[path] = node;
      if (!from.empty()) names[from] = -1;
    }
  };
  void track(const std::string& path);
  void name_changed(const std::string& path, int node, const std::string& from = {});
  [[noreturn]] void cut();

  data::Env* base_;
  std::vector<std::string> forced_;     // by node: the bytes on the disk
  std::map<std::string, int> durable_;  // the names on the disk: path -> node (-1: none)
  std::map<std::string, int> now_;      // the names as the running program sees them
  std::vector<NameChange> pending_;     // in the order made
  std::uint64_t cut_at_ = 0;
  std::uint64_t changes_ = 0;
  bool torn_ = false;
  unsigned seed_ = 0;
  std::recursive_mutex mutex_;
};

}  // namespace irv::test
