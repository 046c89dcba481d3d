// The window dok_wz: the withdrawal WZ of BAZA's current card, opened by "Wycofanie środka - WZ"
// of the main window; modal, a DocWindow.
#pragma once

#include <cstdint>

#include "documents/ui/doc_window.h"

namespace irv {

// True when the document was registered.
inline bool dok_wz(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock,
                    QWidget* parent = nullptr, report::PrintOptions print = {{}, false}) {
  return open_doc_window(ta, st, prompts, clock, DocScreen::wz, 0, parent, std::move(print));
}

}  // namespace irv
