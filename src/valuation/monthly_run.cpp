/*
 * Computes each card's monthly write-off, then books the resulting rows and prepares the cards for
 * the next month. A computation object passes each card through the skip test, the rate choice and
 * the capped formula, adding to running totals and yielding a row only for a positive write-off.
 * Registration has a fixed order: rows are booked under the old working month, the month advances,
 * and then each card is prepared from the operations dated in the new month. The state, cards and
 * write-off records belong to the caller and are changed in place.
 */
#include "valuation/monthly_run.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "valuation/formulas.h"

namespace irv {

namespace {

std::string two_digits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

std::string four_digits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", n);
  return buf;
}

}  // namespace

std::string irv_licz_caption(std::string_view month_name, int year) {
  return "Naliczenia miesięczne: " + std::string(month_name) + "  " + four_digits(year);
}

std::string year_closing_question_title(const ProgramState& st) {
  return "Procedura zakończenia roku " + four_digits(st.mm_rok - 1);
}

std::string register_question_title(int year, std::string_view month_name) {
  return "Rok: " + four_digits(year) + "  miesiąc: " + std::string(month_name);
}

std::string registered_message(int missing_cards) {
  std::string text = kMsgRegistered;
  if (missing_cards > 0) {
    text += "\nPominięto pozycje listy, których karty usunięto w międzyczasie: " + std::to_string(missing_cards);
  }
  return text;
}

std::string export_file_stem(const ProgramState& st) {
  return "nal_" + four_digits(st.mm_rok) + "_" + two_digits(st.mm_miesiac);
}

// The entry date is taken back to the first of its month, so a card entered on 20 March already
// takes part in March, while start_um is compared as it stands. A card whose do_dnia equals
// dat_akt1 is still included; an empty do_dnia means no end.
bool skipped_by_run(const Card& c, Date dat_akt1) {
  if (c.z_dnia.first_of_month() > dat_akt1 || c.start_um > dat_akt1) return true;
  return !c.do_dnia.empty() && c.do_dnia < dat_akt1;
}

// A zero rate on the card counts as not set, so a card cannot override its class with 0.
Decimal rate_applied(const Card& c, const ClassRateLookup& class_rate) {
  if (!c.stawka.is_zero()) return c.stawka;
  if (class_rate) {
    if (std::optional<Decimal> r = class_rate(c.krst)) return *r;
  }
  return Decimal(0, 2);
}

WriteOff compute_write_off(const Card& c, const Decimal& rate, const Period& p) {
  WriteOff wo;
  wo.rate = rate;
  wo.a = um_ak(c, p);
  wo.a3 = um_ak3(c, p);
  const Money ew2 = wart_ew2(c, p);
  const Money ew3 = wart_ew3(c, p);
  wo.r = wart_ew(c, p) - wo.a;
  wo.r2 = ew2 - wo.a;
  wo.r3 = ew3 - wo.a3;

  if (wo.r2 > Money()) {
    // The 1200 is 12 months times 100 percent: 12000.00 at a rate of 20 gives 12000 * 20 / 1200 =
    // 200.00.
    wo.w = (ew2 - c.z_w_pd).mul_rate_div(rate, 1200);
    const Money cap = wo.r2 - c.z_w_pd;
    // With ew2 12000.00 and A 11900.00 only 100.00 remains, so a computed 200.00 is cut to 100.00.
    // A pending change of 150.00 would make the cap -50.00, and the result is then 0.
    if (wo.w >= cap) wo.w = max(cap, Money());
  }
  if (!c.wart_pdum.is_zero()) {
    wo.n = (ew3 - c.z_w_pnk).mul_rate_div(rate, 1200);
    const Money cap = wo.r3 - c.z_w_pnk;
    if (wo.n >= cap) wo.n = max(cap, Money());
  }
  return wo;
}

DkRow make_dk_row(const Card& c, const WriteOff& wo) {
  DkRow r;
  r.pozycja = c.pozycja;
  r.nazwa = c.nazwa;
  r.krst = c.krst;
  r.producent = c.producent;
  r.rok_prod = c.rok_prod;
  r.opis_1 = c.opis_1;
  r.opis_2 = c.opis_2;
  r.numer = c.numer;
  r.wart_pocz = c.wart_pocz;
  r.z_dnia = c.z_dnia;
  r.dzial = c.dzial;
  r.konto = c.konto;
  r.do_dnia = c.do_dnia;
  r.kat_1 = c.kat_1;
  r.kat_2 = c.kat_2;
  r.stawka = wo.rate.rescaled(2);
  r.wskaznik = wo.rate.rescaled(3);
  r.wartosc_bo = c.wartosc_bo + c.wartosc_bk;
  r.umorz_bo = c.umorz_bo + c.umorz_bk;
  r.z_wartosc = c.z_wartosc;
  r.z_wart_pd = c.z_wart_pd;
  r.z_wart_pnk = c.z_wart_pnk;
  r.z_umorz = c.z_umorz;
  r.z_umorz_nk = c.z_umorz_nk;
  r.z_w = c.z_w;
  r.z_w_pd = c.z_w_pd;
  r.z_w_pnk = c.z_w_pnk;
  r.z_u = c.z_u;
  r.z_u_nk = c.z_u_nk;
  r.umorz = c.umorz;
  r.umorz_nk = c.umorz_nk;
  r.umorzenie = wo.w;
  r.umorzenie2 = wo.n;
  return r;
}

// Only the rate, W and N are filled in, because the other overload reads nothing else from the
// write-off; the remaining figures stay at their defaults.
DkRow make_dk_row(const Card& c, const DkEntry& e) {
  WriteOff wo;
  wo.rate = e.rate;
  wo.w = e.umorzenie;
  wo.n = e.umorzenie2;
  return make_dk_row(c, wo);
}

// The month and period are taken once here and reset() clears only the totals, so a changed
// working month needs a new object.
MonthlyComputation::MonthlyComputation(const ProgramState& st, ClassRateLookup class_rate)
    : dat_akt1_(dat_akt1(st)), period_(period_of(st)), class_rate_(std::move(class_rate)) {}

std::optional<WriteOff> MonthlyComputation::consider(const Card& c, const Decimal& rate) {
  if (skipped_by_run(c, dat_akt1_)) return std::nullopt;
  const WriteOff wo = compute_write_off(c, rate, period_);
  // The totals grow before W is tested, so a fully written-off card counts in them although it
  // gets no row.
  totals_.stan_pocz_roku += wrt_bo(c);
  totals_.umorz_przed += wo.a;
  // The pending z_u is taken off only in the total after the run, so the two totals can differ
  // even where W is 0.
  totals_.umorz_po += wo.a + wo.w - c.z_u;
  totals_.wartosc_przed += wo.r;
  totals_.wartosc_po += wo.r - wo.w;
  if (wo.w > Money()) {
    totals_.naliczenia += wo.w;
    return wo;
  }
  return std::nullopt;
}

std::optional<DkRow> MonthlyComputation::add(const Card& c) {
  // Tested here as well as in consider() so that no class rate is looked up for a skipped card.
  if (skipped_by_run(c, dat_akt1_)) return std::nullopt;
  if (std::optional<WriteOff> wo = consider(c, rate_applied(c, class_rate_))) return make_dk_row(c, *wo);
  return std::nullopt;
}

// On 15 March 2024, February 2024 may be registered, but March 2024, December 2024 and January
// 2025 may not.
bool registering_allowed(const ProgramState& st, Date today) {
  const bool not_ended = (st.mm_miesiac >= today.month() && st.mm_rok == today.year()) || st.mm_rok > today.year();
  return !not_ended;
}

namespace {

// Class, department and categories in the record come from the card as it is at booking, not from
// the list row, which may have been made earlier.
OdpisRecord book(Card& card, const Money& w, const Money& n, const Decimal& stawka, const ProgramState& st) {
  card.umorz += w;
  card.umorz_nk += n;
  OdpisRecord o;
  o.pozycja = card.pozycja;
  o.krst = card.krst;
  o.dzial = card.dzial;
  o.kwota = w;
  o.kwota_nk = n;
  o.miesiac = st.mm_miesiac;
  o.rok = st.mm_rok;
  o.stawka = stawka;
  o.kat_1 = card.kat_1;
  o.kat_2 = card.kat_2;
  return o;
}

}  // namespace

OdpisRecord book_row(Card& card, const DkRow& row, const ProgramState& st) {
  return book(card, row.umorzenie, row.umorzenie2, row.stawka, st);
}

OdpisRecord book_row(Card& card, const DkEntry& row, const ProgramState& st) {
  // The rate as the list row holds it (DkRow::stawka).
  return book(card, row.umorzenie, row.umorzenie2, row.rate.rescaled(2), st);
}

// With others at 500.00 and the month at 100.00, a card at 500.00 is not booked, at 600.00 booked
// and at 550.00 unclear. Both amounts must match together; one matching alone gives unclear.
MonthBooking month_booking(const Card& c, const WriteOffSums& others, const WriteOffSums& month) {
  if (c.umorz == others.kwota && c.umorz_nk == others.kwota_nk) return MonthBooking::not_booked;
  if (!month.is_zero() && c.umorz == others.kwota + month.kwota && c.umorz_nk == others.kwota_nk + month.kwota_nk)
    return MonthBooking::booked;
  return MonthBooking::unclear;
}

void fold_pending_changes(Card& c) {
  c.z_wartosc += c.z_w;
  c.z_wart_pd += c.z_w_pd;
  c.z_wart_pnk += c.z_w_pnk;
  c.z_umorz += c.z_u;
  c.z_umorz_nk += c.z_u_nk;
  c.z_w = c.z_w_pd = c.z_w_pnk = c.z_u = c.z_u_nk = Money();
}

void clear_corrections(Card& c) {
  c.wartosc_bk = c.wart_pd_bk = c.wart_nk_bk = Money();
  c.umorz_bk = c.umorz_bkpo = c.umorz_bknk = Money();
}

// Folding must come before the rebuild, or the old pending changes would be lost. Run once per new
// month: a second run would fold the changes just rebuilt from the history into the year's and
// then add them again as pending.
void prepare_card_for_month(Card& card, std::span<const ObrotRecord> history, int rok, int miesiac) {
  fold_pending_changes(card);
  clear_corrections(card);
  for (const ObrotRecord& o : history) {
    if (o.pozycja != card.pozycja || o.rok != rok || o.miesiac != miesiac) continue;
    if (o.rodzaj == kRodzajBO) {
      card.wartosc_bk += o.wartosc_bk;
      card.wart_pd_bk += o.wart_pd_bk;
      card.wart_nk_bk += o.wart_nk_bk;
      card.umorz_bk += o.umorz_bk;
      card.umorz_bkpo += o.umorz_bkpo;
      card.umorz_bknk += o.umorz_bknk;
    } else if (o.rodzaj == kRodzajZW) {
      card.z_w += o.z_w;
      card.z_w_pd += o.z_w_pd;
      card.z_w_pnk += o.z_w_pnk;
      card.z_u += o.z_u;
      card.z_u_nk += o.z_u_nk;
    }
  }
}

RegistrationResult register_month(std::vector<Card>& cards, std::span<const DkRow> list,
                                  std::span<const ObrotRecord> obroty, ProgramState& st,
                                  std::vector<OdpisRecord>& odpisy) {
  // Cards by position number: the look-up of the rows and the order of the preparing pass.
  std::map<int, Card*> by_pozycja;
  // The map points into the vector, so cards must not grow or shrink during the registration. If a
  // position occurs twice, emplace keeps the first card and the rows book to that one.
  for (Card& c : cards) by_pozycja.emplace(c.pozycja, &c);

  RegistrationResult result;
  for (const DkRow& row : list) {
    auto it = by_pozycja.find(row.pozycja);
    if (it == by_pozycja.end()) {
      ++result.missing_cards;
      continue;
    }
    odpisy.push_back(book_row(*it->second, row, st));
    ++result.booked;
  }

  // Must follow the booking loop, since book_row stamps the month held in the state, and precede
  // the preparing loop, which selects operations by the new one.
  advance_working_month(st);

  // Each card's operation records in the order they were written.
  std::map<int, std::vector<ObrotRecord>> history;
  for (const ObrotRecord& o : obroty) history[o.pozycja].push_back(o);
  std::vector<Card*> order;
  order.reserve(cards.size());
  for (Card& c : cards) order.push_back(&c);
  std::stable_sort(order.begin(), order.end(), [](const Card* a, const Card* b) { return a->pozycja < b->pozycja; });
  for (Card* card : order) {
    auto h = history.find(card->pozycja);
    // A card without operations still goes through with an empty history, because its pending
    // changes must be folded and its corrections cleared.
    prepare_card_for_month(*card, h == history.end() ? std::span<const ObrotRecord>() : h->second, st.mm_rok,
                           st.mm_miesiac);
  }
  return result;
}

}  // namespace irv
