/*
 * Reads departments into Dzial values and writes typed ones back with their audit fields. Walking,
 * look-up and single reads go through CodeDict, while save() moves, appends and replaces through
 * ta_ on the same table, so both share its current record. `rekord` links the two directions:
 * reading fills it, and a correction hands it back to save().
 */
#include "register/dzialy_dict.h"

#include "common/codepage.h"
#include "data/schema.h"
#include "register/krst_dict.h"

namespace irv::reg {

namespace {
constexpr const char* kAlias = data::dzialy::kAlias;

Dzial read_entry(const data::Record& r, std::uint32_t recno) {
  Dzial d;
  d.kod = field_text(r, "kod");
  d.nazwa = field_text(r, "nazwa");
  d.nazwa_1 = field_text(r, "nazwa_1");
  d.nazwa_2 = field_text(r, "nazwa_2");
  d.konto_k = field_text(r, "konto_k");
  d.konto_nk = field_text(r, "konto_nk");
  d.data_rej = field_date(r, "data_rej");
  // A negative index means the table has no such field; the member then keeps its default value.
  const int tr = r.layout().find("time_rej");
  const int tu = r.layout().find("time_upd");
  if (tr >= 0) d.time_rej = r.datetime(tr);
  if (tu >= 0) d.time_upd = r.datetime(tu);
  d.user_rej = field_text(r, "user_rej");
  d.user_upd = field_text(r, "user_upd");
  d.rekord = recno;
  return d;
}
}  // namespace

std::vector<Dzial> DzialyDict::entries() {
  std::vector<Dzial> out;
  dict_.each([&out](const data::Record& r, std::uint32_t rekord) { out.push_back(read_entry(r, rekord)); });
  return out;
}

Dzial DzialyDict::entry(std::uint32_t rekord) {
  data::Record r;
  // An unreadable record gives a Dzial whose `rekord` is 0, which save() does not accept as the
  // department to rename.
  return dict_.read(rekord, r) ? read_entry(r, rekord) : Dzial{};
}

std::uint32_t DzialyDict::save(char mode, const Dzial& typed) {
  if (!ta_.used(kAlias)) return 0;
  const std::string code = trim(typed.kod);
  std::uint32_t target = dict_.find(code);
  // One clock reading serves the whole save, so a new department's creation and update times are
  // equal.
  const DateTime now = clock_.now();
  if (target != 0) {
    if (!ta_.go(target, kAlias)) return 0;
  } else if (mode == 'N') {
    if (!ta_.append({{"kod", code},
                     {"data_rej", now.date()},
                     {"time_rej", now},
                     {"user_rej", st_.has_user}},
                    kAlias)) {
      return 0;
    }
    target = ta_.recno(kAlias);
  } else {
    // A correction to a code nobody has: the department corrected takes it.
    if (typed.rekord == 0 || !ta_.go(typed.rekord, kAlias)) return 0;
    target = typed.rekord;
  }
  ta_.flush_all();
  // The current record is `target` by now, whichever branch ran. Only the short name is made plain
  // and upper case; the longer names and the accounts are stored as typed.
  const bool ok = ta_.replace({{"kod", code},
                               {"time_upd", now},
                               {"user_upd", st_.has_user},
                               {"nazwa", plain_upper(typed.nazwa)},
                               {"nazwa_1", typed.nazwa_1},
                               {"nazwa_2", typed.nazwa_2},
                               {"konto_k", typed.konto_k},
                               {"konto_nk", typed.konto_nk}},
                              kAlias);
  return ok ? target : 0;
}

}  // namespace irv::reg
