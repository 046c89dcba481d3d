// The window dok_kbo: the opening-balance correction BO of a card, opened by "Korekta BO" of its
// card window; modal, a DocWindow.
#pragma once

#include <cstdint>

#include "documents/ui/doc_window.h"

namespace irv {

// True when the document was registered.
inline bool dok_kbo(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, std::uint32_t rekord,
                    QWidget* parent = nullptr, report::PrintOptions print = {{}, false}) {
  return open_doc_window(ta, st, prompts, clock, DocKind::bo, rekord, parent, std::move(print));
}

}  // namespace irv
