// The window dok_zw: the value change ZW of BAZA's current card, opened by "Zmiana wartości - ZW"
// of the main window; modal, a DocWindow.
#pragma once

#include <cstdint>

#include "documents/ui/doc_window.h"

namespace irv {

// True when the document was registered.
inline bool dok_zw(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock,
                    QWidget* parent = nullptr, report::PrintOptions print = {{}, false}) {
  return open_doc_window(ta, st, prompts, clock, DocScreen::zw, 0, parent, std::move(print));
}

}  // namespace irv
