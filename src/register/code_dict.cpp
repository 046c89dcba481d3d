/*
 * Runs one dictionary table from its DictDesc, so the same code serves tables that differ in
 * alias, fields and tags. A window calls open() first, which notes BAZA's record number in
 * return_to_; pick_card() may replace that number, and close() moves BAZA to it. Record numbers
 * are the handles between calls, with 0 for no record. The table's current record and order are
 * shared by the methods: each() puts the record back and find() the order, while select(), save()
 * and remove() move the current record.
 */
#include "register/code_dict.h"

#include "common/codepage.h"
#include "common/helpers.h"

namespace irv::reg {

std::string plain_upper(const std::string& utf8) {
  // The letter replacement and the upper-casing work on Windows-1250 bytes, hence the conversion
  // there and back.
  return cp1250_to_utf8(upper_cp1250(cnv_pl(utf8_to_cp1250(utf8), "W", "N")));
}

void CodeDict::open(bool selection) {
  // At end of file there is no card to come back to, and the 0 makes close() leave BAZA where it
  // stands.
  return_to_ = ta_.eof(data::baza::kAlias) ? 0 : ta_.recno(data::baza::kAlias);
  if (!selection) return;
  // An empty code sorts before the others, so looking at the top record is enough. At most one
  // such entry goes per opening.
  if (ta_.set_order(d_.code_tag, d_.alias) && ta_.go_top(d_.alias) && !ta_.eof(d_.alias) &&
      trim(field_text(ta_.table(d_.alias)->current(), d_.code_field)).empty()) {
    (void)ta_.delete_current(d_.alias);
  }
  (void)ta_.set_order(d_.name_tag, d_.alias);
  (void)ta_.go_top(d_.alias);
}

void CodeDict::close() {
  if (return_to_ != 0) (void)ta_.go(return_to_, data::baza::kAlias);
}

void CodeDict::each(const std::function<void(const data::Record&, std::uint32_t)>& read) {
  data::DbfTable* t = ta_.table(d_.alias);
  if (t == nullptr) return;
  const std::uint32_t keep = ta_.eof(d_.alias) ? 0 : ta_.recno(d_.alias);
  if (!ta_.go_top(d_.alias)) return;
  while (!ta_.eof(d_.alias)) {
    // `read` must leave this table's position alone, since the skip below goes on from the current
    // record.
    read(t->current(), ta_.recno(d_.alias));
    if (!ta_.skip(1, d_.alias)) break;
  }
  if (keep != 0) (void)ta_.go(keep, d_.alias);
}

bool CodeDict::read(std::uint32_t rekord, data::Record& out) {
  data::DbfTable* t = ta_.table(d_.alias);
  return t != nullptr && rekord != 0 && t->read(rekord, out).ok();
}

void CodeDict::select(std::uint32_t rekord) {
  if (rekord != 0) (void)ta_.go(rekord, d_.alias);
}

void CodeDict::set_sort(int tag) {
  if (tag == d_.code_tag || tag == d_.name_tag) (void)ta_.set_order(tag, d_.alias);
}

std::vector<DictCard> CodeDict::cards(const std::string& code) {
  return cards_with(ta_, d_.card_tag, d_.card_field, d_.code_width, code);
}

std::uint32_t CodeDict::find(const std::string& code) {
  if (!ta_.used(d_.alias)) return 0;
  std::uint32_t found = 0;
  const int order = ta_.order(d_.alias);
  // The key is padded to the full code width so that a short code does not match the beginning of
  // a longer one: with width 4, "12" must not stop at "123".
  if (ta_.set_order(d_.code_tag, d_.alias) && ta_.seek_bytes(padded_key(trim(code), d_.code_width), d_.alias)) {
    found = ta_.recno(d_.alias);
  }
  (void)ta_.set_order(order, d_.alias);
  return found;
}

std::uint32_t CodeDict::save(char mode, const std::vector<data::FieldChange>& typed, std::uint32_t corrected,
                             const DictAuthor& who) {
  if (mode == 'S' || !ta_.used(d_.alias)) return 0;
  std::string code;
  for (const data::FieldChange& c : typed) {
    if (c.field == d_.code_field) {
      if (const auto* t = std::get_if<std::string>(&c.value)) code = trim(*t);
    }
  }
  // A code already in use wins over `corrected`: if record 5 is corrected to a code held by record
  // 9, record 9 is updated and record 5 stays as it was.
  std::uint32_t target = find(code);
  if (target != 0) {
    if (!ta_.go(target, d_.alias)) return 0;
  } else if (mode == 'N' || !d_.correction_renames) {
    // A new record gets only its code and creation data here; the other typed fields follow in the
    // replace below, as for an existing entry.
    std::vector<data::FieldChange> created{{d_.code_field, code}};
    if (d_.audit) {
      created.push_back({"data_rej", who.now.date()});
      created.push_back({"time_rej", who.now});
      created.push_back({"user_rej", who.user});
    }
    if (!ta_.append(created, d_.alias)) return 0;
    target = ta_.recno(d_.alias);
  } else {
    if (corrected == 0 || !ta_.go(corrected, d_.alias)) return 0;
    target = corrected;
  }
  std::vector<data::FieldChange> changes;
  changes.reserve(typed.size() + 2);
  for (const data::FieldChange& c : typed) {
    if (c.field == d_.code_field) {
      changes.push_back({c.field, code});
    } else if (const auto* t = std::get_if<std::string>(&c.value); t != nullptr && c.field == d_.name_field) {
      changes.push_back({c.field, plain_upper(*t)});
    } else {
      changes.push_back(c);
    }
  }
  if (d_.audit) {
    // The creation reaches the disk before the update is written over it.
    ta_.flush_all();
    changes.push_back({"time_upd", who.now});
    changes.push_back({"user_upd", who.user});
  }
  // replace() writes to the current record, which each branch above has made the same as `target`.
  return ta_.replace(changes, d_.alias) ? target : 0;
}

bool CodeDict::remove(std::uint32_t rekord) {
  if (rekord == 0 || !ta_.go(rekord, d_.alias)) return false;
  const bool ok = ta_.delete_current(d_.alias);
  if (ok) (void)ta_.skip(1, d_.alias);
  return ok;
}

}  // namespace irv::reg
