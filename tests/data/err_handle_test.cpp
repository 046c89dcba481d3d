// The error handler's reactions, row by row, and the mapping of engine conditions onto them.
#include "data/err_handle.h"

#include <gtest/gtest.h>

#include "support/scripted_prompts.h"

namespace irv::data {
namespace {

// The handler with its surroundings replaced by recorders: pauses are added up instead of waited
// for, and closing and repairing only leave a trace. h comes last because it is built from the
// members above; its callbacks capture this, so a Fixture must not be copied or moved.
struct Fixture {
  ProgramState st;
  test::ScriptedPrompts prompts;
  RecordingProgramEnd end;
  // A fixed time makes the diagnostic block predictable to the second.
  ManualClock clock{*DateTime::from_parts(2024, 3, 14, 12, 34, 56)};
  std::vector<std::string> repaired;
  int closed = 0;
  int paused_ms = 0;
  ErrHandle h{ErrEnv{st, prompts, end, clock, [this](int ms) { paused_ms += ms; }, [this] { ++closed; },
                     [this](std::string_view t) { repaired.emplace_back(t); }}};
};

TEST(ErrHandle, EachClassReactsAsItsRowSays) {
  struct Case {
    // The input is the error number and the glob_err flag; the remaining fields are what must be
    // observed afterwards.
    int number;
    bool glob_err;
    Reaction reaction;
    const char* message_part;  // nullptr: nothing shown
    const char* title;
    int timeout_ms;
    bool sets_rep_this;
    bool ends;
  };
  // kErrInUseHere is the row pair where glob_err decides: with the flag set the message appears,
  // without it the handler stays silent. The number 12345 stands for one the handler has no row
  // for, and it must end the program just as kErrIo does.
  const Case cases[] = {
      {kErrInUseElsewhere, true, Reaction::carry_on, kMsgInUse, kTitleInUse, 4000, false, false},
      {kErrInUseElsewhere, false, Reaction::carry_on, kMsgInUse, kTitleInUse, 4000, false, false},
      {kErrRecordLocked, true, Reaction::carry_on, nullptr, "", 0, false, false},
      {kErrInUseHere, true, Reaction::carry_on, "A form cannot simultaneously be open in design mode and running.", "",
       0, false, false},
      {kErrInUseHere, false, Reaction::carry_on, nullptr, "", 0, false, false},
      {kErrReadOnly, true, Reaction::retry, "Jeden z plików jest 'tylko do odczytu'", "", 0, false, false},
      {kErrCannotCreate, true, Reaction::carry_on, kMsgCannotCreate, kTitleProblems, 4000, false, false},
      {kErrFileMissing, true, Reaction::carry_on, nullptr, "", 0, true, false},
      {kErrMemoDamaged, true, Reaction::carry_on, nullptr, "", 0, true, false},
      {kErrContainerMismatch, false, Reaction::carry_on, nullptr, "", 0, true, false},
      {kErrTagMissing, true, Reaction::carry_on, nullptr, "", 0, false, false},
      {kErrIndexMismatch, true, Reaction::carry_on, nullptr, "", 0, false, false},
      {kErrIndexFileMissing, true, Reaction::carry_on, nullptr, "", 0, false, false},
      {kErrTooWide, true, Reaction::carry_on, nullptr, "", 0, false, false},
      {kErrBadPath, true, Reaction::carry_on, nullptr, "", 0, false, false},
      {kErrNoObject, true, Reaction::carry_on, nullptr, "", 0, false, false},
      {kErrMinor, true, Reaction::carry_on, kMsgMinor, kTitleProblems, 4000, false, false},
      {kErrIo, true, Reaction::ended, "Error number: 119\r", kTitleRestart, 9000, false, true},
      {kErrOther, false, Reaction::ended, "Error number: 199\r", kTitleRestart, 9000, false, true},
      {12345, true, Reaction::ended, "Error number: 12345\r", kTitleRestart, 9000, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // A new Fixture for every row is needed, because a handler that has ended the program no
    // longer reacts and would spoil the rows after it.
    Fixture f;
    f.st.glob_err = c.glob_err;
    const Reaction r = f.h.P_ErrHandle(c.number, "opis 'X.DBF'", "use X", "open_dbc", 7);
    EXPECT_EQ(r, c.reaction);
    const auto msgs = f.prompts.messages();
    if (c.message_part == nullptr) {
      EXPECT_TRUE(msgs.empty());
    } else {
      ASSERT_EQ(msgs.size(), 1u);
      // Only a part is searched for, since some messages continue with the diagnostic block, which
      // has a test of its own.
      EXPECT_NE(msgs[0].text.find(c.message_part), std::string::npos) << msgs[0].text;
      EXPECT_EQ(msgs[0].title, c.title);
      EXPECT_EQ(msgs[0].timeout_ms, c.timeout_ms);
    }
    EXPECT_EQ(f.st.rep_this, c.sets_rep_this);
    EXPECT_EQ(f.end.ended(), c.ends);
    // Closing goes together with ending: exactly one call when the program ends and none when it
    // goes on.
    EXPECT_EQ(f.closed, c.ends ? 1 : 0);
    EXPECT_TRUE(f.repaired.empty());
  }
}

TEST(ErrHandle, AliasInUseCountsTenSilentlyThenAnnounces) {
  Fixture f;
  f.st.err_info = "BAZA";
  f.st.glob_file = "Baza IRV";
  // The counter glob_elp rises by one with each error and nothing is shown up to and including 10;
  // the eleventh call brings the message.
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(f.h.P_ErrHandle(kErrAliasInUse, "alias", "", "", 0), Reaction::carry_on);
    EXPECT_EQ(f.st.glob_elp, i);
  }
  EXPECT_TRUE(f.prompts.messages().empty());
  EXPECT_EQ(f.h.P_ErrHandle(kErrAliasInUse, "alias", "", "", 0), Reaction::carry_on);
  ASSERT_EQ(f.prompts.messages().size(), 1u);
  // The brackets hold err_info and glob_file as set above, in that order.
  EXPECT_EQ(f.prompts.last_message().text, "Błąd wywołania - zgłoś autorowi (BAZA/Baza IRV)");
  EXPECT_EQ(f.prompts.last_message().title, kTitleAliasElp);
  EXPECT_EQ(f.prompts.last_message().timeout_ms, 4000);
}

TEST(ErrHandle, CorruptedTableIsRepairedAndTheProgramEnds) {
  Fixture f;
  EXPECT_EQ(f.h.P_ErrHandle(kErrCorrupted, "Tabela 'BAZA.DBF' uszkodzona", "", "", 0), Reaction::ended);
  ASSERT_EQ(f.repaired.size(), 1u);
  // The repair callback receives the full error text, not a bare file name, so whoever implements
  // it has to take the table's name out of that text.
  EXPECT_EQ(f.repaired[0], "Tabela 'BAZA.DBF' uszkodzona");
  EXPECT_EQ(f.prompts.last_message().text, kMsgClosing);
  EXPECT_EQ(f.prompts.last_message().title, kTitleClosing);
  EXPECT_TRUE(f.end.ended());
  // The handler is gone after its last reaction.
  f.prompts.clear();
  // kErrMinor normally shows a message and carries on, as the table of reactions expects. Here it
  // returns ended with nothing shown, and the program end is not requested a second time.
  EXPECT_EQ(f.h.P_ErrHandle(kErrMinor, "x", "", "", 0), Reaction::ended);
  EXPECT_TRUE(f.prompts.shown.empty());
  EXPECT_EQ(f.end.calls(), 1);
}

TEST(ErrHandle, AccessDeniedShowsTheStatusWindowForASecond) {
  Fixture f;
  f.st.glob_file = "Baza IRV";
  EXPECT_EQ(f.h.P_ErrHandle(kErrAccessDenied, "x", "", "", 0), Reaction::carry_on);
  // Two entries are recorded although one text is expected: the first names the table, and
  // afterwards the status line is empty again.
  ASSERT_EQ(f.prompts.shown.size(), 2u);
  EXPECT_EQ(f.prompts.shown[0].text, "Nie mogę otworzyć tabeli: [Baza IRV]");
  EXPECT_EQ(f.prompts.status_line, "");
  // The second is only added up by the Fixture's callback, so the test does not wait for it.
  EXPECT_EQ(f.paused_ms, 1000);
}

TEST(ErrHandle, DiagnosticBlockLines) {
  Fixture f;
  // Mind the argument order: diagnostic_block() takes the line number before the procedure name,
  // while P_ErrHandle() takes the procedure first. Lines are separated by a bare carriage return,
  // and the block begins with one so that it can be appended to a message.
  const std::string b = f.h.diagnostic_block(104, "opis", "use BAZA", 12, "open_dbc");
  EXPECT_EQ(b,
            "\r-------------------------\r2024.03.14 12:34:56\rKelmor-IRV v.1.20f 2024.03.14\r"
            "-------------------------\rNumer błędu: 104\rOpis błędu: opis\rLinia kodu: use BAZA\r"
            "Numer linii błędu: 12\rProcedura programu: open_dbc");
  EXPECT_EQ(f.h.P_ErrHandle(kErrReadOnly, "ro 'A.DBF'", "use BAZA", "open_dbc", 12), Reaction::retry);
  EXPECT_EQ(f.prompts.last_message().text,
            "Błąd: ro 'A.DBF'\rJeden z plików jest 'tylko do odczytu'\r"
            "Upewnij się, czy masz pełny dostęp do plików." +
                f.h.diagnostic_block(kErrReadOnly, "ro 'A.DBF'", "use BAZA", 12, "open_dbc"));
}

TEST(ErrHandle, EngineConditionsMapOntoClasses) {
  struct Case {
    Cond cond;
    OpKind op;
    ErrClass cls;
  };
  // The same condition may lead to different classes depending on the operation. A lock met on
  // write is a locked record, but on append or open it means the table is in use elsewhere; damage
  // in an index is ignored, whereas in a table it counts as corruption.
  const Case cases[] = {
      {Cond::alias_in_use, OpKind::open_table, ErrClass::alias_in_use},
      {Cond::in_use, OpKind::open_table, ErrClass::in_use_elsewhere},
      {Cond::locked, OpKind::write, ErrClass::record_locked},
      {Cond::locked, OpKind::lock, ErrClass::record_locked},
      {Cond::locked, OpKind::append, ErrClass::in_use_elsewhere},
      {Cond::locked, OpKind::open_table, ErrClass::in_use_elsewhere},
      {Cond::corrupted, OpKind::open_table, ErrClass::corrupted},
      {Cond::corrupted, OpKind::read, ErrClass::corrupted},
      {Cond::bad_format, OpKind::open_table, ErrClass::corrupted},
      {Cond::corrupted, OpKind::open_index, ErrClass::ignored},
      {Cond::corrupted, OpKind::container, ErrClass::damage},
      {Cond::not_found, OpKind::open_table, ErrClass::damage},
      {Cond::not_found, OpKind::open_container, ErrClass::damage},
      {Cond::not_found, OpKind::open_index, ErrClass::ignored},
      {Cond::not_found, OpKind::select_tag, ErrClass::ignored},
      {Cond::not_found, OpKind::read, ErrClass::ignored},
      {Cond::exists, OpKind::create, ErrClass::cannot_create},
      {Cond::io_error, OpKind::create, ErrClass::cannot_create},
      {Cond::io_error, OpKind::write, ErrClass::other},
      {Cond::read_only, OpKind::write, ErrClass::read_only},
      {Cond::access_denied, OpKind::open_table, ErrClass::access_denied},
      {Cond::too_wide, OpKind::write, ErrClass::ignored},
      {Cond::invalid_argument, OpKind::write, ErrClass::other},
      {Cond::no_slot, OpKind::open_table, ErrClass::other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(cond_name(c.cond)) + " op " + std::to_string(static_cast<int>(c.op)));
    // Goes through both steps, from condition and operation to a number and from the number to its
    // class, so a number that err_class() does not know would fail here too.
    EXPECT_EQ(err_class(err_number(Status::Error(c.cond, "ctx"), c.op)), c.cls);
  }
  // The text is put together from the description for the number, the path in quotes, and the
  // context and detail of the status in brackets.
  EXPECT_EQ(err_text(kErrCorrupted, Status::Error(Cond::corrupted, "open BAZA.DBF", "short file"), "/w/BAZA.DBF"),
            "Tabela jest uszkodzona (nagłówek nie zgadza się z zawartością) '/w/BAZA.DBF' (open BAZA.DBF: short file)");
}

}  // namespace
}  // namespace irv::data
