#include "valuation/year_closing.h"

#include "valuation/formulas.h"
#include "valuation/monthly_run.h"

namespace irv {

bool close_year_card(Card& c, int mm_rok, const Period& p) {
  const Date j = Date::ymd(mm_rok, 1, 1);
  if (!(dat_ewi(c) < j)) return false;

  fold_pending_changes(c);
  clear_corrections(c);

  if (c.do_dnia.empty() || !(c.do_dnia < j)) {
    // Each value is computed after the assignments before it: the formulas see the fields as
    // assigned so far.
    c.wartosc_bo = wart_ew(c, p);
    c.umorz_bo = um_ak(c, p);
    c.wart_pd_bo = wart_ew2(c, p);
    c.wart_nk_bo = wart_ew3(c, p);
    // The non-cost opening write-off carries the whole accumulated non-cost write-off, as the
    // gross one does; the initial non-cost write-off alone would drop the closed year's non-cost
    // write-offs from um_ak3 and from the cap of the next year's non-cost part.
    c.umorz_bonk = um_ak3(c, p);
    // The cost part of the opening write-off, by the rule the correction document and its
    // printout keep (umorz_bopo = umorz_bo - umorz_bonk, umorz_bkpo = umorz_bk - umorz_bknk), so
    // that the card's opening balance splits into cost and non-cost parts that add up. The initial
    // write-off alone would leave the cost part of every later year's write-offs out of it.
    c.umorz_bopo = c.umorz_bo - c.umorz_bonk;
    c.umorz = Money();
    c.umorz_nk = Money();
  } else {
    c.wartosc_bo = c.umorz_bo = c.wart_pd_bo = Money();
    c.umorz_bopo = c.wart_nk_bo = c.umorz_bonk = Money();
  }

  c.z_umorz = c.z_umorz_nk = c.z_wartosc = c.z_wart_pd = c.z_wart_pnk = Money();
  return true;
}

bool close_year(std::vector<Card>& cards, ProgramState& st) {
  if (!year_not_opened(st)) return false;
  const Period p = period_of(st);
  for (Card& c : cards) close_year_card(c, st.mm_rok, p);
  st.mm_rok_rej = true;
  return true;
}

}  // namespace irv
