#include "support/run_command.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace irv::test {

CommandRun run_command(const std::string& cmd, bool with_stderr) {
  CommandRun r;
  FILE* p = popen((cmd + (with_stderr ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (p == nullptr) return r;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace irv::test
