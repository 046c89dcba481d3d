// A read-only table model over rows of texts that a service has prepared (a dictionary, a card's
// history, its write-offs): headers, per-column alignment, an optional colour per row, and one
// number per row that the screen uses to find the record again.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace irv {

class RowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Row {
    QStringList cells;
    std::uint32_t id = 0;
    QColor background;  // invalid: the view's own
  };

  // right_aligned: the columns shown right-aligned (numbers).
  RowsModel(QStringList headers, std::vector<int> right_aligned, QObject* parent = nullptr);

  void set_rows(std::vector<Row> rows);
  void clear() { set_rows({}); }
  const Row& row(int i) const { return rows_[static_cast<std::size_t>(i)]; }
  std::uint32_t id(int i) const;
  // The row holding that id; -1 when none does.
  int find(std::uint32_t id) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  QStringList headers_;
  std::vector<int> right_;
  std::vector<Row> rows_;
};

}  // namespace irv
