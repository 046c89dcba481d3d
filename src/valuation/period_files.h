// The working-parameters screen over its settings files: loading MIESIAC.MEM and WYP.MEM when it
// opens (so that a change made on another station reaches this one) and "Zapisz".
#pragma once

#include <optional>
#include <string>

#include "common/program_state.h"
#include "common/status.h"

namespace irv {

// Refusal of "Zapisz" while what a registration, a year closing or a year reset cut short waits
// to be settled (NALICZ.JRN or NALICZ.PRZ in the working folder).
inline constexpr const char* kMsgSaveWaitsForRun =
    "Przerwana operacja naliczeń (rejestracja miesiąca, zamknięcie lub zerowanie roku) nie została "
    "jeszcze dokończona - parametry pracy nie zostały zapisane. Otwórz \"Naliczenia miesięczne\", "
    "aby ją dokończyć, i zapisz parametry ponownie.";

// Refusal of "Zapisz" when MIESIAC.MEM no longer holds the month this station loaded: names the
// month `file` holds now ("... zmieniony na innym stanowisku na KWIECIEŃ 2024 ...").
std::string month_moved_message(const ProgramState& file);

// Loads MIESIAC.MEM and WYP.MEM; a missing file leaves its variables as they are.
Status load_irv_opc(const std::string& folder, ProgramState& st);

// "Zapisz": the typed month and year (refused outside 1..12 and 1958..2050: the refusal text is
// returned and nothing changes), `mm_rok_rej` as loaded, written to MIESIAC.MEM; the folder and
// kind of the employee register ("HEB", "PAQ", "KRX" or empty) written to WYP.MEM.
//
// The save is one step of the run's kind: it takes the run claim (another station running the
// month, closing or resetting the year refuses it with kMsgRunBusy), refuses while a run's journal
// waits to be settled (kMsgSaveWaitsForRun), and re-reads MIESIAC.MEM under the claim: a month,
// year or year-opened flag other than the state's (another station moved the month since this
// one loaded it) refuses it with month_moved_message. A missing or damaged MIESIAC.MEM holds no
// other station's month: the save writes it anew. On every refusal nothing is written and the
// state is untouched. A failed write, or a claim or a file that could not be read, is in `io`
// (after a failed write the state keeps the values typed).
std::optional<std::string> save_irv_opc(const std::string& folder, ProgramState& st, int month, int year,
                                        const std::string& wyp_pth, const std::string& wyp_typ, Status& io);

}  // namespace irv
