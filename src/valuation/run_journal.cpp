/*
 * Turns a run journal into text and back, and finds and removes it in a data folder. Writing
 * builds the whole text in memory and hands it over in one call; reading checks the lines in the
 * same fixed order and fills the caller's journal only when the last one is sound. The operation
 * kind fixes which card amounts a line holds, so one field list per kind serves capturing,
 * writing, reading and restoring, and the kind has to be known before the cards are read.
 */
#include "valuation/run_journal.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/mem_file.h"
#include "common/paths.h"

namespace irv {

namespace {

constexpr const char* kHead = "KELMOR-JRN 1";
constexpr long long kMaxFieldGrosze = 999999999999999LL;  // no amount field of a card holds more

constexpr std::array<Money Card::*, 2> kBookingFields = {&Card::umorz, &Card::umorz_nk};
// The position in this list is the only link between an amount in the file and its card field. A
// changed order would still read without an error, but would restore the amounts of a journal
// already on disk to the wrong fields.
constexpr std::array<Money Card::*, 24> kClosingFields = {
    &Card::z_w,        &Card::z_w_pd,     &Card::z_w_pnk,    &Card::z_u,        &Card::z_u_nk,     &Card::z_wartosc,
    &Card::z_wart_pd,  &Card::z_wart_pnk, &Card::z_umorz,    &Card::z_umorz_nk, &Card::wartosc_bk, &Card::wart_pd_bk,
    &Card::wart_nk_bk, &Card::umorz_bk,   &Card::umorz_bkpo, &Card::umorz_bknk, &Card::wartosc_bo, &Card::umorz_bo,
    &Card::wart_pd_bo, &Card::umorz_bopo, &Card::wart_nk_bo, &Card::umorz_bonk, &Card::umorz,      &Card::umorz_nk};

// Both readers compare against these words as well, so changing one makes existing journals of
// that kind unreadable.
const char* kind_word(RunJournalKind k) {
  switch (k) {
    case RunJournalKind::booking: return "rejestracja";
    case RunJournalKind::closing: return "zamkniecie";
    case RunJournalKind::reset: return "zerowanie";
  }
  return "";
}

Status damaged(const std::string& path, const std::string& why) {
  return Status::Error(Cond::bad_format, "odczyt pliku " + path, "plik jest uszkodzony: " + why);
}

// The result of to_chars needs no check: the longest long long has 20 characters with its sign,
// and the buffer holds 24.
void put(std::string& out, long long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

// The span points into constant arrays that live as long as the program, so callers may keep it. A
// reset yields an empty span, and its card entries carry no amounts.
std::span<Money Card::*const> journal_fields(RunJournalKind kind) {
  switch (kind) {
    case RunJournalKind::booking: return kBookingFields;
    case RunJournalKind::closing: return kClosingFields;
    case RunJournalKind::reset: break;
  }
  return {};
}

RunJournalEntry RunJournalEntry::of(RunJournalKind kind, std::uint32_t recno, const Card& c) {
  RunJournalEntry e;
  e.recno = recno;
  e.pozycja = c.pozycja;
  for (Money Card::*f : journal_fields(kind)) e.before.push_back(c.*f);
  return e;
}

// Goes only as far as the shorter of the two lists, so an entry with too few amounts leaves the
// remaining fields of the card as they are.
void RunJournalEntry::restore(RunJournalKind kind, Card& c) const {
  const auto fields = journal_fields(kind);
  for (std::size_t i = 0; i < fields.size() && i < before.size(); ++i) c.*fields[i] = before[i];
}

std::string run_journal_path(const std::string& folder) { return path_join(folder, kRunJournalFile); }

bool run_journal_pending(const std::string& folder) {
  std::error_code ec;
  return std::filesystem::exists(fs_path(run_journal_path(folder)), ec);
}

Status write_run_journal(const std::string& folder, const RunJournal& j, data::Env* env) {
  std::string out;
  // Only an estimate to spare reallocations: a booking card counts 24 + 14 * 2 = 52 bytes, a
  // closing card 24 + 14 * 24 = 360. Longer lines still fit, as the string grows.
  out.reserve(64 + j.cards.size() * (24 + 14 * journal_fields(j.kind).size()));
  out += kHead;
  out += "\noperacja ";
  out += kind_word(j.kind);
  out += "\nmiesiac ";
  put(out, j.rok);
  out += ' ';
  put(out, j.miesiac);
  out += j.rok_rej ? " 1" : " 0";
  out += "\nodpisy ";
  put(out, j.odpisy_records);
  out += '\n';
  for (const RunJournalEntry& e : j.cards) {
    out += "karta ";
    put(out, e.recno);
    out += ' ';
    put(out, e.pozycja);
    for (const Money& m : e.before) {
      out += ' ';
      put(out, m.grosze());
    }
    out += '\n';
  }
  out += "koniec ";
  put(out, static_cast<long long>(j.cards.size()));
  out += '\n';

  return data::write_whole_file(env, run_journal_path(folder), out);
}

// Parses into a local journal, so `out` keeps its old value on every error. The first line is
// compared exactly; the later ones are split at white space.
Status read_run_journal(const std::string& folder, RunJournal& out) {
  const std::string path = run_journal_path(folder);
  std::ifstream f(fs_path(path), std::ios::binary);
  if (!f) {
    // An absent file has to be told apart from one that will not open: the settling code takes
    // not_found to mean there is nothing to settle.
    if (!run_journal_pending(folder)) return Status::Error(Cond::not_found, "odczyt pliku " + path, "brak pliku");
    return errno_status(errno, "odczyt pliku " + path);
  }
  RunJournal j;
  std::string line, word;
  if (!std::getline(f, line) || line != kHead) return damaged(path, "brak nagłówka");
  {
    if (!std::getline(f, line)) return damaged(path, "brak rodzaju operacji");
    std::istringstream in(line);
    std::string kind;
    // Tests eof and not the stream's success, because reading the last word may already have
    // reached the end of the line, and skipping white space then sets the fail state on a good
    // line.
    if (!(in >> word >> kind) || word != "operacja" || !(in >> std::ws).eof())
      return damaged(path, "błędny rodzaj operacji");
    if (kind == kind_word(RunJournalKind::booking))
      j.kind = RunJournalKind::booking;
    else if (kind == kind_word(RunJournalKind::closing))
      j.kind = RunJournalKind::closing;
    else if (kind == kind_word(RunJournalKind::reset))
      j.kind = RunJournalKind::reset;
    else
      return damaged(path, "nieznany rodzaj operacji");
  }
  {
    int opened = 0;
    if (!std::getline(f, line)) return damaged(path, "brak miesiąca");
    std::istringstream in(line);
    if (!(in >> word >> j.rok >> j.miesiac >> opened) || word != "miesiac" || j.miesiac < 1 || j.miesiac > 12 ||
        j.rok < 1900 || j.rok > 9999 || (opened != 0 && opened != 1) || !(in >> std::ws).eof())
      return damaged(path, "błędny wiersz miesiąca");
    j.rok_rej = opened == 1;
  }
  {
    if (!std::getline(f, line)) return damaged(path, "brak liczby odpisów");
    std::istringstream in(line);
    if (!(in >> word >> j.odpisy_records) || word != "odpisy" || !(in >> std::ws).eof())
      return damaged(path, "błędny wiersz liczby odpisów");
  }
  const std::size_t fields = journal_fields(j.kind).size();
  bool ended = false;
  while (std::getline(f, line)) {
    if (ended) return damaged(path, "wiersze po końcu");
    std::istringstream in(line);
    in >> word;
    // A blank line leaves `word` as it was, but is still refused, since the numbers after it
    // cannot be read.
    if (word == "koniec") {
      std::size_t n = 0;
      // The count reveals lost card lines: "koniec 5" after four cards is refused.
      if (!(in >> n) || !(in >> std::ws).eof() || n != j.cards.size()) return damaged(path, "błędna liczba kart");
      ended = true;
      continue;
    }
    RunJournalEntry e;
    if (word != "karta" || !(in >> e.recno >> e.pozycja) || e.recno == 0 || e.pozycja < 0 || e.pozycja > 999999)
      return damaged(path, "błędny wiersz karty");
    e.before.resize(fields);
    for (Money& m : e.before) {
      long long g = 0;
      if (!(in >> g)) return damaged(path, "błędny wiersz karty");
      // A restored amount must fit its card field, so 1000000000000000 grosze is refused here,
      // before any card is touched.
      if (g > kMaxFieldGrosze || g < -kMaxFieldGrosze) return damaged(path, "kwota poza zakresem pól karty");
      m = Money::from_grosze(g);
    }
    if (!(in >> std::ws).eof()) return damaged(path, "błędny wiersz karty");
    j.cards.push_back(std::move(e));
  }
  // Without the closing line the file may have been cut off between two cards, where each line
  // read so far looks whole.
  if (!ended) return damaged(path, "brak końca");
  out = std::move(j);
  return Status::Ok();
}

// Needs only the first two lines, so damage further down does not matter. The second must match
// exactly; even a trailing blank gives no kind.
std::optional<RunJournalKind> run_journal_kind(const std::string& folder) {
  std::ifstream f(fs_path(run_journal_path(folder)), std::ios::binary);
  std::string head, line;
  if (!std::getline(f, head) || head != kHead || !std::getline(f, line)) return std::nullopt;
  for (RunJournalKind k : {RunJournalKind::booking, RunJournalKind::closing, RunJournalKind::reset})
    if (line == std::string("operacja ") + kind_word(k)) return k;
  return std::nullopt;
}

Status remove_run_journal(const std::string& folder, data::Env* env) {
  if (env == nullptr) env = data::Env::posix();
  if (!run_journal_pending(folder)) return Status::Ok();
  // Forced out of the folder: a journal that came back after a power cut would take back what
  // was done after it.
  Status s = data::remove_durably(env, run_journal_path(folder));
  // The file may vanish between the check above and the removal; that counts as removed, so the
  // call can be repeated.
  if (!s.ok() && s.cond() != Cond::not_found) return s;
  return Status::Ok();
}

}  // namespace irv
