// The installation window, shown once when the start folder has no installation file: the three
// lines naming the company, the office flag and the general and special passwords, each typed
// twice. It collects and checks the input; the start-up hashes and writes it.
#pragma once

#include <QDialog>

#include <optional>

#include "app/startup_ui.h"
#include "common/prompts.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace irv {

// The administrator's prompt takes the general password in four characters.
inline constexpr std::size_t kGeneralPasswordLength = 4;

// What is wrong with the input, in the user's words; empty when it can be saved.
std::string installation_problem(const InstallationInput& in, const std::string& general_again,
                                 const std::string& special_again);

class InstallationWindow : public QDialog {
  Q_OBJECT
 public:
  explicit InstallationWindow(Prompts& prompts, QWidget* parent = nullptr);
  ~InstallationWindow() override;

  // "Zapisz": the input when it is complete (the window then closes), otherwise a refusal is
  // shown and the window stays.
  std::optional<InstallationInput> save();
  // The input once "Zapisz" has accepted it; taking it clears the window's copy.
  std::optional<InstallationInput> take_input();

  QLineEdit* adr(int i) const { return adr_[i]; }
  QCheckBox* biuro() const { return biuro_; }
  QLineEdit* general(int i) const { return general_[i]; }
  QLineEdit* special(int i) const { return special_[i]; }
  QPushButton* save_button() const { return save_; }
  QPushButton* cancel_button() const { return cancel_; }

 private:
  void clear_passwords();
  void save_clicked();

  Prompts& prompts_;
  QLineEdit* adr_[3];
  QCheckBox* biuro_;
  QLineEdit* general_[2];
  QLineEdit* special_[2];
  QPushButton* save_;
  QPushButton* cancel_;
  std::optional<InstallationInput> accepted_;
};

}  // namespace irv
