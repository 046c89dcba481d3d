// The monthly depreciation run, the year closing and the year reset over the real tables: BAZA,
// KRST, OBROTY and ODPISY of the working folder, with the working month in MIESIAC.MEM.
//
// One station at a time: computing-and-registering, the year closing and the year reset each
// need the run claim (RunClaim), an operating-system lock on NALICZ.LCK in the working folder.
// A second station is refused at once with kMsgRunBusy; a station that dies loses the claim with
// its process. The screen takes the claim when it opens and holds it until it closes.
//
// Under the claim every writer re-reads MIESIAC.MEM first and refuses when another station has
// moved the working month since this station loaded it, so a month is registered once only.
//
// Cards locked by another station: the registration locks BAZA and ODPISY whole (one attempt,
// waiting as LockRetry says); when another station holds cards, they are found (each card's
// record lock tried once) and the registration is refused naming them, with nothing changed. Under
// the table locks one pass over BAZA books every listed card and notes the cards the new month's
// preparation changes; each card's booking and preparation are written together in one
// replace_many, the write-offs in one append_many, both tables forced once before the month
// moves. The year closing and the year reset lock
// BAZA (and ODPISY) whole in the same way. Whether a card has been booked for the month already
// is told by its values and its write-off records of the year (month_booking, monthly_run.h),
// never by its record of the month alone.
//
// After a crash: every operation writes its journal before its first write to a table (the
// booking, the closing and the reset NALICZ.JRN, the preparation NALICZ.PRZ), and settle_run,
// called where the run is entered, undoes or finishes what a dead station left; see
// docs/reliability.md for what each step promises.
//
// The working list DK is kept in memory (DkList): for each listed card its position, record,
// rate and write-offs; the other DOKUMENT fields the run fills are read from the card when a row
// is shown, printed or exported. Nothing else of the DOKUMENT layout is needed by its readers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/file_lock.h"
#include "common/program_state.h"
#include "common/progress.h"
#include "common/status.h"
#include "data/table_access.h"
#include "data/table_conditions.h"
#include "engine/dbf_table.h"
#include "valuation/card_table.h"
#include "valuation/monthly_run.h"

namespace irv {

inline constexpr const char* kRunLockFile = "NALICZ.LCK";
inline constexpr const char* kMsgRunBusy =
    "Naliczenia albo zerowanie roku wykonuje w tej chwili inne stanowisko. Spróbuj ponownie, gdy "
    "tamto skończy pracę.";
inline constexpr const char* kMsgMonthMovedElsewhere =
    "Miesiąc roboczy został w międzyczasie zmieniony na innym stanowisku. Zamknij okno i otwórz "
    "je ponownie, żeby pracować na aktualnym miesiącu.";
inline constexpr const char* kMsgYearAlreadyOpened = "Ten rok został już otwarty.";

// The claim of the run for this station.
class RunClaim {
 public:
  // Cond::locked when another station holds it; the message to show is kMsgRunBusy.
  Status acquire(const std::string& folder);
  bool held() const { return lock_.held(); }
  void release() { lock_.unlock(); }

 private:
  FileLock lock_;
};

// The tables the run works on, open shared (table access: aliases BAZA, KRST, OBR, ODP), and
// where the conditions of their operations go: the access layer, so that a damaged or
// unreadable table found half way gets the handler's reaction (repair, end of the program) as
// it would anywhere else. A failure handed over comes back as a status with
// was_handed_over() set; the caller shows nothing more. Without `conditions` (irvtool) the
// status is only returned.
struct RunTables {
  data::DbfTable* baza = nullptr;
  data::DbfTable* krst = nullptr;
  data::DbfTable* obroty = nullptr;
  data::DbfTable* odpisy = nullptr;
  data::TableConditions* conditions = nullptr;
  data::Env* env = nullptr;  // the files of the run's journal (nullptr: the real ones), as the tables'
};
// The run's tables as the station has them open, their conditions going to its access layer.
RunTables run_tables(data::TableAccess& ta);

// The working list DK with its index on the position: the compact rows of the computation
// (DkEntry); the rows with their texts are read from BAZA when shown, printed or exported
// (read_dk_row, for_each_dk_row).
class DkList {
 public:
  void clear();
  void add(const DkEntry& row);
  void reserve(std::size_t rows) {
    rows_.reserve(rows);
    by_pozycja_.reserve(rows);
  }
  const std::vector<DkEntry>& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }
  // The row of a card; nullptr when the card has none.
  const DkEntry* find(int pozycja) const;
  // Puts the rows in the order of `order` (each index of rows() once).
  void reorder(const std::vector<std::size_t>& order);
  // Back to the order of the position.
  void order_by_position();
  // The BAZA record a card was read from by the computation: a hint for the registration, which
  // checks that the record still holds the card (0: not known).
  std::uint32_t record_of(int pozycja) const;

  DepreciationTotals totals;

 private:
  void reindex();
  std::vector<DkEntry> rows_;
  std::vector<std::pair<int, std::uint32_t>> by_pozycja_;  // position and row, sorted
};

// The text that stands for the name of a row whose card was deleted after the computation.
inline constexpr const char* kDkCardGone = "(karta usunięta po naliczeniu)";

// The whole row of the list for `e`, from its card as BAZA holds it now: the record the
// computation read, or the card found by its position when that record holds another card now
// (a pack in between). The rate and the write-offs are always the entry's (what registering
// books). A card deleted since: the entry's figures, no texts, and kDkCardGone as the name.
Status read_dk_row(RunTables& t, const DkEntry& e, DkRow& out);
// Every row of the list in its current order, each read as read_dk_row does, handed to `fn`
// one at a time (nothing kept). Stops at the first failure.
Status for_each_dk_row(RunTables& t, const DkList& list,
                       const std::function<Status(std::size_t i, const DkRow& row)>& fn);
// Every row of the list in its current order.
Status read_dk_rows(RunTables& t, const DkList& list, std::vector<DkRow>& out);
// Print order: dzial + krst + numer (by departments) or krst + dzial + numer of the rows read
// now; the list keeps the order and `rows` holds them in it.
Status order_for_print(RunTables& t, DkList& list, bool by_departments, std::vector<DkRow>& rows);
// The same order over rows already read (one for each row of the list, in its order).
void order_for_print(DkList& list, bool by_departments, std::vector<DkRow>& rows);

// The names of the listed cards as the computation read them (compute_on_tables' `names`), by
// the record each was read from: a list printed right after its computation, in the same
// process, needs no second read of every card.
class DkNames {
 public:
  void clear();
  // `name`: the field's table bytes without trailing blanks. Records come in ascending order.
  void add(std::uint32_t recno, std::string_view name);
  // The name (UTF-8) of the card read from `recno` into `out`; false when none was kept for it.
  bool find(std::uint32_t recno, std::string_view& out) const;
  std::size_t size() const { return recnos_.size(); }

 private:
  std::vector<std::uint32_t> recnos_;  // ascending
  std::vector<std::uint32_t> ends_;    // where each name ends in text_
  std::string text_;
};

// Compute ("Wykonaj naliczenia") without the year-closing question: every card of BAZA in one
// pass, the class rate from KRST. `progress` (may be empty) sees the totals after each card.
// `names` (may be null) gets the name of every listed card. Cond::invalid_argument when the
// year must be closed first (year_not_opened).
Status compute_on_tables(RunTables& t, const ProgramState& st, DkList& out,
                         const std::function<void(const DepreciationTotals&)>& progress = {}, DkNames* names = nullptr);

// What a registration, a year closing or a year reset did.
struct RunReport {
  enum class Outcome {
    done,             // finished; the working month moved (registration) or the year opened
    too_early,        // the working month has not ended; nothing changed
    moved_elsewhere,  // MIESIAC.MEM differs from this station's month; nothing changed
    cards_busy,       // cards held by another station before anything was written; nothing changed
    not_all_booked,   // some write-offs could not be booked; the month was not moved
    wrong_state,      // year closing asked for outside January of an unopened year
  };
  Outcome outcome = Outcome::done;
  int booked = 0;          // rows booked now
  int already_booked = 0;  // rows whose card held the month's write-off already (month_booking)
  int missing_cards = 0;   // rows whose card was deleted meanwhile; skipped
  int cards_written = 0;   // cards prepared for the new month / closed / reset
  int odpisy_deleted = 0;  // year reset
  std::vector<int> busy;   // positions held by another station
  // registration: cards with the month's write-off record whose write-offs of the year fit neither
  // the record booked nor not booked (month_booking); left as they are and named in `message`
  std::vector<int> unclear;
  double flush_seconds = 0;  // the forced write to disk
  std::string message;       // what to tell the user (title: "Gotowe..." when done, else "Nic z tego...")
};

// Register ("Zarejestruj naliczenia") after the user's consent: books the list, prepares every
// card for the new month from OBROTY, writes the write-off records, forces everything to disk and
// then moves the working month (MIESIAC.MEM).
// REQUIRES: `claim` held; `list` computed for the state's working month.
// `progress` sees every card of the pass over BAZA and each write; the work cannot be stopped.
Status register_on_tables(RunTables& t, const RunClaim& claim, const std::string& folder, ProgramState& st,
                          const DkList& list, Date today, RunReport& report, const LockRetry& retry = {},
                          Progress& progress = no_progress());

// Finishes the preparation of the cards for the working month that a registration left
// unfinished (its station died, or another station held some cards): each card still in the
// journal (valuation/preparation_journal.h) is given back the values the preparation started
// from and prepared from the month's documents as they are now. Nothing to do without a journal;
// a journal of another month than MIESIAC.MEM's never came into force and is removed. The
// report's `cards_written` counts the cards prepared; cards held elsewhere stay in the journal
// (Outcome::cards_busy, their positions in `busy`). REQUIRES: `claim` held.
Status finish_preparation(RunTables& t, const RunClaim& claim, const std::string& folder, RunReport& report,
                          const LockRetry& retry = {});

// Settles whatever a registration, a year closing or a year reset that did not end (its station
// died, the power went) left behind, before anything else runs on the month: a booking cut short
// before its month moved is undone (the cards get their write-offs back off, the write-off records
// it appended are deleted); a year closing cut short is finished without closing any card twice;
// a year reset cut short is run again; then the preparation of the cards for the working month is
// finished (finish_preparation). Nothing to do without journals (valuation/run_journal.h,
// valuation/preparation_journal.h). The report says what was settled (`message`, empty when
// nothing was); cards held elsewhere leave the journals as they are (Outcome::cards_busy). `st`
// takes the working month as MIESIAC.MEM holds it afterwards. REQUIRES: `claim` held.
Status settle_run(RunTables& t, const RunClaim& claim, const std::string& folder, ProgramState& st, RunReport& report,
                  const LockRetry& retry = {});

// The way out of a journal NALICZ.JRN that cannot be read (settle_run refuses it with
// Cond::bad_format), after the user's consent; nothing to do when the journal is sound or absent.
// The kind its second line names, or else the working month, tells what was cut short:
//  - a booking: a preparation of the month after (NALICZ.PRZ, sound) gives its cards back the values
//    it kept (the cards it prepared, told by their fields), and the journal goes; the month is then
//    registered again, and that registration tells by each card's values and write-off records
//    (month_booking) which cards were booked already, so that none is booked twice;
//  - a year reset: run again when MIESIAC.MEM holds its January (it is repeatable), otherwise it
//    had written nothing and the journal goes;
//  - a year closing with the year opened: finished, the journal goes.
// Refused (Outcome::wrong_state, the message says why and what to do) when a closing was cut short
// before the year opened, when neither the journal nor the month tells the kind, and when
// NALICZ.PRZ is damaged too. REQUIRES: `claim` held.
Status settle_damaged_run_journal(RunTables& t, const RunClaim& claim, const std::string& folder, RunReport& report,
                                  const LockRetry& retry = {});
inline constexpr const char* kMsgDamagedResetNeverBegun =
    "Plik NALICZ.JRN przerwanego zerowania roku był uszkodzony; zerowanie nie zdążyło niczego zmienić i plik "
    "usunięto. Wykonaj zerowanie roku ponownie.";
inline constexpr const char* kMsgDamagedJournalUnknown =
    "Plik NALICZ.JRN jest uszkodzony i nie da się z niego ani z miesiąca roboczego ustalić, które karty zmieniło "
    "przerwane zamknięcie lub zerowanie roku. Przywróć folder roboczy z kopii zapasowej sprzed tej operacji i "
    "wykonaj ją ponownie.";
inline constexpr const char* kMsgBothJournalsDamaged =
    "Pliki NALICZ.JRN i NALICZ.PRZ są oba uszkodzone, więc nie da się ustalić, które karty przerwana rejestracja "
    "zdążyła przygotować do następnego miesiąca. Przywróć folder roboczy z kopii zapasowej sprzed rejestracji i "
    "zarejestruj miesiąc ponownie.";

// Refusal of a run while cards wait to be prepared for the working month.
inline constexpr const char* kMsgPreparationPending =
    "Przygotowanie kart do bieżącego miesiąca nie zostało dokończone. Otwórz \"Naliczenia "
    "miesięczne\", aby je dokończyć.";

// The year closing for `mm_rok` - 1 (the first thing the computation does, after the user's consent). BAZA is
// locked whole for it; cards held by another station refuse it, naming them, with nothing changed.
// REQUIRES: `claim` held.
Status close_year_on_tables(RunTables& t, const RunClaim& claim, const std::string& folder, ProgramState& st,
                            RunReport& report, const LockRetry& retry = {}, Progress& progress = no_progress());

// The year reset of the working-parameters screen, after the user's consent: re-reads
// MIESIAC.MEM, moves to January of the year the cards' opening balances belong to, clears the
// year on every card not withdrawn long ago, re-applies January's value changes and deletes the
// year's write-off records. BAZA and ODPISY are locked whole for it; cards held by another station
// refuse it, naming them, with nothing changed. REQUIRES: `claim` held.
Status reset_year_on_tables(RunTables& t, const RunClaim& claim, const std::string& folder, ProgramState& st,
                            RunReport& report, const LockRetry& retry = {}, Progress& progress = no_progress());

}  // namespace irv
