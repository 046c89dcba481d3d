// The binding between the valuation's plain values and the tables: a Card from a BAZA record and
// its changed fields written back under the record's lock, write-off records (ODPISY) and the
// operation records (OBROTY) that rebuild a card's pending changes and corrections.
//
// Field positions are resolved once per table layout (CardBinding), so that a pass over a large
// register does not look fields up by name for every record.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "data/record_reader.h"
#include "engine/dbf_record.h"
#include "engine/dbf_table.h"
#include "valuation/card.h"
#include "valuation/records.h"

namespace irv {

// How long a write waits for a record another station holds: `attempts` tries, `pause_ms` apart.
struct LockRetry {
  int attempts = 5;
  int pause_ms = 200;
};

// Takes the lock of `recno`, trying as `retry` says. Cond::locked (or Cond::in_use) when the
// record stayed held elsewhere.
Status lock_with_retry(data::DbfTable& t, std::uint32_t recno, const LockRetry& retry);

class CardBinding {
 public:
  // REQUIRES: `layout` has every field of the card (BAZA or DOKUMENT); Cond::invalid_argument
  // from ok() otherwise.
  explicit CardBinding(const data::RecordLayout& layout);
  const Status& ok() const { return status_; }

  // Every field of the card.
  Card load(const data::Record& r) const;
  // Only what the computation and the registration read and write: numbers, dates, the class
  // code and the rate; texts stay as they are in `c`. Cheaper than load() for a pass over all
  // cards; load() the texts of the few cards that need them.
  void load_values(const data::Record& r, Card& c) const;
  // The fields that differ between two states of a card, as changes by field name.
  std::vector<data::FieldChange> changes(const Card& before, const Card& after) const;
  // Every field of the card, for a new record.
  std::vector<data::FieldChange> all_fields(const Card& c) const;
  // The record's field of a money field of the card, and its name; -1 and nullptr when `m` is
  // none of the card's money fields. For passes that read and write a few fields by place.
  int money_field(Money Card::*m) const;
  static const char* money_name(Money Card::*m);

 private:
  Status status_;
  std::vector<int> text_, money_, date_, datetime_, int_, decimal_;
};

// What the monthly computation reads of a card, decoded in place from a BAZA record's bytes: the
// position, the card's own rate, z_dnia, start_ew, start_um, do_dnia and the money fields the
// value formulas read (formulas.h). Numbers go through the fixed-width decoder, with the general
// one for anything unusual, exactly as the record's typed getters read them.
class CardValueDecoder {
 public:
  // REQUIRES: `layout` has those fields and the class code krst (Cond::invalid_argument from ok()).
  explicit CardValueDecoder(const data::RecordLayout& layout);
  const Status& ok() const { return status_; }
  // Fills those fields of `c` from `bytes` (a whole record); the others stay as they are. `krst`:
  // the class code's table bytes without trailing blanks, pointing into `bytes`.
  void load(std::string_view bytes, Card& c, std::string_view& krst) const;

 private:
  struct Slot {
    std::size_t offset = 0, width = 0;
    int decimals = 0;
    data::FieldType type = data::FieldType::character;
  };
  Status status_;
  Slot pozycja_, stawka_, krst_;
  std::vector<std::pair<Slot, Money Card::*>> money_;
  std::vector<std::pair<Slot, Date Card::*>> dates_;
};

// The one way a screen's service reads BAZA records as cards: a CardBinding made once for the
// table's layout and again only when the table was opened anew (another layout).
class CardReader {
 public:
  // Every field of the card. REQUIRES: `r` is a record of BAZA (or DOKUMENT).
  Card card(const data::Record& r);

 private:
  std::shared_ptr<const data::RecordLayout> layout_;
  std::optional<CardBinding> binding_;
};

// Reads record `recno` as a card.
Status load_card(data::DbfTable& baza, const CardBinding& b, std::uint32_t recno, Card& out);

// Read-modify-write of one card: locks the record (as `retry` says), re-reads it (another
// station may have changed it since it was last read), lets `change` alter it and writes only
// the fields that changed; the lock is released afterwards unless it was held before. The card
// as written goes to `after` when given. Nothing is written when the lock is refused or the
// record is gone (Cond::not_found). `values_only`: only what load_values() reads is loaded, for
// changes that touch nothing else (the run's writes); other fields are then left as they are.
Status update_card(data::DbfTable& baza, const CardBinding& b, std::uint32_t recno,
                   const std::function<void(Card&)>& change, const LockRetry& retry = {}, Card* after = nullptr,
                   bool values_only = false);

// Record number of the card with this position (BAZA's tag 1, str(pozycja,6)); 0 when none.
// The table's order and current record change.
Status find_card(data::DbfTable& baza, int pozycja, std::uint32_t& recno);

// ---- write-off records (ODPISY)
// A write-off record decoded from a record's bytes by the table's reader.
OdpisRecord odpis_from(const data::OdpisyReader& rd, std::string_view bytes);
OdpisRecord odpis_from_record(const data::Record& r);
// Writes every field of `o` into `r`, a record of the reader's layout.
Status write_odpis(const data::OdpisyReader& rd, const OdpisRecord& o, data::Record& r);
// Appends one write-off record (under the table's append lock).
Status append_odpis(data::DbfTable& odpisy, const OdpisRecord& o);
// The write-off records of one month, through tag 2 (str(rok,4)+str(miesiac,2)), with their
// record numbers. The table's order and current record change.
Status read_month_odpisy(data::DbfTable& odpisy, int rok, int miesiac,
                         std::vector<std::pair<std::uint32_t, OdpisRecord>>& out);
// The write-off records of a year, card by card: the sums of each card's records of the year other
// than those of month `miesiac`, the sums of the month's records and their record numbers (the
// comparison of monthly_run.h's month_booking). One pass over the record bytes, deleted records
// left out; the table's order and current record stay.
struct CardYearWriteOffs {
  WriteOffSums others;
  WriteOffSums month;
  std::vector<std::uint32_t> month_records;
};
Status read_year_write_offs(data::DbfTable& odpisy, int rok, int miesiac, std::map<int, CardYearWriteOffs>& out);
// The write-off records of one card, through tag 1, in the order registered.
Status read_card_odpisy(data::DbfTable& odpisy, int pozycja, std::vector<OdpisRecord>& out);

// ---- operation records (OBROTY), as far as the valuation reads them
ObrotRecord obrot_from(const data::ObrotyReader& rd, std::string_view bytes);
ObrotRecord obrot_from_record(const data::Record& r);
// The card's operation records, through tag 1 (str(pozycja,6)), in the order written.
Status read_card_obroty(data::DbfTable& obroty, int pozycja, std::vector<ObrotRecord>& out);
// Every value change (ZW) and opening-balance correction (BO) dated in the month, grouped by
// card, from one pass over the table (cheaper than one search per card over a whole register).
Status read_month_obroty(data::DbfTable& obroty, int rok, int miesiac, std::map<int, std::vector<ObrotRecord>>& out);

// The key of a number in a tag: decimal text right-aligned in `width` characters.
std::string num_key(std::int64_t n, int width);

}  // namespace irv
