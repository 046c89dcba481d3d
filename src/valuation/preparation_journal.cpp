/*
 * Writes, reads and removes the text journal of card amounts as they stood before a preparation.
 * Entries are filled by of() and put back by restore(); both walk kPreparedFields, so the amounts
 * in the file have meaning only in that order. The reader takes nothing but a complete file, and
 * its checks mirror the writer's layout line by line, so the two must change together.
 */
#include "valuation/preparation_journal.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/mem_file.h"
#include "common/paths.h"

namespace irv {

namespace {

constexpr const char* kHead = "KELMOR-PRZ 1";
constexpr long long kMaxFieldGrosze = 999999999999999LL;  // 9 999 999 999 999,99 zł

Status damaged(const std::string& path, const std::string& why) {
  return Status::Error(Cond::bad_format, "odczyt pliku " + path, "plik jest uszkodzony: " + why);
}

}  // namespace

PreparationEntry PreparationEntry::of(std::uint32_t recno, const Card& c) {
  PreparationEntry e;
  e.recno = recno;
  e.pozycja = c.pozycja;
  for (std::size_t i = 0; i < kPreparedFields.size(); ++i) e.before[i] = c.*kPreparedFields[i];
  return e;
}

void PreparationEntry::restore(Card& c) const {
  for (std::size_t i = 0; i < kPreparedFields.size(); ++i) c.*kPreparedFields[i] = before[i];
}

std::string preparation_path(const std::string& folder) { return path_join(folder, kPreparationFile); }

bool preparation_pending(const std::string& folder) {
  std::error_code ec;
  return std::filesystem::exists(fs_path(preparation_path(folder)), ec);
}

Status write_preparation(const std::string& folder, const PreparationJournal& j, data::Env* env) {
  std::ostringstream out;
  out << kHead << "\nmiesiac " << j.rok << ' ' << j.miesiac << '\n';
  for (const PreparationEntry& e : j.cards) {
    out << "karta " << e.recno << ' ' << e.pozycja;
    for (const Money& m : e.before) out << ' ' << m.grosze();
    out << '\n';
  }
  // The closing count lets the reader recognise a cut-off file: no such line, or 3 announced after
  // 2 cards, is damage.
  out << "koniec " << j.cards.size() << '\n';
  return data::write_whole_file(env, preparation_path(folder), out.str());
}

Status read_preparation(const std::string& folder, PreparationJournal& out) {
  const std::string path = preparation_path(folder);
  std::ifstream f(fs_path(path), std::ios::binary);
  if (!f) {
    // Absence gets its own condition, which journal_check takes for no journal rather than a
    // damaged one.
    if (!preparation_pending(folder)) return Status::Error(Cond::not_found, "odczyt pliku " + path, "brak pliku");
    return errno_status(errno, "odczyt pliku " + path);
  }
  // Filled aside and moved to `out` at the very end, so a damaged file leaves the caller's journal
  // as it was.
  PreparationJournal j;
  std::string line;
  if (!std::getline(f, line) || line != kHead) return damaged(path, "brak nagłówka");
  {
    if (!std::getline(f, line)) return damaged(path, "brak miesiąca");
    std::istringstream in(line);
    std::string word;
    // After the two numbers only white space may follow: "miesiac 2024 5 x" is refused.
    if (!(in >> word >> j.rok >> j.miesiac) || word != "miesiac" || j.miesiac < 1 || j.miesiac > 12 || j.rok < 1900 ||
        j.rok > 9999 || !(in >> std::ws).eof())
      return damaged(path, "błędny wiersz miesiąca");
  }
  bool ended = false;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    // Tested before the word is looked at, so even a blank line or a second "koniec" after the end
    // is damage.
    if (ended) return damaged(path, "wiersze po końcu");
    if (word == "koniec") {
      std::size_t n = 0;
      if (!(in >> n) || !(in >> std::ws).eof() || n != j.cards.size()) return damaged(path, "błędna liczba kart");
      ended = true;
      continue;
    }
    PreparationEntry e;
    if (word != "karta" || !(in >> e.recno >> e.pozycja) || e.recno == 0) return damaged(path, "błędny wiersz karty");
    // Reads exactly as many amounts as kPreparedFields has; a missing one fails here, an extra one
    // at the end-of-line test below.
    for (Money& m : e.before) {
      long long g = 0;
      if (!(in >> g)) return damaged(path, "błędny wiersz karty");
      // No amount field of a card holds more than 13 digits before the point: anything larger
      // is damage, not a number to compute with.
      if (g > kMaxFieldGrosze || g < -kMaxFieldGrosze) return damaged(path, "kwota poza zakresem pól karty");
      m = Money::from_grosze(g);
    }
    if (e.pozycja < 0 || e.pozycja > 999999) return damaged(path, "błędny numer pozycji");
    if (!(in >> std::ws).eof()) return damaged(path, "błędny wiersz karty");
    j.cards.push_back(e);
  }
  if (!ended) return damaged(path, "brak końca");
  out = std::move(j);
  return Status::Ok();
}

Status remove_preparation(const std::string& folder, data::Env* env) {
  if (env == nullptr) env = data::Env::posix();
  if (!preparation_pending(folder)) return Status::Ok();
  Status s = data::remove_durably(env, preparation_path(folder));
  // The file may vanish between the test above and the removal; it is gone as asked, so that
  // counts as success.
  if (!s.ok() && s.cond() != Cond::not_found)
    return Status::Error(s.cond(), "usunięcie pliku " + preparation_path(folder), s.detail());
  return Status::Ok();
}

}  // namespace irv
