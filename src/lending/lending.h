// Issue and return of an asset without its window: what the window `dok_wyp` shows when it opens,
// the registration that writes the lending record (WYP_LISTA) and the card's `data_wyd` and
// `pracownik` together, and the rows of the lending list `irv_wyp`.
//
// Locks: the card's BAZA record lock is taken first (as LockRetry says) and held to the end, so a
// card held by another station refuses the operation before anything is written, and a second
// station lending the same asset waits for the first and then finds it out. Under that lock the
// card is read again: an issue of an asset that is out meanwhile, or a return of an asset that is
// back or with another employee meanwhile, is refused. The lending record written first is kept
// locked until the card is written; when the card's write fails, that record is put back (an
// appended one deleted, a completed one reopened), so the two land together or not at all.
// Both tables are written to disk before the registration answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/date.h"
#include "common/status.h"
#include "data/table_access.h"
#include "data/table_conditions.h"
#include "engine/dbf_table.h"
#include "valuation/card.h"
#include "valuation/card_table.h"

namespace irv::lending {

inline constexpr const char* kCaptionIssue = "Wydanie środka";
inline constexpr const char* kCaptionReturn = "Zwrot środka";
inline constexpr const char* kHeadingIssue = "WYDANIE";
inline constexpr const char* kHeadingReturn = "ZWROT";
inline constexpr const char* kMsgNoEmployeeRegister = "Niezdefiniowano dostępu do kartoteki pracowników...";
inline constexpr const char* kMsgChooseEmployee = "Wskaż pracownika dokonującego operacji...";
inline constexpr const char* kTitleTooLittle = "Za mało danych...";
inline constexpr const char* kMsgNoDate = "Podaj datę operacji - pole \"Data operacji\" nie może być puste.";
inline constexpr const char* kMsgCardGone =
    "Tej karty nie ma już w ewidencji (usunięto ją na innym stanowisku) - operacja nie została zarejestrowana.";
inline constexpr const char* kMsgCardBusy =
    "Karta jest w tej chwili zmieniana na innym stanowisku - operacja nie została zarejestrowana. Spróbuj "
    "ponownie za chwilę.";
inline constexpr const char* kMsgAlreadyOut =
    "Ten środek został w międzyczasie wydany na innym stanowisku - wydanie nie zostało zarejestrowane.";
inline constexpr const char* kMsgNotOutAnyMore =
    "Ten środek został w międzyczasie zwrócony albo wydany innemu pracownikowi na innym stanowisku - zwrot "
    "nie został zarejestrowany.";

// The refusal of a return dated `zwrot`, before the issue of `wydanie` it would complete.
std::string return_before_issue(Date zwrot, Date wydanie);

// The lending list's status while the asset is out, and after its return.
inline constexpr const char* kStatusOut = "AKT";
inline constexpr const char* kStatusBack = "OLD";

// "W" (issue) for a card that is in, "Z" (return) for one that is out.
std::string lending_type(const Card& c);

// What the window shows when it opens, for the card with this position.
struct LendingForm {
  std::string typ;  // "W" or "Z"
  int pozycja = 0;
  std::string nazwa;             // the card's name, copied into the list at an issue
  DateTime time;                 // the operation time: when the window opened
  Date data;                     // "Data operacji": today, editable
  int pracownik = 0;             // a return: the card's holder
  std::string prac_opis;         // the holder's name (empty while PRAC is closed)
  bool employee_choice = false;  // "?" enabled (issue only)
};
// REQUIRES: BAZA open (open_all). The card is read by position; a card that is not there gives an
// empty name.
LendingForm open_lending(data::TableAccess& ta, const Clock& clock, int pozycja, const std::string& typ);

// Why the employee register is not available, in one Polish sentence; empty while PRAC is open.
std::string employee_register_unavailable(data::TableAccess& ta);

// The two tables a registration writes, opened shared as a station opens them. `conditions`:
// where the failures of their operations go, each with the table it concerns (the station's
// access layer, which lending_place gives), so that a damaged table gets the error handler's
// reaction; such a failure comes back with was_handed_over() set and the screen shows nothing
// more. Without it the status is only returned.
struct LendingPlace {
  data::DbfTable* baza = nullptr;
  data::DbfTable* wpl = nullptr;
  LockRetry retry{};
  data::TableConditions* conditions = nullptr;
};
LendingPlace lending_place(data::TableAccess& ta);

struct LendingInput {
  std::string typ;  // "W" or "Z"
  int pozycja = 0;
  int pracownik = 0;      // as the window shows it; for "Z" the holder shown when it opened
  std::string prac_opis;  // the name shown beside the code
  Date data;              // the operation date
  DateTime time;          // the operation time
};

struct LendingOutcome {
  std::uint32_t wpl_recno = 0;  // the record appended or completed; 0: a return found none open
  Status flushed;               // writing both tables to disk
};

// "Zarejestruj". Refusals, with nothing written, carry the message to show as their detail:
// Cond::invalid_argument (kMsgNoDate; kMsgChooseEmployee with the title kTitleTooLittle; a return
// dated before the card's issue or the issue of the record it completes, return_before_issue),
// Cond::not_found (kMsgCardGone), Cond::locked (kMsgCardBusy), Cond::exists (kMsgAlreadyOut,
// kMsgNotOutAnyMore). Other conditions are failures of the tables, also with nothing left
// written, handed to `p.conditions` (after the record locks are released). A failed flush after
// both writes leaves the operation registered and is in `out.flushed`, handed over likewise.
Status register_lending(LendingPlace& p, const LendingInput& in, LendingOutcome* out = nullptr);

// One row of the list `irv_wyp`.
struct LendingRow {
  std::uint32_t recno = 0;
  int pozycja = 0;
  std::string baza_opis;
  int pracownik = 0;
  std::string prac_opis;
  Date data_wyd, data_zwr;
  DateTime time_wyd, time_zwr;
  bool out = false;  // status "AKT": the asset is still out
};
// Every live record, newest issue date first; records of one date newest registration first.
// A failed read goes to `conditions` (the station's access layer) naming WYP_LISTA and comes back
// handed over; without it the status is only returned.
Status lending_rows(data::DbfTable& wpl, std::vector<LendingRow>& out, data::TableConditions* conditions = nullptr);

}  // namespace irv::lending
