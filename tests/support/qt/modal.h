// Acting on a modal window that a call under test opens and runs itself (exec).
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace irv::test {

// Acts on the next modal window of type T once it is up. A window that never comes, or one the
// action leaves open, is a failure; the window is then closed so the test goes on.
template <class T>
void when_modal(std::function<void(T&)> act, int tries = 300) {
  QTimer::singleShot(tries == 300 ? 0 : 10, [act = std::move(act), tries]() mutable {
    QWidget* top = QApplication::activeModalWidget();
    T* w = qobject_cast<T*>(top);
    if (w == nullptr) {
      if (tries > 0) return when_modal<T>(std::move(act), tries - 1);
      ADD_FAILURE() << "window " << T::staticMetaObject.className() << " did not open";
      if (top != nullptr) top->close();
      return;
    }
    act(*w);
    if (w->isVisible()) {
      ADD_FAILURE() << "window " << T::staticMetaObject.className() << " left open";
      w->reject();
    }
  });
}

}  // namespace irv::test
