/*
 * Takes a new fixed-asset card from its default values to its stored records. The form's data
 * passes check_new_card, then confirm_new_card, then save_new_card; the save repeats neither of
 * the first two, so the caller must keep that order. Saving takes a lock in the table folder,
 * picks the next position, appends the card to BAZA, draws its OT number and appends the matching
 * operation to OBROTY.
 */
#include "register/new_card.h"

#include <algorithm>

#include "common/codepage.h"
#include "common/file_lock.h"
#include "common/format.h"
#include "common/paths.h"
#include "data/database.h"
#include "data/schema.h"
#include "documents/document_checks.h"
#include "documents/history.h"
#include "documents/numbering.h"
#include "register/main_register.h"
#include "register/table_read.h"

namespace irv::reg {

// December rolls over, so 2024-12-15 gives month 1 of 2025. An empty date gives year 0, which
// check_new_card refuses as a start year.
MonthYear month_after(Date d) {
  if (d.empty()) return {1, 0};
  return d.month() == 12 ? MonthYear{1, d.year() + 1} : MonthYear{d.month() + 1, d.year()};
}

NewCard new_card_defaults(Date today) {
  NewCard c;
  c.rok_prod = today.year();
  c.data_operacji = today;
  c.z_dnia = today;
  const MonthYear m = month_after(today);
  c.start_miesiac = m.miesiac;
  c.start_rok = m.rok;
  return c;
}

// Any kind other than PW and MM+ gets the purchase caption.
const char* kind_caption(const std::string& rodzaj) {
  if (rodzaj == kRodzajPW) return "PW - przyjęcie wewnętrzne";
  if (rodzaj == kRodzajMPlus) return "MM+ przyjęcie z oddziału";
  return "PZ - zakup";
}

// Returns the first fault found, in the order year, name, KRST, department. The card is changed
// too: once the year passes, a month outside 1 to 12 is pulled to the nearest end, so 0 becomes 1
// and 13 becomes 12. save_new_card builds a date from that month.
NewCardFault check_new_card(NewCard& c) {
  if (c.start_rok < 1958 || c.start_rok > 2050) return NewCardFault::start_year;
  c.start_miesiac = std::clamp(c.start_miesiac, 1, 12);
  if (trim(c.nazwa).empty()) return NewCardFault::name;
  if (trim(c.krst).empty()) return NewCardFault::krst;
  if (trim(c.dzial).empty()) return NewCardFault::dzial;
  return NewCardFault::none;
}

const char* fault_text(NewCardFault f) {
  switch (f) {
    case NewCardFault::start_year: return "Popraw rok początku umorzeń...";
    case NewCardFault::name: return "Podaj nazwę...";
    case NewCardFault::krst: return "Podaj kod klasyfikacji KRST...";
    case NewCardFault::dzial: return "Podaj kod działu...";
    case NewCardFault::none: break;
  }
  return "";
}

std::string negative_values_question(const NewCard& c) {
  std::string lines = negative_lines({{"Wartość początkowa", c.wart_pocz},
                                      {"Podlega umorzeniu", c.wart_pdum},
                                      {"Podlega umorzeniu - w tym um.niekoszt.", c.wart_pdnk},
                                      {"Umorzenia początk.", c.wart_umpo},
                                      {"Umorzenia początk. - w tym um.niekoszt.", c.wart_umpnk}});
  // The rate is a percentage and not an amount of money, so its line is added separately from the
  // list above.
  if (c.stawka < Decimal(0, 2)) lines += "Stawka am.: " + format_decimal(c.stawka) + " %\n";
  return lines.empty() ? std::string() : negative_question(lines, "Zapisać środek trwały");
}

// The month question comes only after the negative values, if there are any, were accepted; a
// refusal of either one stops the save.
bool confirm_new_card(Prompts& prompts, const NewCard& c, int mm_miesiac, int mm_rok) {
  const std::string q = negative_values_question(c);
  if (!q.empty() && !prompts.question(q, kTitleNegative, false, Icon::exclamation)) return false;
  const std::string m = acceptance_month_question(c.data_operacji, Date::ymd(c.start_rok, c.start_miesiac, 1), c.z_dnia,
                                                  mm_miesiac, mm_rok);
  return m.empty() || prompts.question(m, kTitleOutsideMonth, false, Icon::exclamation);
}

// Answers 0 when no number can be given, which save_new_card turns into an error. BAZA's place is
// kept for the caller.
int next_position(data::TableAccess& ta) {
  if (!ta.used(data::baza::kAlias)) return 0;
  data::KeepPlace keep(ta, data::baza::kAlias);
  if (!ta.set_order(data::baza::kByPozycja, data::baza::kAlias) || !ta.go_bottom(data::baza::kAlias)) return 0;
  if (ta.eof(data::baza::kAlias)) return static_cast<int>(ta.reccount(data::baza::kAlias)) + 1 + 1;
  const auto poz = field_int(ta.table(data::baza::kAlias)->current(), "pozycja");
  // The larger of the last position and its record number is taken: position 120 in record 135
  // gives 136, position 140 in record 135 gives 141.
  return static_cast<int>(std::max<std::int64_t>(poz, ta.recno(data::baza::kAlias))) + 1;
}

// Once the card is appended, `out` holds its position and record even if a later step fails, and
// the card then stays in BAZA.
Status save_new_card(data::TableAccess& ta, ProgramState& st, const Clock& clock, const NewCard& c, SavedCard& out,
                     int timeout_ms) {
  out = {};
  if (!ta.used(data::baza::kAlias) || !ta.used(data::obroty::kAlias)) {
    return Status::Error(Cond::not_found, "zapis nowego środka trwałego", "tabele nie są otwarte");
  }
  // The lock must come before next_position: two stations reading the same last card would
  // otherwise give out the same position.
  FileLock lock;
  Status s = FileLock::lock_for(path_join(ta.folder(), kNewCardLock), timeout_ms, lock);
  if (!s.ok()) return s;

  const Date today = clock.today();
  const Date start_um = Date::ymd(c.start_rok, c.start_miesiac, 1);
  // Both start dates are stored as the first of a month: an operation on 2024-03-17 gives
  // 2024-03-01 here.
  const Date start_ew = c.data_operacji.first_of_month();
  const int pozycja = next_position(ta);
  if (pozycja <= 0) return Status::Error(Cond::io_error, "zapis nowego środka trwałego", "brak numeru pozycji");
  const bool appended = ta.append(
      {{"pozycja", pozycja},         {"data_rej", today},        {"time_rej", clock.now()},  {"user_rej", st.has_user},
       {"nazwa", c.nazwa},           {"opis_1", c.opis_1},       {"opis_2", c.opis_2},       {"krst", c.krst},
       {"dzial", c.dzial},           {"konto", c.konto},         {"stawka", c.stawka},       {"numer", c.numer},
       {"producent", c.producent},   {"rok_prod", c.rok_prod},   {"wart_pocz", c.wart_pocz}, {"z_dnia", c.z_dnia},
       {"podstawa1", c.podstawa1},   {"wart_pdum", c.wart_pdum}, {"wart_pdnk", c.wart_pdnk}, {"wart_umpo", c.wart_umpo},
       {"wart_umpnk", c.wart_umpnk}, {"start_um", start_um},     {"start_ew", start_ew},     {"status", c.status},
       {"kat_1", c.kat_1},           {"kat_2", c.kat_2},         {"uwagi_1", c.uwagi_1},     {"uwagi_2", c.uwagi_2}},
      data::baza::kAlias);
  if (!appended) return Status::Error(Cond::io_error, "dopisanie karty do BAZA", "karta nie została zapisana");
  out.pozycja = pozycja;
  out.rekord = ta.recno(data::baza::kAlias);
  // The card is read back from the appended record, so the operation below is built from what the
  // table holds.
  const Card card = CardReader().card(ta.table(data::baza::kAlias)->current());

  // Drawn only after the card is stored, so a failed append uses up no OT number.
  s = draw_number(ta.folder(), DocKind::ot, st, today, out.dokument);
  if (!s.ok()) {
    ta.flush_all();
    return s;
  }
  OperationStamp stamp{c.data_operacji, today, st.has_user, out.dokument};
  OperationRecord op = ot_record(card, c.rodzaj, stamp);
  op.pozycja = pozycja;
  {
    data::KeepPlace keep(ta, data::obroty::kAlias);
    s = append_operation(*ta.table(data::obroty::kAlias), op);
  }
  // A failed history record is reported but does not return here: the flush and the move to the
  // new card still follow, and the caller gets the error at the end.
  if (!s.ok())
    (void)ta.report(s, data::OpKind::append, data::table_file_name(data::obroty::kName), "append_operation",
                    "save_new_card", __LINE__);
  ta.flush_all();
  (void)ta.set_order(data::baza::kByPozycja, data::baza::kAlias);
  (void)ta.go(out.rekord, data::baza::kAlias);
  return s;
}

}  // namespace irv::reg
