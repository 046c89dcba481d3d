/*
 * Turns one BAZA card into what its window displays and writes January corrections back to it.
 * open() fills the texts once, while activate() re-reads the card and derives the history date,
 * the kind and the value block from it, so values() and bo_allowed() follow the latest activation.
 * The free functions tie each unlockable field to its cell in the block and to its starting
 * amount. Reads and writes go through rekord_, and BAZA's current record is moved there first. A
 * write refreshes the card but not the block, which changes at the next activate().
 */
#include "register/card_window.h"

#include <optional>
#include <vector>

#include "common/codepage.h"
#include "common/format.h"
#include "data/code_names.h"
#include "data/schema.h"
#include "documents/history.h"
#include "register/table_read.h"
#include "valuation/card_table.h"
#include "valuation/formulas.h"
#include "valuation/period.h"
#include "valuation/working_month.h"

namespace irv::reg {

// Two rows share the caption "- w tym um.niekoszt.", so a caption cannot identify its row. The
// switch has no default, which lets a compiler warn about an enumerator left out.
const char* value_row_caption(ValueRow r) {
  switch (r) {
    case ValueRow::value: return "Wartość początkowa";
    case ValueRow::depreciable: return "Podlega umorzeniu";
    case ValueRow::noncost: return "- w tym um.niekoszt.";
    case ValueRow::write_off: return "Umorzenia początk.";
    case ValueRow::write_off_nk: return "- w tym um.niekoszt.";
  }
  return "";
}

const char* value_col_heading(ValueCol c) {
  switch (c) {
    case ValueCol::source: return "Wg dok.źródłowego";
    case ValueCol::opening: return "Stan pocz.roku (BO)";
    case ValueCol::changes: return "Zmiany wart.w roku";
    case ValueCol::year_write_offs: return "Umorzenia w roku";
    case ValueCol::current: return "Wartość aktualna";
  }
  return "";
}

// Fills 22 of the 25 cells. The three not put stay empty optionals, which differ from a stored
// zero amount.
ValueBlock value_block(const Card& c, const ProgramState& st) {
  const Period p = period_of(st);
  ValueBlock b;
  // The enumerators serve as array indexes, so their order and number must stay in step with
  // kValueRows and kValueCols.
  auto put = [&](ValueRow r, ValueCol col, Money m) { b.cell[static_cast<int>(r)][static_cast<int>(col)] = m; };
  put(ValueRow::value, ValueCol::source, c.wart_pocz);
  put(ValueRow::depreciable, ValueCol::source, c.wart_pdum);
  put(ValueRow::noncost, ValueCol::source, c.wart_pdnk);
  put(ValueRow::write_off, ValueCol::source, c.wart_umpo);
  put(ValueRow::write_off_nk, ValueCol::source, c.wart_umpnk);
  // The opening write-off is shown split: its cost part (umorz_bopo, kept by the year closing
  // and the correction documents as umorz_bo - umorz_bonk) above its non-cost part.
  put(ValueRow::value, ValueCol::opening, c.wartosc_bo + c.wartosc_bk);
  // Each opening cell is the opening field plus its correction: wart_pd_bo 1000 and wart_pd_bk 200
  // show 1200.
  put(ValueRow::depreciable, ValueCol::opening, c.wart_pd_bo + c.wart_pd_bk);
  put(ValueRow::noncost, ValueCol::opening, c.wart_nk_bo + c.wart_nk_bk);
  put(ValueRow::write_off, ValueCol::opening, c.umorz_bopo + c.umorz_bkpo);
  put(ValueRow::write_off_nk, ValueCol::opening, c.umorz_bonk + c.umorz_bknk);
  put(ValueRow::value, ValueCol::changes, c.z_wartosc);
  put(ValueRow::depreciable, ValueCol::changes, c.z_wart_pd);
  put(ValueRow::noncost, ValueCol::changes, c.z_wart_pnk);
  put(ValueRow::write_off, ValueCol::changes, c.z_umorz);
  put(ValueRow::write_off_nk, ValueCol::changes, c.z_umorz_nk);
  put(ValueRow::write_off, ValueCol::year_write_offs, c.umorz);
  put(ValueRow::write_off_nk, ValueCol::year_write_offs, c.umorz_nk);
  // This column is calculated by the valuation formulas for period p, not read from a single
  // field, so it depends on the state as well as on the card.
  put(ValueRow::value, ValueCol::current, wart_ew(c, p));
  put(ValueRow::depreciable, ValueCol::current, wart_ew2(c, p));
  put(ValueRow::noncost, ValueCol::current, wart_ew3(c, p));
  put(ValueRow::write_off, ValueCol::current, um_ak(c, p));
  put(ValueRow::write_off_nk, ValueCol::current, um_ak3(c, p));
  b.pozostala = remaining_value(c, p);
  return b;
}

// Codes are compared whole, so one with extra spaces gets the empty label.
std::string kind_label(const std::string& rodzaj) {
  if (rodzaj == kRodzajPZ) return "PZ - zakup";
  if (rodzaj == kRodzajPW) return "PW - przyjęcie wewnętrzne";
  if (rodzaj == "MM" || rodzaj == kRodzajMPlus) return "MM - przyjęcie z oddziału";
  return {};
}

// Together with unlock_col this must name the cell where value_block puts the same field:
// wart_pd_bo gives depreciable and opening.
ValueRow unlock_row(Unlockable u) {
  switch (u) {
    case Unlockable::wart_umpo: return ValueRow::write_off;
    case Unlockable::wart_umpnk: return ValueRow::write_off_nk;
    case Unlockable::wartosc_bo: return ValueRow::value;
    case Unlockable::wart_pd_bo: return ValueRow::depreciable;
    case Unlockable::wart_nk_bo: return ValueRow::noncost;
  }
  return ValueRow::value;
}

ValueCol unlock_col(Unlockable u) {
  return u == Unlockable::wart_umpo || u == Unlockable::wart_umpnk ? ValueCol::source : ValueCol::opening;
}

// For the three opening values this is the field without its correction: with wartosc_bo 1000 and
// wartosc_bk 50 it gives 1000, while the cell shows 1050.
Money unlock_value(const Card& c, Unlockable u) {
  switch (u) {
    case Unlockable::wart_umpo: return c.wart_umpo;
    case Unlockable::wart_umpnk: return c.wart_umpnk;
    case Unlockable::wartosc_bo: return c.wartosc_bo;
    case Unlockable::wart_pd_bo: return c.wart_pd_bo;
    case Unlockable::wart_nk_bo: return c.wart_nk_bo;
  }
  return {};
}

// Only references to the tables and the state are kept, so both must outlive the window. Nothing
// is read until open() or activate().
CardWindow::CardWindow(data::TableAccess& ta, ProgramState& st, std::uint32_t rekord, EmployeeName employee)
    : ta_(ta), st_(st), rekord_(rekord), employee_(std::move(employee)) {}

// Leaves BAZA standing on the card. On failure card_ keeps its former contents.
bool CardWindow::read_card() {
  if (rekord_ == 0 || !ta_.go(rekord_, data::baza::kAlias)) return false;
  data::DbfTable* baza = ta_.table(data::baza::kAlias);
  const CardBinding binding(baza->layout());
  card_ = binding.load(baza->current());
  return true;
}

// Codes without a dictionary entry get an empty description. The value block is not built here.
bool CardWindow::open() {
  if (!read_card()) return false;
  const Card& c = card_;
  CardTexts t;
  t.pozycja = std::to_string(c.pozycja);
  t.nazwa = c.nazwa;
  t.opis_1 = c.opis_1;
  t.opis_2 = c.opis_2;
  t.numer = c.numer;
  t.producent = c.producent;
  t.rok_prod = std::to_string(c.rok_prod);
  t.status = c.status;
  t.krst = c.krst;
  t.krst_opis = data::krst_name(ta_, c.krst).value_or("");
  t.konto = c.konto;
  t.dzial = c.dzial;
  t.dzial_opis = data::dzial_name(ta_, c.dzial).value_or("");
  t.stawka = format_decimal(c.stawka);
  t.start_ew = format_date(c.start_ew);
  t.start_um = format_date(c.start_um);
  t.podstawa1 = trim(c.podstawa1);
  t.z_dnia = format_date(c.z_dnia);
  t.do_dnia = format_date(c.do_dnia);
  t.podstawa3 = trim(c.podstawa3);
  t.data_wyd = format_date(c.data_wyd);
  t.lent = !c.data_wyd.empty();
  t.pracownik = c.pracownik == 0 ? std::string() : std::to_string(c.pracownik);
  // Code 0 means no employee, and calling an empty std::function would throw, hence both tests.
  t.pracownik_opis = c.pracownik != 0 && employee_ ? employee_(c.pracownik) : std::string();
  texts_ = std::move(t);
  return true;
}

// The date and kind are cleared first, so a card with no readable history does not keep those of
// an earlier activation.
bool CardWindow::activate() {
  if (!read_card()) return false;
  operation_date_.clear();
  kind_.clear();
  if (data::DbfTable* obr = ta_.table(data::obroty::kAlias)) {
    data::KeepPlace keep(ta_, data::obroty::kAlias);
    std::vector<OperationRecord> history;
    if (read_history(*obr, card_.pozycja, history).ok() && !history.empty()) {
      operation_date_ = format_date(history.front().data);
      kind_ = kind_label(history.front().rodzaj);
    }
  }
  values_ = value_block(card_, st_);
  // The window's activation has the last word on where BAZA stands.
  (void)ta_.go(rekord_, data::baza::kAlias);
  return true;
}

bool CardWindow::may_unlock() const { return st_.has_status.find('O') != std::string::npos && st_.mm_miesiac == 1; }

// The refusal text is set before anything can fail, so every false return has a message. It also
// remains after a successful save, so it has meaning only after false.
bool CardWindow::write_unlocked(Unlockable u, Money value) {
  unlocked_refusal_ = kMsgUnlockedNotSaved;
  // The opening values may be typed only while January is the working month: another station may
  // have registered it since this one read it, and January's write-offs were booked from them.
  std::optional<WorkingMonth> moved;
  if (!follow_working_month(ta_.folder(), st_, moved).ok()) return false;
  if (moved) {
    unlocked_refusal_ = month_moved_message(*moved, "wartość nie została zapisana na karcie",
                                            "Wartości otwarcia można zmieniać tylko w styczniu.");
    return false;
  }
  if (!ta_.go(rekord_, data::baza::kAlias)) return false;
  std::vector<data::FieldChange> changes;
  switch (u) {
    case Unlockable::wart_umpo: changes = {{"wart_umpo", value}}; break;
    case Unlockable::wart_umpnk: changes = {{"wart_umpnk", value}}; break;
    // The correction is zeroed in the same replace, so the cell then equals the typed amount: 1000
    // with correction 50 showed 1050, and typing 1200 stores 1200 and 0, not a total of 1250.
    case Unlockable::wartosc_bo: changes = {{"wartosc_bo", value}, {"wartosc_bk", Money()}}; break;
    case Unlockable::wart_pd_bo: changes = {{"wart_pd_bo", value}, {"wart_pd_bk", Money()}}; break;
    case Unlockable::wart_nk_bo: changes = {{"wart_nk_bo", value}, {"wart_nk_bk", Money()}}; break;
  }
  const bool saved = ta_.replace(changes, data::baza::kAlias);
  ta_.flush_all();
  // Reloads card_ so that it matches the record just written; values_ still holds the earlier
  // block.
  if (saved) (void)read_card();
  return saved;
}

// Zero and negative remaining values both allow the correction; 0.01 does not.
bool CardWindow::bo_allowed() const { return !(values_.pozostala > Money()); }

}  // namespace irv::reg
