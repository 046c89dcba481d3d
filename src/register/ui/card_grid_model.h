// The card grid of the main register window: every live card of BAZA in the order of one of its
// tags, read through that tag on demand. Only the row count and a window of rows around the ones
// the view asks for are held; a row is found by skipping in the tag from the nearest row already
// read, so that a register of a hundred thousand cards opens and scrolls without being loaded.
// BAZA's own order and current card are left as they were after every read.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "common/program_state.h"
#include "data/table_access.h"
#include "valuation/card_table.h"

namespace irv {

class CardGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // REQUIRES: BAZA open under its alias (or the model shows no rows).
  CardGridModel(data::TableAccess& ta, const ProgramState& st, QObject* parent = nullptr);

  // Counts the cards again and drops every row read (other stations' changes become visible).
  void refresh();
  // The tag the rows follow (1..6); refreshes.
  void set_order(int tag);
  int order() const { return order_; }

  // The record number of a row; 0 when there is no such row.
  std::uint32_t recno_at(int row) const;
  // The row of a record in the current order; -1 when it is not a live card.
  int row_of(std::uint32_t recno) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

  // How many window reads were made since construction (for tests of the on-demand reading).
  int window_reads() const { return window_reads_; }
  static constexpr int kWindow = 96;

 private:
  struct Row {
    std::uint32_t recno = 0;
    QStringList cells;
    QColor background;
  };
  int count_cards() const;
  // Makes the window hold `row`; false when the row cannot be read.
  bool ensure(int row) const;
  const Row* cached(int row) const;

  data::TableAccess& ta_;
  mutable CardReader reader_;  // one binding of BAZA's layout for every row read
  const ProgramState& st_;
  int order_ = 1;
  int count_ = 0;
  mutable int first_ = 0;             // the row of window_[0]
  mutable std::vector<Row> window_;
  mutable int window_reads_ = 0;
};

}  // namespace irv
