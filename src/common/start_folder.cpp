#include "common/start_folder.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/codepage.h"
#include "common/paths.h"

namespace irv {

namespace {

// The folder named by the option, or empty: "--start-dir=<folder>", or the option followed by the
// folder as the next argument. A later option wins, as on most command lines.
std::string option_folder(const std::vector<std::string>& args) {
  const std::string_view opt = kStartDirOption;
  std::string found;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == opt) {
      if (i + 1 < args.size()) found = args[++i];
    } else if (a.size() > opt.size() && a.substr(0, opt.size()) == opt && a[opt.size()] == '=') {
      found = std::string(a.substr(opt.size() + 1));
    }
  }
  return trim(found);
}

}  // namespace

StartFolder choose_start_folder(const StartSources& s) {
  if (std::string f = option_folder(s.arguments); !f.empty()) return {native_path(f), StartFrom::argument};
  if (std::string f = trim(s.variable); !f.empty()) return {native_path(f), StartFrom::variable};
  if (std::string f = trim(s.machine_data); !f.empty()) return {path_join(f, kMachineFolderName), StartFrom::machine};
  return {s.current, StartFrom::current};
}

StartSources this_process_start_sources(std::vector<std::string> arguments) {
  StartSources s;
  s.arguments = std::move(arguments);
  s.variable = environment_text(kStartDirVariable);
  s.machine_data = known_folder(KnownFolder::machine_data);
  std::error_code ec;
  s.current = utf8_path(std::filesystem::current_path(ec));
  return s;
}

}  // namespace irv
