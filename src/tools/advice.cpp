/*
 * Turns failures into messages for the user of irvtool's commands and does two preparations for
 * them: settling documents left half made and loading the working month. The text goes to the
 * streams the caller passes in, and the result tells it whether to go on.
 */
#include "tools/advice.h"

#include <ostream>

#include "common/settings_files.h"
#include "valuation/left_documents.h"
#include "valuation/preparation_rebuild.h"
#include "valuation/working_month.h"

namespace irv::tools {

int tell_failure(Io& io, std::string_view command, const Status& s, const std::string& dir) {
  io.err << "irvtool " << command << ": " << s.context();
  if (!s.detail().empty()) io.err << ": " << s.detail();
  io.err << "\n";
  // The hints below name the folder in a command to run, so without one the message ends here.
  if (dir.empty()) return 1;
  // One hint at most is printed, the first that fits. Both journals are looked at before the
  // status code, so a damaged journal wins over the advice to repair a table.
  if (check_run_journal(dir).state == RunJournalCheck::State::damaged)
    io.err << "Uruchom irvtool verify " << dir
           << " --rebuild-journal - ustali ze stanu kart i odpisów, co "
              "przerwana operacja zdążyła zapisać, i usunie ten plik.\n";
  else if (check_preparation(dir).state == PreparationCheck::State::damaged)
    io.err << "Uruchom irvtool verify " << dir
           << " --rebuild-preparation - odtworzy zmiany bieżące i korekty "
              "kart z dokumentów miesiąca i usunie ten plik.\n";
  else if (s.cond() == Cond::corrupted || s.cond() == Cond::bad_format)
    io.err << "Uruchom irvtool repair " << dir << " i powtórz polecenie.\n";
  else if (s.cond() == Cond::in_use || s.cond() == Cond::locked)
    io.err << "Powtórz polecenie, gdy inne stanowisko skończy pracę z tą tabelą.\n";
  return 1;
}

bool settle_left_documents_told(const std::string& dir, Io& io, bool damaged_too) {
  LeftDocuments left = settle_left_documents(dir);
  // The result is taken before the next line may clear the damaged list.
  const bool settled = left.failures.empty() && (left.damaged.empty() || !damaged_too);
  if (!damaged_too) left.damaged.clear();
  io.out << left_documents_text(left);
  return settled;
}

bool take_file_month(const std::string& dir, std::string_view who, ProgramState& st, std::ostream& err) {
  WorkingMonth month;
  const Status s = read_working_month(dir, month);
  if (!s.ok()) {
    err << who << ": brak miesiąca roboczego (" << mem_file_name(MemFile::miesiac) << "): " << s.detail() << "\n";
    return false;
  }
  // Reached only after a good read, so on failure `st` keeps the month it had.
  set_working_month(st, month);
  return true;
}

}  // namespace irv::tools
