// The classification dictionary behind its window: the entries of KRST in the order in use, the
// saves of the first page ("Nowy wpis", "Korekta danych"), deleting an entry, the cards of the
// current class, and BAZA's card to return to when the window closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/money.h"
#include "data/schema.h"
#include "data/table_access.h"
#include "register/code_dict.h"
#include "register/table_read.h"

namespace irv::reg {

inline constexpr int kTagKrst1 = 1;  // by code
inline constexpr int kTagKrst2 = 2;  // by name
inline constexpr DictDesc kKrstDict{data::krst::kAlias, "krst", 11, kTagKrst1, kTagKrst2, data::baza::kByKrstNumer,
                                    "krst"};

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
  explicit KrstDict(data::TableAccess& ta) : ta_(ta), dict_(ta, kKrstDict) {}

  // Opening and closing, the entries, the sort, the cards of a class and deleting: CodeDict.
  void open(bool selection) { dict_.open(selection); }
  void close() { dict_.close(); }
  std::vector<KrstEntry> entries();
  // The entry stored in that record; an empty entry when it cannot be read.
  KrstEntry entry(std::uint32_t rekord);
  void select(std::uint32_t rekord) { dict_.select(rekord); }
  void set_sort(int tag) { dict_.set_sort(tag); }
  int sort() { return dict_.sort(); }
  // KRST_TMP: the cards of the class, in position order.
  std::vector<DictCard> cards(const std::string& code) { return dict_.cards(code); }

  // "Zapisz": the entry with the typed code (trimmed) is updated, or appended when no entry has
  // it, whatever the mode. Answers the record saved, 0 when nothing could be stored.
  std::uint32_t save(const KrstEntry& typed);
  bool remove(std::uint32_t rekord) { return dict_.remove(rekord); }

  void pick_card(std::uint32_t rekord) { dict_.pick_card(rekord); }
  std::uint32_t return_to() const { return dict_.return_to(); }

 private:
  data::TableAccess& ta_;
  CodeDict dict_;
};

}  // namespace irv::reg
