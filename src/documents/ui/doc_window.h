// The window the three operation documents share: value change ZW (dok_zw), withdrawal WZ
// (dok_wz) and opening-balance correction BO (dok_kbo). It shows the card, the values "Było"
// computed once when it opens and, for ZW and BO, the editable values "Ma być"; then the basis,
// the operation date and the print box. "Zarejestruj" registers through the document form
// (documents/document_form.h) and prints; "Rezygnacja" and Esc close with nothing written.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

#include "common/clock.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"
#include "documents/document_form.h"
#include "ui/report_print.h"

class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

namespace irv {

class DocWindow : public QDialog {
  Q_OBJECT
 public:
  // The card of BAZA's record `rekord` (its current record when 0). `print`: where the printout
  // goes (by default the printer dialog, without a preview).
  DocWindow(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, DocKind doc,
            std::uint32_t rekord = 0, report::PrintOptions print = {{}, false}, QWidget* parent = nullptr);

  // False when there was no card to open the document on.
  bool opened() const { return opened_; }
  // "Zarejestruj": true when the document was registered (the window then closes). A refusal
  // is told in a message and leaves the window open on what was typed, unless the card itself
  // is no longer what the window shows; so does a "Nie" to the questions of confirm_document
  // (a date outside the working month, negative values).
  bool register_document();

  const DocumentForm& form() const { return form_; }
  const OperationRecord& registered() const { return registered_; }
  // The PDF the printout went to, when the print options send it to a folder.
  const std::string& printed_pdf() const { return printed_pdf_; }

  // Rows 0..4 as in FiveAmounts; WZ shows rows 0, 1 and 3 only (nullptr for the others).
  QLineEdit* before(int row) const { return before_[row]; }
  QLineEdit* after(int row) const { return after_[row]; }  // nullptr on WZ
  QLineEdit* basis() const { return basis_; }
  QLineEdit* date() const { return date_; }
  QCheckBox* print_box() const { return print_; }
  QPushButton* register_button() const { return register_; }
  QPushButton* cancel_button() const { return cancel_; }

 private:
  QLayout* build_card();
  QLayout* build_values(const std::array<const char*, 5>& rows, bool editable);
  QLayout* build_fields(const char* print_caption);
  QLayout* build_buttons();
  QLineEdit* shown(const std::string& text);
  FiveAmounts typed() const;
  void print(const OperationRecord& op);

  data::TableAccess& ta_;
  ProgramState& st_;
  Prompts& prompts_;
  const Clock& clock_;
  report::PrintOptions print_options_;
  DocumentForm form_;
  bool opened_ = false;
  OperationRecord registered_;
  std::string printed_pdf_;
  std::array<QLineEdit*, 5> before_{};
  std::array<QLineEdit*, 5> after_{};
  QLineEdit* basis_;
  QLineEdit* date_;
  QCheckBox* print_;
  QPushButton* register_;
  QPushButton* cancel_;
};

// Opens the document modally on the card; true when it was registered. Nothing opens (false)
// when there is no card.
bool open_doc_window(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, DocKind doc,
                     std::uint32_t rekord, QWidget* parent, report::PrintOptions print = {{}, false});

}  // namespace irv
