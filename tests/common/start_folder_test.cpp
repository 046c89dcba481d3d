// The start folder chosen from what the process is given; each source injected by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/paths.h"
#include "common/start_folder.h"

namespace irv {
namespace {

// One row of the table. The sources are filled by position: arguments, variable, machine data
// folder, current folder, so a change in the order of those fields silently shifts every row.
struct StartCase {
  const char* what;
  StartSources sources;
  std::string folder;
  StartFrom from;
};

TEST(StartFolder, ArgumentThenVariableThenMachineDataThenTheCurrentFolder) {
  // The expected folders go through native_path like the inputs, so the comparison does not depend
  // on the separator of the platform.
  const std::string cur = native_path("/home/ksiegowa/praca");
  const std::string machine = native_path("C:/ProgramData");
  // The machine folder is the one source that is not taken as it stands: a subfolder is joined to
  // it before it is returned.
  const std::string machine_folder = path_join(machine, "Kelmor-IRV");
  const std::vector<StartCase> cases = {
      {"Linux, nothing set: the current folder", {{}, "", "", cur}, cur, StartFrom::current},
      {"Windows: the shared application data, whatever the current folder",
       {{}, "", machine, cur},
       machine_folder,
       StartFrom::machine},
      {"blanks only count as not set", {{}, "   ", "  ", cur}, cur, StartFrom::current},
      {"the variable before the machine folder",
       {{}, " /srv/irv/start ", machine, cur},
       native_path("/srv/irv/start"),
       StartFrom::variable},
      {"an argument before the variable",
       {{"--start-dir=/tmp/Księgowość"}, "/srv/irv/start", machine, cur},
       native_path("/tmp/Księgowość"),
       StartFrom::argument},
      {"the argument as two words, among others",
       {{"-style", "fusion", "--start-dir", "C:\\Biuro\\start", "x"}, "", machine, cur},
       native_path("C:\\Biuro\\start"),
       StartFrom::argument},
      {"the last of two arguments",
       {{"--start-dir=/a", "--start-dir=/b"}, "", "", cur},
       native_path("/b"),
       StartFrom::argument},
      {"the option without its folder counts as not given",
       {{"--start-dir"}, "", machine, cur},
       machine_folder,
       StartFrom::machine},
      {"an empty folder counts as not given", {{"--start-dir="}, "", "", cur}, cur, StartFrom::current},
      {"a look-alike option is not it", {{"--start-directory=/x"}, "", "", cur}, cur, StartFrom::current},
  };
  // The origin is checked beside the folder, because the right path alone would not show which
  // source won.
  for (const StartCase& c : cases) {
    const StartFolder got = choose_start_folder(c.sources);
    EXPECT_EQ(got.folder, c.folder) << c.what;
    EXPECT_EQ(got.from, c.from) << c.what;
  }
}

TEST(StartFolder, ThisProcessHasAMachineFolderOnlyOnWindows) {
  const StartSources s = this_process_start_sources({});
  EXPECT_FALSE(s.current.empty());
#ifdef _WIN32
  EXPECT_FALSE(s.machine_data.empty());
  // The value must be the one the system reports.
  EXPECT_EQ(s.machine_data, known_folder(KnownFolder::machine_data));
#else
  // An empty machine folder here is what lets the choice fall through to the current folder, as in
  // the first row of the table above.
  EXPECT_TRUE(s.machine_data.empty());
#endif
}

}  // namespace
}  // namespace irv
