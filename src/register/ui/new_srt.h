// The window "Wprowadzanie nowego środka trwałego": the new card's fields with their defaults
// and couplings, the save through reg::save_new_card, the OT printout and the 10-minute close,
// which typing puts off. Nothing typed is dropped without the user's word.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"
#include "register/new_card.h"

class QCheckBox;
class QLabel;
class QLayout;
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

  // The window's fields and labels by what they hold; never looked up by caption.
  enum class Field {
    nazwa,
    opis_1,
    opis_2,
    numer,
    rok_prod,
    producent,
    krst,
    konto,
    dzial,
    stawka,
    status,
    kat_1,
    kat_2,
    uwagi_1,
    uwagi_2,
    data,
    wart_pocz,
    podstawa1,
    z_dnia,
    wart_pdum,
    wart_pdnk,
    wart_umpo,
    wart_umpnk,
    start_miesiac,
    start_rok,
    count
  };
  enum class Label { pozycja, krst_opis, dzial_opis, rodzaj, count };

  NewSrt(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, NewSrtLinks links = {},
         QWidget* parent = nullptr, int lifetime_ms = kLifetimeMs);

  // The window's values as the save reads them.
  reg::NewCard values() const;
  // "Zapisz": true when the card was saved (the window then closes). Negative values are
  // saved only after the user's "Tak" (reg::confirm_new_card).
  bool save();
  void choose_krst();
  void choose_dzial();
  // Anything typed or chosen since the window opened.
  bool typed() const;
  // "Koniec pracy", Esc, the close box and the timer: with something typed, only when the user
  // agrees to drop it; otherwise the window stays with everything typed and its time starts again.
  void reject() override;

  QLineEdit* field(Field f) const { return fields_[static_cast<std::size_t>(f)]; }
  QLabel* label(Label l) const { return labels_[static_cast<std::size_t>(l)]; }
  // The option of an operation kind "PZ", "PW" or "M+"; nullptr for another code.
  QRadioButton* kind_option(const std::string& rodzaj) const;
  QCheckBox* print_box() const { return print_; }
  QPushButton* save_button() const { return save_; }
  QPushButton* end_button() const { return end_; }
  QPushButton* options_button() const { return options_; }
  QTimer* timer() const { return timer_; }
  const reg::SavedCard& saved() const { return saved_; }

 private:
  // The builders, top to bottom, then the defaults of a new card and the signals.
  QWidget* build_description();
  QWidget* build_kind();
  QWidget* build_document();
  QLayout* build_bottom();
  void set_defaults();
  void connect_signals(int lifetime_ms);

  QLineEdit*& field_slot(Field f) { return fields_[static_cast<std::size_t>(f)]; }
  QLabel*& label_slot(Label l) { return labels_[static_cast<std::size_t>(l)]; }
  void set_kind(const std::string& rodzaj);
  void set_start_month(int miesiac, int rok);
  void operation_date_changed();
  // What the window shows, to compare with what it showed when it opened.
  std::vector<QString> contents() const;

  data::TableAccess& ta_;
  ProgramState& st_;
  Prompts& prompts_;
  const Clock& clock_;
  NewSrtLinks links_;
  std::string rodzaj_ = kRodzajPZ;
  reg::SavedCard saved_;
  std::array<QLineEdit*, static_cast<std::size_t>(Field::count)> fields_{};
  std::array<QLabel*, static_cast<std::size_t>(Label::count)> labels_{};
  std::array<QRadioButton*, 3> kinds_{};  // in the order of kKinds
  QCheckBox* print_ = nullptr;
  QPushButton* krst_q_ = nullptr;
  QPushButton* dzial_q_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* end_ = nullptr;
  QPushButton* options_ = nullptr;
  QTimer* timer_ = nullptr;
  std::vector<QString> opening_contents_;
};

// Opens the window modally. Answers the saved card (pozycja 0 when nothing was saved).
reg::SavedCard new_srt(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock,
                       QWidget* parent = nullptr, NewSrtLinks links = {});

}  // namespace irv
