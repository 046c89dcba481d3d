// irvtool print-doc over a demo database: the reprint of a card's acceptance document to PDF,
// read back with pdftotext, and the refusals of wrong arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

using ToolRun = irv::test::CommandRun;

ToolRun run(const std::string& cmd) { return irv::test::run_command(cmd); }

std::string tool() { return std::string("'") + IRVTOOL_PATH + "'"; }
std::string quoted(const std::string& s) { return "'" + s + "'"; }

TEST(PrintDocTool, ReprintsTheAcceptanceOfACardToPdf) {
  irv::test::TempDir dir;
  const std::string d = quoted(dir.str());
  ASSERT_EQ(run(tool() + " demo " + d + " --cards 3").status, 0);
  // The card's first operation as the history lists it: kind, number, value, basis.
  ToolRun h = run(tool() + " history " + d + " 2");
  ASSERT_EQ(h.status, 0);
  const auto line_at = h.out.find("\nPZ;");
  ASSERT_NE(line_at, std::string::npos) << h.out;
  std::string line = h.out.substr(line_at + 1, h.out.find('\n', line_at + 1) - line_at - 1);
  std::vector<std::string> parts;
  for (std::size_t a = 0, b; a <= line.size(); a = b + 1) {
    b = line.find(';', a);
    if (b == std::string::npos) b = line.size();
    parts.push_back(line.substr(a, b - a));
  }
  ASSERT_GE(parts.size(), 9u) << line;
  const std::string number = parts[1], basis = parts[8];
  // 156284.86 -> "156 284,86 zł" (non-breaking spaces)
  std::string value = parts[5];
  std::string whole = value.substr(0, value.find('.'));
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<std::size_t>(i), " ");
  value = whole + "," + value.substr(value.find('.') + 1) + " zł";

  const std::string pdf = (dir / "wydruk" / "ot.pdf").string();
  std::filesystem::create_directories(dir / "wydruk");
  ToolRun p = run(tool() + " print-doc " + d + " 2 1 --pdf " + quoted(pdf));
  ASSERT_EQ(p.status, 0) << p.out;
  EXPECT_NE(p.out.find("Dokument OT nr " + number), std::string::npos) << p.out;
  const std::string text = run("pdftotext '" + pdf + "' -").out;
  for (const std::string& want : {std::string("OT - Przyjęcie środka trwałego"), "Nr " + number,
                                  std::string("PZ - zakup"), value, basis, std::string("Sporządził")})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

// The company line of the installation heads the document, as in the program; without an
// installation the document is printed all the same and the tool says what was missing.
TEST(PrintDocTool, HeadsTheDocumentWithTheCompanyLine) {
  irv::test::TempDir dir;
  const std::string d = quoted((dir / "dane").string());
  const std::string start = quoted((dir / "start").string());
  std::filesystem::create_directories(dir / "start");
  ASSERT_EQ(run(tool() + " demo " + d + " --cards 2").status, 0);
  ASSERT_EQ(
      run("cd " + start + " && printf 'Zakład Usług Leśnych\\nul. Długa 5\\n00-950 Łódź\\n0\\nABCD\\nSPEC\\n' | " +
          tool() + " install")
          .status,
      0);
  const std::string pdf = (dir / "ot.pdf").string();
  ToolRun p = run(tool() + " print-doc " + d + " 1 1 --pdf " + quoted(pdf) + " --start " + start);
  ASSERT_EQ(p.status, 0) << p.out;
  std::string text = run("pdftotext '" + pdf + "' -").out;
  EXPECT_NE(text.find("Zakład Usług Leśnych"), std::string::npos) << text;
  EXPECT_NE(text.find("Łódź"), std::string::npos) << text;

  p = irv::test::run_command(
      "cd " + quoted(dir.str()) + " && " + tool() + " print-doc " + d + " 1 1 --pdf " + quoted(pdf), true);
  ASSERT_EQ(p.status, 0) << p.out;
  EXPECT_NE(p.out.find("bez danych firmy"), std::string::npos) << p.out;
}

TEST(PrintDocTool, RefusesWhatItCannotPrint) {
  irv::test::TempDir dir;
  const std::string d = quoted(dir.str());
  const std::string pdf = quoted((dir / "x.pdf").string());
  // Wrong usage.
  for (const std::string& args : {std::string(""), d, d + " 1", d + " 0 1", d + " 1 0", d + " x 1", d + " 1 1 --pdf",
                                  d + " 1 1 --cos " + pdf, d + " 1 1 2"})
    EXPECT_EQ(run(tool() + " print-doc " + args).status, 2) << args;
  // No database in the folder.
  EXPECT_EQ(run(tool() + " print-doc " + d + " 1 1 --pdf " + pdf).status, 1);
  ASSERT_EQ(run(tool() + " demo " + d + " --cards 2").status, 0);
  // No such card, no such operation of a card.
  EXPECT_EQ(run(tool() + " print-doc " + d + " 999 1 --pdf " + pdf).status, 1);
  EXPECT_EQ(run(tool() + " print-doc " + d + " 1 5 --pdf " + pdf).status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.pdf"));
  // A folder for the PDF that does not exist: a failure, not a success.
  EXPECT_EQ(run(tool() + " print-doc " + d + " 1 1 --pdf " + quoted((dir / "nie" / "ma.pdf").string())).status, 1);
}

}  // namespace
