// The keyboard of a window: Enter in a form as the design's typed fields want it (Enter confirms
// the field and moves on, as Tab does, and Enter on a button presses it, so that a window is never
// closed or saved by an Enter meant for one field), and the Tab chain set in one list.
#pragma once

#include <initializer_list>

class QWidget;

namespace irv::ui {

// Makes Enter move on in `window`'s entry fields (line edits, date and number fields, check
// boxes, lists that are not dropped down) and press the push button that has the focus. Fields
// whose Enter does something of its own are left out by listing them in `except` (a command
// field that runs its command on Enter). The filter belongs to the window.
void enter_moves_on(QWidget* window, std::initializer_list<QWidget*> except = {});

// Makes Tab walk `widgets` in the order given (the rest of the window's chain after them).
void set_tab_chain(std::initializer_list<QWidget*> widgets);

}  // namespace irv::ui
