#include "lending/lending.h"

#include <algorithm>

#include "common/codepage.h"
#include "common/format.h"
#include "data/employee_table.h"
#include "data/field_read.h"
#include "data/keep_place.h"
#include "lending/employee_name.h"
#include "valuation/card_journal.h"

namespace irv::lending {
namespace {

Status refusal(Cond c, std::string message, Refusal code = Refusal::none) {
  return Status::Refused(code, c, "rejestracja wydania/zwrotu", std::move(message));
}

// `r`'s bytes with the changes made.
Status changed_bytes(const data::Record& r, const std::vector<data::FieldChange>& changes, std::string& out) {
  data::Record copy = r;
  for (const data::FieldChange& c : changes) {
    Status s = copy.set(c.field, c.value);
    if (!s.ok()) return s;
  }
  out = copy.bytes();
  return Status::Ok();
}

// The open record a return completes: among the records of the asset and the employee (tag 1),
// the first registered whose return date is empty; 0 when there is none.
Status first_open_record(data::DbfTable& wpl, int pozycja, int pracownik, std::uint32_t& recno) {
  recno = 0;
  const std::string key = num_key(pozycja, 6) + num_key(pracownik, 6);
  Status s = wpl.set_order(data::wyp_lista::kByPozycjaPracownik);
  if (s.ok()) s = wpl.seek(key);
  if (!s.ok()) return s;
  const int zwr = wpl.field_index("data_zwr");
  const int poz = wpl.field_index("pozycja");
  const int prac = wpl.field_index("pracownik");
  while (s.ok() && !wpl.eof()) {
    const data::Record& r = wpl.current();
    if (r.integer(poz) != pozycja || r.integer(prac) != pracownik) break;
    if (r.date(zwr).empty() && (recno == 0 || wpl.recno() < recno)) recno = wpl.recno();
    s = wpl.skip(1);
  }
  return s;
}

}  // namespace

std::string lending_type(const Card& c) { return c.data_wyd.empty() ? "W" : "Z"; }

LendingForm open_lending(data::TableAccess& ta, const Clock& clock, int pozycja, const std::string& typ) {
  LendingForm f;
  f.typ = typ == "Z" ? "Z" : "W";
  f.pozycja = pozycja;
  f.time = clock.now();
  f.data = f.time.date();
  f.employee_choice = f.typ == "W";
  data::DbfTable* baza = ta.table(data::baza::kAlias);
  if (baza != nullptr) {
    data::KeepPlace keep(baza);
    std::uint32_t rec = 0;
    if (find_card(*baza, pozycja, rec).ok() && rec != 0) {
      const data::Record& r = baza->current();
      f.nazwa = data::field_text(r, "nazwa");
      if (f.typ == "Z") f.pracownik = data::field_number(r, "pracownik");
    }
  }
  f.prac_opis = employee_name(ta, f.pracownik);
  return f;
}

std::string employee_register_unavailable(data::TableAccess& ta) {
  if (employee_register_open(ta)) return {};
  const ProgramState& st = ta.state();
  if (trim(st.wyp_pth).empty() && trim(st.wyp_typ).empty())
    return "Nie wskazano położenia kartoteki pracowników (przycisk \"Opcje\" głównego okna).";
  const Status s = data::probe_employee_db(data::employee_db_folder(ta.folder(), st.wyp_pth), trim(st.wyp_typ));
  if (!s.ok()) return s.detail();
  // Reachable now, but not open: it appeared or was mended after the tables were opened.
  return "Kartoteka pracowników nie została otwarta - zamknij i otwórz ponownie okno ewidencji.";
}

std::string return_before_issue(Date zwrot, Date wydanie) {
  return "Data zwrotu " + format_date(zwrot) + " jest wcześniejsza niż data wydania " + format_date(wydanie) +
         " - zwrot nie został zarejestrowany.";
}

LendingPlace lending_place(data::TableAccess& ta) {
  LendingPlace p;
  p.baza = ta.table(data::baza::kAlias);
  p.wpl = ta.table(data::wyp_lista::kAlias);
  p.conditions = &ta;
  return p;
}

Status register_lending(LendingPlace& p, const LendingInput& in, LendingOutcome* out) {
  LendingOutcome local;
  LendingOutcome& o = out != nullptr ? *out : local;
  o = LendingOutcome{};
  if (p.baza == nullptr || p.wpl == nullptr)
    return Status::Error(Cond::invalid_argument, "rejestracja wydania/zwrotu",
                         "tabele BAZA i WYP_LISTA nie są otwarte");
  const bool issue = in.typ == "W";
  if (!issue && in.typ != "Z")
    return Status::Error(Cond::invalid_argument, "rejestracja wydania/zwrotu", "nieznany rodzaj operacji " + in.typ);
  if (in.pracownik <= 0) return refusal(Cond::invalid_argument, kMsgChooseEmployee, Refusal::choose_employee);
  if (in.data.empty()) return refusal(Cond::invalid_argument, kMsgNoDate, Refusal::no_date);

  using data::OpKind;
  data::DbfTable& baza = *p.baza;
  data::DbfTable& wpl = *p.wpl;
  const data::TableGuard g(p.conditions, "register_lending");
  data::KeepPlace keep_baza(p.baza);
  data::KeepPlace keep_wpl(p.wpl);

  std::uint32_t card = 0;
  Status s = g(OpKind::read, baza, "seek card", [&] { return find_card(baza, in.pozycja, card); });
  if (!s.ok()) return s;
  if (card == 0) return refusal(Cond::not_found, kMsgCardGone, Refusal::card_gone);
  const bool card_held_before = baza.holds_record(card);
  s = g(OpKind::lock, baza, "lock card", [&] { return lock_with_retry(baza, card, p.retry); },
        {Cond::locked, Cond::in_use});
  if (!s.ok()) {
    if (s.cond() == Cond::locked || s.cond() == Cond::in_use) return refusal(Cond::locked, kMsgCardBusy);
    return s;
  }
  // While the card is locked a table failure is only noted: it goes to the handler after the
  // locks are released.
  data::NotedFailure failed;
  std::uint32_t list_rec = 0;
  bool list_held_before = false;
  // Releases the locks taken here, then hands the noted failure over; answers it (handed over)
  // in place of `r` when there is one, else `r`.
  const auto release = [&](const Status& r) {
    if (list_rec != 0 && !list_held_before) wpl.unlock_record(list_rec);
    if (!card_held_before) baza.unlock_record(card);
    const Status handed = failed.hand_over(g);
    return handed.ok() || (!r.ok() && !handed.was_handed_over()) ? r : handed;
  };

  // A lending or document of this card that a station ended half made is taken back first.
  const std::string folder = data::folder_of(baza.path());
  data::Env* env = baza.env();
  const JournalTables journal_tables{nullptr, &wpl};
  if (card_journal_pending(folder, in.pozycja)) {
    s = settle_card_journal(baza, journal_tables, folder, in.pozycja, p.retry, env);
    failed.note(s, OpKind::write, baza, "settle lending journal");
    if (!s.ok()) return release(s);
  }

  // The card as it is now, under its lock.
  data::Record now;
  s = baza.read(card, now);
  if (s.cond() == Cond::not_found)
    s = refusal(Cond::not_found, kMsgCardGone, Refusal::card_gone);
  else
    failed.note(s, OpKind::read, baza, "read card");
  if (s.ok()) {
    const bool is_out = !data::field_date(now, "data_wyd").empty();
    if (issue && is_out) s = refusal(Cond::exists, kMsgAlreadyOut);
    if (!issue && (!is_out || data::field_number(now, "pracownik") != in.pracownik))
      s = refusal(Cond::exists, kMsgNotOutAnyMore);
    // An asset cannot come back before it went out.
    const Date issued = data::field_date(now, "data_wyd");
    if (s.ok() && !issue && in.data < issued) s = refusal(Cond::invalid_argument, return_before_issue(in.data, issued));
  }
  // The journal of the two writes (valuation/card_journal.h), written before the first of them.
  CardJournal journal;
  journal.pozycja = in.pozycja;
  journal.table = kJournalLending;
  journal.before = now.bytes();
  const std::vector<data::FieldChange> card_change =
      issue ? std::vector<data::FieldChange>{{"data_wyd", in.data}, {"pracownik", in.pracownik}}
            : std::vector<data::FieldChange>{{"data_wyd", Date()}, {"pracownik", 0}};
  if (s.ok()) s = changed_bytes(now, card_change, journal.after);
  if (s.ok()) {
    s = wpl.raw_count(journal.appended_after);
    failed.note(s, OpKind::read, wpl, "count records");
  }
  bool journaled = false;
  const auto journal_now = [&] {
    Status w = write_card_journal(folder, journal, env);
    journaled = w.ok() || card_journal_pending(folder, in.pozycja);  // (in place, its folder not forced)
    failed.note(w, OpKind::write, baza, "write lending journal");
    return w;
  };
  // Both writes stand (forced), or the lending goes back whole (now, or at the next settling).
  const auto end_journal = [&](bool stands) {
    if (!journaled) return Status::Ok();
    if (stands) {
      Status r = remove_card_journal(folder, in.pozycja, env);
      return r.ok() || !card_journal_pending(folder, in.pozycja) ? Status::Ok() : r;
    }
    settle_card_journal(baza, journal_tables, folder, in.pozycja, p.retry, env).ignore();
    return Status::Ok();
  };
  if (!s.ok()) return release(s);

  // The lending record first, kept locked so that it can be put back. A write cut short in the
  // middle of its index change leaves the record in the file and the index marked for the repair,
  // which keeps the record; nothing can take it out before that repair, so then the card follows
  // it (the operation lands whole) and the damage is handed on in `out.flushed`.
  std::vector<data::FieldChange> undo;
  Status damage;
  if (issue) {
    // One append of the whole record: no station ever sees it half filled.
    data::Record r(wpl.layout_ptr());
    for (const data::FieldChange& ch : std::vector<data::FieldChange>{{"pozycja", in.pozycja},
                                                                      {"baza_opis", data::field_text(now, "nazwa")},
                                                                      {"pracownik", in.pracownik},
                                                                      {"prac_opis", in.prac_opis},
                                                                      {"data_wyd", in.data},
                                                                      {"time_wyd", in.time},
                                                                      {"status", std::string(kStatusOut)}})
      if (s.ok()) {
        s = r.set(ch.field, ch.value);
        failed.note(s, OpKind::write, wpl, "fill record");
      }
    std::uint32_t count_before = 0;
    if (s.ok()) {
      s = wpl.raw_count(count_before);
      failed.note(s, OpKind::read, wpl, "count records");
    }
    journal.appended_after = count_before;
    if (s.ok()) s = journal_now();
    const bool tried = s.ok();
    if (tried) s = wpl.append(r, &list_rec);
    if (s.ok()) {
      s = lock_with_retry(wpl, list_rec, p.retry);
      failed.note(s, OpKind::lock, wpl, "lock record");
      if (!s.ok()) {
        (void)wpl.delete_record(list_rec);
        list_rec = 0;
      }
    } else if (tried) {
      failed.note(s, OpKind::append, wpl, "append record");
      // An append cut short: is our record in the file (within the count or beyond it, where the
      // repair keeps a complete record)? Taken out when the table still lets us; otherwise the
      // card follows it.
      list_rec = 0;
      std::string got;
      if (wpl.read_slot(count_before + 1, got).ok() && got == r.bytes()) {
        std::uint32_t count_after = 0;
        const bool counted = wpl.raw_count(count_after).ok() && count_after > count_before;
        if (!counted || !wpl.delete_record(count_before + 1).ok()) {
          if (!wpl.validate().ok() || counted) {
            list_rec = count_before + 1;
            damage = s;
            s = Status::Ok();
            failed.clear();  // the operation goes on; the damage is handed over with the flush
          }
        }
      }
    }
  } else {
    s = first_open_record(wpl, in.pozycja, in.pracownik, list_rec);
    failed.note(s, OpKind::read, wpl, "seek record");
    if (s.ok() && list_rec != 0) {
      list_held_before = wpl.holds_record(list_rec);
      s = lock_with_retry(wpl, list_rec, p.retry);
      if (!s.ok()) {
        list_rec = 0;
        if (s.cond() == Cond::locked || s.cond() == Cond::in_use)
          s = refusal(Cond::locked, kMsgCardBusy);
        else
          failed.note(s, OpKind::lock, wpl, "lock record");
      }
    }
    if (s.ok() && list_rec != 0) {
      data::Record before;
      s = wpl.read(list_rec, before);
      failed.note(s, OpKind::read, wpl, "read record");
      // The record completed may be an older issue than the card's; its date counts too.
      const Date issued = s.ok() ? data::field_date(before, "data_wyd") : Date();
      if (s.ok() && in.data < issued) s = refusal(Cond::invalid_argument, return_before_issue(in.data, issued));
      if (s.ok()) {
        undo = {{"data_zwr", Date()}, {"time_zwr", DateTime()}, {"status", data::field_text(before, "status")}};
        const std::vector<data::FieldChange> back{
            {"data_zwr", in.data}, {"time_zwr", in.time}, {"status", std::string(kStatusBack)}};
        journal.changed = list_rec;
        journal.changed_before = before.bytes();
        s = changed_bytes(before, back, journal.changed_after);
        if (s.ok()) s = journal_now();
        if (s.ok()) {
          s = wpl.replace(list_rec, back);
          failed.note(s, OpKind::write, wpl, "complete record");
        }
        if (!s.ok() && !wpl.replace(list_rec, undo).ok()) {
          data::Record got;
          if (wpl.read(list_rec, got).ok() && data::field_date(got, "data_zwr") == in.data) {
            damage = s;
            s = Status::Ok();
            failed.clear();  // the operation goes on; the damage is handed over with the flush
          }
        }
      }
    }
  }
  if (s.ok() && !journaled) s = journal_now();  // a return with no open record: the card alone
  if (!s.ok()) {
    end_journal(false).ignore();
    return release(s);
  }

  // Then the card; on failure the lending record is put back as it was.
  s = issue ? baza.replace(card, {{"data_wyd", in.data}, {"pracownik", in.pracownik}})
            : baza.replace(card, {{"data_wyd", Date()}, {"pracownik", 0}});
  if (!s.ok()) {
    // A write cut short may have reached the record but not its index entries: the card's two
    // fields go back too.
    Status back = baza.replace(
        card, {{"data_wyd", data::field_date(now, "data_wyd")}, {"pracownik", data::field_number(now, "pracownik")}});
    if (list_rec != 0) {
      const Status list_back = issue ? wpl.delete_record(list_rec) : wpl.replace(list_rec, undo);
      if (back.ok()) back = list_back;
    }
    if (!back.ok())
      s = Status::Error(s.cond(), s.context(),
                        s.detail() + "; nie udało się też cofnąć zapisu w WYP_LISTA (" + back.to_string() + ")");
    failed.note(s, OpKind::write, baza, "change card");
    end_journal(false).ignore();
    return release(s);
  }
  o.wpl_recno = list_rec;
  // Both tables to disk. The first failure (the damage of a write cut short counts as one) goes to
  // the handler once the locks are gone.
  if (!damage.ok())
    failed.note(damage, issue ? OpKind::append : OpKind::write, wpl, "write record");
  else
    failed.note(wpl.flush(), OpKind::write, wpl, "flush");
  failed.note(baza.flush(), OpKind::write, baza, "flush");
  // Both on the disk: the journal goes and the lending stands. Otherwise it is not there for sure:
  // taken back whole (now, or at the next settling) and refused.
  if (!failed.noted()) failed.note(end_journal(true), OpKind::write, baza, "remove lending journal");
  if (failed.noted()) {
    end_journal(false).ignore();
    o = LendingOutcome{};
    return release(Status::Ok());
  }
  o.flushed = release(Status::Ok());
  return Status::Ok();
}

Status lending_rows(data::DbfTable& wpl, std::vector<LendingRow>& out, data::TableConditions* conditions) {
  out.clear();
  const data::RecordLayout& l = wpl.layout();
  const int poz = l.find("pozycja"), bo = l.find("baza_opis"), pr = l.find("pracownik"), po = l.find("prac_opis"),
            dw = l.find("data_wyd"), dz = l.find("data_zwr"), tw = l.find("time_wyd"), tz = l.find("time_zwr"),
            st = l.find("status");
  if (poz < 0 || pr < 0 || dw < 0 || st < 0)
    return Status::Error(Cond::invalid_argument, "lista wypożyczeń", "tabela nie ma pól WYP_LISTA");
  const data::TableGuard g(conditions, "irv_wyp");
  const auto scan_list = [&] {
    out.clear();  // a repeat after the handler's word reads the list anew
    // A lending whose journal waits is shown as it was before it: an issue not at all, a return as
    // still out.
    const WaitingDocuments waiting(wpl, kJournalLending);
    return wpl.scan([&](std::uint32_t recno, const data::Record& read) {
      if (waiting.appended(recno, static_cast<int>(read.integer(poz)))) return Status::Ok();
      data::Record was;
      if (const std::string* b = waiting.before(recno, read.bytes())) {
        was = read;
        was.mutable_bytes() = *b;
      }
      const data::Record& r = was.bytes().empty() ? read : was;
      LendingRow row;
      row.recno = recno;
      row.pozycja = static_cast<int>(r.integer(poz));
      row.baza_opis = bo < 0 ? "" : r.text(bo);
      row.pracownik = static_cast<int>(r.integer(pr));
      row.prac_opis = po < 0 ? "" : r.text(po);
      row.data_wyd = r.date(dw);
      if (dz >= 0) row.data_zwr = r.date(dz);
      if (tw >= 0) row.time_wyd = r.datetime(tw);
      if (tz >= 0) row.time_zwr = r.datetime(tz);
      row.out = trim(r.text(st)) == kStatusOut;
      out.push_back(std::move(row));
      return Status::Ok();
    });
  };
  const Status s = g(data::OpKind::read, wpl, "lending_rows", scan_list);
  std::sort(out.begin(), out.end(), [](const LendingRow& a, const LendingRow& b) {
    if (a.data_wyd != b.data_wyd) return a.data_wyd > b.data_wyd;
    return a.recno > b.recno;
  });
  return s;
}

}  // namespace irv::lending
