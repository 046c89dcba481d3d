// The size a window opens at: what it asks for, within the screen's free area less its frame,
// never below what its layout needs; and the window placed inside that area.
#include "ui/window_size.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace irv {
namespace {

TEST(WindowSize, WantedWithinTheFreeAreaNeverBelowTheMinimum) {
  const QSize f = ui::kFrameAllowance;
  struct Case {
    const char* what;
    QSize wanted, minimum;
    QRect available;
    QSize opens;
  } cases[] = {
      {"room enough", {1280, 860}, {900, 600}, {0, 0, 1920, 1040}, {1280, 860}},
      {"laptop with a task bar", {1280, 860}, {900, 600}, {0, 0, 1366, 728}, QSize(1280, 728) - QSize(0, f.height())},
      {"narrow and low", {1280, 860}, {900, 600}, {0, 0, 1024, 600}, {1024 - f.width(), 600}},
      {"smaller than the layout", {1280, 860}, {900, 600}, {0, 0, 800, 500}, {900, 600}},
      {"no screen known", {1280, 860}, {900, 600}, {}, {1280, 860}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::opening_size(c.wanted, c.minimum, c.available), c.opens) << c.what;
  }
}

TEST(WindowSize, TheWindowIsPlacedInsideTheFreeArea) {
  QWidget w;
  auto* lay = new QVBoxLayout(&w);
  lay->addWidget(new QLabel(QStringLiteral("Ewidencja")));
  const QRect area(100, 30, 1366, 728);  // a second screen, its task bar on top
  ui::open_within(&w, QSize(1280, 860), area);
  EXPECT_EQ(w.height(), 728 - ui::kFrameAllowance.height());
  EXPECT_TRUE(area.contains(QRect(w.pos(), w.size() + ui::kFrameAllowance)));
}

}  // namespace
}  // namespace irv
