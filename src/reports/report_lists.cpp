/*
 * Builds the reports' lists from the card table, the write-offs and the dictionaries, and orders
 * them for printing. A builder clears its output, checks that the tables it needs are open and
 * reads cards and write-offs inside consistent(), which looks at the run's state before and after
 * and drops a list that a registration cut across. The month's list and the realised list start
 * from the write-offs and then walk the cards once for their texts; the book, the card state and
 * the plan start from the cards. Each list leaves its builder in a base order, by inventory number
 * for the book and by position for the others. The sort functions then regroup it stably, so rows
 * with equal keys keep the order they had before.
 */
#include "reports/report_lists.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <utility>

#include "common/codepage.h"
#include "common/paths.h"
#include "common/settings_files.h"
#include "data/code_names.h"
#include "data/schema.h"
#include "valuation/card_table.h"
#include "valuation/formulas.h"
#include "valuation/period.h"
#include "valuation/preparation_journal.h"
#include "valuation/working_month.h"
#include "valuation/year_closing.h"

namespace irv {
namespace {

using data::DbfTable;
using data::Record;

// The progress and the stop request are looked at once per this many records: a walk over 1000
// records does it after 256, 512 and 768. A smaller number answers a stop sooner but makes more
// calls.
constexpr std::uint32_t kProgressEvery = 256;

// A failure of a read of `table` goes to the tables' handler, naming the table, and comes back
// handed over; a stop the user asked for is no failure.
Status table_failure(const ReportTables& t, const DbfTable& table, std::string_view statement, const Status& s) {
  if (s.ok() || s.cond() == Cond::cancelled) return s;
  return data::TableGuard(t.conditions, "raporty").failed(data::OpKind::read, table, statement, s);
}

// BAZA is needed by every list; the flags name the other tables the caller will use. Builders call
// this before they dereference a table pointer.
Status need(const ReportTables& t, bool krst, bool dzialy, bool odpisy) {
  if (!t.baza || (krst && !t.krst) || (dzialy && !t.dzialy) || (odpisy && !t.odpisy))
    return Status::Error(Cond::invalid_argument, "raporty", "tabele bazy nie są otwarte");
  return Status::Ok();
}

// What a registration on another station changes first and last: the write-off records, the
// working month and the journal of the cards' preparation.
struct RunState {
  std::uint32_t odpisy = 0;
  std::optional<WorkingMonth> month;  // empty: no MIESIAC.MEM (or a damaged one) in the folder
  bool pending = false;
  friend bool operator==(const RunState&, const RunState&) = default;
};

// Without ODPISY or without a folder the matching parts keep their opening values, which are equal
// at both looks and so cannot drop a list. A failure to read the month file is returned directly,
// as it belongs to no table.
Status run_state(const ReportTables& t, RunState& out) {
  out = {};
  if (t.odpisy) {
    Status s = t.odpisy->raw_count(out.odpisy);
    if (!s.ok()) return table_failure(t, *t.odpisy, "count records", s);
  }
  if (!t.folder.empty()) {
    Status s = read_working_month(t.folder, out.month);
    if (!s.ok()) return s;
    out.pending = preparation_pending(t.folder);
  }
  return Status::Ok();
}

// Runs `build` between two looks at the run's state; a list built while they differ is dropped.
// `s` is the state whose working month the list is built for (nullptr: a list that does not
// depend on it): a file holding another month, before or after, drops the list too, since the
// cards are then booked and prepared for a month the list does not speak of.
template <class List, class Build>
Status consistent(const ReportTables& t, const ProgramState* s, List& out, Build&& build) {
  RunState before, after;
  Status st = run_state(t, before);
  if (!st.ok()) return st;
  // A folder without a month file is not stale; only a file that names a month other than the one
  // in `s` is.
  const auto stale = [&](const RunState& r) { return s != nullptr && r.month && *r.month != working_month(*s); };
  if (stale(before)) return Status::Refused(Refusal::repeat_report, Cond::in_use, kMsgRepeatReport);
  st = build();
  // The second look is taken only after a successful build, so a read failure or a stop by the
  // user comes back as itself and not as a request to repeat.
  if (st.ok()) st = run_state(t, after);
  // With 500 write-off records before the build and 512 after it, some cards may have been read
  // before they were booked and others after. Such a mixture cannot be put right, so the whole
  // list goes.
  if (st.ok() && (!(before == after) || stale(after))) {
    out.clear();
    return Status::Refused(Refusal::repeat_report, Cond::in_use, kMsgRepeatReport);
  }
  // A build that failed or was stopped may have added rows already; clearing them keeps a partial
  // list from being taken for a full one.
  if (!st.ok()) out.clear();
  return st;
}

// Every live record of BAZA, reporting progress now and then.
template <class Fn>
Status walk(const ReportTables& tables, Progress& progress, std::string_view text, Fn&& fn) {
  DbfTable& t = *tables.baza;
  std::uint32_t total = 0, done = 0;
  Status s = t.raw_count(total);
  if (!s.ok()) return table_failure(tables, t, "count records", s);
  // The total is sent before the first record, so the progress has its scale from the start. The
  // last update sends total of total whatever the counter reached, so a finished walk shows as
  // complete.
  progress.update(0, total, text);
  s = t.scan([&](std::uint32_t recno, const Record& r) {
    fn(recno, r);
    if (++done % kProgressEvery == 0) {
      progress.update(done, total, text);
      if (progress.cancel_requested()) return Status::Error(Cond::cancelled, std::string(text), "przerwano");
    }
    return Status::Ok();
  });
  if (s.ok()) progress.update(total, total, text);
  return table_failure(tables, t, "scan", s);
}

// The write-offs of one month in the order of tag odpisy2, read in runs of records.
Status month_odpisy(const ReportTables& t, int rok, int miesiac,
                    std::vector<std::pair<std::uint32_t, OdpisRecord>>& out) {
  out.clear();
  DbfTable& odpisy = *t.odpisy;
  const data::OdpisyReader rd(odpisy.layout());
  if (!rd.ok().ok()) return table_failure(t, odpisy, "scan month", rd.ok());
  // The key is the year in four places followed by the month in two, built as the tag builds it,
  // so the scan meets just that month's records. The record number is kept beside each write-off.
  const Status s = odpisy.scan_key(data::odpisy::kByMonth, num_key(rok, 4) + num_key(miesiac, 2),
                                   [&](std::uint32_t recno, const Record& r) {
                                     out.emplace_back(recno, odpis_from(rd, r.bytes()));
                                     return Status::Ok();
                                   });
  return table_failure(t, odpisy, "scan month", s);
}

// A text as a tag compares it: Windows-1250 bytes padded with blanks to the field's width.
std::string key_part(const std::string& utf8, std::size_t width) {
  // Conversion comes before padding because widths count table bytes: a Polish letter takes two
  // bytes in UTF-8 but one in Windows-1250. "12" at width 4 becomes "12" and two blanks; a longer
  // text is not cut.
  std::string b = utf8_to_cp1250(utf8);
  if (b.size() < width) b.append(width - b.size(), ' ');
  return b;
}

// Sorts rows by a key computed once per row; rows with equal keys keep their order.
template <class Row, class KeyFn>
void stable_sort_by(std::vector<Row>& rows, KeyFn&& key) {
  // The keys are all computed before any row is moved, and an index is sorted in place of the
  // rows. This spares repeated conversions in the comparisons, and each row is moved just once
  // into its final place.
  std::vector<std::string> keys;
  keys.reserve(rows.size());
  for (const Row& r : rows) keys.push_back(key(r));
  std::vector<std::size_t> idx(rows.size());
  std::iota(idx.begin(), idx.end(), std::size_t{0});
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<Row> sorted;
  sorted.reserve(rows.size());
  for (std::size_t i : idx) sorted.push_back(std::move(rows[i]));
  rows = std::move(sorted);
}

template <class Row>
void sort_by_pozycja(std::vector<Row>& rows) {
  const auto less = [](const Row& a, const Row& b) { return a.pozycja < b.pozycja; };
  // The usual list is already in position order, and this check then saves the sort. Otherwise
  // rows with the same position keep their present order.
  if (std::is_sorted(rows.begin(), rows.end(), less)) return;
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.pozycja < b.pozycja; });
}

// Field numbers of the texts the lists copy from a card, resolved once.
struct CardTexts {
  explicit CardTexts(const data::RecordLayout& l)
      : nazwa(l.find("nazwa")), producent(l.find("producent")), opis_1(l.find("opis_1")), opis_2(l.find("opis_2")),
        numer(l.find("numer")), konto(l.find("konto")), dzial(l.find("dzial")), podstawa1(l.find("podstawa1")),
        podstawa3(l.find("podstawa3")), konto_k(l.find("konto_k")), konto_nk(l.find("konto_nk")),
        kat_1(l.find("kat_1")), kat_2(l.find("kat_2")), pozycja(l.find("pozycja")) {}
  // A negative field number means the table has no such field; the text is then empty rather than
  // read from a wrong place.
  static std::string get(const Record& r, int f) { return f < 0 ? std::string() : r.text(f); }
  // The card's values (load_values) and the texts named here.
  void load(const CardBinding& b, const Record& r, Card& c) const {
    // Callers reuse one Card for a whole walk, so every text is assigned for every record, empty
    // ones included. A text skipped here would show the previous card's value.
    b.load_values(r, c);
    c.nazwa = get(r, nazwa);
    c.producent = get(r, producent);
    c.opis_1 = get(r, opis_1);
    c.opis_2 = get(r, opis_2);
    c.numer = get(r, numer);
    c.konto = get(r, konto);
    c.dzial = get(r, dzial);
    c.podstawa1 = get(r, podstawa1);
    c.podstawa3 = get(r, podstawa3);
    c.konto_k = get(r, konto_k);
    c.konto_nk = get(r, konto_nk);
    c.kat_1 = get(r, kat_1);
    c.kat_2 = get(r, kat_2);
  }
  int nazwa, producent, opis_1, opis_2, numer, konto, dzial, podstawa1, podstawa3, konto_k, konto_nk, kat_1, kat_2,
      pozycja;
};

std::string klasa_opis(const Dictionaries& d, const std::string& krst) {
  const Dictionaries::Klasa* k = d.klasa(krst);
  return k ? k->nazwa : std::string();
}
std::string dzial_opis(const Dictionaries& d, const std::string& dzial) {
  const Dictionaries::Dzial* z = d.dzial(dzial);
  return z ? z->opis : std::string();
}

// The widths 4 and 11 are those of the dzial and krst codes. Only the group is in the key, so a
// stable sort leaves the rows inside a group in the order they came in.
std::string group_key(Grouping g, const std::string& dzial, const std::string& krst) {
  return g == Grouping::by_dzial ? key_part(dzial, 4) : key_part(krst, 11);
}
// Padding keeps the parts apart when they are joined: without it "1" with "23" and "12" with "3"
// would both give "123" and fall into one group. The number comes last and orders the rows within
// a group.
std::string three_key(Grouping g, const std::string& dzial, const std::string& krst, const std::string& numer) {
  return g == Grouping::by_dzial ? key_part(dzial, 4) + key_part(krst, 11) + key_part(numer, 15)
                                 : key_part(krst, 11) + key_part(dzial, 4) + key_part(numer, 15);
}

}  // namespace

bool test_ukl(std::string_view code, std::string_view pattern) {
  if (code.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char p = pattern[i];
    if (p != '?' && p != '-' && p != code[i]) return false;
  }
  return true;
}

const Dictionaries::Klasa* Dictionaries::klasa(const std::string& code) const {
  // Trailing blanks are cut from the code sought, so a code padded to its field's width still
  // finds its entry. The pointer returned is into this dictionary and lasts only as long as the
  // entry does.
  auto it = krst.find(rtrim(code));
  return it == krst.end() ? nullptr : &it->second;
}
const Dictionaries::Dzial* Dictionaries::dzial(const std::string& code) const {
  auto it = dzialy.find(rtrim(code));
  return it == dzialy.end() ? nullptr : &it->second;
}
ClassRateLookup Dictionaries::class_rate() const {
  // The function captures this object by pointer, so the dictionary must outlive it and must not
  // be moved meanwhile. An unknown class gives no value, which a caller can tell from a class
  // whose rate is 0.
  return [this](const std::string& code) -> std::optional<Decimal> {
    const Klasa* k = klasa(code);
    if (k == nullptr) return std::nullopt;
    return k->stawka;
  };
}

Status load_dictionaries(const ReportTables& t, Dictionaries& out) {
  // Old entries go first, since try_emplace below would otherwise keep them in preference to the
  // table's present ones.
  out = {};
  Status s = need(t, true, true, false);
  if (!s.ok()) return s;
  {
    const data::RecordLayout& l = t.krst->layout();
    const int f_krst = l.find("krst"), f_nazwa = l.find("nazwa"), f_konto = l.find("konto"), f_k = l.find("konto_k"),
              f_nk = l.find("konto_nk"), f_stawka = l.find("stawka");
    s = t.krst->scan([&](std::uint32_t, const Record& r) {
      // The first record of a code wins, as a seek finds it.
      out.krst.try_emplace(r.text(f_krst), Dictionaries::Klasa{r.text(f_nazwa), r.text(f_konto), r.text(f_k),
                                                               r.text(f_nk), r.decimal(f_stawka)});
      return Status::Ok();
    });
    if (!s.ok()) return table_failure(t, *t.krst, "scan", s);
  }
  const data::RecordLayout& l = t.dzialy->layout();
  const int f_kod = l.find("kod"), f_n1 = l.find("nazwa_1"), f_n2 = l.find("nazwa_2"), f_k = l.find("konto_k"),
            f_nk = l.find("konto_nk");
  s = t.dzialy->scan([&](std::uint32_t, const Record& r) {
    out.dzialy.try_emplace(
        r.text(f_kod), Dictionaries::Dzial{data::dzial_opis(r.text(f_n1), r.text(f_n2)), r.text(f_k), r.text(f_nk)});
    return Status::Ok();
  });
  return table_failure(t, *t.dzialy, "scan", s);
}

// ---------------------------------------------------------------------------- A

KsiegaFilter filter_of(const ProgramState& s) {
  KsiegaFilter f;
  // Only "T" switches an option on; an empty or any other stored value reads as off. store_filter
  // writes "T" or "N", so a stored filter reads back the same.
  f.nu = s.flt_nu == "T";
  f.um = s.flt_um == "T";
  f.wc = s.flt_wc == "T";
  f.nw = s.flt_nw == "T";
  f.kr = s.flt_kr;
  f.dz = s.flt_dz;
  return f;
}

void store_filter(const KsiegaFilter& f, ProgramState& s) {
  s.flt_nu = f.nu ? "T" : "N";
  s.flt_um = f.um ? "T" : "N";
  s.flt_wc = f.wc ? "T" : "N";
  s.flt_nw = f.nw ? "T" : "N";
  s.flt_kr = f.kr;
  s.flt_dz = f.dz;
}

// `left` is taken as given: build_ksiega has already raised a negative amount to zero. The rate is
// shown with one decimal, and the two group descriptions are left for the caller, who has the
// dictionaries.
KiRow ksiega_row(const Card& c, Money left, const Period& p, const Decimal& rate) {
  KiRow k;
  k.pozycja = c.pozycja;
  k.numer = c.numer;
  k.nazwa = c.nazwa;
  k.rok_prod = c.rok_prod;
  k.producent = c.producent;
  k.z_dnia = c.z_dnia;
  k.podstawa1 = c.podstawa1;
  k.start_ew = c.start_ew;
  k.stawka = rate.rescaled(1);
  k.opis_1 = c.opis_1;
  k.opis_2 = c.opis_2;
  k.do_dnia = c.do_dnia;
  k.podstawa3 = c.podstawa3;
  k.wart_pocz = c.wart_pocz;
  k.wart_pdum = c.wart_pdum;
  k.wart_poz = left;
  k.wart_ewid = wart_ew2(c, p);
  k.krst = c.krst;
  k.dzial = c.dzial;
  return k;
}

Status build_ksiega(const ReportTables& t, const ProgramState& s, const KsiegaFilter& f, std::vector<KiRow>& out,
                    Progress& progress) {
  out.clear();
  Status st = need(t, true, true, false);
  if (!st.ok()) return st;
  Dictionaries d;
  if (!(st = load_dictionaries(t, d)).ok()) return st;
  CardBinding b(t.baza->layout());
  if (!b.ok().ok()) return b.ok();
  const CardTexts tx(t.baza->layout());
  const Period p = period_of(s);
  const Date last = dat_akt2(s);
  // The code and the patterns compare as table bytes, padded as the fields hold them.
  const std::string kr = utf8_to_cp1250(f.kr), dz = utf8_to_cp1250(f.dz);
  const ClassRateLookup class_rate = d.class_rate();
  std::vector<std::string> numer_keys;
  return consistent(t, &s, out, [&] {
    Card c;
    Status w = walk(t, progress, "Księga inwentarzowa", [&](std::uint32_t, const Record& r) {
      tx.load(b, r, c);
      // A card entered after the date dat_akt2 gives for the working month is not in the book yet.
      if (dat_ewi(c) > last) return;
      // The card's codes are padded here but the patterns are not, so a pattern shorter than 11 or
      // 4 bytes would match no card. filter_problem exists to report such a pattern.
      if (!test_ukl(key_part(c.krst, 11), kr) || !test_ukl(key_part(c.dzial, 4), dz)) return;
      Money left = remaining_depreciable(c, p);
      // This has to come before the two tests below. An amount of -5.00 is neither above zero nor
      // zero, so it would pass both of them and stay in the list even with `um` off.
      if (left < Money()) left = Money();
      // `nu` lets in cards with something left to write off, `um` those with nothing left. With
      // `nu` on and `um` off, a card with 0.01 left stays and one with 0.00 goes.
      if (!f.nu && left > Money()) return;
      if (!f.um && left.is_zero()) return;
      const bool withdrawn = !c.do_dnia.empty();
      // `wc` lets in withdrawn cards and `nw` those still held, a withdrawal being a filled
      // do_dnia. With both off no card passes and the list is empty, which is not a failure.
      if (!((f.wc && withdrawn) || (f.nw && !withdrawn))) return;
      KiRow k = ksiega_row(c, left, p, rate_applied(c, class_rate));
      k.krst_opis = klasa_opis(d, c.krst);
      k.dzial_opis = dzial_opis(d, c.dzial);
      out.push_back(std::move(k));
    });
    if (!w.ok()) return w;
    // The order of tag baza4: the inventory number as the table holds it, equal ones in record order.
    stable_sort_by(out, [](const KiRow& k) { return key_part(k.numer, 15); });
    return Status::Ok();
  });
}

void sort_ksiega(std::vector<KiRow>& rows, Grouping g) {
  // The builder left the rows by inventory number, and the stable sort keeps that order inside
  // each group. Sorting the list by something else in between would lose it.
  stable_sort_by(rows, [g](const KiRow& k) { return group_key(g, k.dzial, k.krst); });
}

// ---------------------------------------------------------------------------- C

int limit_year(const ProgramState& s) { return year_not_opened(s) ? s.mm_rok - 1 : s.mm_rok; }

Status build_stan(const ReportTables& t, const ProgramState& s, std::vector<Card>& out, Progress& progress) {
  out.clear();
  Status st = need(t, false, false, false);
  if (!st.ok()) return st;
  CardBinding b(t.baza->layout());
  if (!b.ok().ok()) return b.ok();
  const CardTexts tx(t.baza->layout());
  const int limit = limit_year(s);
  return consistent(t, &s, out, [&] {
    Card c;
    Status w = walk(t, progress, "Stan kartoteki umorzeń", [&](std::uint32_t, const Record& r) {
      tx.load(b, r, c);
      if (!c.do_dnia.empty() && c.do_dnia.year() < limit) return;
      // A fresh card takes only the fields this list shows; the rest keep their opening values. A
      // new column in stan_rows therefore needs its field copied here as well. The rate stays the
      // card's own, and stan_rows works out the one applied.
      Card k;
      k.pozycja = c.pozycja;
      k.nazwa = c.nazwa;
      k.krst = c.krst;
      k.producent = c.producent;
      k.rok_prod = c.rok_prod;
      k.opis_1 = c.opis_1;
      k.opis_2 = c.opis_2;
      k.numer = c.numer;
      k.z_dnia = c.z_dnia;
      k.dzial = c.dzial;
      k.konto = c.konto;
      k.stawka = c.stawka;
      k.do_dnia = c.do_dnia;
      for (Money Card::*m :
           {&Card::wart_pocz,  &Card::wart_pdum,  &Card::wart_pdnk,  &Card::wart_umpo,  &Card::wart_umpnk,
            &Card::wartosc_bo, &Card::wart_pd_bo, &Card::wart_nk_bo, &Card::umorz_bo,   &Card::umorz_bopo,
            &Card::umorz_bonk, &Card::z_wartosc,  &Card::z_wart_pd,  &Card::z_wart_pnk, &Card::z_umorz,
            &Card::umorz,      &Card::umorz_nk,   &Card::z_w,        &Card::z_w_pd,     &Card::z_w_pnk,
            &Card::z_u,        &Card::z_u_nk})
        k.*m = c.*m;
      out.push_back(std::move(k));
    });
    if (!w.ok()) return w;
    sort_by_pozycja(out);
    return Status::Ok();
  });
}

void sort_stan(std::vector<Card>& rows, Grouping g) {
  stable_sort_by(rows, [g](const Card& c) { return three_key(g, c.dzial, c.krst, c.numer); });
}

// ---------------------------------------------------------------------------- D

bool month_not_computed(const ProgramState& s, int miesiac, int rok) {
  // The working month itself counts as not computed. With working month 3 of 2024, February 2024
  // and December 2023 can be listed, while March 2024 cannot.
  return rok > s.mm_rok || (rok == s.mm_rok && miesiac >= s.mm_miesiac);
}

Status build_month(const ReportTables& t, const ProgramState& s, int miesiac, int rok, std::vector<NalRow>& out,
                   Progress& progress) {
  out.clear();
  if (miesiac < 0 || miesiac > 12) return Status::Refused(Refusal::bad_month, Cond::invalid_argument, kMsgBadMonth);
  if (month_not_computed(s, miesiac, rok))
    return Status::Refused(Refusal::month_not_computed, Cond::invalid_argument, kMsgMonthNotComputed);
  Status st = need(t, false, false, true);
  if (!st.ok()) return st;
  const CardTexts tx(t.baza->layout());
  return consistent(t, &s, out, [&] {
    std::vector<std::pair<std::uint32_t, OdpisRecord>> odp;
    Status w = month_odpisy(t, rok, miesiac, odp);
    if (!w.ok()) return w;
    out.reserve(odp.size());
    // Maps a position to the places of its rows in `out`, as one card may have several write-offs
    // in the month. Places are kept rather than pointers, so adding rows cannot spoil them.
    std::unordered_map<int, std::vector<std::size_t>> rows_of;
    for (const auto& [recno, o] : odp) {
      NalRow n;
      n.pozycja = o.pozycja;
      // These codes come from the write-off and not from the card, so the list groups an amount as
      // it was booked even if the card has since been moved to another dzial.
      n.krst = o.krst;
      n.dzial = o.dzial;
      n.kat_1 = o.kat_1;
      n.kat_2 = o.kat_2;
      n.umorzenie = o.kwota;
      n.umorzenie2 = o.kwota_nk;
      n.stawka = o.stawka;
      n.wskaznik = o.stawka.rescaled(3);
      rows_of[o.pozycja].push_back(out.size());
      out.push_back(std::move(n));
    }
    // A month without write-offs is a valid empty list, and the walk over the cards is spared.
    if (out.empty()) return Status::Ok();
    // One walk of BAZA gives every card its rows; a card found twice keeps the first record. Only
    // the fields the list carries are read.
    const data::RecordLayout& l = t.baza->layout();
    const int f_rok_prod = l.find("rok_prod"), f_wart_pocz = l.find("wart_pocz"), f_z_dnia = l.find("z_dnia"),
              f_do_dnia = l.find("do_dnia"), f_wartosc_bo = l.find("wartosc_bo"), f_umorz_bo = l.find("umorz_bo"),
              f_z_wartosc = l.find("z_wartosc"), f_z_wart_pd = l.find("z_wart_pd"), f_z_umorz = l.find("z_umorz"),
              f_umorz = l.find("umorz"), f_umorz_nk = l.find("umorz_nk");
    w = walk(t, progress, "Naliczenia miesięczne", [&](std::uint32_t, const Record& r) {
      auto it = rows_of.find(static_cast<int>(r.integer(tx.pozycja)));
      // Records without a write-off in the month are passed over, and so is a second record with
      // the same position. A write-off whose card is not met keeps its amounts, with card_found
      // false and the card's fields empty.
      if (it == rows_of.end() || out[it->second.front()].card_found) return;
      NalRow& card = out[it->second.front()];
      card.card_found = true;
      card.nazwa = r.text(tx.nazwa);
      card.producent = r.text(tx.producent);
      card.rok_prod = static_cast<int>(r.integer(f_rok_prod));
      card.opis_1 = r.text(tx.opis_1);
      card.opis_2 = r.text(tx.opis_2);
      card.numer = r.text(tx.numer);
      card.wart_pocz = r.money(f_wart_pocz);
      card.z_dnia = r.date(f_z_dnia);
      card.konto = r.text(tx.konto);
      card.konto_k = r.text(tx.konto_k);
      card.konto_nk = r.text(tx.konto_nk);
      card.do_dnia = r.date(f_do_dnia);
      card.wartosc_bo = r.money(f_wartosc_bo);
      card.umorz_bo = r.money(f_umorz_bo);
      card.z_wartosc = r.money(f_z_wartosc);
      card.z_wart_pd = r.money(f_z_wart_pd);
      card.z_umorz = r.money(f_z_umorz);
      card.umorz = r.money(f_umorz);
      card.umorz_nk = r.money(f_umorz_nk);
      // A second write-off of the card in the month takes the same card fields.
      for (std::size_t k = 1; k < it->second.size(); ++k) {
        NalRow& n = out[it->second[k]];
        // Copying the whole row also brings over the first write-off's amounts and codes, so the
        // row's own are saved first and put back. For write-offs of 100.00 and 40.00 on one card,
        // both rows would otherwise show 100.00.
        const NalRow own = n;
        n = card;
        n.krst = own.krst;
        n.dzial = own.dzial;
        n.kat_1 = own.kat_1;
        n.kat_2 = own.kat_2;
        n.umorzenie = own.umorzenie;
        n.umorzenie2 = own.umorzenie2;
        n.stawka = own.stawka;
        n.wskaznik = own.wskaznik;
      }
    });
    if (!w.ok()) return w;
    sort_month_by_position(out);
    return Status::Ok();
  });
}

void sort_month(std::vector<NalRow>& rows, Grouping g) {
  stable_sort_by(rows, [g](const NalRow& n) { return three_key(g, n.dzial, n.krst, n.numer); });
}

void sort_month_by_position(std::vector<NalRow>& rows) { sort_by_pozycja(rows); }

// ---------------------------------------------------------------------------- E

Status build_realised(const ReportTables& t, int rok, std::vector<RealisedRow>& out, Progress& progress) {
  out.clear();
  Status st = need(t, true, true, true);
  if (!st.ok()) return st;
  Dictionaries d;
  if (!(st = load_dictionaries(t, d)).ok()) return st;
  const CardTexts tx(t.baza->layout());
  // No program state is passed, because a past year's write-offs do not depend on the working
  // month. A change in the run's state during the build still drops the list.
  return consistent(t, nullptr, out, [&] {
    // The year's write-offs month by month through tag odpisy2, gathered by card.
    std::unordered_map<int, RealisedRow> sums;
    std::vector<std::pair<std::uint32_t, OdpisRecord>> odp;
    for (int m = 1; m <= 12; ++m) {
      // The months come before the walk of the cards: each one tells how far it is.
      progress.update(static_cast<std::uint64_t>(m - 1), 12, kMsgWaitRealised);
      if (progress.cancel_requested()) return Status::Error(Cond::cancelled, kMsgWaitRealised, "przerwano");
      Status w = month_odpisy(t, rok, m, odp);
      if (!w.ok()) return w;
      for (const auto& [recno, o] : odp) {
        RealisedRow& row = sums[o.pozycja];
        const auto i = static_cast<std::size_t>(m - 1);
        // Several write-offs of a card in one month add up, but the rate shown is that of the last
        // one read. Amounts of 100.00 and 50.00 in March give 150.00 at index 2 and add 150.00 to
        // the year's total.
        row.kwota[i] += o.kwota;
        row.kwotank[i] += o.kwota_nk;
        row.stawka[i] = o.stawka;
        row.razem += o.kwota;
        row.razemnk += o.kwota_nk;
      }
    }
    if (sums.empty()) return Status::Ok();
    Status w = walk(t, progress, "Umorzenia zrealizowane", [&](std::uint32_t, const Record& r) {
      auto it = sums.find(static_cast<int>(r.integer(tx.pozycja)));
      // A row's position stays 0 until its card is met, so it serves as the mark that the texts
      // are filled in. Later records with the same position are passed over, and rows still at 0
      // after the walk are left out below.
      if (it == sums.end() || it->second.pozycja != 0) return;
      RealisedRow& row = it->second;
      row.pozycja = it->first;
      row.nazwa = CardTexts::get(r, tx.nazwa);
      row.producent = CardTexts::get(r, tx.producent);
      row.krst = CardTexts::get(r, r.layout().find("krst"));
      row.dzial = CardTexts::get(r, tx.dzial);
      row.numer = CardTexts::get(r, tx.numer);
      row.opis_1 = CardTexts::get(r, tx.opis_1);
      row.opis_2 = CardTexts::get(r, tx.opis_2);
      row.krst_opis = klasa_opis(d, row.krst);
      row.dzial_opis = dzial_opis(d, row.dzial);
    });
    if (!w.ok()) return w;
    // Write-offs of cards no longer in BAZA are not part of a walk over the cards.
    for (auto& [pozycja, row] : sums)
      if (row.pozycja != 0) out.push_back(std::move(row));
    sort_by_pozycja(out);
    return Status::Ok();
  });
}

void sort_realised(std::vector<RealisedRow>& rows, Grouping g) {
  stable_sort_by(rows, [g](const RealisedRow& r) { return group_key(g, r.dzial, r.krst); });
}

// ---------------------------------------------------------------------------- plan

Status build_plan(const ReportTables& t, const ProgramState& s, std::vector<PlanRow>& out, Progress& progress) {
  out.clear();
  Status st = need(t, true, true, true);
  if (!st.ok()) return st;
  // The month is checked before it is used, since it sets the limits of the loops and of the month
  // indexes below.
  if (s.mm_miesiac < 1 || s.mm_miesiac > 12)
    return Status::Refused(Refusal::bad_month, Cond::invalid_argument, kMsgBadMonth);
  Dictionaries d;
  if (!(st = load_dictionaries(t, d)).ok()) return st;
  const ClassRateLookup class_rate = d.class_rate();
  CardBinding b(t.baza->layout());
  if (!b.ok().ok()) return b.ok();
  const CardTexts tx(t.baza->layout());
  const bool closing = year_not_opened(s);
  // The first month to project; the months before it are registered.
  const int first = closing ? 1 : s.mm_miesiac;
  // The program state of each projected month: the working month itself as this station has it,
  // the later ones as after registering the months before them.
  std::vector<ProgramState> states;
  for (int m = first; m <= 12; ++m) {
    ProgramState sm = s;
    // In an opened year the working month keeps the station's own state. Other months get their
    // number and the mark mm_rok_rej, and only then their dates, which fix_period_dates derives
    // from the changed state.
    if (m != s.mm_miesiac || closing) {
      sm.mm_miesiac = m;
      sm.mm_rok_rej = true;
      fix_period_dates(sm);
    }
    states.push_back(sm);
  }
  return consistent(t, &s, out, [&] {
    std::unordered_map<int, std::array<Money, 12>> booked;
    std::vector<std::pair<std::uint32_t, OdpisRecord>> odp;
    // Reads the months already registered. With working month 5 in an opened year these are 1 to 4
    // and the projection covers 5 to 12; in a year not opened `first` is 1 and nothing is read.
    for (int m = 1; m < first; ++m) {
      progress.update(static_cast<std::uint64_t>(m - 1), 12, "Plan amortyzacji: miesiące zarejestrowane");
      if (progress.cancel_requested()) return Status::Error(Cond::cancelled, "Plan amortyzacji", "przerwano");
      Status w = month_odpisy(t, s.mm_rok, m, odp);
      if (!w.ok()) return w;
      for (const auto& [recno, o] : odp) booked[o.pozycja][static_cast<std::size_t>(m - 1)] += o.kwota;
    }
    std::vector<MonthlyComputation> runs;
    runs.reserve(states.size());
    // Each projected month has one computation, shared by all the cards. Runs and states have the
    // same index, m - first: with `first` 5, May is 0 and December is 7.
    for (const ProgramState& sm : states) runs.emplace_back(sm, class_rate);
    Card c;
    const std::array<Money, 12> none{};
    Status w = walk(t, progress, "Plan amortyzacji", [&](std::uint32_t, const Record& r) {
      tx.load(b, r, c);
      if (!c.do_dnia.empty() && c.do_dnia.year() < limit_year(s)) return;
      PlanRow row;
      row.pozycja = c.pozycja;
      row.nazwa = c.nazwa;
      row.krst = c.krst;
      row.numer = c.numer;
      row.dzial = c.dzial;
      row.krst_opis = klasa_opis(d, c.krst);
      row.dzial_opis = dzial_opis(d, c.dzial);
      row.stawka = rate_applied(c, class_rate);
      auto it = booked.find(c.pozycja);
      // A card without registered write-offs takes the shared row of zeros, so looking it up adds
      // nothing to `booked`.
      const std::array<Money, 12>& done = it == booked.end() ? none : it->second;
      for (int m = 1; m < first; ++m) {
        const auto i = static_cast<std::size_t>(m - 1);
        row.kwota[i] = done[i];
        row.registered[i] = true;
        row.razem += done[i];
      }
      // The year is closed on the card in memory before January is computed, so that the
      // projection starts from the new year's opening values. It uses the station's unchanged
      // period, not that of a projected month.
      if (closing) close_year_card(c, s.mm_rok, period_of(s));
      for (int m = first; m <= 12; ++m) {
        const auto k = static_cast<std::size_t>(m - first);
        // No result means no write-off for the card in that month, and the amount stays zero.
        // Otherwise the amount is booked on the card in memory, so the next month's computation
        // sees what has been written off so far; without that, the plan could run past the card's
        // value.
        if (std::optional<DkRow> dk = runs[k].add(c)) {
          row.kwota[static_cast<std::size_t>(m - 1)] = dk->umorzenie;
          row.razem += dk->umorzenie;
          (void)book_row(c, *dk, states[k]);
        }
        // Preparation follows booking, because it carries the card as booked into the next month.
        // December is the last month of the plan, so there is nothing to prepare after it.
        if (m < 12) prepare_card_for_month(c, {}, s.mm_rok, m + 1);
      }
      out.push_back(std::move(row));
    });
    if (!w.ok()) return w;
    sort_by_pozycja(out);
    return Status::Ok();
  });
}

void sort_plan(std::vector<PlanRow>& rows, Grouping g) {
  // The number is part of this key, so it decides the order within a group; position order remains
  // only between rows equal in all three parts.
  stable_sort_by(rows, [g](const PlanRow& r) { return three_key(g, r.dzial, r.krst, r.numer); });
}

}  // namespace irv
