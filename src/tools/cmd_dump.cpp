// irvtool dump DIR TABLE [--order N] [--all]: the records of a table as UTF-8 CSV with a header
// row of the field names in lower case, in the order of tag N (0: record order). With --all
// the records marked deleted are listed too, after the others, and a first column "_usuniety"
// says which ones ("*").
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "common/paths.h"
#include "engine/dbf_table.h"
#include "tools/advice.h"
#include "tools/registry.h"

namespace irv::tools {
namespace {

std::string csv(const std::string& v) {
  if (v.find_first_of(",\"\r\n") == std::string::npos && (v.empty() || (v.front() != ' ' && v.back() != ' '))) return v;
  std::string q = "\"";
  for (char c : v) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string value(const data::Record& r, int i) {
  const auto& f = r.layout().field(i);
  switch (f.type) {
    case data::FieldType::character: return r.text(i);
    case data::FieldType::numeric: return r.decimal(i).to_string();
    case data::FieldType::date: return r.date(i).to_text();
    case data::FieldType::datetime: return r.datetime(i).to_text();
  }
  // Reached only for a type outside the four cases; the empty text keeps the later columns in
  // place.
  return {};
}

void row(std::ostream& out, const data::Record& r, bool all) {
  // The comma is written for unmarked records too, so their fields stay under the right header
  // names.
  if (all) out << (r.deleted() ? "*" : "") << ",";
  for (int i = 0; i < r.layout().field_count(); ++i) {
    if (i > 0) out << ",";
    out << csv(value(r, i));
  }
  out << "\n";
}

int run_dump(const std::vector<std::string>& args, Io& io) {
  std::vector<std::string> pos;
  int order = 0;
  bool all = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--all") {
      all = true;
    } else if (args[i] == "--order" && i + 1 < args.size()) {
      try {
        std::size_t used = 0;
        order = std::stoi(args[++i], &used);
        if (used != args[i].size() || order < 0) throw std::invalid_argument("order");
      } catch (const std::exception&) {
        io.err << "irvtool dump: niepoprawny numer porządku: " << args[i] << "\n";
        return 2;
      }
    } else {
      pos.push_back(args[i]);
    }
  }
  if (pos.size() != 2) {
    io.err << "Użycie: irvtool dump KATALOG TABELA [--order N] [--all]\n";
    return 2;
  }
  const std::string path = find_file_nocase(path_join(pos[0], with_ext(pos[1], ".DBF")));
  data::OpenOptions oo;
  oo.read_only = true;
  std::unique_ptr<data::DbfTable> t;
  irv::Status s = data::DbfTable::open(path, oo, t);
  if (!s.ok()) {
    return tell_failure(io, "dump", s, pos[0]);
  }
  if (order > t->tag_count()) {
    io.err << "irvtool dump: tabela ma " << t->tag_count() << " znaczników, nie ma porządku " << order << "\n";
    return 2;
  }
  if (all) io.out << "_usuniety,";
  for (int i = 0; i < t->layout().field_count(); ++i) io.out << (i > 0 ? "," : "") << t->layout().field(i).name;
  io.out << "\n";
  s = t->set_order(order);
  if (s.ok()) s = t->go_top();
  while (s.ok() && !t->eof()) {
    row(io.out, t->current(), all);
    s = t->skip(1);
  }
  if (s.ok() && all) {
    std::uint32_t n = 0;
    s = t->raw_count(n);
    data::Record r;
    for (std::uint32_t i = 1; s.ok() && i <= n; ++i) {
      s = t->read(i, r, true);
      if (s.ok() && r.deleted()) row(io.out, r, true);
    }
  }
  if (!s.ok()) {
    return tell_failure(io, "dump", s, pos[0]);
  }
  return 0;
}

const bool registered =
    register_command({"dump", "KATALOG TABELA [--order N] [--all]",
                      "Rekordy tabeli jako CSV (UTF-8) w porządku znacznika N; --all także usunięte", &run_dump});

}  // namespace
}  // namespace irv::tools
