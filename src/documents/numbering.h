// Document numbers: one counter per document kind in NUM_PAR.MEM (enum_ot for the three kinds of
// acceptance, enum_zw, enum_wz, enum_bo). Drawing a number re-reads the file, takes the next
// value and writes the file back as one step under the OS lock of NUM_PAR.MEM.LCK, so that two
// stations never obtain the same number. A number is the counter, " / " and the calendar year
// of the day of registration ("7 / 2024").
#pragma once

#include <string>
#include <string_view>

#include "common/date.h"
#include "common/program_state.h"
#include "common/status.h"

namespace irv {

// The kinds of document: what is numbered, printed and written into the history.
enum class DocKind { ot, zw, wz, bo };

// "PZ", "PW", "M+" -> ot; "ZW", "WZ", "BO" -> their own; false for any other code.
bool doc_kind_of(std::string_view rodzaj, DocKind& out);
// The counter of the kind in the state.
int& doc_counter(ProgramState& st, DocKind k);

// "7 / 2024".
std::string format_document_number(int counter, int year);

// Draws the next number of the kind in the working folder `folder`: NUM_PAR.MEM re-read,
// the counter incremented, the file written, all under the file's lock. `s` receives the four
// counters as written. Nothing changes when the file is damaged (Cond::bad_format) or the lock
// could not be taken within `timeout_ms` (Cond::locked).
Status draw_number(const std::string& folder, DocKind k, ProgramState& st, Date today, std::string& number,
                   int timeout_ms = 10000);

// The screen "Numeracja dokumentów": the counters as the file holds them now.
Status load_numbering(const std::string& folder, ProgramState& st);
// Its "Zapisz": enum_ot set to `last_ot`, the other counters as the file holds them at that
// moment (another station may have drawn one meanwhile), written under the file's lock.
// A negative number or one above 999999 is refused (Cond::invalid_argument, kMsgBadOtNumber).
inline constexpr const char* kMsgBadOtNumber = "Numer dokumentu musi być liczbą od 0 do 999999.";
Status save_ot_counter(const std::string& folder, ProgramState& st, int last_ot);

}  // namespace irv
