/*
 * Fits a top-level window into the screen area its caller passes in and centres it there. One size
 * calculation serves both the resize and the placement, and both count in the frame allowance.
 */
#include "ui/window_size.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace irv::ui {

QSize opening_size(QSize wanted, QSize minimum, const QRect& available) {
  if (!available.isValid()) return wanted.expandedTo(minimum);
  const QSize room = available.size() - kFrameAllowance;
  // The minimum comes last, so it wins: 1366x728 free leaves 1350x688, and a minimum of 800x700
  // turns that into 1350x700.
  return wanted.boundedTo(room).expandedTo(minimum);
}

QRect available_area(const QWidget* window) {
  const QScreen* screen = window != nullptr ? window->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

void open_within(QWidget* window, QSize wanted, const QRect& available) {
  const QSize size = opening_size(wanted, window->minimumSizeHint(), available);
  window->resize(size);
  // Centred in the free area; a window larger than it keeps its top left corner on the screen.
  const QSize outer = size + kFrameAllowance;
  const int x = available.left() + std::max(0, (available.width() - outer.width()) / 2);
  const int y = available.top() + std::max(0, (available.height() - outer.height()) / 2);
  window->move(x, y);
}

}  // namespace irv::ui
