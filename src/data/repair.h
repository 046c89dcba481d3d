// The safe repair of a damaged table file, beside the program's repair dialogue (napraw.h) and
// used by it, by the structure verification and by irvtool repair. Nothing of the table is
// touched until its replacement is complete beside it:
//   1. a journal TABLE~RP.JRN names the table and the backup ("begun");
//   2. every complete record is read without trusting the header (descriptors from the file, or
//      the schema's fields when they are unreadable) into the backup TABLE_nnnn.DBF (every record,
//      deletion marks kept) and into the new table TABLE~RP.DBF (the live records); the journal
//      says "copied", and from then on the backup stays whatever happens;
//   3. the new table gets the schema's tags (TABLE~RP.KTG), is checked and forced to disk;
//   4. the journal says "ready"; the new index and table are renamed over the old ones; the
//      journal goes.
// A repair cut short is finished (journal "ready") or rolled back (anything earlier: the new files
// go, and the backup too unless it was whole; the table was never touched) by napraw_recover at
// the next start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/prompts.h"
#include "engine/dbf_table.h"

namespace irv::data {

// The backup's name for a table file at the given second of the day: the name without its
// four-character extension, "_" and the last four digits of the seconds written in ten digits.
// ("dir/BAZA.DBF", 45296) -> "dir/BAZA_5296".
std::string napraw_backup_name(std::string_view file, int seconds_of_day);

// Extension of the journal of a repair in progress ("BAZA~RP.JRN").
inline constexpr const char* kRepairJournalSuffix = "~RP.JRN";

// What one repair did.
struct RepairResult {
  bool ok = false;       // the table was replaced by its repaired copy
  bool pending = false;  // everything was ready but a rename failed: the next start finishes it
  std::string file;      // "BAZA.DBF"
  std::string backup;    // "BAZA_5296", when a complete backup is kept
  SalvageReport salvage;
  int tags = 0;  // tags the repaired table has
  bool tags_from_schema = false;
  std::string failure;     // why not, when !ok
  bool cancelled = false;  // the user stopped it before anything was replaced
  // A failure that keeps the backup: the room on the disk another attempt needs (a backup and a
  // new table with its index again), since the backup kept takes the room the first one had.
  std::uint64_t room_needed = 0;
  // Numeric fields whose text was not a number, written anew as the 0 the program read them as.
  std::uint64_t numbers_rewritten = 0;
  std::string numbers_text;  // unreadable_numbers_text of them
};

// A numeric field whose text no reader can take for a number ("17  0.00": a sector torn by a
// power cut mixes two writes). The program reads it as 0; other programs reading the file see
// garbage.
struct UnreadableNumber {
  std::uint32_t recno = 0;
  int index = -1;     // of the field in the layout
  std::string field;  // its name in upper case
  std::string text;   // the field's bytes
};
// Every live record's numeric fields that are not numbers; at most `limit` are kept in `out`, all
// are counted in `count`.
Status find_unreadable_numbers(DbfTable& t, std::vector<UnreadableNumber>& out, std::uint64_t& count,
                               std::size_t limit = 20);
// "rekord 17, pole UMORZ: \"17  0.00\"" for the first few, for the accounts of check and repair.
std::string unreadable_numbers_text(const std::vector<UnreadableNumber>& found, std::uint64_t count);

// Repairs the table file `path` as described above, naming the backup by `seconds_of_day` (the
// next free name when that one is taken). REQUIRES: no station has the table open (the repair
// takes it exclusively and refuses otherwise, changing nothing). `progress` sees the records
// copied and the tags built; it may stop the repair up to the moment the new files are ready,
// which then leaves the table and the folder as they were.
RepairResult repair_table_file(const std::string& path, int seconds_of_day, Env* env = nullptr,
                               Progress* progress = nullptr);

// The user's account of a repair: the records the header promised, those kept, what was lost,
// and the backup.
std::string repair_report_text(const RepairResult& r);

// Finishes or rolls back the repairs of `folder` that were cut short, telling the user of each.
// Answers the accounts shown.
std::vector<std::string> napraw_recover(const std::string& folder, Prompts& prompts, Env* env = nullptr);

}  // namespace irv::data
