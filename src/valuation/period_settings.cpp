/*
 * Checks a typed working month and takes the cards back to the opening balance of the working
 * year. reset_year moves the month in ProgramState first, because the card reset and the removal
 * of write-off records are both judged by the new year. The button and question texts read that
 * same year.
 */
#include "valuation/period_settings.h"

#include <algorithm>
#include <cstdio>

#include "valuation/formulas.h"
#include "valuation/monthly_run.h"

namespace irv {

namespace {

std::string four_digits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", n);
  return buf;
}

}  // namespace

std::string year_reset_caption(const ProgramState& st) {
  return "Rok: " + four_digits(st.mm_rok) + " - wykonaj zerowanie roku";
}

std::string year_reset_question_title(const ProgramState& st) {
  return "Powrót do bilansu otwarcia roku " + four_digits(st.mm_rok) + "...";
}

std::optional<std::string> save_working_month(ProgramState& st, int month, int year) {
  if (month < 1 || month > 12) return std::string(kMsgBadMonth);
  if (year < kFirstWorkingYear || year > kLastWorkingYear) return std::string(kMsgBadYear);
  st.mm_miesiac = month;
  st.mm_rok = year;
  return std::nullopt;
}

void reset_working_month(ProgramState& st) {
  // Only one of the two moves: with mm_rok 2024 not opened the year becomes 2023 and the month
  // keeps its value; otherwise the year stays and the month becomes 1.
  if (year_not_opened(st)) {
    --st.mm_rok;
  } else {
    st.mm_miesiac = 1;
  }
  st.mm_rok_rej = true;
}

// Strictly before: for `rok` 2023 a withdrawal on 31 December 2022 counts, one on 1 January 2023
// does not.
bool withdrawn_before_year(const Card& c, int rok) { return !c.do_dnia.empty() && c.do_dnia.year() < rok; }

bool reset_year_card(Card& c, std::span<const ObrotRecord> history, const ProgramState& st) {
  if (withdrawn_before_year(c, st.mm_rok)) return false;
  // Zeroed before the sums below, so a repeated reset gives the same amounts instead of adding
  // them twice.
  c.z_wartosc = c.z_wart_pd = c.z_wart_pnk = c.z_umorz = c.z_umorz_nk = Money();
  c.z_w = c.z_w_pd = c.z_w_pnk = c.z_u = c.z_u_nk = Money();
  c.umorz = c.umorz_nk = Money();
  clear_corrections(c);
  for (const ObrotRecord& o : history) {
    if (o.pozycja != c.pozycja || o.rodzaj != kRodzajZW || o.rok != st.mm_rok || o.miesiac != st.mm_miesiac) {
      continue;
    }
    c.z_w += o.z_w;
    c.z_w_pd += o.z_w_pd;
    c.z_w_pnk += o.z_w_pnk;
    c.z_u += o.z_u;
    c.z_u_nk += o.z_u_nk;
  }
  return true;
}

bool removed_by_year_reset(const OdpisRecord& r, const ProgramState& st) { return r.rok == st.mm_rok; }

void reset_year(std::vector<Card>& cards, std::span<const ObrotRecord> obroty, std::vector<OdpisRecord>& odpisy,
                ProgramState& st) {
  reset_working_month(st);
  for (Card& c : cards) reset_year_card(c, obroty, st);
  std::erase_if(odpisy, [&](const OdpisRecord& r) { return removed_by_year_reset(r, st); });
}

}  // namespace irv
