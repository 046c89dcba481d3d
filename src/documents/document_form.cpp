/*
 * Carries a document from its opened screen to its registration, with no display code of its own.
 * open_document_form reads the card and works out its current amounts once; operation_date and
 * confirm_document then turn what the user typed into a valid date and a go-ahead;
 * register_document_form hands it all to the service of the document's kind. The form keeps the
 * card exactly as read, because the services compare it with the stored card and refuse the
 * document when the two differ.
 */
#include "documents/document_form.h"

#include <utility>
#include <vector>

#include "data/schema.h"
#include "documents/document_checks.h"
#include "valuation/card_table.h"
#include "valuation/formulas.h"
#include "valuation/period.h"

namespace irv {

// A BO corrects the opening balance, so its amounts are balance plus correction and need no
// period: a balance of 1000 corrected by 200 gives 1200.
FiveAmounts before_values(DocKind doc, const Card& c, const ProgramState& st) {
  if (doc == DocKind::bo)
    return {c.wartosc_bo + c.wartosc_bk, c.wart_pd_bo + c.wart_pd_bk, c.wart_nk_bo + c.wart_nk_bk,
            c.umorz_bo + c.umorz_bk, c.umorz_bonk + c.umorz_bknk};
  const Period p = period_of(st);
  return {wart_ew(c, p), wart_ew2(c, p), wart_ew3(c, p), um_ak(c, p), um_ak3(c, p)};
}

std::array<const char*, 5> row_captions(DocKind doc) {
  switch (doc) {
    case DocKind::zw:
      return {"Wartość ewidencyjna", "- w tym podl.umorzeniu", "- w tym podl.um.nkoszt.", "Umorzenia roczne",
              "- w tym um.niekosztowe"};
    case DocKind::wz: return {"Wartość ewidencyjna", "- w tym podl.umorzeniu", nullptr, "Umorzenia roczne", nullptr};
    case DocKind::bo:
      return {"Wartość bilansu otwarcia", "- w tym podl.umorzeniu", "- w tym podl.um.nkoszt.", "Umorzenia w BO",
              "- w tym um.niekosztowe"};
    case DocKind::ot: break;  // an OT is written by the new card's window, not by a document screen
  }
  return {};
}

bool confirm_document(Prompts& prompts, const DocumentForm& f, const FiveAmounts& typed, Date data,
                      const ProgramState& st) {
  // A WZ has no typed amounts to check, and two of its captions are null, which could not become
  // the strings the rows hold.
  if (f.doc != DocKind::wz) {
    const std::array<const char*, 5> captions = row_captions(f.doc);
    const std::array<Money, 5> values{typed.gross, typed.depreciable, typed.noncost, typed.write_off,
                                      typed.write_off_nk};
    std::vector<std::pair<std::string, Money>> rows;
    for (std::size_t i = 0; i < captions.size(); ++i) rows.emplace_back(captions[i], values[i]);
    const std::string lines = negative_lines(rows);
    if (!lines.empty() &&
        !prompts.question(negative_question(lines, "Zarejestrować dokument"), kTitleNegative, false, Icon::exclamation))
      return false;
  }
  const std::string q = outside_month_question(f.doc, data, st.mm_miesiac, st.mm_rok);
  return q.empty() || prompts.question(q, kTitleOutsideMonth, false, Icon::exclamation);
}

bool open_document_form(data::TableAccess& ta, const ProgramState& st, DocKind doc, std::uint32_t rekord,
                        DocumentForm& out) {
  if (!ta.used(data::baza::kAlias)) return false;
  if (rekord == 0) {
    if (ta.eof(data::baza::kAlias)) return false;
    // From here on rekord is a real record number, so the form stores the record found and not the
    // 0 passed in.
    rekord = ta.recno(data::baza::kAlias);
  } else if (ta.recno(data::baza::kAlias) != rekord || ta.eof(data::baza::kAlias)) {
    if (!ta.go(rekord, data::baza::kAlias)) return false;
  }
  data::DbfTable* baza = ta.table(data::baza::kAlias);
  const CardBinding binding(baza->layout());
  // The form is filled only once the card has been reached, so a false result leaves the caller's
  // form as it was.
  out.doc = doc;
  out.rekord = rekord;
  out.shown = binding.load(baza->current());
  out.before = before_values(doc, out.shown, st);
  return true;
}

std::optional<Date> operation_date(std::string_view typed, std::string& message) {
  std::string text(typed);
  // A masked field left empty shows only its separators.
  if (text.find_first_not_of(" .") == std::string::npos) {
    message = kMsgNoOperationDate;
    return std::nullopt;
  }
  std::optional<Date> d = Date::parse(text);
  // An empty date is refused like a failed parse, since a caller that gets a value must be able to
  // register with it.
  if (!d || d->empty()) {
    message = std::string(kMsgBadOperationDate) + text;
    return std::nullopt;
  }
  message.clear();
  return d;
}

Status register_document_form(data::TableAccess& ta, ProgramState& st, const Clock& clock, const DocumentForm& f,
                              const FiveAmounts& typed, Date data, const std::string& podstawa, OperationRecord& out) {
  DocumentPlace place{
      ta.table(data::baza::kAlias), ta.table(data::obroty::kAlias), ta.folder(), &st, clock.today(), {}, &ta};
  const DocumentInput in{f.shown, data, podstawa};
  Status s;
  switch (f.doc) {
    case DocKind::zw: s = register_zw(place, in, typed, out); break;
    case DocKind::wz: s = register_wz(place, in, out); break;
    case DocKind::bo: s = register_bo(place, in, typed, out); break;
    case DocKind::ot:  // written with its new card (register/new_card.h), never through a document form
      return Status::Error(Cond::invalid_argument, "rejestracja dokumentu", "dokument OT nie ma formularza");
  }
  // This runs after a failed registration too; the status returned is still the registration's
  // own.
  ta.flush_all();
  return s;
}

}  // namespace irv
