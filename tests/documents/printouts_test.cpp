// The document printouts: the print record and its look-ups over a real database, each document
// printed to PDF and read back with poppler's pdftotext, and the reprint of history records.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "data/database.h"
#include "data/err_handle.h"
#include "data/table_access.h"
#include "documents/history.h"
#include "documents/printouts.h"
#include "documents/ui/dr_docs.h"
#include "documents/ui/drk_layouts.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv {
namespace {

// Runs a shell command and returns its standard output. If the pipe can't be opened the result is
// empty, and the exit status is dropped, so a tool that fails shows up in the tests as missing
// text rather than as an error here.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf{};
  // Each pass appends exactly the count read, so the buffer needs no terminator and output longer
  // than 4096 bytes arrives in several passes. A count of 0 ends the loop.
  std::size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

// The text of a PDF as pdftotext reads it, without layout (one word after another).
std::string pdf_text(const std::string& pdf) { return run("pdftotext '" + pdf + "' - 2>/dev/null"); }

// Counts pages from pdfinfo's "Pages:" line. Without that line the answer is 0, which the one-page
// expectation in printed_text then reports.
int pdf_pages(const std::string& pdf) {
  std::string info = run("pdfinfo '" + pdf + "' 2>/dev/null");
  auto at = info.find("Pages:");
  // The label is six characters long, and stoi skips the blanks after it and stops at the line's
  // end, so "Pages:   1" gives 1.
  return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

// Amounts in the tests are whole grosze: zl(1234567) is the sum printed as "12 345,67 zł".
Money zl(std::int64_t grosze) { return Money::from_grosze(grosze); }

// A working folder with the database open as the main window opens it, one class, one
// department and one user of its own.
struct Printouts : ::testing::Test {
  // The database has to exist before the access layer opens its tables. The checks here are
  // EXPECT, because googletest's fatal assertions return from the function and can't be used in a
  // constructor.
  Printouts() {
    EXPECT_TRUE(data::create_database(dir.str()).ok());
    ta = std::make_unique<data::TableAccess>(st, handler, prompts, dir.str());
    EXPECT_TRUE(ta->open_all());
    // The class's rate is 3000 with two decimals, that is 30.00. The rate test relies on it for a
    // card whose own rate is 0.
    EXPECT_TRUE(ta->append({{"krst", std::string("491-0012-30")},
                            {"nazwa", std::string("Zespoły komputerowe")},
                            {"stawka", Decimal(3000, 2)}},
                           "KRST"));
    // The blanks at the end of the first name part and at the start of the second are deliberate:
    // the look-ups are expected to give "Administracja biurowa" with a single blank between the
    // words.
    EXPECT_TRUE(ta->append(
        {{"kod", std::string("ADM")}, {"nazwa_1", std::string("Administracja ")}, {"nazwa_2", std::string(" biurowa")}},
        "DZ"));
    EXPECT_TRUE(ta->append(
        {{"kod", std::string("JK")}, {"imie", std::string("Jolanta")}, {"nazwisko", std::string("Kowalczyk-Żak")}},
        "KODY"));
    ctx = std::make_unique<docs::PrintContext>(*ta);
    ctx->options.pdf_folder = (dir / "pdf").string();
    ctx->company = "Przedsiębiorstwo Usługowe Kelmor Sp. z o.o.";
  }

  // Fills the same head for each document, so that a test varies just the number and the kind
  // code. The document date (14 March) and the basis date (10 March) differ, so one can't pass for
  // the other in the printed text.
  DocHead head(std::string number, std::string rodzaj) const {
    DocHead h;
    h.number = std::move(number);
    h.rodzaj = std::move(rodzaj);
    h.data = Date::ymd(2024, 3, 14);
    h.nazwa = "Komputer stacjonarny Optima";
    h.producent = "Zakłady Elektroniczne Północ S.A. Gdańsk";  // 40 characters, as wide as the card's field
    h.rok_prod = 2023;
    h.opis_1 = "procesor 8 rdzeni";
    h.opis_2 = "monitor 24 cale";
    h.krst = "491-0012-30";
    h.dzial = "ADM";
    h.stawka = Decimal(3000, 2);
    h.numer = "KOMP/2024/017";
    h.podstawa = "Faktura VAT FV/2024/03/000123 z 10.03.24";  // 40 characters, as the card holds
    h.z_dnia = Date::ymd(2024, 3, 10);
    return h;
  }

  // The text of the document just printed, which must be one page.
  std::string printed_text() const {
    // These are EXPECT because ASSERT can't be used in a function that returns a value. With an
    // empty path the page count is 0, so that check fails as well.
    EXPECT_FALSE(ctx->last_pdf.empty());
    EXPECT_EQ(pdf_pages(ctx->last_pdf), 1) << "a document is one page";
    return pdf_text(ctx->last_pdf);
  }

  // The order of the members matters. They are initialised from top to bottom, and the handler's
  // initialiser uses the state, prompts, program end and clock above it. Destruction runs the
  // other way, so the print context goes before the tables it was made from, and the folder goes
  // last.
  test::TempDir dir;
  ProgramState st;
  test::ScriptedPrompts prompts;
  RecordingProgramEnd end;
  ManualClock clock{*DateTime::from_parts(2024, 3, 14, 12, 0, 0)};
  data::ErrHandle handler{data::ErrEnv{st, prompts, end, clock, {}, {}, {}}};
  std::unique_ptr<data::TableAccess> ta;
  std::unique_ptr<docs::PrintContext> ctx;
};

// The text depends on the procedure as well as on the code: "WZ" has a text under ot and under wz,
// while bo gives its own text even for "PZ". Codes are compared exactly, so "pz" and "PZ " with a
// trailing blank are unknown.
TEST(PrintoutKinds, KindTextByProcedureAndCode) {
  struct Case {
    DocKind doc;
    const char* rodzaj;
    const char* text;
  };
  const Case cases[] = {
      {DocKind::ot, "PZ", "zakup"},
      {DocKind::ot, "PW", "przyjęcie wewnętrzne"},
      {DocKind::ot, "M+", "przesunięcie z oddziału"},
      {DocKind::ot, "WZ", "wycofanie środka"},
      {DocKind::zw, "ZW", "zmiana wartości środka"},
      {DocKind::wz, "WZ", "wycofanie środka"},
      {DocKind::bo, "BO", "Korekta bilansu otwarcia"},
      {DocKind::bo, "PZ", "Korekta bilansu otwarcia"},
      // Codes the procedure does not know.
      {DocKind::zw, "PZ", "brak danych"},
      {DocKind::wz, "M+", "brak danych"},
      {DocKind::ot, "BO", "brak danych"},
      {DocKind::ot, "", "brak danych"},
      {DocKind::ot, "pz", "brak danych"},
      {DocKind::ot, "PZ ", "brak danych"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rodz_opis(c.doc, c.rodzaj), c.text) << static_cast<int>(c.doc) << " '" << c.rodzaj << "'";
}

// Layouts refer to record fields by name in plain strings, so a misspelt or renamed field would
// not stop the build. This test joins the two sides for each document kind.
TEST(PrintoutKinds, EveryDocumentHasItsLayout) {
  for (DocKind d : {DocKind::ot, DocKind::zw, DocKind::wz, DocKind::bo}) {
    auto l = docs::find_document_layout(drk_layout_name(d));
    ASSERT_TRUE(l.has_value()) << drk_layout_name(d);
    // get_if gives null when the layout found is of another type, hence the check before the
    // pointer is used.
    const auto* doc = std::get_if<report::DocumentLayout>(&*l);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->name, drk_layout_name(d));
    // Every field the form reads exists in the print record of its document.
    DocPrintJob job;
    job.doc = d;
    // Empty texts are enough here: the test asks whether the fields exist, not what they hold.
    RowList rec = print_record(job, {});
    for (const auto& sec : doc->sections) {
      for (const auto& f : sec.fields) {
        // An entry with an empty field name reads nothing from the record, so there is nothing to
        // look up.
        if (f.field.empty()) continue;
        EXPECT_GE(rec.index_of(f.field), 0) << doc->name << " " << f.field;
      }
      if (!sec.comparison) continue;
      for (const auto& ln : sec.comparison->lines) {
        EXPECT_GE(rec.index_of(ln.before_field), 0) << doc->name << " " << ln.before_field;
        EXPECT_GE(rec.index_of(ln.after_field), 0) << doc->name << " " << ln.after_field;
      }
    }
  }
  EXPECT_FALSE(docs::find_document_layout("drk_XX").has_value());
}

// Fixes the names and the order of the record's fields. Adding, renaming or moving a field in
// print_record means changing the expected list too.
TEST_F(Printouts, RecordFieldsInOrderProducerAndBasisWhole) {
  DocPrintJob job;
  job.doc = DocKind::ot;
  job.head = head("7 / 2024", "PZ");
  // The stamp holds year, month and user, in that order.
  job.stamp = {2024, 4, "JK"};
  RowList rec = print_record(job, look_up_texts(*ta, "491-0012-30", "ADM", "JK"));
  const std::vector<std::string> expected = {
      "num_ot",    "rodzaj",    "rodz_opis", "data",       "nazwa",  "producent", "rok_prod", "opis_1", "opis_2",
      "num_krst",  "opis_krst", "num_dzial", "opis_dzial", "stawka", "podstawa",  "z_dnia",   "numer",  "wart_pocz",
      "wart_pdum", "wart_pdnk", "wart_umpo", "wart_umpnk", "rok",    "miesiac",   "kto"};
  EXPECT_EQ(rec.fields(), expected);
  // Fatal, because the checks below read row 0.
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(cell_display(rec.at(0, "producent")), "Zakłady Elektroniczne Północ S.A. Gdańsk");
  EXPECT_EQ(cell_display(rec.at(0, "podstawa")), "Faktura VAT FV/2024/03/000123 z 10.03.24");
  EXPECT_EQ(cell_display(rec.at(0, "opis_krst")), "Zespoły komputerowe");
  EXPECT_EQ(cell_display(rec.at(0, "opis_dzial")), "Administracja biurowa");
  EXPECT_EQ(cell_display(rec.at(0, "kto")), "(JK) - Jolanta Kowalczyk-Żak");
  EXPECT_EQ(cell_display(rec.at(0, "rodzaj")), "PZ");

  // ZW, WZ and BO leave the kind code empty.
  job.doc = DocKind::zw;
  // The head does carry a code here, so the empty cell comes from the document kind and not from
  // an empty input.
  job.head.rodzaj = "ZW";
  EXPECT_EQ(cell_display(print_record(job, {}).at(0, "rodzaj")), "");
}

// Checks two promises of the look-ups: a code that isn't found still gives its bracketed form with
// an empty name, and the caller's selected table, order and record are the same afterwards.
TEST_F(Printouts, LookUpsOfMissingCodesAndTheCallersPlace) {
  // Missing class, department and user: empty names, the bracketed code alone.
  DocTexts t = look_up_texts(*ta, "999-9999-99", "XXXX", "ZZ");
  EXPECT_EQ(t.opis_krst, "");
  EXPECT_EQ(t.opis_dzial, "");
  EXPECT_EQ(t.kto, "(ZZ) - ");
  // A code that only begins like a stored one is not that one.
  EXPECT_EQ(look_up_texts(*ta, "491-0012-3", "AD", "J").kto, "(J) - ");
  EXPECT_EQ(look_up_texts(*ta, "491-0012-3", "AD", "J").opis_dzial, "");
  EXPECT_EQ(ops_dzial(*ta, "ADM"), "(ADM) - Administracja biurowa");
  EXPECT_EQ(ops_dzial(*ta, "NIC"), "(NIC) - ");
  EXPECT_EQ(ops_krst(*ta, "491-0012-30"), "(491-0012-30) - Zespoły komputerowe");
  EXPECT_EQ(ops_krst(*ta, "000-0000-00"), "(000-0000-00) - ");

  // The caller stands on BAZA in tag 2; KRST is in its name order on its first record.
  ASSERT_TRUE(ta->append({{"pozycja", 1}, {"nazwa", std::string("Biurko")}}, "BAZA"));
  ASSERT_TRUE(ta->set_order(2, "KRST"));
  ASSERT_TRUE(ta->go_top("KRST"));
  // Together with the selected slot below and tag 2 above, this is the position the look-ups have
  // to leave unchanged.
  const std::uint32_t krst_rec = ta->recno("KRST");
  ASSERT_TRUE(ta->select("BAZA"));
  const int slot = ta->current_slot();
  (void)ops_krst(*ta, "491-0012-30");
  (void)look_up_texts(*ta, "491-0012-30", "ADM", "JK");
  EXPECT_EQ(ta->current_slot(), slot);
  EXPECT_EQ(ta->order("KRST"), 2);
  EXPECT_EQ(ta->recno("KRST"), krst_rec);
  // At the end of a table before the look-up: still at the end after it.
  ASSERT_TRUE(ta->set_order(1, "DZ"));
  ASSERT_TRUE(ta->go_bottom("DZ"));
  // Skipping one past the last record puts the table at its end. That is asserted before the
  // look-up, so the same check afterwards means the state was kept.
  ASSERT_TRUE(ta->skip(1, "DZ"));
  ASSERT_TRUE(ta->eof("DZ"));
  (void)ops_dzial(*ta, "ADM");
  EXPECT_TRUE(ta->eof("DZ"));

  // Tables not open: nothing is found, nothing fails.
  ta->close_all();
  // The bracketed code comes from the argument, so it is there even with no table to search.
  EXPECT_EQ(look_up_texts(*ta, "491-0012-30", "ADM", "JK").kto, "(JK) - ");
}

// Follows one document from the call to the text of its PDF, and also checks that printing leaves
// the process's working folder where it was.
TEST_F(Printouts, AcceptanceDocument) {
  const std::filesystem::path before = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it is moved to the test's folder for the
  // print, compared afterwards and then put back for the tests that follow.
  std::filesystem::current_path(dir.path());
  OtAmounts v{zl(1234567), zl(1200000), zl(50000), zl(10000), zl(2500)};
  // The stamp's month is April while the document is dated in March, so the expected "2024.04
  // (kwiecień)" can come from the stamp alone.
  EXPECT_TRUE(docs::dr_OT(*ctx, head("12 / 2024", "PW"), v, 2024, 4, "JK"));
  ASSERT_TRUE(ctx->last.ok()) << ctx->last.detail();
  EXPECT_EQ(std::filesystem::current_path(), dir.path()) << "the working folder is as before";
  std::filesystem::current_path(before);

  const std::string text = printed_text();
  // Each string is searched for separately, so the test checks what is printed and not where. A
  // miss prints the whole text for comparison.
  for (const char* want : {"OT - Przyjęcie środka trwałego",
                           "Nr 12 / 2024",
                           "z dnia 2024.03.14",
                           "PW - przyjęcie wewnętrzne",
                           "12 345,67 zł",
                           "12 000,00 zł",
                           "500,00 zł",
                           "100,00 zł",
                           "25,00 zł",
                           "(JK) - Jolanta Kowalczyk-Żak",
                           "491-0012-30 - Zespoły komputerowe",
                           "ADM - Administracja biurowa",
                           "KOMP/2024/017",
                           "Zakłady Elektroniczne Północ S.A. Gdańsk",
                           "Faktura VAT FV/2024/03/000123 z 10.03.24",
                           "2024.04 (kwiecień)",
                           "30,00 %",
                           "Sporządził",
                           "Zatwierdził",
                           "2024.03.10"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

// A card depreciated at its class's rate has 0 as its own: the document shows the rate applied,
// the class's; a card's own rate wins over its class's; no rate anywhere is 0.
TEST_F(Printouts, TheRateAppliedIsPrinted) {
  // One row per case: the card's own rate, its class and the rate expected in print.
  struct Case {
    Decimal own;
    const char* krst;
    const char* printed;
  };
  const Case cases[] = {
      {Decimal(0, 2), "491-0012-30", "30,00 %"},     // the class's (30.00)
      {Decimal(1450, 2), "491-0012-30", "14,50 %"},  // the card's own
      {Decimal(0, 2), "999-9999-99", "0,00 %"},      // no such class
  };
  for (const Case& c : cases) {
    DocHead h = head("5 / 2024", "WZ");
    h.stawka = c.own;
    h.krst = c.krst;
    // The four empty braces leave the amounts of the document kinds at their defaults, since this
    // check reads just the rate.
    const RowList rec = print_record(DocPrintJob{DocKind::wz, h, {}, {}, {}, {}, {2024, 3, "JK"}},
                                     look_up_texts(*ta, h.krst, h.dzial, "JK"));
    // The record holds the number alone, so the sign is added for the comparison. This exact match
    // is what tells "0,00 %" from "30,00 %", since a search in the page text would find the first
    // inside the second.
    EXPECT_EQ(cell_display(rec.at(0, "stawka")) + " %", c.printed) << c.krst;
    EXPECT_TRUE(docs::dr_WZ(*ctx, h, WzAmounts{zl(500000), zl(480000), zl(300000)}, 2024, 3, "JK"));
    ASSERT_TRUE(ctx->last.ok()) << ctx->last.detail();
    EXPECT_NE(printed_text().find(c.printed), std::string::npos) << c.krst;
  }
}

TEST_F(Printouts, ValueChangeShowsBeforeNewAndChange) {
  // The amounts come in pairs of before and new, and the change is worked out for the print: 11
  // 200 - 10 000 = 1 200, 10 200 - 9 000 = 1 200, and 2 400 - 2 500 = -100, which keeps its sign.
  ZwAmounts v{zl(1000000), zl(1120000), zl(900000), zl(1020000), zl(0), zl(0), zl(250000), zl(240000), zl(0), zl(0)};
  EXPECT_TRUE(docs::dr_ZW(*ctx, head("3 / 2024", "ZW"), v, 2024, 3, "JK"));
  ASSERT_TRUE(ctx->last.ok()) << ctx->last.detail();
  const std::string text = printed_text();
  for (const char* want :
       {"ZW - Zmiana wartości środka trwałego", "Nr 3 / 2024", "zmiana wartości środka", "Przed zmianą", "Po zmianie",
        "10 000,00 zł", "11 200,00 zł", "1 200,00 zł", "9 000,00 zł", "10 200,00 zł", "2 500,00 zł", "2 400,00 zł",
        "-100,00 zł", "(JK) - Jolanta Kowalczyk-Żak", "2024.03 (marzec)"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

TEST_F(Printouts, WithdrawalAndUnknownUser) {
  // Gross value, second value and write-off. The expected "2 000,00 zł" is not passed in: it is
  // the gross value less the write-off, 5 000 - 3 000.
  WzAmounts v{zl(500000), zl(480000), zl(300000)};
  EXPECT_TRUE(docs::dr_WZ(*ctx, head("1 / 2025", "WZ"), v, 2025, 1, "NN"));
  ASSERT_TRUE(ctx->last.ok()) << ctx->last.detail();
  const std::string text = printed_text();
  for (const char* want : {"WZ - Wycofanie środka trwałego z ewidencji", "Nr 1 / 2025", "wycofanie środka",
                           "5 000,00 zł", "4 800,00 zł", "3 000,00 zł", "2 000,00 zł", "(NN)"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  // User NN is not in the table, so the code stands alone and the name of the one user who is
  // there must not appear.
  EXPECT_EQ(text.find("Jolanta"), std::string::npos);
}

TEST_F(Printouts, OpeningBalanceCorrection) {
  // The first group is the balance before and the second the correction, not the new balance. The
  // print adds them: 20 000 - 500 = 19 500, and 4 000 + 123,45 = 4 123,45.
  BoAmounts v{{zl(2000000), zl(1800000), zl(100000), zl(400000), zl(30000)},
              {zl(-50000), zl(-50000), zl(0), zl(12345), zl(1000)}};
  EXPECT_TRUE(docs::dr_BO(*ctx, head("2 / 2024", "BO"), v, 2024, 2, "JK"));
  ASSERT_TRUE(ctx->last.ok()) << ctx->last.detail();
  const std::string text = printed_text();
  for (const char* want :
       {"BO - Korekta bilansu otwarcia", "Nr 2 / 2024", "Przed korektą", "Po korekcie", "20 000,00 zł", "19 500,00 zł",
        "-500,00 zł", "4 000,00 zł", "4 123,45 zł", "123,45 zł", "3 700,00 zł",  // umorz_bopo before: 4000 - 300
        "3 813,45 zł",                                                           // and after: 4123.45 - 310
        "(JK) - Jolanta Kowalczyk-Żak"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;

  // Checks the derived write-offs in the record itself, each the write-off less its last amount:
  // 400000 - 30000 = 370000 before, and 12345 - 1000 = 11345 for the correction.
  DocPrintJob job;
  job.doc = DocKind::bo;
  job.bo = v;
  RowList rec = print_record(job, {});
  EXPECT_EQ(std::get<Money>(rec.at(0, "umorz_bopo")), zl(370000));
  EXPECT_EQ(std::get<Money>(rec.at(0, "umorz_bkpo")), zl(11345));
}

// A card with its history written as the document screens write it, read back from OBROTY and
// printed again by a user other than the one who registered it.
TEST_F(Printouts, ReprintFromHistory) {
  Card card;
  card.pozycja = 17;
  card.nazwa = "Samochód dostawczy";
  card.producent = "Fabryka Samochodów Osobowych Dostawczych";  // the card's 40 characters
  card.rok_prod = 2022;
  card.numer = "POJ/05";
  card.krst = "491-0012-30";
  card.dzial = "ADM";
  card.stawka = Decimal(2000, 2);
  card.wart_pocz = zl(8000000);
  card.wart_pdum = zl(8000000);
  card.z_dnia = Date::ymd(2024, 1, 20);
  card.podstawa1 = "FV 1/2024";
  // The reprinted OT shows this month, "2024.02 (luty)", although the dates given to the operation
  // are in January.
  card.start_um = Date::ymd(2024, 2, 1);

  data::DbfTable& obroty = *ta->table("OBR");
  OperationRecord ot = ot_record(card, "PZ", {Date::ymd(2024, 1, 20), Date::ymd(2024, 1, 22), "JK", "5 / 2024"});
  ASSERT_TRUE(append_operation(obroty, ot).ok());
  // Starting from a copy keeps the card's position and the registering user, so both records
  // belong to the history of card 17.
  OperationRecord zw = ot;
  zw.rodzaj = "ZW";
  zw.dokument = "2 / 2024";
  zw.krst.clear();  // empty in the record: the card's class is printed
  // A record keeps the values before the operation and, separately, the changes. The reprint adds
  // them: 80 000 + 4 000 = 84 000, 75 000 + 4 000 = 79 000, and 1 333,33 - 333,33 = 1 000,00.
  zw.wart_pocz = zl(8000000);
  zw.wart_pdum = zl(7500000);
  zw.umorz = zl(133333);
  zw.z_w = zl(400000);
  zw.z_w_pd = zl(400000);
  zw.z_u = zl(-33333);
  // A ZW takes its basis from the second field, so the first is emptied to show that the printed
  // text doesn't come from there.
  zw.podstawa1.clear();
  zw.podstawa2 = "Protokół modernizacji 3/24";
  zw.rok = 2024;
  zw.miesiac = 6;
  ASSERT_TRUE(append_operation(obroty, zw).ok());

  std::vector<OperationRecord> history;
  ASSERT_TRUE(read_history(obroty, 17, history).ok());
  // Fatal, because both records are used by index below: the acceptance written first, then the
  // value change.
  ASSERT_EQ(history.size(), 2u);

  st.has_user = "XY";  // another user prints
  ASSERT_TRUE(docs::reprint(*ctx, card, history[0]).ok()) << ctx->last.detail();
  std::string text = printed_text();
  for (const char* want :
       {"OT - Przyjęcie środka trwałego", "Nr 5 / 2024", "PZ - zakup", "80 000,00 zł", "2024.02 (luty)",
        "(JK) - Jolanta Kowalczyk-Żak", "Fabryka Samochodów Osobowych", "FV 1/2024"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_NE(text.find("Fabryka Samochodów Osobowych Dostawczych"), std::string::npos) << "the producer whole";

  ASSERT_TRUE(docs::reprint(*ctx, card, history[1]).ok()) << ctx->last.detail();
  text = printed_text();
  for (const char* want :
       {"ZW - Zmiana wartości środka trwałego", "Nr 2 / 2024", "80 000,00 zł", "84 000,00 zł", "75 000,00 zł",
        "79 000,00 zł", "1 333,33 zł", "1 000,00 zł", "-333,33 zł", "Protokół modernizacji 3/24",
        "491-0012-30 - Zespoły komputerowe", "2024.06 (czerwiec)", "(JK) - Jolanta Kowalczyk-Żak"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;

  // A record of a kind without a document prints nothing.
  OperationRecord odd = ot;
  odd.rodzaj = "XX";
  // The kind is turned down when the job is built, and docs::reprint reports that as an invalid
  // argument.
  EXPECT_FALSE(reprint_job(card, odd).has_value());
  EXPECT_EQ(docs::reprint(*ctx, card, odd).cond(), Cond::invalid_argument);
}

// Checks the step from card and record to print job without any table. One record serves all the
// kinds, with its code changed between them, so the differences below come from the kind alone.
TEST(ReprintJob, ArgumentsByKind) {
  Card card;
  card.nazwa = "Tokarka";
  // Card and record hold different classes, which shows which of the two a job took: the record's
  // wins when it is filled, the card's stands in when it is empty.
  card.krst = "KRST-KARTY";
  card.dzial = "DZK";
  card.numer = "T/1";
  card.start_um = Date::ymd(2023, 11, 1);
  OperationRecord r;
  r.dokument = "9 / 2024";
  r.data = Date::ymd(2024, 5, 5);
  r.krst = "KRST-REK";
  r.dzial = "";
  r.stawka = Decimal(1450, 2);
  r.rok = 2024;
  r.miesiac = 5;
  r.user_rej = "AB";
  r.podstawa1 = "p1";
  r.podstawa2 = "p2";
  r.podstawa3 = "p3";
  r.z_dnia = Date::ymd(2024, 5, 1);
  r.do_dnia = Date::ymd(2024, 5, 2);
  // The amounts are small and all different, so a swapped field or a wrong sum gives a number that
  // doesn't match.
  r.wart_pocz = zl(100);
  r.wart_pdum = zl(90);
  r.wart_pdnk = zl(10);
  r.umorz = zl(40);
  r.umorz_nk = zl(4);
  r.z_w = zl(5);
  r.z_w_pd = zl(6);
  r.z_w_pnk = zl(7);
  r.z_u = zl(8);
  r.z_u_nk = zl(9);

  r.rodzaj = "WZ";
  auto wz = reprint_job(card, r);
  ASSERT_TRUE(wz);
  EXPECT_EQ(wz->doc, DocKind::wz);
  // A withdrawal takes the third basis text and the do_dnia date, where the value change below
  // takes the second text and z_dnia.
  EXPECT_EQ(wz->head.podstawa, "p3");
  EXPECT_EQ(wz->head.z_dnia, Date::ymd(2024, 5, 2));
  EXPECT_EQ(wz->head.krst, "KRST-REK");
  EXPECT_EQ(wz->head.dzial, "DZK");  // the record's is empty
  EXPECT_EQ(wz->head.nazwa, "Tokarka");
  EXPECT_EQ(wz->head.stawka, Decimal(1450, 2));
  // For a WZ the recorded amounts pass through as they are, with none of the changes added.
  EXPECT_EQ(wz->wz.wart_ew, zl(100));
  EXPECT_EQ(wz->wz.wart_ew2, zl(90));
  EXPECT_EQ(wz->wz.wart_um, zl(40));
  EXPECT_EQ(wz->stamp.user, "AB");
  EXPECT_EQ(wz->stamp.rok, 2024);
  EXPECT_EQ(wz->stamp.miesiac, 5);

  r.rodzaj = "ZW";
  auto zw = reprint_job(card, r);
  ASSERT_TRUE(zw);
  EXPECT_EQ(zw->head.podstawa, "p2");
  EXPECT_EQ(zw->head.z_dnia, Date::ymd(2024, 5, 1));
  // Each new value is the recorded one plus its change: 100 + 5, 90 + 6, 10 + 7, then 40 + 8 and 4
  // + 9 for the write-offs. The value before, such as the 4 below, stays as recorded.
  EXPECT_EQ(zw->zw.wart_new, zl(105));
  EXPECT_EQ(zw->zw.wart_new2, zl(96));
  EXPECT_EQ(zw->zw.wart_new3, zl(17));
  EXPECT_EQ(zw->zw.wart_num, zl(48));
  EXPECT_EQ(zw->zw.wart_num_nk, zl(13));
  EXPECT_EQ(zw->zw.wart_um_nk, zl(4));

  r.rodzaj = "M+";
  auto ot = reprint_job(card, r);
  ASSERT_TRUE(ot);
  // M+ has no document of its own: it prints as an OT that keeps its code, with the first basis
  // text.
  EXPECT_EQ(ot->doc, DocKind::ot);
  EXPECT_EQ(ot->head.rodzaj, "M+");
  EXPECT_EQ(ot->head.podstawa, "p1");
  EXPECT_EQ(ot->stamp.rok, 2023);  // the card's start of depreciation, not the record's month
  EXPECT_EQ(ot->stamp.miesiac, 11);

  r.rodzaj = "BO";
  r.wartosc_bo = zl(1);
  r.umorz_bonk = zl(2);
  r.wartosc_bk = zl(3);
  r.umorz_bknk = zl(4);
  auto bo = reprint_job(card, r);
  ASSERT_TRUE(bo);
  EXPECT_EQ(bo->head.podstawa, "p2");
  // Balance and correction go into the job separately, 1 and 3 rather than their sum; adding them
  // is left to the print record.
  EXPECT_EQ(bo->bo.before.gross, zl(1));
  EXPECT_EQ(bo->bo.before.write_off_nk, zl(2));
  EXPECT_EQ(bo->bo.correction.gross, zl(3));
  EXPECT_EQ(bo->bo.correction.write_off_nk, zl(4));

  // Kind codes are matched whole and by case: "OT" names a document and not an operation, "zw" is
  // in the wrong case, and "PZX" merely begins like a known code.
  for (const char* none : {"", "OT", "zw", "PZX"}) {
    r.rodzaj = none;
    EXPECT_FALSE(reprint_job(card, r).has_value()) << none;
  }
}

}  // namespace
}  // namespace irv
