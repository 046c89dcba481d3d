/*
 * Fills in the company line that reports carry, from two sources read in turn. A source that fails
 * to load does not stop the work.
 */
#include "tools/company_line.h"

#include <ostream>

#include "common/installation.h"
#include "common/settings_files.h"

namespace irv::tools {

void load_company_line(const std::string& start, const std::string& dir, ProgramState& st, const char* tool, Io& io) {
  Installation inst;
  Status s = read_installation(start, inst);
  if (s.ok()) {
    apply_installation(inst, st);
  } else {
    io.err << tool << ": bez danych firmy w nagłówku, nie odczytano pliku " << kInstallationFile
           << (start.empty() ? std::string(" w katalogu bieżącym") : " w " + start) << " (" << s.detail() << ")\n";
  }
  s = restore_mem(MemFile::foa, dir, st);
  // A folder without FOA.MEM is normal and stays silent; only a file that is there but fails to
  // load is told.
  if (!s.ok() && s.cond() != Cond::not_found) io.err << tool << ": nie odczytano pliku FOA.MEM: " << s.detail() << "\n";
  compute_company_line(st);
}

}  // namespace irv::tools
