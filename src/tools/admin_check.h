// The general-password check of the maintenance commands: the first line of standard input,
// checked against the installation file IRV_INST.MEM of the current folder as the program's
// administrator prompt checks it. Fails when the file or the password is missing or it does not
// match.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "common/installation.h"
#include "common/program_state.h"

namespace irv::tools {

inline bool admin_password_given(std::istream& in, std::ostream& err, ProgramState& st) {
  Installation inst;
  const Status s = read_installation(".", inst);
  if (!s.ok()) {
    err << "Nie mogę odczytać pliku " << kInstallationFile << " w bieżącym folderze: " << s.to_string() << "\n";
    return false;
  }
  apply_installation(inst, st);
  if (st.line_haslo.empty()) {
    err << "Hasło ogólne nie zostało jeszcze ustalone (irvtool install).\n";
    return false;
  }
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!check_general_password(st, line)) {
    err << "Identyfikator administratora nie pasuje.\n";
    return false;
  }
  return true;
}

}  // namespace irv::tools
