// The Qt model of the main register window's card grid: adapts reg::CardGrid (the counting and
// the windowed reading through BAZA's tag) to the view, with the rows' colours and alignment.
#pragma once

#include <QAbstractTableModel>

#include <cstdint>

#include "common/program_state.h"
#include "data/table_access.h"
#include "register/card_grid.h"

namespace irv {

class CardGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // REQUIRES: BAZA open under its alias (or the model shows no rows).
  CardGridModel(data::TableAccess& ta, const ProgramState& st, QObject* parent = nullptr);

  // Counts the cards again and drops every row read (other stations' changes become visible).
  void refresh();
  // The tag the rows follow; refreshes.
  void set_order(int tag);
  int order() const { return grid_.order(); }

  // The record number of a row; 0 when there is no such row.
  std::uint32_t recno_at(int row) const { return grid_.recno_at(row); }
  // The row of a record in the current order; -1 when it is not a live card.
  int row_of(std::uint32_t recno) const { return grid_.row_of(recno); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

  // How many window reads were made since construction (for tests of the on-demand reading).
  int window_reads() const { return grid_.window_reads(); }
  static constexpr int kWindow = reg::CardGrid::kWindow;

 private:
  // Reading rows moves no row the view sees: the grid is the model's cache.
  mutable reg::CardGrid grid_;
};

}  // namespace irv
