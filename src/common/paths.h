// Folder and file names on this platform. The program's default folders are the user's own:
// on Windows under the user's Documents and application data; elsewhere under the user's home
// folder, decided here and nowhere else. Every helper accepts both separators and
// gives the native one.
//
// One rule for a name given with a folder: a name that begins with a separator (or, on Windows,
// with a drive letter, "d:\x") is a full path and stays as it is; any other name lies inside the
// folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace irv {

// A UTF-8 path as the file system takes it. Every path the program builds is UTF-8; on Windows
// the system's calls take UTF-16, and a plain std::string would be read in the ANSI code page, so
// that a folder with Polish letters ("Księgowość") could not be reached. Every use of
// std::filesystem goes through this pair.
std::filesystem::path fs_path(std::string_view utf8);
// A path of the file system as UTF-8.
std::string utf8_path(const std::filesystem::path& p);
// The program's arguments after its name, as UTF-8. On Windows `argv` is in the ANSI code page,
// so that a folder named with Polish letters would arrive mangled; they are taken from the wide
// command line instead.
std::vector<std::string> program_arguments(int argc, char** argv);
// An environment variable's value as UTF-8 (getenv gives the ANSI code page on Windows); empty
// when it is not set.
std::string environment_text(const char* name);

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

inline bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// Both separators turned into the native one; nothing else changes.
std::string native_path(std::string_view text);
// True for a full path by the rule above.
bool is_full_path(std::string_view name);
// folder + separator + name in native form; no doubled separator; an empty folder, or a full
// path as name, gives the name.
std::string path_join(std::string_view folder, std::string_view name);
// The last component, after the last separator or drive colon: "c:\dane\BAZA.DBF" -> "BAZA.DBF".
std::string path_file_name(std::string_view path);
// The path without the extension of its last component ("dir/BAZA.DBF" -> "dir/BAZA").
std::string path_without_ext(std::string_view path);
// `name` with `ext` (".DBF") unless it ends with it already (any letter case).
std::string with_ext(std::string_view name, std::string_view ext);
// The folder name without surrounding blanks and with exactly one trailing separator; an empty
// name stays empty. The separator appended is the one the name already uses ("c:\dekrety" ->
// "c:\dekrety\", "/srv/irv" -> "/srv/irv/"), the native one when it uses none.
std::string fun_pth(std::string_view folder);

// A regular file at `path`.
bool file_exists(const std::string& path);
// The existing file whose path equals `path` without regard to the letter case of its last part
// (files come from Windows stations too); `path` itself when there is none (or it exists as given).
std::string find_file_nocase(const std::string& path);

// The user's home folder ($HOME, else the account's home folder); unused on Windows.
std::string home_folder();

// A folder the system names for the program's files (Windows): the user's Documents, the user's
// own application data (not roaming) and the application data shared by every user of the
// computer (%ProgramData%). Empty elsewhere, or when the system names none.
enum class KnownFolder { documents, user_data, machine_data };
std::string known_folder(KnownFolder which);

// Default base folder of a user (export files): the user's Documents on Windows, else the home
// folder. Both are the user's own, so that a standard user may write there.
std::string default_has_folder();
// Default folder of the posting files: <Documents>\dekrety on Windows, else <home>/dekrety.
std::string default_ulm_pth();
// Folder of a workstation's own day files: <user's application data>\Kelmor-IRV\logs on Windows,
// else <home>/kelmor/logs.
std::string default_logs_folder();

// A folder name as the user or old data gives it, made usable here: native separators and, off
// Windows, a leading drive ("c:\faktury", "D:/x") replaced by the home folder, by the same rule
// as the defaults above. On Windows only the separators change.
std::string local_path(std::string_view text);

// The root of the drive (file system) that holds `folder`: "d:\" for "d:\irv\dane" and
// "\\serwer\udział\" for a share on Windows; elsewhere the topmost folder above `folder` on the
// same file system ("/" or a mount point such as "/mnt/serwer"). A folder that does not exist yet
// is judged by its nearest existing parent.
std::string drive_root_of(std::string_view folder);

}  // namespace irv
