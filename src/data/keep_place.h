// The one guard that keeps a table's place: the order, the direction, the current record (or the
// end) and, through the access layer, the current slot are remembered when it is made and put
// back when it is destroyed, so that a look-up or a write may seek through another order without
// moving what the caller (a grid, a window, a list row) stands on.
#pragma once

#include <cstdint>
#include <string>

#include "data/table_access.h"
#include "engine/dbf_table.h"

namespace irv::data {

class KeepPlace {
 public:
  // The place of an open table, put back on the table itself: for passes that answer for the
  // table's failures themselves (under a TableGuard). A null table keeps nothing.
  explicit KeepPlace(DbfTable* t);
  // The current slot and the place of `alias` (when it is open); the table is found again by its
  // alias when the guard ends, so a table the error handler closed meanwhile is left alone.
  KeepPlace(TableAccess& ta, std::string alias);
  ~KeepPlace();
  KeepPlace(const KeepPlace&) = delete;
  KeepPlace& operator=(const KeepPlace&) = delete;

 private:
  void remember(const DbfTable& t);
  // Puts the remembered place back; a record that is no longer there (deleted or packed away by
  // another station) leaves the table past its end, as a record never stood on does.
  void put_back(DbfTable& t) const;

  TableAccess* ta_ = nullptr;
  DbfTable* table_ = nullptr;
  std::string alias_;
  int slot_ = 0;
  bool kept_ = false;
  int order_ = 0;
  bool descending_ = false;
  bool at_eof_ = true;
  std::uint32_t recno_ = 0;
};

}  // namespace irv::data
