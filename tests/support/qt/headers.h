// Checks that the headers of a grid read whole when the window opens.

// Each column is at least as wide as its header's text.
#pragma once

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

#include <gtest/gtest.h>

namespace irv::test {

inline void expect_headers_fit(const QTableView* grid) {
  const QHeaderView* h = grid->horizontalHeader();
  for (int i = 0; i < h->count(); ++i) {
    EXPECT_GE(grid->columnWidth(i), h->sectionSizeHint(i))
        << "column " << i << " \"" << grid->model()->headerData(i, Qt::Horizontal).toString().toStdString() << "\"";
  }
}

// Checks that every column of the grid, header and all, stands whole inside its view as the window
// has laid it out (nothing pushed past the right edge at the window's size).
inline void expect_headers_visible(const QTableView* grid) {
  const QHeaderView* h = grid->horizontalHeader();
  for (int i = 0; i < h->count(); ++i) {
    EXPECT_LE(grid->columnViewportPosition(i) + std::max(grid->columnWidth(i), h->sectionSizeHint(i)),
              grid->viewport()->width())
        << "column " << i << " \"" << grid->model()->headerData(i, Qt::Horizontal).toString().toStdString() << "\"";
  }
}

}  // namespace irv::test
