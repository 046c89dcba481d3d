/*
 * Works out, card by card, which month's documents the pending changes and corrections match, and
 * repairs cards and journals on that basis. unprepared_changes only computes the step back to the
 * earlier month, while rebuild_preparation takes unprepared cards forward, writes them and removes
 * NALICZ.PRZ. The two offer functions put a repair before the user: they check the journal, ask,
 * take the claim and tables through WayOutTables, and tell the result through the prompts. The
 * comparisons depend on the field order of kPreparedFields.
 */
#include "valuation/preparation_rebuild.h"

#include <map>
#include <memory>
#include <string_view>

#include "common/helpers.h"
#include "common/settings_files.h"
#include "data/database.h"
#include "data/schema.h"
#include "valuation/card_table.h"
#include "valuation/monthly_run.h"
#include "valuation/preparation_journal.h"
#include "valuation/run_journal.h"
#include "valuation/working_month.h"

namespace irv {
namespace {

// kPreparedFields from here on are what the month's documents set: the five pending changes and
// the six corrections; the first five are the changes of the year they are folded into.
constexpr std::size_t kFirstMonthField = 5;

// Compares entries 5 to 15 of kPreparedFields. The scans below take equality as the sign that a
// card already holds a given month's documents.
bool same_month_fields(const Card& a, const Card& b) {
  for (std::size_t i = kFirstMonthField; i < kPreparedFields.size(); ++i)
    if (a.*kPreparedFields[i] != b.*kPreparedFields[i]) return false;
  return true;
}

bool same_pending(const Card& a, const Card& b) {
  for (std::size_t i = kFirstMonthField; i < kFirstMonthField + 5; ++i)
    if (a.*kPreparedFields[i] != b.*kPreparedFields[i]) return false;
  return true;
}

// With all five at zero a fold adds nothing, so it does not matter whether it has taken place and
// the card need not be reported as unclear.
bool no_pending(const Card& c) {
  for (std::size_t i = kFirstMonthField; i < kFirstMonthField + 5; ++i)
    if (!(c.*kPreparedFields[i]).is_zero()) return false;
  return true;
}

// The card as the month's documents alone make its pending changes and corrections, the changes
// of the year untouched.
Card with_month_documents(const Card& c, const std::vector<ObrotRecord>& docs, int rok, int miesiac) {
  // The fields must be cleared first: old pending amounts left in place would be folded into the
  // changes of the year by the call below.
  Card out = c;
  for (std::size_t i = kFirstMonthField; i < kPreparedFields.size(); ++i) out.*kPreparedFields[i] = Money();
  prepare_card_for_month(out, docs, rok, miesiac);  // folds nothing: the pending fields are 0
  return out;
}

const std::vector<ObrotRecord>& docs_of(const std::map<int, std::vector<ObrotRecord>>& docs, int pozycja) {
  // Static because a reference to it is returned: a position without documents gets this empty
  // list, which must outlive the call.
  static const std::vector<ObrotRecord> none;
  auto it = docs.find(pozycja);
  return it == docs.end() ? none : it->second;
}

std::string positions_text(const std::vector<int>& p) {
  std::string out;
  // With 23 positions the first 20 are listed, followed by " i jeszcze 3".
  for (std::size_t i = 0; i < p.size() && i < 20; ++i) out += (i ? ", " : "") + std::to_string(p[i]);
  if (p.size() > 20) out += " i jeszcze " + std::to_string(p.size() - 20);
  return out;
}

// Releases the lock of the whole table taken for the rebuild.
struct TableLock {
  // Set only once the rebuild has obtained the lock itself; while it is null the destructor leaves
  // the table alone.
  data::DbfTable* t = nullptr;
  ~TableLock() {
    if (t) t->unlock_table();
  }
};

// A journal file that is there, by what its reader answered.
JournalCheck journal_check(const Status& read) {
  JournalCheck c;
  if (read.ok()) {
    c.state = JournalCheck::State::sound;
  } else if (read.cond() != Cond::not_found) {
    // Every failure but not_found ends here, so a read error counts as damage just as a malformed
    // line does.
    c.state = JournalCheck::State::damaged;
    c.why = read.detail().empty() ? read.context() : read.detail();
    // The question says already that the file is damaged; what the reader found is enough.
    constexpr std::string_view said = "plik jest uszkodzony: ";
    // "plik jest uszkodzony: brak końca" becomes "brak końca".
    if (c.why.rfind(said, 0) == 0) c.why.erase(0, said.size());
  }
  return c;
}

}  // namespace

// Nothing is written here. A card matching `rok`/`miesiac` was not prepared and stays, one
// matching the next month gets a change that takes it back, and one matching neither is skipped.
Status unprepared_changes(data::DbfTable& baza, data::DbfTable& obroty, int rok, int miesiac,
                          std::vector<data::RecordChanges>& out, std::vector<int>& unclear) {
  out.clear();
  unclear.clear();
  // December rolls over: 12 of 2023 is followed by 1 of 2024.
  const int next_rok = miesiac == 12 ? rok + 1 : rok, next_miesiac = miesiac == 12 ? 1 : miesiac + 1;
  std::map<int, std::vector<ObrotRecord>> docs, next_docs;
  Status s = read_month_obroty(obroty, rok, miesiac, docs);
  if (s.ok()) s = read_month_obroty(obroty, next_rok, next_miesiac, next_docs);
  if (!s.ok()) return s;
  CardBinding b(baza.layout());
  if (!b.ok().ok()) return b.ok();
  const int f_poz = baza.field_index("pozycja");
  return baza.scan([&](std::uint32_t recno, const data::Record& r) {
    Card c;
    b.load_values(r, c);
    c.pozycja = static_cast<int>(r.integer(f_poz));
    const Card now = with_month_documents(c, docs_of(docs, c.pozycja), rok, miesiac);
    const Card next = with_month_documents(c, docs_of(next_docs, c.pozycja), next_rok, next_miesiac);
    if (same_month_fields(c, now)) {
      // Say the documents give 50 in both months: the card looks the same before and after a
      // preparation, and whether one 50 already sits in the changes of the year cannot be told.
      // The position is reported instead.
      if (!no_pending(c) && same_pending(c, next)) unclear.push_back(c.pozycja);
      return Status::Ok();
    }
    if (!same_month_fields(c, next)) return Status::Ok();  // neither: changed since, left alone
    // Prepared: the working month's pending changes, folded into the changes of the year, come back.
    Card back = now;
    // Entry i of the year pairs with pending entry 5 + i, as z_wartosc does with z_w. If z_wartosc
    // is 130 and the working month's documents give z_w 30, the card goes back to z_wartosc 100
    // and z_w 30.
    for (std::size_t i = 0; i < kFirstMonthField; ++i)
      back.*kPreparedFields[i] = c.*kPreparedFields[i] - now.*kPreparedFields[kFirstMonthField + i];
    out.push_back({recno, b.changes(c, back)});
    return Status::Ok();
  });
}

PreparationCheck check_preparation(const std::string& folder) {
  if (!preparation_pending(folder)) return {};
  PreparationJournal j;
  return journal_check(read_preparation(folder, j));
}

std::string preparation_damaged_question(const std::string& why, int rok, int miesiac) {
  return "Plik NALICZ.PRZ, w którym rejestracja miesiąca zapisuje stan kart przed przygotowaniem ich do "
         "nowego miesiąca, jest uszkodzony (" +
         why +
         ").\n"
         "Dopóki jest, nie da się otworzyć naliczeń miesięcznych ani zamknąć czy wyzerować roku.\n\n"
         "Czy odtworzyć zmiany bieżące i korekty kart z dokumentów miesiąca " +
         mies(miesiac) + " " + std::to_string(rok) +
         " (historia operacji), tak jak robi to rejestracja, i usunąć ten plik?";
}

// Goes through preconditions and documents, then a scan that only collects changes, then the
// writing, so a failed scan leaves the cards as they were. An Ok status alone does not mean the
// rebuild took place: busy cards also end with Ok, so the caller must look at the outcome too.
Status rebuild_preparation(RunTables& t, const RunClaim& claim, const std::string& folder, RunReport& report) {
  report = {};
  if (!t.baza || !t.obroty)
    return Status::Error(Cond::invalid_argument, "odtworzenie kart", "tabele bazy nie są otwarte");
  if (!claim.held()) return Status::Error(Cond::invalid_argument, "odtworzenie kart", "brak wyłączności naliczeń");
  // A booking, closing or reset cut short is settled first (the monthly run's entry does it):
  // the month and the cards must be what it leaves.
  if (run_journal_pending(folder))
    return Status::Error(Cond::invalid_argument, "odtworzenie kart",
                         "najpierw trzeba dokończyć przerwaną operację naliczeń (plik NALICZ.JRN) - otwórz "
                         "\"Naliczenia miesięczne\"");
  WorkingMonth month;
  Status s = read_working_month(folder, month);
  if (!s.ok()) return s;
  const int rok = month.rok, miesiac = month.miesiac;
  // For January 2024 the month before is December 2023; its documents serve only to spot doubtful
  // cards.
  const int prev_rok = miesiac == 1 ? rok - 1 : rok, prev_miesiac = miesiac == 1 ? 12 : miesiac - 1;
  std::map<int, std::vector<ObrotRecord>> docs, prev_docs;
  if (!(s = read_month_obroty(*t.obroty, rok, miesiac, docs)).ok()) return s;
  if (!(s = read_month_obroty(*t.obroty, prev_rok, prev_miesiac, prev_docs)).ok()) return s;

  TableLock lock;
  // A table lock the caller already holds is neither taken again nor released at the end.
  if (!t.baza->holds_table()) {
    s = t.baza->lock_table();
    if (s.cond() == Cond::locked || s.cond() == Cond::in_use) {
      report.outcome = RunReport::Outcome::cards_busy;
      report.message =
          "Karty ewidencji są w tej chwili używane na innym stanowisku. Nic nie zostało zmienione - "
          "spróbuj ponownie, gdy tamto skończy pracę.";
      return Status::Ok();
    }
    if (!s.ok()) return s;
    lock.t = t.baza;
  }
  CardBinding b(t.baza->layout());
  if (!b.ok().ok()) return b.ok();
  const int f_poz = t.baza->field_index("pozycja");
  std::vector<data::RecordChanges> changes;
  std::vector<int> unclear;
  s = t.baza->scan([&](std::uint32_t recno, const data::Record& r) {
    Card c;
    b.load_values(r, c);
    c.pozycja = static_cast<int>(r.integer(f_poz));
    const Card fresh = with_month_documents(c, docs_of(docs, c.pozycja), rok, miesiac);
    // A card that already holds the month's documents must not be prepared again: that would fold
    // this month's changes into the year a month early.
    if (same_month_fields(c, fresh)) {
      const Card before = with_month_documents(c, docs_of(prev_docs, c.pozycja), prev_rok, prev_miesiac);
      if (!no_pending(c) && same_pending(c, before)) unclear.push_back(c.pozycja);
      return Status::Ok();
    }
    Card prepared = c;
    // Unlike `fresh`, this starts from the card's own pending amounts, so they are folded:
    // z_wartosc 100 and z_w 30, with new documents of 20, become 130 and 20.
    prepare_card_for_month(prepared, docs_of(docs, c.pozycja), rok, miesiac);
    changes.push_back({recno, b.changes(c, prepared)});
    return Status::Ok();
  });
  if (!s.ok()) return s;
  // The order matters: cards written, forced to disk, and only then the journal removed. If
  // writing or flushing fails the journal remains and the rebuild can be repeated; cards already
  // written match the month's documents and are passed over.
  if (!(s = t.baza->replace_many(changes)).ok()) return s;
  if (!(s = t.baza->flush()).ok()) return s;
  if (!(s = remove_preparation(folder)).ok()) return s;
  report.cards_written = static_cast<int>(changes.size());
  report.busy = unclear;
  report.message = "Zmiany bieżące i korekty kart odtworzono z dokumentów miesiąca " + mies(miesiac) + " " +
                   std::to_string(rok) + " (kart zmienionych: " + std::to_string(changes.size()) +
                   "); plik NALICZ.PRZ usunięto.";
  if (!unclear.empty())
    report.message += "\nSprawdź karty o pozycjach: " + positions_text(unclear) +
                      " - ich zmiany bieżące są takie same jak dokumenty poprzedniego miesiąca, więc nie da się "
                      "ustalić, czy zostały już przeniesione do zmian roku; pozostawiono je jako przeniesione.";
  return Status::Ok();
}

namespace {

// The run's claim and its four tables opened shared, for a way out taken where no station's tables
// are at hand (the structure verification, irvtool verify). A failure is told through `prompts`.
struct WayOutTables {
  // Declared first and so destroyed last, after the table objects.
  RunClaim claim;
  std::unique_ptr<data::DbfTable> baza, krst, obroty, odpisy;
  RunTables t;

  // On false the user has already been told why, so callers just return. `left_as_it_was` ends the
  // message for failures other than a claim held elsewhere.
  bool open(const std::string& folder, Prompts& prompts, const char* left_as_it_was) {
    Status s = claim.acquire(folder);
    if (s.cond() == Cond::locked) {
      prompts.message(kMsgRunBusy, kTitleRefusal, 0, Icon::exclamation);
      return false;
    }
    for (auto [name, tab] : {std::pair{data::baza::kName, &baza},
                             {data::krst::kName, &krst},
                             {data::obroty::kName, &obroty},
                             {data::odpisy::kName, &odpisy}}) {
      // Keeps the first failure; a claim refused for a reason other than a lock also stops here,
      // before a table is opened.
      if (!s.ok()) break;
      s = data::DbfTable::open(data::table_path(folder, name), data::OpenOptions{}, *tab);
    }
    if (!s.ok()) {
      prompts.message(std::string("Nie udało się: ") + s.to_string() + ". " + left_as_it_was, kTitleRefusal, 0,
                      Icon::exclamation);
      return false;
    }
    // Plain pointers to the tables owned above, valid only while this object lives.
    t = RunTables{baza.get(), krst.get(), obroty.get(), odpisy.get()};
    return true;
  }
};

}  // namespace

RunJournalCheck check_run_journal(const std::string& folder) {
  if (!run_journal_pending(folder)) return {};
  RunJournal j;
  return journal_check(read_run_journal(folder, j));
}

std::string run_journal_damaged_question(const std::string& why) {
  return "Plik NALICZ.JRN, w którym rejestracja naliczeń, zamknięcie i zerowanie roku zapisują stan kart przed "
         "zmianą, jest uszkodzony (" +
         why +
         ").\n"
         "Dopóki jest, nie da się otworzyć naliczeń miesięcznych ani zamknąć czy wyzerować roku.\n\n"
         "Czy ustalić ze stanu kart i odpisów miesiąca, co przerwana operacja zdążyła zapisać, i usunąć ten plik? "
         "Przerwaną rejestrację trzeba będzie potem powtórzyć; żadna karta nie zostanie zaksięgowana dwa razy.";
}

// A missing or sound journal returns before anything is asked or opened; `ask` false goes straight
// to the repair.
PreparationOutcome offer_run_journal_way_out(const std::string& folder, Prompts& prompts, bool ask) {
  const RunJournalCheck check = check_run_journal(folder);
  if (check.state == RunJournalCheck::State::none) return PreparationOutcome::none;
  if (check.state == RunJournalCheck::State::sound) return PreparationOutcome::sound;
  if (ask &&
      !prompts.question(run_journal_damaged_question(check.why), kTitleRunJournalDamaged, false, Icon::exclamation)) {
    prompts.message(kMsgRunJournalLeftDamaged, kTitleRefusal, 0, Icon::exclamation);
    return PreparationOutcome::declined;
  }
  constexpr const char* kLeft = "Plik NALICZ.JRN pozostał bez zmian.";
  WayOutTables w;
  if (!w.open(folder, prompts, kLeft)) return PreparationOutcome::failed;
  RunReport report;
  Status s = settle_damaged_run_journal(w.t, w.claim, folder, report);
  // Kept aside because `report` is passed on to settle_run, whose own message is appended to this
  // one.
  std::string told = report.message;
  if (s.ok() && report.outcome == RunReport::Outcome::done) {
    // What the journal's removal leaves to settle (a preparation to finish) is settled at once.
    ProgramState st;
    // Read after the settlement, so that settle_run works on the month as it stands by then.
    WorkingMonth month;
    if ((s = read_working_month(folder, month)).ok()) {
      set_working_month(st, month);
      fix_period_dates(st);
      s = settle_run(w.t, w.claim, folder, st, report);
    }
    if (!report.message.empty()) told += "\n" + report.message;
  }
  // A failure may come after the journal has gone, so the sentence saying it was left unchanged is
  // added only while the file is still there.
  if (!s.ok()) {
    prompts.message("Nie udało się: " + s.to_string() + ". " + (run_journal_pending(folder) ? kLeft : ""),
                    kTitleRefusal, 0, Icon::exclamation);
    return PreparationOutcome::failed;
  }
  if (report.outcome != RunReport::Outcome::done) {
    prompts.message(told, kTitleRefusal, 0, Icon::exclamation);
    return PreparationOutcome::failed;
  }
  prompts.message(told, kTitleDone, 0, Icon::information);
  return PreparationOutcome::rebuilt;
}

PreparationOutcome offer_preparation_rebuild(const std::string& folder, Prompts& prompts, bool ask) {
  const PreparationCheck check = check_preparation(folder);
  if (check.state == PreparationCheck::State::none) return PreparationOutcome::none;
  if (check.state == PreparationCheck::State::sound) return PreparationOutcome::sound;
  // Starts from a default state's month so that the question has one to name. A failed read stays
  // in `s` and is reported only past the question.
  WorkingMonth month = working_month(ProgramState{});
  Status s = read_working_month(folder, month);
  if (ask && !prompts.question(preparation_damaged_question(check.why, month.rok, month.miesiac),
                               kTitlePreparationDamaged, false, Icon::exclamation)) {
    prompts.message(kMsgPreparationLeftDamaged, kTitleRefusal, 0, Icon::exclamation);
    return PreparationOutcome::declined;
  }
  auto failed = [&](const Status& st) {
    prompts.message("Nie udało się odtworzyć kart: " + st.to_string() + ". Plik NALICZ.PRZ pozostał bez zmian.",
                    kTitleRefusal, 0, Icon::exclamation);
    return PreparationOutcome::failed;
  };
  if (!s.ok()) return failed(s);
  WayOutTables w;
  if (!w.open(folder, prompts, "Plik NALICZ.PRZ pozostał bez zmian.")) return PreparationOutcome::failed;
  RunReport report;
  if (!(s = rebuild_preparation(w.t, w.claim, folder, report)).ok()) return failed(s);
  if (report.outcome == RunReport::Outcome::cards_busy) {
    prompts.message(report.message, kTitleRefusal, 0, Icon::exclamation);
    return PreparationOutcome::failed;
  }
  // The timed close is used only when no card is left for the user to check.
  prompts.message(report.message, kTitleDone, report.busy.empty() ? kAutoCloseMs : 0, Icon::information);
  return PreparationOutcome::rebuilt;
}

}  // namespace irv
