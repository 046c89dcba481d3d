#include "documents/operations.h"

#include <functional>
#include <optional>

#include "common/codepage.h"
#include "documents/document_checks.h"
#include "documents/numbering.h"
#include "valuation/card_journal.h"
#include "valuation/formulas.h"
#include "valuation/run_journal.h"
#include "valuation/working_month.h"

namespace irv {
namespace {

Status refusal(Cond c, const char* what, const std::string& message, Refusal code = Refusal::none) {
  return Status::Refused(code, c, what, message);
}

// After the card's write reported a failure: the card read back tells whether the change is in.
// Unchanged, the record appended for it is taken back, since the month's registration would
// apply a ZW or BO record again and a WZ record would contradict the card. Changed (the failure
// came after the record's bytes were written), the document stands. Unreadable, nobody can say:
// the record stays and the user is told to look at the card's history.
Status settle_failed_card_write(DocumentPlace& p, const CardBinding& binding, std::uint32_t recno, const Card& before,
                                const OperationRecord& op, std::uint32_t op_recno,
                                const std::function<void(const OperationRecord&, Card&)>& apply, const char* what) {
  const std::string kept = std::string(kMsgCardWriteFailedKept) + op.dokument + ".";
  Card check;
  if (!load_card(*p.baza, binding, recno, check).ok())
    return Status::Refused(Refusal::card_write_failed, Cond::io_error, what, kept);
  Card expected = before;
  apply(op, expected);
  if (check == expected) return Status::Ok();
  if (!(check == before)) return Status::Refused(Refusal::card_write_failed, Cond::io_error, what, kept);
  if (!p.obroty->delete_record(op_recno).ok())
    return Status::Refused(Refusal::card_write_failed, Cond::io_error, what, kept);
  return Status::Refused(Refusal::card_write_failed, Cond::io_error, what, kMsgCardWriteFailed);
}

// The journal of the document's two writes (valuation/card_journal.h): OBROTY's count now, the
// card's bytes now and as `apply` leaves them.
Status document_journal(DocumentPlace& p, const CardBinding& binding, std::uint32_t recno, const Card& now,
                        const OperationRecord& op, const std::function<void(const OperationRecord&, Card&)>& apply,
                        CardJournal& j) {
  j.pozycja = now.pozycja;
  j.dokument = op.dokument;
  data::Record rec;
  Status s = p.obroty->raw_count(j.appended_after);
  if (s.ok()) s = p.baza->read(recno, rec);
  if (!s.ok()) return s;
  j.before = rec.bytes();
  if (apply) {
    Card after = now;
    apply(op, after);
    for (const data::FieldChange& c : binding.changes(now, after))
      if (s.ok()) s = rec.set(c.field, c.value);
  }
  j.after = rec.bytes();
  return s;
}

// The steps every document shares: the card found and locked (so that nothing is drawn or
// written for a card another station holds), the number drawn, the record appended, the card
// changed while still locked. `build` makes the record from the card as shown; `apply` changes
// the card as it stands now; it is empty when the document leaves the card as it is.
Status register_document(DocumentPlace& p, const DocumentInput& in, DocKind kind, const char* what,
                         bool refuse_withdrawn, const std::function<OperationRecord(const OperationStamp&)>& build,
                         const std::function<void(const OperationRecord&, Card&)>& apply, OperationRecord& out) {
  if (p.baza == nullptr || p.obroty == nullptr || p.state == nullptr)
    return Status::Error(Cond::invalid_argument, what, "tables or program state missing");
  if (in.data.empty()) return refusal(Cond::invalid_argument, what, kMsgNoOperationDate);

  const CardBinding binding(p.baza->layout());
  if (!binding.ok().ok()) return binding.ok();
  using data::OpKind;
  const data::TableGuard g(p.conditions, what);
  // Damage found before the number is drawn leaves no document half written.
  for (data::DbfTable* t : {p.baza, p.obroty}) {
    Status v = g(OpKind::read, *t, "validate", [&] { return t->validate(); });
    if (!v.ok()) return v;
  }
  std::uint32_t recno = 0;
  Status s = g(OpKind::read, *p.baza, "seek card", [&] { return find_card(*p.baza, in.shown.pozycja, recno); });
  if (!s.ok()) return s;
  if (recno == 0) return refusal(Cond::not_found, what, kMsgCardGone, Refusal::card_gone);

  const bool held_before = p.baza->holds_record(recno);
  s = g(OpKind::lock, *p.baza, "lock card", [&] { return lock_with_retry(*p.baza, recno, p.retry); },
        {Cond::locked, Cond::in_use});
  if (!s.ok()) {
    if (s.cond() == Cond::locked || s.cond() == Cond::in_use) return refusal(Cond::locked, what, kMsgCardBusy);
    return s;
  }
  // While the card is locked a table failure is only noted: it goes to the handler after the
  // lock is released.
  data::NotedFailure failed;
  const auto note = [&](const Status& r, OpKind op_kind, const data::DbfTable& t, const char* statement) {
    failed.note(r, op_kind, t, statement);
    return r;
  };
  const auto release = [&](const Status& r) {
    if (!held_before) p.baza->unlock_record(recno);
    if (!failed.noted() || g.sink() == nullptr) return r;
    const Status handed = failed.hand_over(g);
    // What became of the history record is what the user has to read after the handler's word.
    if (r.refusal() == Refusal::card_write_failed) return r;
    return handed;
  };

  // A document of this card that a station ended half made is taken back first (the card then
  // differs from the one shown, and the document is refused as for any change meanwhile).
  data::Env* env = p.baza->env();
  if (card_journal_pending(p.folder, in.shown.pozycja)) {
    s = note(settle_card_journal(*p.baza, JournalTables{p.obroty, nullptr}, p.folder, in.shown.pozycja, p.retry, env),
             OpKind::write, *p.baza, "settle document journal");
    if (!s.ok()) return release(s);
  }
  // A registration, closing or reset cut short gives its cards their journalled values back when it
  // is settled: a document written on them before that would be lost. Under the card's lock no
  // run can begin to write meanwhile (it locks the table whole first).
  if (run_journal_pending(p.folder)) return release(refusal(Cond::invalid_argument, what, kMsgRunCutShort));
  // What the document does to the card was decided on the station's working month. Under the
  // card's lock no registration, closing or reset can move the month (they lock the table whole
  // before they write it), so the month the file holds now is the one the document lands in: one
  // another station has moved refuses the document, naming it, and this station follows it.
  std::optional<WorkingMonth> moved;
  s = follow_working_month(p.folder, *p.state, moved);
  if (s.ok() && moved) s = refusal(Cond::invalid_argument, what, document_month_moved_message(*moved));
  if (!s.ok()) return release(s);
  Card now;
  s = load_card(*p.baza, binding, recno, now);
  failed.note(s, OpKind::read, *p.baza, "read card");
  if (s.ok() && refuse_withdrawn && !now.do_dnia.empty())
    s = refusal(Cond::invalid_argument, what, kMsgCardWithdrawnMeanwhile, Refusal::card_withdrawn_meanwhile);
  // The values "Było" were read when the screen opened; a card changed since then (another
  // station's document, month registration or correction) would be recorded with stale values.
  if (s.ok() && !(now == in.shown))
    s = refusal(Cond::invalid_argument, what, kMsgCardChangedMeanwhile, Refusal::card_changed_meanwhile);
  std::string number;
  if (s.ok()) s = draw_number(p.folder, kind, *p.state, p.today, number);
  if (!s.ok()) return release(s);
  const OperationRecord op = build(OperationStamp{in.data, p.today, p.state->has_user, number});
  // The journal before either write, so that a station ending in between leaves the document to
  // be taken back whole.
  CardJournal journal;
  s = note(document_journal(p, binding, recno, now, op, apply, journal), OpKind::read, *p.baza, "read card");
  if (s.ok()) s = note(write_card_journal(p.folder, journal, env), OpKind::write, *p.baza, "write document journal");
  if (!s.ok()) {
    // In place, but its folder not forced: taken back (nothing else was written).
    if (card_journal_pending(p.folder, journal.pozycja))
      settle_card_journal(*p.baza, JournalTables{p.obroty, nullptr}, p.folder, journal.pozycja, p.retry, env).ignore();
    return release(s);
  }
  std::uint32_t op_recno = 0;
  s = append_operation(*p.obroty, op, &op_recno);
  failed.note(s, OpKind::append, *p.obroty, "append OBROTY");
  if (s.ok() && apply) {
    const Status written = update_card(
        *p.baza, binding, recno, [&](Card& c) { apply(op, c); }, p.retry);
    failed.note(written, OpKind::write, *p.baza, "change card");
    // The history record is settled while the tables are still open.
    if (!written.ok()) s = settle_failed_card_write(p, binding, recno, now, op, op_recno, apply, what);
    if (s.ok()) failed.clear();  // the card came out as the document says: nothing failed
  }
  // What the user is told is registered is on the disk first: the record, the card, then the
  // journal's removal. Any failure takes the document back whole now, or (the disk refusing that
  // too) at the next settling of the journal.
  if (s.ok()) s = note(p.obroty->flush(), OpKind::write, *p.obroty, "flush OBROTY");
  if (s.ok() && apply) s = note(p.baza->flush(), OpKind::write, *p.baza, "flush BAZA");
  if (s.ok()) {
    // Gone, but its folder not forced: both writes are on the disk and the document stands.
    const Status removed = remove_card_journal(p.folder, journal.pozycja, env);
    if (!removed.ok() && card_journal_pending(p.folder, journal.pozycja))
      s = note(removed, OpKind::write, *p.baza, "remove document journal");
  }
  if (!s.ok())
    settle_card_journal(*p.baza, JournalTables{p.obroty, nullptr}, p.folder, journal.pozycja, p.retry, env).ignore();
  s = release(s);
  if (s.ok()) out = op;
  return s;
}

// The kept part of a typed basis, as the table gives it back (trailing blanks dropped), so that the
// record returned for the printout is the record stored.
std::string basis(const std::string& typed) { return rtrim(utf8_left(typed, kBasisLength)); }

}  // namespace

std::string document_month_moved_message(const WorkingMonth& file) {
  return month_moved_message(file, "dokument nie został zarejestrowany",
                             "Sprawdź datę operacji i zarejestruj dokument ponownie.");
}

Status register_zw(DocumentPlace& p, const DocumentInput& in, const FiveAmounts& after, OperationRecord& out) {
  const Period period = p.state ? period_of(*p.state) : Period{};
  // A change dated in another month waits for the registration that makes its month the working
  // month (or, dated before it, is not applied at all).
  const bool in_working_month =
      p.state && !in.data.empty() && document_month(in.data, p.state->mm_miesiac, p.state->mm_rok) == DocMonth::working;
  std::function<void(const OperationRecord&, Card&)> apply;
  if (in_working_month)
    apply = [](const OperationRecord& op, Card& c) {
      c.z_w += op.z_w;
      c.z_w_pd += op.z_w_pd;
      c.z_w_pnk += op.z_w_pnk;
      c.z_u += op.z_u;
      c.z_u_nk += op.z_u_nk;
      c.podstawa2 = op.podstawa2;
      c.dnia = op.data;
    };
  return register_document(
      p, in, DocKind::zw, "register ZW", true,
      [&](const OperationStamp& stamp) { return zw_record(in.shown, period, after, basis(in.podstawa), stamp); }, apply,
      out);
}

Status register_wz(DocumentPlace& p, const DocumentInput& in, OperationRecord& out) {
  const Period period = p.state ? period_of(*p.state) : Period{};
  return register_document(
      p, in, DocKind::wz, "register WZ", true,
      [&](const OperationStamp& stamp) { return wz_record(in.shown, period, basis(in.podstawa), stamp); },
      [](const OperationRecord& op, Card& c) {
        c.do_dnia = op.do_dnia;
        c.podstawa3 = op.podstawa3;
      },
      out);
}

Status register_bo(DocumentPlace& p, const DocumentInput& in, const FiveAmounts& new_opening, OperationRecord& out) {
  return register_document(
      p, in, DocKind::bo, "register BO", false,
      [&](const OperationStamp& stamp) { return bo_record(in.shown, new_opening, basis(in.podstawa), stamp); },
      [](const OperationRecord& op, Card& c) {
        c.wartosc_bk += op.wartosc_bk;
        c.wart_pd_bk += op.wart_pd_bk;
        c.wart_nk_bk += op.wart_nk_bk;
        c.umorz_bk += op.umorz_bk;
        c.umorz_bknk += op.umorz_bknk;
        c.umorz_bkpo = c.umorz_bk - c.umorz_bknk;
      },
      out);
}

Status check_bo_allowed(const Card& c, const Period& p) {
  if (remaining_value(c, p) > Money()) return refusal(Cond::invalid_argument, "Korekta BO", kMsgBoOnlyWrittenOff);
  return Status::Ok();
}

}  // namespace irv
