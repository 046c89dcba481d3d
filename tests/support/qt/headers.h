// Checks that each column of a grid is at least as wide as its header's text, so that a header
// reads whole when the window opens.
#pragma once

#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

namespace irv::test {

inline void expect_headers_fit(const QTableView* grid) {
  const QHeaderView* h = grid->horizontalHeader();
  for (int i = 0; i < h->count(); ++i) {
    EXPECT_GE(grid->columnWidth(i), h->sectionSizeHint(i))
        << "column " << i << " \"" << grid->model()->headerData(i, Qt::Horizontal).toString().toStdString() << "\"";
  }
}

}  // namespace irv::test
