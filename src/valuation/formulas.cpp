/*
 * Places a card against the period by its dates, then sums its values according to where it falls.
 * The withdrawal tests go through kon_ewi, so a withdrawal after dat_2 stays unseen and the card
 * still counts as present. The main formulas add the year's changes and the pending change to a
 * base value, under the guard counted; the acquisition and withdrawal flows choose their amounts
 * by date tests. Nothing is stored, so the functions can be called in any order.
 */
#include "valuation/formulas.h"

namespace irv {

namespace {

// The year of a date, 0 for the empty date.
int year_of(Date d) { return d.empty() ? 0 : d.year(); }

}  // namespace

Date dat_ewi(const Card& c) {
  Date d = c.start_ew.empty() ? c.z_dnia : c.start_ew;
  return d.first_of_month();
}

Date kon_ewi(const Card& c, const Period& p) {
  // With dat_2 at 31 March, a do_dnia of 31 March is returned and one of 1 April gives the empty
  // date.
  if (c.do_dnia.empty() || c.do_dnia > p.dat_2) return Date();
  return c.do_dnia;
}

bool zeszlo_dawno(const Card& c, const Period& p) {
  Date k = kon_ewi(c, p);
  return !k.empty() && year_of(k) < year_of(p.dat_1);
}

bool counted(const Card& c, const Period& p) { return !zeszlo_dawno(c, p) || dat_ewi(c) > p.dat_2; }

bool withdrawn_in_year(const Card& c, const Period& p) {
  Date k = kon_ewi(c, p);
  // No upper bound is needed here: kon_ewi has already dropped the dates after dat_2.
  return !k.empty() && year_of(k) >= year_of(p.dat_1);
}

bool withdrawn_in_period(const Card& c, const Period& p) {
  Date k = kon_ewi(c, p);
  return !k.empty() && k >= p.dat_1 && k <= p.dat_2;
}

// The opening balance alone decides: wartosc_bo 1000 with wartosc_bk 50 gives 1050, but wartosc_bo
// 0 with wartosc_bk 50 gives wart_pocz and the 50 is ignored. Each of the three tracks makes this
// choice for itself.
Money base_gross(const Card& c) { return c.wartosc_bo.is_zero() ? c.wart_pocz : c.wartosc_bo + c.wartosc_bk; }

Money base_depreciable(const Card& c) { return c.wart_pd_bo.is_zero() ? c.wart_pdum : c.wart_pd_bo + c.wart_pd_bk; }

Money base_noncost(const Card& c) { return c.wart_nk_bo.is_zero() ? c.wart_pdnk : c.wart_nk_bo + c.wart_nk_bk; }

Money opening_write_off(const Card& c, const Period& p) {
  if (!c.umorz_bo.is_zero()) return c.umorz_bo + c.umorz_bk;
  // dat_ewi is the first of a month, so with dat_1 on 1 March a card started on 15 March brings
  // its initial write-off; with dat_1 on 1 February it gives 0.
  return dat_ewi(c) <= p.dat_1 ? c.wart_umpo : Money();
}

Money opening_noncost_write_off(const Card& c, const Period& p) {
  if (!c.umorz_bonk.is_zero()) return c.umorz_bonk + c.umorz_bknk;
  return dat_ewi(c) <= p.dat_1 ? c.wart_umpnk : Money();
}

Money wart_ew(const Card& c, const Period& p) { return counted(c, p) ? base_gross(c) + c.z_wartosc + c.z_w : Money(); }

Money wart_ew2(const Card& c, const Period& p) {
  return counted(c, p) ? base_depreciable(c) + c.z_wart_pd + c.z_w_pd : Money();
}

Money wart_ew3(const Card& c, const Period& p) {
  return counted(c, p) ? base_noncost(c) + c.z_wart_pnk + c.z_w_pnk : Money();
}

Money um_ak(const Card& c, const Period& p) {
  return counted(c, p) ? opening_write_off(c, p) + c.z_umorz + c.z_u + c.umorz : Money();
}

Money um_ak3(const Card& c, const Period& p) {
  return counted(c, p) ? opening_noncost_write_off(c, p) + c.z_umorz_nk + c.z_u_nk + c.umorz_nk : Money();
}

Money remaining_value(const Card& c, const Period& p) { return wart_ew(c, p) - um_ak(c, p); }

Money remaining_depreciable(const Card& c, const Period& p) { return wart_ew2(c, p) - um_ak(c, p); }

namespace {

Money acquired_in_year(const Card& c, const Period& p, Money initial) {
  // The gross opening balance decides for the depreciable amount of weszlor2 too: a nonzero
  // wartosc_bo means no acquisition this year.
  if (!c.wartosc_bo.is_zero() || zeszlo_dawno(c, p)) return Money();
  return dat_ewi(c) <= p.dat_2 ? initial : Money();
}

Money acquired_in_period(const Card& c, const Period& p, Money initial) {
  return dat_ewi(c) >= p.dat_1 && c.z_dnia <= p.dat_2 ? initial : Money();
}

}  // namespace

Money weszlor(const Card& c, const Period& p) { return acquired_in_year(c, p, c.wart_pocz); }
Money weszlor2(const Card& c, const Period& p) { return acquired_in_year(c, p, c.wart_pdum); }
Money weszlom(const Card& c, const Period& p) { return acquired_in_period(c, p, c.wart_pocz); }
Money weszlom2(const Card& c, const Period& p) { return acquired_in_period(c, p, c.wart_pdum); }

Money zeszlor(const Card& c, const Period& p) {
  return withdrawn_in_year(c, p) ? base_gross(c) + c.z_wartosc + c.z_w : Money();
}

Money zeszlor2(const Card& c, const Period& p) {
  return withdrawn_in_year(c, p) ? base_depreciable(c) + c.z_wart_pd : Money();
}

// withdrawn_in_year rules out zeszlo_dawno, so counted holds here and um_ak gives its full sum,
// not 0.
Money zeszlor_u(const Card& c, const Period& p) { return withdrawn_in_year(c, p) ? um_ak(c, p) : Money(); }

Money zeszlod(const Card& c, const Period& p) { return zeszlo_dawno(c, p) ? base_gross(c) : Money(); }

Money zeszlod2(const Card& c, const Period& p) { return zeszlo_dawno(c, p) ? base_depreciable(c) : Money(); }

Money zeszlod_u(const Card& c, const Period& p) { return zeszlo_dawno(c, p) ? c.umorz : Money(); }

Money zeszlom(const Card& c, const Period& p) {
  return withdrawn_in_period(c, p) ? base_gross(c) + c.z_wartosc + c.z_w : Money();
}

Money zeszlom2(const Card& c, const Period& p) {
  return withdrawn_in_period(c, p) ? base_depreciable(c) + c.z_wart_pd : Money();
}

Money zeszlom_u(const Card& c, const Period& p) { return withdrawn_in_period(c, p) ? um_ak(c, p) : Money(); }

}  // namespace irv
