// The logic behind the working-parameters screen: saving a typed working month and the year
// reset, which takes the register back to the opening balance of the working year so that its
// months can be computed and registered again. Pure logic over cards and records.
//
// The year reset writes, of every card not withdrawn before the year it goes back to: the five changes of the year, the
// five pending-change fields, umorz, umorz_nk and the six correction fields. It reads OBROTY
// (value changes of the new working month) and removes the write-off records of the year.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "valuation/card.h"
#include "valuation/period.h"
#include "valuation/records.h"

namespace irv {

inline constexpr int kFirstWorkingYear = 1958;
inline constexpr int kLastWorkingYear = 2050;
inline constexpr const char* kMsgBadMonth = "Miesiąc musi być liczbą od 1 do 12.";
inline constexpr const char* kMsgBadYear = "Rok musi być liczbą od 1958 do 2050.";
inline constexpr const char* kQuestionYearReset = "Jesteś pewien? Trzeba będzie powtórzyć naliczenia!";

// "Rok: " + year + " - wykonaj zerowanie roku": the caption of the reset button.
std::string year_reset_caption(const ProgramState& st);
// "Powrót do bilansu otwarcia roku " + year + "...": the title of the reset question.
std::string year_reset_question_title(const ProgramState& st);

// "Zapisz": the working month and year take the typed values, `mm_rok_rej` stays as loaded.
// A month outside 1..12 or a year outside 1958..2050 is refused: the refusal text is returned
// (to be shown under "Nic z tego...") and nothing changes. Nothing when saved. No card changes.
std::optional<std::string> save_working_month(ProgramState& st, int month, int year);

// The year reset's month: the working month goes back to January of the year whose opening balance the
// cards hold (the previous year when the current one is not yet opened); the year is opened.
void reset_working_month(ProgramState& st);

// The year reset of one card, with `s` already holding the new working month. A card withdrawn
// before the year the reset goes back to is left alone (false): the year closing kept its
// write-offs of the year it left in, whose records the reset does not delete. The year is the new
// working month's, never the period the program was started with, so that the reset run again
// (after a crash, or a second time) from its January treats every card as the first run did.
// `history` may hold other cards' records; they are passed over.
bool reset_year_card(Card& c, std::span<const ObrotRecord> history, const ProgramState& st);
// A card withdrawn before January of `rok`.
bool withdrawn_before_year(const Card& c, int rok);

// The write-off records the reset deletes (those of the new working year).
bool removed_by_year_reset(const OdpisRecord& r, const ProgramState& st);

// The whole reset over an in-memory register, after the user's consent.
void reset_year(std::vector<Card>& cards, std::span<const ObrotRecord> obroty, std::vector<OdpisRecord>& odpisy,
                ProgramState& st);

}  // namespace irv
