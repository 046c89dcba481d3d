// The grids of every window: a read-only table view over a model, one whole row selected at a
// time, rows 20 pixels high without row numbers.
#pragma once

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace irv {

QTableView* make_grid(QWidget* parent, QAbstractItemModel* model);
// Widens every column narrower than its header's text, so that each header reads whole at the
// window's opening size; call it once the window has set its own widths.
void fit_headers(QTableView* grid);

}  // namespace irv
