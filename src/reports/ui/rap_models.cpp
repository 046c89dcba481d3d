/*
 * Feeds the two read-only grids of the reports window from vectors of rows. Each setter copies its
 * rows inside a model reset, so an attached view drops its old indexes and asks again for counts
 * and cells; data() then formats one cell at a time from that copy. The two header lists give the
 * titles and also the column counts, so a title's place in its list must match the case of the
 * same number in data()'s switch.
 */
#include "reports/ui/rap_models.h"

#include <QColor>
#include <QStringList>

#include "common/codepage.h"
#include "ui/text.h"

namespace irv {
namespace {

QString amount(Money m) { return amount_qstring(m, Unit::none); }

// The list is built on the first call and shared afterwards. Its last two titles read alike:
// column 9 shows umorzenie and column 10 umorzenie2.
const QStringList& month_headers() {
  static const QStringList h = {"Pozycja", "Nazwa",     "Kod KRST",  "Producent", "Opis",  "Numer",
                                "Dział",   "Konto ULM", "Rok prod.", "Umorz.",    "Umorz."};
  return h;
}
const QStringList& posting_headers() {
  static const QStringList h = {"Kwota WN", "Kwota MA", "Konto",  "Opis",  "Opis dod.",
                                "Sm.",      "Dokum.",   "z dnia", "Kat-1", "Kat-2"};
  return h;
}

}  // namespace

MonthListModel::MonthListModel(QObject* parent) : QAbstractTableModel(parent) {}

void MonthListModel::set_rows(const std::vector<NalRow>* rows) {
  beginResetModel();
  // A null pointer empties the grid. Otherwise the rows are copied, so the caller's vector may
  // change or go without touching what is shown.
  rows_ = rows ? *rows : std::vector<NalRow>{};
  endResetModel();
}

int MonthListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent asks for the children of a cell; a flat table has none, and another answer
  // would turn it into a tree.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}
int MonthListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(month_headers().size());
}

QVariant MonthListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int c = index.column();
  // Column 0 and columns 8 to 10 hold numbers and go to the right; Numer in column 5 is text and
  // stays on the left.
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue((c == 0 || c >= 8 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  const NalRow& r = rows_[static_cast<std::size_t>(index.row())];
  switch (c) {
    case 0: return r.pozycja;
    case 1: return utf8_to_qstring(r.nazwa);
    case 2: return utf8_to_qstring(r.krst);
    case 3: return utf8_to_qstring(r.producent);
    case 4: {
      std::string opis = trim(r.opis_1);
      const std::string two = trim(r.opis_2);
      // The space goes in only between two parts that both have text: "A" and "B" give "A B",
      // while an empty first part with "B" gives just "B".
      if (!two.empty()) opis += (opis.empty() ? "" : " ") + two;
      return utf8_to_qstring(opis);
    }
    case 5: return utf8_to_qstring(r.numer);
    case 6: return utf8_to_qstring(r.dzial);
    case 7: return utf8_to_qstring(r.konto);
    // A year of 0 shows as an empty cell.
    case 8: return r.rok_prod == 0 ? QVariant(QString()) : QVariant(r.rok_prod);
    case 9: return amount(r.umorzenie);
    case 10: return amount(r.umorzenie2);
    default: return {};
  }
}

QVariant MonthListModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= month_headers().size()) return {};
  return month_headers()[section];
}

PostingModel::PostingModel(QObject* parent) : QAbstractTableModel(parent) {}

void PostingModel::set_postings(const std::vector<Posting>& p) {
  beginResetModel();
  rows_ = p;
  endResetModel();
}

int PostingModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}
int PostingModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(posting_headers().size());
}

QVariant PostingModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Posting& p = rows_[static_cast<std::size_t>(index.row())];
  // The comparison is exact: any other strona counts as credit, which puts the amount under "Kwota
  // MA", leaves "Kwota WN" empty and colours the row cyan.
  const bool debit = p.strona == "WN";
  const int c = index.column();
  if (role == Qt::BackgroundRole) return debit ? QColor(255, 255, 0) : QColor(0, 255, 255);
  // The text colour is fixed because the backgrounds are: a dark theme's light text would be hard
  // to read on yellow or cyan.
  if (role == Qt::ForegroundRole) return QColor(Qt::black);
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue((c <= 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (c) {
    case 0: return debit ? amount(p.kwota) : QString();
    case 1: return debit ? QString() : amount(p.kwota);
    case 2: return utf8_to_qstring(p.konto);
    case 3: return utf8_to_qstring(p.opis);
    case 4: return utf8_to_qstring(p.opis_2);
    case 5: return utf8_to_qstring(p.symbol);
    case 6: return utf8_to_qstring(p.dokument);
    case 7: return date_qstring(p.z_dnia);
    case 8: return utf8_to_qstring(p.kat_1);
    case 9: return utf8_to_qstring(p.kat_2);
    default: return {};
  }
}

QVariant PostingModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= posting_headers().size()) return {};
  return posting_headers()[section];
}

}  // namespace irv
