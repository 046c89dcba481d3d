// The year closing: at the start of January's computation the values of every card at the end
// of the previous year become its new opening balance. Pure logic over cards.
//
// Writes, of every card that entered the register before the new year: the five pending-change
// fields, the five changes of the year, the six correction fields, the six opening-balance fields
// (wartosc_bo, umorz_bo, wart_pd_bo, umorz_bopo, wart_nk_bo, umorz_bonk) and, for cards still in
// the register at the new year, umorz and umorz_nk. Reads also what the value formulas read.
#pragma once

#include <vector>

#include "common/program_state.h"
#include "valuation/card.h"
#include "valuation/period.h"

namespace irv {

inline constexpr const char* kMsgYearClosed = "Rok zostal zamkniety - wcisnij ENTER ...";

// Closes the year before `mm_rok` on one card. Assignment order, each value computed after the
// ones before it: wartosc_bo = wart_ew, umorz_bo = um_ak, wart_pd_bo = wart_ew2,
// wart_nk_bo = wart_ew3, umorz_bonk = um_ak3, umorz_bopo = umorz_bo - umorz_bonk (the cost part,
// as a correction document records it), umorz = umorz_nk = 0. The formulas read the fixed period `p` (the
// program-wide dat_1, dat_2); 1 January of `mm_rok` decides only which cards are skipped and
// which are withdrawn before the new year. False when the card was skipped (entered in the new
// year or later) and is unchanged.
bool close_year_card(Card& c, int mm_rok, const Period& p);

// The closing over an in-memory register; afterwards the year is opened. False, with nothing
// changed, when the working month is not January of a year not yet opened.
bool close_year(std::vector<Card>& cards, ProgramState& st);

}  // namespace irv
