// The report engine, printed to PDF and read back with poppler's pdftotext; the preview grabbed
// to a picture under the offscreen platform and worked from the keyboard.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/paths.h"
#include "support/qt/keyboard_checks.h"
#include "support/qt/modal.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "ui/report_layouts.h"
#include "ui/report_print.h"
#include "ui/report_render.h"

namespace irv::report {
namespace {

namespace fs = std::filesystem;

// What is printed is read back with poppler's pdftotext and pdftoppm, which only the Linux run
// has at hand; the Windows run writes the same PDFs and checks all that comes before reading them.
constexpr const char* kReadsPdfBack = "odczyt PDF programem pdftotext (poppler-utils)";

// Collects what `cmd` writes to its standard output, up to end of file. A command that can't be
// started gives an empty string and the exit status is dropped, so a failure reaches the tests as
// missing text.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

// The pages of a PDF as pdftotext lays them out.
std::vector<std::string> pdf_pages(const std::string& pdf) {
  // The lone "-" sends the text to standard output, where run() reads it; the quotes keep a path
  // with spaces as one argument.
  std::string text = run("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  std::vector<std::string> pages;
  std::string page;
  for (char c : text) {
    // pdftotext ends each page with a form feed, so that character closes a page and isn't kept in
    // its text.
    if (c == '\f') {
      pages.push_back(page);
      page.clear();
    } else {
      page += c;
    }
  }
  // After the last form feed nothing is normally left, so a three-page PDF gives three entries and
  // not a fourth, empty one.
  if (!page.empty()) pages.push_back(page);
  return pages;
}

// The line ends are dropped, and a newline at the very end adds no empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Amounts printed in a line, "1 234,56" style, left to right (pdftotext gives the non-breaking
// space between thousands as a plain one).
std::vector<std::string> amounts(const std::string& line) {
  static const std::regex re(R"(-?\d{1,3}(?: \d{3})*,\d{2})");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(line.begin(), line.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

// An amount as pdftotext reads it back from a printout.
std::string pdf_amount(Money m, Unit unit) {
  std::string s = format_amount(m, unit);
  // The non-breaking space takes two bytes in UTF-8, hence the length 2. Each turn removes one of
  // them, so the loop ends when none is left.
  for (std::size_t at; (at = s.find(kNbsp)) != std::string::npos;) s.replace(at, 2, " ");
  return s;
}

// Searches in page order and returns the first line that holds `part`, so text repeated on several
// pages is taken from the earliest. No match gives an empty string, which is why the tests compare
// the result with "" to see whether something was printed.
std::string line_with(const std::vector<std::string>& pages, const std::string& part) {
  for (const auto& p : pages)
    for (const auto& l : lines_of(p))
      if (l.find(part) != std::string::npos) return l;
  return {};
}

// The print date is fixed, so the expected "Data wydruku: 2024.04.02" doesn't depend on the day
// the tests run. The company name carries Polish letters and quotation marks to take them through
// the PDF and back.
ReportValues values() {
  ReportValues v;
  v.company = "Przedsiębiorstwo Handlowe „Żuraw” Sp. z o.o., ul. Źródlana 5, Łódź";
  v.period = "za okres: 2024.01.01 - 2024.03.31";
  v.printed_on = Date::ymd(2024, 4, 2);
  return v;
}

// The two arrays run in parallel: cards() takes the code and the name of a department by the same
// index.
const char* const kDepartments[] = {"0001", "0002", "0003"};
const char* const kDepartmentNames[] = {"Administracja", "Magazyn główny", "Źródła ciepła"};

// Cards of three departments, sorted by department as the callers sort them; amounts vary so
// that a wrong sum shows.
RowList cards(int per_department) {
  RowList list{"pozycja", "numer",     "nazwa", "krst",  "opis_1",    "opis_2",
               "z_dnia",  "wart_pocz", "umorz", "dzial", "dzial_opis"};
  int pos = 1;
  for (int d = 0; d < 3; ++d) {
    for (int i = 0; i < per_department; ++i, ++pos) {
      list.add_row({cell_int(pos), cell_text("INW/" + std::to_string(1000 + pos)),
                    cell_text(pos % 2 ? "Zażółć gęślą jaźń nr " + std::to_string(pos)
                                      : "Biurko dębowe nr " + std::to_string(pos)),
                    cell_text("491-0" + std::to_string(d) + "12-3" + std::to_string(i % 10)), cell_text("opis  "),
                    cell_text("  drugi"), Date::ymd(2020 + d, 1 + i % 12, 1 + i % 28),
                    Money::from_grosze(100000 + pos * 12345), Money::from_grosze(pos * 777), cell_text(kDepartments[d]),
                    cell_text(kDepartmentNames[d])});
    }
  }
  return list;
}

// Adds up a money field straight from the rows, so the expected totals don't come from the report
// engine they check. An empty `dept` takes all rows. The field must hold Money in each row that is
// counted, as std::get throws on another type of cell.
Money sum_of(const RowList& list, const std::string& field, const std::string& dept = "") {
  Money m;
  for (std::size_t r = 0; r < list.size(); ++r) {
    // The department is compared as text, so "0002" must keep its leading zeros.
    if (!dept.empty() && std::get<std::string>(list.at(r, "dzial")) != dept) continue;
    m += std::get<Money>(list.at(r, field));
  }
  return m;
}

TEST(ReportPrintTest, MultiPageReportWithGroupsTotalsAndFooter) {
  test::TempDir dir;
  RowList list = cards(28);
  std::string pdf = (dir / "lista.pdf").string();
  int pages = 0;
  ASSERT_TRUE(print_to_pdf(lista_wzor(), list, values(), pdf, &pages).ok());
  ASSERT_EQ(pages, 3);
  IRV_LINUX_ONLY(kReadsPdfBack);
  auto text = pdf_pages(pdf);
  ASSERT_EQ(text.size(), 3u);

  // Title block on the first page.
  EXPECT_NE(text[0].find("Przedsiębiorstwo Handlowe „Żuraw” Sp. z o.o., ul. Źródlana 5, Łódź"), std::string::npos)
      << text[0];
  EXPECT_NE(text[0].find("Wykaz środków trwałych"), std::string::npos);
  EXPECT_NE(text[0].find("za okres: 2024.01.01 - 2024.03.31"), std::string::npos);
  EXPECT_NE(text[0].find("Data wydruku: 2024.04.02"), std::string::npos);
  // Column headers and the footer on every page.
  for (std::size_t p = 0; p < text.size(); ++p) {
    for (const char* caption : {"Poz.", "Nazwa", "Kod KRST", "Opis", "Umorzenie", "Wartość"}) {
      EXPECT_NE(text[p].find(caption), std::string::npos) << "page " << p + 1 << " lacks " << caption;
    }
    EXPECT_NE(text[p].find("strona " + std::to_string(p + 1) + " z 3"), std::string::npos) << text[p];
  }
  // Rows: Polish letters, dates, money with thousands, joined description.
  std::string row1 = line_with(text, "INW/1001");
  EXPECT_NE(row1.find("Zażółć gęślą jaźń nr 1"), std::string::npos) << row1;
  EXPECT_NE(row1.find("2020.01.01"), std::string::npos) << row1;
  EXPECT_NE(row1.find("1 123,45"), std::string::npos) << row1;
  EXPECT_NE(row1.find("opis drugi"), std::string::npos) << row1;
  EXPECT_NE(line_with(text, "Dział: 0002 - Magazyn główny"), "");

  // Group subtotals and the totals equal the sums of the rows.
  for (const char* dept : kDepartments) {
    std::string l = line_with(text, std::string("Razem dział ") + dept + ":");
    ASSERT_NE(l, "") << dept;
    EXPECT_EQ(amounts(l), (std::vector<std::string>{pdf_amount(sum_of(list, "wart_pocz", dept), Unit::none),
                                                    pdf_amount(sum_of(list, "umorz", dept), Unit::none)}))
        << l;
  }
  std::string total = line_with(text, "Razem wszystkie działy:");
  EXPECT_EQ(amounts(total), (std::vector<std::string>{pdf_amount(sum_of(list, "wart_pocz"), Unit::none),
                                                      pdf_amount(sum_of(list, "umorz"), Unit::none)}))
      << total;
  EXPECT_NE(text[2].find("Razem wszystkie działy:"), std::string::npos);
}

TEST(ReportPrintTest, LongTextIsCutToItsColumn) {
  test::TempDir dir;
  RowList list = cards(1);
  std::string long_name =
      "Kompleksowa instalacja klimatyzacyjna budynku biurowego wraz z okablowaniem " + std::string(60, 'x') + " KONIEC";
  list.set(1, "nazwa", long_name);
  std::string pdf = (dir / "dlugi.pdf").string();
  ASSERT_TRUE(print_to_pdf(lista_wzor(), list, values(), pdf).ok());
  IRV_LINUX_ONLY(kReadsPdfBack);
  auto text = pdf_pages(pdf);
  std::string l = line_with(text, "INW/1002");
  EXPECT_NE(l.find("Kompleksowa instalacja"), std::string::npos) << l;
  EXPECT_EQ(l.find("KONIEC"), std::string::npos) << l;
  EXPECT_NE(l.find("…"), std::string::npos) << l;  // the reader sees it was cut
  // The neighbours are whole: the inventory number before and the KRST code after.
  EXPECT_NE(l.find("491-0112-30"), std::string::npos) << l;
  EXPECT_EQ(line_with(text, "KONIEC"), "");
}

TEST(ReportPrintTest, CutNeverExceedsTheWidth) {
  QFont f;
  f.setPointSize(10);
  QFontMetricsF fm(f);
  struct Case {
    QString text;
    qreal width;
  };
  const Case cases[] = {{"krótki", 500}, {"Zażółć gęślą jaźń", 40}, {QString(300, 'W'), 100}, {"abc", 0}, {"", 10}};
  const QString mark(QChar(0x2026));
  for (const auto& c : cases) {
    QString cut = cut_to_width(c.text, fm, c.width);
    EXPECT_LE(fm.horizontalAdvance(cut), c.width) << c.text.toStdString();
    if (fm.horizontalAdvance(c.text) <= c.width) {
      EXPECT_EQ(cut, c.text);
    } else if (!cut.isEmpty()) {
      // Cut: a beginning of the text and the mark, and one character more would not fit.
      ASSERT_TRUE(cut.endsWith(mark)) << cut.toStdString();
      const QString kept = cut.chopped(1);
      EXPECT_TRUE(c.text.startsWith(kept));
      EXPECT_GT(fm.horizontalAdvance(c.text.left(kept.size() + 1) + mark), c.width);
    } else {
      EXPECT_GT(fm.horizontalAdvance(mark), c.width);
    }
  }
}

TEST(ReportPrintTest, EmptyListStillPrintsHeadersAndZeroTotals) {
  test::TempDir dir;
  std::string pdf = (dir / "pusty.pdf").string();
  int pages = 0;
  ASSERT_TRUE(
      print_to_pdf(lista_wzor(), RowList{"pozycja", "nazwa", "dzial", "wart_pocz", "umorz"}, values(), pdf, &pages)
          .ok());
  EXPECT_EQ(pages, 1);
  IRV_LINUX_ONLY(kReadsPdfBack);
  auto text = pdf_pages(pdf);
  EXPECT_EQ(amounts(line_with(text, "Razem wszystkie działy:")), (std::vector<std::string>{}));
  EXPECT_NE(line_with(text, "strona 1 z 1"), "");
  EXPECT_NE(line_with(text, "Kod KRST"), "");
}

TEST(ReportPrintTest, SummaryLeavesOutTheRowsButNotTheirSums) {
  test::TempDir dir;
  RowList list = cards(28);
  ReportValues v = values();
  v.summary_only = true;
  std::string pdf = (dir / "synteza.pdf").string();
  int pages = 0;
  ASSERT_TRUE(print_to_pdf(lista_wzor(), list, v, pdf, &pages).ok());
  EXPECT_EQ(pages, 1);
  IRV_LINUX_ONLY(kReadsPdfBack);
  auto text = pdf_pages(pdf);
  EXPECT_EQ(line_with(text, "INW/10"), "");
  EXPECT_NE(line_with(text, "Dział: 0003 - Źródła ciepła"), "");
  EXPECT_EQ(amounts(line_with(text, "Razem dział 0002:")),
            (std::vector<std::string>{pdf_amount(sum_of(list, "wart_pocz", "0002"), Unit::none),
                                      pdf_amount(sum_of(list, "umorz", "0002"), Unit::none)}));
  EXPECT_EQ(amounts(line_with(text, "Razem wszystkie działy:")),
            (std::vector<std::string>{pdf_amount(sum_of(list, "wart_pocz"), Unit::none),
                                      pdf_amount(sum_of(list, "umorz"), Unit::none)}));
}

TEST(ReportPrintTest, GroupsCanStartTheirOwnPages) {
  test::TempDir dir;
  TableLayout l = lista_wzor();
  l.group->new_page = true;
  std::string pdf = (dir / "strony.pdf").string();
  int pages = 0;
  ASSERT_TRUE(print_to_pdf(l, cards(2), values(), pdf, &pages).ok());
  ASSERT_EQ(pages, 3);
  IRV_LINUX_ONLY(kReadsPdfBack);
  auto text = pdf_pages(pdf);
  for (int p = 0; p < 3; ++p) {
    EXPECT_NE(text[static_cast<std::size_t>(p)].find(std::string("Dział: ") + kDepartments[p]), std::string::npos);
    EXPECT_NE(text[static_cast<std::size_t>(p)].find(std::string("Razem dział ") + kDepartments[p] + ":"),
              std::string::npos);
  }
}

TEST(ReportPrintTest, TitleTakesNamedValues) {
  test::TempDir dir;
  TableLayout l = lista_wzor();
  l.title = "Amortyzacja - {rok}";
  ReportValues v = values();
  v.values["rok"] = "2023";
  std::string pdf = (dir / "tytul.pdf").string();
  ASSERT_TRUE(print_to_pdf(l, cards(1), v, pdf).ok());
  IRV_LINUX_ONLY(kReadsPdfBack);
  EXPECT_NE(line_with(pdf_pages(pdf), "Amortyzacja - 2023"), "");
  EXPECT_EQ(report_title(l, cards(1), ReportValues{}), "Amortyzacja - {rok}");
}

DocumentLayout sample_document() {
  DocumentLayout d;
  d.name = "drk_proba";
  d.title = "ZW - zmiana wartości środka trwałego";
  d.number_field = "num_ot";
  d.date_field = "data";
  d.sections = {
      {"Środek trwały",
       {{"Nazwa", "nazwa"},
        {"Producent", "producent"},
        {"Klasyfikacja", "opis_krst"},
        {"Stawka", "stawka", Kind::number}},
       std::nullopt},
      {"Wartości",
       {},
       DocComparison{"",
                     "Przed zmianą",
                     "Po zmianie",
                     true,
                     "Zmiana",
                     {{"Wartość brutto", "wart_ew", "wart_new"}, {"Umorzenie", "wart_um", "wart_num"}}}},
  };
  d.signatures = {{"Sporządził", "kto"}, {"Zatwierdził", ""}};
  return d;
}

RowList document_row() {
  RowList r{"num_ot",  "data",     "nazwa",   "producent", "opis_krst", "stawka",
            "wart_ew", "wart_new", "wart_um", "wart_num",  "kto"};
  r.add_row({cell_text("12 / 2024"), Date::ymd(2024, 3, 14), cell_text("Wózek widłowy elektryczny"),
             cell_text("Łódzkie Zakłady"), cell_text("(742-0000-11) - Wózki jezdniowe"), Decimal(1400, 2),
             Money::from_grosze(4500000), Money::from_grosze(5700000), Money::from_grosze(1234567),
             Money::from_grosze(1234567), cell_text("(JK01) - Jan Kowalski")});
  return r;
}

TEST(ReportPrintTest, DocumentShowsTitleFieldsBeforeAfterAndSignatures) {
  test::TempDir dir;
  std::string pdf = (dir / "dok.pdf").string();
  int pages = 0;
  ASSERT_TRUE(print_to_pdf(sample_document(), document_row(), values(), pdf, &pages).ok());
  EXPECT_EQ(pages, 1);
  IRV_LINUX_ONLY(kReadsPdfBack);
  auto text = pdf_pages(pdf);
  ASSERT_EQ(text.size(), 1u);
  for (const char* part :
       {"ZW - zmiana wartości środka trwałego", "Nr 12 / 2024", "z dnia 2024.03.14", "Wózek widłowy elektryczny",
        "Producent:", "Łódzkie Zakłady", "14,00", "Przed zmianą", "Po zmianie", "Sporządził", "Zatwierdził",
        "(JK01) - Jan Kowalski", "Przedsiębiorstwo Handlowe"}) {
    EXPECT_NE(text[0].find(part), std::string::npos) << part << "\n" << text[0];
  }
  EXPECT_EQ(amounts(line_with(text, "Wartość brutto")),
            (std::vector<std::string>{"45 000,00", "57 000,00", "12 000,00"}));
  EXPECT_NE(line_with(text, "Wartość brutto").find("57 000,00 zł"), std::string::npos);
  EXPECT_EQ(amounts(line_with(text, "Umorzenie")), (std::vector<std::string>{"12 345,67", "12 345,67", "0,00"}));
  // A rendered page, kept beside the build for a look.
  run("pdftoppm -r 60 -png -singlefile '" + pdf + "' '" + std::string(IRV_BINARY_DIR) + "/report_document'");
}

// A month's write-offs of a large register: the group subtotal and the total reach
// 99 999 999 999,99, wider than their columns at the layout's widths. They are printed whole.
TEST(ReportPrintTest, AmountsAreNeverCut) {
  test::TempDir dir;
  const std::optional<Layout> nal = find_layout("nal_mies1");
  ASSERT_TRUE(nal.has_value());
  RowList list{"pozycja", "nazwa", "krst",   "opis_1",    "opis_2",    "numer",
               "dzial",   "konto", "stawka", "umorzenie", "umorzenie2"};
  for (int i = 1; i <= 3; ++i)
    list.add_row({cell_int(i), cell_text("Hala produkcyjna nr " + std::to_string(i)), cell_text("101-0000-00"),
                  cell_text("opis"), cell_text(""), cell_text("H/" + std::to_string(i)), cell_text("PROD"),
                  cell_text("070-0000-000001"), Decimal(250, 2), Money::from_grosze(3333333333333),
                  Money::from_grosze(3333333333333)});
  const std::string whole = pdf_amount(Money::from_grosze(9999999999999), Unit::none);
  const std::string pdf = (dir / "nal.pdf").string();
  ASSERT_TRUE(print_to_pdf(*nal, list, values(), pdf).ok());
  IRV_LINUX_ONLY(kReadsPdfBack);
  auto text = pdf_pages(pdf);
  for (const char* caption : {"Razem dział PROD:", "Razem naliczenia:"}) {
    const std::string l = line_with(text, caption);
    EXPECT_EQ(amounts(l), (std::vector<std::string>{whole, whole})) << l;
    EXPECT_EQ(l.find("…"), std::string::npos) << l;
  }
  EXPECT_EQ(amounts(line_with(text, "H/2")),
            (std::vector<std::string>{"2,50", "33 333 333 333,33", "33 333 333 333,33"}));
  // The room came from the texts' spare width: the account beside the amounts stays whole.
  EXPECT_NE(line_with(text, "H/2").find("070-0000-000001"), std::string::npos) << line_with(text, "H/2");
  run("pdftoppm -r 80 -png -singlefile '" + pdf + "' '" + std::string(IRV_BINARY_DIR) + "/report_amounts'");

  // No room to make: columns of amounts far too narrow even with the texts beside them halved.
  // The amounts come out whole in a smaller size.
  TableLayout tight;
  tight.name = "ciasny";
  tight.title = "Próba";
  tight.columns = {col::text("nazwa", "Nazwa", 12), col::money("umorzenie", "Kwota", 6).sum()};
  ASSERT_TRUE(print_to_pdf(tight, list, values(), pdf).ok());
  text = pdf_pages(pdf);
  std::string all;
  for (const auto& p : text) all += p;
  EXPECT_NE(all.find(whole), std::string::npos) << all;
  EXPECT_NE(all.find("33 333 333 333,33"), std::string::npos) << all;

  // A document's before and after of the largest opening balance a card holds (16,2).
  RowList doc = document_row();
  doc.set(0, "wart_ew", Money::from_grosze(999999999999999));
  doc.set(0, "wart_new", Money::from_grosze(-999999999999999));
  ASSERT_TRUE(print_to_pdf(sample_document(), doc, values(), pdf).ok());
  const std::string l = line_with(pdf_pages(pdf), "Wartość brutto");
  EXPECT_EQ(amounts(l),
            (std::vector<std::string>{"9 999 999 999 999,99", "-9 999 999 999 999,99", "-19 999 999 999 999,98"}))
      << l;
  EXPECT_EQ(l.find("…"), std::string::npos) << l;
}

// The font of an amount steps down only as far as it must, and never below a point.
TEST(ReportPrintTest, FittingFontStepsDownToTheWidth) {
  QFont f;
  f.setPointSizeF(10);
  QImage device(100, 100, QImage::Format_RGB32);
  const QString amount = QStringLiteral("99 999 999 999,99 zł");
  const qreal full = QFontMetricsF(f, &device).horizontalAdvance(amount);
  EXPECT_EQ(fitting_font(f, amount, full + 1, &device).pointSizeF(), 10.0);
  for (qreal width : {full * 0.8, full * 0.5, full * 0.2}) {
    const QFont g = fitting_font(f, amount, width, &device);
    EXPECT_LT(g.pointSizeF(), 10.0);
    EXPECT_LE(QFontMetricsF(g, &device).horizontalAdvance(amount), width) << width;
    QFont bigger = g;
    bigger.setPointSizeF(g.pointSizeF() + 0.25);
    EXPECT_GT(QFontMetricsF(bigger, &device).horizontalAdvance(amount), width) << width;
  }
  EXPECT_EQ(fitting_font(f, amount, 0.5, &device).pointSizeF(), 1.0);
}

TEST(ReportPrintTest, PdfFolderFromOptionOrEnvironmentNeverOverwrites) {
  test::TempDir dir;
  std::string first, second;
  PrintOptions opt{(dir / "wydruki").string()};
  ASSERT_TRUE(print_report(lista_wzor(), cards(2), values(), nullptr, opt, &first).ok());
  EXPECT_EQ(first, (dir / "wydruki" / "lista_wzor.pdf").string());

  qputenv(kPrintToPdfVariable, QByteArray::fromStdString((dir / "wydruki").string()));
  ASSERT_TRUE(print_report(sample_document(), document_row(), values(), nullptr, {}, &second).ok());
  ASSERT_TRUE(print_report(lista_wzor(), cards(2), values(), nullptr, {}, &second).ok());
  qunsetenv(kPrintToPdfVariable);
  EXPECT_EQ(second, (dir / "wydruki" / "lista_wzor_2.pdf").string());
  EXPECT_TRUE(fs::exists(dir / "wydruki" / "drk_proba.pdf"));
  EXPECT_EQ(pdf_folder_for({}), "");
  IRV_LINUX_ONLY(kReadsPdfBack);
  EXPECT_NE(line_with(pdf_pages(first), "strona 1 z 1"), "");
}

TEST(ReportPrintTest, WorkingFolderIsRestoredAfterPrinting) {
  test::TempDir dir;
  // The working folder is shared by the whole process, so the test notes it here and puts it back
  // at the end, before `dir` goes.
  fs::path before = fs::current_path();
  fs::current_path(dir.path());
  // A column whose value moves the process elsewhere, as a printer dialog may do.
  TableLayout l = lista_wzor();
  l.columns.push_back(col::text("", "Obok", 10));
  // The engine calls this while it prints the row, so the folder changes in the middle of
  // print_report().
  l.columns.back().value = [](const RowList&, std::size_t) -> Cell {
    fs::current_path("/");
    return cell_text("x");
  };
  ASSERT_TRUE(print_report(l, cards(1), values(), nullptr, PrintOptions{(dir / "pdf").string()}).ok());
  EXPECT_EQ(fs::current_path(), dir.path());
  fs::current_path(before);
}

TEST(ReportPrintTest, UnwritablePdfIsRefusedWithTheFileNamed) {
  test::TempDir dir;
  std::string pdf = (dir / "nie_ma" / "x.pdf").string();
  // The parent folder "nie_ma" is missing. Unlike print_report(), print_to_pdf() makes no folders:
  // it returns not_found with the path in its context.
  Status s = print_to_pdf(lista_wzor(), cards(1), values(), pdf);
  EXPECT_EQ(s.cond(), Cond::not_found);
  EXPECT_NE(s.context().find(pdf), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "nie_ma"));
}

// Text drawn with the printer's resolution in mind: the title's words stand about 13 points
// tall on the page and the rows' about 8, as pdftotext's word boxes show.
TEST(ReportPrintTest, PrintedTextHasItsPointSize) {
  test::TempDir dir;
  std::string pdf = (dir / "rozmiar.pdf").string();
  ASSERT_TRUE(print_to_pdf(lista_wzor(), cards(3), values(), pdf).ok());
  IRV_LINUX_ONLY(kReadsPdfBack);
  std::string html = run("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
  auto height_of = [&](const std::string& word) {
    std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">" + word +
                  "</word>");
    std::smatch m;
    if (!std::regex_search(html, m, re)) return 0.0;
    return std::stod(m[4]) - std::stod(m[2]);
  };
  EXPECT_GT(height_of("Wykaz"), 11.0);
  EXPECT_LT(height_of("Wykaz"), 20.0);
  EXPECT_GT(height_of("INW/1001"), 6.5);
  EXPECT_LT(height_of("INW/1001"), 12.0);
  // A rendered page, kept beside the build for a look.
  std::string png = std::string(IRV_BINARY_DIR) + "/report_page1";
  run("pdftoppm -r 60 -f 1 -l 1 -png -singlefile '" + pdf + "' '" + png + "'");
  QImage page(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(page.isNull());
  EXPECT_GT(page.width(), page.height());  // landscape
}

TEST(ReportPrintTest, PreviewShowsThePages) {
  RowList list = cards(28);
  ReportValues v = values();
  TableLayout l = lista_wzor();
  QPrinter printer(QPrinter::HighResolution);
  // The layout, rows, values and printer are declared before the dialog, so they are still there
  // whenever it paints and are destroyed after it.
  auto dlg = make_print_preview(l, list, v, printer);
  dlg->resize(1000, 760);
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  // Keeps the event loop running a little longer, so that painting can finish before the picture
  // is taken.
  QTest::qWait(200);
  QImage shot = dlg->grab().toImage();
  shot.save(QString::fromStdString(std::string(IRV_BINARY_DIR) + "/report_preview.png"));
  // The landscape setting of the layout must have reached the caller's own printer.
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  // The page is white paper with dark print on it.
  int white = 0, dark = 0;
  // Taking every second pixel both ways samples a quarter of the picture. For a shot of 1000 by
  // 760 that is 190000 points, and the white limit of 19000 is a tenth of them.
  for (int y = 0; y < shot.height(); y += 2) {
    for (int x = 0; x < shot.width(); x += 2) {
      QColor c = shot.pixelColor(x, y);
      if (c.lightness() > 250) ++white;
      if (c.lightness() < 100) ++dark;
    }
  }
  EXPECT_GT(white, shot.width() * shot.height() / 40);
  EXPECT_GT(dark, 50);
  dlg->reject();
}

// The preview works from the keyboard: Tab reaches its print button, and Ctrl+P, pressed
// anywhere in it, opens the printer dialog; accepted, it prints (here into a PDF file) and the
// preview closes as printed.
TEST(ReportPrintTest, PreviewPrintsFromTheKeyboard) {
  test::TempDir dir;
  const std::string pdf = dir.str() + "/podglad.pdf";
  RowList list = cards(3);
  QPrinter printer(QPrinter::HighResolution);
  auto dlg = make_print_preview(lista_wzor(), list, values(), printer);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  dlg->resize(1000, 760);  // as print_report opens it: the whole tool bar shows
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  QAction* print = preview_print_action(*dlg);
  ASSERT_NE(print, nullptr);
  QToolButton* button = nullptr;
  for (QToolButton* b : dlg->findChildren<QToolButton*>()) {
    if (b->defaultAction() == print) button = b;
  }
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  QWidget* start = QApplication::focusWidget();
  ASSERT_NE(start, nullptr);
  QWidget* at = start;
  const int focusable = static_cast<int>(dlg->findChildren<QWidget*>().size());
  for (int i = 0; i < focusable && at != button; ++i) at = test::press_key_in(at, Qt::Key_Tab);
  EXPECT_EQ(at, button) << "Tab never reaches the print button";

  bool asked = false;
#ifdef _WIN32
  // On Windows Qt's preview, printing into a PDF as here, asks for the file's name (its own
  // "Export to PDF" file dialog) where elsewhere it opens the printer dialog.
  test::when_modal<QFileDialog>([&](QFileDialog& d) {
    asked = true;
    d.selectFile(QString::fromStdString(pdf));
    static_cast<QDialog&>(d).accept();
  });
#else
  test::when_modal<QPrintDialog>([&](QPrintDialog& d) {
    asked = true;
    d.accept();
  });
#endif
  test::press_key_in(start, Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(asked);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_TRUE(fs::exists(fs_path(pdf)));
  IRV_LINUX_ONLY(kReadsPdfBack);
  const std::vector<std::string> pages = pdf_pages(pdf);
  ASSERT_FALSE(pages.empty());
  EXPECT_NE(pages.front().find("Biurko dębowe nr 2"), std::string::npos);
}

// "Zapisz jako PDF" on the preview's tool bar writes the pages the preview shows to the file the
// user names (".pdf" added when left out); a cancelled file dialog writes nothing, and a file that
// cannot be written is reported, not passed over.
TEST(ReportPrintTest, PreviewSavesTheSamePagesAsPdf) {
  test::TempDir dir;
  RowList list = cards(28);
  ReportValues v = values();
  TableLayout l = lista_wzor();
  const std::string direct = (dir.path() / "bezposrednio.pdf").string();
  int pages = 0;
  ASSERT_TRUE(print_to_pdf(l, list, v, direct, &pages).ok());
  ASSERT_GT(pages, 1);

  QString answer;
  QString proposed;
  std::vector<std::string> failures;
  SavePdfHooks hooks;
  hooks.choose_file = [&](QWidget*, const QString& proposal) {
    proposed = proposal;
    return answer;
  };
  hooks.report_failure = [&](QWidget*, const Status& s) { failures.push_back(s.to_string()); };
  QPrinter printer(QPrinter::HighResolution);
  auto dlg = make_print_preview(l, list, v, printer, nullptr, hooks);
  QAction* save = dlg->findChild<QAction*>(QString::fromLatin1(kSavePdfAction));
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->text(), QStringLiteral("Zapisz jako PDF"));
  // Where the user sees it: a button of the tool bar, at the size the program opens the preview.
  dlg->resize(1000, 760);
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  auto* bar = dlg->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->actions().contains(save));
  ASSERT_NE(bar->widgetForAction(save), nullptr);
  EXPECT_TRUE(bar->widgetForAction(save)->isVisible());

  answer.clear();  // cancelled
  save->trigger();
  EXPECT_TRUE(proposed.endsWith(QStringLiteral(".pdf"))) << proposed.toStdString();
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  answer = QString::fromStdString(utf8_path(dir.path() / fs_path("Wykaz środków")));
  save->trigger();
  const fs::path saved_path = dir.path() / fs_path("Wykaz środków.pdf");
  const std::string saved = utf8_path(saved_path);
  ASSERT_TRUE(fs::exists(saved_path));
  EXPECT_TRUE(failures.empty());

  answer = QString::fromStdString(utf8_path(dir.path() / "nie ma" / "x.pdf"));
  save->trigger();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("nie ma folderu"), std::string::npos) << failures[0];
  dlg->reject();

  IRV_LINUX_ONLY(kReadsPdfBack);
  const std::vector<std::string> want = pdf_pages(direct);
  ASSERT_EQ(want.size(), static_cast<std::size_t>(pages));
  EXPECT_EQ(pdf_pages(saved), want);
}

// Without a PDF folder the preview opens (or, without preview, the printer dialog); closing it
// prints nothing, reports the cancel and leaves the working folder where it was.
TEST(ReportPrintTest, ClosingTheDialogPrintsNothing) {
  for (bool preview : {true, false}) {
    SCOPED_TRACE(preview ? "preview" : "printer dialog");
    test::TempDir dir;
    qunsetenv(kPrintToPdfVariable);
    fs::path before = fs::current_path();
    fs::current_path(dir.path());
    QString seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* w = QApplication::activeModalWidget()) {
        closer.stop();
        seen = QString::fromLatin1(w->metaObject()->className());
        fs::current_path("/");  // as a printer dialog may move it
        w->close();
      }
    });
    closer.start(100);
    PrintOptions opt;
    opt.preview = preview;
    Status s = print_report(sample_document(), document_row(), values(), nullptr, opt);
#ifdef _WIN32
    // Windows without a printer (as under wine) has no printer dialog to offer: the print is
    // refused with a word why; the preview still opens, over a PDF layout.
    if (!preview && QPrinterInfo::availablePrinterNames().isEmpty()) {
      EXPECT_EQ(seen, QString());
      EXPECT_EQ(s.cond(), Cond::not_found);
      EXPECT_NE(s.to_string().find("żadnej drukarki"), std::string::npos) << s.to_string();
      EXPECT_EQ(fs::current_path(), dir.path());
      fs::current_path(before);
      continue;
    }
#endif
    EXPECT_EQ(seen, preview ? "QPrintPreviewDialog" : "QPrintDialog");
    EXPECT_EQ(s.cond(), Cond::cancelled);
    EXPECT_EQ(fs::current_path(), dir.path());
    EXPECT_TRUE(fs::is_empty(dir.path()));
    fs::current_path(before);
  }
}

}  // namespace
}  // namespace irv::report
