// The card window: one existing card in full, modeless, several at once. A thin window over
// reg::CardWindow: the texts shown once, the value block refreshed at every activation, the
// January unlock of five values by right-click, "wydanie"/"zwrot", "Korekta BO" and the
// 10-minute close, which waits for the windows the card window opened (the issue or return, the
// correction, a message) to close first: they run on this window's stack and some are its children.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/clock.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"
#include "register/card_window.h"

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTimer;

namespace irv {

struct OldSrtLinks {
  // The issue ("W") or return ("Z") window of the card; empty: the button is disabled.
  std::function<void(int pozycja, const std::string& mode)> dok_wyp{};
  // The opening-balance correction of the card, modal; empty: "Korekta BO" is disabled.
  std::function<void(std::uint32_t rekord, QWidget* parent)> dok_kbo{};
  // The employee's name by code; empty: no name (the employee table is not there).
  reg::EmployeeName employee_name{};
};

class OldSrt : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLifetimeMs = 600000;
  // The window's read-only fields besides the value block.
  enum class Field {
    nazwa,
    opis_1,
    opis_2,
    numer,
    rok_prod,
    producent,
    status,
    krst,
    krst_opis,
    konto,
    dzial,
    dzial_opis,
    stawka,
    start_ew,
    start_um,
    data_operacji,
    podstawa1,
    z_dnia,
    do_dnia,
    podstawa3,
    data_wyd,
    pracownik,
    pracownik_opis,
    count
  };

  // REQUIRES: the tables opened by open_all; BAZA stands on the card `rekord`.
  OldSrt(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, std::uint32_t rekord,
         OldSrtLinks links = {}, QWidget* parent = nullptr, int lifetime_ms = kLifetimeMs);

  // False when the card could not be read; the window then shows nothing and should be closed.
  bool opened() const { return opened_; }
  // What every activation does: BAZA back on the card, the history's first record and the values.
  void activated();
  // The right-click on a value: unlocks it when the user may.
  void unlock(reg::Unlockable u);
  // An unlocked value left: written to the card and locked again.
  void leave_unlocked(reg::Unlockable u);
  void lending();
  void korekta_bo();

  const reg::CardWindow& service() const { return svc_; }
  QLineEdit* field(Field f) const { return fields_[static_cast<std::size_t>(f)]; }
  QLineEdit* value_cell(reg::ValueRow r, reg::ValueCol c) const;
  QLineEdit* unlockable(reg::Unlockable u) const;
  QLabel* kind_label() const { return kind_; }
  QLineEdit* remaining() const { return remaining_; }
  QPushButton* lending_button() const { return lending_; }
  QPushButton* bo_button() const { return bo_; }
  QPushButton* close_button() const { return close_; }
  QTimer* timer() const { return timer_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  // Refused while a window opened from here is open; the window then closes when that one does.
  void closeEvent(QCloseEvent* e) override;

 private:
  QWidget* build_description();
  QWidget* build_source();
  QWidget* build_withdrawal();
  QWidget* build_lending();
  QWidget* build_values();
  QLayout* build_buttons();
  QLineEdit* make_field(Field f, QWidget* parent);
  void show_texts();
  void show_values();
  void set_lending_button();
  // Runs `open`, which shows a window of its own and returns when that is closed. False when this
  // window was asked to close meanwhile: it is closing now and the caller does nothing more.
  bool run_child(const std::function<void()>& open);

  data::TableAccess& ta_;
  ProgramState& st_;
  Prompts& prompts_;
  const Clock& clock_;
  OldSrtLinks links_;
  reg::CardWindow svc_;
  bool opened_ = false;
  int children_open_ = 0;
  bool close_pending_ = false;
  std::array<QLineEdit*, static_cast<std::size_t>(Field::count)> fields_{};
  QLabel* pozycja_ = nullptr;
  std::array<std::array<QLineEdit*, reg::kValueCols>, reg::kValueRows> cells_{};
  QLabel* kind_;
  QLineEdit* remaining_;
  QPushButton* lending_;
  QPushButton* bo_;
  QPushButton* close_;
  QTimer* timer_;
};

// Opens the card window of BAZA's current card `rekord`, modeless; it deletes itself when closed.
// Nothing opens (and nullptr is answered) when the card cannot be read.
OldSrt* old_srt(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, std::uint32_t rekord,
                OldSrtLinks links = {}, QWidget* parent = nullptr);

}  // namespace irv
