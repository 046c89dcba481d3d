/*
 * Turns one document job into the single-row record its layout prints, and rebuilds such a job
 * from a history record when a card's document is printed again. A reprint runs in order:
 * reprint_job picks the document kind and copies the values, look_up_texts fetches the
 * descriptions for the job's codes, and print_record combines both into the row. The functions
 * share no mutable state; everything passes through DocPrintJob and DocTexts. The field list built
 * for a kind and the values written for that kind must name the same fields.
 */
#include "documents/printouts.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "common/codepage.h"
#include "data/code_names.h"
#include "data/field_read.h"
#include "data/schema.h"
#include "engine/dbf_record.h"
#include "valuation/records.h"

namespace irv {

namespace {

// Widths of the print record's text fields, in characters (table bytes of Windows-1250).
// The producer and the basis are not among them: a document the user signs shows them whole, as
// the card and the history hold them.
constexpr std::size_t kWNumOt = 30, kWRodzaj = 2, kWRodzOpis = 40, kWNazwa = 50, kWOpis = 60, kWKrst = 11,
                      kWOpisKrst = 60, kWDzial = 4, kWOpisDzial = 60, kWNumer = 30, kWKto = 60;

// Counts characters rather than UTF-8 bytes, so a Polish letter uses one place of the width
// although it takes two bytes in the string.
Cell cut(std::string_view text, std::size_t width) { return cell_text(utf8_left(text, width)); }

// The common fields, in the record's order.
const std::vector<std::string> kCommonFields = {
    "num_ot",   "rodzaj",    "rodz_opis", "data",       "nazwa",  "producent", "rok_prod", "opis_1", "opis_2",
    "num_krst", "opis_krst", "num_dzial", "opis_dzial", "stawka", "podstawa",  "z_dnia",   "numer"};

// The names and their order define the row's columns. A field added here needs a matching put in
// print_record and the reverse; put drops the result of set, so a mismatch is not reported there.
std::vector<std::string> fields_of(DocKind doc) {
  std::vector<std::string> f = kCommonFields;
  std::vector<std::string> more;
  switch (doc) {
    case DocKind::ot:
      more = {"wart_pocz", "wart_pdum", "wart_pdnk", "wart_umpo", "wart_umpnk", "rok", "miesiac", "kto"};
      break;
    case DocKind::zw:
      more = {"wart_ew",  "wart_new",   "wart_ew2",    "wart_new2", "wart_ew3", "wart_new3", "wart_um",
              "wart_num", "wart_um_nk", "wart_num_nk", "rok",       "miesiac",  "kto"};
      break;
    case DocKind::wz: more = {"wart_ew", "wart_ew2", "wart_um", "rok", "miesiac", "kto"}; break;
    case DocKind::bo:
      more = {"rok",        "miesiac",    "kto",        "wartosc_bo", "wart_pd_bo", "wart_nk_bo", "umorz_bo",
              "umorz_bopo", "umorz_bonk", "wartosc_bk", "wart_pd_bk", "wart_nk_bk", "umorz_bk",   "umorz_bkpo",
              "umorz_bknk", "wartosc_nw", "wart_pd_nw", "wart_nk_nw", "umorz_nw",   "umorz_nwpo", "umorz_nwnk"};
      break;
  }
  f.insert(f.end(), more.begin(), more.end());
  return f;
}

}  // namespace

// The switch has no default, so the empty name is reached only by a value outside the four kinds.
const char* drk_layout_name(DocKind doc) {
  switch (doc) {
    case DocKind::ot: return "drk_OT";
    case DocKind::zw: return "drk_ZW";
    case DocKind::wz: return "drk_WZ";
    case DocKind::bo: return "drk_BO";
  }
  return "";
}

// BO is decided by the document alone, before the code is looked at. The acceptance codes count
// only on OT, so "PZ" on a ZW document gives "brak danych", while an OT code that matches none of
// the three still falls through to the WZ and ZW tests.
std::string rodz_opis(DocKind doc, std::string_view r) {
  if (doc == DocKind::bo) return "Korekta bilansu otwarcia";
  if (doc == DocKind::ot) {
    if (r == kRodzajPZ) return "zakup";
    if (r == kRodzajPW) return "przyjęcie wewnętrzne";
    if (r == kRodzajMPlus) return "przesunięcie z oddziału";
  }
  if (r == kRodzajWZ) return "wycofanie środka";
  if (r == kRodzajZW) return "zmiana wartości środka";
  return "brak danych";
}

// Depends on `found`, not on the names being filled: a user found with both names blank still gets
// the separating blank after the dash.
std::string kto_text(std::string_view code, bool found, std::string_view imie, std::string_view nazwisko) {
  std::string s = "(" + trim(code) + ") - ";
  if (found) s += trim(imie) + " " + trim(nazwisko);
  return s;
}

RowList print_record(const DocPrintJob& job, const DocTexts& texts) {
  RowList list(fields_of(job.doc));
  list.add_row();
  const std::size_t row = 0;
  const DocHead& h = job.head;
  auto put = [&](std::string_view field, Cell value) { (void)list.set(row, field, std::move(value)); };
  put("num_ot", cut(h.number, kWNumOt));
  // The code itself is filled in only on OT; the other documents leave it blank, though their kind
  // text below is still chosen from h.rodzaj.
  put("rodzaj", cut(job.doc == DocKind::ot ? h.rodzaj : std::string(), kWRodzaj));
  put("rodz_opis", cut(rodz_opis(job.doc, h.rodzaj), kWRodzOpis));
  put("data", h.data);
  put("nazwa", cut(h.nazwa, kWNazwa));
  put("producent", cell_text(h.producent));
  put("rok_prod", cell_int(h.rok_prod));
  put("opis_1", cut(h.opis_1, kWOpis));
  put("opis_2", cut(h.opis_2, kWOpis));
  put("num_krst", cut(h.krst, kWKrst));
  put("opis_krst", cut(texts.opis_krst, kWOpisKrst));
  put("num_dzial", cut(h.dzial, kWDzial));
  put("opis_dzial", cut(texts.opis_dzial, kWOpisDzial));
  // The rate the card is depreciated at: its own, or its class's when its own is 0.
  const Decimal rate = !h.stawka.is_zero() ? h.stawka : texts.class_stawka.value_or(Decimal(0, 2));
  // With neither a rate of its own nor a class rate, the record shows 0 at two decimals. The class
  // rate fits only if `texts` was looked up for the same class as h.krst.
  put("stawka", rate.rescaled(2));
  put("podstawa", cell_text(h.podstawa));
  put("z_dnia", h.z_dnia);
  put("numer", cut(h.numer, kWNumer));
  put("rok", cell_int(job.stamp.rok));
  put("miesiac", cell_int(job.stamp.miesiac));
  put("kto", cut(texts.kto, kWKto));
  switch (job.doc) {
    case DocKind::ot:
      put("wart_pocz", job.ot.wart_pocz);
      put("wart_pdum", job.ot.wart_pdum);
      put("wart_pdnk", job.ot.wart_pdnk);
      put("wart_umpo", job.ot.wart_umpo);
      put("wart_umpnk", job.ot.wart_umpnk);
      break;
    case DocKind::zw: {
      const ZwAmounts& z = job.zw;
      put("wart_ew", z.wart_ew);
      put("wart_new", z.wart_new);
      put("wart_ew2", z.wart_ew2);
      put("wart_new2", z.wart_new2);
      put("wart_ew3", z.wart_ew3);
      put("wart_new3", z.wart_new3);
      put("wart_um", z.wart_um);
      put("wart_num", z.wart_num);
      put("wart_um_nk", z.wart_um_nk);
      put("wart_num_nk", z.wart_num_nk);
      break;
    }
    case DocKind::wz:
      put("wart_ew", job.wz.wart_ew);
      put("wart_ew2", job.wz.wart_ew2);
      put("wart_um", job.wz.wart_um);
      break;
    case DocKind::bo: {
      const FiveAmounts& b = job.bo.before;
      const FiveAmounts& k = job.bo.correction;
      put("wartosc_bo", b.gross);
      put("wart_pd_bo", b.depreciable);
      put("wart_nk_bo", b.noncost);
      put("umorz_bo", b.write_off);
      // The part outside the non-cost write-offs is derived, not carried in the job: write-offs of
      // 600 with 100 non-cost give 500.
      put("umorz_bopo", b.write_off - b.write_off_nk);
      put("umorz_bonk", b.write_off_nk);
      put("wartosc_bk", k.gross);
      put("wart_pd_bk", k.depreciable);
      put("wart_nk_bk", k.noncost);
      put("umorz_bk", k.write_off);
      put("umorz_bkpo", k.write_off - k.write_off_nk);
      put("umorz_bknk", k.write_off_nk);
      put("wartosc_nw", b.gross + k.gross);
      put("wart_pd_nw", b.depreciable + k.depreciable);
      put("wart_nk_nw", b.noncost + k.noncost);
      put("umorz_nw", b.write_off + k.write_off);
      // Sums the two derived parts, which equals umorz_nw less umorz_nwnk. With 600/100 before and
      // a correction of 50/20 it is 500 + 30 = 530, the same as 650 - 120.
      put("umorz_nwpo", (b.write_off - b.write_off_nk) + (k.write_off - k.write_off_nk));
      put("umorz_nwnk", b.write_off_nk + k.write_off_nk);
      break;
    }
  }
  return list;
}

DocTexts look_up_texts(data::TableAccess& ta, std::string_view krst, std::string_view dzial, std::string_view user) {
  DocTexts t;
  data::read_by_code(ta, data::krst::kAlias, data::krst::kByKrst, "krst", krst, [&](const data::Record& r) {
    t.opis_krst = trim(data::field_text(r, "nazwa"));
    // A KRST layout without a `stawka` column gives a negative index; class_stawka then stays
    // unset, as for a class not found, and print_record falls back to 0.
    if (const int i = r.layout().find("stawka"); i >= 0) t.class_stawka = r.decimal(i);
  });
  data::read_by_code(ta, data::dzialy::kAlias, data::dzialy::kByKod, "kod", dzial,
                     [&](const data::Record& r) { t.opis_dzial = data::dzial_opis(r); });
  // Declared outside the callback so the names outlive it; they stay empty when no record matches.
  std::string imie, nazwisko;
  const bool found =
      data::read_by_code(ta, data::kody::kAlias, data::kody::kByKod, "kod", user, [&](const data::Record& r) {
        imie = trim(data::field_text(r, "imie"));
        nazwisko = trim(data::field_text(r, "nazwisko"));
      });
  t.kto = kto_text(user, found, imie, nazwisko);
  return t;
}

std::string ops_dzial(data::TableAccess& ta, std::string_view code) {
  std::string name;
  if (data::read_by_code(ta, data::dzialy::kAlias, data::dzialy::kByKod, "kod", code,
                         [&](const data::Record& r) { name = data::dzial_opis(r); }))
    return "(" + trim(code) + ") - " + name;
  return "(" + trim(code) + ") - ";
}

std::string ops_krst(data::TableAccess& ta, std::string_view code) {
  std::string name;
  data::read_by_code(ta, data::krst::kAlias, data::krst::kByKrst, "krst", code,
                     [&](const data::Record& r) { name = trim(data::field_text(r, "nazwa")); });
  // The result of the look-up can be ignored because `name` is still empty when the class is not
  // found, which leaves just the code and the dash.
  return "(" + trim(code) + ") - " + name;
}

// The kind code of the record alone selects the document; acceptance kinds are tested last and all
// become OT. Only the amounts of the selected kind are filled, the others keep their defaults.
std::optional<DocPrintJob> reprint_job(const Card& card, const OperationRecord& r) {
  DocPrintJob job;
  if (r.rodzaj == kRodzajWZ)
    job.doc = DocKind::wz;
  else if (r.rodzaj == kRodzajZW)
    job.doc = DocKind::zw;
  else if (r.rodzaj == kRodzajBO)
    job.doc = DocKind::bo;
  else if (is_acceptance(r.rodzaj))
    job.doc = DocKind::ot;
  else
    return std::nullopt;

  DocHead& h = job.head;
  h.number = r.dokument;
  h.rodzaj = r.rodzaj;
  h.data = r.data;
  h.nazwa = card.nazwa;
  h.producent = card.producent;
  h.rok_prod = card.rok_prod;
  h.opis_1 = card.opis_1;
  h.opis_2 = card.opis_2;
  // A code made only of blanks counts as empty and gives way to the card's. Trimming serves the
  // test only; the chosen code is copied as stored.
  h.krst = trim(r.krst).empty() ? card.krst : r.krst;
  h.dzial = trim(r.dzial).empty() ? card.dzial : r.dzial;
  // A zero rate here is not replaced by the card's own; print_record then applies the class rate,
  // so the texts must be looked up with this head's krst, which may differ from the card's.
  h.stawka = r.stawka;
  h.numer = card.numer;
  // Year, month and user come from the record; OT replaces the year and month below.
  job.stamp = DocStamp{r.rok, r.miesiac, r.user_rej};

  switch (job.doc) {
    case DocKind::wz:
      // A withdrawal keeps its basis and date in podstawa3 and do_dnia, unlike the other kinds,
      // which use z_dnia.
      h.podstawa = r.podstawa3;
      h.z_dnia = r.do_dnia;
      job.wz = WzAmounts{r.wart_pocz, r.wart_pdum, r.umorz};
      break;
    case DocKind::zw:
      h.podstawa = r.podstawa2;
      h.z_dnia = r.z_dnia;
      // Initialised by position, so the before/new pairs must follow the member order of
      // ZwAmounts. The new value is the record's value plus its change: wart_pocz 1000 with z_w
      // 250 prints 1000 and 1250, whatever the card holds by now.
      job.zw = ZwAmounts{r.wart_pocz, r.wart_pocz + r.z_w,     r.wart_pdum, r.wart_pdum + r.z_w_pd,
                         r.wart_pdnk, r.wart_pdnk + r.z_w_pnk, r.umorz,     r.umorz + r.z_u,
                         r.umorz_nk,  r.umorz_nk + r.z_u_nk};
      break;
    case DocKind::bo:
      h.podstawa = r.podstawa2;
      h.z_dnia = r.z_dnia;
      // Positional as well: gross, depreciable, non-cost, write-offs, non-cost write-offs. The
      // correction on the next line must keep the same order, since print_record adds the two
      // member by member.
      job.bo.before = FiveAmounts{r.wartosc_bo, r.wart_pd_bo, r.wart_nk_bo, r.umorz_bo, r.umorz_bonk};
      job.bo.correction = FiveAmounts{r.wartosc_bk, r.wart_pd_bk, r.wart_nk_bk, r.umorz_bk, r.umorz_bknk};
      break;
    case DocKind::ot:
      h.podstawa = r.podstawa1;
      h.z_dnia = r.z_dnia;
      job.ot = OtAmounts{r.wart_pocz, r.wart_pdum, r.wart_pdnk, r.wart_umpo, r.wart_umpnk};
      // The start of depreciation is tested before its year and month are read; a card without one
      // prints 0 for both. A start in March 2024 gives 2024 and 3, even if the record was
      // registered in another month.
      job.stamp.rok = card.start_um.empty() ? 0 : card.start_um.year();
      job.stamp.miesiac = card.start_um.empty() ? 0 : card.start_um.month();
      break;
  }
  return job;
}

}  // namespace irv
