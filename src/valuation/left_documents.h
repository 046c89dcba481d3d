// The document journals (card_journal.h) a station left when it was killed or lost its power in
// the middle of a document or a lending: settled when the program starts and when a tool opens
// the folder for writing, reported by the structure verification when one is damaged, with its
// way out.
#pragma once

#include <string>
#include <vector>

#include "common/prompts.h"
#include "common/status.h"
#include "engine/file_layer.h"
#include "valuation/card_journal.h"

namespace irv {

// One journal that cannot be settled by itself: unreadable, or naming a card BAZA does not have.
struct DamagedCardJournal {
  int pozycja = 0;
  std::string file;  // DOKnnnnnn.JRN
  std::string why;
  bool readable = false;  // a whole journal of a card that is gone: its records can still be taken back
};

struct LeftDocuments {
  std::vector<SettledJournal> settled;
  int waiting = 0;                          // journals of cards another station is working on now
  std::vector<DamagedCardJournal> damaged;  // left for the structure verification
  std::vector<std::string> failures;        // journals that could not be settled now (they stay)
  bool any() const { return !settled.empty() || !damaged.empty() || !failures.empty(); }
};

// Every journal of the folder whose card no station holds now is settled, BAZA opened here as a
// station opens it: the card's lock is taken without waiting, and a journal whose card another
// station holds is its live document and is left. Damaged journals are left for the verification.
LeftDocuments settle_left_documents(const std::string& folder, data::Env* env = nullptr);
// What the user is told of it: each document taken back, each field another station changed
// since and the settling kept, each journal left and what to do. Empty when there is nothing.
std::string left_documents_text(const LeftDocuments& left);

// The damaged journals of the folder (BAZA read only to find their cards).
std::vector<DamagedCardJournal> check_card_journals(const std::string& folder);
// The text that names the file, the damage and what the way out does.
std::string damaged_card_journal_text(const DamagedCardJournal& d);

inline constexpr const char* kTitleCardJournalDamaged = "Uszkodzony dziennik dokumentu";

// The way out of one damaged journal, under the card's lock when the card exists (refused while
// another station works on it): a whole journal of a card that is gone has the records its
// document appended taken back; an unreadable one is removed, the user told to check the card's
// history. `ask`: the user is asked first (declining leaves the file). True when it is gone.
bool settle_damaged_card_journal(const std::string& folder, const DamagedCardJournal& d, Prompts& prompts, bool ask,
                                 std::string& told);
// Every damaged journal offered its way out; false when one stays.
bool offer_card_journal_way_out(const std::string& folder, Prompts& prompts, bool ask);

}  // namespace irv
