// The size and place a top-level window opens at: what it asks for, bounded by the free area of
// the screen it opens on (a laptop's 1366x768 with a task bar), never below what its layout needs.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace irv::ui {

// Room the window system's frame and title bar take around a window's contents, which it cannot
// tell before the window is shown.
inline constexpr QSize kFrameAllowance{16, 40};

// The contents' size: `wanted` bounded by `available` less the frame (when a screen is known),
// but not below `minimum`.
QSize opening_size(QSize wanted, QSize minimum, const QRect& available);

// The free area of the screen `window` opens on (the primary screen when it has none yet).
QRect available_area(const QWidget* window);

// Resizes `window` to its opening size within `available` and moves it there, frame and all, as
// far as it fits.
void open_within(QWidget* window, QSize wanted, const QRect& available);

}  // namespace irv::ui
