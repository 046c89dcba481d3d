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
#include "data/table_access.h"
#include "register/table_read.h"

namespace irv::reg {

inline constexpr int kTagDzialy1 = 1;  // by code
inline constexpr int kTagDzialy2 = 2;  // by short name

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
      : ta_(ta), st_(st), clock_(clock) {}

  void open(bool selection);
  void close();

  std::vector<Dzial> entries();
  Dzial entry(std::uint32_t rekord);
  void select(std::uint32_t rekord);
  void set_sort(int tag);
  int sort() { return ta_.order(data::dzialy::kAlias); }

  // DZ_TMP: the cards of the department, in position order.
  std::vector<DictCard> cards(const std::string& code);

  // "Zapisz" in mode 'N' or 'K'. A department with the typed code (trimmed) is updated whatever
  // the mode. In 'N' without one a department is appended with its creation data. In 'K' with a
  // code no department has, the department being corrected (`typed.rekord`) takes the new code.
  // Answers the record saved, 0 when nothing was stored.
  std::uint32_t save(char mode, const Dzial& typed);
  bool remove(std::uint32_t rekord);

  void pick_card(std::uint32_t rekord) { return_to_ = rekord; }
  std::uint32_t return_to() const { return return_to_; }

 private:
  data::TableAccess& ta_;
  const ProgramState& st_;
  const Clock& clock_;
  std::uint32_t return_to_ = 0;
};

}  // namespace irv::reg
