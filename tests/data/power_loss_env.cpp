/*
 * Stands between the program and a base Env and keeps two views of the disk: now_ has the names as
 * the program sees them, durable_ and forced_ have the names and bytes a power cut would leave.
 * track() enters a path in both views before it is first altered. Each change is counted under the
 * lock before it reaches the base layer; File::sync then moves bytes into forced_, and sync_folder
 * moves waiting names from pending_ into durable_. When the count reaches cut_at_, cut() writes
 * the surviving view over the real files and ends the process.
 */
#include "power_loss_env.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace irv::test {

namespace {

constexpr std::size_t kSector = 512;

// False means the file could not be opened: track() then books the path as absent, and cut() falls
// back on the forced bytes. An empty file gives true and an empty string.
bool read_all(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

// The folder of a path as the names' bookkeeping compares it.
std::string folder_key(const std::string& folder) { return data::FaultEnv::key_of(folder); }

// A file whose changes count against its PowerLossEnv and whose forced writes it records.
class PowerFile final : public data::File {
 public:
  PowerFile(PowerLossEnv* env, std::unique_ptr<data::File> base, int node)
      : env_(env), base_(std::move(base)), node_(node) {}
  Status read_at(std::uint64_t offset, std::size_t n, char* buf, std::size_t& got) override {
    return base_->read_at(offset, n, buf, got);
  }
  Status write_at(std::uint64_t offset, const char* buf, std::size_t n) override {
    const auto held = env_->hold();
    // Counted before the write, so the change the cut falls on is never made: with a cut at 3, two
    // changes have reached the base file.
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
    if (!s.ok()) return s;
    // The file's bytes as they are now, read through the file itself (its name may have moved).
    std::uint64_t n = 0;
    if (!(s = base_->size(n)).ok()) return s;
    std::string bytes(static_cast<std::size_t>(n), '\0');
    std::size_t got = 0;
    if (!(s = base_->read_at(0, bytes.size(), bytes.data(), got)).ok()) return s;
    // A short read leaves zeros at the end of the buffer, which must not pass for forced bytes.
    bytes.resize(got);
    env_->forced(node_, std::move(bytes));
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
  int node_;
};

}  // namespace

// Whatever a file holds when first met counts as already forced. Later calls for the same path do
// nothing, or unforced changes would be taken for durable ones.
void PowerLossEnv::track(const std::string& path) {
  if (now_.count(path)) return;
  std::string bytes;
  int node = -1;
  if (read_all(path, bytes)) {
    node = static_cast<int>(forced_.size());
    forced_.push_back(std::move(bytes));
  }
  durable_[path] = node;
  now_[path] = node;
}

void PowerLossEnv::name_changed(const std::string& path, int node, const std::string& from) {
  const NameChange c{folder_key(data::folder_of(path)), path, node, from};
  c.apply(now_);
  pending_.push_back(c);
}

void PowerLossEnv::change() {
  // The count is raised before the comparison, so it is at least 1 here and a cut_at_ of 0 is not
  // met.
  if (++changes_ == cut_at_) cut();
}

void PowerLossEnv::forced(int node, std::string bytes) {
  if (node >= 0 && static_cast<std::size_t>(node) < forced_.size())
    forced_[static_cast<std::size_t>(node)] = std::move(bytes);
}

Status PowerLossEnv::open(const std::string& path, data::OpenMode mode, std::unique_ptr<data::File>& out) {
  const auto held = hold();
  const bool creates = mode == data::OpenMode::create_new || mode == data::OpenMode::create_trunc;
  if (creates) change();
  // Must come before the base open: create_trunc empties the file, and its old bytes are what a
  // cut has to bring back.
  if (mode != data::OpenMode::read_only) track(path);
  std::unique_ptr<data::File> f;
  Status s = base_->open(path, mode, f);
  if (!s.ok()) return s;
  int node = mode == data::OpenMode::read_only ? -1 : now_[path];
  // A new file's name reaches the disk with its folder, its bytes when forced.
  if (creates && node < 0) {
    // The new node starts with no forced bytes, so a file whose folder was forced but which was
    // never synced itself comes back empty after a clean cut.
    node = static_cast<int>(forced_.size());
    forced_.emplace_back();
    name_changed(path, node);
  }
  out = std::make_unique<PowerFile>(this, std::move(f), node);
  return Status::Ok();
}

Status PowerLossEnv::remove(const std::string& path) {
  const auto held = hold();
  change();
  track(path);
  Status s = base_->remove(path);
  if (s.ok()) name_changed(path, -1);
  return s;
}

Status PowerLossEnv::rename(const std::string& from, const std::string& to) {
  const auto held = hold();
  change();
  track(from);
  track(to);
  Status s = base_->rename(from, to);
  if (!s.ok()) return s;
  // The node moves with the name. A file that was replaced at `to` keeps its node in durable_
  // until the folder is forced, so a clean cut before that restores it.
  name_changed(to, now_[from], from);
  return s;
}

Status PowerLossEnv::sync_folder(const std::string& folder) {
  const auto held = hold();
  change();
  Status s = base_->sync_folder(folder);
  if (!s.ok()) return s;
  const std::string key = folder_key(folder);
  std::vector<NameChange> rest;
  for (NameChange& c : pending_) {
    if (c.folder == key)
      c.apply(durable_);
    else
      rest.push_back(std::move(c));
  }
  pending_ = std::move(rest);
  return s;
}

void PowerLossEnv::cut() {
  std::mt19937 rng(seed_);
  // The names on the disk: the durable ones and, torn, the changes made first up to a point.
  std::map<std::string, int> names = durable_;
  // The added 1 lets all survive as well as none: with three names pending, 0 to 3 of them are
  // kept, counted from the oldest.
  const std::size_t kept = torn_ ? rng() % (pending_.size() + 1) : 0;
  for (std::size_t i = 0; i < kept; ++i) pending_[i].apply(names);
  for (const auto& [path, node] : now_) names.emplace(path, -1);
  // Every file's bytes as the program left them, read before anything is put back.
  std::vector<std::string> now_bytes(forced_.size());
  // A node that no current name leads to, such as a removed or replaced file, stays unknown and
  // gets its forced bytes even at a torn cut.
  std::vector<bool> known(forced_.size(), false);
  for (const auto& [path, node] : now_)
    if (node >= 0 && !known[static_cast<std::size_t>(node)])
      known[static_cast<std::size_t>(node)] = read_all(path, now_bytes[static_cast<std::size_t>(node)]);
  std::vector<std::string> out(forced_.size());
  for (std::size_t node = 0; node < forced_.size(); ++node) {
    out[node] = forced_[node];
    if (!torn_ || !known[node]) continue;
    // Each sector that differs keeps its new bytes or loses them; the length is either.
    const std::string& now = now_bytes[node];
    const std::size_t len = (rng() & 1) ? now.size() : forced_[node].size();
    out[node].resize(len, '\0');
    // With len 1300 the sectors start at 0, 512 and 1024, the last being 276 bytes long. Each is
    // drawn separately, and places past the end of the new bytes become zeros.
    for (std::size_t at = 0; at < len; at += kSector) {
      if (!(rng() & 1)) continue;
      for (std::size_t i = at; i < std::min(len, at + kSector); ++i) out[node][i] = i < now.size() ? now[i] : '\0';
    }
  }
  for (const auto& [path, node] : names) {
    if (node < 0) {
      std::remove(path.c_str());
      continue;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << out[static_cast<std::size_t>(node)];
  }
  // Skips destructors and exit handlers, which could still write to the files just put back.
  std::_Exit(data::FaultEnv::kKilledExit);
}

}  // namespace irv::test
