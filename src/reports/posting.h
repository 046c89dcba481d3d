// The posting export to the accounting module: from the write-offs of one month, up to three
// postings per asset (debit of the cost account, debit of the non-cost account, credit of the
// accumulated write-off account), written as the dBASE III table "ST" + yymmdd + ".ULM" with
// the 32 fields of the ULM layout, text in Windows-1250.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/date.h"
#include "common/money.h"
#include "common/program_state.h"
#include "common/status.h"
#include "reports/report_lists.h"

namespace irv {

inline constexpr const char* kMsgFolderProblem = "Problem z podanym folderem docelowym...";
inline constexpr const char* kMsgPostingsDone = "Dekrety zostały wygenerowane do pliku: ";

// One posting: the fields of the ULM layout this program fills; every other field is empty
// (texts, dates) or zero (numbers) in the file.
struct Posting {
  std::string symbol = "UM";
  std::string dokument;  // "2024/03"
  Date z_dnia;           // last day of the month
  Money kwota;
  std::string konto;
  std::string strona;  // "WN" or "MA"
  std::string opis;    // description 1, cut to 25 characters in the file
  std::string opis_2;  // description 2, likewise
  std::string kat_1, kat_2;
  int pozycja = 0;  // the card it books; the file's own `pozycja` stays 0

  friend bool operator==(const Posting&, const Posting&) = default;
};

// "ST" + two-digit year + two-digit month + days of the month + ".ULM": ST240331.ULM.
std::string ulm_file_name(int rok, int miesiac);

// Whether a card's own account counts: all 15 characters filled, no blank among them.
bool account_complete(const std::string& konto);

// Whether an account is empty: nothing in it but blanks and the dashes of its mask.
bool account_empty(const std::string& konto);
// The cards some of whose postings have an empty account, each once, in the postings' order.
std::vector<int> cards_without_account(const std::vector<Posting>& postings);
inline constexpr const char* kTitleMissingAccounts = "Dekrety bez kont...";
// Those cards' positions joined by commas: the first kMissingAccountsNamed of them, then how
// many more; and the question naming them.
inline constexpr std::size_t kMissingAccountsNamed = 20;
std::string named_cards(const std::vector<int>& cards);
std::string missing_accounts_question(const std::vector<int>& cards);

// The postings of the month's rows in their order (the caller sorts them); rows with both
// amounts 0 give none. `typ` 1: the department's debit accounts replace the class's; 2: never.
std::vector<Posting> generate_postings(const std::vector<NalRow>& rows, const Dictionaries& d, int typ, int miesiac,
                                       int rok);

// Writes the postings as the dBASE III table `path`, replacing an older file without a question.
// The table is written beside its target and renamed into place.
Status write_ulm(const std::string& path, const std::vector<Posting>& postings);

struct PostingRun {
  std::string path;  // the file written
  std::vector<Posting> postings;
  Money wn, ma;                      // totals of the debit and the credit side
  std::vector<int> without_account;  // cards_without_account of the postings
};

// Asked, once the postings are made, with the cards whose postings have an empty account: true
// writes the file all the same.
using MissingAccounts = std::function<bool(const std::vector<int>& cards)>;

// "Generuj": the month's list (its refusals), the folder made with every missing level
// (Cond::not_found with kMsgFolderProblem when it cannot be), the postings in the grouping's order
// and the file. When some postings have an empty account and `go_on` is given, it decides: false
// writes no file (Cond::cancelled; the postings are in `out` all the same). Does not touch ULM.MEM.
Status post_month(const ReportTables& t, const ProgramState& s, int miesiac, int rok, int typ, Grouping g,
                  const std::string& folder, PostingRun& out, Progress& progress = no_progress(),
                  const MissingAccounts& go_on = {});

}  // namespace irv
