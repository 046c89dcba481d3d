/*
 * Hands a command line to the system shell through a pipe, gathers its output until the pipe
 * closes, and turns the result of closing into a status.
 */
#include "support/run_command.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <array>
#include <cstdio>

namespace irv::test {

CommandRun run_command(const std::string& cmd, bool with_stderr) {
  CommandRun r;
#ifdef _WIN32
  FILE* p = _popen((cmd + (with_stderr ? " 2>&1" : " 2>NUL")).c_str(), "r");
#else
  FILE* p = popen((cmd + (with_stderr ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
#endif
  if (p == nullptr) return r;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
#ifdef _WIN32
  r.status = _pclose(p);
#else
  const int st = pclose(p);
  // WEXITSTATUS has a meaning only after a normal exit, so a shell ended by a signal gives -1.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
#endif
  return r;
}

}  // namespace irv::test
