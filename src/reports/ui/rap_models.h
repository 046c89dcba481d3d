// The two grids of the reports window, read-only, their headers doing nothing: grid 1 the month's
// write-off list while a monthly report runs, grid 2 the postings of the last generation, debit
// rows yellow and credit rows cyan.
#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "reports/posting.h"
#include "reports/report_lists.h"

namespace irv {

class MonthListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit MonthListModel(QObject* parent = nullptr);
  void set_rows(const std::vector<NalRow>* rows);  // nullptr: empty

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  std::vector<NalRow> rows_;
};

class PostingModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit PostingModel(QObject* parent = nullptr);
  void set_postings(const std::vector<Posting>& p);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  std::vector<Posting> rows_;
};

}  // namespace irv
