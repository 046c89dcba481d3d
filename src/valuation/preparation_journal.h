// The journal of preparing the cards for a new month. Registering a month moves MIESIAC.MEM on
// and then folds every card's pending changes and rebuilds its corrections from the new month's
// documents. That step must happen exactly once per card: a card prepared twice would have a
// change of the new month folded in a month early. Before the month moves, the cards the step
// changes are written to NALICZ.PRZ with the values the step starts from; the step for a card is
// then the same whether it runs for the first time or again after a station died half way, and
// the file goes once every listed card is done.
//
// File (text, written through a temporary file and renamed into place):
//   KELMOR-PRZ 1
//   miesiac <year> <month>
//   karta <record> <position> <16 amounts in grosze, in the order of kPreparedFields>
//   ...
//   koniec <number of cards>
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/money.h"
#include "common/status.h"
#include "engine/file_layer.h"
#include "valuation/card.h"

namespace irv {

inline constexpr const char* kPreparationFile = "NALICZ.PRZ";

// The card fields the preparation for a new month writes.
inline constexpr std::array<Money Card::*, 16> kPreparedFields = {
    &Card::z_wartosc,  &Card::z_wart_pd, &Card::z_wart_pnk, &Card::z_umorz,   &Card::z_umorz_nk, &Card::z_w,
    &Card::z_w_pd,     &Card::z_w_pnk,   &Card::z_u,        &Card::z_u_nk,    &Card::wartosc_bk, &Card::wart_pd_bk,
    &Card::wart_nk_bk, &Card::umorz_bk,  &Card::umorz_bkpo, &Card::umorz_bknk};

struct PreparationEntry {
  std::uint32_t recno = 0;
  int pozycja = 0;
  std::array<Money, kPreparedFields.size()> before{};  // the fields before the preparation

  // The values of `c` the preparation starts from.
  static PreparationEntry of(std::uint32_t recno, const Card& c);
  // Puts the values the preparation started from back on `c`.
  void restore(Card& c) const;
  friend bool operator==(const PreparationEntry&, const PreparationEntry&) = default;
};

struct PreparationJournal {
  int rok = 0;
  int miesiac = 0;  // the new working month the cards are prepared for
  std::vector<PreparationEntry> cards;
  friend bool operator==(const PreparationJournal&, const PreparationJournal&) = default;
};

std::string preparation_path(const std::string& folder);
bool preparation_pending(const std::string& folder);

// Writes the journal through `env` (nullptr: the real files), forced to disk and renamed into
// place over an earlier one.
Status write_preparation(const std::string& folder, const PreparationJournal& j, data::Env* env = nullptr);
// Cond::not_found without a journal; Cond::bad_format for a file that is not a whole journal.
Status read_preparation(const std::string& folder, PreparationJournal& out);
Status remove_preparation(const std::string& folder, data::Env* env = nullptr);

}  // namespace irv
