// DbfTable as the table's cursor: the current record, going, skipping in record or tag order, seeking.
#include "engine/dbf_table.h"

#include "engine/dbf_table_shared.h"
#include "engine/key_expr.h"

namespace irv::data {

using namespace dbf_detail;

// ---------------------------------------------------------------------------- cursor

void DbfTable::set_eof() {
  eof_ = true;
  found_ = false;
  // One past the last record, so with 10 records EOF stands at 11; bof_ is left as it was, which
  // is why callers that care set or clear it themselves.
  recno_ = count_ + 1;
  current_ = Record(layout_);
  current_key_.clear();
}

// A number outside 1..count_ gives EOF with an Ok status, so callers must look at eof_ as well as
// at the status. The deletion mark is not looked at here; go() checks it afterwards.
Status DbfTable::stand_on(std::uint32_t recno) {
  Status s = refresh_count();
  if (!s.ok()) return s;
  if (recno < 1 || recno > count_) {
    set_eof();
    return Status::Ok();
  }
  std::string bytes;
  if (!(s = read_record_bytes(recno, bytes)).ok()) return s;
  return stand_on_bytes(recno, std::move(bytes));
}

// Makes bytes already read the current record without reading them again. Both ends of the table
// are left behind, and with a tag in force the record's key is worked out too, since the next
// index step searches by it.
Status DbfTable::stand_on_bytes(std::uint32_t recno, std::string&& bytes) {
  if (current_.layout_ptr() != layout_) current_ = Record(layout_);
  // The swap takes over the new bytes without a copy; the caller's string is left holding the
  // previous record's.
  current_.mutable_bytes().swap(bytes);
  recno_ = recno;
  eof_ = false;
  bof_ = false;
  current_key_.clear();
  if (order_ > 0 && index_) {
    bool in = false;
    Status s = index_->key_of(order_ - 1, current_.bytes(), current_key_, in);
    if (!s.ok()) return s;
    cursor_epoch_ = index_->change_counter();
    // pos_ still belongs to wherever the cursor was before, so the next skip must look the record
    // up by key and number. stand_on_pos() sets this back to true when it knows the position.
    cursor_valid_ = false;
  }
  return Status::Ok();
}

// Reads the current record again. stand_on() clears bof_, so it is kept aside and put back; if the
// record number is now past the count, the result is EOF.
Status DbfTable::reload() {
  if (eof_) return Status::Ok();
  std::uint32_t r = recno_;
  bool b = bof_;
  Status s = stand_on(r);
  bof_ = b;
  return s;
}

// Tags are numbered from 1 here and 0 means record order, while the index counts from 0: order 2
// is the index's tag 1. The current record stays, but its key is worked out for the new tag so
// that a following skip goes on from it.
Status DbfTable::set_order(int n) {
  if (n < 0 || n > tag_count())
    return Status::Error(Cond::not_found, "wybór porządku tabeli " + file_name_,
                         "brak znacznika nr " + std::to_string(n));
  if (n > 0 && index_damaged_) return corrupt(file_name_, "indeks tabeli jest uszkodzony i wymaga odbudowy");
  order_ = n;
  cursor_valid_ = false;
  if (!eof_ && order_ > 0) {
    bool in = false;
    Status s = index_->key_of(order_ - 1, current_.bytes(), current_key_, in);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status DbfTable::go(std::uint32_t recno) {
  Status s = refresh_count();
  if (!s.ok()) return s;
  const std::string ctx = "przejście do rekordu " + std::to_string(recno) + " tabeli " + file_name_;
  if (recno < 1 || recno > count_) {
    // A failed go does not keep the old record: the cursor is at EOF along with the error.
    set_eof();
    return Status::Error(Cond::not_found, ctx, "brak takiego rekordu");
  }
  if (!(s = stand_on(recno)).ok()) return s;
  // The mark is part of the record's bytes, so the record has to be read before it can be refused.
  if (current_.deleted()) {
    set_eof();
    return Status::Error(Cond::not_found, ctx, "rekord jest usunięty");
  }
  return Status::Ok();
}

// Record order: the next live record from `from` in direction `dir`.
Status DbfTable::skip_records(std::int64_t n) {
  Status s = refresh_count();
  if (!s.ok()) return s;
  if (!(s = window_check()).ok()) return s;
  // Direction through the record numbers, not through the order: in a descending order a skip of
  // -2 moves to higher numbers, so fwd is true.
  const bool fwd = (n >= 0) != descending_;
  std::int64_t steps = n < 0 ? -n : n;
  std::int64_t r =
      eof_ ? (fwd ? static_cast<std::int64_t>(count_) + 1 : static_cast<std::int64_t>(count_) + 1) : recno_;
  if (eof_ && !fwd && !descending_) r = static_cast<std::int64_t>(count_) + 1;
  if (eof_ && descending_ && fwd) r = 0;  // descending EOF lies before record 1
  std::string bytes;
  // Where a backward skip stops if it runs out of records. From record 5 with 1 and 2 deleted,
  // skipping -10 passes 4 and 3 and ends on 3 with BOF.
  std::int64_t last_live = eof_ ? -1 : recno_;
  while (steps > 0) {
    r += fwd ? 1 : -1;
    if (r < 1 || r > static_cast<std::int64_t>(count_)) break;
    if (!(s = read_ahead(static_cast<std::uint32_t>(r), fwd, bytes)).ok()) return s;
    // Deleted records are passed over without using up a step.
    if (bytes[0] == kDeletedMark) continue;
    last_live = r;
    --steps;
  }
  if (steps == 0) {
    // No bytes were read when n was 0, so the record at r is read afresh; from EOF, r is out of
    // range and stand_on() stays at EOF.
    if (bytes.empty()) return stand_on(static_cast<std::uint32_t>(r));
    return stand_on_bytes(static_cast<std::uint32_t>(r), std::move(bytes));
  }
  // Ran off one end. Moving towards the end of the order: EOF. Towards its start: BOF on the
  // first record of the order.
  if ((n >= 0)) {
    set_eof();
    return Status::Ok();
  }
  if (last_live > 0) {
    s = stand_on(static_cast<std::uint32_t>(last_live));
  } else {
    // Started from EOF and met no live record on the way back; if go_top() finds none either, EOF
    // and BOF are both set.
    s = go_top();
    if (s.ok() && eof_) {
      bof_ = true;
      return s;
    }
  }
  // Has to come after the move, because standing on a record clears bof_.
  bof_ = true;
  return s;
}

// Makes the index position agree with the current record again after another station's change.
Status DbfTable::cursor_reposition() {
  // The saved position holds only while the index's change counter is the one it was taken under;
  // otherwise the entry is searched for again by key and record number.
  if (cursor_valid_ && cursor_epoch_ == index_->change_counter()) return Status::Ok();
  Status s = index_->lower_bound(order_ - 1, current_key_, recno_, pos_);
  if (!s.ok()) return s;
  cursor_epoch_ = index_->change_counter();
  cursor_valid_ = true;
  // The current entry itself may have gone (deleted or re-keyed elsewhere); pos_ then stands on
  // the entry after it, which the caller's step takes into account.
  on_entry_ = false;
  if (pos_.valid()) {
    IndexEntry e;
    if (!(s = index_->entry_at(order_ - 1, pos_, e)).ok()) return s;
    on_entry_ = e.recno == recno_ && e.key == current_key_;
  }
  return Status::Ok();
}

Status DbfTable::stand_on_pos() {
  if (!pos_.valid()) {
    set_eof();
    return Status::Ok();
  }
  IndexEntry e;
  Status s = index_->entry_at(order_ - 1, pos_, e);
  if (!s.ok()) return s;
  std::uint64_t epoch = index_->change_counter();
  // stand_on() recomputes the key and marks the position invalid, so the position and the counter
  // are taken first and restored once the record is in place.
  IndexFile::Pos keep = pos_;
  if (!(s = stand_on(e.recno)).ok()) return s;
  if (eof_) return corrupt(file_name_, "indeks wskazuje rekord spoza tabeli");
  pos_ = keep;
  cursor_epoch_ = epoch;
  cursor_valid_ = true;
  on_entry_ = true;
  current_key_ = e.key;
  return Status::Ok();
}

// Steps through the tag's entries. From taking the lock on, errors travel in s rather than being
// returned, so that the release at the end is reached; the one early return releases the lock
// itself.
Status DbfTable::skip_index(std::int64_t n) {
  Status s = take_header_lock(false);
  if (!s.ok()) return s;
  s = refresh_count();
  if (s.ok()) s = index_->refresh();
  const bool fwd = (n >= 0) != descending_;
  std::int64_t steps = n < 0 ? -n : n;
  if (s.ok()) {
    if (eof_) {
      // From EOF: one step back is the last entry of the order.
      if ((n < 0)) {
        // The last entry of a descending order is the index's first. Reaching it uses one step, so
        // a skip of -3 from EOF has two left.
        s = descending_ ? index_->first(order_ - 1, pos_) : index_->last(order_ - 1, pos_);
        --steps;
        on_entry_ = true;
      } else {
        release_header_lock();
        return Status::Ok();
      }
    } else {
      s = cursor_reposition();
      // With keys A, B, C and B gone, pos_ is on C: a skip of 1 is then already done, and a skip
      // of -1 goes from C to A.
      if (s.ok() && !on_entry_ && steps > 0 && fwd) --steps;  // standing on the successor already
      if (s.ok() && !on_entry_ && steps > 0 && !fwd) {
        // Before the successor: one step back reaches the predecessor.
        if (pos_.valid())
          s = index_->prev(pos_);
        else
          s = index_->last(order_ - 1, pos_);
        --steps;
      }
    }
  }
  IndexFile::Pos last_good = pos_;
  if (s.ok() && steps > 0 && pos_.valid()) s = index_->advance(pos_, steps, fwd, last_good);
  if (s.ok()) {
    if (pos_.valid()) {
      s = stand_on_pos();
    } else if (n >= 0) {
      set_eof();
    } else {
      // Before the first entry: BOF on the first record of the order.
      pos_ = last_good;
      if (pos_.valid())
        s = stand_on_pos();
      else
        set_eof();
      bof_ = true;
    }
  }
  release_header_lock();
  return s;
}

Status DbfTable::skip(std::int64_t n) {
  if (order_ == 0 || !index_) return skip_records(n);
  return skip_index(n);
}

// Goes to the first live record, or the tag's first entry, in the current direction; an empty
// table or tag gives EOF with an Ok status.
Status DbfTable::go_top() {
  bof_ = false;
  if (order_ == 0 || !index_) {
    Status s = refresh_count();
    if (!s.ok()) return s;
    set_eof();
    if (!(s = window_check()).ok()) return s;
    std::string bytes;
    if (descending_) {
      // Descending: the top is the last live record.
      for (std::uint32_t r = count_; r >= 1; --r) {
        if (!(s = read_ahead(r, false, bytes)).ok()) return s;
        if (bytes[0] != kDeletedMark) return stand_on_bytes(r, std::move(bytes));
      }
      set_eof();
      return Status::Ok();
    }
    for (std::uint32_t r = 1; r <= count_; ++r) {
      if (!(s = read_ahead(r, true, bytes)).ok()) return s;
      if (bytes[0] != kDeletedMark) return stand_on_bytes(r, std::move(bytes));
    }
    set_eof();
    return Status::Ok();
  }
  Status s = take_header_lock(false);
  if (!s.ok()) return s;
  s = refresh_count();
  if (s.ok()) s = index_->refresh();
  if (s.ok()) s = descending_ ? index_->last(order_ - 1, pos_) : index_->first(order_ - 1, pos_);
  if (s.ok()) s = stand_on_pos();
  release_header_lock();
  return s;
}

// The bottom of an order is the top of the opposite one, so the direction is turned round for one
// go_top() and put back whether or not that succeeds.
Status DbfTable::go_bottom() {
  bool d = descending_;
  descending_ = !d;
  Status s = go_top();
  descending_ = d;
  return s;
}

// Finds the first entry in the tag's order whose key begins with the given one. No match is not an
// error: the status is Ok, found_ is false and the cursor is at EOF.
Status DbfTable::seek(std::string_view key) {
  found_ = false;
  if (order_ == 0 || !index_)
    return Status::Error(Cond::invalid_argument, "szukanie w tabeli " + file_name_,
                         "nie wybrano porządku według znacznika");
  Status s = take_header_lock(false);
  if (!s.ok()) return s;
  s = refresh_count();
  if (s.ok()) s = index_->refresh();
  const int t = order_ - 1;
  bool hit = false;
  // A key longer than the tag's keys cannot begin any of them, so the search is left out and
  // counts as a miss.
  if (s.ok() && key.size() <= static_cast<std::size_t>(index_->key_length(t))) {
    if (!descending_) {
      // Records count from 1, so record number 0 sorts before all entries with an equal key.
      s = index_->lower_bound(t, key, 0, pos_);
    } else {
      // The last entry beginning with the key: the one before the first entry above them all.
      std::string succ(key);
      while (!succ.empty() && static_cast<unsigned char>(succ.back()) == 0xFF) succ.pop_back();
      if (succ.empty()) {
        s = index_->last(t, pos_);
      } else {
        succ.back() = static_cast<char>(static_cast<unsigned char>(succ.back()) + 1);
        s = index_->lower_bound(t, succ, 0, pos_);
        // No entry at or above the bound means that the candidate is the very last one.
        if (s.ok()) s = pos_.valid() ? index_->prev(pos_) : index_->last(t, pos_);
      }
    }
    if (s.ok() && pos_.valid()) {
      IndexEntry e;
      s = index_->entry_at(t, pos_, e);
      // The search lands on a neighbouring key when there is no match, so the entry's key is
      // compared before it counts as a hit.
      hit = s.ok() && text_equal_prefix(e.key, key);
    }
  }
  if (s.ok()) {
    if (hit) {
      s = stand_on_pos();
      found_ = s.ok() && !eof_;
    } else {
      set_eof();
    }
  }
  release_header_lock();
  return s;
}

}  // namespace irv::data
