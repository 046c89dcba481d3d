// Parsing a settings file (*.MEM) from arbitrary bytes: a record or Cond::bad_format, never a
// crash; what parses is written out again and parses to the same record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/mem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  irv::MemRecord rec;
  if (!irv::parse_mem(text, "", "FUZZ.MEM", rec).ok()) return 0;
  irv::MemRecord again;
  if (!irv::parse_mem(irv::format_mem(rec), "", "FUZZ.MEM", again).ok()) std::abort();
  if (irv::format_mem(again) != irv::format_mem(rec)) std::abort();
  return 0;
}
