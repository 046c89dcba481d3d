/*
 * Builds table views with one common look and widens columns too narrow for their headers.
 */
#include "ui/grids.h"

#include <QHeaderView>
#include <QTableView>

namespace irv {

QTableView* make_grid(QWidget* parent, QAbstractItemModel* model) {
  auto* v = new QTableView(parent);
  // The view does not take ownership of the model, which needs an owner of its own.
  v->setModel(model);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->verticalHeader()->setDefaultSectionSize(20);
  v->verticalHeader()->hide();
  return v;
}

void fit_headers(QTableView* grid) {
  QHeaderView* h = grid->horizontalHeader();
  for (int i = 0; i < h->count(); ++i) {
    const int wanted = h->sectionSizeHint(i);
    // A column of 40 whose header needs 62 becomes 62; one of 90 stays.
    if (grid->columnWidth(i) < wanted) grid->setColumnWidth(i, wanted);
  }
}

}  // namespace irv
