// The user list's rows for its view: KODY in login order with the columns "Login", "Imię",
// "Nazwisko", "Uprawnienia" and "Folder bazowy"; a row with "BLOKADA" in its rights is greyed.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "users/user_list.h"

namespace irv {

class KodyModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  void set_rows(std::vector<UserRow> rows);
  // The record number of a row; 0 for a row that does not exist.
  std::uint32_t recno_at(int row) const;
  // The row of a record number; -1 when it is not listed.
  int row_of(std::uint32_t recno) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<UserRow> rows_;
};

}  // namespace irv
