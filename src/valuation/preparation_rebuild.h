// The way out of a damaged preparation journal (NALICZ.PRZ). While the journal is there nothing
// runs on the working month, and a journal that cannot be read no longer says which cards the
// registration had prepared. The pending changes and corrections of every card are then rebuilt
// from the documents of the working month in OBROTY, as the registration's preparation makes
// them, and the journal goes:
//  - a card whose pending changes and corrections already are the month's documents was
//    prepared: it stays as it is (so a second rebuild changes nothing);
//  - any other card was not: its pending changes are folded into the changes of the year and the
//    month's documents become its pending changes and corrections (prepare_card_for_month).
// A card whose pending changes equal both the previous month's documents and the working
// month's cannot be told apart; it is left as prepared and named to the user to check.
#pragma once

#include <string>
#include <vector>

#include "common/prompts.h"
#include "common/status.h"
#include "valuation/depreciation_run.h"

namespace irv {

// The inverse of the preparation for the month after `rok`/`miesiac`, told by the documents alone,
// for a registration of that month cut short whose NALICZ.PRZ is damaged while its NALICZ.JRN is
// sound: the changes that give back to each card found prepared (its pending changes and
// corrections are the next month's documents and not this month's) the month's documents as its
// pending changes and corrections, the pending changes the preparation folded taken back out of the
// changes of the year. Cards whose pending changes are the same in both months cannot be told
// apart; they are left as they are and their positions go to `unclear` when those are not 0.
Status unprepared_changes(data::DbfTable& baza, data::DbfTable& obroty, int rok, int miesiac,
                          std::vector<data::RecordChanges>& out, std::vector<int>& unclear);

// What a journal of the run in a folder is: none, sound, or damaged and why.
struct JournalCheck {
  enum class State { none, sound, damaged };
  State state = State::none;
  std::string why;  // damaged: what the reader found wrong, in Polish
};
// What NALICZ.PRZ of a folder is.
using PreparationCheck = JournalCheck;
PreparationCheck check_preparation(const std::string& folder);

inline constexpr const char* kTitlePreparationDamaged = "Uszkodzony plik NALICZ.PRZ";

// The question before the rebuild; `why` is PreparationCheck::why, the month the working month.
std::string preparation_damaged_question(const std::string& why, int rok, int miesiac);
// Told when the user answers No: what stays blocked and where the way out is.
inline constexpr const char* kMsgPreparationLeftDamaged =
    "Plik NALICZ.PRZ pozostał bez zmian. Dopóki jest uszkodzony, naliczenia miesięczne, zamknięcie "
    "roku i zerowanie roku są niedostępne. Odtworzenie kart proponują ponowne otwarcie naliczeń "
    "miesięcznych i \"Weryfikacja struktury programu\" - \"Struktura baz danych\".";

// Rebuilds the fields the preparation writes on every card of BAZA from the working month's
// documents (MIESIAC.MEM's month), as described above, under a lock of the whole of BAZA, forces
// BAZA to disk and removes the journal. The report's `cards_written` counts the cards changed,
// `busy` holds the cards that could not be told apart (see above); Outcome::cards_busy with
// nothing changed when another station holds BAZA or one of its cards; refused while a booking,
// closing or reset cut short waits to be settled (NALICZ.JRN). REQUIRES: `claim` held.
Status rebuild_preparation(RunTables& t, const RunClaim& claim, const std::string& folder, RunReport& report);

// The whole way out for a working folder whose tables this station does not hold (the
// structure verification, irvtool verify): nothing to do unless the journal is damaged; then,
// when `ask`, the question (default No), the claim of the run, the tables opened shared, the
// rebuild and the account told through `prompts`.
enum class PreparationOutcome { none, sound, declined, rebuilt, failed };
PreparationOutcome offer_preparation_rebuild(const std::string& folder, Prompts& prompts, bool ask);

// What NALICZ.JRN of a folder is, and its way out when it cannot be read (settle_damaged_run_journal
// of depreciation_run.h): the same shape as the preparation's.
using RunJournalCheck = JournalCheck;
RunJournalCheck check_run_journal(const std::string& folder);
inline constexpr const char* kTitleRunJournalDamaged = "Uszkodzony plik NALICZ.JRN";
std::string run_journal_damaged_question(const std::string& why);
inline constexpr const char* kMsgRunJournalLeftDamaged =
    "Plik NALICZ.JRN pozostał bez zmian. Dopóki jest uszkodzony, naliczenia miesięczne, zamknięcie roku i zerowanie "
    "roku są niedostępne. Wyjście proponują ponowne otwarcie naliczeń miesięcznych i \"Weryfikacja struktury "
    "programu\" - \"Struktura baz danych\" (albo irvtool verify KATALOG --rebuild-journal).";
// The way out (`ask`: after the question, default No): the claim, the tables opened shared,
// settle_damaged_run_journal, then settle_run for what that leaves; the account told through
// `prompts`. `rebuilt` when the journal is gone and the run may go on.
PreparationOutcome offer_run_journal_way_out(const std::string& folder, Prompts& prompts, bool ask);

}  // namespace irv
