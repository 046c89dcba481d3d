#include "register/krst_dict.h"

#include "common/codepage.h"
#include "data/schema.h"
#include "common/helpers.h"

namespace irv::reg {

namespace {
constexpr const char* kAlias = data::krst::kAlias;
constexpr int kCodeWidth = 11;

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

void KrstDict::open(bool selection) {
  return_to_ = ta_.eof(data::baza::kAlias) ? 0 : ta_.recno(data::baza::kAlias);
  if (!selection) return;
  if (ta_.set_order(kTagKrst1, kAlias) && ta_.go_top(kAlias) && !ta_.eof(kAlias) &&
      trim(field_text(ta_.table(kAlias)->current(), "krst")).empty()) {
    (void)ta_.delete_current(kAlias);
  }
  (void)ta_.set_order(kTagKrst2, kAlias);
  (void)ta_.go_top(kAlias);
}

void KrstDict::close() {
  if (return_to_ != 0) (void)ta_.go(return_to_, data::baza::kAlias);
}

std::vector<KrstEntry> KrstDict::entries() {
  std::vector<KrstEntry> out;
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

KrstEntry KrstDict::entry(std::uint32_t rekord) {
  data::DbfTable* t = ta_.table(kAlias);
  data::Record r;
  if (t == nullptr || rekord == 0 || !t->read(rekord, r).ok()) return {};
  return read_entry(r, rekord);
}

void KrstDict::select(std::uint32_t rekord) {
  if (rekord != 0) (void)ta_.go(rekord, kAlias);
}

void KrstDict::set_sort(int tag) {
  if (tag == kTagKrst1 || tag == kTagKrst2) (void)ta_.set_order(tag, kAlias);
}

std::vector<DictCard> KrstDict::cards(const std::string& code) {
  return cards_with(ta_, 2, "krst", kCodeWidth, code);
}

std::uint32_t KrstDict::save(const KrstEntry& typed) {
  if (!ta_.used(kAlias)) return 0;
  const std::string code = trim(typed.krst);
  // The code is looked up in the code order; the grid keeps the order it had.
  std::uint32_t target = 0;
  const int order = ta_.order(kAlias);
  if (ta_.set_order(kTagKrst1, kAlias) && ta_.seek_bytes(padded_key(code, kCodeWidth), kAlias)) {
    target = ta_.recno(kAlias);
  }
  (void)ta_.set_order(order, kAlias);
  if (target != 0 && !ta_.go(target, kAlias)) return 0;
  if (target == 0) {
    if (!ta_.append({{"krst", code}}, kAlias)) return 0;
    target = ta_.recno(kAlias);
  }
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

bool KrstDict::remove(std::uint32_t rekord) {
  if (rekord == 0 || !ta_.go(rekord, kAlias)) return false;
  const bool ok = ta_.delete_current(kAlias);
  if (ok) (void)ta_.skip(1, kAlias);
  return ok;
}

}  // namespace irv::reg
