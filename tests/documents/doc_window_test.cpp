// The document windows ZW, WZ and BO under offscreen, on a register in May 2024: what the user
// types, what is registered and how the month's computation follows, the printouts read back
// from PDF, and the refusals that leave the register as it was.
#include "documents/ui/doc_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "common/codepage.h"
#include "common/settings_files.h"
#include "data/schema.h"
#include "documents/document_checks.h"
#include "documents/numbering.h"
#include "register/register_fixture.h"
#include "support/qt/keyboard_checks.h"
#include "support/qt/typing.h"
#include "support/run_command.h"
#include "valuation/card_table.h"
#include "valuation/depreciation_run.h"
#include "valuation/formulas.h"
#include "valuation/period.h"

namespace irv {
namespace {

namespace b = data::baza;

// A register in May 2024 with a class at 12 % a year and three cards: 1 with gross and
// depreciable 10 000.00 and write-offs 2 500.00 (the example of the value change), 2 fully
// written off with an opening balance of 5 000.00, 3 without opening balance.
struct Docs : test::RegisterFixture {
  Docs() {
    st.mm_miesiac = 5;
    st.mm_rok = 2024;
    st.mm_rok_rej = true;
    st.has_user = "ANKA";
    fix_period_dates(st);
    clock.set(*DateTime::from_parts(2024, 5, 20, 10, 0, 0));
    (void)access.append(
        {{"krst", std::string("491-9999-12")}, {"nazwa", std::string("Maszyny testowe")}, {"stawka", Decimal(1200, 2)}},
        data::krst::kAlias);
    card1 = card(1, "Tokarka CNC",
                 {{"wartosc_bo", Money::from_zl(10000)},
                  {"wart_pd_bo", Money::from_zl(10000)},
                  {"umorz_bo", Money::from_zl(2500)},
                  {"umorz_bopo", Money::from_zl(2500)}});
    card2 = card(2, "Frezarka",
                 {{"wartosc_bo", Money::from_zl(5000)},
                  {"wart_pd_bo", Money::from_zl(5000)},
                  {"umorz_bo", Money::from_zl(5000)},
                  {"umorz_bopo", Money::from_zl(5000)}});
    card3 = card(3, "Wiertarka", {{"wart_umpo", Money::from_zl(3000)}, {"start_ew", Date::ymd(2024, 2, 1)}});
  }
  std::uint32_t card(int poz, const std::string& nazwa, std::vector<data::FieldChange> more) {
    std::vector<data::FieldChange> v = {{"pozycja", poz},
                                        {"nazwa", nazwa},
                                        {"krst", std::string("491-9999-12")},
                                        {"numer", "INW/" + std::to_string(poz)},
                                        {"z_dnia", Date::ymd(2022, 3, 10)},
                                        {"start_ew", Date::ymd(2022, 4, 1)},
                                        {"start_um", Date::ymd(2022, 4, 1)},
                                        {"wart_pocz", Money::from_zl(poz == 3 ? 3000 : 10000)},
                                        {"wart_pdum", Money::from_zl(poz == 3 ? 3000 : 10000)}};
    v.insert(v.end(), more.begin(), more.end());
    return add_card(v);
  }
  std::unique_ptr<DocWindow> open(DocKind d, std::uint32_t rekord) {
    return std::make_unique<DocWindow>(access, st, prompts, clock, d, rekord,
                                       report::PrintOptions{dir.str() + "/pdf", false});
  }
  Card stored(std::uint32_t rekord) {
    DocumentForm f;
    EXPECT_TRUE(open_document_form(access, st, DocKind::zw, rekord, f));
    return f.shown;
  }
  std::size_t history(int pozycja) {
    std::vector<OperationRecord> h;
    EXPECT_TRUE(read_history(*access.table(data::obroty::kAlias), pozycja, h).ok());
    return h.size();
  }
  RunTables tables() {
    return {access.table(b::kAlias), access.table(data::krst::kAlias), access.table(data::obroty::kAlias),
            access.table(data::odpisy::kAlias)};
  }
  // This month's write-off of the card, as the computation would give it now.
  Money W(int pozycja) {
    RunTables t = tables();
    DkList list;
    EXPECT_TRUE(compute_on_tables(t, st, list).ok());
    const DkEntry* row = list.find(pozycja);
    return row ? row->umorzenie : Money();
  }
  void register_month() {
    RunTables t = tables();
    DkList list;
    ASSERT_TRUE(compute_on_tables(t, st, list).ok());
    RunClaim claim;
    ASSERT_TRUE(claim.acquire(dir.str()).ok());
    RunReport report;
    ASSERT_TRUE(save_mem(MemFile::miesiac, dir.str(), st).ok());
    ASSERT_TRUE(register_on_tables(t, claim, dir.str(), st, list, Date::ymd(2024, 6, 3), report).ok());
    ASSERT_EQ(report.outcome, RunReport::Outcome::done) << report.message;
  }

  std::uint32_t card1 = 0, card2 = 0, card3 = 0;
};

void type(QLineEdit* e, const char* text) { test::type_text(e, QString::fromUtf8(text)); }

// The printout's text with the amounts' separators dropped, so that 12 000,00 reads 1200000.
std::string pdf_digits(const std::string& pdf) {
  // The error output is dropped, so a printout that cannot be read gives a text without the
  // amounts, and the searches in it fail instead of passing unnoticed.
  std::string text = test::run_command("pdftotext " + test::shell_quoted(pdf) + " - 2>/dev/null").out;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Only separators go. A minus stays, so -200,00 reads -20000, which the BO test looks for.
    // Phrases lose their blanks here, which is why they are searched for in pdf_words instead.
    if (c == ',' || c == '.' || c == ' ') continue;
    // A non-breaking space is the two bytes C2 A0 in UTF-8 and both must be skipped, the second by
    // the extra ++i. The bound is tested before text[i + 1] is read. The casts matter because a
    // plain char may be signed and would then not equal 0xC2.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}
// An amount as the screens show it: "2 500,00 zł", the blanks non-breaking.
QString shown(const char* text) { return QString::fromUtf8(text).replace(' ', QChar(0xA0)); }

// Keeps blanks and punctuation, so that whole phrases such as "1 / 2024" can be found.
std::string pdf_words(const std::string& pdf) {
  return test::run_command("pdftotext " + test::shell_quoted(pdf) + " - 2>/dev/null").out;
}

TEST(DokZw, TheExampleInTheWorkingMonthShowsAtOnceAndCountsFromTheNextMonth) {
  Docs f;
  auto w = f.open(DocKind::zw, f.card1);
  ASSERT_TRUE(w->opened());
  EXPECT_EQ(w->windowTitle().toStdString(), "Zmiana wartości środka trwałego");
  EXPECT_EQ(w->date()->text().toStdString(), "2024.05.20");
  EXPECT_TRUE(w->print_box()->isChecked());
  EXPECT_EQ(w->print_box()->text().toStdString(), "wydrukuj ZW");
  EXPECT_EQ(w->before(3)->text(), shown("2 500,00 zł"));
  type(w->after(0), "12000,00");
  EXPECT_EQ(w->after(0)->text().toStdString(), "12000,00");  // the Polish decimal comma
  type(w->after(1), "12000");
  type(w->basis(), "Modernizacja");
  w->register_button()->click();
  EXPECT_EQ(w->result(), QDialog::Accepted);
  const OperationRecord& op = w->registered();
  EXPECT_EQ(op.dokument, "1 / 2024");
  EXPECT_EQ(op.z_w, Money::from_zl(2000));
  EXPECT_EQ(op.z_w_pd, Money::from_zl(2000));
  EXPECT_EQ(wart_ew(f.stored(f.card1), period_of(f.st)), Money::from_zl(12000));
  EXPECT_EQ(f.W(1), Money::from_zl(100));  // 10 000.00 x 12 % / 12
  f.register_month();
  EXPECT_EQ(f.W(1), Money::from_zl(120));

  ASSERT_FALSE(w->printed_pdf().empty());
  const std::string words = pdf_words(w->printed_pdf());
  for (const char* part : {"1 / 2024", "zmiana wartości środka", "Tokarka CNC", "INW/1", "Modernizacja"})
    EXPECT_NE(words.find(part), std::string::npos) << part << "\n" << words;
  const std::string digits = pdf_digits(w->printed_pdf());
  for (const char* amount : {"1000000", "1200000", "250000"})
    EXPECT_NE(digits.find(amount), std::string::npos) << amount;
  EXPECT_TRUE(f.prompts.shown.empty());
}

TEST(DokZw, DatedNextMonthLowersWriteOffsOrChangesNothingAndIsNumberedAllTheSame) {
  Docs f;
  const Card before = f.stored(f.card1);
  {
    auto w = f.open(DocKind::zw, f.card1);
    type(w->after(0), "12000");
    type(w->date(), "20240603");
    f.prompts.answer({true});  // registered although dated outside May
    ASSERT_TRUE(w->register_document());
    EXPECT_EQ(w->registered().miesiac, 6);
    EXPECT_EQ(f.stored(f.card1), before);  // waits for June
  }
  {
    auto w = f.open(DocKind::zw, f.card1);
    type(w->after(3), "2400");
    ASSERT_TRUE(w->register_document());
    EXPECT_EQ(w->registered().z_u, Money::from_zl(-100));
    EXPECT_EQ(um_ak(f.stored(f.card1), period_of(f.st)), Money::from_zl(2400));
  }
  {
    auto w = f.open(DocKind::zw, f.card2);
    ASSERT_TRUE(w->register_document());
    EXPECT_EQ(w->registered().dokument, "3 / 2024");
    EXPECT_EQ(w->registered().z_w, Money());
    EXPECT_FALSE(w->printed_pdf().empty());
  }
  EXPECT_EQ(f.history(1), 2u);
  EXPECT_EQ(f.history(2), 1u);
}

TEST(DokWz, TheWithdrawalDateDecidesTheComputationThatFollows) {
  struct Case {
    const char* date;
    bool computed_now;
    bool computed_next;
  };
  for (const Case& k : {Case{"20240515", true, false}, Case{"20240410", false, false}, Case{"20240612", true, true}}) {
    SCOPED_TRACE(k.date);
    Docs f;
    f.prompts.default_answer = true;  // registered although dated outside May
    auto w = f.open(DocKind::wz, f.card1);
    EXPECT_EQ(w->windowTitle().toStdString(), "Wycofanie środka trwałego z ewidencji");
    EXPECT_EQ(w->after(0), nullptr);
    EXPECT_EQ(w->before(2), nullptr);
    EXPECT_EQ(w->before(1)->text(), shown("10 000,00 zł"));
    type(w->date(), k.date);
    type(w->basis(), "Sprzedaż - faktura 12/2024");
    ASSERT_TRUE(w->register_document());
    const Card c = f.stored(f.card1);
    EXPECT_EQ(c.do_dnia, w->registered().do_dnia);
    EXPECT_EQ(c.podstawa3, "Sprzedaż - faktura 12/2024");
    EXPECT_EQ(w->registered().umorz, Money::from_zl(2500));
    EXPECT_EQ(f.W(1) > Money(), k.computed_now);
    f.register_month();
    EXPECT_EQ(f.W(1) > Money(), k.computed_next);
    const std::string words = pdf_words(w->printed_pdf());
    for (const char* part : {"1 / 2024", "wycofanie środka", "Tokarka CNC"})
      EXPECT_NE(words.find(part), std::string::npos) << part;
    EXPECT_NE(pdf_digits(w->printed_pdf()).find("1000000"), std::string::npos);
  }
}

TEST(DokKbo, CorrectionsOfTheOpeningBalance) {
  Docs f;
  {
    auto w = f.open(DocKind::bo, f.card2);
    EXPECT_EQ(w->print_box()->text().toStdString(), "wydrukuj ");
    type(w->after(0), "4800");
    type(w->after(1), "4800");
    type(w->basis(), "Inwentaryzacja");
    ASSERT_TRUE(w->register_document());
    EXPECT_EQ(w->registered().wartosc_bo, Money::from_zl(5000));
    EXPECT_EQ(w->registered().wartosc_bk, Money::from_zl(-200));
    EXPECT_EQ(wart_ew(f.stored(f.card2), period_of(f.st)), Money::from_zl(4800));
    const std::string words = pdf_words(w->printed_pdf());
    for (const char* part : {"1 / 2024", "Korekta bilansu otwarcia", "Frezarka", "Inwentaryzacja"})
      EXPECT_NE(words.find(part), std::string::npos) << part;
    const std::string digits = pdf_digits(w->printed_pdf());
    for (const char* amount : {"500000", "-20000"}) EXPECT_NE(digits.find(amount), std::string::npos) << amount;
  }
  {
    // The second correction of the month starts from the first.
    auto w = f.open(DocKind::bo, f.card2);
    EXPECT_EQ(w->before(0)->text(), shown("4 800,00 zł"));
    type(w->after(0), "4700");
    ASSERT_TRUE(w->register_document());
    EXPECT_EQ(w->registered().dokument, "2 / 2024");
    EXPECT_EQ(f.stored(f.card2).wartosc_bk, Money::from_zl(-300));
  }
  {
    // Without an opening balance the correction is recorded and the value stays.
    auto w = f.open(DocKind::bo, f.card3);
    type(w->after(0), "2500");
    ASSERT_TRUE(w->register_document());
    EXPECT_EQ(f.stored(f.card3).wartosc_bk, Money::from_zl(2500));
    EXPECT_EQ(wart_ew(f.stored(f.card3), period_of(f.st)), Money::from_zl(3000));
  }
  // Registering May ends the corrections dated in it; the documents stay in the history.
  f.register_month();
  EXPECT_EQ(f.stored(f.card2).wartosc_bk, Money());
  EXPECT_EQ(wart_ew(f.stored(f.card2), period_of(f.st)), Money::from_zl(5000));
  EXPECT_EQ(f.history(2), 2u);
}

TEST(DocWindow, BadInputIsRefusedWithNothingWritten) {
  Docs f;
  const Card before = f.stored(f.card1);
  auto w = f.open(DocKind::zw, f.card1);
  type(w->after(0), "11000");
  for (const char* bad : {"", "20240230", "20241301"}) {
    type(w->date(), bad);
    EXPECT_FALSE(w->register_document()) << bad;
  }
  ASSERT_EQ(f.prompts.messages().size(), 3u);
  EXPECT_EQ(f.prompts.messages()[0].text, kMsgNoOperationDate);
  EXPECT_EQ(f.prompts.messages()[1].text, std::string(kMsgBadOperationDate) + "2024.02.30");
  EXPECT_EQ(f.prompts.messages()[1].title, "Nic z tego...");
  EXPECT_EQ(f.stored(f.card1), before);
  EXPECT_EQ(f.history(1), 0u);
  // Too many digits cannot be typed; the amount keeps eleven integer digits.
  type(w->after(0), "1234567890123");
  EXPECT_EQ(w->after(0)->text().toStdString(), "12345678901");
  // Rezygnacja writes nothing.
  w->cancel_button()->click();
  EXPECT_EQ(w->result(), QDialog::Rejected);
  EXPECT_EQ(f.history(1), 0u);
  ProgramState counters;
  ASSERT_TRUE(load_numbering(f.dir.str(), counters).ok());
  EXPECT_EQ(counters.enum_zw, 0);
}

// In each of the three documents Tab reads the amounts row by row ("Było", then "Ma być"), then
// the basis, the date, the print box and the buttons; Enter in a field moves on and registers
// nothing, Enter on "Zarejestruj" registers; Esc closes with nothing written.
TEST(DocWindow, TabFollowsTheReadingOrderEnterMovesOnAndEscWritesNothing) {
  for (DocKind d : {DocKind::zw, DocKind::wz, DocKind::bo}) {
    SCOPED_TRACE(static_cast<int>(d));
    Docs f;
    const Card before = f.stored(f.card1);
    auto w = f.open(d, f.card1);
    w->show();
    EXPECT_TRUE(test::tab_order_follows_reading_order(w.get()));
    type(w->basis(), "Decyzja");
    const std::vector<QWidget*> tab = test::tab_order(w.get());
    for (QWidget* e : {static_cast<QWidget*>(w->basis()), static_cast<QWidget*>(w->date())}) {
      const auto at = std::find(tab.begin(), tab.end(), e);
      ASSERT_NE(at, tab.end());
      EXPECT_EQ(test::press_key_in(e, Qt::Key_Return), *(at + 1)) << test::widget_name(e).toStdString();
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(test::escape_closes(w.get(), w->basis()));
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(f.stored(f.card1), before);
    EXPECT_EQ(f.history(1), 0u);

    auto again = f.open(d, f.card1);
    again->print_box()->setChecked(false);
    again->show();
    EXPECT_TRUE(test::enter_clicks(again->register_button(), again->register_button()));
    EXPECT_EQ(again->result(), QDialog::Accepted);
    EXPECT_EQ(f.history(1), 1u);
  }
}

TEST(DocWindow, ABasisOfSixtyCharactersKeepsFortyWholeLetters) {
  Docs f;
  auto w = f.open(DocKind::zw, f.card1);
  const QString typed = QString::fromUtf8("Decyzja zarządu w sprawie przeszacowań żółtych ąę maszyn nr 123456");
  test::type_text(w->basis(), typed);
  EXPECT_EQ(w->basis()->text().size(), 60);
  ASSERT_TRUE(w->register_document());
  const std::string kept = f.stored(f.card1).podstawa2;
  EXPECT_EQ(QString::fromStdString(kept), typed.left(40).trimmed());
  EXPECT_TRUE(QString::fromStdString(kept).endsWith(QString::fromUtf8("przeszacowań ż")));
}

// Another station moved the working month to June while the ZW window stood open on May: the
// window names June, writes nothing and stays open; the station works on June from then on, so
// the document registered again is dated against June.
TEST(DocWindow, AMonthMovedElsewhereIsNamedAndNothingIsWritten) {
  Docs f;
  auto w = f.open(DocKind::zw, f.card1);
  w->show();
  ProgramState other = f.st;
  other.mm_miesiac = 6;
  ASSERT_TRUE(save_mem(MemFile::miesiac, f.dir.str(), other).ok());
  type(w->after(0), "12000,00");
  type(w->basis(), "Modernizacja");
  EXPECT_FALSE(w->register_document());
  EXPECT_EQ(f.prompts.last_message().text, document_month_moved_message(WorkingMonth{6, 2024, true}));
  EXPECT_EQ(f.prompts.last_message().title, "Nic z tego...");
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(f.history(1), 0u);
  EXPECT_EQ(f.st.mm_miesiac, 6);

  // Dated in May, before June: the user registers it all the same, and it is recorded and left
  // off the card.
  f.prompts.answer({true});
  EXPECT_TRUE(w->register_document());
  EXPECT_EQ(f.history(1), 1u);
  EXPECT_EQ(f.stored(f.card1).z_w, Money());
}

TEST(DocWindow, ACardDeletedOrHeldElsewhereIsRefused) {
  Docs f;
  const Card before = f.stored(f.card1);
  {
    // Held by another station: refused with the lock's message, the window stays for a retry.
    std::unique_ptr<data::DbfTable> other;
    ASSERT_TRUE(data::DbfTable::open(f.access.table(b::kAlias)->path(), {}, other).ok());
    ASSERT_TRUE(other->lock_record(f.card1).ok());
    auto w = f.open(DocKind::wz, f.card1);
    w->show();
    EXPECT_FALSE(w->register_document());
    EXPECT_EQ(f.prompts.last_message().text, kMsgCardBusy);
    EXPECT_TRUE(w->isVisible());
    other->unlock_all();
  }
  {
    // Deleted while the window was open: refused, and the window closes.
    auto w = f.open(DocKind::zw, f.card1);
    w->show();
    ASSERT_TRUE(f.access.go(f.card1, b::kAlias));
    ASSERT_TRUE(f.access.delete_current(b::kAlias));
    EXPECT_FALSE(w->register_document());
    EXPECT_EQ(f.prompts.last_message().text, kMsgCardGone);
    EXPECT_FALSE(w->isVisible());
  }
  EXPECT_EQ(f.history(1), 0u);
  ProgramState counters;
  ASSERT_TRUE(load_numbering(f.dir.str(), counters).ok());
  EXPECT_EQ(counters.enum_zw + counters.enum_wz, 0);
  (void)before;
}

// A document dated outside May asks first, "Nie" by default, and says what becomes of the card;
// "Nie" leaves the window open on what was typed, with no number drawn and nothing written.
TEST(DocWindow, ADateOutsideTheWorkingMonthAsksBeforeRegistering) {
  struct Case {
    DocKind doc;
    const char* date;
    const char* says;
  };
  for (const Case& k :
       {Case{DocKind::zw, "20240415", "NIE zostanie wprowadzona"}, Case{DocKind::zw, "20240603", "CZERWIEC 2024"},
        Case{DocKind::wz, "20240410", "nie będzie umarzany już od bieżącego miesiąca"},
        Case{DocKind::bo, "20240701", "LIPIEC 2024"}}) {
    SCOPED_TRACE(k.date);
    Docs f;
    const std::uint32_t rekord = k.doc == DocKind::bo ? f.card2 : f.card1;
    const int pozycja = k.doc == DocKind::bo ? 2 : 1;
    const Card before = f.stored(rekord);
    auto w = f.open(k.doc, rekord);
    w->show();
    if (w->after(0) != nullptr) type(w->after(0), "4800");
    type(w->date(), k.date);
    EXPECT_FALSE(w->register_document());
    ASSERT_EQ(f.prompts.questions().size(), 1u);
    const test::Shown q = f.prompts.questions()[0];
    EXPECT_EQ(q.title, kTitleOutsideMonth);
    EXPECT_FALSE(q.default_yes);
    EXPECT_NE(q.text.find("ewidencji (MAJ 2024)"), std::string::npos) << q.text;
    EXPECT_NE(q.text.find(k.says), std::string::npos) << q.text;
    EXPECT_TRUE(w->isVisible());
    if (w->after(0) != nullptr) {
      EXPECT_EQ(w->after(0)->text().toStdString(), "4800");
    }
    EXPECT_EQ(f.stored(rekord), before);
    EXPECT_EQ(f.history(pozycja), 0u);
    ProgramState counters;
    ASSERT_TRUE(load_numbering(f.dir.str(), counters).ok());
    EXPECT_EQ(counters.enum_zw + counters.enum_wz + counters.enum_bo, 0);

    f.prompts.answer({true});
    EXPECT_TRUE(w->register_document());
    EXPECT_EQ(f.history(pozycja), 1u);
  }
}

TEST(DocWindow, NegativeValuesAskBeforeRegistering) {
  Docs f;
  const Card before = f.stored(f.card1);
  auto w = f.open(DocKind::zw, f.card1);
  w->show();
  type(w->after(3), "-300");
  EXPECT_FALSE(w->register_document());
  ASSERT_EQ(f.prompts.questions().size(), 1u);
  EXPECT_EQ(f.prompts.questions()[0].title, kTitleNegative);
  EXPECT_FALSE(f.prompts.questions()[0].default_yes);
  EXPECT_NE(f.prompts.questions()[0].text.find("Umorzenia roczne: -300,00"), std::string::npos)
      << f.prompts.questions()[0].text;
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(f.stored(f.card1), before);
  EXPECT_EQ(f.history(1), 0u);
  f.prompts.answer({true});
  ASSERT_TRUE(w->register_document());
  EXPECT_EQ(w->registered().z_u, Money::from_zl(-2800));
}

}  // namespace
}  // namespace irv
