// irvtool verify, reindex and import-dos run as processes: the general password from standard
// input checked against the installation file of the current folder, then the work itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/installation.h"
#include "common/settings_files.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using irv::test::TempDir;

using ToolRun = irv::test::CommandRun;

// Runs irvtool in `start` (the folder with IRV_INST.MEM) with `input` as its standard input.
ToolRun run_in(const std::string& start, const std::string& args, const std::string& input) {
  return irv::test::run_command("cd '" + start + "' && printf '%s\\n' '" + input + "' | '" + IRVTOOL_PATH + "' " +
                                args);
}

void install(const TempDir& start, const std::string& password) {
  ASSERT_TRUE(
      irv::write_installation(start.str(), irv::make_installation("Firma", "Adres", "Miasto", "0", password, "")).ok());
}

// A DOS BAZA with one record: dBASE III header, POZYCJA N6 and NAZWA C20, end-of-file byte.
std::string dos_baza() {
  std::string h(32, '\0');
  h[0] = 0x03;
  h[4] = 1;
  h[8] = static_cast<char>(32 + 64 + 1);
  h[10] = 27;
  auto field = [](const std::string& name, char type, int width) {
    std::string d(32, '\0');
    d.replace(0, name.size(), name);
    d[11] = type;
    d[16] = static_cast<char>(width);
    return d;
  };
  h += field("POZYCJA", 'N', 6) + field("NAZWA", 'C', 20) + "\x0D";
  h += std::string(" ") + "    42" + "Wi\x98nia              " + "\x1A";
  return h;
}

TEST(MaintTools, VerifyNeedsTheGeneralPasswordThenCreatesTheDatabase) {
  TempDir start, work;
  const std::string dir = "verify '" + work.str() + "'";
  EXPECT_EQ(run_in(start.str(), dir, "ABCD").status, 1);  // no installation file
  install(start, "AbCd");
  for (const char* wrong : {"", "ABC", "ABCDE", "ABCE", " ABCD"}) {
    EXPECT_EQ(run_in(start.str(), dir, wrong).status, 1) << wrong;
  }
  EXPECT_TRUE(fs::is_empty(work.path()));
  const ToolRun ok = run_in(start.str(), dir, "abcd");
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_TRUE(fs::exists(work / "VERSION.MEM"));
  EXPECT_TRUE(fs::exists(work / "BAZA.DBF"));
  EXPECT_EQ(run_in(start.str(), "verify", "ABCD").status, 2);

  EXPECT_EQ(run_in(start.str(), "reindex '" + work.str() + "'", "XXXX").status, 1);
  EXPECT_EQ(run_in(start.str(), "reindex '" + work.str() + "'", "ABCD").status, 0);
  fs::remove(work / "IRV.DCX");
  EXPECT_EQ(run_in(start.str(), "reindex '" + work.str() + "'", "ABCD").status, 1);
}

TEST(MaintTools, ImportDosCarriesTheRecordsWithTheChosenLetters) {
  TempDir start, work, dos;
  install(start, "ABCD");
  ASSERT_EQ(run_in(start.str(), "verify '" + work.str() + "'", "ABCD").status, 0);
  dos.write_file("BAZA.DBF", dos_baza());
  const std::string base = "import-dos '" + work.str() + "' '" + dos.str() + "' ";
  EXPECT_EQ(run_in(start.str(), base + "--cp852", "ABCD").status, 2);
  EXPECT_EQ(run_in(start.str(), base + "--none", "ZLE!").status, 1);
  const ToolRun r = run_in(start.str(), base + "--latin2", "ABCD");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Import: OBROTY"), std::string::npos);
  const std::string baza = work.read_file("BAZA.DBF");
  EXPECT_NE(baza.find("    42Wi\x9Cnia"), std::string::npos);
  // The working BAZA holds a record now: without --yes nothing is replaced.
  EXPECT_EQ(run_in(start.str(), base + "--none", "ABCD").status, 1);
  EXPECT_EQ(work.read_file("BAZA.DBF"), baza);
  EXPECT_EQ(run_in(start.str(), base + "--none --yes", "ABCD").status, 0);
  EXPECT_NE(work.read_file("BAZA.DBF").find("    42Wi\x98nia"), std::string::npos);
}

// A damaged preparation journal blocks the monthly run: verify names it and says how to go on,
// and with --rebuild-preparation rebuilds the cards and removes it.
TEST(MaintTools, VerifyReportsADamagedPreparationJournalAndRebuildsOnRequest) {
  TempDir start, work;
  install(start, "ABCD");
  ASSERT_EQ(run_in(start.str(), "verify '" + work.str() + "'", "ABCD").status, 0);
  irv::ProgramState april;
  april.mm_rok = 2024;
  april.mm_miesiac = 4;
  april.mm_rok_rej = true;
  ASSERT_TRUE(irv::save_mem(irv::MemFile::miesiac, work.str(), april).ok());
  work.write_file("NALICZ.PRZ", std::string("KELMOR-PRZ 1\nmiesiac 2024 4\nkarta 1 1 0 0 0 0 0 ") +
                                    "99999999999999999 0 0 0 0 0 0 0 0 0 0\nkoniec 1\n");
  const ToolRun told = run_in(start.str(), "verify '" + work.str() + "'", "ABCD");
  EXPECT_EQ(told.status, 1) << told.out;
  EXPECT_NE(told.out.find("NALICZ.PRZ: USZKODZONY (kwota poza zakresem pól karty)"), std::string::npos) << told.out;
  EXPECT_NE(told.out.find("--rebuild-preparation"), std::string::npos) << told.out;
  EXPECT_TRUE(fs::exists(work / "NALICZ.PRZ"));

  const ToolRun rebuilt = run_in(start.str(), "verify '" + work.str() + "' --rebuild-preparation", "ABCD");
  EXPECT_EQ(rebuilt.status, 0) << rebuilt.out;
  EXPECT_NE(rebuilt.out.find("NALICZ.PRZ: karty odtworzone"), std::string::npos) << rebuilt.out;
  EXPECT_FALSE(fs::exists(work / "NALICZ.PRZ"));
}

// A damaged booking journal blocks the monthly run: verify names it and says how to go on, and
// with --rebuild-journal takes its way out (here a reset that never began: the journal goes).
TEST(MaintTools, VerifyReportsADamagedBookingJournalAndTakesItsWayOutOnRequest) {
  TempDir start, work;
  install(start, "ABCD");
  ASSERT_EQ(run_in(start.str(), "verify '" + work.str() + "'", "ABCD").status, 0);
  irv::ProgramState april;
  april.mm_rok = 2024;
  april.mm_miesiac = 4;
  april.mm_rok_rej = true;
  ASSERT_TRUE(irv::save_mem(irv::MemFile::miesiac, work.str(), april).ok());
  work.write_file("NALICZ.JRN", "KELMOR-JRN 1\noperacja zerowanie\nmiesiac 2024 1 1\nodpisy 0\nkon");
  const ToolRun told = run_in(start.str(), "verify '" + work.str() + "'", "ABCD");
  EXPECT_EQ(told.status, 1) << told.out;
  EXPECT_NE(told.out.find("NALICZ.JRN: USZKODZONY (błędny wiersz karty)"), std::string::npos) << told.out;
  EXPECT_NE(told.out.find("--rebuild-journal"), std::string::npos) << told.out;
  EXPECT_TRUE(fs::exists(work / "NALICZ.JRN"));

  const ToolRun settled = run_in(start.str(), "verify '" + work.str() + "' --rebuild-journal", "ABCD");
  EXPECT_EQ(settled.status, 0) << settled.out;
  EXPECT_NE(settled.out.find("NALICZ.JRN: usunięty"), std::string::npos) << settled.out;
  EXPECT_FALSE(fs::exists(work / "NALICZ.JRN"));
  EXPECT_EQ(run_in(start.str(), "verify '" + work.str() + "' --bogus", "ABCD").status, 2);
}

}  // namespace

// The journal of a document that cannot be settled by itself: one torn by hand or by the disk,
// and a whole one of a card that is not in BAZA. Verify names each, says what its way out does,
// exits with 1 while one is left, and with --settle-documents takes the ways out.
TEST(MaintTools, VerifyReportsADamagedDocumentJournalAndSettlesItOnRequest) {
  TempDir start, work;
  install(start, "ABCD");
  ASSERT_EQ(run_in(start.str(), "verify '" + work.str() + "'", "ABCD").status, 0);
  work.write_file("DOK000001.JRN", "KELMOR-DOK 1\npozycja 1\ntabela OBR");
  work.write_file("DOK000007.JRN",
                  "KELMOR-DOK 1\npozycja 7\ntabela OBROTY\nod 0\ndokument \nrekord 0  \nprzed 20\npo 20\nkoniec\n");
  const ToolRun told = run_in(start.str(), "verify '" + work.str() + "'", "ABCD");
  EXPECT_EQ(told.status, 1) << told.out;
  EXPECT_NE(told.out.find("DOK000001.JRN: USZKODZONY (plik jest uszkodzony (tabela))"), std::string::npos) << told.out;
  EXPECT_NE(told.out.find("sprawdź potem historię operacji i listę wypożyczeń karty poz. 1"), std::string::npos)
      << told.out;
  EXPECT_NE(told.out.find("DOK000007.JRN: USZKODZONY (karta poz. 7 nie istnieje w BAZA)"), std::string::npos)
      << told.out;
  EXPECT_NE(told.out.find("irvtool verify " + work.str() + " --settle-documents"), std::string::npos) << told.out;
  EXPECT_TRUE(fs::exists(work / "DOK000001.JRN"));
  EXPECT_TRUE(fs::exists(work / "DOK000007.JRN"));

  const ToolRun settled = run_in(start.str(), "verify '" + work.str() + "' --settle-documents", "ABCD");
  EXPECT_EQ(settled.status, 0) << settled.out;
  EXPECT_NE(settled.out.find("DOK000001.JRN: Plik DOK000001.JRN usunięty"), std::string::npos) << settled.out;
  EXPECT_NE(settled.out.find("DOK000007.JRN: Zapisy przerwanego dokumentu karty poz. 7 zostały wycofane"),
            std::string::npos)
      << settled.out;
  EXPECT_FALSE(fs::exists(work / "DOK000001.JRN"));
  EXPECT_FALSE(fs::exists(work / "DOK000007.JRN"));
  EXPECT_EQ(run_in(start.str(), "verify '" + work.str() + "'", "ABCD").status, 0);
}
