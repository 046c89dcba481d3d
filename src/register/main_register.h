// What the main register window shows and does, without a display: the card grid's rows read
// one at a time through BAZA's tags, the row colours, the sort orders and their cycle, the detail
// panel of the current card with its value labels, the card's history (OB_TMP) and write-offs
// (OD_TMP) with their totals, deleting a card with its records, the correction save, and the
// incremental search.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/money.h"
#include "common/program_state.h"
#include "data/table_access.h"
#include "documents/history.h"
#include "valuation/card.h"
#include "valuation/card_table.h"

namespace irv::reg {

// Colours of the card grid's rows, as RGB.
struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kRowWithdrawn{200, 200, 200};
inline constexpr Rgb kRowActive{255, 255, 127};
inline constexpr Rgb kRowWrittenOff{240, 240, 240};

// The grid's 18 column headers and the texts of one card's row.
const std::vector<std::string>& card_grid_headers();
std::vector<std::string> card_grid_cells(const Card& c);
// The row colour by the first rule that holds.
Rgb card_row_colour(const Card& c, const ProgramState& st);

// The "<<<>>>" cycle: the next order and the label text it writes.
struct SortStep {
  int tag;
  const char* label;
};
SortStep next_sort(int tag);
// The tag a header click selects (0: the header sorts nothing).
int header_sort_tag(int column);

// One row of OB_TMP (history) and of OD_TMP (write-offs), with the record number.
struct HistoryRow {
  std::string rodzaj;
  Date data;
  int rok = 0, miesiac = 0;
  Money wart_pocz, wart_pdum, umorz, z_w;
  std::string dokument;
  std::uint32_t rekord = 0;
};
struct WriteOffRow {
  int rok = 0, miesiac = 0;
  Money kwota, kwota_nk;
  Decimal stawka{0, 2};
  std::string krst, dzial;
  std::uint32_t rekord = 0;
};

// The detail panel of one card: the texts the window puts into its fields and labels.
struct CardPanel {
  bool has_card = false;
  std::uint32_t rekord = 0;
  Card card;
  std::string pozycja_text;  // "0" for no card
  std::string krst_opis;     // KRST `nazwa`, or "błędny kod KRST"
  std::string dzial_opis;    // nazwa_1 + " " + nazwa_2, or "błędny kod działu"
  std::string w_ewidencji_od;
  std::string umorzenia_od;
  bool withdrawn = false;
  std::string wycofano, podstawa3;
  std::string wart_pocz, z_dnia, podstawa1, wart_pdum, wartosc_bo, wart_pd_bo, umorz_bo, z_wartosc, z_wart_pd, z_umorz,
      umorz, wart_umpo, pozostalo;  // amounts with " zł"
  bool zw_wz_enabled = false;
  bool invoice_exists = false;
  std::vector<HistoryRow> history;      // newest first
  std::vector<WriteOffRow> write_offs;  // newest first
  Money value_total, write_off_total;
  std::string value_total_label;      // "Suma wart. " + total with " zł"
  std::string write_off_total_label;  // "Suma umorzeń: " + total + " zł"
};

// An amount as the register's screens show it ("6 150,40 zł").
std::string zl(Money m);
// The history buttons for a history row kind: print caption (empty: disabled) and delete.
std::string print_caption(const std::string& rodzaj);

class MainRegister {
 public:
  // REQUIRES: the tables opened by open_all.
  MainRegister(data::TableAccess& ta, ProgramState& st, const Clock& clock) : ta_(ta), st_(st), clock_(clock) {}

  // The panel of BAZA's current card (reads OBROTY and ODPISY through their position tags).
  CardPanel panel();

  // Deleting the current card with its write-offs and history; WYP_LISTA is left alone. Answers
  // false when the card could not be deleted (nothing else is then touched).
  bool delete_card(std::uint32_t rekord);
  // Why the history record may not be deleted, as the message to show: a document of a closed
  // year stays in the history. Empty when it may be (or cannot be read).
  std::string history_delete_refused(std::uint32_t rekord);
  // Deleting one ZW history record by its record number; false, with nothing deleted, for a
  // document history_delete_refused names.
  bool delete_history(std::uint32_t rekord);

  // The correction of the panel's 15 fields, written to the card's record.
  struct Correction {
    std::string nazwa, opis_1, opis_2, numer, producent, konto, status, kat_1, kat_2, uwagi_1, uwagi_2, krst, dzial;
    int rok_prod = 0;
    Decimal stawka{0, 2};
  };
  bool save_correction(std::uint32_t rekord, const Correction& c);

  // The OBROTY record behind a history row, for its reprint; nothing when it cannot be read.
  std::optional<OperationRecord> history_record(std::uint32_t rekord);

  // Links a purchase-invoice file to the card; an empty path removes the link. A path longer than
  // the field's 200 table bytes is refused, since a cut path would link a file that does not exist.
  enum class LinkResult { saved, too_long, failed };
  LinkResult set_invoice_link(std::uint32_t rekord, const std::string& path);

  // The first card, in the tag matching the text (position digits: baza1; else inventory
  // number baza4, then name baza6), whose key begins with the text, case and Polish letters
  // ignored for names. Answers its record number, 0 when none. BAZA's order is unchanged.
  std::uint32_t search(const std::string& text);

  // The descriptions the panel shows beside a code: the class's `nazwa` or "błędny kod KRST";
  // the department's two names joined by a blank or "błędny kod działu".
  std::string krst_description(const std::string& krst);
  std::string dzial_description(const std::string& dzial);

 private:
  data::TableAccess& ta_;
  CardReader reader_;
  ProgramState& st_;
  const Clock& clock_;
};

}  // namespace irv::reg
