// What the code dictionaries (classification KRST, departments DZIALY) share, driven by a small
// description of each: opening in browse or selection mode, BAZA's card to return to, the entries
// in the order in use, the header sort between the code and the name order, the cards of a code,
// the look-up of a code and deleting an entry. Each dictionary adds its own fields and save.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/table_access.h"
#include "register/table_read.h"

namespace irv::reg {

struct DictDesc {
  const char* alias;       // the dictionary's table
  const char* code_field;  // its code, `code_width` characters
  int code_width;
  int code_tag;            // the order by code
  int name_tag;            // the order by name
  int card_tag;            // BAZA's tag that begins with the code ("the cards of this code")
  const char* card_field;  // BAZA's field holding the code
};

class CodeDict {
 public:
  // REQUIRES: the dictionary's table and BAZA open under their aliases (open_all).
  CodeDict(data::TableAccess& ta, const DictDesc& d) : ta_(ta), d_(d) {}

  // Opening: remembers BAZA's current card; in selection mode removes an entry with an empty
  // code at the head of the code order, then switches to the name order and goes to the top.
  void open(bool selection);
  // Closing: BAZA stands on the card to return to, when there is one.
  void close();

  // Every entry in the order in use, the current entry kept; `read` gets each record.
  void each(const std::function<void(const data::Record&, std::uint32_t rekord)>& read);
  // The record of an entry; false when it cannot be read.
  bool read(std::uint32_t rekord, data::Record& out);
  void select(std::uint32_t rekord);
  // Header click: the code or the name order; any other tag is ignored.
  void set_sort(int tag);
  int sort() { return ta_.order(d_.alias); }
  // The cards carrying the code, in position order.
  std::vector<DictCard> cards(const std::string& code);
  // The record holding the code (trimmed), looked up in the code order with the order in use
  // kept; 0 when no entry has it.
  std::uint32_t find(const std::string& code);
  // Deletes the entry; the next one becomes current.
  bool remove(std::uint32_t rekord);

  // The card on the second page the user picked last; it is the one to return to.
  void pick_card(std::uint32_t rekord) { return_to_ = rekord; }
  std::uint32_t return_to() const { return return_to_; }
  const DictDesc& desc() const { return d_; }

 private:
  data::TableAccess& ta_;
  DictDesc d_;
  std::uint32_t return_to_ = 0;
};

}  // namespace irv::reg
