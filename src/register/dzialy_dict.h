// The department dictionary behind its window: the departments of DZIALY in the order in use,
// the saves of the first page ("Nowy dział", "Korekta danych") with their audit fields, deleting
// a department, the cards of the current department, and BAZA's card to return to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/date.h"
#include "common/program_state.h"
#include "data/schema.h"
#include "data/table_access.h"
#include "register/code_dict.h"
#include "register/table_read.h"

namespace irv::reg {

inline constexpr int kTagDzialy1 = 1;  // by code
inline constexpr int kTagDzialy2 = 2;  // by short name
inline constexpr DictDesc kDzialyDict{data::dzialy::kAlias, "kod", 4, kTagDzialy1, kTagDzialy2,
                                      data::baza::kByDzialNumer, "dzial"};

struct Dzial {
  std::string kod;
  std::string nazwa;  // short name
  std::string nazwa_1;
  std::string nazwa_2;
  std::string konto_k;
  std::string konto_nk;
  Date data_rej;
  DateTime time_rej;
  std::string user_rej;
  DateTime time_upd;
  std::string user_upd;
  std::uint32_t rekord = 0;
};

class DzialyDict {
 public:
  // REQUIRES: DZ and BAZA open under their aliases (open_all).
  DzialyDict(data::TableAccess& ta, const ProgramState& st, const Clock& clock)
      : ta_(ta), st_(st), clock_(clock), dict_(ta, kDzialyDict) {}

  // Opening and closing, the entries, the sort, the cards of a department and deleting: CodeDict.
  void open(bool selection) { dict_.open(selection); }
  void close() { dict_.close(); }
  std::vector<Dzial> entries();
  Dzial entry(std::uint32_t rekord);
  void select(std::uint32_t rekord) { dict_.select(rekord); }
  void set_sort(int tag) { dict_.set_sort(tag); }
  int sort() { return dict_.sort(); }
  // DZ_TMP: the cards of the department, in position order.
  std::vector<DictCard> cards(const std::string& code) { return dict_.cards(code); }

  // "Zapisz" in mode 'N' or 'K'. A department with the typed code (trimmed) is updated whatever
  // the mode. In 'N' without one a department is appended with its creation data. In 'K' with a
  // code no department has, the department being corrected (`typed.rekord`) takes the new code.
  // Answers the record saved, 0 when nothing was stored.
  std::uint32_t save(char mode, const Dzial& typed);
  bool remove(std::uint32_t rekord) { return dict_.remove(rekord); }

  void pick_card(std::uint32_t rekord) { dict_.pick_card(rekord); }
  std::uint32_t return_to() const { return dict_.return_to(); }

 private:
  data::TableAccess& ta_;
  const ProgramState& st_;
  const Clock& clock_;
  CodeDict dict_;
};

}  // namespace irv::reg
