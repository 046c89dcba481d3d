// The journal of a document's two writes: the record it appends to OBROTY and the change of its
// card in BAZA. It is written, forced and renamed into place (its folder forced too) under the
// card's lock before the first of the two writes, and removed (the folder forced) once both are
// forced. A station killed, or cut off by a power loss, in between leaves it; settling it takes
// the document back whole (its record deleted, the card's changed fields given their earlier
// bytes), so that after any failure a document is in the history and on its card, or in
// neither. Nobody was told such a document was registered: the journal goes only after both
// writes are forced.
//
// DOKnnnnnn.JRN beside the tables (nnnnnn: the card's position), text, lines ending in LF:
//   KELMOR-DOK 1
//   pozycja <position>
//   obroty <OBROTY's records, deleted ones included, before the append>
//   dokument <hex of the document's number (UTF-8)>
//   przed <hex of the card record's bytes before>
//   po <hex of the card record's bytes as the document leaves them>
//   koniec
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "data/dbf_table.h"
#include "data/file_layer.h"
#include "valuation/card_table.h"

namespace irv {

struct CardJournal {
  int pozycja = 0;
  std::uint32_t obroty_records = 0;
  std::string dokument;     // the document's number
  std::string before;       // the card's record bytes
  std::string after;
  friend bool operator==(const CardJournal&, const CardJournal&) = default;
};

std::string card_journal_path(const std::string& folder, int pozycja);
bool card_journal_pending(const std::string& folder, int pozycja);
// The positions of every card journal in the folder.
std::vector<int> card_journals(const std::string& folder);

Status write_card_journal(const std::string& folder, const CardJournal& j, data::Env* env = nullptr);
// Cond::corrupted, naming the file, for one that is not whole.
Status read_card_journal(const std::string& folder, int pozycja, CardJournal& out, data::Env* env = nullptr);
// Removed and its folder forced; nothing to do when there is none.
Status remove_card_journal(const std::string& folder, int pozycja, data::Env* env = nullptr);

// Takes back the document of the card's journal, with the card locked (taken as `retry` says;
// Cond::locked when another station holds it: the journal then waits): every record OBROTY got
// after the kept count that is the document's (its number or its card) or no whole record (a
// power cut can leave one torn) is deleted, each card field the document changed gets its bytes
// from before, both tables are forced and the journal removed. A damaged journal is refused
// (Cond::corrupted) and stays. Nothing to do without a journal.
Status settle_card_journal(data::DbfTable& baza, data::DbfTable& obroty, const std::string& folder, int pozycja,
                           const LockRetry& retry = {}, data::Env* env = nullptr);
// Every card journal of the folder; `waiting` counts those whose card another station holds
// (they are left for later). Stops at the first failure.
Status settle_card_journals(data::DbfTable& baza, data::DbfTable& obroty, const std::string& folder,
                            const LockRetry& retry = {}, data::Env* env = nullptr, int* waiting = nullptr);

}  // namespace irv
