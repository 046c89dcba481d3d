#include "ui/grids.h"

#include <QHeaderView>
#include <QTableView>

namespace irv {

QTableView* make_grid(QWidget* parent, QAbstractItemModel* model) {
  auto* v = new QTableView(parent);
  v->setModel(model);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->verticalHeader()->setDefaultSectionSize(20);
  v->verticalHeader()->hide();
  return v;
}

}  // namespace irv
