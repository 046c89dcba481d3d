// The commands of irvtool. Each command file registers one command at static initialisation:
//   static const bool reg = irv::tools::register_command({"install", "install", "...", &run});
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace irv::tools {

struct Io {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

struct Command {
  const char* name;
  const char* usage;    // arguments after the name, e.g. "DIR TABLE [--order N] [--all]"
  const char* summary;  // one line, Polish
  // Returns the exit status: 0 success, 1 failure of the work, 2 wrong usage.
  int (*run)(const std::vector<std::string>& args, Io& io);
};

bool register_command(const Command& c);
const std::vector<Command>& commands();

}  // namespace irv::tools
