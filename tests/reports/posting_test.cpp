// The posting export: the file's name, the postings of each kind of write-off, where the accounts
// come from, and the dBASE III file as dbfread reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "reports/posting.h"
#include "reports_fixture.h"

namespace irv {
namespace {

using testing::accepted_card;
using testing::ReportsFixture;

// Checks the posting export from its pure functions up to the file on disk. The early tests build
// write-off rows and dictionaries in memory, pass them through generate_postings and compare the
// result as one line of text. The later ones start from a fixture with real tables and call
// post_month, which looks up the month, builds the postings, may ask about empty accounts and
// writes the file. Expected amounts and accounts are spelled out in full, so a change to a posting
// rule shows up as a changed string.
Money zl(const char* v) { return Money::parse(v).value(); }

// The name carries the month's last day with a two-digit year, so February needs the leap-year
// rule: 29 in 2024 but 28 in 2023, and 2000 becomes 00. A complete account has no blank at all,
// neither in its last place nor where a hyphen belongs.
TEST(PostingFile, Names) {
  EXPECT_EQ(ulm_file_name(2024, 3), "ST240331.ULM");
  EXPECT_EQ(ulm_file_name(2024, 2), "ST240229.ULM");
  EXPECT_EQ(ulm_file_name(2023, 2), "ST230228.ULM");
  EXPECT_EQ(ulm_file_name(2000, 12), "ST001231.ULM");
  EXPECT_TRUE(account_complete("070-0001-000001"));
  EXPECT_FALSE(account_complete("070-0001-00000 "));
  EXPECT_FALSE(account_complete("070-0001 000001"));
  EXPECT_FALSE(account_complete(""));
}

// The second amount is the non-cost part contained in the first, not an addition to it.
NalRow row(int pozycja, const char* whole, const char* noncost) {
  NalRow r;
  r.pozycja = pozycja;
  r.nazwa = "Samochód służbowy Škoda Octavia";
  r.krst = "741-0000-00";
  r.dzial = "ADM";
  // The unscaled value 2000 with two decimal places is 20.00, which the posting's second
  // description shows as 20.0%.
  r.stawka = Decimal(2000, 2);
  r.umorzenie = zl(whole);
  r.umorzenie2 = zl(noncost);
  r.kat_1 = "KAT1";
  r.kat_2 = "KAT2";
  return r;
}

// Account prefixes tell the sources apart in the expected strings: 070 is the class's credit
// account, 400 and 401 its cost and non-cost debit accounts, 500 and 501 those of the department.
// The keys match the class and department set by row().
Dictionaries dictionaries() {
  Dictionaries d;
  d.krst["741-0000-00"] = {"SAMOCHODY", "070-0000-000741", "400-0000-000741", "401-0000-000741"};
  d.dzialy["ADM"] = {"Administracja", "500-0000-000ADM", "501-0000-000ADM"};
  return d;
}

// Empty fields stay visible in the text: a missing account leaves two blanks in a row after the
// amount, and a credit posting, which carries no category, ends with a blank before the semicolon.
std::string summary(const std::vector<Posting>& p) {
  std::string out;
  for (const Posting& x : p) out += x.strona + " " + x.kwota.to_string() + " " + x.konto + " " + x.kat_1 + ";";
  return out;
}

TEST(PostingFile, KindsOfWriteOff) {
  const Dictionaries d = dictionaries();
  struct Case {
    const char* whole;
    const char* noncost;
    const char* want;
  };
  // The cost debit is the whole less the non-cost part, 100.00 - 30.00 = 70.00, and the debits add
  // up to the credit. The non-cost debit is left out when it is zero, but the cost debit is kept
  // even at 0.00 when everything is non-cost. Only a row with both amounts zero gives no postings.
  const Case cases[] = {
      {"100.00", "0.00", "WN 100.00 500-0000-000ADM KAT1;MA 100.00 070-0000-000741 ;"},
      {"100.00", "30.00", "WN 70.00 500-0000-000ADM KAT1;WN 30.00 501-0000-000ADM KAT1;MA 100.00 070-0000-000741 ;"},
      {"100.00", "100.00", "WN 0.00 500-0000-000ADM KAT1;WN 100.00 501-0000-000ADM KAT1;MA 100.00 070-0000-000741 ;"},
      {"0.00", "0.00", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(summary(generate_postings({row(12, c.whole, c.noncost)}, d, 1, 3, 2024)), c.want)
        << c.whole << "/" << c.noncost;

  // The order is cost debit, non-cost debit, credit, so p[2] below is the credit posting. The size
  // is asserted first because the checks index the vector.
  const std::vector<Posting> p = generate_postings({row(12, "100.00", "30.00")}, d, 1, 3, 2024);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].symbol, "UM");
  EXPECT_EQ(p[0].dokument, "2024/03");
  EXPECT_EQ(p[0].z_dnia, Date::ymd(2024, 3, 31));
  // The cut counts characters, not bytes: these 25 characters take 29 bytes in UTF-8 because of ó,
  // ł, ż and Š.
  EXPECT_EQ(p[0].opis, "[12] Samochód służbowy Šk") << "cut to the field's 25 characters";
  EXPECT_EQ(p[0].opis_2, "741-0000-00, ADM , 20.0%");
  EXPECT_TRUE(p[2].kat_1.empty());
  EXPECT_TRUE(p[2].kat_2.empty());
}

TEST(PostingFile, WhereTheAccountsComeFrom) {
  const Dictionaries d = dictionaries();
  // Type 2 never uses the department's accounts.
  EXPECT_EQ(summary(generate_postings({row(1, "100.00", "30.00")}, d, 2, 3, 2024)),
            "WN 70.00 400-0000-000741 KAT1;WN 30.00 401-0000-000741 KAT1;MA 100.00 070-0000-000741 ;");
  // The card's complete accounts win; one with a blank is ignored.
  NalRow own = row(1, "100.00", "30.00");
  // Each of the three accounts is judged separately. Here the credit and cost accounts come from
  // the card, while the non-cost one has a blank instead of its second hyphen, so the department's
  // 501 account is used for it.
  own.konto = "079-0000-000001";
  own.konto_k = "409-0000-000001";
  own.konto_nk = "409-0000 000001";
  EXPECT_EQ(summary(generate_postings({own}, d, 1, 3, 2024)),
            "WN 70.00 409-0000-000001 KAT1;WN 30.00 501-0000-000ADM KAT1;MA 100.00 079-0000-000001 ;");
  // A class and a department the dictionaries lack: empty accounts.
  NalRow lost = row(2, "50.00", "0.00");
  lost.krst = "999-9999-99";
  lost.dzial = "XXX";
  EXPECT_EQ(summary(generate_postings({lost}, d, 1, 3, 2024)), "WN 50.00  KAT1;MA 50.00  ;");
  // A department without accounts empties the class's debit accounts under type 1.
  Dictionaries bare = d;
  // There is no falling back to the class's 400 account: the debit account stays empty. The credit
  // account still comes from the class.
  bare.dzialy["ADM"] = {"Administracja", "", ""};
  EXPECT_EQ(summary(generate_postings({row(3, "10.00", "0.00")}, bare, 1, 3, 2024)),
            "WN 10.00  KAT1;MA 10.00 070-0000-000741 ;");
}

TEST(PostingFile, CardsWithoutAnAccount) {
  struct Case {
    const char* konto;
    bool empty;
  };
  // Blanks and hyphens alone count as empty, but one filled group is enough for an account not to
  // be, even when the rest is blank.
  for (const Case& c : {Case{"", true}, Case{"   ", true}, Case{"   -    -      ", true},
                        Case{"070-0000-000741", false}, Case{"070-    -      ", false}, Case{"-", true}})
    EXPECT_EQ(account_empty(c.konto), c.empty) << '"' << c.konto << '"';

  const Dictionaries d = dictionaries();
  NalRow no_class = row(7, "50.00", "10.00");
  no_class.krst = "999-9999-99";  // no credit account, and no non-cost one under type 2
  NalRow no_dept = row(3, "20.00", "0.00");
  no_dept.dzial = "XXX";  // no debit accounts under type 1
  // Card 7 stands before card 3 to show that the result keeps the order of the postings and isn't
  // sorted. The last row has no amounts, so it gives no postings to examine.
  const std::vector<NalRow> rows = {row(1, "10.00", "0.00"), no_class, no_dept, row(2, "0.00", "0.00")};
  EXPECT_EQ(cards_without_account(generate_postings(rows, d, 1, 3, 2024)), (std::vector<int>{7, 3}));
  // Under type 2 all three postings of card 7 lack an account, yet the card is listed once. Card 3
  // drops out because its class supplies the debit account.
  EXPECT_EQ(cards_without_account(generate_postings(rows, d, 2, 3, 2024)), (std::vector<int>{7}));
  EXPECT_TRUE(cards_without_account(generate_postings({row(1, "10.00", "5.00")}, d, 1, 3, 2024)).empty());

  const std::string q = missing_accounts_question({7, 3});
  EXPECT_TRUE(q.starts_with("Dekrety środków trwałych nr 7, 3 mają puste konto")) << q;
  EXPECT_TRUE(q.ends_with("Zapisać plik z dekretami mimo to?")) << q;
  std::vector<int> many;
  for (int i = 1; i <= 25; ++i) many.push_back(i * 10);
  // At most twenty cards are named and the rest are counted: of 25 cards, 10 to 200 are listed and
  // five remain.
  EXPECT_EQ(named_cards(many),
            "10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, "
            "200 i 5 innych");
}

// Tables holding two classes, two departments and the write-offs of February 2024, with the
// program's state set to March. Tests add January rows themselves when they need a month with
// missing accounts.
class PostMonthTest : public ::testing::Test, public ReportsFixture {
 protected:
  void SetUp() override {
    add_klasa("741-0000-00", "SAMOCHODY", "20", "070-0000-000741", "400-0000-000741", "401-0000-000741");
    add_klasa("491-0000-00", "KOMPUTERY", "30", "070-0000-000491", "400-0000-000491", "401-0000-000491");
    add_dzial("ADM", "Administracja", "", "500-0000-000ADM", "501-0000-000ADM");
    add_dzial("PROD", "Produkcja", "", "500-0000-00PROD", "501-0000-00PROD");
    Card a = accepted_card(12, "2023.01.10", "12000.00", "741-0000-00");
    a.nazwa = "Samochód Łada żółtawa zielona";
    a.numer = "S-1";
    add_card(a);
    Card b = accepted_card(3, "2023.01.10", "1200.00");
    b.numer = "K-1";
    b.dzial = "PROD";
    add_card(b);
    // These rows give five postings: two debits and a credit for card 12, a debit and a credit for
    // card 3, and none for card 4. Each side totals 200.00 + 30.00 = 230.00.
    add_odpis(12, 2024, 2, "200.00", "50.00", "741-0000-00", "ADM", "20");
    add_odpis(3, 2024, 2, "30.00", "0.00", "491-0000-00", "PROD", "30");
    add_odpis(4, 2024, 2, "0.00", "0.00", "491-0000-00", "PROD", "30");
    s = started_at(2024, 3, true);
  }
  ProgramState s;
};

TEST_F(PostMonthTest, FileReadByDbfread) {
  IRV_LINUX_ONLY("odczyt przez python3-dbfread");
  const std::string folder = (dir / "a" / "b" / "dekrety").string();  // every level missing
  // An earlier file of the month is replaced without a question.
  PostingRun run;
  // Both calls share one PostingRun, and the five postings expected below show that the second
  // call replaces the first one's results instead of adding to them. The second grouping also
  // decides the order of the records.
  ASSERT_TRUE(post_month(rt(), s, 2, 2024, 1, Grouping::by_krst, folder, run).ok());
  ASSERT_TRUE(post_month(rt(), s, 2, 2024, 1, Grouping::by_dzial, folder, run).ok());
  EXPECT_EQ(run.path, folder + "/ST240229.ULM");
  ASSERT_EQ(run.postings.size(), 5u);
  EXPECT_EQ(run.wn, zl("230.00"));
  EXPECT_EQ(run.ma, zl("230.00"));
  EXPECT_FALSE(std::filesystem::exists(run.path + ".tmp"));

  const std::string dump = testing::dbfread_dump(run.path);
  EXPECT_NE(dump.find("version 3 fields 32\n"), std::string::npos) << dump;
  const char* fields[] = {"symbol C 2 0",      "dokument C 12 0", "z_dnia D 8 0",  "data_plat D 8 0",  "symbol_k C 2 0",
                          "dokument_k C 12 0", "z_dnia_k D 8 0",  "kwota N 16 2",  "ilosc N 16 3",     "cena N 16 3",
                          "waluta C 3 0",      "konto C 15 0",    "rodzaj C 1 0",  "rodzaj_2 C 1 0",   "strona C 2 0",
                          "opis C 25 0",       "opis_2 C 25 0",   "system C 3 0",  "magazyn N 3 0",    "num_ewid N 6 0",
                          "data_dok D 8 0",    "rok N 4 0",       "miesiac N 2 0", "stanowisko N 2 0", "pozycja N 6 0",
                          "zapis N 4 0",       "data D 8 0",      "numer N 6 0",   "wskaznik C 3 0",   "stat_roz C 1 0",
                          "kat_1 C 7 0",       "kat_2 C 7 0"};
  // Each search starts where the previous field was found, which makes this a check of order as
  // well as presence. After a miss the position stays put, so the remaining fields are still
  // checked.
  std::size_t at = 0;
  for (const char* f : fields) {
    const std::size_t next = dump.find(std::string(f) + "\n", at);
    EXPECT_NE(next, std::string::npos) << f << " in order\n" << dump;
    if (next != std::string::npos) at = next;
  }
  // Department order: ADM (card 12) first, then PROD (card 3); the row of 0 and 0 gives nothing.
  const std::size_t first = dump.find("symbol=UM|dokument=2024/02     |z_dnia=20240229|");
  ASSERT_NE(first, std::string::npos) << dump;
  // Numbers are right-aligned to the field's width: 11 blanks and "0.000" fill 16 places, as do 10
  // blanks and "150.00", card 12's 200.00 less 50.00.
  const std::string zero3 = std::string(11, ' ') + "0.000";
  EXPECT_NE(dump.find("kwota=" + std::string(10, ' ') + "150.00|ilosc=" + zero3 + "|cena=" + zero3 + "|"),
            std::string::npos)
      << "zeros written, not blanks\n"
      << dump;
  EXPECT_NE(dump.find("konto=500-0000-000ADM|"), std::string::npos);
  EXPECT_NE(dump.find("opis=[12] Samochód Łada żółtaw|opis_2=741-0000-00, ADM , 20.0% |"), std::string::npos) << dump;
  EXPECT_NE(dump.find("magazyn=  0|num_ewid=     0|"), std::string::npos) << dump;
  EXPECT_NE(dump.find("kat_1=K1     |kat_2=K2     "), std::string::npos) << dump;
  EXPECT_LT(dump.find("[12]"), dump.find("[3]"));
  EXPECT_EQ(dump.find("[4]"), std::string::npos);
  std::size_t records = 0;
  for (std::size_t p = dump.find("symbol=UM"); p != std::string::npos; p = dump.find("symbol=UM", p + 1)) ++records;
  EXPECT_EQ(records, 5u);
}

TEST_F(PostMonthTest, RefusalsAndFolders) {
  PostingRun run;
  // March has no write-offs. The month is checked before the folder is made, so the refusal must
  // not leave a new folder behind.
  Status st = post_month(rt(), s, 3, 2024, 1, Grouping::by_dzial, (dir / "d").string(), run);
  EXPECT_EQ(st.context(), kMsgMonthNotComputed);
  EXPECT_EQ(st.refusal(), Refusal::month_not_computed);
  EXPECT_FALSE(std::filesystem::exists(dir / "d"));
  // A file where the folder should be: it cannot be made.
  dir.write_file("plik", "x");
  st = post_month(rt(), s, 2, 2024, 1, Grouping::by_dzial, (dir / "plik" / "dekrety").string(), run);
  EXPECT_EQ(st.context(), kMsgFolderProblem);
  EXPECT_EQ(st.refusal(), Refusal::folder_problem);
  EXPECT_EQ(post_month(rt(), s, 2, 2024, 1, Grouping::by_dzial, "  ", run).context(), kMsgFolderProblem);
  // A folder that cannot be written: nothing is left behind.
  std::filesystem::create_directories(dir / "ro");
  // Only the right to write is taken away; reading and searching stay, since is_empty below has to
  // list the folder.
  std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
#ifndef _WIN32
  // Folder rights of this kind are a Linux matter (and root ignores them).
  if (::geteuid() != 0) {
    st = post_month(rt(), s, 2, 2024, 1, Grouping::by_dzial, (dir / "ro").string(), run);
    EXPECT_FALSE(st.ok());
    EXPECT_TRUE(std::filesystem::is_empty(dir / "ro"));
  }
#endif
  // Rights are restored outside the #if because they were narrowed on every platform, and a folder
  // without write permission can't be emptied on Linux.
  std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_all);
  // A write-off whose card and dictionaries are gone: empty accounts, the file written all the same.
  add_odpis(55, 2024, 1, "9.00", "0.00", "111-1111-11", "NONE", "10");
  ASSERT_TRUE(post_month(rt(), s, 1, 2024, 1, Grouping::by_dzial, dir.str(), run).ok());
  ASSERT_EQ(run.postings.size(), 2u);
  EXPECT_TRUE(run.postings[0].konto.empty());
  // In memory the description keeps the blank after the bracket though there is no name to follow.
  // In the file it is padded to 25 characters: "[55]" and 21 blanks.
  EXPECT_EQ(run.postings[0].opis, "[55] ");
#ifndef _WIN32
  EXPECT_NE(testing::dbfread_dump(run.path).find("opis=[55]" + std::string(21, ' ') + "|"), std::string::npos);
#endif
}

// When the caller asks about empty accounts, "Nie" writes no file: an earlier file of the month
// stays as it was; "Tak" writes it.
TEST_F(PostMonthTest, EmptyAccountsAreNamedAndTheAnswerDecides) {
  // Card 55 has neither a known class nor a known department, while card 3 gets all its accounts
  // from the dictionaries, so only 55 should be asked about.
  add_odpis(55, 2024, 1, "9.00", "0.00", "111-1111-11", "NONE", "10");
  add_odpis(3, 2024, 1, "5.00", "0.00", "491-0000-00", "PROD", "30");
  const std::string path = dir.str() + "/ST240131.ULM";
  dir.write_file("ST240131.ULM", "earlier");
  // Collects the list from each call, so its size also proves that every run asks just once.
  std::vector<std::vector<int>> asked;
  PostingRun run;
  Status st = post_month(rt(), s, 1, 2024, 1, Grouping::by_dzial, dir.str(), run, no_progress(),
                         [&](const std::vector<int>& cards) {
                           asked.push_back(cards);
                           return false;
                         });
  EXPECT_EQ(st.cond(), Cond::cancelled);
  EXPECT_EQ(asked, (std::vector<std::vector<int>>{{55}}));
  // The cards are recorded in the run even when the answer cancels it.
  EXPECT_EQ(run.without_account, std::vector<int>{55});
  EXPECT_EQ(dir.read_file("ST240131.ULM"), "earlier");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  st = post_month(rt(), s, 1, 2024, 1, Grouping::by_dzial, dir.str(), run, no_progress(),
                  [&](const std::vector<int>& cards) {
                    asked.push_back(cards);
                    return true;
                  });
  ASSERT_TRUE(st.ok()) << st.to_string();
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_NE(dir.read_file("ST240131.ULM"), "earlier");
  // Every account filled: nothing is asked.
  ASSERT_TRUE(
      post_month(rt(), s, 2, 2024, 1, Grouping::by_dzial, dir.str(), run, no_progress(), [&](const std::vector<int>&) {
        // Reached only if February wrongly raises the question; the test then fails here, and the
        // answer cancels the export as well.
        ADD_FAILURE() << "nothing to ask";
        return false;
      }).ok());
  // The same run listed card 55 after the first call, so an empty list shows that it is reset for
  // each export.
  EXPECT_TRUE(run.without_account.empty());
}

}  // namespace
}  // namespace irv
