// irvtool COMMAND [ARGS...]: dispatches to the registered commands.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "tools/registry.h"

namespace irv::tools {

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
  auto cmds = irv::tools::commands();
  std::sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return std::string(a.name) < b.name; });
  os << "Użycie: irvtool POLECENIE [ARGUMENTY]\n\nPolecenia:\n";
  for (const auto& c : cmds) os << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
    usage(argc < 2 ? std::cerr : std::cout);
    return argc < 2 ? 2 : 0;
  }
  const std::string name = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  irv::tools::Io io{std::cin, std::cout, std::cerr};
  for (const auto& c : irv::tools::commands())
    if (name == c.name) return c.run(args, io);
  std::cerr << "irvtool: nieznane polecenie \"" << name << "\"\n\n";
  usage(std::cerr);
  return 2;
}
