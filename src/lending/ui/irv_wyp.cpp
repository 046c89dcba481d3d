#include "lending/ui/irv_wyp.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/schema.h"
#include "lending/lending.h"
#include "lending/ui/lending_models.h"
#include "ui/grids.h"

namespace irv {

IrvWyp::IrvWyp(data::TableAccess& ta, QWidget* parent) : QDialog(parent), ta_(ta) {
  setWindowTitle(QStringLiteral("Wypożyczalnia"));
  setModal(false);
  model_ = new WypModel(this);
  view_ = make_grid(this, model_);
  view_->horizontalHeader()->setStretchLastSection(true);
  end_ = new QPushButton(QStringLiteral("Koniec"), this);
  end_->setAutoDefault(false);
  connect(end_, &QPushButton::clicked, this, &QDialog::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(end_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_, 1);
  layout->addLayout(buttons);
  resize(1100, 560);
  build_grid();
}

void IrvWyp::build_grid() {
  std::vector<lending::LendingRow> rows;
  // A failed read has gone to the error handler, which has told the user: the list shows what was read.
  if (data::DbfTable* wpl = ta_.table(data::wyp_lista::kAlias)) lending::lending_rows(*wpl, rows, &ta_).ignore();
  model_->set_rows(std::move(rows));
  view_->resizeColumnsToContents();
  // Standing on the first row without selecting it, so that its yellow stays visible.
  if (model_->rowCount() > 0)
    view_->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
  view_->scrollToTop();
}

bool IrvWyp::event(QEvent* e) {
  // A refresh goes back to the first row, so the user's place is lost when they return to the
  // window.
  if (e->type() == QEvent::WindowActivate) build_grid();
  return QDialog::event(e);
}

IrvWyp* irv_wyp(data::TableAccess& ta, QWidget* parent, IrvWyp* open) {
  if (open != nullptr) {
    open->raise();
    open->activateWindow();
    return open;
  }
  auto* w = new IrvWyp(ta, parent);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  return w;
}

}  // namespace irv
