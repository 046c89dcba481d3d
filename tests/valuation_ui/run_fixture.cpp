/*
 * Runs a shell command through a pipe and gathers its standard output, answering an empty string
 * if popen fails.
 */
#include "valuation_ui/run_fixture.h"

#include <cstdio>

namespace irv::test {

std::string run_output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  std::size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace irv::test
