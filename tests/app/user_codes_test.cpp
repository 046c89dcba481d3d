// "Kody dostępu" beside an open main register window: the user list runs and closes, and the
// register window goes on working on its tables (a correction is saved and read back).
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/register_window.h"
#include "common/clock.h"
#include "common/program_end.h"
#include "data/database.h"
#include "data/schema.h"
#include "register/ui/card_grid_model.h"
#include "register/ui/main_irv.h"
#include "support/qt/modal.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "users/ui/get_users.h"
#include "valuation/period.h"

namespace irv::test {
namespace {

TEST(UserCodesEntry, LeavesTheOpenRegisterWindowWorking) {
  TempDir dir;
  ASSERT_TRUE(data::create_database(dir.str()).ok());
  Application app;
  ProgramState& st = app.state();
  st.p_main = dir.str();
  st.has_folder = dir.str();
  st.has_user = "ANNA";
  st.has_status = "A";
  st.line_haslo = "hash";  // a general password is set: the list may open
  st.mm_rok = 2024;
  st.mm_miesiac = 3;
  fix_period_dates(st);
  app.database().install_error_handler();
  data::TableAccess& ta = app.database().access();

  ScriptedPrompts prompts;
  RecordingProgramEnd end;
  ManualClock clock{*DateTime::from_parts(2024, 3, 20, 9, 0, 0)};
  open_register_window(app.database(), st, prompts, clock, end, nullptr);
  auto* main = dynamic_cast<MainIrv*>(st.main_obj);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(ta.append({{"pozycja", 1}, {"nazwa", std::string("Stół")}}, data::baza::kAlias));
  main->refresh_grid(0);
  ASSERT_EQ(main->grid_model()->rowCount(), 1);

  bool shown = false;
  when_modal<GetUsers>([&](GetUsers& w) {
    shown = true;
    w.reject();
  });
  app.frame().menu().user_codes->trigger();
  EXPECT_TRUE(shown);

  EXPECT_EQ(st.main_obj, main);
  EXPECT_TRUE(ta.used(data::baza::kAlias));
  EXPECT_TRUE(ta.used(data::kody::kAlias));
  main->refresh_grid(0);
  ASSERT_EQ(main->grid_model()->rowCount(), 1);
  QTest::mouseClick(main->button(MainIrv::Button::correction), Qt::LeftButton);
  main->field(MainIrv::Field::nazwa)->setText(QStringLiteral("Stół dębowy"));
  QTest::mouseClick(main->button(MainIrv::Button::save), Qt::LeftButton);
  EXPECT_EQ(main->panel().card.nazwa, "Stół dębowy");
  for (const Shown& m : prompts.messages()) ADD_FAILURE() << "unexpected message: " << m.text;

  // Without a register window the list's tables are closed again by the main loop.
  QTest::mouseClick(main->button(MainIrv::Button::end), Qt::LeftButton);
  EXPECT_TRUE(end.ended());
}

}  // namespace
}  // namespace irv::test
