/*
 * Builds a dialog that gathers a source folder and a choice of Polish character encoding, and
 * hands both to data::imp_irv_run, which does the import. The service talks back through the
 * callbacks of an ImportView: they change the labels and the folder field, and `busy` turns the
 * window into one that can no longer be left by its buttons. The import runs inside the button's
 * slot, so control returns to the dialog's own event loop only at its end, and the callbacks
 * process events themselves to get repainted. An outcome of `closed` accepts the dialog; with
 * another one run_import leaves it open.
 */
#include "data/ui/imp_irv.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

#include "ui/keyboard.h"
#include "ui/progress_dialog.h"
#include "ui/text.h"

namespace irv {

ImpIrv::ImpIrv(data::MaintEnv& m, QWidget* parent) : QDialog(parent), m_(m) {
  setWindowTitle(QStringLiteral("Import danych do WIN_IRV"));
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(
      QStringLiteral("Opcja pozwala na pobranie danych archiwalnych z systemu IRV w wersji Clipper-MS-DOS")));
  question_ = new QLabel(QStringLiteral("Czy na pewno chcesz kontynuować?"));
  lay->addWidget(question_);

  folder_label_ = new QLabel(QStringLiteral("Ścieżka do katalogu z systemem IRV, który chcesz wczytać"));
  lay->addWidget(folder_label_);
  auto* row = new QHBoxLayout;
  dos_folder_ = new QLineEdit;
  browse_ = new QPushButton(QStringLiteral("Przeglądaj..."));
  row->addWidget(dos_folder_, 1);
  row->addWidget(browse_);
  lay->addLayout(row);

  lay->addWidget(
      new QLabel(QStringLiteral("Ścieżka do aktywnego katalogu z systemem  WIN_IRV  (do którego wczytają się dane)")));
  work_folder_ = new QLineEdit(utf8_to_qstring(m_.st.p_main));
  work_folder_->setReadOnly(true);
  lay->addWidget(work_folder_);

  lay->addWidget(new QLabel(QStringLiteral("Podczas importu zostanie dokonana konwersja polskich znaków")));
  lay->addWidget(new QLabel(QStringLiteral("Miałem znaki w:")));
  latin2_ =
      new QRadioButton(QStringLiteral(" w formacie Latin-2 (jeśli pracowałeś w środowisku Windows to pewnie tak)"));
  mazovia_ = new QRadioButton(QStringLiteral(" w formacie Mazowia (mało prawdopodobne ale...)"));
  none_ = new QRadioButton(
      QStringLiteral(" wcale nie miałem bo nie wiedziałem, że można je mieć (lub miałem marną drukarkę)"));
  // The group makes the three choices exclusive, and with Latin-2 checked below one of them is set
  // from the start.
  auto* group = new QButtonGroup(this);
  for (QRadioButton* b : {latin2_, mazovia_, none_}) {
    group->addButton(b);
    lay->addWidget(b);
  }
  latin2_->setChecked(true);

  table_ = new QLabel;
  lay->addWidget(table_);

  auto* buttons = new QHBoxLayout;
  import_ = new QPushButton(QStringLiteral("TAK - import"));
  cancel_ = new QPushButton(QStringLiteral("REZYGNACJA"));
  buttons->addWidget(import_);
  buttons->addWidget(cancel_);
  lay->addLayout(buttons);

  // Enter in the folder moves on: neither the file dialog nor the import starts by an Enter
  // meant for the folder.
  ui::enter_moves_on(this);
  connect(browse_, &QPushButton::clicked, this, &ImpIrv::browse);
  connect(import_, &QPushButton::clicked, this, &ImpIrv::run_import);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// A cancelled file dialog returns an empty string, and the path typed before then stays as it is.
void ImpIrv::browse() {
  const QString dir = QFileDialog::getExistingDirectory(this, QString(), dos_folder_->text());
  if (!dir.isEmpty()) dos_folder_->setText(dir);
}

void ImpIrv::run_import() {
  data::ImportView v;
  // Lets pending paint events through while the import holds the thread. User input is excluded,
  // so a second click on the import button cannot start run_import again from inside itself.
  auto repaint = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
  v.question = [this, repaint](std::string_view t) {
    question_->setText(utf8_to_qstring(t));
    repaint();
  };
  v.table = [this, repaint](std::string_view t) {
    table_->setText(utf8_to_qstring(t));
    repaint();
  };
  v.folder_field = [this, repaint](std::string_view t) {
    dos_folder_->setText(utf8_to_qstring(t));
    repaint();
  };
  v.folder_label = [this](std::string_view t) { folder_label_->setText(utf8_to_qstring(t)); };
  // From the moment the working tables are emptied the import runs to its end: a progress
  // window and a busy cursor, without a way to stop half way.
  std::unique_ptr<ui::DialogProgress> progress;
  // `progress` is captured by reference, so the window made here belongs to run_import and
  // outlives the callback; the service reaches it through m_.progress.
  v.busy = [this, &progress] {
    import_->hide();
    cancel_->hide();
    browse_->setEnabled(false);
    dos_folder_->setReadOnly(true);
    progress = std::make_unique<ui::DialogProgress>(this, QStringLiteral("Import danych"), false);
    m_.progress = progress.get();
  };
  // Latin-2 is also the answer when neither of the other two buttons is checked.
  const data::PlSource pl = mazovia_->isChecked() ? data::PlSource::mazovia
                            : none_->isChecked()  ? data::PlSource::none
                                                  : data::PlSource::latin2;
  // A copy is taken before the run, since the `folder_field` callback may rewrite the field while
  // the service works with the folder it was given.
  const std::string folder = utf8_of(dos_folder_);
  const data::ImportOutcome outcome = data::imp_irv_run(m_, folder, pl, v);
  // The shared pointer is cleared before the window it points to is destroyed; in the other order
  // m_ would for a moment hold a dangling pointer. Both steps do no harm when `busy` was not
  // called.
  m_.progress = nullptr;
  progress.reset();
  if (outcome == data::ImportOutcome::closed) accept();
}

void imp_dat(data::MaintEnv& m, QWidget* parent) {
  ImpIrv w(m, parent);
  w.setModal(true);
  w.exec();
}

}  // namespace irv
