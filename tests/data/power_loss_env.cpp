/*
 * Counts the changes made through its files and names and, when the count reaches the set number,
 * rewrites every tracked path from its last forced contents and ends the process. Reads go
 * straight to the base layer, while writes, truncations and syncs take the shared lock and report
 * a change before they reach it, so the operation that hits the limit is not carried out. The map
 * of forced contents gets a path before the layer first alters it and is then kept up by sync,
 * remove and rename. The cut needs only that map and the files as they stand.
 */
#include "power_loss_env.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace irv::test {

namespace {

constexpr std::size_t kSector = 512;

// Leaves out as it was when the file can't be opened. An empty file still gives true and an empty
// string.
bool read_all(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

// A file whose changes count against its PowerLossEnv and whose forced writes it records.
class PowerFile final : public data::File {
 public:
  PowerFile(PowerLossEnv* env, std::unique_ptr<data::File> base, std::shared_ptr<PowerLossEnv::Name> name)
      : env_(env), base_(std::move(base)), name_(std::move(name)) {}
  Status read_at(std::uint64_t offset, std::size_t n, char* buf, std::size_t& got) override {
    return base_->read_at(offset, n, buf, got);
  }
  Status write_at(std::uint64_t offset, const char* buf, std::size_t n) override {
    const auto held = env_->hold();
    env_->change();
    return base_->write_at(offset, buf, n);
  }
  Status size(std::uint64_t& out) override { return base_->size(out); }
  Status truncate(std::uint64_t size) override {
    const auto held = env_->hold();
    env_->change();
    return base_->truncate(size);
  }
  Status sync() override {
    const auto held = env_->hold();
    env_->change();
    Status s = base_->sync();
    // The forced contents go under the current name, which a rename may have changed since the
    // open. The lock is still held, so no other write through this layer slips in before the file
    // is read back.
    if (s.ok()) env_->forced(name_->path);
    return s;
  }
  Status try_lock(std::uint64_t offset, std::uint64_t len, data::LockKind kind) override {
    return base_->try_lock(offset, len, kind);
  }
  void unlock(std::uint64_t offset, std::uint64_t len) override { base_->unlock(offset, len); }
  Status probe_lock(std::uint64_t offset, std::uint64_t len, bool& held, std::uint64_t& held_offset,
                    std::uint64_t& held_len) override {
    return base_->probe_lock(offset, len, held, held_offset, held_len);
  }
  const std::string& path() const override { return base_->path(); }

 private:
  PowerLossEnv* env_;
  std::unique_ptr<data::File> base_;
  std::shared_ptr<PowerLossEnv::Name> name_;
};

}  // namespace

void PowerLossEnv::track(const std::string& path) {
  // Only the first sight of a path counts: by a later call the file may hold unforced bytes, which
  // must not pass for forced ones.
  if (disk_.count(path)) return;
  Disk d;
  d.exists = read_all(path, d.bytes);
  disk_[path] = std::move(d);
}

void PowerLossEnv::change() {
  // The counter rises before the comparison: with cut_at_ 3, two changes go through and the third
  // does not.
  if (++changes_ == cut_at_) cut();
}

void PowerLossEnv::forced(const std::string& path) {
  Disk d;
  d.exists = read_all(path, d.bytes);
  disk_[path] = std::move(d);
}

Status PowerLossEnv::open(const std::string& path, data::OpenMode mode, std::unique_ptr<data::File>& out) {
  const auto held = hold();
  const bool creates = mode == data::OpenMode::create_new || mode == data::OpenMode::create_trunc;
  if (creates) change();
  // Must come before the base opens the file, since create_trunc empties it and the old forced
  // bytes would be lost.
  if (mode != data::OpenMode::read_only) track(path);
  std::unique_ptr<data::File> f;
  Status s = base_->open(path, mode, f);
  if (!s.ok()) return s;
  // A new file's name is on the disk at once, its bytes only when forced.
  if (creates && !disk_[path].exists) disk_[path] = Disk{true, std::string()};
  auto name = std::make_shared<Name>(Name{path});
  // A weak pointer, so the entry expires when the file is closed and rename passes over it.
  names_.push_back(name);
  out = std::make_unique<PowerFile>(this, std::move(f), std::move(name));
  return Status::Ok();
}

Status PowerLossEnv::remove(const std::string& path) {
  const auto held = hold();
  change();
  track(path);
  Status s = base_->remove(path);
  if (s.ok()) disk_[path] = Disk{};
  return s;
}

Status PowerLossEnv::rename(const std::string& from, const std::string& to) {
  const auto held = hold();
  change();
  // Both names are recorded before the move, while each path still has its own contents.
  track(from);
  track(to);
  Status s = base_->rename(from, to);
  if (!s.ok()) return s;
  // The name moves at once; the bytes it carries are those forced under the old name.
  disk_[to] = disk_[from];
  disk_[from] = Disk{};
  for (const auto& w : names_)
    if (auto n = w.lock(); n && n->path == from) n->path = to;
  return s;
}

void PowerLossEnv::cut() {
  // A fixed seed and the map's sorted paths give the same mix again for the same contents.
  std::mt19937 rng(seed_);
  for (const auto& [path, d] : disk_) {
    if (!d.exists) {
      std::remove(path.c_str());
      continue;
    }
    std::string now;
    read_all(path, now);
    std::string out = d.bytes;
    if (torn_) {
      // Each sector that differs keeps its new bytes or loses them; the length is either.
      const std::size_t len = (rng() & 1) ? now.size() : d.bytes.size();
      // With 600 bytes forced, 1300 now and the longer length drawn, sectors start at 0, 512 and
      // 1024; bytes past 600 stay zero unless their sector is taken from the new contents.
      out.resize(len, '\0');
      for (std::size_t at = 0; at < len; at += kSector) {
        if (!(rng() & 1)) continue;
        for (std::size_t i = at; i < std::min(len, at + kSector); ++i)
          out[i] = i < now.size() ? now[i] : '\0';
      }
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
  }
  // Skips destructors and exit handlers, so nothing still buffered in the process reaches the
  // files just restored.
  std::_Exit(data::FaultEnv::kKilledExit);
}

}  // namespace irv::test
