// Small files of named typed values (the *.MEM settings files, the installation file): one line
// naming the kind of file, then "name = value" lines. Read whole or refused whole; written to a
// temporary file in the same folder, flushed to disk and renamed into place, so that a reader on
// another station sees either the old file or the new one, never half of one.
// The layout is described in docs/settings-files.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/date.h"
#include "common/money.h"
#include "common/status.h"

namespace irv {

// First word of every such file, followed by the format version and the kind.
inline constexpr const char* kMemMagic = "KELMOR-MEM";
inline constexpr int kMemVersion = 1;
// A settings file is a few hundred bytes; anything much larger is not one of ours.
inline constexpr std::size_t kMemMaxBytes = 64 * 1024;

enum class MemType { text, number, logical, date };

const char* mem_type_name(MemType t);  // Polish: "tekst", "liczba", "wartość logiczna", "data"

struct MemValue {
  MemType type = MemType::text;
  std::string text;  // text: any bytes (UTF-8 in practice)
  Decimal number;    // number
  bool logical = false;
  Date date;  // date; may be empty

  static MemValue of_text(std::string s);
  static MemValue of_number(Decimal d);
  static MemValue of_int(std::int64_t n) { return of_number(Decimal::whole(n)); }
  static MemValue of_logical(bool b);
  static MemValue of_date(Date d);

  // The number as a whole number when it is one and fits; nothing otherwise.
  std::optional<std::int64_t> as_int() const;

  friend bool operator==(const MemValue&, const MemValue&) = default;
};

struct MemEntry {
  std::string name;  // lower case: names are compared without regard to letter case
  MemValue value;
  friend bool operator==(const MemEntry&, const MemEntry&) = default;
};

struct MemRecord {
  std::string kind;  // "MIESIAC", "IRV_INST": upper case letters, digits and '_'
  std::vector<MemEntry> entries;

  // nullptr when the record has no such variable (name compared without regard to case).
  const MemValue* find(std::string_view name) const;
  // Replaces the variable's value or appends it.
  void set(std::string_view name, MemValue v);
};

// The file's text. REQUIRES: a valid kind and valid, distinct names.
std::string format_mem(const MemRecord& rec);
// Parses a file's text. `file_label` names the file in the Polish detail of a refusal
// ("Plik MIESIAC.MEM jest uszkodzony (wiersz 3): ..."). Cond::bad_format for anything that is
// not such a file: no header, another kind than `expected_kind` (when not empty), a line that does
// not parse, a variable given twice, a NUL byte, a text too large.
Status parse_mem(std::string_view text, std::string_view expected_kind, std::string_view file_label, MemRecord& out);

// Reads and parses a file. Missing: Cond::not_found; unreadable: Cond::io_error or
// Cond::access_denied; not ours: Cond::bad_format. `out` is changed only on success.
Status read_mem_file(const std::string& path, std::string_view expected_kind, MemRecord& out);
// Writes the record through a temporary file beside `path`, flushed and renamed into place.
// Cond::invalid_argument (nothing written) for an invalid kind or name, or a name given twice.
Status write_mem_file(const std::string& path, const MemRecord& rec);

// Writes bytes to `path` the same way (temporary file in the same folder, flush, rename, flush of
// the folder). On failure the old file is untouched and the temporary file removed.
Status write_file_atomically(const std::string& path, std::string_view bytes);
// Removes from `folder` the temporary files write_file_atomically leaves when its process is killed
// between creating and renaming one (".NAME.pid.n.tmp"; on Windows "NAME.~pid_n.tmp"), once they
// are older than `min_age_seconds`: a younger one may be another station's write in progress.
// Answers how many were removed.
int remove_left_temporaries(const std::string& folder, int min_age_seconds = 60);

// A failure of the operating system as a status: the condition that fits the error number and a
// Polish detail ("brak uprawnień", "brak miejsca na dysku"). Also used by file_lock.
Status errno_status(int err, std::string context);
#ifdef _WIN32
Status win_error_status(unsigned long err, std::string context);
#endif

// "name" is a valid variable name: a letter or '_' then letters, digits or '_', at most 64.
bool is_mem_name(std::string_view name);

}  // namespace irv
