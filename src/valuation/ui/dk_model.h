// The rows of the monthly run's working list DK for its grid: 14 read-only columns, amounts
// and the rate right-aligned. The rows are given whole, or counted and read one by one when the
// grid first shows them (the list keeps only its compact rows); a row read is kept, so the grid
// shows what it read even when the card changes afterwards.
#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <vector>

#include "valuation/monthly_run.h"

namespace irv {

class DkModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    kPozycja,
    kNazwa,
    kKrst,
    kProducent,
    kOpis,
    kNumer,
    kDzial,
    kKonto,
    kRokProd,
    kUmorz,
    kUmorzNk,
    kKat1,
    kKat2,
    kProc,
    kColumnCount
  };

  explicit DkModel(QObject* parent = nullptr);

  // Reads row `i` of the list (its texts from the card).
  using RowSource = std::function<DkRow(std::size_t i)>;

  void set_rows(std::vector<DkRow> rows);
  void set_rows(std::size_t count, RowSource source);
  // REQUIRES: 0 <= i < rowCount().
  const DkRow& row(int i) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  mutable std::vector<std::unique_ptr<DkRow>> rows_;  // null: not read yet
  RowSource source_;
};

}  // namespace irv
