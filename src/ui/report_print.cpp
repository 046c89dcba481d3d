#include "ui/report_print.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QObject>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/paths.h"
#include "common/prompts.h"
#include "ui/qt_prompts.h"
#include "ui/report_render.h"
#include "ui/text.h"
#include "ui/window_size.h"

namespace irv::report {

namespace {

namespace fs = std::filesystem;

// The reference points into the layout passed in, so it is valid only as long as that layout.
const std::string& layout_name(const Layout& l) {
  return std::visit([](const auto& x) -> const std::string& { return x.name; }, l);
}

// A file name of the folder not yet taken: name.pdf, name_2.pdf, ...
fs::path free_pdf_name(const fs::path& folder, const std::string& name) {
  std::string base = name.empty() ? std::string("wydruk") : name;
  fs::path p = folder / fs_path(base + ".pdf");
  std::error_code ec;
  // With lista_wzor.pdf and lista_wzor_2.pdf present, n goes from 2 to 3 and lista_wzor_3.pdf is
  // returned. If the check itself fails, exists() gives false and the loop ends with the current
  // name.
  for (int n = 2; fs::exists(p, ec); ++n) p = folder / fs_path(base + "_" + std::to_string(n) + ".pdf");
  return p;
}

}  // namespace

WorkingFolderGuard::WorkingFolderGuard() {
  // If the folder cannot be read the path is empty, and the destructor then leaves the working
  // folder alone.
  std::error_code ec;
  saved_ = utf8_path(fs::current_path(ec));
}

WorkingFolderGuard::~WorkingFolderGuard() {
  if (saved_.empty()) return;
  std::error_code ec;
  const fs::path saved = fs_path(saved_);
  if (fs::current_path(ec) != saved) fs::current_path(saved, ec);
}

std::string pdf_folder_for(const PrintOptions& options) {
  if (!options.pdf_folder.empty()) return options.pdf_folder;
  return environment_text(kPrintToPdfVariable);
}

Status print_to_pdf(const Layout& layout, const RowList& rows, const ReportValues& values, const std::string& pdf_path,
                    int* pages) {
  WorkingFolderGuard keep_folder;
  const std::string context = "Nie można zapisać wydruku do pliku " + pdf_path;
  const fs::path target = fs_path(pdf_path);
  fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  if (!fs::is_directory(dir, ec))
    return Status::Error(Cond::not_found, context, "nie ma folderu „" + utf8_path(dir) + "”");
  fs::path tmp = dir / fs_path("." + utf8_path(target.filename()) + ".tmp");
  int n = 0;
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(utf8_to_qstring(utf8_path(tmp)));
    prepare_printer(layout, printer);
    n = render_report(layout, rows, values, printer);
  }
  if (n == 0) {
    fs::remove(tmp, ec);
    return Status::Error(Cond::io_error, context, "nie udało się utworzyć pliku PDF");
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return Status::Error(Cond::io_error, context, "nie udało się zastąpić pliku");
  }
  if (pages) *pages = n;
  return Status::Ok();
}

SavePdfHooks default_save_pdf_hooks() {
  SavePdfHooks h;
  h.choose_file = [](QWidget* parent, const QString& proposal) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Zapisz jako PDF"), proposal,
                                        QStringLiteral("Pliki PDF (*.pdf)"));
  };
  h.report_failure = [](QWidget* parent, const Status& failure) {
    QtPrompts prompts(parent);
    prompts.message(failure.to_string(), kTitleRefusal, 0, Icon::stop);
  };
  return h;
}

std::unique_ptr<QPrintPreviewDialog> make_print_preview(const Layout& layout, const RowList& rows,
                                                        const ReportValues& values, QPrinter& printer, QWidget* parent,
                                                        SavePdfHooks save_pdf) {
  prepare_printer(layout, printer);
  auto dlg = std::make_unique<QPrintPreviewDialog>(&printer, parent);
  dlg->setWindowTitle(utf8_to_qstring("Podgląd wydruku: " + report_title(layout, rows, values)));
  // The preview repaints whenever it likes, so it keeps its own copy of what it prints.
  struct Job {
    Layout layout;
    RowList rows;
    ReportValues values;
  };
  auto job = std::make_shared<Job>(Job{layout, rows, values});
  QObject::connect(dlg.get(), &QPrintPreviewDialog::paintRequested, dlg.get(),
                   [job](QPrinter* p) { render_report(job->layout, job->rows, job->values, *p); });
  // Qt's preview leaves its tool bar to the mouse: the print button is put in the Tab chain and
  // its action given the system's print key.
  if (QAction* print = preview_print_action(*dlg)) {
    print->setShortcut(QKeySequence::Print);
    print->setShortcutContext(Qt::WindowShortcut);
    print->setToolTip(print->text() + QStringLiteral(" (") + print->shortcut().toString(QKeySequence::NativeText) +
                      QStringLiteral(")"));
    for (QToolButton* b : dlg->findChildren<QToolButton*>()) {
      if (b->defaultAction() == print) b->setFocusPolicy(Qt::StrongFocus);
    }
  }
  // "Zapisz jako PDF": the pages the preview shows, written to a file the user names, so that a
  // PDF needs no PDF printer.
  auto* save = new QAction(QStringLiteral("Zapisz jako PDF"), dlg.get());
  save->setObjectName(QString::fromLatin1(kSavePdfAction));
  save->setToolTip(QStringLiteral("Zapisz wydruk jako plik PDF"));
  if (auto* bar = dlg->findChild<QToolBar*>()) {
    bar->addSeparator();
    bar->addAction(save);
    // Reached with Tab like the print button.
    if (QWidget* b = bar->widgetForAction(save)) b->setFocusPolicy(Qt::StrongFocus);
  } else {
    dlg->addAction(save);
  }
  QPrintPreviewDialog* shown = dlg.get();
  QObject::connect(save, &QAction::triggered, shown, [job, shown, hooks = std::move(save_pdf)] {
    const std::string proposal = utf8_path(free_pdf_name(fs_path(default_has_folder()), layout_name(job->layout)));
    const QString chosen = hooks.choose_file ? hooks.choose_file(shown, utf8_to_qstring(proposal)) : QString();
    if (chosen.isEmpty()) return;
    std::string file = with_ext(qstring_to_utf8(chosen), ".pdf");
    Status s = print_to_pdf(job->layout, job->rows, job->values, local_path(file));
    if (!s.ok() && hooks.report_failure) hooks.report_failure(shown, s);
  });
  return dlg;
}

QAction* preview_print_action(const QPrintPreviewDialog& preview) {
  // The action carries no name of its own; it is known by the caption Qt gives it, translated as
  // Qt translates it.
  const QString caption = QCoreApplication::translate("QPrintPreviewDialog", "Print");
  for (QAction* a : preview.findChildren<QAction*>()) {
    if (a->text() == caption) return a;
  }
  return nullptr;
}

Status print_report(const Layout& layout, const RowList& rows, const ReportValues& values, QWidget* parent,
                    const PrintOptions& options, std::string* pdf_path) {
  WorkingFolderGuard keep_folder;
  std::string folder = pdf_folder_for(options);
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(fs_path(folder), ec);
    const std::string file = utf8_path(free_pdf_name(fs_path(folder), layout_name(layout)));
    if (pdf_path) *pdf_path = file;
    return print_to_pdf(layout, rows, values, file);
  }
  QPrinter printer(QPrinter::HighResolution);
#ifdef _WIN32
  // Without a printer Windows opens neither its print dialog nor a preview over the printer. The
  // preview then lays the pages out for a PDF file, so that "Zapisz jako PDF" is still there; the
  // printer dialog alone has nothing to offer, and the user is told why.
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    if (!options.preview)
      return Status::Error(Cond::not_found, "Wydruk " + layout_name(layout),
                           "w systemie nie zainstalowano żadnej drukarki (może to być drukarka PDF)");
    printer.setOutputFormat(QPrinter::PdfFormat);
  }
#endif
  if (!options.preview) {
    prepare_printer(layout, printer);
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(utf8_to_qstring("Drukowanie: " + report_title(layout, rows, values)));
    if (dlg.exec() != QDialog::Accepted) {
      return Status::Error(Cond::cancelled, "Wydruk " + layout_name(layout), "przerwany przez użytkownika");
    }
    if (render_report(layout, rows, values, printer) == 0) {
      return Status::Error(Cond::io_error, "Wydruk " + layout_name(layout), "nie udało się rozpocząć drukowania");
    }
    return Status::Ok();
  }
  auto dlg = make_print_preview(layout, rows, values, printer, parent);
  ui::open_within(dlg.get(), QSize(1000, 760), ui::available_area(parent != nullptr ? parent : dlg.get()));
  // The preview accepts only after it has printed; closing it prints nothing.
  if (dlg->exec() == QDialog::Accepted) return Status::Ok();
  return Status::Error(Cond::cancelled, "Wydruk " + layout_name(layout), "przerwany przez użytkownika");
}

}  // namespace irv::report
