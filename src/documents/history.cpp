#include "documents/history.h"

#include <array>

#include "data/schema.h"
#include "valuation/card_journal.h"
#include "valuation/card_table.h"
#include "valuation/formulas.h"

namespace irv {
namespace {

using data::FieldChange;
using data::Record;

struct MoneyF { const char* name; Money OperationRecord::*m; };
struct TextF { const char* name; std::string OperationRecord::*m; };
struct DateF { const char* name; Date OperationRecord::*m; };
struct IntF { const char* name; int OperationRecord::*m; };

constexpr std::array<MoneyF, 24> kMoney = {{
    {"wart_pocz", &OperationRecord::wart_pocz},   {"wart_pdum", &OperationRecord::wart_pdum},
    {"wart_pdnk", &OperationRecord::wart_pdnk},   {"wart_umpo", &OperationRecord::wart_umpo},
    {"wart_umpnk", &OperationRecord::wart_umpnk}, {"z_w", &OperationRecord::z_w},
    {"z_w_pd", &OperationRecord::z_w_pd},         {"z_w_pnk", &OperationRecord::z_w_pnk},
    {"z_u", &OperationRecord::z_u},               {"z_u_nk", &OperationRecord::z_u_nk},
    {"umorz", &OperationRecord::umorz},           {"umorz_nk", &OperationRecord::umorz_nk},
    {"wartosc_bo", &OperationRecord::wartosc_bo}, {"wart_pd_bo", &OperationRecord::wart_pd_bo},
    {"wart_nk_bo", &OperationRecord::wart_nk_bo}, {"umorz_bo", &OperationRecord::umorz_bo},
    {"umorz_bopo", &OperationRecord::umorz_bopo}, {"umorz_bonk", &OperationRecord::umorz_bonk},
    {"wartosc_bk", &OperationRecord::wartosc_bk}, {"wart_pd_bk", &OperationRecord::wart_pd_bk},
    {"wart_nk_bk", &OperationRecord::wart_nk_bk}, {"umorz_bk", &OperationRecord::umorz_bk},
    {"umorz_bkpo", &OperationRecord::umorz_bkpo}, {"umorz_bknk", &OperationRecord::umorz_bknk},
}};
constexpr std::array<TextF, 11> kText = {{
    {"rodzaj", &OperationRecord::rodzaj},       {"user_rej", &OperationRecord::user_rej},
    {"dokument", &OperationRecord::dokument},   {"status", &OperationRecord::status},
    {"dzial", &OperationRecord::dzial},         {"krst", &OperationRecord::krst},
    {"kat_1", &OperationRecord::kat_1},         {"kat_2", &OperationRecord::kat_2},
    {"podstawa1", &OperationRecord::podstawa1}, {"podstawa2", &OperationRecord::podstawa2},
    {"podstawa3", &OperationRecord::podstawa3},
}};
constexpr std::array<DateF, 6> kDates = {{
    {"data", &OperationRecord::data},         {"data_rej", &OperationRecord::data_rej},
    {"start_um", &OperationRecord::start_um}, {"start_ew", &OperationRecord::start_ew},
    {"z_dnia", &OperationRecord::z_dnia},     {"do_dnia", &OperationRecord::do_dnia},
}};
constexpr std::array<IntF, 3> kInts = {{
    {"pozycja", &OperationRecord::pozycja},
    {"miesiac", &OperationRecord::miesiac},
    {"rok", &OperationRecord::rok},
}};

// The fields every kind carries: the card, the dates, the user, the number, the card's values.
OperationRecord common(const Card& c, std::string_view rodzaj, const OperationStamp& st) {
  OperationRecord o;
  o.pozycja = c.pozycja;
  o.rodzaj = std::string(rodzaj);
  o.data = st.data;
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

OperationRecord zw_record(const Card& c, const Period& p, const FiveAmounts& after,
                          std::string_view podstawa2, const OperationStamp& st) {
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

OperationRecord wz_record(const Card& c, const Period& p, std::string_view podstawa3,
                          const OperationStamp& st) {
  OperationRecord o = common(c, kRodzajWZ, st);
  o.wart_pocz = wart_ew(c, p);
  o.wart_pdum = wart_ew2(c, p);
  o.umorz = um_ak(c, p);
  o.podstawa3 = std::string(podstawa3);
  o.do_dnia = st.data;
  return o;
}

OperationRecord bo_record(const Card& c, const FiveAmounts& n, std::string_view podstawa2,
                          const OperationStamp& st) {
  OperationRecord o = common(c, kRodzajBO, st);
  o.wartosc_bo = c.wartosc_bo + c.wartosc_bk;
  o.wart_pd_bo = c.wart_pd_bo + c.wart_pd_bk;
  o.wart_nk_bo = c.wart_nk_bo + c.wart_nk_bk;
  o.umorz_bo = c.umorz_bo + c.umorz_bk;
  o.umorz_bonk = c.umorz_bonk + c.umorz_bknk;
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
  Record r(obroty.layout_ptr());
  Status s;
  auto put = [&](const char* name, const data::FieldValue& v) {
    if (s.ok()) s = r.set(name, v);
  };
  for (const auto& f : kInts) put(f.name, op.*f.m);
  for (const auto& f : kText) put(f.name, op.*f.m);
  for (const auto& f : kDates) put(f.name, op.*f.m);
  for (const auto& f : kMoney) put(f.name, op.*f.m);
  put("stawka", op.stawka);
  if (!s.ok()) return s;
  return obroty.append(r, recno);
}

OperationRecord operation_from_record(const Record& r) {
  const data::RecordLayout& l = r.layout();
  OperationRecord o;
  for (const auto& f : kInts) o.*f.m = static_cast<int>(r.integer(l.find(f.name)));
  for (const auto& f : kText) o.*f.m = r.text(l.find(f.name));
  for (const auto& f : kDates) o.*f.m = r.date(l.find(f.name));
  for (const auto& f : kMoney) o.*f.m = r.money(l.find(f.name));
  o.stawka = r.decimal(l.find("stawka"));
  return o;
}

namespace {
template <class Fn>
Status walk_history(data::DbfTable& obroty, int pozycja, Fn&& fn) {
  Status s = obroty.set_order(data::obroty::kByPozycja);
  if (s.ok()) s = obroty.seek(num_key(pozycja, 6));
  if (!s.ok() || !obroty.found()) return s;
  const int f = obroty.field_index("pozycja");
  // A document whose journal waits is not in the history until it is settled or finished.
  const WaitingDocuments waiting(obroty, kJournalObroty);
  while (!obroty.eof() && obroty.current().integer(f) == pozycja) {
    if (!waiting.appended(obroty.recno(), pozycja)) fn(obroty.current(), obroty.recno());
    if (!(s = obroty.skip(1)).ok()) return s;
  }
  return Status::Ok();
}
}  // namespace

Status read_history(data::DbfTable& obroty, int pozycja, std::vector<OperationRecord>& out) {
  out.clear();
  return walk_history(obroty, pozycja,
                      [&](const Record& r, std::uint32_t) { out.push_back(operation_from_record(r)); });
}

Status read_history_recnos(data::DbfTable& obroty, int pozycja, std::vector<std::uint32_t>& out) {
  out.clear();
  return walk_history(obroty, pozycja, [&](const Record&, std::uint32_t n) { out.push_back(n); });
}

}  // namespace irv
