/*
 * Turns a month's write-offs into accounting postings and writes them to a dBASE III table.
 * post_month drives the run: it builds the rows, makes sure of the folder, loads the dictionaries,
 * sorts, calls generate_postings, totals both sides, asks about empty accounts and hands the
 * postings to write_ulm. Texts are measured in Windows-1250 bytes, because the field widths of the
 * file count those. The results go into the caller's PostingRun, which keeps the postings even
 * when the write is declined or fails.
 */
#include "reports/posting.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/codepage.h"
#include "common/helpers.h"
#include "common/paths.h"
#include "data/schema.h"
#include "engine/dbf_table.h"
#include "engine/file_layer.h"

namespace irv {
namespace {

std::string padded(const std::string& utf8, std::size_t width) {
  std::string t = utf8;
  // The department is padded in table bytes; its letters are plain, so the UTF-8 length agrees.
  if (utf8_to_cp1250(t).size() < width) t.append(width - utf8_to_cp1250(t).size(), ' ');
  return t;
}

// The field's width in table bytes: what the posting list and its file hold.
std::string cut(const std::string& utf8, std::size_t width) {
  // One byte is one character in Windows-1250, so the cut cannot split a Polish letter, as a cut
  // in the UTF-8 text could. A text that fits comes back unchanged.
  std::string b = utf8_to_cp1250(utf8);
  if (b.size() <= width) return utf8;
  b.resize(width);
  return cp1250_to_utf8(b);
}

}  // namespace

std::string ulm_file_name(int rok, int miesiac) {
  // The double remainder keeps the year part within 0 to 99 for a negative year too: -1 gives -1,
  // then 99, then 99.
  return "ST" + strzero(((rok % 100) + 100) % 100, 2) + strzero(miesiac, 2) + strzero(dni_mies(rok, miesiac), 2) +
         ".ULM";
}

bool account_complete(const std::string& konto) {
  const std::string b = utf8_to_cp1250(konto);
  return b.size() == 15 && b.find(' ') == std::string::npos;
}

// A string of no characters counts as empty too, since the search finds nothing in it; a single
// digit is enough to make the account not empty.
bool account_empty(const std::string& konto) { return konto.find_first_not_of(" -") == std::string::npos; }

std::vector<int> cards_without_account(const std::vector<Posting>& postings) {
  std::vector<int> out;
  for (const Posting& p : postings)
    if (account_empty(p.konto) && std::find(out.begin(), out.end(), p.pozycja) == out.end()) out.push_back(p.pozycja);
  return out;
}

std::string named_cards(const std::vector<int>& cards) {
  std::string named;
  for (std::size_t i = 0; i < cards.size() && i < kMissingAccountsNamed; ++i)
    named += (i ? ", " : "") + std::to_string(cards[i]);
  // With 23 cards the first 20 are written out and " i 3 innych" follows; with exactly 20 nothing
  // is added.
  if (cards.size() > kMissingAccountsNamed)
    named += " i " + std::to_string(cards.size() - kMissingAccountsNamed) + " innych";
  return named;
}

std::string missing_accounts_question(const std::vector<int>& cards) {
  return "Dekrety środków trwałych nr " + named_cards(cards) +
         " mają puste konto (klasa KRST lub dział nie podaje konta, a karta nie ma własnego). Moduł księgowy nie "
         "zaksięguje ich na właściwe konta.\n\nZapisać plik z dekretami mimo to?";
}

std::vector<Posting> generate_postings(const std::vector<NalRow>& rows, const Dictionaries& d, int typ, int miesiac,
                                       int rok) {
  std::vector<Posting> out;
  const int days = dni_mies(rok, miesiac);
  // Without a valid last day, or with a year below 1, the postings carry an empty date.
  const Date date = days > 0 && rok >= 1 ? Date::ymd(rok, miesiac, days) : Date();
  const std::string dokument = std::to_string(rok) + "/" + strzero(miesiac, 2);
  for (const NalRow& r : rows) {
    if (r.umorzenie.is_zero() && r.umorzenie2.is_zero()) continue;
    std::string credit, cost, noncost;
    if (const Dictionaries::Klasa* k = d.klasa(r.krst)) {
      credit = k->konto;
      cost = k->konto_k;
      noncost = k->konto_nk;
    }
    if (typ == 1) {
      // A department not found in the dictionary leaves both debit accounts empty instead of
      // falling back on the class. The credit account stays the class's either way.
      const Dictionaries::Dzial* z = d.dzial(r.dzial);
      cost = z ? z->konto_k : std::string();
      noncost = z ? z->konto_nk : std::string();
    }
    // A card's own account wins over the dictionaries only when it is complete. A partly filled
    // one is passed over, and the account found above stays.
    if (account_complete(r.konto)) credit = r.konto;
    if (account_complete(r.konto_k)) cost = r.konto_k;
    if (account_complete(r.konto_nk)) noncost = r.konto_nk;

    Posting base;
    base.pozycja = r.pozycja;
    base.dokument = dokument;
    base.z_dnia = date;
    base.opis = cut("[" + std::to_string(r.pozycja) + "] " + r.nazwa, 25);
    // The class, the department and the two separators take 11 + 2 + 4 + 2 = 19 bytes, which
    // leaves 6 of the 25 for the rate, so "100.0%" just fits.
    base.opis_2 =
        cut(padded(r.krst, 11) + ", " + padded(r.dzial, 4) + ", " + r.stawka.rescaled(1).to_string() + "%", 25);
    // umorzenie is the whole write-off and umorzenie2 its non-cost part: 100 and 30 give a debit
    // of 70, a debit of 30 and a credit of 100. Only the debits carry kat_1 and kat_2.
    if (!r.umorzenie.is_zero()) {
      Posting p = base;
      p.kwota = r.umorzenie - r.umorzenie2;
      p.konto = cost;
      p.strona = "WN";
      p.kat_1 = r.kat_1;
      p.kat_2 = r.kat_2;
      out.push_back(std::move(p));
    }
    if (!r.umorzenie2.is_zero()) {
      Posting p = base;
      p.kwota = r.umorzenie2;
      p.konto = noncost;
      p.strona = "WN";
      p.kat_1 = r.kat_1;
      p.kat_2 = r.kat_2;
      out.push_back(std::move(p));
    }
    Posting p = base;
    p.kwota = r.umorzenie;
    p.konto = credit;
    p.strona = "MA";
    out.push_back(std::move(p));
  }
  return out;
}

Status write_ulm(const std::string& path, const std::vector<Posting>& postings) {
  const data::TableDef* def = data::find_table_def(data::ulm::kName);
  if (!def) return Status::Error(Cond::invalid_argument, path, "brak układu ULM");
  const std::string tmp = path + ".tmp";
  std::error_code ec;
  // Clears what an interrupted run may have left behind; a missing file is no error here, so ec is
  // not looked at.
  std::filesystem::remove(fs_path(tmp), ec);
  data::CreateOptions co;
  co.variant = data::DbfVariant::dbase3;
  co.overwrite = true;
  Status s = data::DbfTable::create(tmp, def->fields, co);
  if (!s.ok()) return s;
  {
    // t lives only in this block, so the table is let go before the file is moved over its target.
    std::unique_ptr<data::DbfTable> t;
    data::OpenOptions oo;
    oo.exclusive = true;
    oo.open_index = false;
    s = data::DbfTable::open(tmp, oo, t);
    if (s.ok()) {
      std::vector<data::Record> recs;
      recs.reserve(postings.size());
      // Every number is written as zeros, never left blank: the accounting module reads blanks
      // in a number as a damaged record.
      std::vector<int> numbers;
      for (int i = 0; i < t->layout().field_count(); ++i)
        if (t->layout().field(i).type == data::FieldType::numeric) numbers.push_back(i);
      const data::RecordLayout& l = t->layout();
      const int f_symbol = l.find("symbol"), f_dokument = l.find("dokument"), f_z_dnia = l.find("z_dnia"),
                f_kwota = l.find("kwota"), f_konto = l.find("konto"), f_strona = l.find("strona"),
                f_opis = l.find("opis"), f_opis_2 = l.find("opis_2"), f_kat_1 = l.find("kat_1"),
                f_kat_2 = l.find("kat_2");
      for (const Posting& p : postings) {
        data::Record& r = recs.emplace_back(t->layout_ptr());
        // The break leaves only this inner loop. The s.ok() tests below then skip the remaining
        // fields and the last of them ends the loop over postings, so the first error is the one
        // returned and nothing is appended.
        for (int f : numbers)
          if (!(s = r.set(f, 0)).ok()) break;
        for (auto [f, v] : {std::pair{f_symbol, &p.symbol},
                            {f_dokument, &p.dokument},
                            {f_konto, &p.konto},
                            {f_strona, &p.strona},
                            {f_opis, &p.opis},
                            {f_opis_2, &p.opis_2},
                            {f_kat_1, &p.kat_1},
                            {f_kat_2, &p.kat_2}})
          if (s.ok()) s = r.set(f, *v);
        if (s.ok()) s = r.set(f_z_dnia, p.z_dnia);
        if (s.ok()) s = r.set(f_kwota, p.kwota);
        if (!s.ok()) break;
      }
      if (s.ok()) s = t->append_many(recs);
      if (s.ok()) s = t->flush();
    }
  }
  if (s.ok()) {
    // Through the file layer: a file of the same name is replaced on Windows too.
    Status r = data::replace_open_file(data::Env::posix(), tmp, path, nullptr);
    if (!r.ok()) s = Status::Error(Cond::io_error, path, "nie można zapisać pliku: " + r.detail());
  }
  // A run that fails after the table was created also takes its temporary file away.
  if (!s.ok()) std::filesystem::remove(fs_path(tmp), ec);
  return s;
}

Status post_month(const ReportTables& t, const ProgramState& s, int miesiac, int rok, int typ, Grouping g,
                  const std::string& folder, PostingRun& out, Progress& progress, const MissingAccounts& go_on) {
  // Cleared first, so that an early return does not leave the postings of a former run here.
  out = {};
  std::vector<NalRow> rows;
  // The list comes before the folder, so a refused month creates no directories.
  Status st = build_month(t, s, miesiac, rok, rows, progress);
  if (!st.ok()) return st;
  const std::string dir = fun_pth(folder);
  std::error_code ec;
  if (dir.empty())
    return Status::Refused(Refusal::folder_problem, Cond::not_found, kMsgFolderProblem, "nie podano folderu");
  const std::filesystem::path native = fs_path(dir);
  if (!std::filesystem::is_directory(native, ec)) {
    std::filesystem::create_directories(native, ec);
    // Whether the folder exists now decides, not the error code: another program may have made it
    // in the meantime.
    if (!std::filesystem::is_directory(native, ec))
      return Status::Refused(Refusal::folder_problem, Cond::not_found, kMsgFolderProblem, dir);
  }
  Dictionaries d;
  if (!(st = load_dictionaries(t, d)).ok()) return st;
  // generate_postings keeps the order of the rows, so the sorting has to come before it.
  sort_month(rows, g);
  out.postings = generate_postings(rows, d, typ, miesiac, rok);
  for (const Posting& p : out.postings) (p.strona == "WN" ? out.wn : out.ma) += p.kwota;
  out.path = dir + ulm_file_name(rok, miesiac);
  out.without_account = cards_without_account(out.postings);
  // Without a go_on callback the file is written despite the empty accounts. The path, the totals
  // and the postings are already in out when the answer is no.
  if (!out.without_account.empty() && go_on && !go_on(out.without_account))
    return Status::Error(Cond::cancelled, "Nie zapisano pliku " + out.path, "dekrety z pustymi kontami");
  st = write_ulm(out.path, out.postings);
  if (!st.ok()) return Status::Error(st.cond(), "Nie udało się zapisać pliku " + out.path, st.detail());
  return Status::Ok();
}

}  // namespace irv
