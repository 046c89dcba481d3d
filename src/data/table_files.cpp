/*
 * Turns table names into native file paths and finds the files on disk whatever the letter case of
 * their last part. join_path builds a path, find_file_nocase looks it up among the folder's
 * entries, and the other functions test, add or cut parts of a name. They share no state, and a
 * lookup that finds nothing hands the given path back.
 */
#include "data/table_files.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace irv::data {
namespace fs = std::filesystem;

namespace {
std::string native(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c == '\\' || c == '/') c = static_cast<char>(fs::path::preferred_separator);
  return r;
}
}  // namespace

std::string upper_ascii(std::string_view s) {
  std::string r(s);
  // toupper is undefined for negative values, so each char passes through unsigned char first.
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string join_path(std::string_view folder, std::string_view name) {
  const fs::path n(native(name));
  if (n.is_absolute() || folder.empty()) return n.string();
  return (fs::path(native(folder)) / n).string();
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(path), ec);
}

std::string find_file_nocase(const std::string& path) {
  if (file_exists(path)) return path;
  const fs::path p(path);
  fs::path dir = p.parent_path();
  // A bare name has no parent to list, so the current folder is scanned; the match is still joined
  // to the empty parent and stays a bare name.
  if (dir.empty()) dir = ".";
  const std::string want = upper_ascii(p.filename().string());
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (upper_ascii(it->path().filename().string()) == want && it->is_regular_file(ec))
      return (p.parent_path() / it->path().filename()).string();
  }
  return path;
}

std::string with_ext(std::string_view name, std::string_view ext) {
  if (name.size() >= ext.size() &&
      upper_ascii(name.substr(name.size() - ext.size())) == upper_ascii(ext))
    return std::string(name);
  return std::string(name) + std::string(ext);
}

std::string base_name(std::string_view path) {
  const auto pos = path.find_last_of("/\\:");
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string strip_ext(std::string_view path) {
  const auto slash = path.find_last_of("/\\:");
  const auto dot = path.find_last_of('.');
  // A dot in a folder name is no extension: in "a.b/BAZA" the dot at 1 comes before the slash at
  // 3, so the path is returned whole.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::string(path);
  return std::string(path.substr(0, dot));
}

}  // namespace irv::data
