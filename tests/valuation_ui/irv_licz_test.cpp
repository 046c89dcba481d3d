// The monthly run's window on a small register: computing with its totals and progress, the
// print order and the two printouts read back from PDF, the export read back by xlrd,
// registering (refused before the month has ended, asked, booked), the January year closing,
// and the refusals of an empty register and of a run going on at another station.
#include "valuation/ui/irv_licz.h"
#include "common/format.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <map>

#include "common/helpers.h"
#include "support/qt/keyboard_checks.h"
#include "valuation/preparation_journal.h"
#include "valuation/preparation_rebuild.h"
#include "valuation/run_journal.h"
#include "valuation/ui/dk_model.h"
#include "valuation/ui/dk_rows.h"
#include "valuation_ui/run_fixture.h"

namespace irv::test {
namespace {

// Four cards in two departments and two classes; the fourth, accepted in March, is not yet
// depreciated in March. Monthly write-offs: 12.00, 100.00, 10.00.
struct MarchRegister : RunFixture {
  // A write-off is the value times the yearly rate over twelve: 1 200.00 at 12% gives 12.00, 5
  // 000.00 at 24% gives 100.00, 2 000.00 at 6% gives 10.00, together the 122.00 the tests expect.
  // Card 4 would add 75.00 if it were counted by mistake.
  MarchRegister() {
    add_card(1, "2024.01.15", "1200.00", "12.00", "ADM", "491-0001-00");
    add_card(2, "2023.11.20", "5000.00", "24.00", "PRD", "491-0001-00");
    add_card(3, "2024.02.10", "2000.00", "6.00", "ADM", "803-0002-00");
    add_card(4, "2024.03.15", "9000.00", "10.00", "PRD", "803-0002-00");
    start_at(2024, 3, true);
  }

  // Takes the run's claim first and moves it into the window, which then holds it. The window
  // works on the fixture's own state and prompts, so it must not outlive the fixture; the tests
  // declare it after reg and it is destroyed first. The claim is checked by EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  std::unique_ptr<IrvLicz> open_window() {
    RunClaim claim;
    EXPECT_TRUE(claim.acquire(dir.str()).ok());
    auto w = std::make_unique<IrvLicz>(*ta, st, prompts, clock, std::move(claim));
    w->set_print_options(report::PrintOptions{(dir / "pdf").string(), true});
    w->show();
    return w;
  }
};

TEST(IrvLicz, OpensWithItsCaptionAndOnlyComputeActing) {
  MarchRegister reg;
  auto w = reg.open_window();
  // The caption is compared character by character, including the two spaces between month and
  // year.
  EXPECT_EQ(w->windowTitle().toStdString(), "Naliczenia miesięczne: MARZEC  2024");
  EXPECT_TRUE(w->compute_button()->isEnabled());
  EXPECT_FALSE(w->print_button()->isEnabled());
  EXPECT_FALSE(w->register_button()->isEnabled());
  EXPECT_FALSE(w->export_button()->isEnabled());
  EXPECT_TRUE(w->by_departments_box()->isChecked());
  EXPECT_FALSE(w->by_classes_box()->isChecked());
  EXPECT_EQ(w->folder_field()->text().toStdString(), reg.st.has_folder);
  EXPECT_EQ(w->model()->rowCount(), 0);
}

// Tab follows the window before and after computing (buttons that cannot act are passed by);
// Enter in the export folder moves on to the export, never pressing another button; Esc leaves.
TEST(IrvLicz, Keyboard) {
  // The tab order is checked twice because the set of enabled buttons differs: before computing
  // only the compute button can act, afterwards printing, registering and exporting can too. A
  // visible window and no messages after Enter show that the key moved the focus without setting
  // off an action.
  MarchRegister reg;
  auto w = reg.open_window();
  EXPECT_TRUE(tab_order_follows_reading_order(w.get()));
  QTest::mouseClick(w->compute_button(), Qt::LeftButton);
  ASSERT_EQ(w->list().size(), 3u);
  EXPECT_TRUE(tab_order_follows_reading_order(w.get()));
  EXPECT_EQ(press_key_in(w->folder_field(), Qt::Key_Return), w->export_button());
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(reg.prompts.messages().empty());
  EXPECT_TRUE(escape_closes(w.get(), w->grid()));
}

TEST(IrvLicz, TheTwoOrderBoxesStayExclusive) {
  MarchRegister reg;
  auto w = reg.open_window();
  QTest::mouseClick(w->by_classes_box(), Qt::LeftButton);
  EXPECT_TRUE(w->by_classes_box()->isChecked());
  EXPECT_FALSE(w->by_departments_box()->isChecked());
  QTest::mouseClick(w->by_classes_box(), Qt::LeftButton);  // clearing one ticks the other
  EXPECT_FALSE(w->by_classes_box()->isChecked());
  EXPECT_TRUE(w->by_departments_box()->isChecked());
  // The same rule without a mouse click: it has to hang on the box's state, since the printing and
  // export tests choose the order through setChecked.
  w->by_departments_box()->setChecked(false);
  EXPECT_TRUE(w->by_classes_box()->isChecked());
}

TEST(IrvLicz, ExportCaptionFollowsTheFolderField) {
  MarchRegister reg;
  auto w = reg.open_window();
  struct Case {
    const char* typed;
    std::string path;
  };
  const Case cases[] = {
      {"/srv/dane", "/srv/dane/nal_2024_03"},
      {"/srv/dane/", "/srv/dane/nal_2024_03"},
      {"  /srv/x  ", "/srv/x/nal_2024_03"},
      {"c:\\dane", "c:\\dane\\nal_2024_03"},
      {"", "nal_2024_03"},  // the current folder
  };
  for (const Case& c : cases) {
    w->folder_field()->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(w->export_path(), c.path) << c.typed;
    EXPECT_EQ(w->export_button()->text().toStdString(), "Eksport naliczeń do pliku: " + c.path + ".xls") << c.typed;
  }
}

TEST(IrvLicz, ComputesTheListWithTotalsAndProgress) {
  MarchRegister reg;
  auto w = reg.open_window();
  // A clock on which a refresh's interval passes between any two cards.
  std::int64_t ms = 0;
  w->set_refresh_clock([&ms] { return ms += IrvLicz::kRefreshEveryMs; });
  // The totals are shown while the computation runs, not only at its end.
  std::vector<std::string> seen;
  QObject::connect(w->progress_bar(), &QProgressBar::valueChanged,
                   [&] { seen.push_back(w->total_label(IrvLicz::kNaliczenia)->text().toStdString()); });
  QTest::mouseClick(w->compute_button(), Qt::LeftButton);
  EXPECT_FALSE(w->computing());
  ASSERT_EQ(w->list().size(), 3u);
  EXPECT_EQ(w->list().totals.naliczenia, zl("122.00"));
  EXPECT_GE(seen.size(), 4u);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "12,00\u00A0zł"), seen.end());
  EXPECT_EQ(w->progress_bar()->value(), w->progress_bar()->maximum());

  EXPECT_EQ(w->total_label(IrvLicz::kNaliczenia)->text().toStdString(), "122,00\u00A0zł");
  const DepreciationTotals& t = w->list().totals;
  EXPECT_EQ(w->total_label(IrvLicz::kStanPocz)->text().toStdString(), format_amount(t.stan_pocz_roku));
  EXPECT_EQ(w->total_label(IrvLicz::kUmorzPo)->text().toStdString(), format_amount(t.umorz_po));
  EXPECT_EQ(w->total_label(IrvLicz::kWartPrzed)->text().toStdString(), "8\u00A0200,00\u00A0zł");
  EXPECT_EQ(w->total_label(IrvLicz::kWartPo)->text().toStdString(), "8\u00A0078,00\u00A0zł");

  EXPECT_TRUE(w->print_button()->isEnabled());
  EXPECT_TRUE(w->register_button()->isEnabled());
  EXPECT_TRUE(w->export_button()->isEnabled());
  ASSERT_EQ(w->model()->rowCount(), 3);
  EXPECT_EQ(w->model()->index(0, DkModel::kPozycja).data().toString(), "1");
  EXPECT_EQ(w->model()->index(1, DkModel::kUmorz).data().toString(), "100,00");
  EXPECT_EQ(w->grid()->currentIndex().row(), 0);
  // Computing changes nothing stored; computing again replaces the list.
  EXPECT_EQ(reg.card(1).umorz, Money());
  EXPECT_EQ(reg.count("ODP"), 0u);
  w->compute();
  EXPECT_EQ(w->list().size(), 3u);
  EXPECT_EQ(w->list().totals.naliczenia, zl("122.00"));
}

TEST(IrvLicz, RefreshesTheProgressAndTotalsOnlyAsTimePasses) {
  // Four cards; the clock moves by `step` ms at each look. The progress bar's changes and the
  // "Naliczenia bieżące" shown at each of them.
  struct Case {
    std::int64_t step;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {0, {"122,00\u00A0zł"}},                                               // no time passes: only the end is shown
      {IrvLicz::kRefreshEveryMs / 2, {"112,00\u00A0zł", "122,00\u00A0zł"}},  // after every second card
      {IrvLicz::kRefreshEveryMs, {"12,00\u00A0zł", "112,00\u00A0zł", "122,00\u00A0zł", "122,00\u00A0zł"}},
  };
  for (const Case& c : cases) {
    MarchRegister reg;
    auto w = reg.open_window();
    std::int64_t ms = 0;
    w->set_refresh_clock([&ms, &c] { return ms += c.step; });
    std::vector<std::string> seen;
    QObject::connect(w->progress_bar(), &QProgressBar::valueChanged,
                     [&] { seen.push_back(w->total_label(IrvLicz::kNaliczenia)->text().toStdString()); });
    QTest::mouseClick(w->compute_button(), Qt::LeftButton);
    EXPECT_EQ(seen, c.seen) << c.step;
    EXPECT_EQ(w->progress_bar()->value(), w->progress_bar()->maximum()) << c.step;
    EXPECT_EQ(w->total_label(IrvLicz::kNaliczenia)->text().toStdString(), "122,00\u00A0zł") << c.step;
    EXPECT_EQ(w->model()->rowCount(), 3) << c.step;
  }
}
TEST(DkModel, ShowsTheFourteenColumnsOfTheList) {
  DkModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  DkRow r;
  r.pozycja = 7;
  r.nazwa = "Koparka gąsienicowa";
  r.krst = "491-0001-00";
  r.producent = "Łódź";
  r.opis_1 = "  żółta ";
  r.opis_2 = "duża  ";
  r.numer = "INW/7";
  r.dzial = "PRD";
  r.konto = "011-0001-000001";
  r.rok_prod = 1999;
  r.umorzenie = zl("1234.56");
  r.umorzenie2 = zl("0.05");
  r.kat_1 = "K1";
  r.kat_2 = "K2";
  r.wskaznik = Decimal::parse("12.5").value().rescaled(3);
  DkRow empty;
  model.set_rows({r, empty});
  ASSERT_EQ(model.columnCount(), 14);
  const char* headers[] = {"Pozycja",   "Nazwa",     "Kod KRST", "Producent", "Opis",  "Numer", "Dział",
                           "Konto ULM", "Rok prod.", "Umorz.",   "Umorz.nk.", "Kat-1", "Kat-2", "Proc."};
  const char* cells[] = {
      "7",    "Koparka gąsienicowa", "491-0001-00", "Łódź", "żółta duża", "INW/7", "PRD", "011-0001-000001",
      "1999", "1\u00A0234,56",       "0,05",        "K1",   "K2",         "12,50"};
  for (int c = 0; c < 14; ++c) {
    EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(headers[c]));
    EXPECT_EQ(model.index(0, c).data().toString(), QString::fromUtf8(cells[c])) << headers[c];
  }
  EXPECT_EQ(model.index(1, DkModel::kRokProd).data().toString(), "");
  EXPECT_EQ(model.index(1, DkModel::kUmorz).data().toString(), "0,00");
  EXPECT_TRUE(model.index(0, DkModel::kUmorz).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
  EXPECT_FALSE(model.index(0, DkModel::kNazwa).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
  EXPECT_FALSE(model.index(2, 0).isValid());
  model.set_rows({});
  EXPECT_EQ(model.rowCount(), 0);
}

// Rows given by count are read one by one when first shown and kept: the grid shows what it
// read, and rows never shown are never read.
TEST(DkModel, ReadsEachRowOnceWhenItIsFirstShown) {
  DkModel model;
  // Keeps the row numbers in the order they were read, so both a repeated read and an early one
  // would show.
  std::vector<std::size_t> reads;
  std::string name = "Dźwig";
  model.set_rows(1000, [&](std::size_t i) {
    reads.push_back(i);
    DkRow r;
    r.pozycja = static_cast<int>(i) + 1;
    r.nazwa = name;
    return r;
  });
  EXPECT_EQ(model.rowCount(), 1000);
  EXPECT_TRUE(reads.empty());
  EXPECT_EQ(model.index(500, DkModel::kNazwa).data().toString(), QString::fromUtf8("Dźwig"));
  name = "Suwnica";  // the card changed after its row was shown
  EXPECT_EQ(model.index(500, DkModel::kNazwa).data().toString(), QString::fromUtf8("Dźwig"));
  EXPECT_EQ(model.index(500, DkModel::kPozycja).data().toString(), "501");
  // Row 7 is first shown after the name changed, so it reads the new one, while row 500 keeps what
  // it had read before.
  EXPECT_EQ(model.index(7, DkModel::kNazwa).data().toString(), "Suwnica");
  // Row 500 was asked for three times, for two different columns, yet appears once: a read fills
  // the whole row, not a single cell.
  EXPECT_EQ(reads, (std::vector<std::size_t>{500, 7}));
  model.set_rows({});
  EXPECT_EQ(model.rowCount(), 0);
}

// The amounts printed on a line of pdftotext's layout output that starts with `caption`.
std::string line_with(const std::string& text, const std::string& caption) {
  std::size_t at = text.find(caption);
  // An absent caption gives an empty string, which the caller asserts on so that it can print the
  // whole text of the page.
  if (at == std::string::npos) return {};
  // The result runs from the caption to the end of its line without the newline; a last line with
  // no newline is taken to the end of the text.
  std::size_t end = text.find('\n', at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(IrvLicz, PrintsByDepartmentsOrByClassesWithSubtotalsEqualToTheList) {
  MarchRegister reg;
  auto w = reg.open_window();
  w->compute();
  struct Case {
    bool by_departments;
    const char* layout;
    const char* field;
    const char* caption;
  };
  const Case cases[] = {
      {true, "nal_mies1", "dzial", "Razem dział"},
      {false, "nal_mies2", "krst", "Razem KRST"},
  };
  for (const Case& c : cases) {
    w->by_departments_box()->setChecked(c.by_departments);
    QTest::mouseClick(w->print_button(), Qt::LeftButton);
    EXPECT_TRUE(reg.prompts.messages().empty()) << reg.prompts.last_message().text;
    // The list keeps the print order.
    RunTables t = run_tables(*reg.ta);
    std::vector<DkRow> rows;
    ASSERT_TRUE(read_dk_rows(t, w->list(), rows).ok());
    std::map<std::string, std::pair<Money, Money>> groups;
    Money total, total_nk;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string key = c.by_departments ? rows[i].dzial : rows[i].krst;
      if (i > 0) {
        const std::string prev = c.by_departments ? rows[i - 1].dzial : rows[i - 1].krst;
        EXPECT_LE(prev, key) << c.layout;
      }
      groups[key].first += rows[i].umorzenie;
      groups[key].second += rows[i].umorzenie2;
      total += rows[i].umorzenie;
      total_nk += rows[i].umorzenie2;
    }
    EXPECT_EQ(w->model()->index(0, DkModel::kPozycja).data().toInt(), rows[0].pozycja);
    const std::filesystem::path pdf = reg.dir / "pdf" / (std::string(c.layout) + ".pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
    const std::string text = run_output("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_NE(text.find("Naliczenia miesięczne"), std::string::npos) << text;
    EXPECT_NE(text.find("MARZEC"), std::string::npos) << text;
    for (const auto& [key, sums] : groups) {
      const std::string line = line_with(text, std::string(c.caption) + " " + key);
      ASSERT_FALSE(line.empty()) << c.caption << " " << key << "\n" << text;
      EXPECT_NE(line.find(format_amount(sums.first, Unit::none)), std::string::npos) << line;
      EXPECT_NE(line.find(format_amount(sums.second, Unit::none)), std::string::npos) << line;
    }
    const std::string totals = line_with(text, "Razem naliczenia");
    EXPECT_NE(totals.find(format_amount(total, Unit::none)), std::string::npos) << text;
    EXPECT_NE(totals.find(format_amount(total_nk, Unit::none)), std::string::npos) << text;
    EXPECT_EQ(total, zl("122.00"));
  }
}

TEST(IrvLicz, ExportsTheListReadBackByXlrd) {
  MarchRegister reg;
  auto w = reg.open_window();
  w->compute();
  w->by_departments_box()->setChecked(false);
  w->print();  // the export keeps the list's current order (by classes now)
  std::filesystem::create_directories(reg.dir / "eksport");
  w->folder_field()->setText(QString::fromStdString((reg.dir / "eksport").string()));
  reg.dir.write_file("eksport/nal_2024_03.xls", "stary plik");  // replaced
  QTest::mouseClick(w->export_button(), Qt::LeftButton);
  const std::string path = (reg.dir / "eksport" / "nal_2024_03").string();
  Shown m = reg.prompts.last_message();
  EXPECT_EQ(m.text, "Lista umorzeń bieżącego miesiąca została wyeksportowana do pliku: " + path);
  EXPECT_EQ(m.title, kTitleDone);
  EXPECT_EQ(m.timeout_ms, kAutoCloseMs);

  const std::string script =
      "import xlrd,sys\n"
      "b=xlrd.open_workbook(sys.argv[1])\n"
      "s=b.sheet_by_index(0)\n"
      "for r in range(s.nrows):\n"
      "  print('|'.join(str(v) for v in s.row_values(r)))\n";
  reg.dir.write_file("read.py", script);
  const std::string out = run_output("/usr/bin/python3 '" + (reg.dir / "read.py").string() + "' '" + path + ".xls'");
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(out.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 4u) << out;
  // The layout of the reports' copy of a month: the month's write-off in the last two columns.
  EXPECT_EQ(lines[0],
            "pozycja|nazwa|krst|producent|rok_prod|opis_1|opis_2|numer|konto|dzial|stawka|umorz|umorz_nk|"
            "umorzenie|umorzenie2");
  // By classes: 491-0001-00 (cards 1 and 2, by department ADM then PRD), then 803-0002-00.
  EXPECT_EQ(lines[1], "1.0|Środek nr 1|491-0001-00||0.0|opis 1|dalej|INW/1|011-0001-000001|ADM|12.0|0.0|0.0|12.0|0.0");
  EXPECT_EQ(lines[2].substr(0, 4), "2.0|");
  EXPECT_NE(lines[2].find("|PRD|24.0|"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].substr(0, 4), "3.0|");
}

TEST(IrvLicz, ExportToAMissingFolderIsRefusedAndNothingIsWritten) {
  MarchRegister reg;
  auto w = reg.open_window();
  w->compute();
  w->folder_field()->setText(QString::fromStdString((reg.dir / "nie_ma").string()));
  w->export_list();
  EXPECT_EQ(reg.prompts.last_message().title, kTitleRefusal);
  // The folder itself is looked for, which covers both a folder created on the way and a file
  // inside it.
  EXPECT_FALSE(std::filesystem::exists(reg.dir / "nie_ma"));
}

TEST(IrvLicz, RegisteringIsRefusedBeforeTheMonthHasEnded) {
  MarchRegister reg;
  // The last day of the month is still too early: registering March needs a date in April or
  // later.
  reg.today(2024, 3, 31);
  auto w = reg.open_window();
  w->compute();
  QTest::mouseClick(w->register_button(), Qt::LeftButton);
  Shown m = reg.prompts.last_message();
  EXPECT_EQ(m.text, kMsgRegisterTooEarly);
  EXPECT_EQ(m.title, kTitleRefusal);
  EXPECT_EQ(m.timeout_ms, kAutoCloseMs);
  // The refusal comes before the question, so the user is not asked to confirm something that
  // cannot be done.
  EXPECT_TRUE(reg.prompts.questions().empty());
  EXPECT_EQ(reg.month_file().mm_miesiac, 3);
  EXPECT_EQ(reg.card(1).umorz, Money());
  EXPECT_TRUE(w->isVisible());
}

TEST(IrvLicz, RegisteringAnsweredNoChangesNothing) {
  MarchRegister reg;
  auto w = reg.open_window();
  w->compute();
  // The answer has to be queued before the call, because register_list asks and acts on the reply
  // before it returns.
  reg.prompts.answer({false});
  w->register_list();
  ASSERT_EQ(reg.prompts.questions().size(), 1u);
  Shown q = reg.prompts.questions()[0];
  EXPECT_EQ(q.text, kQuestionRegister);
  EXPECT_EQ(q.title, "Rok: 2024  miesiąc: MARZEC");
  EXPECT_FALSE(q.default_yes);  // Enter does not register
  EXPECT_EQ(reg.month_file().mm_miesiac, 3);
  EXPECT_EQ(reg.count("ODP"), 0u);
  EXPECT_TRUE(w->isVisible());
}

TEST(IrvLicz, RegisteringBooksTheWriteOffsAndMovesTheMonth) {
  MarchRegister reg;
  auto w = reg.open_window();
  w->compute();
  reg.prompts.answer({true});
  QTest::mouseClick(w->register_button(), Qt::LeftButton);
  Shown m = reg.prompts.last_message();
  EXPECT_EQ(m.text, kMsgRegistered);
  EXPECT_EQ(m.title, kTitleDone);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->result(), QDialog::Accepted);
  EXPECT_EQ(reg.card(1).umorz, zl("12.00"));
  EXPECT_EQ(reg.card(2).umorz, zl("100.00"));
  EXPECT_EQ(reg.card(3).umorz, zl("10.00"));
  EXPECT_EQ(reg.card(4).umorz, Money());
  // One record for each card on the list; card 4, not depreciated in March, gets neither a record
  // nor a write-off.
  EXPECT_EQ(reg.count("ODP"), 3u);
  // The month has to move both in the stored file and in the state in memory. If only one of them
  // moved, the running program and the next start would work on different months.
  ProgramState f = reg.month_file();
  EXPECT_EQ(f.mm_miesiac, 4);
  EXPECT_EQ(f.mm_rok, 2024);
  EXPECT_TRUE(f.mm_rok_rej);
  EXPECT_EQ(reg.st.mm_miesiac, 4);
}

TEST(IrvLicz, JanuaryOfAnUnopenedYearClosesTheYearFirst) {
  RunFixture reg;
  reg.add_card(1, "2023.05.10", "1200.00", "10.00", "ADM", "491-0001-00");
  // 1 200.00 at 10% a year is 10.00 a month, so seven months make 70.00.
  reg.set_card(1, [](Card& c) { c.umorz = zl("70.00"); });  // June to December 2023
  reg.start_at(2024, 1, false);
  reg.today(2024, 2, 2);
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  IrvLicz w(*reg.ta, reg.st, reg.prompts, reg.clock, std::move(claim));
  w.show();

  reg.prompts.answer({false});
  w.compute();
  ASSERT_EQ(reg.prompts.questions().size(), 1u);
  EXPECT_EQ(reg.prompts.questions()[0].text, kQuestionYearClosing);
  EXPECT_EQ(reg.prompts.questions()[0].title, "Procedura zakończenia roku 2023");
  EXPECT_FALSE(reg.prompts.questions()[0].default_yes);  // Enter does not close a year
  // The answer No must leave both the stored year flag and the card as they were.
  EXPECT_FALSE(reg.month_file().mm_rok_rej);
  EXPECT_EQ(reg.card(1).umorz, zl("70.00"));

  reg.prompts.answer({true});
  w.compute();
  EXPECT_EQ(reg.prompts.last_message().text, "Rok zostal zamkniety - wcisnij ENTER ...");
  EXPECT_EQ(reg.prompts.last_message().title, kTitleDone);
  // Closing the year uses up this press: the list stays empty and there is nothing to print yet,
  // so January has to be computed by another one.
  EXPECT_EQ(w.list().size(), 0u);
  EXPECT_FALSE(w.print_button()->isEnabled());
  EXPECT_TRUE(reg.month_file().mm_rok_rej);
  Card c = reg.card(1);
  EXPECT_EQ(c.umorz, Money());
  // No initial write-off and no pending change were given, so the opening balance is just the
  // 70.00 registered in 2023, and the value stays at 1 200.00.
  EXPECT_EQ(c.umorz_bo, zl("70.00"));
  EXPECT_EQ(c.wartosc_bo, zl("1200.00"));

  // The next press computes January without asking.
  reg.prompts.clear();
  w.compute();
  EXPECT_TRUE(reg.prompts.questions().empty());
  ASSERT_EQ(w.list().size(), 1u);
  EXPECT_EQ(w.list().rows()[0].umorzenie, zl("10.00"));
  // The 70.00 now comes from the opening balance, since umorz was zeroed; the closing must not
  // change the sum seen before the January write-off.
  EXPECT_EQ(w.list().totals.umorz_przed, zl("70.00"));
  EXPECT_TRUE(w.register_button()->isEnabled());
}

TEST(IrvLicz, EntryRefusesAnEmptyRegisterAndARunOfAnotherStation) {
  {
    RunFixture reg;
    bool closed = false;
    EXPECT_FALSE(irv_licz(*reg.ta, reg.st, reg.prompts, reg.clock, nullptr, [&] { closed = true; }));
    EXPECT_EQ(reg.prompts.last_message().text, kMsgNoCards);
    EXPECT_EQ(reg.prompts.last_message().title, "Nic  z tego...");
    // The callback belongs to a window that was opened and closed, so a refused entry returns
    // false without calling it.
    EXPECT_FALSE(closed);
  }
  {
    MarchRegister reg;
    // A claim held by another object in this same process is enough to stand for the other
    // station, because the entry has to acquire its own on the same folder.
    RunClaim other;  // the claim of another station
    ASSERT_TRUE(other.acquire(reg.dir.str()).ok());
    bool closed = false;
    EXPECT_FALSE(irv_licz(*reg.ta, reg.st, reg.prompts, reg.clock, nullptr, [&] { closed = true; }));
    EXPECT_EQ(reg.prompts.last_message().text, kMsgRunBusy);
    EXPECT_EQ(reg.prompts.last_message().title, kTitleRefusal);
    EXPECT_FALSE(closed);
  }
}

TEST(IrvLicz, EntryHoldsTheClaimWhileOpenAndCallsBackWhenClosedByEscape) {
  MarchRegister reg;
  bool busy_while_open = false;
  // The timer is set before the call because irv_licz does not return while its window is open. It
  // fires inside the window's event loop, where the probe can try the claim and Escape can close
  // the window; without that key the test would hang.
  QTimer::singleShot(0, [&] {
    RunClaim probe;
    busy_while_open = probe.acquire(reg.dir.str()).cond() == Cond::locked;
    QWidget* w = QApplication::activeModalWidget();
    if (w != nullptr) QTest::keyClick(w, Qt::Key_Escape);
  });
  int closed = 0;
  EXPECT_TRUE(irv_licz(*reg.ta, reg.st, reg.prompts, reg.clock, nullptr, [&] { ++closed; }));
  EXPECT_TRUE(busy_while_open);
  // The count, not just a flag, shows that one closing calls back once.
  EXPECT_EQ(closed, 1);
  RunClaim after;
  EXPECT_TRUE(after.acquire(reg.dir.str()).ok());  // released with the window
}

// Another station registered March after this one read its month: the window opens on April,
// the month the file holds under the claim, and the station and the windows showing the month
// follow it (otherwise "Zarejestruj" would be refused as moved at every opening of the window).
TEST(IrvLicz, EntryOpensOnTheMonthAnotherStationMovedTo) {
  MarchRegister reg;
  ProgramState other = reg.st;
  other.mm_miesiac = 4;
  ASSERT_TRUE(save_mem(MemFile::miesiac, reg.dir.str(), other).ok());
  int told = 0;
  const MonthListeners::Subscription header = MonthListeners::listen(reg.st.month_listeners, [&] { ++told; });
  QString title;
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (w != nullptr) {
      title = w->windowTitle();
      QTest::keyClick(w, Qt::Key_Escape);
    }
  });
  EXPECT_TRUE(irv_licz(*reg.ta, reg.st, reg.prompts, reg.clock, nullptr, {}));
  EXPECT_EQ(title, QString::fromUtf8(irv_licz_caption("KWIECIEŃ", 2024)));
  EXPECT_EQ(reg.st.mm_miesiac, 4);
  EXPECT_EQ(told, 1);
}

// A registration that died while preparing the cards for March left its journal: the entry
// finishes it before the window opens, and keeps the window shut while another station holds a
// card still to be prepared.
TEST(IrvLicz, EntryFinishesAnInterruptedPreparationFirst) {
  MarchRegister reg;
  data::DbfTable* baza = reg.ta->table("BAZA");
  {
    CardBinding b(baza->layout());
    ASSERT_TRUE(update_card(*baza, b, 2, [](Card& c) { c.z_w = zl("40.00"); }).ok());
  }
  ASSERT_TRUE(
      write_preparation(reg.dir.str(), PreparationJournal{2024, 3, {PreparationEntry::of(2, reg.card(2))}}).ok());

  std::unique_ptr<data::DbfTable> other;
  ASSERT_TRUE(data::DbfTable::open(data::table_path(reg.dir.str(), "BAZA"), data::OpenOptions{}, other).ok());
  ASSERT_TRUE(other->lock_record(2).ok());
  bool opened = false;
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    opened = w != nullptr;
    if (w != nullptr) QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(irv_licz(*reg.ta, reg.st, reg.prompts, reg.clock, nullptr, {}));
  EXPECT_NE(reg.prompts.last_message().text.find("kart o pozycjach: 2 nie przygotowano"), std::string::npos)
      << reg.prompts.last_message().text;
  QApplication::processEvents();
  EXPECT_FALSE(opened);
  EXPECT_TRUE(preparation_pending(reg.dir.str()));
  RunClaim after;
  EXPECT_TRUE(after.acquire(reg.dir.str()).ok());  // not kept by the refusal
  after.release();

  other->unlock_record(2);
  reg.prompts.clear();
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    opened = w != nullptr;
    if (w != nullptr) QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_TRUE(irv_licz(*reg.ta, reg.st, reg.prompts, reg.clock, nullptr, {}));
  EXPECT_TRUE(opened);
  ASSERT_FALSE(reg.prompts.messages().empty());
  EXPECT_EQ(reg.prompts.messages().front().text, "Dokończono przygotowanie kart do miesiąca MARZEC 2024 (kart: 1).");
  EXPECT_FALSE(preparation_pending(reg.dir.str()));
  EXPECT_EQ(reg.card(2).z_wartosc, zl("40.00"));
  EXPECT_EQ(reg.card(2).z_w, Money());
}

// A journal that cannot be read: the entry names the damage and asks (No by default); No keeps
// the window shut and the journal, Yes rebuilds the cards from the month's documents and opens it.
// The monthly window's entry, the window closed with Escape when it opens: what the entry answered
// and whether the window opened.
std::pair<bool, bool> entry_closing_the_window(MarchRegister& reg) {
  bool opened = false;
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    opened = w != nullptr;
    if (w != nullptr) QTest::keyClick(w, Qt::Key_Escape);
  });
  const bool entered = irv_licz(*reg.ta, reg.st, reg.prompts, reg.clock, nullptr, {});
  QApplication::processEvents();
  return {entered, opened};
}

TEST(IrvLicz, EntryOffersTheWayOutOfADamagedJournal) {
  MarchRegister reg;
  data::DbfTable* baza = reg.ta->table("BAZA");
  {
    CardBinding b(baza->layout());
    ASSERT_TRUE(update_card(*baza, b, 2, [](Card& c) { c.z_w = zl("40.00"); }).ok());
  }
  {
    std::ofstream f(preparation_path(reg.dir.str()), std::ios::binary);
    f << "KELMOR-PRZ 1\nmiesiac 2024 3\nkarta 2 2 0 0";  // cut short
  }
  EXPECT_EQ(entry_closing_the_window(reg), std::make_pair(false, false));
  ASSERT_EQ(reg.prompts.questions().size(), 1u);
  EXPECT_EQ(reg.prompts.questions()[0].title, kTitlePreparationDamaged);
  EXPECT_FALSE(reg.prompts.questions()[0].default_yes);
  EXPECT_EQ(reg.prompts.last_message().text, kMsgPreparationLeftDamaged);
  EXPECT_TRUE(preparation_pending(reg.dir.str()));
  EXPECT_EQ(reg.card(2).z_w, zl("40.00"));

  reg.prompts.clear();
  reg.prompts.answer({true});
  EXPECT_EQ(entry_closing_the_window(reg), std::make_pair(true, true));
  EXPECT_FALSE(preparation_pending(reg.dir.str()));
  EXPECT_EQ(reg.card(2).z_wartosc, zl("40.00"));  // folded once: the card had not been prepared
  EXPECT_EQ(reg.card(2).z_w, Money());
}

// A booking journal that cannot be read: the entry names it and asks (No by default); No leaves it
// and the window closed, Yes takes its way out and the window opens on the month.
TEST(IrvLicz, EntryOffersTheWayOutOfADamagedBookingJournal) {
  MarchRegister reg;
  {
    std::ofstream f(run_journal_path(reg.dir.str()), std::ios::binary);
    f << "KELMOR-JRN 1\noperacja rejestracja\nmiesiac 2024 3 1\nodpisy 0\nkarta 2 2 0";  // cut short
  }
  EXPECT_EQ(entry_closing_the_window(reg), std::make_pair(false, false));
  ASSERT_EQ(reg.prompts.questions().size(), 1u);
  EXPECT_EQ(reg.prompts.questions()[0].title, kTitleRunJournalDamaged);
  EXPECT_FALSE(reg.prompts.questions()[0].default_yes);
  EXPECT_EQ(reg.prompts.last_message().text, kMsgRunJournalLeftDamaged);
  EXPECT_TRUE(run_journal_pending(reg.dir.str()));

  reg.prompts.clear();
  reg.prompts.answer({true});
  EXPECT_EQ(entry_closing_the_window(reg), std::make_pair(true, true));
  EXPECT_FALSE(run_journal_pending(reg.dir.str()));
}

}  // namespace
}  // namespace irv::test
