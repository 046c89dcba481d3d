// Database maintenance of the working folder: the structure verification that creates the
// container and the tables, converts tables of an older layout by field name and rebuilds every
// tag (wer_struc with dod_bazy, test_dbf, test_dbf2, inde_dbf, kontrola), and the re-indexing.
//
// Each step works on the engine directly with exclusive opens, one table at a time. A table that
// another station holds is skipped: the user is told which, and nothing of it is changed.
// A conversion writes the new table AKUKU.DBF beside the old one and renames it over the old
// file, so a verification cut short leaves either the old table or the converted one, complete.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_end.h"
#include "common/program_state.h"
#include "common/progress.h"
#include "common/prompts.h"
#include "engine/container.h"
#include "engine/file_layer.h"

namespace irv::data {

struct MaintEnv;

// Puts `p` in place of the environment's progress for the life of the object.
class ProgressFor {
 public:
  ProgressFor(MaintEnv& m, Progress* p);
  ~ProgressFor();
  ProgressFor(const ProgressFor&) = delete;
  ProgressFor& operator=(const ProgressFor&) = delete;

 private:
  MaintEnv& m_;
  Progress* outer_;
};

// What every maintenance step needs from the program.
struct MaintEnv {
  ProgramState& st;
  Prompts& prompts;
  ProgramEnd& end;
  std::string folder;               // the working folder
  std::function<void()> close_all;  // closes every table and container of this station
  std::function<void(int)> pause;   // waits so many milliseconds; empty in tests
  Env* env = nullptr;               // nullptr: Env::posix()
  // Sees the records of every long step (conversion, tag building, re-indexing, repair); may be
  // null. Only the re-indexing asks it whether to stop.
  Progress* progress = nullptr;
  // Run once a verification has passed, with every table closed: the checks of the files beside
  // the tables that the layers above own (the monthly run's journals). May be empty.
  std::function<void()> after_verification = {};

  void do_pause(int ms) const {
    if (pause) pause(ms);
  }
  void close_everything() const {
    if (close_all) close_all();
  }
};

// Texts shown by the maintenance, for the screens and tests that show or expect the same words.
inline constexpr const char* kMsgUseVerification = "Skorzystaj z opcji 'weryfikacja struktur'";
inline constexpr const char* kTitleReindex1 = "Ta opcja nie wystarczy - 1";
inline constexpr const char* kTitleReindex2 = "Ta opcja niestety nie wystarczy - 2";
inline constexpr const char* kTitleReindex3 = "Ta opcja niestety nie wystarczyła";
inline constexpr const char* kStatusChecking = "Kontrola bazy danych - czekaj...";
inline constexpr const char* kStatusTagsWait = "Testowanie systemu... C Z E K A J...";
inline constexpr const char* kMsgNoDefinition = "Nie znalazłem definicji struktury zbioru ";
inline constexpr const char* kTitleSkipped = "Tabela pominięta...";
inline constexpr const char* kTitleReindexStopped = "Reindeksacja przerwana";

// The message naming a table that a step could not open exclusively and left as it was.
std::string skipped_table_text(std::string_view table);

// Files the verification writes into the working folder.
inline constexpr const char* kErrTxt = "ERR.TXT";
inline constexpr const char* kErrorIMem = "ERROR_I.MEM";
inline constexpr const char* kTmpS = "TMP_S";
inline constexpr const char* kAkuku = "AKUKU";

// The outcome of a verification, beside what the user was shown.
struct VerifyResult {
  bool version_written = false;        // every table verified and re-indexed; VERSION.MEM written
  int passes = 0;                      // passes run (1..5)
  std::vector<std::string> skipped;    // tables held by another station, left as they were
  std::vector<std::string> converted;  // tables converted to the current layout
  std::vector<std::string> created;    // tables created empty
};

// The structure verification (maintenance modes 2 and 3). REQUIRES: this station holds no
// table (the caller has closed them); the verification ends the program only when a table has
// no definition. It converts tables and erases every tag before building them again, so it runs
// to its end once begun: its progress is never asked whether to stop.
VerifyResult wer_struc(MaintEnv& m);

// Adds the existing table files of the table list to the container (opened exclusively).
void dod_bazy(MaintEnv& m, Container& c);

// Verifies every table, or one. `res` collects what was done; rep_this is set on failure.
// REQUIRES: the container open exclusively.
void test_dbf(MaintEnv& m, Container& c, VerifyResult& res);
void test_dbf2(MaintEnv& m, Container& c, const std::string& table, VerifyResult& res);

// Kind "E": erases every tag of the tag list that the container lists; "C": builds every tag of
// it that the container does not list yet. REQUIRES: the container open exclusively.
void inde_dbf(MaintEnv& m, Container& c, std::string_view kind);
void kontrola(MaintEnv& m, Container& c, const std::string& table, const TagDef& tag, std::string_view kind);

// The re-indexing (maintenance mode 1): rebuilds every table's tags from their stored keys.
// Answers false for the early refusals (container incomplete or not opening) and when the user
// stopped it (each table keeps an index as complete as before: the one being rebuilt its old
// one), after which the program goes on running; true when it ran through (with or without the
// closing refusal of a missing table).
bool reindex(MaintEnv& m);

// The status line of mode 1 for the table numbered `n`: "    1.  KODY - reindeksacja pliku".
std::string reindex_status(int n, std::string_view table);

// What the user is told when the re-indexing was stopped at `table`.
std::string reindex_stopped_text(std::string_view table);

}  // namespace irv::data
