// The journal of the run's writes to the cards, NALICZ.JRN: what the registration's booking, the
// year closing and the year reset need to be settled after a station died in the middle of them.
// It is written, forced to disk and renamed into place before the first write to a table, and
// removed once the operation has reached the point from which nothing of it can be lost (the
// month moved in MIESIAC.MEM, or every card written and forced).
//
// - booking (the registration before its month moves): the values of umorz and umorz_nk of every
//   card about to be booked, and ODPISY's record counts before the write-offs are appended. A
//   booking cut short is undone: the cards get their values back and the write-offs appended by
//   it are deleted; the month is registered again.
// - closing (the year closing): every field the closing writes, of every card it changes, as it
//   was before. A closing cut short is finished: each card is given back those values and closed
//   again, so that no card is closed twice.
// - reset (the year reset): only the month it resets to. The reset sets every field it writes
//   from constants and the month's documents, so it is finished by running it again.
//
// File (text, lines ending in LF):
//   KELMOR-JRN 1
//   operacja rejestracja|zamkniecie|zerowanie
//   miesiac <year> <month> <0|1: year opened>   (booking, closing: the month worked on; reset:
//                                                the month reset to)
//   odpisy <ODPISY's records, deleted ones included, before the appends>   (booking; else 0)
//   karta <record> <position> <amounts in grosze, the kind's fields in order>
//   ...
//   koniec <number of cards>
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/money.h"
#include "common/status.h"
#include "engine/file_layer.h"
#include "valuation/card.h"

namespace irv {

inline constexpr const char* kRunJournalFile = "NALICZ.JRN";

enum class RunJournalKind { booking, closing, reset };

// The card fields whose earlier values a journal of the kind keeps, in the file's order.
std::span<Money Card::*const> journal_fields(RunJournalKind kind);

struct RunJournalEntry {
  std::uint32_t recno = 0;
  int pozycja = 0;
  std::vector<Money> before;  // journal_fields(kind), in order

  static RunJournalEntry of(RunJournalKind kind, std::uint32_t recno, const Card& c);
  // Puts the kept values back on `c`.
  void restore(RunJournalKind kind, Card& c) const;
  friend bool operator==(const RunJournalEntry&, const RunJournalEntry&) = default;
};

struct RunJournal {
  RunJournalKind kind = RunJournalKind::booking;
  int rok = 0;
  int miesiac = 0;
  bool rok_rej = false;
  std::uint32_t odpisy_records = 0;  // booking: ODPISY's record count before the appends
  std::vector<RunJournalEntry> cards;
  friend bool operator==(const RunJournal&, const RunJournal&) = default;
};

std::string run_journal_path(const std::string& folder);
bool run_journal_pending(const std::string& folder);

// Writes the journal through `env` (nullptr: the real files) to a file beside it, forces it to
// disk and renames it into place.
Status write_run_journal(const std::string& folder, const RunJournal& j, data::Env* env = nullptr);
// Cond::not_found without a journal; Cond::bad_format for a file that is not a whole journal.
Status read_run_journal(const std::string& folder, RunJournal& out);
Status remove_run_journal(const std::string& folder, data::Env* env = nullptr);
// The kind a journal names on its second line, read even when the rest of it is damaged; nothing
// when that line cannot be read.
std::optional<RunJournalKind> run_journal_kind(const std::string& folder);

}  // namespace irv
