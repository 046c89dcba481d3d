// The value formulas of one asset card: gross, depreciable and non-cost values, accumulated
// write-offs, and the year and period flows the reports use. Pure functions of the card and the
// fixed period (dat_1..dat_2); no table access and no rounding (every term has two decimals).
//
// Reads, of the card: the initial values (wart_pocz, wart_pdum, wart_pdnk, wart_umpo, wart_umpnk),
// the opening balance (wartosc_bo, wart_pd_bo, wart_nk_bo, umorz_bo, umorz_bonk) and its
// correction (wartosc_bk, wart_pd_bk, wart_nk_bk, umorz_bk, umorz_bknk), the changes of the year
// (z_wartosc, z_wart_pd, z_wart_pnk, z_umorz, z_umorz_nk), the pending change (z_w, z_w_pd,
// z_w_pnk, z_u, z_u_nk), the registered write-offs (umorz, umorz_nk) and the dates z_dnia,
// start_ew, do_dnia. Writes nothing.
#pragma once

#include "common/date.h"
#include "common/money.h"
#include "valuation/card.h"
#include "valuation/period.h"

namespace irv {

// Card dates.
// Start of the card's register life: first of the month of start_ew, else of z_dnia; else empty.
Date dat_ewi(const Card& c);
// do_dnia when set and not later than dat_2; otherwise empty.
Date kon_ewi(const Card& c, const Period& p);

// Withdrawn in a year before the reporting year (the year of dat_1).
bool zeszlo_dawno(const Card& c, const Period& p);
// Not withdrawn long ago, or entering the register after dat_2: the guard of the main formulas.
bool counted(const Card& c, const Period& p);
// Withdrawn (as seen from the period) in the reporting year or later.
bool withdrawn_in_year(const Card& c, const Period& p);
// Withdrawn from dat_1 to dat_2, both included.
bool withdrawn_in_period(const Card& c, const Period& p);

// Base values: the opening balance with its correction where the track has one, else the
// initial value. A correction counts only through its opening balance.
Money base_gross(const Card& c);        // B1
Money base_depreciable(const Card& c);  // B2
Money base_noncost(const Card& c);      // B3
// Opening write-offs: the opening balance with its correction, else the initial write-off for a
// card in the register by dat_1, else 0.
Money opening_write_off(const Card& c, const Period& p);          // U1
Money opening_noncost_write_off(const Card& c, const Period& p);  // U3

// Main formulas, 0 for a card that is not counted.
Money wart_ew(const Card& c, const Period& p);   // "Wartość ewidencyjna"
Money wart_ew2(const Card& c, const Period& p);  // "- w tym podl.umorzeniu"
Money wart_ew3(const Card& c, const Period& p);  // "- w tym podl.um.nkoszt."
Money um_ak(const Card& c, const Period& p);     // accumulated write-offs with all changes
Money um_ak3(const Card& c, const Period& p);    // of which non-cost

// wart_ew - um_ak ("Pozostało").
Money remaining_value(const Card& c, const Period& p);
// wart_ew2 - um_ak: what remains to be depreciated.
Money remaining_depreciable(const Card& c, const Period& p);

// Opening-balance accessors, unguarded.
inline Money wrt_bo(const Card& c) { return c.wartosc_bo; }
inline Money wrt_bo2(const Card& c) { return c.wart_pd_bo; }
inline Money umo_bo(const Card& c) { return c.umorz_bo; }

// Acquisitions of the reporting year and of the period.
Money weszlor(const Card& c, const Period& p);
Money weszlor2(const Card& c, const Period& p);
Money weszlom(const Card& c, const Period& p);
Money weszlom2(const Card& c, const Period& p);
// Withdrawals of the reporting year (r), of earlier years (d) and of the period (m).
Money zeszlor(const Card& c, const Period& p);
Money zeszlor2(const Card& c, const Period& p);
Money zeszlor_u(const Card& c, const Period& p);
Money zeszlod(const Card& c, const Period& p);
Money zeszlod2(const Card& c, const Period& p);
Money zeszlod_u(const Card& c, const Period& p);
Money zeszlom(const Card& c, const Period& p);
Money zeszlom2(const Card& c, const Period& p);
Money zeszlom_u(const Card& c, const Period& p);

}  // namespace irv
