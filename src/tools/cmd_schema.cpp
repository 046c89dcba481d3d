// irvtool schema: the field definitions of every table of the database, in the table order,
// followed by each table's tags with their keys and filters.
#include <ostream>

#include "data/schema.h"
#include "tools/registry.h"

namespace irv::tools {
namespace {

int run_schema(const std::vector<std::string>& args, Io& io) {
  if (!args.empty()) {
    io.err << "irvtool schema: polecenie nie przyjmuje argumentów\n";
    return 2;
  }
  std::vector<std::string> names;
  data::def_bazy(names);
  bool first = true;
  for (const auto& name : names) {
    if (!first) io.out << "\n";
    first = false;
    std::vector<std::string> lines;
    const int n = data::def_baza(name, lines);
    const data::TableDef* t = data::find_table_def(name);
    io.out << name << " (" << n << " pól, długość rekordu " << t->record_length() << ")\n";
    for (const auto& l : lines) io.out << l << "\n";
    int no = 0;
    for (const auto& tag : t->tags) {
      io.out << "TAG " << ++no << " " << tag.name << ": " << tag.key;
      if (!tag.filter.empty()) io.out << " FOR " << tag.filter;
      io.out << "\n";
    }
  }
  return 0;
}

const bool registered =
    register_command({"schema", "", "Definicje pól i znaczników indeksów wszystkich tabel bazy danych", &run_schema});

}  // namespace
}  // namespace irv::tools
