// The checks around the documents: where an operation date lies against the working month and
// what each document then tells the user, the questions before registering (asked through the
// scripted prompts, "Nie" by default, the first "Nie" ending them), and which years are closed to
// deleting a document from the history.
#include "documents/document_checks.h"

#include <gtest/gtest.h>

#include "common/format.h"
#include "documents/document_form.h"
#include "support/scripted_prompts.h"

namespace irv {
namespace {

Date day(int y, int m, int d) { return Date::ymd(y, m, d); }

TEST(DocumentMonth, AgainstTheWorkingMonth) {
  struct Case {
    Date d;
    DocMonth want;
  };
  // Working month May 2024.
  const Case cases[] = {
      {day(2024, 5, 1), DocMonth::working},   {day(2024, 5, 31), DocMonth::working},
      {day(2024, 4, 30), DocMonth::earlier},  {day(2023, 5, 15), DocMonth::earlier},
      {day(2023, 12, 31), DocMonth::earlier}, {day(2024, 6, 1), DocMonth::later},
      {day(2025, 1, 1), DocMonth::later},     {day(2025, 4, 10), DocMonth::later},
  };
  for (const Case& c : cases) EXPECT_EQ(document_month(c.d, 5, 2024), c.want) << format_date(c.d);
  // Across the turn of the year: January 2025 against a document of December 2024.
  EXPECT_EQ(document_month(day(2024, 12, 31), 1, 2025), DocMonth::earlier);
  EXPECT_EQ(document_month(day(2025, 2, 1), 12, 2024), DocMonth::later);
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST(OutsideMonthQuestion, SaysWhatBecomesOfTheCard) {
  struct Case {
    DocKind kind;
    Date d;
    std::vector<const char*> parts;
  };
  const Case cases[] = {
      {DocKind::zw,
       day(2024, 3, 15),
       {"Data operacji 2024.03.15 przypada przed bieżącym miesiącem ewidencji (MAJ 2024)", "NIE zostanie wprowadzona"}},
      {DocKind::zw,
       day(2024, 7, 2),
       {"przypada po bieżącym miesiącu ewidencji (MAJ 2024)", "nie zmieni teraz karty", "LIPIEC 2024"}},
      {DocKind::wz, day(2024, 3, 15), {"przed bieżącym", "nie będzie umarzany już od bieżącego miesiąca"}},
      {DocKind::wz, day(2024, 7, 2), {"po bieżącym", "do miesiąca wycofania (LIPIEC 2024) włącznie"}},
      {DocKind::bo, day(2023, 11, 30), {"przed bieżącym", "tylko do rejestracji bieżącego miesiąca (MAJ 2024)"}},
      {DocKind::bo, day(2024, 9, 1), {"po bieżącym", "ponownie", "WRZESIEŃ 2024"}},
  };
  for (const Case& c : cases) {
    const std::string q = outside_month_question(c.kind, c.d, 5, 2024);
    for (const char* part : c.parts) EXPECT_TRUE(has(q, part)) << part << "\n" << q;
    EXPECT_TRUE(q.ends_with("Zarejestrować dokument?")) << q;
  }
  // Nothing to ask in the working month, for an empty date or for an acceptance.
  for (DocKind k : {DocKind::zw, DocKind::wz, DocKind::bo})
    EXPECT_EQ(outside_month_question(k, day(2024, 5, 20), 5, 2024), "");
  EXPECT_EQ(outside_month_question(DocKind::zw, Date(), 5, 2024), "");
  EXPECT_EQ(outside_month_question(DocKind::ot, day(2024, 3, 1), 5, 2024), "");
}

struct Confirm : ::testing::Test {
  Confirm() {
    st.mm_miesiac = 5;
    st.mm_rok = 2024;
    st.mm_rok_rej = true;
  }
  FiveAmounts amounts(const char* gross, const char* write_off = "2500.00") {
    const Money g = Money::parse(gross).value();
    return {g, g, Money(), Money::parse(write_off).value(), Money()};
  }
  ProgramState st;
  test::ScriptedPrompts prompts;
};

TEST_F(Confirm, NothingToAskInTheWorkingMonthWithNoNegativeValue) {
  for (DocKind d : {DocKind::zw, DocKind::wz, DocKind::bo}) {
    DocumentForm f;
    f.doc = d;
    EXPECT_TRUE(confirm_document(prompts, f, amounts("12000.00"), day(2024, 5, 20), st));
  }
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(Confirm, NegativeValuesThenTheMonthEachWithNieAsTheDefault) {
  DocumentForm f;
  f.doc = DocKind::zw;
  // "Nie" to the first question ends it: the month is not asked.
  EXPECT_FALSE(confirm_document(prompts, f, amounts("-100.00", "-5.50"), day(2024, 3, 15), st));
  ASSERT_EQ(prompts.questions().size(), 1u);
  const test::Shown q = prompts.questions()[0];
  EXPECT_EQ(q.title, kTitleNegative);
  EXPECT_FALSE(q.default_yes);
  for (const char* part : {"Wartość ewidencyjna: -100,00", "- w tym podl.umorzeniu: -100,00", "Umorzenia roczne: -5,50",
                           "Zarejestrować dokument z wartościami ujemnymi?"})
    EXPECT_TRUE(has(q.text, part)) << part << "\n" << q.text;
  EXPECT_FALSE(has(q.text, "nkoszt")) << "a zero is not negative";

  prompts.clear();
  prompts.answer({true, false});
  EXPECT_FALSE(confirm_document(prompts, f, amounts("-100.00"), day(2024, 3, 15), st));
  ASSERT_EQ(prompts.questions().size(), 2u);
  EXPECT_EQ(prompts.questions()[1].title, kTitleOutsideMonth);
  EXPECT_FALSE(prompts.questions()[1].default_yes);

  prompts.clear();
  prompts.answer({true, true});
  EXPECT_TRUE(confirm_document(prompts, f, amounts("-100.00"), day(2024, 3, 15), st));

  // The opening balance's rows on a BO; the withdrawal has no typed values to look at.
  prompts.clear();
  f.doc = DocKind::bo;
  EXPECT_FALSE(confirm_document(prompts, f, amounts("-1.00"), day(2024, 5, 2), st));
  ASSERT_EQ(prompts.questions().size(), 1u);
  EXPECT_TRUE(has(prompts.questions()[0].text, "Wartość bilansu otwarcia: -1,00")) << prompts.questions()[0].text;
  prompts.clear();
  f.doc = DocKind::wz;
  EXPECT_TRUE(confirm_document(prompts, f, amounts("-1.00"), day(2024, 5, 2), st));
  EXPECT_TRUE(prompts.shown.empty());
}

TEST(ClosedYear, TheYearsBeforeTheWorkingYearOnceItIsOpened) {
  ProgramState st;
  st.mm_miesiac = 5;
  st.mm_rok = 2024;
  st.mm_rok_rej = true;
  EXPECT_TRUE(year_closed(2023, st));
  EXPECT_FALSE(year_closed(2024, st));
  EXPECT_FALSE(year_closed(2025, st));
  // January after December's registration: the year before is not closed yet.
  st.mm_miesiac = 1;
  st.mm_rok_rej = false;
  EXPECT_FALSE(year_closed(2023, st));
  EXPECT_TRUE(year_closed(2022, st));

  OperationRecord op;
  op.rodzaj = "ZW";
  op.dokument = "7 / 2023";
  op.rok = 2022;
  op.data = day(2022, 11, 3);
  EXPECT_EQ(history_delete_refusal(op, st),
            "Dokument ZW nr 7 / 2023 dotyczy roku 2022, który jest już zamknięty - nie można go usunąć z historii "
            "karty.");
  op.rok = 2023;
  EXPECT_EQ(history_delete_refusal(op, st), "");
  // A record without its year is placed by its date; one with neither cannot be placed.
  op.rok = 0;
  EXPECT_NE(history_delete_refusal(op, st), "");
  op.data = Date();
  EXPECT_EQ(history_delete_refusal(op, st), "");
}

}  // namespace
}  // namespace irv
