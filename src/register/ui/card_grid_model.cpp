/*
 * Serves the card grid to a Qt view, fetching a row from grid_ when the view asks for its text or
 * colour. A refresh or a new order is wrapped in a model reset, after which the view asks again
 * for counts and cells. Column count and captions come from one header list, so they cannot
 * disagree.
 */
#include "register/ui/card_grid_model.h"

#include <QColor>

#include "register/main_register.h"
#include "ui/text.h"

namespace irv {

CardGridModel::CardGridModel(data::TableAccess& ta, const ProgramState& st, QObject* parent)
    : QAbstractTableModel(parent), grid_(ta, st) {}

// The reset drops the view's selection and indexes. To stay on the same card, a caller notes
// recno_at before and asks row_of afterwards.
void CardGridModel::refresh() {
  beginResetModel();
  grid_.refresh();
  endResetModel();
}

void CardGridModel::set_order(int tag) {
  beginResetModel();
  grid_.set_order(tag);
  endResetModel();
}

// Table rows have no children, so a valid parent has to answer 0.
int CardGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.count(); }

int CardGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(reg::card_grid_headers().size());
}

QVariant CardGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() < 0 || index.column() >= columnCount()) return {};
  // Roles not served here leave before grid_.row is called, and alignment depends on the column
  // alone, so neither causes a row to be read.
  if (role != Qt::DisplayRole && role != Qt::BackgroundRole && role != Qt::TextAlignmentRole) return {};
  if (role == Qt::TextAlignmentRole) {
    const bool right = index.column() == 0 || index.column() == 10;
    return QVariant::fromValue(Qt::Alignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
  }
  const reg::CardGrid::Row* r = grid_.row(index.row());
  // A row the grid cannot supply shows as blank.
  if (!r) return {};
  if (role == Qt::BackgroundRole) return QColor(r->background.r, r->background.g, r->background.b);
  const auto col = static_cast<std::size_t>(index.column());
  return col < r->cells.size() ? utf8_to_qstring(r->cells[col]) : QString();
}

QVariant CardGridModel::headerData(int section, Qt::Orientation o, int role) const {
  // Row captions are left to Qt, which numbers them from 1.
  if (role != Qt::DisplayRole || o != Qt::Horizontal) return QAbstractTableModel::headerData(section, o, role);
  const auto& h = reg::card_grid_headers();
  if (section < 0 || section >= static_cast<int>(h.size())) return {};
  return utf8_to_qstring(h[static_cast<std::size_t>(section)]);
}

}  // namespace irv
