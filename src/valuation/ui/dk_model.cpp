/*
 * Serves the grid from a vector of row slots, filled at once or left null until a cell is asked
 * for. Both set_rows overloads replace the slots inside a model reset; data() then checks the
 * index and goes through row(), which fills a null slot from the stored source, and cell() makes
 * the text. Rows are counted from the slots, so the size is known before a source is called.
 */
#include "valuation/ui/dk_model.h"
#include "common/format.h"

#include <QString>

#include "common/codepage.h"
#include "ui/text.h"

namespace irv {
namespace {

// Matched to the Column enum by position, so a column added or moved there needs the same change
// here.
const char* const kHeaders[DkModel::kColumnCount] = {"Pozycja",   "Nazwa", "Kod KRST",  "Producent", "Opis",
                                                     "Numer",     "Dział", "Konto ULM", "Rok prod.", "Umorz.",
                                                     "Umorz.nk.", "Kat-1", "Kat-2",     "Proc."};

bool right_aligned(int column) {
  return column == DkModel::kPozycja || column == DkModel::kRokProd || column == DkModel::kUmorz ||
         column == DkModel::kUmorzNk || column == DkModel::kProc;
}

QString cell(const DkRow& r, int column) {
  switch (column) {
    case DkModel::kPozycja: return QString::number(r.pozycja);
    case DkModel::kNazwa: return utf8_to_qstring(r.nazwa);
    case DkModel::kKrst: return utf8_to_qstring(r.krst);
    case DkModel::kProducent: return utf8_to_qstring(r.producent);
    case DkModel::kOpis: return utf8_to_qstring(trim(r.opis_1) + " " + trim(r.opis_2));
    case DkModel::kNumer: return utf8_to_qstring(r.numer);
    case DkModel::kDzial: return utf8_to_qstring(r.dzial);
    case DkModel::kKonto: return utf8_to_qstring(r.konto);
    // A zero year shows as an empty cell, not as 0.
    case DkModel::kRokProd: return r.rok_prod == 0 ? QString() : QString::number(r.rok_prod);
    case DkModel::kUmorz: return utf8_to_qstring(format_amount(r.umorzenie, Unit::none));
    case DkModel::kUmorzNk: return utf8_to_qstring(format_amount(r.umorzenie2, Unit::none));
    case DkModel::kKat1: return utf8_to_qstring(r.kat_1);
    case DkModel::kKat2: return utf8_to_qstring(r.kat_2);
    case DkModel::kProc: return utf8_to_qstring(format_decimal(r.wskaznik.rescaled(2)));
    default: return {};
  }
}

}  // namespace

DkModel::DkModel(QObject* parent) : QAbstractTableModel(parent) {}

void DkModel::set_rows(std::vector<DkRow> rows) {
  beginResetModel();
  // Every slot is filled below, so row() has no use for a source; dropping it also frees what it
  // captured.
  source_ = {};
  rows_.clear();
  rows_.reserve(rows.size());
  for (DkRow& r : rows) rows_.push_back(std::make_unique<DkRow>(std::move(r)));
  endResetModel();
}

void DkModel::set_rows(std::size_t count, RowSource source) {
  beginResetModel();
  source_ = std::move(source);
  rows_.clear();
  // Without a source the list is empty whatever the count, so row() never calls an empty function.
  rows_.resize(source_ ? count : 0);
  endResetModel();
}

// Fills the slot on first use, though const. The slots hold pointers, so the reference stays good
// until the next set_rows.
const DkRow& DkModel::row(int i) const {
  std::unique_ptr<DkRow>& r = rows_[static_cast<std::size_t>(i)];
  if (!r) r = std::make_unique<DkRow>(source_(static_cast<std::size_t>(i)));
  return *r;
}

int DkModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int DkModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant DkModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || index.column() < 0 ||
      index.column() >= kColumnCount)
    return {};
  if (role == Qt::DisplayRole) return cell(row(index.row()), index.column());
  // Texts wider than their column are read whole in the tooltip.
  if (role == Qt::ToolTipRole && !right_aligned(index.column())) return cell(row(index.row()), index.column());
  // Alignment comes from the column alone, so asking for it reads no row.
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(
        Qt::Alignment((right_aligned(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
  return {};
}

QVariant DkModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (o == Qt::Horizontal) {
    if (section < 0 || section >= kColumnCount) return {};
    return QString::fromUtf8(kHeaders[section]);
  }
  return section + 1;
}

}  // namespace irv
