/*
 * Saves a table's order, direction and position on construction and restores them on destruction,
 * through a plain pointer or an alias.
 */
#include "data/keep_place.h"

#include <utility>

namespace irv::data {

KeepPlace::KeepPlace(DbfTable* t) : table_(t) {
  if (t != nullptr) remember(*t);
}

KeepPlace::KeepPlace(TableAccess& ta, std::string alias) : ta_(&ta), alias_(std::move(alias)) {
  slot_ = ta.current_slot();
  if (DbfTable* t = ta.used(alias_) ? ta.table(alias_) : nullptr) remember(*t);
}

KeepPlace::~KeepPlace() {
  if (ta_ == nullptr) {
    // The pointer is used as it stands, so the table must outlive this guard.
    if (kept_) put_back(*table_);
    return;
  }
  if (kept_ && ta_->used(alias_)) put_back(*ta_->table(alias_));
  ta_->select(slot_);
}

void KeepPlace::remember(const DbfTable& t) {
  kept_ = true;
  order_ = t.order();
  descending_ = t.descending();
  at_eof_ = t.eof();
  recno_ = t.recno();
}

void KeepPlace::put_back(DbfTable& t) const {
  // The order comes first, so that the fallback to the last record below runs in the remembered
  // order.
  if (t.order() != order_) (void)t.set_order(order_);
  t.set_descending(descending_);
  if (!at_eof_ && t.go(recno_).ok()) return;
  // Past the end: the last record, then one step on.
  if (t.go_bottom().ok() && !t.eof()) (void)t.skip(1);
}

}  // namespace irv::data
