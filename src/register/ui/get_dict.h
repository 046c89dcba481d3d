// The window of both code dictionaries, the classification ("Klasyfikacja rodzajowa środków
// trwałych", `get_krst`) and the departments ("Działy / Komórki", `get_dzi`): the entries in a
// grid, the current entry's data on the first page, the cards of its code on the second. A small
// description says what differs: caption, columns, fields with their masks and widths, the
// caption of the new-entry button and the title of the delete question. Browse mode (empty
// argument) or selection mode, in which the chosen code is returned.
#pragma once

#include <QDialog>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"
#include "register/code_dict.h"

class QLineEdit;
class QPushButton;
class QTableView;
class QTabWidget;

namespace irv {

class RowsModel;

// A column of the dictionary grid: the fields it shows, each trimmed, joined by a blank.
struct DictColumn {
  const char* header;
  std::array<const char*, 2> fields;  // the second may be nullptr
  bool right_aligned;
  int width;  // 0: the grid's own
};

// A field of the entry's data.
struct DictField {
  enum Kind {
    text,     // as typed
    masked,   // through an input mask, stored as masked_text reads it
    decimal,  // `width` whole digits and `decimals` decimals, a typed comma entering the point
  };
  const char* caption;  // nullptr: a further line of the field above, without a caption
  const char* field;    // the table's field
  Kind kind;
  const char* mask;  // Qt input mask; nullptr: none
  int width;         // text: the longest text; decimal: the whole digits
  int decimals;
  const char* unit;  // shown after the field ("%"); nullptr: none
  bool wide;         // spans the unit's column as well
  bool above_pages;  // stands between the grid and the pages rather than on the first page
};

struct DictWindowDesc {
  const reg::DictDesc* dict;
  const char* title;
  const char* help_section;  // the user guide's section
  std::span<const DictColumn> columns;
  int code_column;                    // header clicks: the code order
  int name_column;                    //   and the name order
  std::span<const DictField> fields;  // in reading order
  int code_index;                     // which of the fields is the code
  const char* new_caption;            // "Nowy wpis", "Nowy dział"
  const char* delete_title;           // the question's title, followed by
  int delete_title_column;            //   this column of the row
};

// The two dictionaries, and their fields by what they hold (indices into `fields`).
extern const DictWindowDesc kKrstWindow;
extern const DictWindowDesc kDzialyWindow;
enum class KrstField { krst, nazwa, stawka, wskaznik, konto, konto_k, konto_nk, count };
enum class DzialField { nazwa, kod, nazwa_1, nazwa_2, konto_k, konto_nk, count };

class GetDict : public QDialog {
  Q_OBJECT
 public:
  GetDict(const DictWindowDesc& desc, data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock,
          const std::string& arg, QWidget* parent = nullptr);

  const DictWindowDesc& desc() const { return desc_; }
  bool selection() const { return selection_; }
  char mode() const { return mode_; }
  // The code the window answers: set when an entry was chosen in selection mode.
  const std::string& result() const { return result_; }

  // The named operations, also used by tests.
  void build_grid();
  void load_entry();
  void set_mode(char m);
  void save();
  void choose();
  void delete_row(int row);
  void sort_by_header(int section);

  QTableView* grid() const { return grid_; }
  QTableView* card_grid() const { return cards_; }
  RowsModel* grid_model() const { return model_; }
  RowsModel* card_model() const { return card_model_; }
  QTabWidget* pages() const { return pages_; }
  // A field of the description, named by the dictionary's enum (KrstField, DzialField).
  template <class F>
  QLineEdit* field(F f) const {
    return fields_.at(static_cast<std::size_t>(f));
  }
  QLineEdit* code_field() const { return field(desc_.code_index); }
  QPushButton* new_button() const { return new_; }
  QPushButton* correct_button() const { return correct_; }
  QPushButton* save_button() const { return save_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* end_button() const { return end_; }

  void done(int r) override;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QTableView* build_list();
  QLayout* build_above_pages();
  QTabWidget* build_pages();
  QLayout* build_buttons();
  void connect_signals();
  QLineEdit* make_field(const DictField& f, QWidget* parent);
  void current_changed();

  const DictWindowDesc& desc_;
  data::TableAccess& ta_;
  ProgramState& st_;
  Prompts& prompts_;
  const Clock& clock_;
  reg::CodeDict dict_;
  bool selection_;
  char mode_ = 'S';
  std::string result_;
  bool building_ = false;
  std::uint32_t current_ = 0;  // record of the entry on the page

  QTableView* grid_ = nullptr;
  RowsModel* model_ = nullptr;
  QTabWidget* pages_ = nullptr;
  std::vector<QLineEdit*> fields_;  // as the description lists them
  QPushButton* new_ = nullptr;
  QPushButton* correct_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* end_ = nullptr;
  QTableView* cards_ = nullptr;
  RowsModel* card_model_ = nullptr;
};

// Opens the dictionary's window modally; answers the chosen code, which is also left in
// `glob_dz` (empty when the window was closed without a choice).
std::string get_dict(const DictWindowDesc& desc, data::TableAccess& ta, ProgramState& st, Prompts& prompts,
                     const Clock& clock, const std::string& arg, QWidget* parent = nullptr);
inline std::string get_krst(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock,
                            const std::string& arg, QWidget* parent = nullptr) {
  return get_dict(kKrstWindow, ta, st, prompts, clock, arg, parent);
}
inline std::string get_dzi(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock,
                           const std::string& arg, QWidget* parent = nullptr) {
  return get_dict(kDzialyWindow, ta, st, prompts, clock, arg, parent);
}

}  // namespace irv
