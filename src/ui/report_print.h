// Printing a report: a print preview from which the user prints to the printer chosen in the
// system's printer dialog or saves the same pages as a PDF file ("Zapisz jako PDF"), or, for tests
// and unattended use, a PDF file in a named folder.
// Every print restores the process's working folder afterwards (printer dialogs may change it).
#pragma once

#include <QPrintPreviewDialog>
#include <QPrinter>

#include <functional>
#include <memory>
#include <string>

#include "common/status.h"
#include "output/row_list.h"
#include "ui/report_layout.h"

class QAction;
class QWidget;

namespace irv::report {

// Environment variable naming a folder: when set (and not empty), every print goes to a PDF file
// there instead of the preview and printer dialogs.
inline constexpr const char* kPrintToPdfVariable = "IRV_PRINT_TO_PDF";

struct PrintOptions {
  // A folder for PDF files instead of the dialogs; empty means the environment decides.
  std::string pdf_folder;
  // false: no preview, straight to the printer dialog (documents printed right after they are
  // registered, "without echo on the screen").
  bool preview = true;
};

// The folder prints go to as PDF files, or empty for the dialogs: options.pdf_folder, else the
// environment variable.
std::string pdf_folder_for(const PrintOptions& options);

// Prints the report. With a PDF folder: writes "<layout name>.pdf" there (or "<name>_2.pdf" and
// so on when that exists), creating the folder when missing; `pdf_path` (optional) gets the name.
// Otherwise: shows the print preview, modal over `parent`; the user prints from it through the
// printer dialog (with options.preview false: the printer dialog alone). Returns ok when printed,
// Cond::cancelled when the user closed the preview or the dialog without printing (nothing is
// printed then), another condition when the PDF or the printer could not be written.
Status print_report(const Layout& layout, const RowList& rows, const ReportValues& values, QWidget* parent = nullptr,
                    const PrintOptions& options = {}, std::string* pdf_path = nullptr);

// Writes the report to one PDF file (replacing it; written under a temporary name and renamed).
// `pages` (optional) gets the number of pages.
Status print_to_pdf(const Layout& layout, const RowList& rows, const ReportValues& values, const std::string& pdf_path,
                    int* pages = nullptr);

// How the preview's "Zapisz jako PDF" asks for the file's name and tells of a failure. The
// defaults are the system's save dialog and a message box through the prompts; tests replace them.
struct SavePdfHooks {
  // The chosen file's name, or empty when the user cancelled; `proposal` is a free name in the
  // user's default folder.
  std::function<QString(QWidget* parent, const QString& proposal)> choose_file;
  std::function<void(QWidget* parent, const Status& failure)> report_failure;
};
SavePdfHooks default_save_pdf_hooks();

// The object name of the preview's "Zapisz jako PDF" action (on its tool bar).
inline constexpr const char* kSavePdfAction = "save_pdf";

// A print preview of the report, not yet shown, over a printer prepared for the layout. The
// dialog keeps its own copy of the layout, rows and values; `printer` must outlive it. Its print
// button is reached with Tab (Space presses it) and Ctrl+P prints from anywhere in it. Its tool
// bar has "Zapisz jako PDF": the file dialog, then the same pages written by print_to_pdf.
std::unique_ptr<QPrintPreviewDialog> make_print_preview(const Layout& layout, const RowList& rows,
                                                        const ReportValues& values, QPrinter& printer,
                                                        QWidget* parent = nullptr,
                                                        SavePdfHooks save_pdf = default_save_pdf_hooks());

// The preview's own "Print" action (the one its print button carries); nullptr when the dialog
// has none.
QAction* preview_print_action(const QPrintPreviewDialog& preview);

// Restores the process's current folder when it goes out of scope.
class WorkingFolderGuard {
 public:
  WorkingFolderGuard();
  ~WorkingFolderGuard();
  WorkingFolderGuard(const WorkingFolderGuard&) = delete;
  WorkingFolderGuard& operator=(const WorkingFolderGuard&) = delete;

 private:
  std::string saved_;
};

}  // namespace irv::report
