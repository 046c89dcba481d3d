/*
 * Reads classification entries into KrstEntry values and writes typed ones back. CodeDict does the
 * walking and look-up, while save() writes through ta_ on the same table, so the look-up and the
 * writes share its position and order.
 */
#include "register/krst_dict.h"

#include "common/codepage.h"
#include "data/schema.h"
#include "common/helpers.h"

namespace irv::reg {

namespace {
constexpr const char* kAlias = data::krst::kAlias;

KrstEntry read_entry(const data::Record& r, std::uint32_t recno) {
  KrstEntry e;
  e.krst = field_text(r, "krst");
  e.nazwa = field_text(r, "nazwa");
  e.stawka = field_decimal(r, "stawka");
  e.wskaznik = field_decimal(r, "wskaznik");
  e.konto = field_text(r, "konto");
  e.konto_k = field_text(r, "konto_k");
  e.konto_nk = field_text(r, "konto_nk");
  e.rekord = recno;
  return e;
}
}  // namespace

std::string plain_upper(const std::string& utf8) {
  return cp1250_to_utf8(upper_cp1250(cnv_pl(utf8_to_cp1250(utf8), "W", "N")));
}

std::vector<KrstEntry> KrstDict::entries() {
  std::vector<KrstEntry> out;
  dict_.each([&out](const data::Record& r, std::uint32_t rekord) { out.push_back(read_entry(r, rekord)); });
  return out;
}

KrstEntry KrstDict::entry(std::uint32_t rekord) {
  data::Record r;
  // The empty entry carries `rekord` 0, so a caller can tell it from a stored one.
  return dict_.read(rekord, r) ? read_entry(r, rekord) : KrstEntry{};
}

std::uint32_t KrstDict::save(const KrstEntry& typed) {
  if (!ta_.used(kAlias)) return 0;
  const std::string code = trim(typed.krst);
  // The code is looked up in the code order; the grid keeps the order it had.
  std::uint32_t target = dict_.find(code);
  if (target != 0 && !ta_.go(target, kAlias)) return 0;
  // The typed code alone picks the record and typed.rekord is not consulted: changing "803" to an
  // unused "804" appends a new entry, and "803" stays.
  if (target == 0) {
    if (!ta_.append({{"krst", code}}, kAlias)) return 0;
    target = ta_.recno(kAlias);
  }
  // This fills the current record, either the one found or the one just appended with nothing but
  // its code.
  const bool ok = ta_.replace({{"krst", code},
                               {"nazwa", plain_upper(typed.nazwa)},
                               {"stawka", typed.stawka},
                               {"wskaznik", typed.wskaznik},
                               {"konto", typed.konto},
                               {"konto_k", typed.konto_k},
                               {"konto_nk", typed.konto_nk}},
                              kAlias);
  return ok ? target : 0;
}

}  // namespace irv::reg
