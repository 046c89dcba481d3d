// The rows of the monthly run's working list DK for its grid: 14 read-only columns, amounts
// and the rate right-aligned. The model keeps its own copy of the rows, so the list may be
// recomputed or reordered and shown again with set_rows.
#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "valuation/monthly_run.h"

namespace irv {

class DkModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    kPozycja, kNazwa, kKrst, kProducent, kOpis, kNumer, kDzial, kKonto, kRokProd, kUmorz,
    kUmorzNk, kKat1, kKat2, kProc, kColumnCount
  };

  explicit DkModel(QObject* parent = nullptr);

  void set_rows(std::vector<DkRow> rows);
  const DkRow& row(int i) const { return rows_[static_cast<std::size_t>(i)]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  std::vector<DkRow> rows_;
};

}  // namespace irv
