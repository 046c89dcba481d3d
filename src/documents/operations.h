// The card effects of the three documents that change a card already in the register: value
// change ZW, withdrawal WZ and opening-balance correction BO. A document screen collects the
// user's input and calls one of these after "Zarejestruj"; each one draws the document number,
// appends the OBROTY record and applies the change to the card, and returns the record for the
// printout.
//
// Locks: the card's BAZA record lock is taken (as LockRetry says) before the number is drawn and
// held until the card is written, so a card held by another station refuses the document before
// a number is consumed or a record is written; NUM_PAR.MEM is drawn under its own file lock
// (numbering.h); OBROTY is appended under its append lock.
#pragma once

#include <string>
#include <string_view>

#include "common/date.h"
#include "common/program_state.h"
#include "common/status.h"
#include "data/table_conditions.h"
#include "documents/history.h"
#include "engine/dbf_table.h"
#include "valuation/card.h"
#include "valuation/card_table.h"
#include "valuation/period.h"
#include "valuation/working_month.h"

namespace irv {

inline constexpr const char* kMsgBoOnlyWrittenOff = "Możliwość korekty BO dotyczy jedynie środków już umorzonych...";
inline constexpr const char* kMsgCardWithdrawnMeanwhile =
    "Ten środek został w międzyczasie wycofany z ewidencji na innym stanowisku - dokument nie "
    "został zarejestrowany.";
inline constexpr const char* kMsgCardGone =
    "Tej karty nie ma już w ewidencji (usunięto ją na innym stanowisku) - dokument nie został "
    "zarejestrowany.";
inline constexpr const char* kMsgCardBusy =
    "Karta jest w tej chwili zmieniana na innym stanowisku - dokument nie został zarejestrowany. "
    "Spróbuj ponownie za chwilę.";
inline constexpr const char* kMsgRunCutShort =
    "Przerwana operacja naliczeń (rejestracja miesiąca, zamknięcie lub zerowanie roku) nie została "
    "jeszcze dokończona - dokument nie został zarejestrowany. Otwórz \"Naliczenia miesięczne\", "
    "aby ją dokończyć, i zarejestruj dokument ponownie.";
inline constexpr const char* kMsgCardChangedMeanwhile =
    "Karta została w międzyczasie zmieniona na innym stanowisku - dokument nie został "
    "zarejestrowany. Otwórz go ponownie, żeby zobaczyć aktualne wartości.";
inline constexpr const char* kMsgCardWriteFailed =
    "Nie udało się zapisać zmian na karcie - dokument nie został zarejestrowany, jego zapis w "
    "historii cofnięto.";
inline constexpr const char* kMsgCardWriteFailedKept =
    "Nie udało się zapisać zmian na karcie ani cofnąć zapisu dokumentu w historii karty - "
    "sprawdź historię karty: zapis dokumentu nr ";
inline constexpr const char* kMsgNoOperationDate = "Podaj datę operacji.";

// Refusal of a document when MIESIAC.MEM no longer holds the station's working month (another
// station registered a month, closed or reset the year, or set the month): names the month in the
// file.
std::string document_month_moved_message(const WorkingMonth& file);

// How many characters of a document's basis the record and the card keep.
inline constexpr std::size_t kBasisLength = 40;

// Where a document is registered: the shared tables BAZA and OBROTY (open as a station opens
// them), the working folder holding NUM_PAR.MEM, the program state (working month, fixed period,
// logged-in user; its four counters are updated by the drawing) and the computer's date.
// `conditions`: where the failures of the table operations go (the station's access layer), so
// that a damaged table gets the error handler's reaction; such a failure comes back with
// was_handed_over() set and the screen shows nothing more. Without it the status is only returned.
struct DocumentPlace {
  data::DbfTable* baza = nullptr;
  data::DbfTable* obroty = nullptr;
  std::string folder;
  ProgramState* state = nullptr;
  Date today;
  LockRetry retry{};
  data::TableConditions* conditions = nullptr;
};

// What the user typed on a document screen. `shown` is the card as the screen loaded it when it
// opened: the values "Było" (and so the changes) are computed from it, not from the card as it
// may have been changed meanwhile.
struct DocumentInput {
  Card shown;
  Date data;             // "Data operacji"
  std::string podstawa;  // "Podstawa"; the first kBasisLength characters are kept
};

// ZW: records the five changes (new - before, under the state's fixed period) and, when the
// operation date lies in the working month (mm_miesiac, mm_rok), adds them to the card's pending
// fields and sets its podstawa2 and dnia. A document changing nothing is still registered.
// Refused, with nothing drawn or written, when the card is gone (Cond::not_found, kMsgCardGone),
// held elsewhere (Cond::locked, kMsgCardBusy), when MIESIAC.MEM holds another working month than
// the state (Cond::invalid_argument, document_month_moved_message; the state then takes the file's
// month and its listeners are told), was withdrawn meanwhile (Cond::invalid_argument,
// kMsgCardWithdrawnMeanwhile), differs in any field from `in.shown` (changed by another station
// since the screen opened: Cond::invalid_argument, kMsgCardChangedMeanwhile), or without an operation
// date (Cond::invalid_argument, kMsgNoOperationDate); a failure of drawing the number
// (numbering.h) likewise writes nothing. When the card's write fails after the record was
// appended and the card reads back unchanged, the record is deleted again (Cond::io_error,
// kMsgCardWriteFailed; the number stays consumed); when the card reads back changed, the
// document stands; when it cannot be read or the deletion fails, Cond::io_error with
// kMsgCardWriteFailedKept followed by the number.
// The failing status's detail is the message to show.
Status register_zw(DocumentPlace& place, const DocumentInput& in, const FiveAmounts& after, OperationRecord& out);

// WZ: records the values at withdrawal (from `in.shown`) and sets the card's do_dnia to the
// operation date and its podstawa3 to the basis. Refusals as register_zw.
Status register_wz(DocumentPlace& place, const DocumentInput& in, OperationRecord& out);

// BO: records the opening balance with its correction in force (from `in.shown`) and the changes
// to `new_opening`, then, whatever the month of the operation date, adds the five changes to the
// card's correction fields and sets umorz_bkpo = umorz_bk - umorz_bknk.
// REQUIRES: check_bo_allowed passed for the card when the screen opened.
// Refused when the card is gone or held elsewhere, or when the working month moved, as register_zw.
Status register_bo(DocumentPlace& place, const DocumentInput& in, const FiveAmounts& new_opening, OperationRecord& out);

// The card screen's gate of "Korekta BO": allowed only for a card whose remaining value
// (wart_ew - um_ak) is not greater than 0; otherwise Cond::invalid_argument with
// kMsgBoOnlyWrittenOff as detail (title "Nic z tego...").
Status check_bo_allowed(const Card& c, const Period& p);

}  // namespace irv
