// What a document screen (ZW, WZ, BO) holds while it is open, without a display: the card as it
// was read when the screen opened, its record number and the values "Było" computed once then;
// the checks of what the user typed; and the registration through the document services with
// the tables the station has open, whose failures reach the one error handler.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/date.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "common/status.h"
#include "data/table_access.h"
#include "documents/history.h"
#include "documents/numbering.h"  // DocKind: the screens are those of ZW, WZ and BO
#include "documents/operations.h"
#include "valuation/card.h"

namespace irv {

struct DocumentForm {
  DocKind doc = DocKind::zw;
  std::uint32_t rekord = 0;
  Card shown;
  // ZW and WZ: wart_ew, wart_ew2, wart_ew3, um_ak, um_ak3 under the fixed period (WZ shows the
  // first two and um_ak). BO: each opening-balance field plus its correction in force.
  FiveAmounts before;
};

// The values "Było" of the document for the card.
FiveAmounts before_values(DocKind doc, const Card& c, const ProgramState& st);

// The captions of the document's five rows, in FiveAmounts order; nullptr for a row it does not
// have (WZ shows the gross and depreciable value and the write-offs).
std::array<const char*, 5> row_captions(DocKind doc);

// Reads the card of record `rekord` (BAZA's current record when 0) and computes the values
// "Było". False when there is no such card (BAZA at its end, the record deleted).
bool open_document_form(data::TableAccess& ta, const ProgramState& st, DocKind doc, std::uint32_t rekord,
                        DocumentForm& out);

inline constexpr const char* kMsgBadOperationDate = "Niepoprawna data operacji: ";
// The operation date as typed ("2024.05.20"): nothing and the message to show when it is empty
// (kMsgNoOperationDate) or no calendar date (kMsgBadOperationDate followed by the text).
std::optional<Date> operation_date(std::string_view typed, std::string& message);

// The questions before "Zarejestruj", each with "Nie" as its default: the negative values "Ma być"
// among `typed` (ZW, BO), then an operation date `data` outside the working month of `st`, saying
// what the document will do to the card. True when there was nothing to ask or every question
// was answered "Tak"; false at the first "Nie" (nothing is then to be registered).
bool confirm_document(Prompts& prompts, const DocumentForm& f, const FiveAmounts& typed, Date data,
                      const ProgramState& st);

// Registers the document: draws its number, appends its OBROTY record and changes the card
// (operations.h), with BAZA and OBROTY as the station has them open, the computer's date of
// `clock` and the logged-in user of `st`; the tables' failures go to the error handler through
// the access layer (the status then comes back handed over). `typed` holds the five values
// "Ma być" (WZ: unused). Otherwise the failing status's detail is the message to show.
Status register_document_form(data::TableAccess& ta, ProgramState& st, const Clock& clock, const DocumentForm& f,
                              const FiveAmounts& typed, Date data, const std::string& podstawa, OperationRecord& out);

}  // namespace irv
