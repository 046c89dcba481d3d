// Accepting a new asset card: the window's values with their defaults, the checks of the save,
// the next position number, and the save itself, which appends the card, draws the OT number and
// appends the acceptance record. The drawing of the position and the number and both appends run
// under one operating-system lock of the working folder, so that two stations saving at the same
// moment never get the same position or the same OT number.
#pragma once

#include <cstdint>
#include <string>

#include "common/clock.h"
#include "common/date.h"
#include "common/money.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "common/status.h"
#include "data/table_access.h"
#include "valuation/records.h"  // the operation kinds

namespace irv::reg {

struct NewCard {
  std::string nazwa, opis_1, opis_2, numer, producent;
  int rok_prod = 0;
  std::string krst, konto, dzial;
  Decimal stawka{0, 2};
  std::string status, kat_1, kat_2, uwagi_1, uwagi_2;
  std::string rodzaj = kRodzajPZ;  // "PZ", "PW" or "M+"
  Date data_operacji;
  Money wart_pocz;
  std::string podstawa1;
  Date z_dnia;
  Money wart_pdum, wart_pdnk, wart_umpo, wart_umpnk;
  int start_miesiac = 0, start_rok = 0;
};

// The window's defaults for a day: production year the current one, both dates today, kind
// "PZ", the start of depreciation in the month after today's.
NewCard new_card_defaults(Date today);
// The month after the date's: {month, year}.
struct MonthYear {
  int miesiac, rok;
};
MonthYear month_after(Date d);

// The caption of a kind option and the kind it gives.
const char* kind_caption(const std::string& rodzaj);

// The checks of the save in their order; the start month forced into 1..12 on the way.
enum class NewCardFault { none, start_year, name, krst, dzial };
NewCardFault check_new_card(NewCard& c);
const char* fault_text(NewCardFault f);

// The question asked before saving a card with negative values (the five amounts, the rate),
// naming them; empty when none is below 0. Asked through `prompts` with "Nie" as the default:
// true when there was nothing to ask or the answer was "Tak".
// Then, when the operation date lies outside the working month `mm_miesiac`/`mm_rok` or the start
// of depreciation before it, the question saying what becomes of the card (acceptance_month_question).
std::string negative_values_question(const NewCard& c);
bool confirm_new_card(Prompts& prompts, const NewCard& c, int mm_miesiac, int mm_rok);

// The position the next card gets: the larger of the last card's position (tag baza1) and its
// record number, plus 1; with no card, the number of records plus 1, plus 1.
// REQUIRES: BAZA open. BAZA's order and current record are as they were.
int next_position(data::TableAccess& ta);

// The lock file that serialises new cards between stations.
inline constexpr const char* kNewCardLock = "NOWA_KARTA.LCK";

struct SavedCard {
  int pozycja = 0;
  std::uint32_t rekord = 0;
  std::string dokument;  // the OT number
};

// The writing part of the save (after check_new_card): position, the card appended to BAZA, the OT
// number drawn from NUM_PAR.MEM, the acceptance record appended to OBROTY, everything flushed;
// all under the lock. On success BAZA stands on the new card in tag baza1 order.
// Cond::locked when the lock could not be taken within `timeout_ms`; another failure leaves what
// was written so far (a card without its record is reported, not hidden).
Status save_new_card(data::TableAccess& ta, ProgramState& st, const Clock& clock, const NewCard& c, SavedCard& out,
                     int timeout_ms = 20000);

}  // namespace irv::reg
