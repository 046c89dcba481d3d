// One month of work through the windows, as an accountant goes it: an empty register in March
// 2024, two cards accepted through "Nowy środek trwały" (classes and a department chosen in the
// dictionaries, one OT printed to PDF), the month computed and registered in "Naliczenia
// miesięczne", and the main window then showing each card's acceptance record, its March
// write-off and the working month moved on to April.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/database_session.h"
#include "app/register_window.h"
#include "common/clock.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "common/settings_files.h"
#include "data/database.h"
#include "documents/document_checks.h"
#include "register/ui/card_grid_model.h"
#include "register/ui/get_dict.h"
#include "register/ui/main_irv.h"
#include "register/ui/new_srt.h"
#include "register/ui/rows_model.h"
#include "reports/ui/irv_rap.h"
#include "reports/ui/rap_models.h"
#include "support/qt/modal.h"
#include "support/qt/typing.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "valuation/period.h"
#include "valuation/ui/irv_licz.h"

namespace irv::test {
namespace {

namespace fs = std::filesystem;

// The process's current folder and the PDF variable as they were, restored when the test ends.
class ProcessScope {
 public:
  ProcessScope(const fs::path& work, const fs::path& pdf) : old_cwd_(fs::current_path()) {
    if (const char* v = std::getenv(kPdfVar)) old_pdf_ = v, had_pdf_ = true;
    fs::current_path(work);
    qputenv(kPdfVar, QByteArray::fromStdString(pdf.string()));
  }
  ~ProcessScope() {
    fs::current_path(old_cwd_);
    if (had_pdf_)
      qputenv(kPdfVar, QByteArray::fromStdString(old_pdf_));
    else
      qunsetenv(kPdfVar);
  }

 private:
  static constexpr const char* kPdfVar = "IRV_PRINT_TO_PDF";
  fs::path old_cwd_;
  std::string old_pdf_;
  bool had_pdf_ = false;
};

int row_of(const RowsModel* m, const QString& first_cell) {
  for (int i = 0; i < m->rowCount(); ++i) {
    if (m->row(i).cells.value(0).trimmed() == first_cell) return i;
  }
  return -1;
}

struct NewCardInput {
  QString nazwa;
  QString data;    // operation date, typed into the date mask, digits only
  QString z_dnia;  // invoice date, the same way
  QString wart_pocz;
  QString stawka;
  QString krst;
  bool new_department;  // "ADM" added in the dictionary first
  bool print_ot;
};

// "Nowy środek trwały" in the main window, the card typed and saved.
void accept_card(MainIrv& main, const NewCardInput& in) {
  bool saved = false;
  when_modal<NewSrt>([&](NewSrt& w) {
    type_text(w.field(NewSrt::Field::nazwa), in.nazwa);
    type_text(w.field(NewSrt::Field::data), in.data);
    type_text(w.field(NewSrt::Field::z_dnia), in.z_dnia);
    type_text(w.field(NewSrt::Field::wart_pocz), in.wart_pocz);
    type_text(w.field(NewSrt::Field::stawka), in.stawka);

    when_modal<GetDict>([&](GetDict& k) {
      EXPECT_EQ(&k.desc(), &kKrstWindow);
      const int r = row_of(k.grid_model(), in.krst);
      ASSERT_GE(r, 0) << in.krst.toStdString();
      k.grid()->setCurrentIndex(k.grid_model()->index(r, 0));
      QTest::mouseClick(k.ok_button(), Qt::LeftButton);
    });
    w.choose_krst();

    when_modal<GetDict>([&](GetDict& d) {
      EXPECT_EQ(&d.desc(), &kDzialyWindow);
      if (in.new_department) {
        QTest::mouseClick(d.new_button(), Qt::LeftButton);
        type_text(d.code_field(), QStringLiteral("adm"));
        type_text(d.field(DzialField::nazwa), QStringLiteral("Administracja"));
        type_text(d.field(DzialField::nazwa_1), QStringLiteral("Dział administracji"));
        QTest::mouseClick(d.save_button(), Qt::LeftButton);
      }
      const int r = row_of(d.grid_model(), QStringLiteral("ADM"));
      ASSERT_GE(r, 0);
      d.grid()->setCurrentIndex(d.grid_model()->index(r, 0));
      QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    });
    w.choose_dzial();

    // The operation date in February starts depreciation in March.
    EXPECT_EQ(w.field(NewSrt::Field::start_miesiac)->text(), QStringLiteral("03"));
    EXPECT_EQ(w.field(NewSrt::Field::start_rok)->text(), QStringLiteral("2024"));
    // As typed, the point entered as the Polish decimal comma.
    EXPECT_EQ(w.field(NewSrt::Field::wart_pdum)->text(), QString(in.wart_pocz).replace('.', ','));
    EXPECT_EQ(w.field(NewSrt::Field::krst)->text(), in.krst);
    EXPECT_EQ(w.field(NewSrt::Field::dzial)->text(), QStringLiteral("ADM"));
    w.print_box()->setChecked(in.print_ot);
    QTest::mouseClick(w.save_button(), Qt::LeftButton);
    saved = w.result() == QDialog::Accepted;
  });
  QTest::mouseClick(main.button(MainIrv::Button::new_card), Qt::LeftButton);
  EXPECT_TRUE(saved) << in.nazwa.toStdString();
}

// A cell's text, the non-breaking blanks of amounts read as blanks.
std::string cell(const RowsModel* m, int row, int col) {
  return m->row(row).cells.value(col).replace(QChar(0xA0), ' ').toStdString();
}

TEST(RoadOfMonth, TwoCardsAcceptedComputedAndRegisteredThroughTheWindows) {
  TempDir dir;
  const fs::path pdf = dir / "pdf";
  fs::create_directories(pdf);
  ProcessScope scope(dir.path(), pdf);
  ASSERT_TRUE(data::create_database(dir.str()).ok());

  // The program as the start-up leaves it: the working folder, the user and March 2024 opened.
  ProgramState st;
  st.p_main = dir.str();
  st.has_folder = dir.str();
  st.has_user = "ANNA";
  st.has_imie = "Anna";
  st.has_nazwisko = "Nowak";
  st.main_adr = "Firma Testowa Sp. z o.o.";
  st.mm_rok = 2024;
  st.mm_miesiac = 3;
  st.mm_rok_rej = true;
  fix_period_dates(st);
  ASSERT_TRUE(save_mem(MemFile::miesiac, dir.str(), st).ok());
  ScriptedPrompts prompts;
  RecordingProgramEnd end;
  ManualClock clock{*DateTime::from_parts(2024, 4, 3, 9, 15, 0)};  // March is over
  DatabaseSession db(st, prompts, end, clock);
  db.install_error_handler();

  open_register_window(db, st, prompts, clock, end, nullptr);
  auto* main = dynamic_cast<MainIrv*>(st.main_obj);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  EXPECT_EQ(main->month_label()->text(), QStringLiteral("MARZEC 2024"));
  EXPECT_EQ(main->grid_model()->rowCount(), 0);

  // Both cards are accepted with February dates in the working month March: each save asks first.
  prompts.answer({true});
  accept_card(*main, {QStringLiteral("Zestaw komputerowy"), QStringLiteral("20240215"), QStringLiteral("20240212"),
                      QStringLiteral("12000.00"), QStringLiteral("10.00"), QStringLiteral("491-0000-00"), true, false});
  ASSERT_EQ(main->grid_model()->rowCount(), 1);
  int pdfs = 0;
  for (const auto& e : fs::directory_iterator(pdf)) pdfs += e.path().extension() == ".pdf";
  EXPECT_EQ(pdfs, 0);  // no printout asked for
  prompts.answer({true});
  accept_card(*main, {QStringLiteral("Wózek widłowy"), QStringLiteral("20240220"), QStringLiteral("20240219"),
                      QStringLiteral("9000.00"), QStringLiteral("20.00"), QStringLiteral("491-0000-00"), false, true});
  ASSERT_EQ(main->grid_model()->rowCount(), 2);
  for (const auto& e : fs::directory_iterator(pdf)) pdfs += e.path().extension() == ".pdf";
  EXPECT_EQ(pdfs, 1);  // the second card's OT
  for (const Shown& m : prompts.messages()) ADD_FAILURE() << "unexpected message: " << m.text;
  ASSERT_EQ(prompts.questions().size(), 2u);
  for (const Shown& q : prompts.questions()) EXPECT_EQ(q.title, kTitleOutsideMonth);
  prompts.shown.clear();

  // The month computed and registered.
  std::size_t computed = 0;
  when_modal<IrvLicz>([&](IrvLicz& w) {
    EXPECT_EQ(w.windowTitle().toStdString(), "Naliczenia miesięczne: MARZEC  2024");
    QTest::mouseClick(w.compute_button(), Qt::LeftButton);
    computed = w.list().size();
    EXPECT_EQ(w.total_label(IrvLicz::kNaliczenia)->text().trimmed().toStdString(), "250,00\u00A0zł");
    prompts.answer({true});
    QTest::mouseClick(w.register_button(), Qt::LeftButton);
  });
  QTest::mouseClick(main->button(MainIrv::Button::monthly_run), Qt::LeftButton);
  EXPECT_EQ(computed, 2u);
  ASSERT_EQ(prompts.questions().size(), 1u);
  EXPECT_EQ(prompts.questions()[0].title, "Rok: 2024  miesiąc: MARZEC");
  EXPECT_EQ(prompts.last_message().text, kMsgRegistered);

  // What the main window shows afterwards.
  EXPECT_EQ(main->month_label()->text(), QStringLiteral("KWIECIEŃ 2024"));
  ProgramState saved;
  ASSERT_TRUE(restore_mem(MemFile::miesiac, dir.str(), saved).ok());
  EXPECT_EQ(saved.mm_miesiac, 4);
  EXPECT_EQ(saved.mm_rok, 2024);

  struct Expected {
    const char* nazwa;
    const char* data;
    const char* wart_pocz;
    const char* odpis;
  } expected[] = {{"Zestaw komputerowy", "2024.02.15", "12 000,00", "100,00"},
                  {"Wózek widłowy", "2024.02.20", "9 000,00", "150,00"}};
  CardGridModel* grid = main->grid_model();
  ASSERT_EQ(grid->rowCount(), 2);
  for (int row = 0; row < 2; ++row) {
    const Expected& e = expected[row];
    SCOPED_TRACE(e.nazwa);
    main->grid()->setCurrentIndex(grid->index(row, 0));
    EXPECT_EQ(main->field(MainIrv::Field::nazwa)->text().toStdString(), e.nazwa);
    const RowsModel* hist = main->history_model();
    ASSERT_EQ(hist->rowCount(), 1);
    EXPECT_EQ(cell(hist, 0, 0), "PZ");
    EXPECT_EQ(cell(hist, 0, 1), e.data);
    EXPECT_EQ(cell(hist, 0, 2), "2024");
    EXPECT_EQ(cell(hist, 0, 3), "2");
    EXPECT_EQ(cell(hist, 0, 4), e.wart_pocz);
    const RowsModel* offs = main->write_off_model();
    ASSERT_EQ(offs->rowCount(), 1);
    EXPECT_EQ(cell(offs, 0, 0), "2024");
    EXPECT_EQ(cell(offs, 0, 1), "3");
    EXPECT_EQ(cell(offs, 0, 2), e.odpis);
    EXPECT_EQ(cell(offs, 0, 6), "ADM");
    EXPECT_EQ(main->value_label(MainIrv::Value::umorz)->text().replace(QChar(0xA0), ' ').trimmed().toStdString(),
              std::string(e.odpis) + " zł");
  }

  // March reported and handed to the accounting module from the reports window, beside the main one.
  QTest::mouseClick(main->button(MainIrv::Button::reports), Qt::LeftButton);
  auto* rap = main->findChild<IrvRap*>();
  ASSERT_NE(rap, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rap));
  EXPECT_FALSE(rap->isModal());
  EXPECT_EQ(rap->month_field(1)->text(), QStringLiteral("3"));
  rap->ulm_folder_field()->setText(QString::fromStdString((dir / "dekrety").string()));
  // The dictionaries of a new database name no accounts: the window asks, and the file is wanted.
  prompts.answer({true});
  QTest::mouseClick(rap->generate_button(), Qt::LeftButton);
  EXPECT_EQ(prompts.questions().back().title, kTitleMissingAccounts);
  EXPECT_EQ(rap->posting_model()->rowCount(), 4);  // each card: WN and MA
  EXPECT_TRUE(fs::exists(dir / "dekrety" / "ST240331.ULM"));
  EXPECT_EQ(prompts.last_message().text,
            "Dekrety zostały wygenerowane do pliku: " + (dir / "dekrety" / "ST240331.ULM").string());
  QTest::mouseClick(main->button(MainIrv::Button::reports), Qt::LeftButton);  // the one window comes forward
  EXPECT_EQ(main->findChildren<IrvRap*>().size(), 1u);

  QTest::mouseClick(main->button(MainIrv::Button::end), Qt::LeftButton);  // the end of work
  EXPECT_TRUE(end.ended());
  EXPECT_EQ(st.main_obj, nullptr);
}

}  // namespace
}  // namespace irv::test
