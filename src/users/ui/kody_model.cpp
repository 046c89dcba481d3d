/*
 * Holds a snapshot of the user rows and serves it to a table view, one UserRow per line.
 * set_rows() replaces the whole snapshot, while recno_at() and row_of() translate between view
 * rows and KODY record numbers.
 */
#include "users/ui/kody_model.h"
#include "ui/text.h"

#include <QBrush>
#include <QColor>

namespace irv {

namespace {
constexpr int kColumns = 5;
}

void KodyModel::set_rows(std::vector<UserRow> rows) {
  // A reset makes attached views drop their selection and indexes, so a selection has to be
  // carried across by record number, not by row.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

std::uint32_t KodyModel::recno_at(int row) const {
  return row < 0 || row >= rowCount() ? 0 : rows_[static_cast<std::size_t>(row)].recno;
}

int KodyModel::row_of(std::uint32_t recno) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].recno == recno) return static_cast<int>(i);
  return -1;
}

int KodyModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int KodyModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant KodyModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumns) return {};
  const UserRow& r = rows_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole) {
    // The order here must match kCaptions in headerData().
    const std::string* texts[kColumns] = {&r.kod, &r.imie, &r.nazwisko, &r.acc_mod, &r.folder};
    return utf8_to_qstring(*texts[index.column()]);
  }
  if (role == Qt::ForegroundRole && r.greyed) return QBrush(QColor(Qt::gray));
  return {};
}

QVariant KodyModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  static const char* const kCaptions[kColumns] = {"Login", "Imię", "Nazwisko", "Uprawnienia", "Folder bazowy"};
  return QString::fromUtf8(kCaptions[section]);
}

}  // namespace irv
