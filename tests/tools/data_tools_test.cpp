// irvtool schema, demo, check and dump run as the administrator runs them, with the files they
// write read back by python3-dbfread.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

using ToolRun = irv::test::CommandRun;

// Drops standard error, so the outputs printed on failure hold standard output alone; a check that
// needs error text calls run_command directly with true.
ToolRun run(const std::string& cmd) { return irv::test::run_command(cmd); }

// The quotes keep a tool path with spaces as one word for the shell.
std::string tool() { return std::string("'") + IRVTOOL_PATH + "'"; }

TEST(DataTools, SchemaListsEveryTableWithItsRecordLength) {
  const ToolRun r = run(tool() + " schema");
  ASSERT_EQ(r.status, 0);
  // The line break inside the expected text ties the first field to the line right under its
  // table's heading.
  EXPECT_NE(r.out.find("BAZA (68 pól, długość rekordu 1702)\nPOZYCJA,N,6\n"), std::string::npos);
  EXPECT_NE(r.out.find("WYP_LISTA (9 pól, długość rekordu 148)"), std::string::npos);
  EXPECT_NE(r.out.find("TAG 2 wyp2: str(pozycja,6) FOR status=\"AKT\""), std::string::npos);
  // A surplus argument counts as a wrong command line, which exits with 2.
  EXPECT_EQ(run(tool() + " schema extra").status, 2);
}

// The steps share one folder and depend on their order: the 200 cards made first are what check,
// dump and dbfread must find, and the table is damaged last because check fails from then on.
TEST(DataTools, DemoDatabaseChecksSoundDumpsInTagOrderAndReadsInDbfread) {
  irv::test::TempDir dir;
  const std::string d = "'" + dir.str() + "'";
  ASSERT_EQ(run(tool() + " demo " + d + " --cards 200").status, 0);
  EXPECT_EQ(run(tool() + " demo " + d + " --cards 5").status, 1);  // never over an existing one
  // A folder that does not exist yet is made; a place where none can be made is refused.
  const std::string sub = "'" + (dir / "nowy" / "folder").string() + "'";
  // Two levels are missing here, "nowy" and "folder", so the tool has to create the parent as
  // well.
  EXPECT_EQ(run(tool() + " demo " + sub + " --cards 3").status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "nowy" / "folder" / "BAZA.DBF"));
  // BAZA.DBF is a file, so no folder can be made beneath it. Standard error is kept because the
  // wording of the refusal is searched for.
  const ToolRun under_file =
      irv::test::run_command(tool() + " demo '" + (dir / "BAZA.DBF" / "x").string() + "' --cards 3", true);
  EXPECT_EQ(under_file.status, 1);
  EXPECT_NE(under_file.out.find("nie można utworzyć folderu"), std::string::npos) << under_file.out;
  // No folder, options without a folder, a negative count and a count that is not a number all
  // exit with 2, while a well-formed command that fails, as above, exits with 1.
  for (const char* bad : {" demo", " demo --cards 3", " demo x --cards -1", " demo x --cards abc"})
    EXPECT_EQ(run(tool() + bad).status, 2) << bad;

  const ToolRun check = run(tool() + " check " + d);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("BAZA: OK, rekordów 200"), std::string::npos) << check.out;

  // Tag 1 of ODPISY: position, year, month.
  const ToolRun dump = run(tool() + " dump " + d + " ODPISY --order 1");
  ASSERT_EQ(dump.status, 0);
  // Compares the first line alone, cut at the first line break, so the column names and their
  // order must match exactly.
  EXPECT_EQ(dump.out.substr(0, dump.out.find('\n')),
            "pozycja,krst,dzial,kwota,kwota_nk,miesiac,rok,stawka,kat_1,kat_2");
  // The position is the first column, so a line starting with "1," is a record of position 1.
  EXPECT_NE(dump.out.find("\n1,"), std::string::npos);
  // A tag number the table does not have exits with 2, but an unknown table name on the next line
  // exits with 1.
  EXPECT_EQ(run(tool() + " dump " + d + " ODPISY --order 3").status, 2);
  EXPECT_EQ(run(tool() + " dump " + d + " NIEMA").status, 1);

  // Python prints the record count, the first record's position and whether its name has a first
  // word. A blank name would make split()[0] raise, which shows as a nonzero status.
  const std::string py = "/usr/bin/python3 -c \"import dbfread; t=dbfread.DBF('" + dir.str() +
                         "/BAZA.DBF', encoding='cp1250'); r=list(t); print(len(r), r[0]['POZYCJA'], "
                         "r[0]['NAZWA'].split()[0] != '')\"";
  const ToolRun pyr = run(py);
  ASSERT_EQ(pyr.status, 0);
  EXPECT_EQ(pyr.out, "200 1 True\n");

  // A damaged table makes check fail.
  std::filesystem::resize_file(dir / "OBROTY.DBF", std::filesystem::file_size(dir / "OBROTY.DBF") - 100);
  // The table has just lost its last 100 bytes; check must report this both in its exit status and
  // in a line naming the table.
  const ToolRun bad = run(tool() + " check " + d);
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("OBROTY: BŁĄD"), std::string::npos) << bad.out;
}

}  // namespace
