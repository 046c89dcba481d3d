// The checks an accountant expects around the documents: an operation date outside the working
// month (and what then becomes of the card), negative values typed, and a document of a closed
// year kept in the history. The first two are questions the user answers; the last is a refusal.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/date.h"
#include "common/money.h"
#include "common/program_state.h"
#include "documents/history.h"
#include "documents/numbering.h"

namespace irv {

inline constexpr const char* kTitleOutsideMonth = "Data spoza miesiąca ewidencji...";
inline constexpr const char* kTitleNegative = "Wartości ujemne...";

// Where an operation date lies against the working month `mm_miesiac`/`mm_rok`. The one place that
// decides it, for the warnings and for the ZW's effect on the card alike.
enum class DocMonth { earlier, working, later };
DocMonth document_month(Date d, int mm_miesiac, int mm_rok);

// The question asked before a ZW, WZ or BO dated `d` outside the working month is registered: the
// date, the working month and what the document will do to the card. Empty when `d` lies in the
// working month (or is empty) and for an acceptance.
std::string outside_month_question(DocKind kind, Date d, int mm_miesiac, int mm_rok);

// The question asked before a new card is accepted when its operation date lies outside the
// working month or its start of depreciation `start_um` before it: the month the card enters the
// register from, the first month a write-off is computed for (a card is computed once both its
// start of depreciation and the month of its invoice date `z_dnia` are reached) and, when the start
// of depreciation lies before the working month, that the months in between are never computed.
// Empty when the operation date lies in the working month and the start is not before it.
std::string acceptance_month_question(Date data_operacji, Date start_um, Date z_dnia, int mm_miesiac, int mm_rok);

// The negative amounts among `values`, one line "caption: amount" each; empty when none is below 0.
std::string negative_lines(const std::vector<std::pair<std::string, Money>>& values);
// The question naming the negative values (`lines` as negative_lines gives them) and asking whether
// to go on with `what` ("Zarejestrować dokument", "Zapisać środek trwały").
std::string negative_question(const std::string& lines, const std::string& what);

// Whether the year `rok` is closed: every year before the working year once the working year is
// opened; while it is not (January after December's registration), every year before the previous.
bool year_closed(int rok, const ProgramState& st);

// Why the document `op` may not be deleted from the card's history: the message naming it when it
// belongs to a closed year; empty when it may.
std::string history_delete_refusal(const OperationRecord& op, const ProgramState& st);

}  // namespace irv
