// The reports window "Raporty", modeless: the inventory book, the plan of the year, the state of
// the write-off register, the write-offs of a month (grid 1 while it runs) and realised in a
// year, each with its spreadsheet copy and its printout through the print preview, and the
// posting export for the accounting module ("Dekretacja dla ULM", grid 2). The window shows the
// fields and forwards the buttons to RapService; it only reads the tables.
#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>

#include "common/clock.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"
#include "reports/rap_service.h"
#include "ui/report_print.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;

namespace irv {

class MonthListModel;
class PostingModel;

class IrvRap : public QDialog {
  Q_OBJECT
 public:
  // REQUIRES: BAZA, KRST, DZ and ODP open in `ta` (the main window holds them open).
  IrvRap(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, QWidget* parent = nullptr);
  ~IrvRap() override;

  // The fields as the service takes them.
  RapFields fields() const;
  // Prints go here (tests send them to PDF files).
  void set_print_options(report::PrintOptions o) { print_options_ = std::move(o); }
  // Tests: the progress window is left out.
  void set_show_progress(bool on) { show_progress_ = on; }

  // The buttons' actions, also driven by tests.
  RunOutcome print_ksiega();
  RunOutcome print_plan();
  RunOutcome print_stan();
  RunOutcome print_nal();
  RunOutcome print_realised();
  RunOutcome generate();

  // For tests and the screenshot.
  QLineEdit* month_field(int pair) const { return month_[pair]; }  // 0: monthly report, 1: postings
  QLineEdit* year_field(int pair) const { return year_[pair]; }
  QCheckBox* by_dzial_box() const { return by_dzial_; }
  QCheckBox* by_krst_box() const { return by_krst_; }
  QCheckBox* filter_box(int i) const { return filter_[i]; }  // nieumorzone, umorzone, wycofane, niewycofane
  QCheckBox* copy_box(int i) const { return copy_[i]; }      // ksiega, plan, stan, nal, um
  QCheckBox* synthetic_box() const { return synthetic_; }
  QLineEdit* krst_field() const { return krst_; }
  QLineEdit* dzial_field() const { return dzial_; }
  QLineEdit* folder_field() const { return folder_; }
  QLineEdit* ulm_folder_field() const { return ulm_pth_; }
  QRadioButton* ulm_type(int typ) const { return typ == 1 ? ulm1_ : ulm2_; }
  QSpinBox* realised_year() const { return realised_rok_; }
  QGroupBox* realised_section() const { return realised_box_; }
  QPushButton* print_button(int i) const { return print_[i]; }  // ksiega, plan, stan, nal, um
  QGroupBox* plan_section() const { return plan_box_; }
  QPushButton* generate_button() const { return generate_; }
  QPushButton* cancel_button() const { return cancel_; }
  // The size the window opens at on a screen large enough: the month list's columns whole.
  QSize opening_size() const;
  QTableView* grid(int i) const { return i == 1 ? grid1_ : grid2_; }
  MonthListModel* month_model() const { return month_model_; }
  PostingModel* posting_model() const { return posting_model_; }
  RapService& service() { return *service_; }

  enum CopyIndex { kKsiega, kPlan, kStan, kNal, kRealised, kCopyCount };

 private:
  class Printer;
  QGroupBox* build_ksiega();
  QGroupBox* build_plan();
  QGroupBox* build_stan();
  QGroupBox* build_nal();
  QGroupBox* build_ulm();
  QGroupBox* build_um();
  QGroupBox* build_common();
  void build_keyboard();
  void size_to_contents();
  void show_fields(const RapFields& f);
  // The plan's header names the working year as the state holds it now.
  void show_year();
  // Runs one action with the progress window over it.
  template <class Fn>
  RunOutcome with_progress(Fn&& fn);

  data::TableAccess& ta_;
  ProgramState& st_;
  Prompts& prompts_;
  const Clock& clock_;
  report::PrintOptions print_options_;
  bool show_progress_ = true;
  std::unique_ptr<Printer> printer_;
  std::unique_ptr<RapService> service_;

  QWidget* left_panel_ = nullptr;
  QWidget* right_panel_ = nullptr;
  QLineEdit* month_[2] = {};
  QLineEdit* year_[2] = {};
  QCheckBox* filter_[4] = {};
  QCheckBox* copy_[kCopyCount] = {};
  QPushButton* print_[kCopyCount] = {};
  QLineEdit* krst_ = nullptr;
  QLineEdit* dzial_ = nullptr;
  QCheckBox* by_dzial_ = nullptr;
  QCheckBox* by_krst_ = nullptr;
  QCheckBox* synthetic_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QLineEdit* ulm_pth_ = nullptr;
  QRadioButton* ulm1_ = nullptr;
  QRadioButton* ulm2_ = nullptr;
  QButtonGroup* ulm_group_ = nullptr;
  QSpinBox* realised_rok_ = nullptr;
  QGroupBox* realised_box_ = nullptr;
  QPushButton* generate_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTableView* grid1_ = nullptr;
  QTableView* grid2_ = nullptr;
  MonthListModel* month_model_ = nullptr;
  PostingModel* posting_model_ = nullptr;
  QGroupBox* plan_box_ = nullptr;
  // Last: it stops listening before the widgets it redraws go.
  MonthListeners::Subscription month_watch_;
};

// "Raporty" of the main window: opens the window beside it (or brings the one already open to the
// front); it closes itself on "Rezygnacja" or Esc and goes with its parent.
void irv_rap(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, QWidget* parent,
             QPointer<IrvRap>& open);

}  // namespace irv
