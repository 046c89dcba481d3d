// The lists of the lending screens for their views: the employee register's rows (archived
// employees greyed) and the lending history's rows (assets still out in yellow).
#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

#include "lending/employee_register.h"
#include "lending/lending.h"

namespace irv {

// Colours of the rows, as the views paint them.
inline constexpr int kGreyText = 0x808080;  // archived employees
inline constexpr int kGreyBackground = 0xE6E6E6;
inline constexpr int kYellowBackground = 0xFFFF7F;  // assets still out

// "Imię", "Nazwisko", "Stanowisko", "Skrót", "Kod", "Dział".
class PracModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void set_rows(std::vector<lending::EmployeeRow> rows);
  std::uint32_t recno_at(int row) const;
  int row_of(std::uint32_t recno) const;
  const std::vector<lending::EmployeeRow>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<lending::EmployeeRow> rows_;
};

// "Pozycja", "Opis środka", "Pracownik", "Opis", "Data wydania", "Data zwrotu", "Data wydania"
// (time), "Data zwrotu" (time).
class WypModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void set_rows(std::vector<lending::LendingRow> rows);
  const std::vector<lending::LendingRow>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<lending::LendingRow> rows_;
};

}  // namespace irv
