/*
 * Compares the order in which Tab walks a window with the order in which its layout is read, and
 * checks what Enter and Esc do there. The reading order comes from geometry: the widgets Tab stops
 * on become a tree of parts following the parent-child structure, which is flattened by cutting it
 * into rows and columns. The Tab order comes from Qt's focus chain, passed through the same filter
 * and turned to begin at the same widget, so the two lists compare element by element. The key
 * checks send key clicks to the window itself, so it has to be shown and able to become active.
 */
#include "support/qt/keyboard_checks.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <set>

namespace irv::test {
namespace {

// Pixels by which neighbouring parts may overlap and still be read as separate rows (or
// columns): layouts without spacing, frames drawn over each other.
constexpr int kOverlap = 3;

// Both orders use this one filter, so they list widgets by the same rule. A widget with a focus
// proxy is left out because its focus goes to the proxy, which is judged on its own.
bool tab_reaches(QWidget* w, QWidget* window) {
  return w->window() == window && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->focusProxy() == nullptr &&
         w->isVisibleTo(window) && w->isEnabled();
}

// Positions are relative to each widget's own parent; mapping them to the window makes parts of
// different boxes comparable.
QRect rect_in(QWidget* w, QWidget* window) { return {w->mapTo(window, QPoint(0, 0)), w->size()}; }

// One part of a box: a focusable widget, or a child widget holding some, read as one block.
struct Part {
  QWidget* widget = nullptr;
  QRect rect;
  bool reached = false;  // Tab stops on the widget itself
  std::vector<Part> inside;
};

// isAncestorOf() is false for the widget itself, so a plain field holds nothing and is not
// descended into.
bool holds_any(QWidget* w, const std::set<QWidget*>& reached) {
  return std::any_of(reached.begin(), reached.end(), [w](QWidget* r) { return w->isAncestorOf(r); });
}

// Children that are neither reached nor hold a reached widget are dropped, so labels and empty
// frames do not affect the cuts. A widget can be both a stop and a box, and then keeps its own
// contents in inside.
std::vector<Part> parts_of(QWidget* box, QWidget* window, const std::set<QWidget*>& reached) {
  std::vector<Part> parts;
  for (QObject* o : box->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    // Dialogs parented to a widget are among its children too, but are windows of their own.
    if (c == nullptr || c->window() != window || !c->isVisibleTo(window)) continue;
    Part p;
    p.widget = c;
    p.rect = rect_in(c, window);
    p.reached = reached.count(c) > 0;
    if (holds_any(c, reached)) p.inside = parts_of(c, window, reached);
    if (p.reached || !p.inside.empty()) parts.push_back(std::move(p));
  }
  return parts;
}

// Splits parts into bands along one axis wherever a line crosses none of them.
std::vector<std::vector<Part>> bands(std::vector<Part> parts, bool vertical) {
  auto start = [vertical](const Part& p) { return vertical ? p.rect.y() : p.rect.x(); };
  auto extent = [vertical](const Part& p) { return vertical ? p.rect.height() : p.rect.width(); };
  // Never more than a quarter is taken off each side, so small parts keep at least half their
  // extent: 20 pixels lose 3 a side, 8 lose 2.
  auto shrink = [&](const Part& p) { return std::min(kOverlap, extent(p) / 4); };
  std::stable_sort(parts.begin(), parts.end(), [&](const Part& a, const Part& b) { return start(a) < start(b); });
  std::vector<std::vector<Part>> out;
  int end = 0;
  for (Part& p : parts) {
    // With heights of 20, a part at y 0 counts as 3 to 17. One at y 15 begins at 18 and opens a
    // new band; one at y 10 begins at 13 and joins the first.
    const int s = start(p) + shrink(p);
    const int e = start(p) + extent(p) - shrink(p);
    if (out.empty() || s >= end) {
      out.emplace_back();
      end = e;
    } else {
      // A tall part may end below those sorted after it, so the band keeps its furthest end.
      end = std::max(end, e);
    }
    out.back().push_back(std::move(p));
  }
  return out;
}

void read(std::vector<Part> parts, std::vector<QWidget*>& out);

// A widget that is itself a stop comes before whatever it holds.
void read_part(Part& p, std::vector<QWidget*>& out) {
  if (p.reached) out.push_back(p.widget);
  read(std::move(p.inside), out);
}

// Rows are tried first, then a vertical cut, then plain position. Each split hands on non-empty
// groups smaller than the input, so the recursion ends. bands() gets a copy, which leaves parts
// whole for the next attempt.
void read(std::vector<Part> parts, std::vector<QWidget*>& out) {
  if (parts.size() <= 1) {
    for (Part& p : parts) read_part(p, out);
    return;
  }
  auto rows = bands(parts, true);
  if (rows.size() > 1) {
    for (auto& row : rows) read(std::move(row), out);
    return;
  }
  // No row spans the whole box: something tall stands beside the rest. Cut it off with one
  // vertical line next to it, so that what stands beside it is read by rows again.
  auto columns = bands(parts, false);
  if (columns.size() > 1) {
    size_t tallest = 0;
    int height = -1;
    for (size_t i = 0; i < columns.size(); ++i)
      for (const Part& p : columns[i])
        if (p.rect.height() > height) height = p.rect.height(), tallest = i;
    // The cut falls before the tallest column, or after it when it is the first, so neither side
    // is empty. Of three columns with the tallest last, the first two are read together, then the
    // tall one.
    const size_t cut = tallest > 0 ? tallest : 1;
    std::vector<Part> left, right;
    for (size_t i = 0; i < columns.size(); ++i)
      for (Part& p : columns[i]) (i < cut ? left : right).push_back(std::move(p));
    read(std::move(left), out);
    read(std::move(right), out);
    return;
  }
  // The parts overlap along both axes and no line separates them: top edge first, then left edge.
  std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
    return a.rect.y() != b.rect.y() ? a.rect.y() < b.rect.y() : a.rect.x() < b.rect.x();
  });
  for (Part& p : parts) read_part(p, out);
}

// Pending layout requests are delivered first, so that the rectangles read afterwards are current.
void settle(QWidget* window) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (window->layout() != nullptr) window->layout()->activate();
}

QString names(const std::vector<QWidget*>& ws) {
  QStringList l;
  for (QWidget* w : ws) l << widget_name(w);
  return l.join(QStringLiteral(", "));
}

QWidget* key_target(QWidget* window, QWidget* field) {
  if (field != nullptr) return field;
  QWidget* f = QApplication::focusWidget();
  return f != nullptr && f->window() == window ? f : window;
}

}  // namespace

// Tries the object name, the button's text, the label whose buddy is the widget or an ancestor of
// it, and last the position with the nearest titled group box.
QString widget_name(QWidget* w) {
  const QString cls = QString::fromLatin1(w->metaObject()->className());
  QString name = w->objectName();
  if (name.isEmpty()) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) name = b->text().remove(QLatin1Char('&'));
  }
  if (name.isEmpty()) {
    for (QLabel* l : w->window()->findChildren<QLabel*>()) {
      QWidget* buddy = l->buddy();
      if (buddy != nullptr && (buddy == w || buddy->isAncestorOf(w))) {
        name = l->text().remove(QLatin1Char('&')).trimmed();
        break;
      }
    }
  }
  if (name.isEmpty()) {
    const QRect r = rect_in(w, w->window());
    name = QStringLiteral("at %1,%2").arg(r.x()).arg(r.y());
    for (QWidget* p = w->parentWidget(); p != nullptr && p != w->window(); p = p->parentWidget()) {
      if (auto* g = qobject_cast<QGroupBox*>(p); g != nullptr && !g->title().isEmpty()) {
        name += QStringLiteral(" in \"%1\"").arg(g->title());
        break;
      }
    }
  }
  return QStringLiteral("'%1' (%2)").arg(name, cls);
}

std::vector<QWidget*> reading_order(QWidget* window) {
  settle(window);
  std::set<QWidget*> reached;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (tab_reaches(w, window)) reached.insert(w);
  std::vector<QWidget*> out;
  read(parts_of(window, window, reached), out);
  return out;
}

std::vector<QWidget*> tab_order(QWidget* window) {
  std::vector<QWidget*> chain;
  // The focus chain is a ring, so coming back to the window ends the walk; meeting a collected
  // widget again ends it too.
  for (QWidget* w = window->nextInFocusChain(); w != nullptr && w != window; w = w->nextInFocusChain()) {
    if (std::find(chain.begin(), chain.end(), w) != chain.end()) break;
    if (tab_reaches(w, window)) chain.push_back(w);
  }
  const std::vector<QWidget*> reading = reading_order(window);
  if (!reading.empty()) {
    // Only the cyclic order matters: a chain C, A, B with A read first becomes A, B, C.
    auto first = std::find(chain.begin(), chain.end(), reading.front());
    if (first != chain.end()) std::rotate(chain.begin(), first, chain.end());
  }
  return chain;
}

::testing::AssertionResult tab_order_follows_reading_order(QWidget* window) {
  if (!window->isVisible()) return ::testing::AssertionFailure() << "the window is not shown";
  const std::vector<QWidget*> reading = reading_order(window);
  const std::vector<QWidget*> tab = tab_order(window);
  if (tab == reading) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  size_t i = 0;
  while (i < tab.size() && i < reading.size() && tab[i] == reading[i]) ++i;
  // Without a common start, or when one list ends first, there is no pair of steps to name. For
  // reading A, B, C and Tab A, C, B, i is 1 and the message names A, C and the expected B.
  if (i == 0 || i >= tab.size() || i >= reading.size())
    failure << "Tab reaches other widgets than the window shows";
  else
    failure << "Tab goes from " << widget_name(tab[i - 1]).toStdString() << " to " << widget_name(tab[i]).toStdString()
            << ", but " << widget_name(reading[i]).toStdString() << " comes next in reading order";
  return failure << "\n  reading order: " << names(reading).toStdString()
                 << "\n  Tab order:     " << names(tab).toStdString();
}

// The window is activated before the field is focused, since hasFocus() needs an active window.
// Returns the widget focused after the key's events have run, which may be null.
QWidget* press_key_in(QWidget* field, int key, Qt::KeyboardModifiers modifiers) {
  QPointer<QWidget> window = field->window();
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) ADD_FAILURE() << "the window did not become active";
  field->setFocus(Qt::OtherFocusReason);
  if (!field->hasFocus()) ADD_FAILURE() << widget_name(field).toStdString() << " does not take the focus";
  QPointer<QWindow> handle = window->windowHandle();
  QTest::keyClick(handle, static_cast<Qt::Key>(key), modifiers);
  QCoreApplication::processEvents();
  return QApplication::focusWidget();
}

::testing::AssertionResult enter_clicks(QWidget* field, QAbstractButton* button) {
  struct Watched {
    QString name;
    std::unique_ptr<QSignalSpy> spy;
  };
  // Buttons are named before the key is sent, because a click may close the window and destroy
  // them.
  std::vector<Watched> watched;
  QSignalSpy target(button, &QAbstractButton::clicked);
  for (QAbstractButton* b : field->window()->findChildren<QAbstractButton*>())
    if (b != button) watched.push_back({widget_name(b), std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked)});
  const QString wanted = widget_name(button);
  press_key_in(field, Qt::Key_Return);
  auto failure = ::testing::AssertionFailure();
  bool failed = false;
  // Exactly one click passes; neither none nor a repeated one does.
  if (target.count() != 1) {
    failure << "Enter in " << widget_name(field).toStdString() << " clicked " << wanted.toStdString() << " "
            << target.count() << " times";
    failed = true;
  }
  for (const Watched& w : watched) {
    if (w.spy->count() == 0) continue;
    failure << (failed ? "; " : "") << "Enter clicked " << w.name.toStdString();
    failed = true;
  }
  return failed ? failure : ::testing::AssertionSuccess();
}

::testing::AssertionResult escape_closes(QWidget* window, QWidget* field) {
  // The guarded pointer turns null if closing deletes the window, so both a deleted and a hidden
  // window count as closed. The name is taken while the window still exists.
  QPointer<QWidget> w = window;
  const QString name = widget_name(window);
  press_key_in(key_target(window, field), Qt::Key_Escape);
  if (w.isNull() || !w->isVisible()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "Esc left " << name.toStdString() << " open";
}

::testing::AssertionResult escape_is_refused(QWidget* window, QWidget* field) {
  QPointer<QWidget> w = window;
  const QString name = widget_name(window);
  press_key_in(key_target(window, field), Qt::Key_Escape);
  // The window must both still exist and still be visible.
  if (!w.isNull() && w->isVisible()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "Esc closed " << name.toStdString();
}

}  // namespace irv::test
