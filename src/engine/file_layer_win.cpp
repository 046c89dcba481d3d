// The file layer on Windows: the same Env/File as the Linux side, over CreateFileW, positioned
// ReadFile/WriteFile, FlushFileBuffers and LockFileEx. Conditions and texts match the Linux side
// so that the engine above sees no difference.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the system's macros
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/mem_file.h"
#include "common/paths.h"
#include "engine/file_layer.h"

namespace irv::data {

namespace {

// A length of 0 means "to the end of every possible file", as on Linux.
std::uint64_t span(std::uint64_t offset, std::uint64_t len) {
  const std::uint64_t room = ~std::uint64_t{0} - offset;
  return len == 0 || len > room ? room : len;
}

// UTF-8 path to the system's UTF-16 (the one helper of common); false when the text is not
// valid UTF-8, which no name on the disk can match.
bool to_wide(const std::string& s, std::wstring& out) {
  out.clear();
  if (s.empty()) return true;
  if (s.size() > 0x7FFFFFFF) return false;
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0) <= 0)
    return false;
  out = fs_path(s).native();
  return true;
}

Status bad_path(const std::string& context) {
  return Status::Error(Cond::invalid_argument, context, "nieprawidłowa nazwa pliku");
}

// The system's error as the same condition the Linux side reports for its counterpart.
Status win_status(DWORD err, const std::string& context) {
  switch (err) {
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY: return Status::Error(Cond::not_found, context, "brak pliku lub folderu");
    case ERROR_NOT_READY: return Status::Error(Cond::io_error, context, "dysk nie jest gotowy");
    default: return win_error_status(err, context);
  }
}

void split64(std::uint64_t v, DWORD& low, DWORD& high) {
  low = static_cast<DWORD>(v & 0xFFFFFFFFu);
  high = static_cast<DWORD>(v >> 32);
}

OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED ov{};
  split64(offset, ov.Offset, ov.OffsetHigh);
  return ov;
}

// A byte-range lock on Windows belongs to the handle that took it, as an open-file-description
// lock on Linux belongs to its open file. Unlike the Linux locks, the system's locks of one
// handle do conflict with each other and can be released only exactly as they were taken; this
// File therefore keeps the list of its own locks (never overlapping each other) and gives them
// the Linux meaning: locking a range partly held already takes only the missing parts, and
// unlocking a range releases whatever part of the held locks it covers.
class WinFile final : public File {
 public:
  WinFile(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
  ~WinFile() override {
    for (const auto& [off, l] : locks_) os_unlock(off, l.len);
    CloseHandle(h_);
  }

  Status read_at(std::uint64_t offset, std::size_t n, char* buf, std::size_t& got) override {
    got = 0;
    while (got < n) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - got, kChunk));
      OVERLAPPED ov = at_offset(offset + got);
      DWORD r = 0;
      if (!ReadFile(h_, buf + got, chunk, &r, &ov)) {
        DWORD err = GetLastError();
        if (err == ERROR_HANDLE_EOF) break;
        return win_status(err, "odczyt pliku " + path_);
      }
      if (r == 0) break;
      got += r;
    }
    return Status::Ok();
  }

  Status write_at(std::uint64_t offset, const char* buf, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - done, kChunk));
      OVERLAPPED ov = at_offset(offset + done);
      DWORD w = 0;
      if (!WriteFile(h_, buf + done, chunk, &w, &ov)) return win_status(GetLastError(), "zapis pliku " + path_);
      if (w == 0) return Status::Error(Cond::io_error, "zapis pliku " + path_, "system nie zapisał danych");
      done += w;
    }
    return Status::Ok();
  }

  Status size(std::uint64_t& out) override {
    LARGE_INTEGER li{};
    if (!GetFileSizeEx(h_, &li)) return win_status(GetLastError(), "rozmiar pliku " + path_);
    out = static_cast<std::uint64_t>(li.QuadPart);
    return Status::Ok();
  }

  Status truncate(std::uint64_t size) override {
    LARGE_INTEGER li{};
    li.QuadPart = static_cast<LONGLONG>(size);
    // The file pointer is used by nothing else: every read and write carries its own offset.
    if (!SetFilePointerEx(h_, li, nullptr, FILE_BEGIN) || !SetEndOfFile(h_))
      return win_status(GetLastError(), "skrócenie pliku " + path_);
    return Status::Ok();
  }

  Status sync() override {
    if (!FlushFileBuffers(h_)) {
      DWORD err = GetLastError();
      // A handle opened for reading only has nothing to write out.
      if (err == ERROR_ACCESS_DENIED && read_only_) return Status::Ok();
      return win_status(err, "zapis na dysk pliku " + path_);
    }
    return Status::Ok();
  }

  Status try_lock(std::uint64_t offset, std::uint64_t len, LockKind kind) override {
    len = span(offset, len);
    if (len == 0) return Status::Ok();
    const std::uint64_t end = offset + len;
    // Own shared locks within an exclusive request are given up first and taken back when the
    // request fails (the same change of kind the Linux locks make in one step).
    std::vector<std::pair<std::uint64_t, Lock>> converted;
    if (kind == LockKind::exclusive) {
      for (auto it = first_overlap(offset); it != locks_.end() && it->first < end;) {
        if (it->second.kind == LockKind::shared) {
          converted.emplace_back(*it);
          os_unlock(it->first, it->second.len);
          it = locks_.erase(it);
        } else {
          ++it;
        }
      }
    }
    // The parts of the range not held by this File yet.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps;
    std::uint64_t pos = offset;
    for (auto it = first_overlap(offset); it != locks_.end() && it->first < end; ++it) {
      if (it->first > pos) gaps.emplace_back(pos, it->first - pos);
      pos = std::max(pos, it->first + it->second.len);
    }
    if (pos < end) gaps.emplace_back(pos, end - pos);

    std::size_t taken = 0;
    DWORD err = 0;
    for (; taken < gaps.size(); ++taken) {
      if (!os_lock(gaps[taken].first, gaps[taken].second, kind, err)) break;
    }
    if (taken < gaps.size()) {
      for (std::size_t i = 0; i < taken; ++i) os_unlock(gaps[i].first, gaps[i].second);
      for (const auto& [off, l] : converted) {
        DWORD ignored = 0;
        if (os_lock(off, l.len, l.kind, ignored)) locks_.emplace(off, l);
      }
      if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING)
        return Status::Error(Cond::locked, "blokada w pliku " + path_, "zajęte przez inne stanowisko");
      return win_status(err, "blokada w pliku " + path_);
    }
    for (const auto& [off, l] : gaps) locks_.emplace(off, Lock{l, kind});
    // What the given-up shared locks covered outside the range stays shared.
    for (const auto& [off, l] : converted) {
      if (off < offset) relock(off, offset - off, LockKind::shared);
      if (off + l.len > end) relock(end, off + l.len - end, LockKind::shared);
    }
    return Status::Ok();
  }

  void unlock(std::uint64_t offset, std::uint64_t len) override {
    len = span(offset, len);
    if (len == 0) return;
    const std::uint64_t end = offset + len;
    std::vector<std::pair<std::uint64_t, Lock>> cut;
    for (auto it = first_overlap(offset); it != locks_.end() && it->first < end;) {
      cut.emplace_back(*it);
      os_unlock(it->first, it->second.len);
      it = locks_.erase(it);
    }
    // The parts of a released lock outside the range are held again.
    for (const auto& [off, l] : cut) {
      if (off < offset) relock(off, offset - off, l.kind);
      if (off + l.len > end) relock(end, off + l.len - end, l.kind);
    }
  }

  // Windows has no question "who holds this range": the range is tried exclusively, leaving out
  // what this File holds itself (own locks never conflict). When another handle holds a part, the
  // reported range is the one probed — the system does not tell the extent of a foreign lock.
  Status probe_lock(std::uint64_t offset, std::uint64_t len, bool& held, std::uint64_t& held_offset,
                    std::uint64_t& held_len) override {
    held = false;
    len = span(offset, len);
    held_offset = offset;
    held_len = len;
    if (len == 0) return Status::Ok();
    const std::uint64_t end = offset + len;
    std::uint64_t pos = offset;
    auto probe = [&](std::uint64_t from, std::uint64_t n) -> Status {
      DWORD err = 0;
      if (os_lock(from, n, LockKind::exclusive, err)) {
        os_unlock(from, n);
        return Status::Ok();
      }
      if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) {
        held = true;
        return Status::Ok();
      }
      return win_status(err, "sprawdzenie blokady w pliku " + path_);
    };
    for (auto it = first_overlap(offset); it != locks_.end() && it->first < end && !held; ++it) {
      if (it->first > pos) {
        Status s = probe(pos, it->first - pos);
        if (!s.ok()) return s;
      }
      pos = std::max(pos, it->first + it->second.len);
    }
    if (!held && pos < end) {
      // A shared lock of this File hides foreign shared locks of the same bytes from the probe;
      // they do not matter to the question, which asks about an exclusive lock of free bytes.
      Status s = probe(pos, end - pos);
      if (!s.ok()) return s;
    }
    return Status::Ok();
  }

  const std::string& path() const override { return path_; }

  void set_read_only(bool ro) { read_only_ = ro; }

 private:
  struct Lock {
    std::uint64_t len;
    LockKind kind;
  };
  static constexpr std::size_t kChunk = std::size_t{1} << 30;

  // The first own lock that ends after `offset`.
  std::map<std::uint64_t, Lock>::iterator first_overlap(std::uint64_t offset) {
    auto it = locks_.upper_bound(offset);
    if (it != locks_.begin()) {
      auto prev = std::prev(it);
      if (prev->first + prev->second.len > offset) return prev;
    }
    return it;
  }

  bool os_lock(std::uint64_t offset, std::uint64_t len, LockKind kind, DWORD& err) {
    OVERLAPPED ov = at_offset(offset);
    DWORD lo = 0, hi = 0;
    split64(len, lo, hi);
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(h_, flags, 0, lo, hi, &ov)) return true;
    err = GetLastError();
    return false;
  }

  void os_unlock(std::uint64_t offset, std::uint64_t len) {
    OVERLAPPED ov = at_offset(offset);
    DWORD lo = 0, hi = 0;
    split64(len, lo, hi);
    UnlockFileEx(h_, 0, lo, hi, &ov);
  }

  // Takes back a part of a lock this File held a moment ago; another station may have taken it
  // meanwhile, and then the part is simply not held (as a lock the caller released).
  void relock(std::uint64_t offset, std::uint64_t len, LockKind kind) {
    DWORD err = 0;
    if (os_lock(offset, len, kind, err)) locks_.emplace(offset, Lock{len, kind});
  }

  HANDLE h_;
  std::string path_;
  bool read_only_ = false;
  std::map<std::uint64_t, Lock> locks_;
};

class WinEnv final : public Env {
 public:
  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override {
    const std::string ctx = "otwarcie pliku " + path;
    std::wstring w;
    if (!to_wide(path, w) || w.empty()) return bad_path(ctx);
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
      case OpenMode::read_only: access = GENERIC_READ; break;
      case OpenMode::read_write: break;
      case OpenMode::create_new: disposition = CREATE_NEW; break;
      case OpenMode::create_trunc: disposition = CREATE_ALWAYS; break;
    }
    // Other stations open the same table at the same time; a rename over it is allowed too.
    HANDLE h = CreateFileW(w.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD err = GetLastError();
      if (err == ERROR_ACCESS_DENIED) {
        // A folder opens as "access denied"; tell it apart as the Linux side does.
        DWORD attr = GetFileAttributesW(w.c_str());
        if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0)
          return Status::Error(Cond::bad_format, ctx, "to nie jest zwykły plik");
        if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) != 0 && access != GENERIC_READ)
          return Status::Error(Cond::access_denied, ctx, "plik jest tylko do odczytu");
      }
      return win_status(err, ctx);
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
      CloseHandle(h);
      return Status::Error(Cond::bad_format, ctx, "to nie jest zwykły plik");
    }
    auto f = std::make_unique<WinFile>(h, path);
    f->set_read_only(mode == OpenMode::read_only);
    out = std::move(f);
    return Status::Ok();
  }

  Status remove(const std::string& path) override {
    const std::string ctx = "usunięcie pliku " + path;
    std::wstring w;
    if (!to_wide(path, w) || w.empty()) return bad_path(ctx);
    if (!DeleteFileW(w.c_str())) return win_status(GetLastError(), ctx);
    return Status::Ok();
  }

  Status rename(const std::string& from, const std::string& to) override {
    const std::string ctx = "zmiana nazwy pliku " + from;
    std::wstring wf, wt;
    if (!to_wide(from, wf) || wf.empty() || !to_wide(to, wt) || wt.empty()) return bad_path(ctx);
    if (!MoveFileExW(wf.c_str(), wt.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return win_status(GetLastError(), ctx);
    return Status::Ok();
  }

  bool exists(const std::string& path) override {
    std::wstring w;
    if (!to_wide(path, w) || w.empty()) return false;
    return GetFileAttributesW(w.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // NTFS writes a folder's changes through its own journal; MoveFileEx with
  // MOVEFILE_WRITE_THROUGH returns once the rename is on the disk. A removal has no such flag:
  // the folder itself is flushed (a handle of a folder needs FILE_FLAG_BACKUP_SEMANTICS). A
  // system or share that cannot flush a folder (FAT, older shares, wine) has nothing more to give.
  Status sync_folder(const std::string& folder) override {
    std::wstring w;
    if (!to_wide(folder, w) || w.empty()) return bad_path("zapis na dysk folderu " + folder);
    HANDLE h =
        CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Status::Ok();
    const BOOL flushed = FlushFileBuffers(h);
    const DWORD err = flushed ? 0 : GetLastError();
    CloseHandle(h);
    if (!flushed && err != ERROR_ACCESS_DENIED && err != ERROR_INVALID_FUNCTION && err != ERROR_INVALID_PARAMETER &&
        err != ERROR_NOT_SUPPORTED)
      return win_status(err, "zapis na dysk folderu " + folder);
    return Status::Ok();
  }

  bool replaces_open_files() const override { return false; }
};

}  // namespace

Env* Env::posix() {
  static WinEnv env;
  return &env;
}

}  // namespace irv::data

#endif  // _WIN32
