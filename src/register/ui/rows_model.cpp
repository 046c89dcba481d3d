/*
 * Holds a table of prepared texts in memory and answers a Qt view's questions about it. set_rows
 * replaces the whole content inside one model reset and evens out the rows; rowCount, columnCount
 * and data then read that list, while id and find translate between row positions and record
 * numbers.
 */
#include "register/ui/rows_model.h"

#include <algorithm>

namespace irv {

RowsModel::RowsModel(QStringList headers, std::vector<int> right_aligned, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)), right_(std::move(right_aligned)) {}

void RowsModel::set_rows(std::vector<Row> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  // Rows shorter than the headers get empty cells: with 5 headers, a row of 3 texts gains 2. Extra
  // cells of a longer row are kept but lie beyond columnCount.
  for (Row& r : rows_) {
    while (r.cells.size() < headers_.size()) r.cells.push_back(QString());
  }
  endResetModel();
}

std::uint32_t RowsModel::id(int i) const {
  // A position out of range gives 0, so the -1 of a failed find can be passed in.
  return i >= 0 && i < rowCount() ? rows_[static_cast<std::size_t>(i)].id : 0;
}

int RowsModel::find(std::uint32_t id) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

int RowsModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const Row& r = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole: return r.cells.value(index.column());
    case Qt::TextAlignmentRole:
      if (std::find(right_.begin(), right_.end(), index.column()) != right_.end()) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
      }
      return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::BackgroundRole:
      if (r.background.isValid()) return r.background;
      return {};
    default: return {};
  }
}

QVariant RowsModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size()) {
    return headers_[section];
  }
  if (o == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
  return {};
}

}  // namespace irv
