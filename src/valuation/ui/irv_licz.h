// The monthly depreciation window ("Naliczenia miesięczne: MARZEC  2024"): computes the working
// month's write-off of every card into the working list DK with its totals, growing card by card,
// prints the list by departments or by classes, exports it to "nal_" + year + "_" + month + ".xls"
// and registers it. In January of a year not yet opened computing first offers the year closing.
//
// The window holds the run claim (NALICZ.LCK) from its opening to its closing, so no other
// station computes, registers, closes or resets a year meanwhile.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

#include "common/clock.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"
#include "ui/report_print.h"
#include "valuation/depreciation_run.h"

class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace irv {

class DkModel;

class IrvLicz : public QDialog {
  Q_OBJECT
 public:
  // REQUIRES: `claim` held by this station; the tables BAZA, KRST, OBR and ODP open in `ta`.
  IrvLicz(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, RunClaim claim,
          QWidget* parent = nullptr);
  ~IrvLicz() override;

  // The buttons' actions, also driven by tests.
  void compute();
  void print();
  void register_list();
  void export_list();

  // "nal_2024_03" in the export folder (a separator appended when missing), without ".xls".
  std::string export_path() const;
  const DkList& list() const { return list_; }
  bool computing() const { return computing_; }
  // While computing, the progress bar and the totals are refreshed and the window takes its events
  // once kRefreshEveryMs has passed on `ms` (milliseconds from any fixed point; a steady clock
  // unless a test sets another), not after every card: at a million cards the refreshes would
  // cost more than the computation.
  static constexpr int kRefreshEveryMs = 100;
  void set_refresh_clock(std::function<std::int64_t()> ms) { refresh_ms_ = std::move(ms); }
  // Prints go here (tests send them to PDF files).
  void set_print_options(report::PrintOptions o) { print_options_ = std::move(o); }

  DkModel* model() const { return model_; }
  QTableView* grid() const { return grid_; }
  QLabel* total_label(int i) const { return totals_[i]; }  // in the order of TotalIndex
  QProgressBar* progress_bar() const { return progress_; }
  QCheckBox* by_departments_box() const { return by_dzial_; }
  QCheckBox* by_classes_box() const { return by_krst_; }
  QLineEdit* folder_field() const { return folder_; }
  QPushButton* compute_button() const { return compute_; }
  QPushButton* print_button() const { return print_; }
  QPushButton* register_button() const { return register_; }
  QPushButton* export_button() const { return export_; }
  QPushButton* cancel_button() const { return cancel_; }

  enum TotalIndex { kStanPocz, kUmorzPrzed, kUmorzPo, kWartPrzed, kWartPo, kNaliczenia, kTotalCount };

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  // The parts of the window, made in its reading order.
  void build_grid();
  QLayout* build_totals();
  QLayout* build_order();
  QLayout* build_folder();
  QLayout* build_buttons();
  void connect_signals();

  void show_totals(const DepreciationTotals& t);
  void show_list();
  void show_rows(std::vector<DkRow> rows);
  void show_rows_from_top();
  void set_computed(bool computed);
  void folder_changed();
  RunTables tables();

  data::TableAccess& ta_;
  ProgramState& st_;
  Prompts& prompts_;
  const Clock& clock_;
  RunClaim claim_;
  std::function<std::int64_t()> refresh_ms_;
  DkList list_;
  bool computing_ = false;
  report::PrintOptions print_options_;

  DkModel* model_;
  QTableView* grid_;
  QLabel* totals_[kTotalCount];
  QProgressBar* progress_;
  QCheckBox* by_dzial_;
  QCheckBox* by_krst_;
  QLineEdit* folder_;
  QPushButton* compute_;
  QPushButton* print_;
  QPushButton* register_;
  QPushButton* export_;
  QPushButton* cancel_;
};

// The main window's "Naliczenia miesięczne": refuses an empty register ("Musisz zdefiniować
// jakieś środki trwałe...") and a run already going on at another station (kMsgRunBusy);
// otherwise opens the window modally over `parent` and, when it has closed, calls `on_closed`
// (the main window then goes to its first card and refreshes). Answers whether it was opened.
// REQUIRES: the tables open in `ta` (the main window's open_all).
bool irv_licz(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, QWidget* parent,
              const std::function<void()>& on_closed);

}  // namespace irv
