// The code dictionaries (classification KRST, departments DZIALY) behind their one window, each
// driven by a small description: opening in browse or selection mode, BAZA's card to return to,
// the entries in the order in use, the header sort between the code and the name order, the
// cards of a code, the look-up of a code, the save of the first page and deleting an entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/date.h"
#include "data/schema.h"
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
  const char* name_field;  // stored plain and upper case (plain_upper)
  bool audit;              // keeps data_rej, time_rej, user_rej and time_upd, user_upd
  // A correction to a code no entry has: the entry corrected takes it (true) or a new entry is
  // appended with it, the corrected one left as it was (false).
  bool correction_renames;
};

inline constexpr DictDesc kKrstDict{data::krst::kAlias,
                                    "krst",
                                    11,
                                    data::krst::kByKrst,
                                    data::krst::kByNazwa,
                                    data::baza::kByKrstNumer,
                                    "krst",
                                    "nazwa",
                                    false,
                                    false};
inline constexpr DictDesc kDzialyDict{data::dzialy::kAlias,
                                      "kod",
                                      4,
                                      data::dzialy::kByKod,
                                      data::dzialy::kByNazwa,
                                      data::baza::kByDzialNumer,
                                      "dzial",
                                      "nazwa",
                                      true,
                                      true};

// The name as the dictionaries store it: Polish letters replaced by their plain Latin letters,
// then upper case ("Zespoły komputerowe" -> "ZESPOLY KOMPUTEROWE").
std::string plain_upper(const std::string& utf8);

// Who saves, for a dictionary that keeps its audit fields.
struct DictAuthor {
  DateTime now;
  std::string user;  // has_user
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

  // "Zapisz" in mode 'N' or 'K': `typed` holds the page's fields, the code among them. The entry
  // with the typed code (trimmed) is updated whatever the mode; without one a new entry is
  // appended (with its creation data where the dictionary keeps them), except that a correction
  // in a dictionary whose corrections rename gives the code to the entry corrected (`corrected`).
  // The name is stored plain and upper case. Answers the record saved, 0 when nothing was stored.
  std::uint32_t save(char mode, const std::vector<data::FieldChange>& typed, std::uint32_t corrected,
                     const DictAuthor& who);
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
