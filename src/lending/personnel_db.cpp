/*
 * Reads an employee list from CSV text, checks it as a whole, and creates the PRAC table, fills
 * it, or does both. Text passes from encoding detection to split_csv, then header and row checks
 * in read_employee_csv turn each record into an Employee; one problem anywhere empties the result.
 * prac_create_or_import runs that check before creating a missing table, and again under the table
 * lock with the codes already held, before it appends. Problems carry the line their record starts
 * on, and describe_problems turns them into text for the user.
 */
#include "lending/personnel_db.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "common/codepage.h"
#include "common/paths.h"
#include "data/database.h"
#include "data/employee_table.h"
#include "data/schema.h"
#include "engine/dbf_table.h"

namespace irv::lending {
namespace {

// Takes the sequence length from the lead byte's high bits, then requires that many 10xxxxxx bytes
// after it. "ż" in UTF-8 is C5 BC: C5 >> 5 is 6, so two bytes. The same letter in CP1250 is the
// single byte BF, which matches no lead pattern, so the text is taken as CP1250.
bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Also refuses a sequence cut off by the end of the text, which keeps s[i + k] below in range.
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// The file's lines split into fields, with the line number each record starts on. A quoted
// field may run over a line break.
struct CsvLine {
  int line = 0;
  std::vector<std::string> fields;
};

// A character-by-character scan with one state, inside or outside quotes. Separators and line
// breaks count as data while inside.
std::vector<CsvLine> split_csv(const std::string& text, char sep, std::vector<CsvProblem>& problems) {
  std::vector<CsvLine> out;
  CsvLine cur;
  std::string field;
  bool quoted = false, any = false;
  int line = 1;
  cur.line = 1;
  auto end_field = [&] {
    cur.fields.push_back(field);
    field.clear();
  };
  // Closes the record and starts the next. Records whose fields are all blank, such as ";;;", are
  // dropped, but their lines still count, so later problems point at the right place.
  auto end_line = [&] {
    end_field();
    bool blank = true;
    for (const auto& f : cur.fields)
      if (!trim(f).empty()) blank = false;
    if (!blank) out.push_back(cur);
    cur = CsvLine{};
    cur.line = line;
    any = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // A doubled quote inside quotes stands for one quote character; the extra step of i keeps
      // the second from closing the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        // The line count moves on but cur.line stays, so a record spread over several lines is
        // reported by its first.
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    // A quote opens a quoted field only when nothing but blanks precedes it, and those blanks are
    // dropped. In 5" pipe the quote is ordinary text.
    if (c == '"' && trim(field).empty()) {
      field.clear();
      quoted = true;
    } else if (c == sep) {
      end_field();
    } else if (c == '\r') {
      continue;
    } else if (c == '\n') {
      // Must come before end_line, which takes the current count as the start of the next record.
      ++line;
      end_line();
      continue;
    } else {
      field += c;
    }
    any = true;
  }
  // An unclosed quote swallows the rest of the text into one field, so the line given is where
  // that record began.
  if (quoted) problems.push_back({cur.line, "cudzysłów bez zamknięcia"});
  // Picks up a last record that has no line break after it.
  if (any || !field.empty() || !cur.fields.empty()) end_line();
  return out;
}

std::string lower_ascii(std::string s) {
  // The cast matters: std::tolower is undefined for negative values, which letters outside ASCII
  // give where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Null means the name is not a date column. The header check relies on this as much as the filling
// of rows; the pointer lives as long as `e`.
Date* date_member(Employee& e, const std::string& name) {
  if (name == "data_zat") return &e.data_zat;
  if (name == "data_zwol") return &e.data_zwol;
  if (name == "last_bad") return &e.last_bad;
  if (name == "next_bad") return &e.next_bad;
  if (name == "data_ur") return &e.data_ur;
  return nullptr;
}

std::string* text_member(Employee& e, const std::string& name) {
  static const std::map<std::string, std::string Employee::*> m = {
      {"imie", &Employee::imie},           {"nazwisko", &Employee::nazwisko},
      {"nazwa", &Employee::nazwa},         {"stanowisko", &Employee::stanowisko},
      {"grupa", &Employee::grupa},         {"dzial", &Employee::dzial},
      {"plan", &Employee::plan},           {"stat_acc", &Employee::stat_acc},
      {"inf_dod", &Employee::inf_dod},     {"telefon", &Employee::telefon},
      {"komorka", &Employee::komorka},     {"email", &Employee::email},
      {"kod_poczt", &Employee::kod_poczt}, {"miasto", &Employee::miasto},
      {"adres", &Employee::adres}};
  auto it = m.find(name);
  return it == m.end() ? nullptr : &(e.*(it->second));
}

// Six digits at most keep std::stoi within range. "000123" gives 123; "0", "-5" and "1234567" are
// refused.
bool parse_code(const std::string& s, int& out) {
  const std::string t = trim(s);
  if (t.empty() || t.size() > 6) return false;
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  out = std::stoi(t);
  return out > 0;
}

}  // namespace

// Gathers every problem it can instead of stopping at the first, so the user can correct the list
// in one go. `rows` is filled only when `problems` is empty.
EmployeeCsv read_employee_csv(std::string_view bytes, const std::set<int>& existing) {
  EmployeeCsv r;
  std::string text(bytes);
  // A byte order mark left in place would become part of the first column's name and make it
  // unknown.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  if (!valid_utf8(text)) text = cp1250_to_utf8(text);
  const std::string first_line = text.substr(0, text.find('\n'));
  // The header line alone decides: one semicolon in it makes the semicolon the separator for the
  // whole text.
  const char sep = first_line.find(';') != std::string::npos ? ';' : ',';
  std::vector<CsvLine> lines = split_csv(text, sep, r.problems);
  if (lines.empty()) {
    r.problems.push_back({1, "plik jest pusty - brak wiersza nagłówka"});
    return r;
  }
  // The header: each column a field of PRAC.
  std::vector<std::string> columns;
  const int header_line = lines.front().line;
  bool has_kod = false;
  std::set<std::string> seen;
  for (const std::string& h : lines.front().fields) {
    const std::string name = lower_ascii(trim(h));
    Employee probe;
    if (name != "kod" && text_member(probe, name) == nullptr && date_member(probe, name) == nullptr)
      r.problems.push_back({header_line, "nieznana kolumna \"" + trim(h) + "\""});
    else if (!seen.insert(name).second)
      r.problems.push_back({header_line, "kolumna \"" + name + "\" występuje dwa razy"});
    if (name == "kod") has_kod = true;
    columns.push_back(name);
  }
  if (!has_kod) r.problems.push_back({header_line, "brak kolumny \"kod\""});
  // Without a sound header the values cannot be matched to columns, so no row is looked at.
  if (!r.problems.empty()) return r;

  std::map<int, int> code_line;  // code -> the line it first came on
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const CsvLine& l = lines[n];
    std::vector<std::string> errs;
    if (l.fields.size() != columns.size()) {
      r.problems.push_back(
          {l.line, "liczba pól " + std::to_string(l.fields.size()) + " zamiast " + std::to_string(columns.size())});
      continue;
    }
    Employee e;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string& name = columns[c];
      const std::string value = trim(l.fields[c]);
      if (name == "kod") {
        if (!parse_code(value, e.kod)) errs.push_back("kod \"" + value + "\" nie jest liczbą od 1 do 999999");
      } else if (Date* d = date_member(e, name)) {
        const std::optional<Date> parsed = Date::parse(value);
        if (!parsed)
          errs.push_back("zła data w kolumnie " + name + ": \"" + value + "\"");
        else
          *d = *parsed;
      } else if (std::string* t = text_member(e, name)) {
        const int width = employee_text_width(name);
        // The width is counted in characters, not bytes: "Łódź" is 4 characters but 7 bytes in
        // UTF-8.
        if (static_cast<int>(utf8_length(value)) > width)
          errs.push_back(name + " dłuższe niż " + std::to_string(width) + " znaków: \"" + value + "\"");
        else if (cp1250_to_utf8(utf8_to_cp1250(value)) != value)
          errs.push_back(name + " zawiera znaki spoza polskiego alfabetu Windows: \"" + value + "\"");
        *t = value;
      }
    }
    // Upper case comes before the checks of plan and stat_acc, so "t" is accepted as "T".
    e.nazwa = upper_utf8(e.nazwa);
    if (trim(e.nazwa).empty()) e.nazwa = short_name(e.nazwisko);
    e.grupa = upper_utf8(e.grupa);
    e.dzial = upper_utf8(e.dzial);
    e.plan = upper_utf8(e.plan);
    e.stat_acc = upper_utf8(e.stat_acc);
    if (e.plan != "" && e.plan != "T" && e.plan != "N") errs.push_back("plan może być tylko T, N lub pusty");
    if (e.stat_acc != "" && e.stat_acc != "A") errs.push_back("stat_acc może być tylko A lub pusty");
    if (!valid_postal_code(e.kod_poczt)) errs.push_back("kod pocztowy \"" + e.kod_poczt + "\" nie ma postaci 99-999");
    if (trim(e.imie).empty() && trim(e.nazwisko).empty()) errs.push_back("brak imienia i nazwiska");
    if (e.kod > 0) {
      if (existing.count(e.kod) != 0)
        errs.push_back("kod " + std::to_string(e.kod) + " jest już w kartotece pracowników");
      auto [it, fresh] = code_line.emplace(e.kod, l.line);
      if (!fresh)
        errs.push_back("kod " + std::to_string(e.kod) + " powtarza kod z wiersza " + std::to_string(it->second));
    }
    // Moving the texts out leaves errs at its size, so the emptiness test below still holds.
    for (auto& t : errs) r.problems.push_back({l.line, std::move(t)});
    if (errs.empty()) r.rows.push_back(std::move(e));
  }
  if (!r.problems.empty()) r.rows.clear();
  return r;
}

std::string describe_problems(const std::vector<CsvProblem>& problems) {
  std::string s;
  for (const auto& p : problems) s += "wiersz " + std::to_string(p.line) + ": " + p.text + "\n";
  return s;
}

// The kind is checked even when the table exists, though only creation uses it. With no CSV path
// the work ends once the table is there.
Status prac_create_or_import(const std::string& folder, const std::string& typ, const std::string& csv_path,
                             PracResult& out, data::Env* env) {
  out = PracResult{};
  const std::string kind = upper_ascii(trim(typ));
  if (kind != "HEB" && kind != "PAQ" && kind != "KRX")
    return Status::Error(Cond::invalid_argument, "kartoteka pracowników", "typ kartoteki musi być HEB, PAQ albo KRX");
  // The CSV is read and checked against itself before anything is made.
  std::string csv;
  if (!csv_path.empty()) {
    // Binary mode hands over the bytes unchanged, as the encoding check needs.
    std::ifstream in(fs_path(csv_path), std::ios::binary);
    if (!in) return Status::Error(Cond::not_found, "plik CSV", "nie mogę otworzyć pliku " + csv_path);
    csv.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ec;
  std::filesystem::create_directories(fs_path(folder), ec);
  const std::string prac_path = find_file_nocase(data::table_path(folder, data::prac::kName));
  // For a new table the CSV is checked first, so a faulty list does not leave an empty table
  // behind.
  if (!file_exists(prac_path)) {
    if (!csv_path.empty()) {
      const EmployeeCsv checked = read_employee_csv(csv);
      if (!checked.problems.empty()) {
        out.problems = checked.problems;
        return Status::Error(Cond::invalid_argument, "plik CSV", "plik zawiera błędy - nic nie zapisano");
      }
    }
    Status s = data::create_employee_db(folder, kind, env);
    if (!s.ok()) return s;
    // Set before the import, so it stays true when a later step fails.
    out.created = true;
  }
  if (csv_path.empty()) return Status::Ok();

  std::unique_ptr<data::DbfTable> t;
  data::OpenOptions oo;
  oo.env = env;
  Status s = data::DbfTable::open(find_file_nocase(data::table_path(folder, data::prac::kName)), oo, t);
  if (!s.ok()) return s;
  // The codes PRAC holds, read under a lock of the whole table, so that no station adds the same
  // code between the check and the write.
  s = t->lock_table();
  if (!s.ok()) return s;
  std::set<int> existing;
  const int kod = t->field_index("kod");
  s = t->scan([&](std::uint32_t, const data::Record& r) {
    existing.insert(static_cast<int>(r.integer(kod)));
    return Status::Ok();
  });
  if (!s.ok()) return s;
  // Checked again, now against the codes in the table, which only the lock keeps from changing.
  const EmployeeCsv checked = read_employee_csv(csv, existing);
  if (!checked.problems.empty()) {
    out.problems = checked.problems;
    return Status::Error(Cond::invalid_argument, "plik CSV", "plik zawiera błędy - nic nie zapisano");
  }
  // All records are built before the first is appended, so a value refused by `set` stops the
  // import with nothing written.
  std::vector<data::Record> recs;
  recs.reserve(checked.rows.size());
  for (const Employee& e : checked.rows) {
    data::Record r(t->layout_ptr());
    for (const auto& ch : employee_changes(e)) {
      s = r.set(ch.field, ch.value);
      if (!s.ok()) return s;
    }
    recs.push_back(std::move(r));
  }
  s = t->append_many(recs);
  // The flush comes before the unlock, and the imported count is given only when both append and
  // flush succeeded.
  if (s.ok()) s = t->flush();
  t->unlock_table();
  if (s.ok()) out.imported = static_cast<int>(recs.size());
  return s;
}

}  // namespace irv::lending
