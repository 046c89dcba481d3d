// The window dok_zw: the value change ZW of a card, opened by "Zmiana wartości - ZW" of the main
// window on the card it shows; modal, a DocWindow.
#pragma once

#include <cstdint>

#include "documents/ui/doc_window.h"

namespace irv {

// The card of BAZA's record `rekord`, whatever record BAZA stands on: a card window moves it. True
// when the document was registered.
inline bool dok_zw(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, std::uint32_t rekord,
                   QWidget* parent = nullptr, report::PrintOptions print = {{}, false}) {
  return open_doc_window(ta, st, prompts, clock, DocKind::zw, rekord, parent, std::move(print));
}

}  // namespace irv
