/*
 * Turns finished report lists into rows of named cells and saves chosen columns of them as a
 * spreadsheet. A caller takes the report's CopySpec, converts its list with the matching rows
 * function and hands both to write_copy, which passes the column names on to the xls writer. The
 * rows of the inventory book and of the card state carry more columns than their copies, while the
 * realised and plan lists use one set of columns for both. Nothing is kept between calls, and rows
 * come out in the order the list had on entry.
 */
#include "reports/report_copies.h"

#include "common/codepage.h"
#include "common/helpers.h"
#include "output/xls_writer.h"
#include "reports/month_export.h"

namespace irv {
namespace {

std::string two(int n) { return strzero(n, 2); }
std::string four(int n) { return strzero(n, 4); }

// The blank goes in only when both trimmed parts have text: "Piec " and " CO" give "Piec CO",
// while an empty first part with "CO" gives "CO" without a leading blank.
std::string joined(const std::string& a, const std::string& b) {
  std::string x = trim(a), y = trim(b);
  if (x.empty()) return y;
  if (y.empty()) return x;
  return x + " " + y;
}

}  // namespace

// A folder typed as blanks counts as empty, because the test is made on the trimmed text. Both
// choices pass through fun_pth, so write_copy can append the file name directly.
std::string reports_folder(const std::string& typed, const std::string& working_folder) {
  const std::string t = trim(typed);
  return fun_pth(t.empty() ? working_folder : t);
}

std::string month_column(const char* prefix, int month) { return prefix + two(month); }

// These names select from the rows of ksiega_rows and have to be spelled as they are there. Dates,
// documents and group descriptions are in those rows but not in the copy.
CopySpec ksiega_copy() {
  return {"ksiega_inw",
          {"pozycja", "nazwa", "krst", "producent", "rok_prod", "opis_1", "opis_2", "numer", "dzial", "stawka",
           "wart_pocz", "wart_pdum", "wart_poz", "wart_ewid"},
          "Księga inwentarzowa została wyeksportowana do pliku: "};
}

// The period in the name comes from the program state, not from the window's fields, as the cards
// are listed as they stand in the working month: year 2024 and month 3 give "stan_2024_03".
CopySpec stan_copy(const ProgramState& s) {
  return {"stan_" + four(s.mm_rok) + "_" + two(s.mm_miesiac),
          {"pozycja", "nazwa", "krst", "producent", "rok_prod", "opis_1", "opis_2", "numer", "konto", "dzial", "stawka",
           "wartosc_bo", "umorz_bo", "umorz", "umorz_nk"},
          "Lista środków trwałych została wyeksportowana do pliku: "};
}

CopySpec nal_copy(int miesiac, int rok) {
  // The same file name and columns as the monthly run's copy of that month: whichever window
  // writes it, the file reads the same.
  return {"nal_" + four(rok) + "_" + two(miesiac), month_export_columns(), month_exported_message("")};
}

namespace {
// Ten card columns, three for each of the twelve months and two totals make 48. realised_rows
// fills its cells by position against this list, so a column added or moved here needs the same
// change there.
std::vector<std::string> realised_columns() {
  std::vector<std::string> c = {"pozycja", "nazwa",  "krst",  "krst_opis", "producent",
                                "opis_1",  "opis_2", "numer", "dzial",     "dzial_opis"};
  for (int m = 1; m <= 12; ++m) {
    c.push_back(month_column("kwota_", m));
    c.push_back(month_column("kwotank_", m));
    c.push_back(month_column("stawka_", m));
  }
  c.push_back("razem");
  c.push_back("razemnk");
  return c;
}
// Eight card columns, twelve amounts and the total make 21, in the order in which plan_rows adds
// its cells.
std::vector<std::string> plan_columns() {
  std::vector<std::string> c = {"pozycja", "nazwa", "krst", "krst_opis", "numer", "dzial", "dzial_opis", "stawka"};
  for (int m = 1; m <= 12; ++m) c.push_back(month_column("kwota_", m));
  c.push_back("razem");
  return c;
}
}  // namespace

CopySpec realised_copy(int rok) {
  return {"lista_um_" + four(rok), realised_columns(), "Lista umorzeń została wyeksportowana do pliku: "};
}

CopySpec plan_copy(int rok) {
  return {"plan_" + four(rok), plan_columns(), "Plan amortyzacji został wyeksportowany do pliku: "};
}

// The path is set before the write, so the caller has it after a failure too. The message is
// filled in both cases, and the writer's status is returned unchanged for the caller to tell them
// apart.
Status write_copy(const std::string& folder, const CopySpec& spec, const RowList& rows, std::string& path,
                  std::string& message) {
  path = folder + spec.stem + ".xls";
  Status s = write_xls(path, rows, spec.columns);
  if (s.ok()) {
    message = spec.done_prefix + path;
  } else {
    message = "Nie udało się zapisać pliku " + path + ": " + s.detail();
  }
  return s;
}

// Names and cells are paired by position alone: a cell inserted at one place without its name at
// the same place would put every later value under the wrong heading.
RowList ksiega_rows(const std::vector<KiRow>& rows) {
  RowList out{"pozycja",   "numer",    "nazwa",     "rok_prod", "producent", "z_dnia",    "podstawa1",
              "start_ew",  "stawka",   "opis_1",    "opis_2",   "do_dnia",   "podstawa3", "wart_pocz",
              "wart_pdum", "wart_poz", "wart_ewid", "krst",     "dzial",     "krst_opis", "dzial_opis"};
  for (const KiRow& k : rows)
    out.add_row({cell_int(k.pozycja),
                 k.numer,
                 k.nazwa,
                 cell_int(k.rok_prod),
                 k.producent,
                 k.z_dnia,
                 k.podstawa1,
                 k.start_ew,
                 k.stawka,
                 k.opis_1,
                 k.opis_2,
                 k.do_dnia,
                 k.podstawa3,
                 k.wart_pocz,
                 k.wart_pdum,
                 k.wart_poz,
                 k.wart_ewid,
                 k.krst,
                 k.dzial,
                 k.krst_opis,
                 k.dzial_opis});
  return out;
}

RowList stan_rows(const std::vector<Card>& rows, const Dictionaries& d) {
  RowList out{"pozycja",   "nazwa",      "krst",       "producent",  "rok_prod",   "opis_1",     "opis_2",
              "numer",     "z_dnia",     "dzial",      "konto",      "stawka",     "do_dnia",    "wart_pocz",
              "wart_pdum", "wart_pdnk",  "wart_umpo",  "wart_umpnk", "wartosc_bo", "wart_pd_bo", "wart_nk_bo",
              "umorz_bo",  "umorz_bopo", "umorz_bonk", "z_wartosc",  "z_wart_pd",  "z_wart_pnk", "z_umorz",
              "umorz",     "umorz_nk",   "z_w",        "z_w_pd",     "z_w_pnk",    "z_u",        "z_u_nk",
              "krst_opis", "dzial_opis", "umorz_razem"};
  // The lookup refers to `d` and is used only within this call, while `d` is certain to exist.
  const ClassRateLookup class_rate = d.class_rate();
  for (const Card& c : rows) {
    // A code missing from a dictionary gives a null pointer; the card still gets its row, with an
    // empty description.
    const Dictionaries::Klasa* k = d.klasa(c.krst);
    const Dictionaries::Dzial* z = d.dzial(c.dzial);
    out.add_row({cell_int(c.pozycja),
                 c.nazwa,
                 c.krst,
                 c.producent,
                 cell_int(c.rok_prod),
                 c.opis_1,
                 c.opis_2,
                 c.numer,
                 c.z_dnia,
                 c.dzial,
                 c.konto,
                 rate_applied(c, class_rate),
                 c.do_dnia,
                 c.wart_pocz,
                 c.wart_pdum,
                 c.wart_pdnk,
                 c.wart_umpo,
                 c.wart_umpnk,
                 c.wartosc_bo,
                 c.wart_pd_bo,
                 c.wart_nk_bo,
                 c.umorz_bo,
                 c.umorz_bopo,
                 c.umorz_bonk,
                 c.z_wartosc,
                 c.z_wart_pd,
                 c.z_wart_pnk,
                 c.z_umorz,
                 c.umorz,
                 c.umorz_nk,
                 c.z_w,
                 c.z_w_pd,
                 c.z_w_pnk,
                 c.z_u,
                 c.z_u_nk,
                 k ? k->nazwa : std::string(),
                 z ? z->opis : std::string(),
                 c.umorz_bo + c.umorz});
  }
  return out;
}

// The amounts and the krst and dzial codes are those of the write-off, the other fields those of
// its card. "opis" is made here from the two description fields, so a printout can show them as
// one text.
RowList nal_rows(const std::vector<NalRow>& rows, const Dictionaries& d) {
  RowList out{"pozycja",   "nazwa",    "krst",      "producent",  "rok_prod", "opis_1",    "opis_2",    "numer",
              "wart_pocz", "z_dnia",   "dzial",     "konto",      "konto_k",  "konto_nk",  "do_dnia",   "kat_1",
              "kat_2",     "stawka",   "wskaznik",  "wartosc_bo", "umorz_bo", "z_wartosc", "z_wart_pd", "z_umorz",
              "umorz",     "umorz_nk", "umorzenie", "umorzenie2", "opis",     "krst_opis", "dzial_opis"};
  for (const NalRow& n : rows) {
    const Dictionaries::Klasa* k = d.klasa(n.krst);
    const Dictionaries::Dzial* z = d.dzial(n.dzial);
    out.add_row({cell_int(n.pozycja),
                 n.nazwa,
                 n.krst,
                 n.producent,
                 cell_int(n.rok_prod),
                 n.opis_1,
                 n.opis_2,
                 n.numer,
                 n.wart_pocz,
                 n.z_dnia,
                 n.dzial,
                 n.konto,
                 n.konto_k,
                 n.konto_nk,
                 n.do_dnia,
                 n.kat_1,
                 n.kat_2,
                 n.stawka,
                 n.wskaznik,
                 n.wartosc_bo,
                 n.umorz_bo,
                 n.z_wartosc,
                 n.z_wart_pd,
                 n.z_umorz,
                 n.umorz,
                 n.umorz_nk,
                 n.umorzenie,
                 n.umorzenie2,
                 joined(n.opis_1, n.opis_2),
                 k ? k->nazwa : std::string(),
                 z ? z->opis : std::string()});
  }
  return out;
}

RowList realised_rows(const std::vector<RealisedRow>& rows) {
  RowList out(realised_columns());
  for (const RealisedRow& r : rows) {
    std::vector<Cell> v = {
        cell_int(r.pozycja), r.nazwa, r.krst, r.krst_opis, r.producent, r.opis_1, r.opis_2, r.numer, r.dzial,
        r.dzial_opis};
    // Within a month the order is amount, second amount, rate, as realised_columns names them.
    // Rates are brought to two decimals so that the column reads evenly.
    for (std::size_t m = 0; m < 12; ++m) {
      v.emplace_back(r.kwota[m]);
      v.emplace_back(r.kwotank[m]);
      v.emplace_back(r.stawka[m].rescaled(2));
    }
    v.emplace_back(r.razem);
    v.emplace_back(r.razemnk);
    out.add_row(std::move(v));
  }
  return out;
}

// The mark telling registered months from projected ones is not among the columns, so rows and
// copies show both kinds alike.
RowList plan_rows(const std::vector<PlanRow>& rows) {
  RowList out(plan_columns());
  for (const PlanRow& r : rows) {
    std::vector<Cell> v = {cell_int(r.pozycja), r.nazwa, r.krst, r.krst_opis, r.numer, r.dzial, r.dzial_opis, r.stawka};
    for (std::size_t m = 0; m < 12; ++m) v.emplace_back(r.kwota[m]);
    v.emplace_back(r.razem);
    out.add_row(std::move(v));
  }
  return out;
}

}  // namespace irv
