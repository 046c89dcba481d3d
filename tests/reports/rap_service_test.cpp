// The reports window's service: the opening values, each "Drukuj" with its copy read back by
// xlrd and its print job, the refusals, FLT.MEM and ULM.MEM, the printouts read back from PDF, and
// a failing table handed to the error handler by its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/paths.h"
#include "common/settings_files.h"
#include "engine/file_layer.h"
#include "reports/rap_service.h"
#include "reports/ui/rap_layouts.h"
#include "reports_fixture.h"
#include "support/recorded_conditions.h"
#include "support/run_command.h"
#include "support/scripted_prompts.h"
#include "ui/report_print.h"

namespace irv {
namespace {

using testing::accepted_card;
using testing::ReportsFixture;

// Drives the reports service over a four-card register and checks what a report leaves behind: the
// spreadsheet copy, the print job, the message and the stored settings. SetUp() fills the tables,
// fields() takes the opening values and points them at the reports folder, and service() builds a
// service on the fixture's state, prompts and recording printer. A test changes the fields, calls
// a report and then looks at each of these places. The last test swaps in a printer that renders
// real PDF files.
Money zl(const char* v) { return Money::parse(v).value(); }

// Stands in for the printer dialog: it keeps a copy of each job for the checks and returns
// whatever status the test has put in answer.
class RecordingPrinter : public ReportPrinter {
 public:
  Status print(const PrintJob& job) override {
    jobs.push_back(job);
    return answer;
  }
  std::vector<PrintJob> jobs;
  Status answer;
};

class RapServiceTest : public ::testing::Test, public ReportsFixture {
 protected:
  void SetUp() override {
    add_klasa("491-0000-00", "KOMPUTERY", "30", "070-0000-000491", "400-0000-000491", "401-0000-000491");
    add_dzial("ADM", "Administracja", "", "500-0000-000ADM", "501-0000-000ADM");
    add_dzial("PROD", "Produkcja", "");
    for (int i = 1; i <= 4; ++i) {
      Card c = accepted_card(i, "2023.01.10", "1200.00");
      // Inventory numbers run against the positions: card 1 is N-4 and card 4 is N-1. A list
      // sorted by number is thus told apart from one sorted by position. Odd cards belong to ADM
      // and even ones to PROD.
      c.numer = "N-" + std::to_string(5 - i);
      c.dzial = i % 2 ? "ADM" : "PROD";
      c.wartosc_bo = c.wart_pd_bo = zl("1200.00");
      c.umorz_bo = zl("330.00");
      // Two months of 30.00, matching the two write-offs added below. The book's remaining value
      // is then 1200.00 - 330.00 - 60.00 = 810.00.
      c.umorz = zl("60.00");
      add_card(c);
      add_odpis(i, 2024, 1, "30.00", "10.00", "491-0000-00", c.dzial);
      add_odpis(i, 2024, 2, "30.00", "10.00", "491-0000-00", c.dzial);
    }
    s = started_at(2024, 3, true);
    s.main_adr = "Firma Testowa Sp. z o.o.";
    out = dir / "raporty";
    // The copies need an existing folder, because the service refuses to write into one that is
    // absent.
    std::filesystem::create_directories(out);
  }

  RapService service() { return RapService(rt(), s, prompts, printer, dir.str()); }
  // The fields of "Generuj": the posting type and the month of 2024, the postings into dekrety/.
  RapFields posting_fields(int typ, int miesiac) {
    RapFields f = fields();
    f.ulm_typ = typ;
    f.ulm_pth = (dir / "dekrety").string();
    f.miesiac = miesiac;
    f.rok = 2024;
    return f;
  }
  RapFields fields() {
    RapService r = service();
    RapFields f = r.opening_fields(Date::ymd(2024, 4, 2));
    f.folder = out.string();
    return f;
  }

  ProgramState s;
  test::ScriptedPrompts prompts;
  RecordingPrinter printer;
  std::filesystem::path out;
};

TEST_F(RapServiceTest, OpeningValues) {
  s.has_folder = "/srv/uzytkownik";
  s.ulm_typ = 2;
  s.ulm_pth = "/srv/dekrety";
  s.flt_wc = "T";
  s.flt_kr = "491-\?\?\?\?-\?\?";
  RapService r = service();
  const RapFields f = r.opening_fields(Date::ymd(2024, 4, 2));
  EXPECT_EQ(f.miesiac, 2);
  EXPECT_EQ(f.rok, 2024);
  EXPECT_EQ(f.folder, "/srv/uzytkownik");
  EXPECT_EQ(f.ulm_typ, 2);
  EXPECT_EQ(f.ulm_pth, "/srv/dekrety");
  EXPECT_TRUE(f.filter.wc);
  EXPECT_EQ(f.filter.kr, "491-\?\?\?\?-\?\?");
  EXPECT_EQ(f.realised_rok, 2023);
  EXPECT_TRUE(f.by_dzial);
}

TEST_F(RapServiceTest, InventoryBookCopyFilterAndPrint) {
  RapFields f = fields();
  f.filter.nw = false;  // nothing withdrawn: the book is empty but still copied and printed
  f.filter.kr = "491-\?\?\?\?-\?\?";
  RapService r = service();
  EXPECT_EQ(r.print_ksiega(f), RunOutcome::done);
  ProgramState saved;
  ASSERT_TRUE(restore_mem(MemFile::flt, dir.str(), saved).ok());
  EXPECT_EQ(saved.flt_nw, "N");
  EXPECT_EQ(saved.flt_kr, "491-\?\?\?\?-\?\?");
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0].layout, "dr_ki1");
  EXPECT_TRUE(printer.jobs[0].rows.empty());
  EXPECT_EQ(prompts.messages().back().text,
            "Księga inwentarzowa została wyeksportowana do pliku: " + (out / "ksiega_inw.xls").string());
  EXPECT_EQ(testing::xlrd_header((out / "ksiega_inw.xls").string()),
            "pozycja,nazwa,krst,producent,rok_prod,opis_1,opis_2,numer,dzial,stawka,wart_pocz,wart_pdum,wart_poz,"
            "wart_ewid\nrows 0\n");

  f.filter.nw = true;
  f.by_dzial = false;
  f.synthetic = true;
  EXPECT_EQ(r.print_ksiega(f), RunOutcome::done);
  ASSERT_EQ(printer.jobs.size(), 2u);
  EXPECT_EQ(printer.jobs[1].layout, "dr_ki2");
  EXPECT_TRUE(printer.jobs[1].summary_only);
  EXPECT_EQ(printer.jobs[1].rows.size(), 4u);
  const std::string cells = testing::xlrd_cells((out / "ksiega_inw.xls").string());
  EXPECT_NE(cells.find("1|0|4.00\n"), std::string::npos) << "inventory order: N-1 is card 4\n" << cells;
  EXPECT_NE(cells.find("1|12|810.00\n"), std::string::npos) << cells;

  // A pattern shorter than its mask is refused before anything is stored.
  f.filter.kr = "491";
  EXPECT_EQ(r.print_ksiega(f), RunOutcome::refused);
  EXPECT_EQ(prompts.messages().back().title, kTitleRefusal);
  ASSERT_TRUE(restore_mem(MemFile::flt, dir.str(), saved).ok());
  EXPECT_EQ(saved.flt_kr, "491-\?\?\?\?-\?\?");
}

TEST_F(RapServiceTest, CopiesReadByXlrd) {
  RapFields f = fields();
  RapService r = service();
  EXPECT_EQ(r.print_stan(f), RunOutcome::done);
  EXPECT_EQ(testing::xlrd_header((out / "stan_2024_03.xls").string()),
            "pozycja,nazwa,krst,producent,rok_prod,opis_1,opis_2,numer,konto,dzial,stawka,wartosc_bo,umorz_bo,"
            "umorz,umorz_nk\nrows 4\n");
  EXPECT_EQ(printer.jobs.back().layout, "stan_kr1");

  f.miesiac = 2;
  f.rok = 2024;
  EXPECT_EQ(r.print_nal(f), RunOutcome::done);
  const std::string nal = (out / "nal_2024_02.xls").string();
  EXPECT_EQ(testing::xlrd_header(nal),
            "pozycja,nazwa,krst,producent,rok_prod,opis_1,opis_2,numer,konto,dzial,stawka,umorz,umorz_nk,"
            "umorzenie,umorzenie2\nrows 4\n");
  EXPECT_NE(testing::xlrd_cells(nal).find("1|13|30.00\n"), std::string::npos);
  EXPECT_EQ(printer.jobs.back().layout, "nal_mies1");
  // Printed by department, then class and inventory number: ADM (1, 3), PROD (2, 4), N-2 before N-4.
  const RowList& rows = printer.jobs.back().rows;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(std::get<std::int64_t>(rows.at(0, "pozycja")), 3);
  EXPECT_EQ(std::get<std::int64_t>(rows.at(2, "pozycja")), 4);

  f.realised_rok = 2024;
  EXPECT_EQ(r.print_realised(f), RunOutcome::done);
  const std::string um = testing::xlrd_header((out / "lista_um_2024.xls").string());
  EXPECT_EQ(um.rfind("pozycja,nazwa,krst,krst_opis,producent,opis_1,opis_2,numer,dzial,dzial_opis,kwota_01,kwotank_01,"
                     "stawka_01,kwota_02,",
                     0),
            0u)
      << um;
  EXPECT_NE(um.find(",kwota_12,kwotank_12,stawka_12,razem,razemnk\nrows 4\n"), std::string::npos) << um;
  EXPECT_EQ(printer.jobs.back().title, "Amortyzacja - 2024");
  EXPECT_EQ(printer.jobs.back().layout, "dr_um1");

  f.copy_plan = true;
  EXPECT_EQ(r.print_plan(f), RunOutcome::done);
  EXPECT_NE(testing::xlrd_header((out / "plan_2024.xls").string()).find(",kwota_12,razem\nrows 4\n"),
            std::string::npos);

  // A reports folder that does not exist: the copy is refused, nothing half-written.
  f.folder = (dir / "brak").string();
  EXPECT_EQ(r.print_stan(f), RunOutcome::failed);
  EXPECT_EQ(prompts.messages().back().text.rfind("Nie udało się zapisać pliku ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "brak"));
}

TEST_F(RapServiceTest, RefusalsAndNothingToPrint) {
  RapFields f = fields();
  RapService r = service();
  f.miesiac = 3;
  f.rok = 2024;
  EXPECT_EQ(r.print_nal(f), RunOutcome::refused);
  EXPECT_EQ(prompts.messages().back().text, kMsgMonthNotComputed);
  EXPECT_EQ(prompts.messages().back().title, kTitleRefusal);
  EXPECT_EQ(prompts.messages().back().timeout_ms, kAutoCloseMs);
  f.miesiac = 13;
  f.rok = 2023;
  EXPECT_EQ(r.print_nal(f), RunOutcome::refused);
  EXPECT_EQ(prompts.messages().back().text, kMsgBadMonth);
  f.realised_rok = 2022;
  EXPECT_EQ(r.print_realised(f), RunOutcome::refused);
  EXPECT_EQ(prompts.messages().back().text, "Nie ma nic do drukowania w roku: 2022");
  EXPECT_TRUE(printer.jobs.empty());
  EXPECT_FALSE(std::filesystem::exists(out / "lista_um_2022.xls"));
  // A cancelled printer dialog is no failure.
  printer.answer = Status::Error(Cond::cancelled, "druk");
  f.miesiac = 2;
  f.rok = 2024;
  EXPECT_EQ(r.print_nal(f), RunOutcome::done);
}

TEST_F(RapServiceTest, GenerateStoresUlmMem) {
  RapFields f = posting_fields(2, 3);
  RapService r = service();
  EXPECT_EQ(r.generate(f), RunOutcome::refused);
  EXPECT_FALSE(mem_exists(MemFile::ulm, dir.str())) << "a refused month stores nothing";

  f.ulm_pth = (dir / "plik").string() + "/x";
  dir.write_file("plik", "x");
  f.miesiac = 2;
  EXPECT_EQ(r.generate(f), RunOutcome::refused);
  EXPECT_EQ(prompts.messages().back().text, kMsgFolderProblem);
  ProgramState saved;
  ASSERT_TRUE(restore_mem(MemFile::ulm, dir.str(), saved).ok());
  EXPECT_EQ(saved.ulm_pth, f.ulm_pth) << "stored also when the folder failed";
  EXPECT_TRUE(r.postings().postings.empty());

  f.ulm_pth = (dir / "dekrety").string();
  EXPECT_EQ(r.generate(f), RunOutcome::done);
  EXPECT_EQ(r.postings().postings.size(), 12u);
  EXPECT_EQ(prompts.messages().back().text,
            "Dekrety zostały wygenerowane do pliku: " + (dir / "dekrety" / "ST240229.ULM").string());
  ASSERT_TRUE(restore_mem(MemFile::ulm, dir.str(), saved).ok());
  EXPECT_EQ(saved.ulm_typ, 2);
}

// By departments the two cards of PROD, a department without accounts, have empty debit
// accounts: "Generuj" names them and asks, "Nie" by default; "Nie" writes no file and keeps
// no postings, "Tak" writes it.
TEST_F(RapServiceTest, GenerateAsksAboutEmptyAccounts) {
  const RapFields f = posting_fields(1, 2);
  RapService r = service();
  EXPECT_EQ(r.generate(f), RunOutcome::refused);
  ASSERT_EQ(prompts.questions().size(), 1u);
  const test::Shown q = prompts.questions()[0];
  EXPECT_EQ(q.text, missing_accounts_question({4, 2}));  // in the postings' order: by inventory number
  EXPECT_EQ(q.title, kTitleMissingAccounts);
  EXPECT_FALSE(q.default_yes);
  EXPECT_TRUE(prompts.messages().empty()) << prompts.messages()[0].text;
  EXPECT_FALSE(std::filesystem::exists(dir / "dekrety" / "ST240229.ULM"));
  EXPECT_TRUE(r.postings().postings.empty());

  prompts.answer({true});
  EXPECT_EQ(r.generate(f), RunOutcome::done);
  EXPECT_TRUE(std::filesystem::exists(dir / "dekrety" / "ST240229.ULM"));
  EXPECT_EQ(r.postings().without_account, (std::vector<int>{4, 2}));
}

// The printouts themselves, through the report engine to PDF and read back by pdftotext.
TEST_F(RapServiceTest, PrintoutsReadFromPdf) {
  class PdfPrinter : public ReportPrinter {
   public:
    explicit PdfPrinter(std::string folder) : folder_(std::move(folder)) {}
    Status print(const PrintJob& job) override {
      std::optional<report::Layout> l = report::find_rap_layout(job.layout);
      if (!l) return Status::Error(Cond::not_found, job.layout);
      report::ReportValues v;
      v.company = "Firma Testowa Sp. z o.o.";
      v.period = job.period;
      v.title = job.title;
      v.values = job.values;
      v.summary_only = job.summary_only;
      v.printed_on = Date::ymd(2024, 4, 2);
      path = folder_ + "/" + job.layout + ".pdf";
      return report::print_to_pdf(*l, job.rows, v, path);
    }
    std::string folder_, path;
  } pdf((dir / "pdf").string());
  std::filesystem::create_directories(dir / "pdf");
  RapService r(rt(), s, prompts, pdf, dir.str());
  RapFields f = fields();
  f.copy_realised = false;
  f.realised_rok = 2024;
  ASSERT_EQ(r.print_realised(f), RunOutcome::done);
  std::string text = test::run_command("pdftotext -layout " + test::shell_quoted(pdf.path) + " -").out;
  EXPECT_NE(text.find("Amortyzacja - 2024"), std::string::npos) << text;
  EXPECT_NE(text.find("Firma Testowa Sp. z o.o."), std::string::npos);
  EXPECT_NE(text.find("2024.04.02"), std::string::npos);
  EXPECT_NE(text.find("strona 1 z 1"), std::string::npos);
  EXPECT_NE(text.find("Administracja"), std::string::npos);
  EXPECT_NE(text.find("Produkcja"), std::string::npos);
  EXPECT_NE(text.find("240,00"), std::string::npos) << "the year's total: 4 x 60,00\n" << text;

  // The cards are depreciated at their class's rate (their own is 0): the book and the state of
  // the register print the rate applied, 30.
  f.copy_ksiega = false;
  ASSERT_EQ(r.print_ksiega(f), RunOutcome::done);
  text = test::run_command("pdftotext -layout " + test::shell_quoted(pdf.path) + " -").out;
  EXPECT_NE(text.find("Księga inwentarzowa"), std::string::npos) << text;
  EXPECT_NE(text.find(" 30,0 "), std::string::npos) << text;
  EXPECT_EQ(text.find(" 0,0 "), std::string::npos) << text;
  f.copy_stan = false;
  ASSERT_EQ(r.print_stan(f), RunOutcome::done);
  text = test::run_command("pdftotext -layout " + test::shell_quoted(pdf.path) + " -").out;
  EXPECT_NE(text.find(" 30,00 "), std::string::npos) << text;

  f.synthetic = true;
  ASSERT_EQ(r.print_stan(f), RunOutcome::done);
  text = test::run_command("pdftotext -layout " + test::shell_quoted(pdf.path) + " -").out;
  EXPECT_NE(text.find("Stan kartoteki umorzeń"), std::string::npos) << text;
  EXPECT_EQ(text.find("Środek nr 1"), std::string::npos) << "no card lines in the synthetic report\n" << text;
  EXPECT_NE(text.find("Razem dział"), std::string::npos) << text;

  f.synthetic = false;
  f.copy_plan = false;
  ASSERT_EQ(r.print_plan(f), RunOutcome::done);
  text = test::run_command("pdftotext -layout " + test::shell_quoted(pdf.path) + " -").out;
  EXPECT_NE(text.find("Plan amortyzacji na rok 2024"), std::string::npos) << text;
  EXPECT_NE(text.find("Środek nr 1"), std::string::npos);
}

#ifndef _WIN32
// The first look at the walk lets the other station register the month, and the walk goes on
// once it has: the report starts before the registration and ends after it.
class RegistrationMidway : public Progress {
 public:
  explicit RegistrationMidway(testing::OtherStation& other) : other_(other) {}
  void update(std::uint64_t, std::uint64_t, std::string_view) override {
    if (!done_) {
      done_ = true;
      code = other_.go();
    }
  }
  int code = -1;

 private:
  testing::OtherStation& other_;
  bool done_ = false;
};
#endif

// Another station, a process of its own, registers March while this station's reports window is
// open on March: registered before "Drukuj", or while the list is walked. The inventory book and
// the plan are never handed out for March from cards booked and prepared for April: the report
// is refused (naming April when the month had moved before it began) and the station follows
// April, so that the report asked again is built for April.
struct StaleMonthCase {
  const char* what;
  RunOutcome (RapService::*report)(const RapFields&);
  bool midway;
};
void PrintTo(const StaleMonthCase& c, std::ostream* os) { *os << c.what; }

class RapServiceBesideAnotherStation : public RapServiceTest, public ::testing::WithParamInterface<StaleMonthCase> {};

TEST_P(RapServiceBesideAnotherStation, AMonthRegisteredElsewhereIsNeverReportedOnTheOldMonth) {
  IRV_LINUX_ONLY("stanowisko w procesie potomnym z fork()");
#ifndef _WIN32
  const StaleMonthCase& c = GetParam();
  int told = 0;
  const MonthListeners::Subscription header = MonthListeners::listen(s.month_listeners, [&] { ++told; });
  const RapFields f = fields();
  RapService r = service();
  testing::OtherStation other(dir.str(), Date::ymd(2024, 4, 2));
  other.start();
  RegistrationMidway midway(other);
  if (c.midway) {
    r.set_progress(&midway);
  } else {
    ASSERT_EQ(other.go(), 0);
  }

  EXPECT_EQ((r.*c.report)(f), RunOutcome::refused);
  if (c.midway) {
    ASSERT_EQ(midway.code, 0);
  }
  EXPECT_TRUE(printer.jobs.empty());
  ASSERT_FALSE(prompts.messages().empty());
  EXPECT_EQ(prompts.messages().back().text,
            c.midway ? std::string(kMsgRepeatReport) : report_month_moved_message(WorkingMonth{4, 2024, true}));
  EXPECT_EQ(s.mm_miesiac, 4);
  EXPECT_EQ(told, 1);

  // Asked again, it is built for April.
  r.set_progress(nullptr);
  EXPECT_EQ((r.*c.report)(f), RunOutcome::done);
  EXPECT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(s.mm_miesiac, 4);
#endif
}

INSTANTIATE_TEST_SUITE_P(Reports, RapServiceBesideAnotherStation,
                         ::testing::Values(StaleMonthCase{"ksiega_before", &RapService::print_ksiega, false},
                                           StaleMonthCase{"ksiega_midway", &RapService::print_ksiega, true},
                                           StaleMonthCase{"plan_before", &RapService::print_plan, false},
                                           StaleMonthCase{"plan_midway", &RapService::print_plan, true}),
                         [](const ::testing::TestParamInfo<StaleMonthCase>& i) { return std::string(i.param.what); });

// A report that meets a failing table hands the failure to the error handler once, naming the
// table it befell (whichever of the four it is), prints nothing and says nothing more.
TEST_F(RapServiceTest, AFailingTableGoesToTheHandlerUnderItsName) {
  const RapFields f = fields();
  const std::pair<std::unique_ptr<data::DbfTable>*, const char*> tables[] = {
      {&baza, "BAZA"}, {&krst, "KRST"}, {&dzialy, "DZIALY"}, {&odpisy, "ODPISY"}};
  for (const auto& [table, name] : tables) {
    SCOPED_TRACE(name);
    data::FaultEnv fault;
    data::OpenOptions oo;
    oo.env = &fault;
    table->reset();
    ASSERT_TRUE(data::DbfTable::open(data::table_path(dir.str(), name), oo, *table).ok());
    fault.fail_at(1);  // every operation on the table fails from now on
    test::RecordedConditions handler;
    ReportTables t = rt();
    t.conditions = &handler;
    RapService r(t, s, prompts, printer, "");
    const std::size_t said = prompts.messages().size();
    EXPECT_EQ(r.print_plan(f), RunOutcome::failed);
    ASSERT_EQ(handler.got.size(), 1u);
    EXPECT_EQ(path_file_name(handler.got.front().file), std::string(name) + ".DBF")
        << handler.got.front().s.to_string();
    EXPECT_EQ(handler.got.front().op, data::OpKind::read);
    EXPECT_EQ(prompts.messages().size(), said);
    EXPECT_TRUE(printer.jobs.empty());
    fault.fail_at(0);
    table->reset();
    open(*table, name);
  }
  // Without a handler (irvtool) the failure is said as it is.
  data::FaultEnv fault;
  data::OpenOptions oo;
  oo.env = &fault;
  odpisy.reset();
  ASSERT_TRUE(data::DbfTable::open(data::table_path(dir.str(), "ODPISY"), oo, odpisy).ok());
  fault.fail_at(1);
  RapService r(rt(), s, prompts, printer, "");
  EXPECT_EQ(r.print_plan(f), RunOutcome::failed);
  EXPECT_EQ(prompts.last_message().title, kTitleRefusal);
  EXPECT_TRUE(printer.jobs.empty());
}

}  // namespace
}  // namespace irv
