#include "register/dzialy_dict.h"

#include "common/codepage.h"
#include "data/schema.h"
#include "register/krst_dict.h"

namespace irv::reg {

namespace {
constexpr const char* kAlias = data::dzialy::kAlias;
constexpr int kCodeWidth = 4;

Dzial read_entry(const data::Record& r, std::uint32_t recno) {
  Dzial d;
  d.kod = field_text(r, "kod");
  d.nazwa = field_text(r, "nazwa");
  d.nazwa_1 = field_text(r, "nazwa_1");
  d.nazwa_2 = field_text(r, "nazwa_2");
  d.konto_k = field_text(r, "konto_k");
  d.konto_nk = field_text(r, "konto_nk");
  d.data_rej = field_date(r, "data_rej");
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

void DzialyDict::open(bool selection) {
  return_to_ = ta_.eof(data::baza::kAlias) ? 0 : ta_.recno(data::baza::kAlias);
  if (!selection) return;
  if (ta_.set_order(kTagDzialy1, kAlias) && ta_.go_top(kAlias) && !ta_.eof(kAlias) &&
      trim(field_text(ta_.table(kAlias)->current(), "kod")).empty()) {
    (void)ta_.delete_current(kAlias);
  }
  (void)ta_.set_order(kTagDzialy2, kAlias);
  (void)ta_.go_top(kAlias);
}

void DzialyDict::close() {
  if (return_to_ != 0) (void)ta_.go(return_to_, data::baza::kAlias);
}

std::vector<Dzial> DzialyDict::entries() {
  std::vector<Dzial> out;
  data::DbfTable* t = ta_.table(kAlias);
  if (t == nullptr) return out;
  const std::uint32_t keep = ta_.eof(kAlias) ? 0 : ta_.recno(kAlias);
  if (!ta_.go_top(kAlias)) return out;
  while (!ta_.eof(kAlias)) {
    out.push_back(read_entry(t->current(), ta_.recno(kAlias)));
    if (!ta_.skip(1, kAlias)) break;
  }
  if (keep != 0) (void)ta_.go(keep, kAlias);
  return out;
}

Dzial DzialyDict::entry(std::uint32_t rekord) {
  data::DbfTable* t = ta_.table(kAlias);
  data::Record r;
  if (t == nullptr || rekord == 0 || !t->read(rekord, r).ok()) return {};
  return read_entry(r, rekord);
}

void DzialyDict::select(std::uint32_t rekord) {
  if (rekord != 0) (void)ta_.go(rekord, kAlias);
}

void DzialyDict::set_sort(int tag) {
  if (tag == kTagDzialy1 || tag == kTagDzialy2) (void)ta_.set_order(tag, kAlias);
}

std::vector<DictCard> DzialyDict::cards(const std::string& code) {
  return cards_with(ta_, 3, "dzial", kCodeWidth, code);
}

std::uint32_t DzialyDict::save(char mode, const Dzial& typed) {
  if (!ta_.used(kAlias)) return 0;
  const std::string code = trim(typed.kod);
  std::uint32_t target = 0;
  const int order = ta_.order(kAlias);
  if (ta_.set_order(kTagDzialy1, kAlias) && ta_.seek_bytes(padded_key(code, kCodeWidth), kAlias)) {
    target = ta_.recno(kAlias);
  }
  (void)ta_.set_order(order, kAlias);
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

bool DzialyDict::remove(std::uint32_t rekord) {
  if (rekord == 0 || !ta_.go(rekord, kAlias)) return false;
  const bool ok = ta_.delete_current(kAlias);
  if (ok) (void)ta_.skip(1, kAlias);
  return ok;
}

}  // namespace irv::reg
