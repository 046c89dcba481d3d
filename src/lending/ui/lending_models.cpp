/*
 * Serves rows already read into memory to Qt's table views. Each model owns a vector that set_rows
 * replaces whole, and the view then pulls counts, captions and cell values back through the
 * overrides. A view row number is the index into that vector, so the order given to set_rows is
 * the order shown. Nothing here reads or writes a table.
 */
#include "lending/ui/lending_models.h"

#include <QBrush>
#include <QColor>

#include "ui/text.h"

namespace irv {

void PracModel::set_rows(std::vector<lending::EmployeeRow> rows) {
  // The swap must stay between the two reset calls: views drop their current index and selection
  // on a reset, so a caller sets these again afterwards.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

std::uint32_t PracModel::recno_at(int row) const {
  // Gives 0 for a row outside the list, including the -1 of an invalid index; the sign is tested
  // before the cast to an unsigned type.
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)].recno : 0;
}

// Linear search for the first match, the inverse of recno_at; -1 when the record is not in the
// list.
int PracModel::row_of(std::uint32_t recno) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].recno == recno) return static_cast<int>(i);
  return -1;
}

int PracModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}
int PracModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant PracModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const lending::EmployeeRow& r = rows_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0: return utf8_to_qstring(r.imie);
      case 1: return utf8_to_qstring(r.nazwisko);
      case 2: return utf8_to_qstring(r.stanowisko);
      case 3: return utf8_to_qstring(r.nazwa);
      case 4: return r.kod;
      case 5: return utf8_to_qstring(r.dzial);
      default: return {};
    }
  }
  if (role == Qt::TextAlignmentRole && index.column() == 4) return int(Qt::AlignRight | Qt::AlignVCenter);
  // QColor ignores the alpha byte of a QRgb, so 0x808080 paints as opaque grey.
  if (r.greyed && role == Qt::ForegroundRole) return QBrush(QColor(QRgb(kGreyText)));
  if (r.greyed && role == Qt::BackgroundRole) return QBrush(QColor(QRgb(kGreyBackground)));
  return {};
}

QVariant PracModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kHeaders[] = {"Imię", "Nazwisko", "Stanowisko", "Skrót", "Kod", "Dział"};
  // The 6 must agree with kHeaders, columnCount and the cases in data.
  return section >= 0 && section < 6 ? QString::fromUtf8(kHeaders[section]) : QVariant();
}

void WypModel::set_rows(std::vector<lending::LendingRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int WypModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}
int WypModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 8; }

QVariant WypModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const lending::LendingRow& r = rows_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0: return r.pozycja;
      case 1: return utf8_to_qstring(r.baza_opis);
      case 2: return r.pracownik;
      case 3: return utf8_to_qstring(r.prac_opis);
      case 4: return utf8_to_qstring(r.data_wyd.to_text());
      case 5: return utf8_to_qstring(r.data_zwr.to_text());
      case 6: return utf8_to_qstring(r.time_wyd.to_text());
      case 7: return utf8_to_qstring(r.time_zwr.to_text());
      default: return {};
    }
  }
  // Columns 0 and 2 are Pozycja and Pracownik.
  if (role == Qt::TextAlignmentRole && (index.column() == 0 || index.column() == 2))
    return int(Qt::AlignRight | Qt::AlignVCenter);
  if (r.out && role == Qt::BackgroundRole) return QBrush(QColor(QRgb(kYellowBackground)));
  // Black is set explicitly so that the text stays readable on yellow even where the palette's
  // text is light.
  if (r.out && role == Qt::ForegroundRole) return QBrush(QColor(Qt::black));
  return {};
}

QVariant WypModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kHeaders[] = {"Pozycja",      "Opis środka", "Pracownik",    "Opis",
                                         "Data wydania", "Data zwrotu", "Data wydania", "Data zwrotu"};
  // Captions 4 and 6 are equal, as are 5 and 7, so identify a column by its number.
  return section >= 0 && section < 8 ? QString::fromUtf8(kHeaders[section]) : QVariant();
}

}  // namespace irv
