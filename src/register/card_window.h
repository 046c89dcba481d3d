// What the card window shows and does, without a display: the card's descriptive texts read once
// when the window opens, the kind and date of its first history record and the five-by-five value
// block read again at every activation (after BAZA is put back on the card's record), the
// January unlock of five values for a user with the right "O", and the gate of "Korekta BO".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/date.h"
#include "common/money.h"
#include "common/program_state.h"
#include "data/table_access.h"
#include "valuation/card.h"

namespace irv::reg {

// The rows of the value block: value, depreciable value, its non-cost part, write-offs, their
// non-cost part; and its columns.
enum class ValueRow { value, depreciable, noncost, write_off, write_off_nk };
enum class ValueCol { source, opening, changes, year_write_offs, current };
inline constexpr int kValueRows = 5;
inline constexpr int kValueCols = 5;

// The captions: the rows' (in the first column) and the columns' headings.
const char* value_row_caption(ValueRow r);
const char* value_col_heading(ValueCol c);

struct ValueBlock {
  // [row][column]; empty where the block shows nothing (the first three rows of "Umorzenia w roku").
  std::array<std::array<std::optional<Money>, kValueCols>, kValueRows> cell{};
  Money pozostala;  // wart_ew - um_ak

  const std::optional<Money>& at(ValueRow r, ValueCol c) const {
    return cell[static_cast<int>(r)][static_cast<int>(c)];
  }
};
// The block of one card under the working period of `st` (its fixed dat_1, dat_2).
ValueBlock value_block(const Card& c, const ProgramState& st);

// The kind label of the card's first history record: "PZ - zakup", "PW - przyjęcie wewnętrzne",
// "MM - przyjęcie z oddziału" (also for "M+", the code an acceptance from a branch is written
// with); empty for any other kind.
std::string kind_label(const std::string& rodzaj);

// The five values a user may correct directly in January, and the fields each one writes.
enum class Unlockable { wart_umpo, wart_umpnk, wartosc_bo, wart_pd_bo, wart_nk_bo };
// The cell of the block that shows it.
ValueRow unlock_row(Unlockable u);
ValueCol unlock_col(Unlockable u);
// The card's value in that field (what the unlocked field starts from).
Money unlock_value(const Card& c, Unlockable u);

// The texts read once, when the window opens. Dates as shown ("2024.03.14", empty when empty).
struct CardTexts {
  std::string pozycja, nazwa, opis_1, opis_2, numer, producent, rok_prod, status;
  std::string krst, krst_opis, konto, dzial, dzial_opis, stawka;
  std::string start_ew, start_um, podstawa1, z_dnia, do_dnia, podstawa3, data_wyd;
  std::string pracownik, pracownik_opis;
  bool lent = false;  // data_wyd not empty: the lending button reads "zwrot"
};

// The employee's first name and surname by code; empty while the employee table is closed.
using EmployeeName = std::function<std::string(int kod)>;

class CardWindow {
 public:
  // REQUIRES: the tables opened by open_all; BAZA stands on the card `rekord`.
  CardWindow(data::TableAccess& ta, ProgramState& st, std::uint32_t rekord, EmployeeName employee = {});

  // Reads the card and its texts. False when the record cannot be read (the card is gone).
  bool open();
  // BAZA back on the card's record, the card read again, its first history record and the value
  // block. False when the record cannot be read any more.
  bool activate();

  std::uint32_t rekord() const { return rekord_; }
  const Card& card() const { return card_; }
  const CardTexts& texts() const { return texts_; }
  const ValueBlock& values() const { return values_; }
  // Of the first history record (tag obroty1 order); empty for a card without history.
  const std::string& operation_date() const { return operation_date_; }
  const std::string& kind() const { return kind_; }

  // A right-click unlocks only for a user with "O" while the working month is January.
  bool may_unlock() const;
  // The unlocked field left with this value: written to the card at once, with the correction of
  // its track set to 0 for the three opening values. False (nothing written) when the card could
  // not be written (held by another station, gone) or when MIESIAC.MEM no longer holds the
  // station's working month (the state then takes the file's month and its listeners are told);
  // unlocked_refusal() is then what to tell the user.
  bool write_unlocked(Unlockable u, Money value);
  const std::string& unlocked_refusal() const { return unlocked_refusal_; }

  // "Korekta BO" allowed by the remaining value of the last activation (not above 0).
  bool bo_allowed() const;

 private:
  bool read_card();

  data::TableAccess& ta_;
  ProgramState& st_;
  std::uint32_t rekord_;
  EmployeeName employee_;
  Card card_;
  CardTexts texts_;
  ValueBlock values_;
  std::string operation_date_, kind_;
  std::string unlocked_refusal_;
};

inline constexpr const char* kMsgUnlockedNotSaved =
    "Nie udało się zapisać wartości na karcie - karta jest zmieniana na innym stanowisku albo "
    "została usunięta. Spróbuj ponownie za chwilę.";

}  // namespace irv::reg
