// Opening and reading a table file and its index from arbitrary bytes: every outcome is a
// status, never a crash, a hang or a read outside a buffer.
// Input: 4 bytes (little-endian) giving the length of the table file, the table file, then the
// index file (nothing: no index file).
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/dbf_table.h"

namespace {

const std::string& work_dir() {
  static const std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() / ("irv-fuzz-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void put(const std::string& path, const std::uint8_t* data, std::size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (n && std::fwrite(data, 1, n, f) != n) std::abort();
  std::fclose(f);
}

void exercise(irv::data::DbfTable& t) {
  using namespace irv;
  using namespace irv::data;
  std::uint32_t n = 0;
  t.raw_count(n).ignore();
  t.live_count(n).ignore();
  t.validate().ignore();
  for (int o = 0; o <= t.tag_count(); ++o) {
    if (!t.set_order(o).ok()) continue;
    int steps = 0;
    Status s = t.go_top();
    while (s.ok() && !t.eof() && steps++ < 300) {
      const Record& r = t.current();
      for (int f = 0; f < r.layout().field_count(); ++f) {
        (void)r.text(f);
        if (r.layout().field(f).type == FieldType::numeric) (void)r.decimal(f);
        if (r.layout().field(f).type == FieldType::date) (void)r.date(f);
        if (r.layout().field(f).type == FieldType::datetime) (void)r.datetime(f);
      }
      s = t.skip(1);
    }
    if (o > 0) {
      t.seek("A").ignore();
      t.seek("    1").ignore();
      t.skip(-2).ignore();
      t.go_bottom().ignore();
    }
  }
  Record r;
  t.read(1, r).ignore();
  t.go(2).ignore();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace irv::data;
  if (size < 4) return 0;
  std::size_t dbf_len = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8 |
                        static_cast<std::size_t>(data[2]) << 16 | static_cast<std::size_t>(data[3]) << 24;
  data += 4;
  size -= 4;
  if (dbf_len > size) dbf_len = size;
  const std::string dbf = work_dir() + "/T.DBF", ktg = work_dir() + "/T.KTG";
  put(dbf, data, dbf_len);
  std::filesystem::remove(ktg);
  if (size > dbf_len) put(ktg, data + dbf_len, size - dbf_len);
  for (int check = 0; check < 2; ++check) {
    OpenOptions o;
    o.read_only = true;
    o.check_header = check == 0;
    std::unique_ptr<DbfTable> t;
    if (DbfTable::open(dbf, o, t).ok()) exercise(*t);
  }
  return 0;
}
