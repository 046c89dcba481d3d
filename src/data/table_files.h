// Names of table files as the program writes them ("BAZA" -> "BAZA.DBF") and finds them: a
// folder and a name that may use either separator, matched without regard to letter case on
// systems whose file names are case-sensitive (the files come from Windows stations too).
#pragma once

#include <string>
#include <string_view>

namespace irv::data {

// `name` with the native separator; a relative name is taken inside `folder` (empty: the current
// folder).
std::string join_path(std::string_view folder, std::string_view name);
// The existing file whose path equals `path` without regard to the letter case of its last part;
// `path` itself when there is none (or it exists as given).
std::string find_file_nocase(const std::string& path);
bool file_exists(const std::string& path);
// `name` with `ext` (".DBF") unless it has that extension already (any letter case).
std::string with_ext(std::string_view name, std::string_view ext);
// The last part of a path (after the last '/', '\\' or ':').
std::string base_name(std::string_view path);
// The path without its extension ("dir/BAZA.DBF" -> "dir/BAZA").
std::string strip_ext(std::string_view path);
std::string upper_ascii(std::string_view s);

}  // namespace irv::data
