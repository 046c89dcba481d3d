// Keyboard checks for the screen tests: Tab walks the fields in reading order, Enter presses the
// window's default button, Esc closes the window or is refused, as each window's design says.
//
// Reading order, as a user reads a form: top to bottom, left to right. It is worked out on the
// shown window from the geometry of its focusable widgets, box by box: the children of a widget
// (a group box, a panel, a button box) are read together, at the place of their box. Within a box
// its parts are split into rows wherever a horizontal line crosses none of them; parts of one row
// may stand a few pixels higher or lower than each other (a check box beside an entry). Where no
// such line exists, something tall (a list) stands beside the rest: one vertical line next to the
// tallest part cuts it off, and each side is read again the same way (so fields beside a list are
// read by their rows, then the list). Parts that no line separates are read by their top, then
// their left edge.
#pragma once

#include <QAbstractButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

#include <gtest/gtest.h>

namespace irv::test {

// The widgets Tab reaches in `window` (visible, enabled, taking focus by Tab, no focus proxy), in
// the window's focus chain order, starting at the first of them in reading order.
std::vector<QWidget*> tab_order(QWidget* window);

// The same widgets in reading order.
std::vector<QWidget*> reading_order(QWidget* window);

// How a widget is named in a failure: its object name, caption, the label it is the buddy of, or
// its class and position, always with its class.
QString widget_name(QWidget* w);

// Success when Tab walks `window` in reading order; otherwise names the first widget out of
// place and shows both orders. REQUIRES: the window is shown.
::testing::AssertionResult tab_order_follows_reading_order(QWidget* window);

// Gives `field` the keyboard focus (activating its window), presses `key` as the keyboard does
// (through the window system, so shortcuts and event filters see it) and returns the widget that
// has the focus afterwards (nullptr when none, e.g. the window closed).
QWidget* press_key_in(QWidget* field, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Success when Enter pressed in `field` clicks `button` once and no other button of the window.
// A button whose click opens a modal window needs that window answered first (when_modal).
::testing::AssertionResult enter_clicks(QWidget* field, QAbstractButton* button);

// Success when Esc pressed in the window's focused widget (or `field`, when given) closes it.
::testing::AssertionResult escape_closes(QWidget* window, QWidget* field = nullptr);

// Success when Esc pressed there leaves the window open.
::testing::AssertionResult escape_is_refused(QWidget* window, QWidget* field = nullptr);

}  // namespace irv::test
