// The classification dictionary behind its window: the entries of KRST in the order in use, the
// saves of the first page ("Nowy wpis", "Korekta danych"), deleting an entry, the cards of the
// current class, and BAZA's card to return to when the window closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/money.h"
#include "data/table_access.h"
#include "register/table_read.h"

namespace irv::reg {

inline constexpr int kTagKrst1 = 1;  // by code
inline constexpr int kTagKrst2 = 2;  // by name

struct KrstEntry {
  std::string krst;
  std::string nazwa;
  Decimal stawka{0, 2};
  Decimal wskaznik{0, 3};
  std::string konto;
  std::string konto_k;
  std::string konto_nk;
  std::uint32_t rekord = 0;  // 0: not stored
};

// The name as the dictionaries store it: Polish letters replaced by their plain Latin letters,
// then upper case ("Zespoły komputerowe" -> "ZESPOLY KOMPUTEROWE").
std::string plain_upper(const std::string& utf8);

class KrstDict {
 public:
  // REQUIRES: KRST and BAZA open under their aliases (open_all).
  explicit KrstDict(data::TableAccess& ta) : ta_(ta) {}

  // Opening: remembers BAZA's current card; in selection mode removes an entry with an empty
  // code at the head of the code order, then switches to the name order and goes to the top.
  void open(bool selection);
  // Closing: BAZA stands on the card to return to, when there is one.
  void close();

  // The entries in the order in use (the grid).
  std::vector<KrstEntry> entries();
  // The entry stored in that record; an empty entry when it cannot be read.
  KrstEntry entry(std::uint32_t rekord);
  // Makes the entry current in KRST.
  void select(std::uint32_t rekord);
  // Header click: order 1 (code) or 2 (name).
  void set_sort(int tag);
  int sort() { return ta_.order(data::krst::kAlias); }

  // KRST_TMP: the cards of the class, in position order.
  std::vector<DictCard> cards(const std::string& code);

  // "Zapisz": the entry with the typed code (trimmed) is updated, or appended when no entry has
  // it, whatever the mode. Answers the record saved, 0 when nothing could be stored.
  std::uint32_t save(const KrstEntry& typed);
  // Deletes the entry in that record.
  bool remove(std::uint32_t rekord);

  // The card on the second page the user picked last; it is the one to return to.
  void pick_card(std::uint32_t rekord) { return_to_ = rekord; }
  std::uint32_t return_to() const { return return_to_; }

 private:
  data::TableAccess& ta_;
  std::uint32_t return_to_ = 0;
};

}  // namespace irv::reg
