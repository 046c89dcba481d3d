// The maintenance entry CHECK_SYS of the tools menu: refuses while the main register window is
// open, asks for the administrator identifier, runs one of the four modes with tables opened in
// "SELECT" mode, and ends the program with the closing message. The administrator prompt and the
// import window belong to layers this one cannot see; the caller hands them in as functions.
#pragma once

#include <functional>

#include "data/wer_struc.h"

namespace irv::data {

enum class MaintMode : int {
  reindex = 1,        // "Pliki indeksowe"
  verify = 2,         // "Struktura baz danych"
  after_failure = 3,  // "Porządkowanie po awarii"
  import_dos = 4,     // "Import danych z  systemu IRV (DOS)"
};

inline constexpr const char* kMsgCloseWindows = "Pozamykaj najpierw aktywne okna programu a potem spróbuj ponownie...";
inline constexpr const char* kTitleNotAvailable = "Operacja niedostępna";
inline constexpr const char* kMsgMaintDone = "Operacja zakończona, uruchom program ponownie...";
inline constexpr int kMaintDoneMs = 10000;
// Told once, when the verification made the register anew: what to do before the first card.
inline constexpr const char* kTitleNewDatabase = "Nowa baza danych";
inline constexpr const char* kMsgNewDatabase =
    "Utworzono nową, pustą bazę danych.\n"
    "Zanim wprowadzisz pierwszą kartę, ustaw okres pracy (aktywny miesiąc i rok) przyciskiem "
    "„Opcje” okna ewidencji.\n"
    "Użytkowników programu zdefiniuj w „Narzędzia pomocnicze” → „Kody dostępu”.";

struct MaintHooks {
  // The administrator prompt: true when the administrator identifier was confirmed.
  std::function<bool()> admin_ok;
  // The import window of mode 4 (modal; returns when it closes).
  std::function<void()> import_window;
  // The progress of modes 1 to 3, made once the administrator has been confirmed (may be empty);
  // the import window shows its own.
  ProgressFactory progress = {};
};

// What CHECK_SYS did, for the callers that want to know beside what the user was shown.
enum class MaintOutcome {
  refused_window_open,  // main register window open: nothing done
  not_confirmed,        // administrator identifier not confirmed: nothing done
  stopped_early,        // a refusal of mode 1: the program goes on
  ended,                // the mode ran and the program was ended
};

// REQUIRES: m.close_all closes every table and container of this station.
MaintOutcome CHECK_SYS(MaintMode mode, MaintEnv& m, const MaintHooks& hooks);

}  // namespace irv::data
