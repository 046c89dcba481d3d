/*
 * Turns the working list's rows into a table of 33 named columns, keeping their order; an empty
 * span gives the column names with no rows.
 */
#include "valuation/ui/dk_rows.h"

namespace irv {

RowList dk_row_list(std::span<const DkRow> rows) {
  // Names pair with the add_row values by position alone: the fifth, rok_prod, takes the fifth
  // value. A field added or moved in one list needs the same change in the other.
  RowList out{"pozycja",    "nazwa",     "krst",       "producent",  "rok_prod",  "opis_1",    "opis_2",
              "numer",      "wart_pocz", "z_dnia",     "dzial",      "konto",     "do_dnia",   "kat_1",
              "kat_2",      "stawka",    "wskaznik",   "wartosc_bo", "umorz_bo",  "z_wartosc", "z_wart_pd",
              "z_wart_pnk", "z_umorz",   "z_umorz_nk", "z_w",        "z_w_pd",    "z_w_pnk",   "z_u",
              "z_u_nk",     "umorz",     "umorz_nk",   "umorzenie",  "umorzenie2"};
  for (const DkRow& r : rows) {
    // Values go in as the row holds them: a zero year gets no special case here, and opis_1 and
    // opis_2 stay separate.
    out.add_row({cell_int(r.pozycja),
                 r.nazwa,
                 r.krst,
                 r.producent,
                 cell_int(r.rok_prod),
                 r.opis_1,
                 r.opis_2,
                 r.numer,
                 r.wart_pocz,
                 r.z_dnia,
                 r.dzial,
                 r.konto,
                 r.do_dnia,
                 r.kat_1,
                 r.kat_2,
                 r.stawka,
                 r.wskaznik,
                 r.wartosc_bo,
                 r.umorz_bo,
                 r.z_wartosc,
                 r.z_wart_pd,
                 r.z_wart_pnk,
                 r.z_umorz,
                 r.z_umorz_nk,
                 r.z_w,
                 r.z_w_pd,
                 r.z_w_pnk,
                 r.z_u,
                 r.z_u_nk,
                 r.umorz,
                 r.umorz_nk,
                 r.umorzenie,
                 r.umorzenie2});
  }
  return out;
}

}  // namespace irv
