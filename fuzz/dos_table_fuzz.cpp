// Reading a table of the DOS edition from arbitrary bytes, as the import does: every outcome is a
// status, never a crash, a hang or a read outside a buffer.
// Input: the layout of the table target (4 bytes little-endian giving the table file's length,
// then the table file, then anything), so that both targets share one seed corpus.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "data/dos_import.h"

namespace {

const std::string& work_dir() {
  static const std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() / ("irv-fuzz-dos-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::size_t len = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8 |
                    static_cast<std::size_t>(data[2]) << 16 | static_cast<std::size_t>(data[3]) << 24;
  data += 4;
  size -= 4;
  if (len > size) len = size;
  const std::string path = work_dir() + "/BAZA.DBF";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (len && std::fwrite(data, 1, len, f) != len) std::abort();
  std::fclose(f);
  irv::data::DosTable t;
  if (irv::data::read_dos_table(path, t).ok()) {
    // A table that reads must describe its records: every field lies inside every record.
    for (const auto& rec : t.records)
      for (const auto& fd : t.fields)
        if (fd.offset < 1 || fd.width < 0 || static_cast<std::size_t>(fd.offset + fd.width) > rec.size()) std::abort();
    (void)t.find("POZYCJA");
  }
  return 0;
}
