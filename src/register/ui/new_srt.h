// The window "Wprowadzanie nowego środka trwałego": the new card's fields with their defaults
// and couplings, the save through reg::save_new_card, the OT printout and the 10-minute close.
#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <string>

#include "common/clock.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"
#include "register/new_card.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace irv {

struct NewSrtLinks {
  // The OT printout with the values of the saved card; empty: nothing is printed.
  std::function<void(const reg::NewCard& c, const reg::SavedCard& saved, const std::string& user)> dr_ot{};
  // The numbering settings window; empty: "Opcje" disabled.
  std::function<void()> opc_num{};
  // The dictionaries in selection mode; empty: get_krst / get_dzi.
  std::function<std::string()> krst_dict{};
  std::function<std::string()> dzial_dict{};
};

class NewSrt : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kLifetimeMs = 600000;

  NewSrt(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, NewSrtLinks links = {},
         QWidget* parent = nullptr, int lifetime_ms = kLifetimeMs);

  // The window's values as the save reads them.
  reg::NewCard values() const;
  // "Zapisz": true when the card was saved (the window then closes).
  bool save();
  void choose_krst();
  void choose_dzial();

  QLineEdit* field(const std::string& name) const;
  QLabel* label(const std::string& name) const;
  QRadioButton* kind_option(const std::string& rodzaj) const;
  QCheckBox* print_box() const { return print_; }
  QPushButton* save_button() const { return save_; }
  QPushButton* end_button() const { return end_; }
  QPushButton* options_button() const { return options_; }
  QTimer* timer() const { return timer_; }
  const reg::SavedCard& saved() const { return saved_; }

 private:
  void set_kind(const std::string& rodzaj);
  void operation_date_changed();

  data::TableAccess& ta_;
  ProgramState& st_;
  Prompts& prompts_;
  const Clock& clock_;
  NewSrtLinks links_;
  std::string rodzaj_ = "PZ";
  reg::SavedCard saved_;
  std::map<std::string, QLineEdit*> fields_;
  std::map<std::string, QLabel*> labels_;
  std::map<std::string, QRadioButton*> kinds_;
  QCheckBox* print_;
  QPushButton* krst_q_;
  QPushButton* dzial_q_;
  QPushButton* save_;
  QPushButton* end_;
  QPushButton* options_;
  QTimer* timer_;
};

// Opens the window modally. Answers the saved card (pozycja 0 when nothing was saved).
reg::SavedCard new_srt(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock,
                       QWidget* parent = nullptr, NewSrtLinks links = {});

}  // namespace irv
