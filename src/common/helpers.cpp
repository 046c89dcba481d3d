#include "common/helpers.h"

#include <filesystem>
#include <system_error>

#include "common/codepage.h"
#include "common/date.h"
#include "common/paths.h"

namespace irv {

namespace {

// Decimal text of units / 10^scale with `decimals` places, rounded half away from zero.
// int128 keeps every input of 18 digits and up to 18 places exact.
std::string fixed(std::int64_t units, int scale, int decimals) {
  int128 v = units;
  if (decimals > scale) {
    for (int i = scale; i < decimals; ++i) v *= 10;
  } else if (decimals < scale) {
    int128 den = 1;
    for (int i = decimals; i < scale; ++i) den *= 10;
    int128 q = v / den, r = v % den;
    if (r < 0) r = -r;
    if (2 * r >= den) q += v < 0 ? -1 : 1;
    v = q;
  }
  const bool neg = v < 0;
  if (neg) v = -v;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v > 0);
  if (decimals > 0) {
    while (static_cast<int>(digits.size()) <= decimals) digits.insert(digits.begin(), '0');
    digits.insert(digits.end() - decimals, '.');
  }
  return neg ? "-" + digits : digits;
}

bool is_code(std::string_view code, char letter) {
  std::string c = trim(code);
  return c.size() == 1 && (c[0] == letter || c[0] == letter - 'A' + 'a');
}

bool ends_with_dbf(const std::string& s) {
  if (s.size() < 4) return false;
  std::string e = upper_cp1250(s.substr(s.size() - 4));
  return e == ".DBF";
}

}  // namespace

std::string strzero(const Decimal& n, int width, int decimals) {
  if (width <= 0) return {};
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  std::string s = fixed(n.units(), n.scale(), decimals);
  if (static_cast<int>(s.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  // Right-aligned with blanks, then every leading blank becomes a zero.
  return std::string(static_cast<std::size_t>(width) - s.size(), '0') + s;
}

std::string strzero(std::int64_t n, int width, int decimals) { return strzero(Decimal::whole(n), width, decimals); }

std::string mies(int month) {
  static const char* const kNames[12] = {"STYCZEŃ", "LUTY",     "MARZEC",   "KWIECIEŃ",    "MAJ",      "CZERWIEC",
                                         "LIPIEC",  "SIERPIEŃ", "WRZESIEŃ", "PAŹDZIERNIK", "LISTOPAD", "GRUDZIEŃ"};
  if (month < 1 || month > 12) return {};
  return kNames[month - 1];
}

int dni_mies(int year, int month) {
  if (month < 1 || month > 12) return 0;
  // The first day of the following month, one day back.
  auto next = month == 12 ? Date::from_ymd(year + 1, 1, 1) : Date::from_ymd(year, month + 1, 1);
  if (!next) return days_in_month(year, month);
  return next->add_days(-1).day();
}

bool jest_plik(Prompts& prompts, const std::string& table_name, const std::string& folder) {
  const std::string file = ends_with_dbf(table_name) ? table_name : table_name + ".DBF";
  // A table copied from a Windows share may carry its name in other letter case.
  if (file_exists(find_file_nocase(path_join(folder.empty() ? "." : folder, file)))) return true;
  prompts.message("Brak tabeli: " + table_name, "Tabela zostanie pominięta...", kAutoCloseMs, Icon::exclamation);
  return false;
}

//                                     ę    Ę    ó    Ó    ą    Ą    ś    Ś    ł    Ł    ż    Ż    ź    Ź    ć    Ć    ń    Ń
const PlTable kPlWindows1250 = {234, 202, 243, 211, 185, 165, 156, 140, 179,
                                163, 191, 175, 159, 143, 230, 198, 241, 209};
const PlTable kPlLatin2 = {169, 168, 162, 224, 165, 164, 152, 151, 136, 157, 190, 189, 171, 141, 134, 143, 228, 227};
const PlTable kPlMazovia = {145, 144, 162, 163, 134, 143, 158, 152, 146, 156, 167, 161, 166, 160, 141, 149, 164, 165};
const PlTable kPlPlain = {'e', 'E', 'o', 'O', 'a', 'A', 's', 'S', 'l', 'L', 'z', 'Z', 'z', 'Z', 'c', 'C', 'n', 'N'};

std::string cnv_pl(std::string_view bytes, std::string_view source, std::string_view target) {
  if (trim(bytes).empty()) return {};
  const PlTable& from = is_code(source, 'W') ? kPlWindows1250 : is_code(source, 'M') ? kPlMazovia : kPlLatin2;
  const PlTable& to = is_code(target, 'W')   ? kPlWindows1250
                      : is_code(target, 'M') ? kPlMazovia
                      : is_code(target, 'L') ? kPlLatin2
                                             : kPlPlain;
  // One lookup per byte: a byte converted is never looked at again.
  std::array<int, 256> map;
  map.fill(-1);
  for (std::size_t i = 0; i < from.size(); ++i) map[from[i]] = to[i];
  std::string out(bytes);
  for (char& c : out) {
    int m = map[static_cast<unsigned char>(c)];
    if (m >= 0) c = static_cast<char>(m);
  }
  return out;
}

}  // namespace irv
