/*
 * Builds the history record of an operation, stores it and reads a card's records back. The
 * builders only compute a record from the card and the given values; append_operation stores it,
 * and one shared walk finds the records again by position for both read functions. Storing and
 * reading loop over the same field tables, so the two directions cover the same fields. The change
 * amounts in a ZW or BO record are differences, which the registration adds to the card, so their
 * sign and base must stay as they are.
 */
#include "documents/history.h"

#include <array>

#include "data/record_reader.h"
#include "data/schema.h"
#include "valuation/card_journal.h"
#include "valuation/card_table.h"
#include "valuation/formulas.h"

namespace irv {
namespace {

using data::FieldChange;
using data::Record;

using F = data::obroty::Field;
// Pairs a table field with the record member that holds it; the loops reach the member as op.*f.m.
// The three structs below do the same for the other types.
struct MoneyF {
  F f;
  Money OperationRecord::*m;
};
struct TextF {
  F f;
  std::string OperationRecord::*m;
};
struct DateF {
  F f;
  Date OperationRecord::*m;
};
struct IntF {
  F f;
  int OperationRecord::*m;
};

// A new amount needs a row here and a larger array size. Without the row it is neither stored nor
// read back, and a size above the number of rows would leave entries with a null member pointer
// for the loops to follow.
constexpr std::array<MoneyF, 24> kMoney = {{
    {F::wart_pocz, &OperationRecord::wart_pocz},
    {F::wart_pdum, &OperationRecord::wart_pdum},
    {F::wart_pdnk, &OperationRecord::wart_pdnk},
    {F::wart_umpo, &OperationRecord::wart_umpo},
    {F::wart_umpnk, &OperationRecord::wart_umpnk},
    {F::z_w, &OperationRecord::z_w},
    {F::z_w_pd, &OperationRecord::z_w_pd},
    {F::z_w_pnk, &OperationRecord::z_w_pnk},
    {F::z_u, &OperationRecord::z_u},
    {F::z_u_nk, &OperationRecord::z_u_nk},
    {F::umorz, &OperationRecord::umorz},
    {F::umorz_nk, &OperationRecord::umorz_nk},
    {F::wartosc_bo, &OperationRecord::wartosc_bo},
    {F::wart_pd_bo, &OperationRecord::wart_pd_bo},
    {F::wart_nk_bo, &OperationRecord::wart_nk_bo},
    {F::umorz_bo, &OperationRecord::umorz_bo},
    {F::umorz_bopo, &OperationRecord::umorz_bopo},
    {F::umorz_bonk, &OperationRecord::umorz_bonk},
    {F::wartosc_bk, &OperationRecord::wartosc_bk},
    {F::wart_pd_bk, &OperationRecord::wart_pd_bk},
    {F::wart_nk_bk, &OperationRecord::wart_nk_bk},
    {F::umorz_bk, &OperationRecord::umorz_bk},
    {F::umorz_bkpo, &OperationRecord::umorz_bkpo},
    {F::umorz_bknk, &OperationRecord::umorz_bknk},
}};
constexpr std::array<TextF, 11> kText = {{
    {F::rodzaj, &OperationRecord::rodzaj},
    {F::user_rej, &OperationRecord::user_rej},
    {F::dokument, &OperationRecord::dokument},
    {F::status, &OperationRecord::status},
    {F::dzial, &OperationRecord::dzial},
    {F::krst, &OperationRecord::krst},
    {F::kat_1, &OperationRecord::kat_1},
    {F::kat_2, &OperationRecord::kat_2},
    {F::podstawa1, &OperationRecord::podstawa1},
    {F::podstawa2, &OperationRecord::podstawa2},
    {F::podstawa3, &OperationRecord::podstawa3},
}};
constexpr std::array<DateF, 6> kDates = {{
    {F::data, &OperationRecord::data},
    {F::data_rej, &OperationRecord::data_rej},
    {F::start_um, &OperationRecord::start_um},
    {F::start_ew, &OperationRecord::start_ew},
    {F::z_dnia, &OperationRecord::z_dnia},
    {F::do_dnia, &OperationRecord::do_dnia},
}};
constexpr std::array<IntF, 3> kInts = {{
    {F::pozycja, &OperationRecord::pozycja},
    {F::miesiac, &OperationRecord::miesiac},
    {F::rok, &OperationRecord::rok},
}};

// The fields every kind carries: the card, the dates, the user, the number, the card's values.
OperationRecord common(const Card& c, std::string_view rodzaj, const OperationStamp& st) {
  OperationRecord o;
  o.pozycja = c.pozycja;
  o.rodzaj = std::string(rodzaj);
  o.data = st.data;
  // Month and year come from the operation date, not from the day of writing: 2024.05.20
  // registered in June gives 5 and 2024. An empty date gives 0 for both.
  o.miesiac = st.data.empty() ? 0 : st.data.month();
  o.rok = st.data.empty() ? 0 : st.data.year();
  o.data_rej = st.today;
  o.user_rej = st.user;
  o.dokument = st.dokument;
  o.stawka = c.stawka;
  o.status = c.status;
  o.dzial = c.dzial;
  o.krst = c.krst;
  o.start_um = c.start_um;
  o.start_ew = c.start_ew;
  o.kat_1 = c.kat_1;
  o.kat_2 = c.kat_2;
  return o;
}

}  // namespace

std::string kind_text(std::string_view r) {
  if (r == kRodzajPZ) return "zakup";
  if (r == kRodzajPW) return "przyjęcie wewnętrzne";
  if (r == kRodzajMPlus) return "przesunięcie z oddziału";
  if (r == kRodzajZW) return "zmiana wartości środka";
  if (r == kRodzajWZ) return "wycofanie środka";
  if (r == kRodzajBO) return "Korekta bilansu otwarcia";
  return {};
}

// The initial values are copied straight from the card, with no period formula. z_dnia is the
// card's own date here, while a ZW or BO puts the operation date in that field.
OperationRecord ot_record(const Card& c, std::string_view rodzaj, const OperationStamp& st) {
  OperationRecord o = common(c, rodzaj, st);
  o.wart_pocz = c.wart_pocz;
  o.wart_pdum = c.wart_pdum;
  o.wart_pdnk = c.wart_pdnk;
  o.wart_umpo = c.wart_umpo;
  o.wart_umpnk = c.wart_umpnk;
  o.z_dnia = c.z_dnia;
  o.podstawa1 = c.podstawa1;
  return o;
}

// Stores the values before the change and the difference to each new one. With 1000 in the
// register and 1200 typed, wart_pocz is 1000 and z_w is 200; 800 typed gives -200. register_zw
// adds these differences to the card when the date lies in the working month.
OperationRecord zw_record(const Card& c, const Period& p, const FiveAmounts& after, std::string_view podstawa2,
                          const OperationStamp& st) {
  OperationRecord o = common(c, kRodzajZW, st);
  o.wart_pocz = wart_ew(c, p);
  o.wart_pdum = wart_ew2(c, p);
  o.wart_pdnk = wart_ew3(c, p);
  o.umorz = um_ak(c, p);
  o.umorz_nk = um_ak3(c, p);
  o.z_w = after.gross - o.wart_pocz;
  o.z_w_pd = after.depreciable - o.wart_pdum;
  o.z_w_pnk = after.noncost - o.wart_pdnk;
  o.z_u = after.write_off - o.umorz;
  o.z_u_nk = after.write_off_nk - o.umorz_nk;
  o.podstawa2 = std::string(podstawa2);
  o.z_dnia = st.data;
  return o;
}

// Records no changes, only the values at withdrawal. do_dnia is the date register_wz copies to the
// card, and a card that has it filled is refused further ZW and WZ documents.
OperationRecord wz_record(const Card& c, const Period& p, std::string_view podstawa3, const OperationStamp& st) {
  OperationRecord o = common(c, kRodzajWZ, st);
  o.wart_pocz = wart_ew(c, p);
  o.wart_pdum = wart_ew2(c, p);
  o.umorz = um_ak(c, p);
  o.podstawa3 = std::string(podstawa3);
  o.do_dnia = st.data;
  return o;
}

// The correction is measured from the balance already corrected, not from the original one. With a
// balance of 1000, a correction of 200 and 1500 typed, wartosc_bo is 1200 and wartosc_bk is 300;
// register_bo adds the 300 to the card's 200, and 1000 + 500 gives the 1500 typed.
OperationRecord bo_record(const Card& c, const FiveAmounts& n, std::string_view podstawa2, const OperationStamp& st) {
  OperationRecord o = common(c, kRodzajBO, st);
  o.wartosc_bo = c.wartosc_bo + c.wartosc_bk;
  o.wart_pd_bo = c.wart_pd_bo + c.wart_pd_bk;
  o.wart_nk_bo = c.wart_nk_bo + c.wart_nk_bk;
  o.umorz_bo = c.umorz_bo + c.umorz_bk;
  o.umorz_bonk = c.umorz_bonk + c.umorz_bknk;
  // Derived, not typed: 300 in umorz_bo with 100 in umorz_bonk leaves 200. umorz_bkpo follows the
  // same rule, so in both groups the two parts add up to the total.
  o.umorz_bopo = o.umorz_bo - o.umorz_bonk;
  o.wartosc_bk = n.gross - o.wartosc_bo;
  o.wart_pd_bk = n.depreciable - o.wart_pd_bo;
  o.wart_nk_bk = n.noncost - o.wart_nk_bo;
  o.umorz_bk = n.write_off - o.umorz_bo;
  o.umorz_bknk = n.write_off_nk - o.umorz_bonk;
  o.umorz_bkpo = o.umorz_bk - o.umorz_bknk;
  o.podstawa2 = std::string(podstawa2);
  o.z_dnia = st.data;
  return o;
}

Status append_operation(data::DbfTable& obroty, const OperationRecord& op, std::uint32_t* recno) {
  const data::ObrotyReader rd(obroty.layout());
  if (!rd.ok().ok()) return rd.ok();
  Record r(obroty.layout_ptr());
  Status s;
  // The first failure sticks and the remaining fields are skipped, so a record that could not be
  // filled completely is never appended.
  auto put = [&](F f, const data::FieldValue& v) {
    if (s.ok()) s = rd.set(r, f, v);
  };
  for (const auto& f : kInts) put(f.f, op.*f.m);
  for (const auto& f : kText) put(f.f, op.*f.m);
  for (const auto& f : kDates) put(f.f, op.*f.m);
  for (const auto& f : kMoney) put(f.f, op.*f.m);
  // The rate is the one Decimal field and has no table, so it is handled by hand here and again in
  // operation_from.
  put(F::stawka, op.stawka);
  if (!s.ok()) return s;
  return obroty.append(r, recno);
}

namespace {
OperationRecord operation_from(const data::ObrotyReader& rd, std::string_view bytes) {
  OperationRecord o;
  for (const auto& f : kInts) o.*f.m = rd.number(bytes, f.f);
  for (const auto& f : kText) o.*f.m = rd.text(bytes, f.f);
  for (const auto& f : kDates) o.*f.m = rd.date(bytes, f.f);
  for (const auto& f : kMoney) o.*f.m = rd.money(bytes, f.f);
  o.stawka = rd.decimal(bytes, F::stawka);
  return o;
}

// Calls fn for each history record of the card, passing bytes that belong to the current record,
// so fn must copy what it wants to keep. It leaves the table in the order by position.
template <class Fn>
Status walk_history(data::DbfTable& obroty, int pozycja, Fn&& fn) {
  const data::ObrotyReader rd(obroty.layout());
  if (!rd.ok().ok()) return rd.ok();
  Status s = obroty.set_order(data::obroty::kByPozycja);
  if (s.ok()) s = obroty.seek(num_key(pozycja, 6));
  // A card without records is not an error: the seek succeeds, nothing is found, and the caller
  // gets an OK status with an empty list.
  if (!s.ok() || !obroty.found()) return s;
  // A document whose journal waits is not in the history until it is settled or finished.
  const WaitingDocuments waiting(obroty, kJournalObroty, pozycja);
  // The order keeps a card's records together, so the walk ends at the first one with another
  // position.
  while (!obroty.eof() && rd.integer(obroty.current().bytes(), F::pozycja) == pozycja) {
    if (!waiting.appended(obroty.recno(), pozycja)) fn(rd, obroty.current().bytes(), obroty.recno());
    if (!(s = obroty.skip(1)).ok()) return s;
  }
  return Status::Ok();
}
}  // namespace

// A layout the reader does not accept gives a default record, the same as an empty one; no status
// tells them apart.
OperationRecord operation_from_record(const Record& r) {
  const data::ObrotyReader rd(r.layout());
  return rd.ok().ok() ? operation_from(rd, r.bytes()) : OperationRecord{};
}

// The list is emptied first, but a failure midway leaves the records read so far in it, so check
// the status before using it.
Status read_history(data::DbfTable& obroty, int pozycja, std::vector<OperationRecord>& out) {
  out.clear();
  return walk_history(obroty, pozycja, [&](const data::ObrotyReader& rd, std::string_view bytes, std::uint32_t) {
    out.push_back(operation_from(rd, bytes));
  });
}

Status read_history_recnos(data::DbfTable& obroty, int pozycja, std::vector<std::uint32_t>& out) {
  out.clear();
  return walk_history(obroty, pozycja,
                      [&](const data::ObrotyReader&, std::string_view, std::uint32_t n) { out.push_back(n); });
}

}  // namespace irv
