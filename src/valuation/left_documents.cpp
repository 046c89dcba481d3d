/*
 * Deals with the card journals that interrupted documents and lendings left in the working folder.
 * settle_left_documents sorts them without asking anyone: sound ones are rolled back, damaged ones
 * are set aside, and those of cards in use elsewhere are counted as waiting. The damaged ones take
 * a second path, from check_card_journals through a question to the user to
 * settle_damaged_card_journal, which removes the file. Both paths share damaged_journal as the
 * test of damage, and the text functions turn the results into messages for the user.
 */
#include "valuation/left_documents.h"

#include <memory>

#include "common/codepage.h"
#include "common/paths.h"
#include "data/database.h"
#include "data/schema.h"
#include "engine/dbf_table.h"
#include "valuation/card_table.h"

namespace irv {
namespace {

// A card's lock is taken once: a station that holds it is registering the card's document now.
constexpr LockRetry kNoWait{1, 0};

// Takes the name from card_journal_path with an empty folder, so the messages name the file just
// as the journal code does.
std::string journal_file(int pozycja) { return path_file_name(card_journal_path("", pozycja)); }

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

Status open_baza(const std::string& folder, bool read_only, data::Env* env, std::unique_ptr<data::DbfTable>& baza) {
  data::OpenOptions oo;
  oo.env = env;
  oo.read_only = read_only;
  return data::DbfTable::open(data::table_path(folder, data::baza::kName), oo, baza);
}

// The journal of `pozycja` when it is damaged: unreadable, or of a card BAZA does not have.
bool damaged_journal(const std::string& folder, data::DbfTable* baza, int pozycja, data::Env* env,
                     DamagedCardJournal& out) {
  // Filled in before any test, so `out` carries the position and file name even when the result is
  // false; `readable` turns true only for a sound journal whose card is missing.
  out = DamagedCardJournal{pozycja, journal_file(pozycja), {}, false};
  CardJournal j;
  const Status s = read_card_journal(folder, pozycja, j, env);
  if (s.cond() == Cond::corrupted) {
    out.why = s.detail();
    return true;
  }
  // A read that fails for another reason than corruption is not damage, so no one is offered the
  // removal of the file for it. Without an open BAZA the card cannot be looked up, and only
  // unreadable journals are reported.
  if (!s.ok() || baza == nullptr) return false;
  std::uint32_t recno = 0;
  // find_card succeeds with record 0 when the card does not exist; a failed search proves nothing
  // and is not taken as a missing card.
  if (!find_card(*baza, pozycja, recno).ok() || recno != 0) return false;
  out.readable = true;
  out.why = "karta poz. " + std::to_string(pozycja) + " nie istnieje w BAZA";
  return true;
}

}  // namespace

LeftDocuments settle_left_documents(const std::string& folder, data::Env* env) {
  LeftDocuments left;
  const std::vector<int> journals = card_journals(folder);
  if (journals.empty()) return left;
  std::unique_ptr<data::DbfTable> baza;
  // Without BAZA no journal is examined, not even for damage; they all stay in the folder and one
  // failure is reported for the lot.
  if (Status s = open_baza(folder, false, env, baza); !s.ok()) {
    left.failures.push_back("BAZA nie została otwarta: " + s.to_string());
    return left;
  }
  for (int pozycja : journals) {
    DamagedCardJournal d;
    // Tested before settling, because a damaged journal is only reported here; its removal is left
    // to settle_damaged_card_journal. One bad journal does not stop the loop.
    if (damaged_journal(folder, baza.get(), pozycja, env, d)) {
      left.damaged.push_back(std::move(d));
      continue;
    }
    SettledJournal one;
    const Status s = settle_card_journal(*baza, JournalTables{}, folder, pozycja, kNoWait, env, &one);
    // A card held by another station is no failure: its journal is only counted. A call that
    // succeeds without setting `done` rolled nothing back and is not reported at all.
    if (s.cond() == Cond::locked || s.cond() == Cond::in_use)
      ++left.waiting;
    else if (!s.ok())
      left.failures.push_back(journal_file(pozycja) + ": " + s.to_string());
    else if (one.done)
      left.settled.push_back(std::move(one));
  }
  return left;
}

// One line for each settled, damaged or failed journal, empty when there are none; waiting
// journals get no line. A document "OT 5" of card 12 starts "Dokument OT 5 karty poz. 12", one
// without a number "Dokument karty poz. 12", and a lending "Wypożyczenie karty poz. 12".
std::string left_documents_text(const LeftDocuments& left) {
  std::string out;
  for (const SettledJournal& j : left.settled) {
    const bool lending = j.table == kJournalLending;
    out += std::string(lending ? "Wypożyczenie karty poz. " : "Dokument ") +
           (lending ? std::to_string(j.pozycja)
                    : (j.dokument.empty() ? "" : rtrim(j.dokument) + " ") + "karty poz. " + std::to_string(j.pozycja)) +
           ", przerwane awarią stanowiska przed zakończeniem, zostało wycofane: nie ma go w " +
           (lending ? "liście wypożyczeń" : "historii operacji") + " ani na karcie.";
    if (!j.card_kept.empty())
      out += " Pola karty zmienione od tamtej chwili na innym stanowisku pozostały z nową wartością: " +
             joined(j.card_kept) + "; sprawdź je w oknie karty.";
    if (!j.record_kept.empty())
      out += " Pola wypożyczenia zmienione od tamtej chwili pozostały z nową wartością: " + joined(j.record_kept) + ".";
    out += "\n";
  }
  for (const DamagedCardJournal& d : left.damaged)
    out += "Plik " + d.file + " (dziennik dokumentu karty poz. " + std::to_string(d.pozycja) + ") jest uszkodzony (" +
           d.why + "). Uruchom weryfikację struktur (Serwis) albo irvtool verify KATALOG --settle-documents.\n";
  for (const std::string& f : left.failures)
    out +=
        "Nie udało się wycofać dokumentu przerwanego awarią (" + f +
        "). Plik dziennika pozostał; program spróbuje ponownie przy następnym dokumencie tej karty lub uruchomieniu.\n";
  return out;
}

std::vector<DamagedCardJournal> check_card_journals(const std::string& folder) {
  std::vector<DamagedCardJournal> out;
  const std::vector<int> journals = card_journals(folder);
  if (journals.empty()) return out;
  std::unique_ptr<data::DbfTable> baza;
  // The check goes on without BAZA: the null table makes damaged_journal skip the card lookup, so
  // unreadable journals are still found.
  if (!open_baza(folder, true, nullptr, baza).ok()) baza.reset();
  for (int pozycja : journals) {
    DamagedCardJournal d;
    if (damaged_journal(folder, baza.get(), pozycja, nullptr, d)) out.push_back(std::move(d));
  }
  return out;
}

std::string damaged_card_journal_text(const DamagedCardJournal& d) {
  std::string out = "Plik " + d.file + ", w którym dokument lub wypożyczenie karty poz. " + std::to_string(d.pozycja) +
                    " zapisuje stan sprzed zmiany, jest uszkodzony (" + d.why + ").\n";
  // The two ways out differ in what they can undo: a readable journal still tells which entries to
  // withdraw, an unreadable one can only be deleted, so the user is told to check the card by
  // hand.
  if (d.readable)
    out +=
        "Wyjście: zapisy przerwanego dokumentu tej karty zostaną usunięte z historii operacji (lub listy "
        "wypożyczeń), a plik usunięty.";
  else
    out +=
        "Nie da się z niego odczytać, co przerwany dokument zdążył zapisać. Wyjście: plik zostanie usunięty; "
        "sprawdź potem historię operacji i listę wypożyczeń karty poz. " +
        std::to_string(d.pozycja) + " oraz jej wartości i usuń lub popraw ostatni dokument, jeśli karta go nie ma.";
  return out;
}

bool settle_damaged_card_journal(const std::string& folder, const DamagedCardJournal& d, Prompts& prompts, bool ask,
                                 std::string& told) {
  told.clear();
  // With `ask` false the work starts without a question, so the caller must already have the
  // consent.
  if (ask && !prompts.question(damaged_card_journal_text(d) + "\n\nCzy wykonać to teraz?", kTitleCardJournalDamaged,
                               false, Icon::exclamation)) {
    told = "Plik " + d.file + " pozostał bez zmian.";
    return false;
  }
  std::unique_ptr<data::DbfTable> baza;
  Status s = open_baza(folder, false, nullptr, baza);
  std::uint32_t recno = 0;
  if (s.ok()) s = find_card(*baza, d.pozycja, recno);
  // The lock keeps the journal from being removed while another station works on the card. A
  // missing card has no record to lock. Each step here runs only when the one before succeeded, so
  // a refused lock leaves the file in place.
  if (s.ok() && recno != 0) s = lock_with_retry(*baza, recno, kNoWait);
  if (s.ok() && d.readable)
    s = settle_card_journal(*baza, JournalTables{}, folder, d.pozycja, kNoWait);
  else if (s.ok())
    s = remove_card_journal(folder, d.pozycja);
  if (!s.ok()) {
    told = "Nie udało się (" + s.to_string() + "). Plik " + d.file + " pozostał bez zmian" +
           (s.cond() == Cond::locked || s.cond() == Cond::in_use ? ": karta jest otwarta na innym stanowisku." : ".");
    return false;
  }
  told = d.readable
             ? "Zapisy przerwanego dokumentu karty poz. " + std::to_string(d.pozycja) + " zostały wycofane, plik " +
                   d.file + " usunięty."
             : "Plik " + d.file + " usunięty. Sprawdź historię operacji, listę wypożyczeń i wartości karty poz. " +
                   std::to_string(d.pozycja) + ".";
  return true;
}

bool offer_card_journal_way_out(const std::string& folder, Prompts& prompts, bool ask) {
  bool all = true;
  for (const DamagedCardJournal& d : check_card_journals(folder)) {
    std::string told;
    // Called in its own statement: inside the && below, the first refusal would skip the remaining
    // journals. With no damaged journal the result is true.
    const bool gone = settle_damaged_card_journal(folder, d, prompts, ask, told);
    all = all && gone;
    prompts.message(told, gone ? kTitleDone : kTitleRefusal, 0, gone ? Icon::information : Icon::exclamation);
  }
  return all;
}

}  // namespace irv
