// The lending list `irv_wyp` ("Wypożyczalnia"), opened from the main window's button: every
// lending record, newest issue first, read-only, with the assets still out in yellow, and
// "Koniec". Not modal: the user may keep it open beside the register; it is read again whenever
// it becomes active.
#pragma once

#include <QDialog>

#include "data/table_access.h"

class QPushButton;
class QTableView;

namespace irv {

class WypModel;

class IrvWyp : public QDialog {
  Q_OBJECT
 public:
  // REQUIRES: WYP_LISTA open under WPL (open_all); `ta` outlives the window.
  explicit IrvWyp(data::TableAccess& ta, QWidget* parent = nullptr);

  // The named operation: the list read again, standing on its first row.
  void build_grid();

  WypModel* model() const { return model_; }
  QTableView* view() const { return view_; }
  QPushButton* end_button() const { return end_; }

 protected:
  bool event(QEvent* e) override;

 private:
  data::TableAccess& ta_;
  WypModel* model_;
  QTableView* view_;
  QPushButton* end_;
};

// Shows the list, not modal, over `parent`; it deletes itself when closed. `open`: the window the
// caller keeps from an earlier call (a QPointer), brought forward instead of a second one.
IrvWyp* irv_wyp(data::TableAccess& ta, QWidget* parent = nullptr, IrvWyp* open = nullptr);

}  // namespace irv
