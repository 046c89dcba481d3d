// Parsing and evaluating key and filter expressions from arbitrary text over arbitrary record
// bytes: every outcome is a status or a value, never a crash, an overflow or a read outside the
// record. Expressions come from index files and containers, which may be damaged or crafted.
// Input: the expression up to the first NUL byte, then the record's bytes (cut or padded).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/dbf_record.h"
#include "engine/key_expr.h"

namespace {

const irv::data::RecordLayout& layout() {
  using irv::data::FieldType;
  static const irv::data::RecordLayout l({{"nazwa", FieldType::character, 12, 0},
                                          {"pozycja", FieldType::numeric, 6, 0},
                                          {"kwota", FieldType::numeric, 16, 2},
                                          {"stawka", FieldType::numeric, 8, 5},
                                          {"wielka", FieldType::numeric, 20, 0},
                                          {"z_dnia", FieldType::date, 8, 0},
                                          {"time_rej", FieldType::datetime, 8, 0}});
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace irv::data;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = in.find('\0');
  const std::string_view text = in.substr(0, nul);
  std::string rec(nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1));
  rec.resize(static_cast<std::size_t>(layout().record_length()), ' ');
  KeyExpr k;
  if (!KeyExpr::parse(text, layout(), k).ok()) return 0;
  ExprValue v;
  k.eval(rec, v).ignore();
  std::string key;
  k.eval_key(rec, key).ignore();
  bool b = false;
  k.eval_bool(rec, b).ignore();
  return 0;
}
