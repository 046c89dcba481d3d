// The journal of a document's two writes: the record it appends to OBROTY (a lending: the record
// it appends to WYP_LISTA, or the one it completes there) and the change of its card in BAZA. It is written, forced and renamed into place (its folder forced too) under the
// card's lock before the first of the two writes, and removed (the folder forced) once both are
// forced. A station killed, or cut off by a power loss, in between leaves it; settling it takes
// the document back whole (its record deleted, the card's changed fields given their earlier
// bytes), so that after any failure a document is in the history and on its card, or in
// neither. Nobody was told such a document was registered: the journal goes only after both
// writes are forced.
//
// DOKnnnnnn.JRN beside the tables (nnnnnn: the card's position; documents and lendings of one
// card take its lock, so one card has one journal at a time), text, lines ending in LF:
//   KELMOR-DOK 1
//   pozycja <position>
//   tabela OBROTY|WYP_LISTA
//   od <the table's records, deleted ones included, before the append; its count when none>
//   dokument <hex of the document's number (UTF-8); empty for a lending>
//   rekord <number of the table's record changed in place, 0: none> <hex before> <hex after>
//   przed <hex of the card record's bytes before>
//   po <hex of the card record's bytes as the document leaves them>
//   koniec
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/status.h"
#include "data/schema.h"
#include "engine/dbf_table.h"
#include "engine/file_layer.h"
#include "valuation/card_table.h"

namespace irv {

inline constexpr const char* kJournalObroty = data::obroty::kName;
inline constexpr const char* kJournalLending = data::wyp_lista::kName;

struct CardJournal {
  int pozycja = 0;
  std::string table = kJournalObroty;  // the table of the record that goes with the card
  std::uint32_t appended_after = 0;    // its records before the append
  std::string dokument;                // the document's number (OBROTY)
  std::uint32_t changed = 0;           // its record changed in place (a return), 0: none
  std::string changed_before, changed_after;
  std::string before;  // the card's record bytes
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

// What a reader that does not write shows of a table while journals of documents on it wait (a
// station killed mid-document, or one registering its document now): the records a waiting
// document appended are not shown, and the record it completed in place is shown as it was, so
// that no list shows as done a document that may yet be taken back. An unreadable journal hides
// nothing (the verification reports it).
class WaitingDocuments {
 public:
  WaitingDocuments(const data::DbfTable& table, const std::string& table_name);
  // The same for one card's journal alone: a reader of one card looks for its one file instead of
  // listing the folder.
  WaitingDocuments(const data::DbfTable& table, const std::string& table_name, int pozycja);
  bool empty() const { return journals_.empty(); }
  // Whether record `recno` of card `pozycja` is one a waiting document appended.
  bool appended(std::uint32_t recno, int pozycja) const;
  // The bytes of record `recno` as they were before a waiting document changed them, while it
  // still holds what the document wrote (`bytes`); nullptr otherwise.
  const std::string* before(std::uint32_t recno, const std::string& bytes) const;

 private:
  void add(const std::string& folder, const std::string& table_name, int pozycja);
  std::map<int, CardJournal> journals_;
};

// The other table of a journal by its name as the caller has it open (nullptr: opened for the
// settling).
struct JournalTables {
  data::DbfTable* obroty = nullptr;
  data::DbfTable* wpl = nullptr;
  data::DbfTable* of(const std::string& name) const {
    return name == kJournalObroty ? obroty : name == kJournalLending ? wpl : nullptr;
  }
};

// What a settling took back, and what it left because another station changed it since.
struct SettledJournal {
  bool done = false;  // a journal was settled and removed
  int pozycja = 0;
  std::string table, dokument;
  int records_deleted = 0;
  std::vector<std::string> card_kept;    // the card's fields left with another station's value
  std::vector<std::string> record_kept;  // the same of the record changed in place
};

// Takes back the document of the card's journal, with the card locked (taken as `retry` says;
// Cond::locked when another station holds it: the journal then waits): every record its table got
// after the kept count that is the document's (its number or its card) or no whole record (a
// power cut can leave one torn) is deleted, the record changed in place and the card get back
// the bytes of each field the document changed where they still hold what it wrote (a field
// changed since by another station keeps that change and is named in `settled`), both tables are
// forced and the journal removed. The journal is read only under the card's lock, so one whose
// document is still being registered, or was finished meanwhile, is never taken back. A damaged
// journal is refused (Cond::corrupted) and stays. Nothing to do without a journal.
Status settle_card_journal(data::DbfTable& baza, const JournalTables& tables, const std::string& folder, int pozycja,
                           const LockRetry& retry = {}, data::Env* env = nullptr, SettledJournal* settled = nullptr);
// Every card journal of the folder; `waiting` counts those whose card another station holds
// (they are left for later), `settled` gets what each settling did. Stops at the first failure.
Status settle_card_journals(data::DbfTable& baza, const JournalTables& tables, const std::string& folder,
                            const LockRetry& retry = {}, data::Env* env = nullptr, int* waiting = nullptr,
                            std::vector<SettledJournal>* settled = nullptr);

}  // namespace irv
