// irvtool COMMAND [ARGS...]: dispatches to the registered commands.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "common/paths.h"
#include "tools/registry.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace irv::tools {

// The list is a local static, so it is constructed on the first call, even when that call comes
// from another file's static initialiser. A vector at namespace scope might not exist yet at that
// moment.
std::vector<Command>& registry() {
  static std::vector<Command> r;
  return r;
}

bool register_command(const Command& c) {
  registry().push_back(c);
  return true;
}

const std::vector<Command>& commands() { return registry(); }

}  // namespace irv::tools

namespace {

void usage(std::ostream& os) {
  // A copy, because the registry is const here and keeps its order of registration; the sort is
  // for the display alone.
  auto cmds = irv::tools::commands();
  std::sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return std::string(a.name) < b.name; });
  os << "Użycie: irvtool POLECENIE [ARGUMENTY]\n\nPolecenia:\n";
  for (const auto& c : cmds) os << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The tool writes UTF-8; the console shows it as such.
  SetConsoleOutputCP(CP_UTF8);
#endif
  std::vector<std::string> args = irv::program_arguments(argc, argv);
  if (args.empty() || args[0] == "--help" || args[0] == "help") {
    // Help that was asked for is a success on standard output; a call without arguments is wrong
    // usage, so the same text goes to standard error with status 2.
    usage(args.empty() ? std::cerr : std::cout);
    return args.empty() ? 2 : 0;
  }
  const std::string name = args.front();
  args.erase(args.begin());
  irv::tools::Io io{std::cin, std::cout, std::cerr};
  // Searched in order of registration, so of two commands with the same name the earlier one runs.
  for (const auto& c : irv::tools::commands())
    if (name == c.name) return c.run(args, io);
  std::cerr << "irvtool: nieznane polecenie \"" << name << "\"\n\n";
  usage(std::cerr);
  return 2;
}
