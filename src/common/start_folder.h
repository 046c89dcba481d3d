// The start folder: where the program keeps its start settings (WIN_IRV.MEM and the installation
// file). Decided here, from what the process is given, and nowhere else:
//   1. an explicit folder on the command line ("--start-dir=<folder>" or "--start-dir <folder>");
//   2. the environment variable IRV_START_DIR (tests, offices that keep several start folders);
//   3. on Windows, the folder "Kelmor-IRV" in the computer's shared application data
//      (%ProgramData%), writable by its users, whatever folder the program was started in; the
//      program itself lies under "Program Files", where users may not write;
//   4. otherwise (Linux) the current folder.
#pragma once

#include <string>
#include <vector>

namespace irv {

inline constexpr const char* kStartDirVariable = "IRV_START_DIR";
inline constexpr const char* kStartDirOption = "--start-dir";
// The start folder's name in the shared application data.
inline constexpr const char* kMachineFolderName = "Kelmor-IRV";

// What the decision reads; this_process_start_sources() fills it from the process, tests by hand.
struct StartSources {
  std::vector<std::string> arguments;  // after the program's name, UTF-8
  std::string variable;                // the value of IRV_START_DIR
  std::string machine_data;            // the shared application data (%ProgramData%); empty off Windows
  std::string current;                 // the current folder
};

enum class StartFrom { argument, variable, machine, current };

struct StartFolder {
  std::string folder;
  StartFrom from = StartFrom::current;
};

StartFolder choose_start_folder(const StartSources& sources);

// This process's sources: the arguments given, IRV_START_DIR, the system's shared application
// data on Windows, the current folder.
StartSources this_process_start_sources(std::vector<std::string> arguments);

}  // namespace irv
