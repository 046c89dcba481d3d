// The settling of what a run cut short left: the registration, the year closing and the year
// reset taken back or finished from their journal (settle_run), a damaged journal's way out
// (settle_damaged_run_journal), and a preparation for the new month finished (finish_preparation).
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/helpers.h"
#include "common/settings_files.h"
#include "valuation/card_journal.h"
#include "valuation/depreciation_run.h"
#include "valuation/period.h"
#include "valuation/period_settings.h"
#include "valuation/preparation_journal.h"
#include "valuation/preparation_rebuild.h"
#include "valuation/run_journal.h"
#include "valuation/run_steps.h"
#include "valuation/working_month.h"
#include "valuation/year_closing.h"

namespace irv {

using namespace run_steps;
using data::OpKind;
using data::TableGuard;

namespace {

std::string not_prepared_message(const std::vector<int>& positions) {
  return "UWAGA: kart o pozycjach: " + join_positions(positions) +
         " nie przygotowano do nowego miesiąca (zablokowane przez inne stanowisko) - ich zmiany "
         "bieżące i korekty zostaną przeniesione przy następnym otwarciu naliczeń miesięcznych.";
}

// Prepares every card of the journal for its month, then writes the tables to disk and drops
// the journal, or keeps in it the cards another station held. `from_journal`: the card is first
// given back the values the journal holds, so that a card prepared before a station died comes
// out the same and not prepared twice; otherwise the card's values as read under its lock are
// used (the registration itself, right after the journal was written).
Status prepare_listed(RunTables& t, const TableGuard& g, const CardBinding& b, const std::string& folder,
                      const PreparationJournal& journal, const std::map<int, std::vector<ObrotRecord>>& docs,
                      bool from_journal, RunReport& report, std::vector<int>& not_prepared, const LockRetry& retry) {
  PreparationJournal left{journal.rok, journal.miesiac, {}};
  const int f_poz = t.baza->field_index("pozycja");
  for (const PreparationEntry& e : journal.cards) {
    std::uint32_t recno = 0;
    Status s =
        g(OpKind::read, *t.baza, "seek card", [&] { return locate_card(*t.baza, e.recno, e.pozycja, f_poz, recno); });
    if (!s.ok()) return s;
    if (recno == 0) continue;  // the card is gone
    const std::vector<ObrotRecord>& hist = docs_of(docs, e.pozycja);
    s = g(OpKind::write, *t.baza, "prepare card",
          [&] {
            return update_card(
                *t.baza, b, recno,
                [&](Card& c) {
                  if (from_journal) e.restore(c);
                  prepare_card_for_month(c, hist, journal.rok, journal.miesiac);
                },
                retry, nullptr, true);
          },
          {Cond::locked, Cond::in_use, Cond::not_found});
    if (s.cond() == Cond::locked || s.cond() == Cond::in_use) {
      not_prepared.push_back(e.pozycja);
      left.cards.push_back(e);
      continue;
    }
    if (s.cond() == Cond::not_found) continue;  // deleted meanwhile
    if (!s.ok()) return s;
    ++report.cards_written;
  }
  Status s = flush_timed(g, {t.baza, t.odpisy}, report);
  if (!s.ok()) return s;
  if (left.cards.empty()) return remove_preparation(folder, t.env);
  report.busy = not_prepared;
  return write_preparation(folder, left, t.env);
}

}  // namespace

namespace {

// Gives back the values `journal` kept to each of its cards that its fields show prepared (they
// are what preparing the kept values for the journal's month makes); a card not written, or changed
// since, is left alone. For a preparation of the month after the working one whose booking journal
// is gone: the registration that wrote it never moved its month, and its booking is told from the
// cards' values at the next registration (month_booking), which prepares every card again.
// BAZA is checked and locked whole for it; `refused` (the report filled) when another station
// holds it or one of the cards.
Status take_back_preparation(RunTables& t, const TableGuard& g, const PreparationJournal& journal,
                             const LockRetry& retry, RunReport& report, bool& refused) {
  refused = false;
  Status s;
  TableHold hold;
  if (!(s = hold.take(g, t, {t.baza, t.obroty}, {t.baza}, false, retry, report, refused)).ok() || refused) return s;
  const CardBinding& b = hold.binding();
  std::map<int, std::vector<ObrotRecord>> docs;
  s = g(OpKind::read, *t.obroty, "read month OBROTY", [&] {
    docs.clear();
    return read_month_obroty(*t.obroty, journal.rok, journal.miesiac, docs);
  });
  if (!s.ok()) return s;
  std::vector<data::RecordChanges> changes;
  s = journal_changes(
      t, g, b, journal.cards,
      [&](const PreparationEntry& e, Card& c) {
        Card prepared = c;
        e.restore(prepared);
        prepare_card_for_month(prepared, docs_of(docs, e.pozycja), journal.rok, journal.miesiac);
        if (PreparationEntry::of(0, prepared).before == PreparationEntry::of(0, c).before) e.restore(c);
      },
      changes);
  if (!s.ok()) return s;
  if (!(s = g(OpKind::write, *t.baza, "restore cards", [&] { return t.baza->replace_many(changes); })).ok()) return s;
  if (!(s = flush_timed(g, {t.baza}, report)).ok()) return s;
  report.cards_written = static_cast<int>(changes.size());
  return Status::Ok();
}

}  // namespace

Status finish_preparation(RunTables& t, const RunClaim& claim, const std::string& folder, RunReport& report,
                          const LockRetry& retry) {
  Status s = begin_entry(t, claim, report);
  if (!s.ok()) return s;
  PreparationJournal journal;
  s = read_preparation(folder, journal);
  if (s.cond() == Cond::not_found) return Status::Ok();
  if (!s.ok()) return s;
  WorkingMonth month;
  if (!(s = read_working_month(folder, month)).ok()) return s;
  CardBinding b(t.baza->layout());
  if (!b.ok().ok()) return b.ok();
  const TableGuard g(t.conditions, "finish_preparation");
  if (month.rok != journal.rok || month.miesiac != journal.miesiac) {
    // Written by a registration that never moved the month. Its booking journal, written first and
    // removed last, took it back; without it (removed by hand, lost) the cards it prepared are
    // given their values back.
    ProgramState after;
    set_working_month(after, month);
    advance_working_month(after);
    if (after.mm_rok == journal.rok && after.mm_miesiac == journal.miesiac && !journal.cards.empty()) {
      bool refused = false;
      if (!(s = take_back_preparation(t, g, journal, retry, report, refused)).ok() || refused) return s;
      if (report.cards_written > 0)
        report.message = "Przygotowanie kart do miesiąca " + mies(journal.miesiac) + " " + std::to_string(journal.rok) +
                         " nie weszło w życie (miesiąc nie został przesunięty) - przywrócono kart: " +
                         std::to_string(report.cards_written) + ".";
    }
    return remove_preparation(folder, t.env);
  }
  if (!(s = tables_sound(g, {t.baza, t.obroty})).ok()) return s;
  std::map<int, std::vector<ObrotRecord>> docs;
  if (!(s = g(OpKind::read, *t.obroty, "read month OBROTY", [&] {
          docs.clear();
          return read_month_obroty(*t.obroty, journal.rok, journal.miesiac, docs);
        })).ok())
    return s;
  std::vector<int> not_prepared;
  if (!(s = prepare_listed(t, g, b, folder, journal, docs, true, report, not_prepared, retry)).ok()) return s;
  report.message = "Dokończono przygotowanie kart do miesiąca " + mies(journal.miesiac) + " " +
                   std::to_string(journal.rok) + " (kart: " + std::to_string(report.cards_written) + ").";
  if (!not_prepared.empty()) {
    report.outcome = RunReport::Outcome::cards_busy;
    report.message += "\n" + not_prepared_message(not_prepared);
  }
  return Status::Ok();
}

// ---------------------------------------------------------------------------- settling

namespace {

std::string month_and_year(int rok, int miesiac) { return mies(miesiac) + " " + std::to_string(rok); }

Status settle_booking(RunTables& t, const TableGuard& g, const std::string& folder, const RunJournal& j,
                      const LockRetry& retry, RunReport& report) {
  WorkingMonth month;
  Status s = read_working_month(folder, month);
  if (!s.ok() && s.cond() != Cond::not_found) return s;
  // The month moved: the booking was complete and on disk before it did.
  if (s.ok() && (month.rok != j.rok || month.miesiac != j.miesiac)) return remove_run_journal(folder, t.env);
  TableHold hold;
  bool refused = false;
  if (!(s = hold.take(g, t, {t.baza, t.odpisy}, {t.baza, t.odpisy}, false, retry, report, refused)).ok() || refused)
    return s;
  const CardBinding& b = hold.binding();
  // The new month's preparation is written with the booking, its journal beside this one.
  ProgramState next;
  next.mm_rok = j.rok;
  next.mm_miesiac = j.miesiac;
  advance_working_month(next);
  PreparationJournal prepared;
  bool with_preparation = false, preparation_damaged = false;
  if (preparation_pending(folder)) {
    s = read_preparation(folder, prepared);
    preparation_damaged = s.cond() == Cond::bad_format;
    if (!s.ok() && !preparation_damaged) return s;
    with_preparation = s.ok() && prepared.rok == next.mm_rok && prepared.miesiac == next.mm_miesiac;
  }
  if (!(s = undo_booking(t, g, b, j, with_preparation ? &prepared : nullptr, report)).ok()) return s;
  std::vector<int> unclear;
  if (preparation_damaged) {
    // The preparation's journal cannot say which cards it prepared: the documents of the two months
    // tell them.
    std::vector<data::RecordChanges> back;
    if (!(s = g(OpKind::read, *t.baza, "read cards", [&] {
            return unprepared_changes(*t.baza, *t.obroty, j.rok, j.miesiac, back, unclear);
          })).ok())
      return s;
    if (!(s = g(OpKind::write, *t.baza, "restore cards", [&] { return t.baza->replace_many(back); })).ok()) return s;
    report.cards_written += static_cast<int>(back.size());
  }
  if (!(s = flush_timed(g, {t.baza, t.odpisy}, report)).ok()) return s;
  if ((with_preparation || preparation_damaged) && !(s = remove_preparation(folder, t.env)).ok()) return s;
  if (!(s = remove_run_journal(folder, t.env)).ok()) return s;
  report.message =
      "Rejestracja naliczeń za " + month_and_year(j.rok, j.miesiac) +
      " nie została dokończona i została wycofana (przywrócono kart: " + std::to_string(report.cards_written) +
      ", usunięto odpisów: " + std::to_string(report.odpisy_deleted) + "). Zarejestruj ten miesiąc ponownie.";
  if (preparation_damaged) {
    report.message +=
        "\nUszkodzony plik NALICZ.PRZ usunięto; zmiany bieżące i korekty kart przywrócono z "
        "dokumentów miesiąca.";
    if (!unclear.empty())
      report.message += " Sprawdź karty o pozycjach: " + join_positions(unclear) +
                        " - ich zmiany bieżące są takie same w obu miesiącach, więc nie da się ustalić, czy "
                        "zostały już przeniesione do zmian roku; pozostawiono je bez zmian.";
  }
  return Status::Ok();
}

Status settle_closing(RunTables& t, const TableGuard& g, const std::string& folder, const RunJournal& j,
                      const LockRetry& retry, RunReport& report) {
  ProgramState month;
  WorkingMonth file;
  Status s = read_working_month(folder, file);
  if (s.ok()) set_working_month(month, file);
  if (!s.ok() && s.cond() != Cond::not_found) return s;
  month.mm_rok = j.rok;
  month.mm_miesiac = j.miesiac;
  // The year was opened: every card was closed and on disk before it was.
  if (s.ok() && month.mm_rok_rej) return remove_run_journal(folder, t.env);
  TableHold hold;
  bool refused = false;
  if (!(s = hold.take(g, t, {t.baza}, {t.baza}, false, retry, report, refused)).ok() || refused) return s;
  const CardBinding& b = hold.binding();
  fix_period_dates(month);
  const Period p = period_of(month);
  // Each card from the values it had before the closing: closed once, whether the dead station
  // had written it or not.
  std::vector<data::RecordChanges> changes;
  s = journal_changes(
      t, g, b, j.cards,
      [&](const RunJournalEntry& e, Card& c) {
        e.restore(j.kind, c);
        close_year_card(c, j.rok, p);
      },
      changes);
  if (!s.ok()) return s;
  if (!(s = g(OpKind::write, *t.baza, "close cards", [&] { return t.baza->replace_many(changes); })).ok()) return s;
  if (!(s = flush_timed(g, {t.baza}, report)).ok()) return s;
  report.cards_written = static_cast<int>(changes.size());
  month.mm_rok_rej = true;
  if (!(s = save_mem(MemFile::miesiac, folder, month)).ok()) return s;
  if (!(s = remove_run_journal(folder, t.env)).ok()) return s;
  report.message = "Zamknięcie roku " + std::to_string(j.rok - 1) +
                   " nie zostało dokończone - dokończono je teraz (kart: " + std::to_string(report.cards_written) +
                   ").";
  return Status::Ok();
}

Status settle_reset(RunTables& t, const TableGuard& g, const std::string& folder, const RunJournal& j,
                    const LockRetry& retry, RunReport& report) {
  Status s;
  TableHold hold;
  bool refused = false;
  if (!(s = hold.take(g, t, {t.baza, t.odpisy, t.obroty}, {t.baza, t.odpisy}, false, retry, report, refused)).ok() ||
      refused)
    return s;
  const CardBinding& b = hold.binding();
  ProgramState month;
  month.mm_rok = j.rok;
  month.mm_miesiac = j.miesiac;
  month.mm_rok_rej = j.rok_rej;
  fix_period_dates(month);
  if (!(s = save_mem(MemFile::miesiac, folder, month)).ok()) return s;
  if (!(s = apply_reset(t, g, b, month, report)).ok()) return s;
  if (!(s = remove_run_journal(folder, t.env)).ok()) return s;
  report.message = "Zerowanie roku " + std::to_string(j.rok) + " nie zostało dokończone - dokończono je teraz.";
  return Status::Ok();
}

}  // namespace

Status settle_damaged_run_journal(RunTables& t, const RunClaim& claim, const std::string& folder, RunReport& report,
                                  const LockRetry& retry) {
  Status s = begin_entry(t, claim, report);
  if (!s.ok()) return s;
  {
    RunJournal sound;
    s = read_run_journal(folder, sound);
    if (s.ok() || s.cond() == Cond::not_found) return Status::Ok();  // settle_run's work
    if (s.cond() != Cond::bad_format) return s;
  }
  WorkingMonth file;
  if (!(s = read_working_month(folder, file)).ok()) return s;
  ProgramState month;
  set_working_month(month, file);
  fix_period_dates(month);
  const std::optional<RunJournalKind> kind = run_journal_kind(folder);
  const TableGuard g(t.conditions, "settle_damaged_run_journal");
  const bool january_opened = month.mm_miesiac == 1 && month.mm_rok_rej;
  const auto refuse = [&](const char* why) {
    report.outcome = RunReport::Outcome::wrong_state;
    report.message = why;
    return Status::Ok();
  };
  if (kind == RunJournalKind::reset) {
    // The reset moves MIESIAC.MEM to January before it writes a card: run again from there, or,
    // when the month never moved, nothing of it was written.
    if (january_opened) {
      const RunJournal again{RunJournalKind::reset, month.mm_rok, 1, true, 0, {}};
      return settle_reset(t, g, folder, again, retry, report);
    }
    if (!(s = remove_run_journal(folder, t.env)).ok()) return s;
    report.message = kMsgDamagedResetNeverBegun;
    return Status::Ok();
  }
  if (kind == RunJournalKind::closing || (!kind && (year_not_opened(month) || january_opened))) {
    // The year is opened only once every card is closed and on disk.
    if (kind == RunJournalKind::closing && month.mm_rok_rej) return remove_run_journal(folder, t.env);
    return refuse(kMsgDamagedJournalUnknown);
  }
  // A booking: the registration that wrote it moved no month, or moved it once every card was
  // booked and prepared. Its preparation of the month after, when its journal is sound, is taken
  // back from it; the booking itself is told from the cards' values and their write-off records by
  // the next registration (month_booking), which books every card once and prepares every card.
  if (preparation_pending(folder)) {
    PreparationJournal prepared;
    s = read_preparation(folder, prepared);
    if (s.cond() == Cond::bad_format) return refuse(kMsgBothJournalsDamaged);
    if (!s.ok()) return s;
    ProgramState after = month;
    advance_working_month(after);
    if (prepared.rok == after.mm_rok && prepared.miesiac == after.mm_miesiac) {
      bool refused = false;
      if (!(s = take_back_preparation(t, g, prepared, retry, report, refused)).ok() || refused) return s;
      if (!(s = remove_preparation(folder, t.env)).ok()) return s;
    }
  }
  if (!(s = remove_run_journal(folder, t.env)).ok()) return s;
  report.message = "Plik NALICZ.JRN przerwanej rejestracji naliczeń został usunięty" +
                   (report.cards_written > 0
                        ? " (kartom przygotowanym już do następnego miesiąca przywrócono stan sprzed rejestracji: " +
                              std::to_string(report.cards_written) + ")"
                        : std::string()) +
                   ". Zarejestruj miesiąc " + month_and_year(month.mm_rok, month.mm_miesiac) +
                   " ponownie: karty zaksięgowane przed przerwą są rozpoznawane po ich umorzeniu i odpisach, "
                   "więc żadna nie zostanie zaksięgowana dwa razy.";
  return Status::Ok();
}

Status settle_run(RunTables& t, const RunClaim& claim, const std::string& folder, ProgramState& st, RunReport& report,
                  const LockRetry& retry) {
  Status s = begin_entry(t, claim, report);
  if (!s.ok()) return s;
  // A document a station ended half made is taken back before the run reads the documents.
  if (!(s = settle_card_journals(*t.baza, JournalTables{t.obroty, nullptr}, folder, retry, t.env)).ok()) return s;
  std::string settled;
  if (run_journal_pending(folder)) {
    RunJournal j;
    if (!(s = read_run_journal(folder, j)).ok()) return s;
    const TableGuard g(t.conditions, "settle_run");
    switch (j.kind) {
      case RunJournalKind::booking: s = settle_booking(t, g, folder, j, retry, report); break;
      case RunJournalKind::closing: s = settle_closing(t, g, folder, j, retry, report); break;
      case RunJournalKind::reset: s = settle_reset(t, g, folder, j, retry, report); break;
    }
    if (!s.ok() || report.outcome != RunReport::Outcome::done) return s;
    settled = report.message;
    // The working month as the settling left it.
    WorkingMonth month;
    if (read_working_month(folder, month).ok()) {
      set_working_month(st, month);
      fix_period_dates(st);
    }
  }
  RunReport prepared;
  if (!(s = finish_preparation(t, claim, folder, prepared, retry)).ok()) return s;
  if (prepared.outcome != RunReport::Outcome::done || prepared.cards_written > 0) {
    prepared.cards_written += report.cards_written;
    prepared.odpisy_deleted = report.odpisy_deleted;
    if (!settled.empty()) prepared.message = settled + "\n" + prepared.message;
    report = std::move(prepared);
  }
  return Status::Ok();
}

}  // namespace irv
