/*
 * Builds a modal dialog around one text field, filled at first with the caller's proposal. The
 * browse button can overwrite that field with a picked folder, while the other two buttons just
 * close the dialog as accepted or rejected. The caller runs exec() and, once it is accepted, reads
 * text() while the dialog object still exists. The text comes back as it stands in the field,
 * typed or picked, without a check that the folder exists.
 */
#include "app/get_sys_dir.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/program_state.h"

namespace irv {

GetSysDir::GetSysDir(const QString& proposal, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("get_sys_dir"));
  setWindowTitle(QStringLiteral("Parametry początkowe"));
  setModal(true);

  auto* heading = new QLabel(QStringLiteral("Określ folder roboczy systemu ") + QString::fromUtf8(ap_name), this);
  QFont f = heading->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.3);
  heading->setFont(f);
  auto* label = new QLabel(
      QStringLiteral("Określ położenie foldera roboczego programu WIN_") + QString::fromUtf8(glob_sys), this);
  field_ = new QLineEdit(proposal, this);
  field_->setObjectName(QStringLiteral("sys_dir"));
  field_->setMinimumWidth(420);
  label->setBuddy(field_);
  browse_ = new QPushButton(QStringLiteral("Przeglądaj..."), this);
  auto* note = new QLabel(QStringLiteral("Podane informacje możesz później zmienić w opcji \"narzędzia pomocnicze\", "
                                         "\"informacje o programie\""),
                          this);
  note->setWordWrap(true);
  done_ = new QPushButton(QStringLiteral("Gotowe"), this);
  // Enter in the text field presses this button.
  done_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Rezygnacja"), this);

  auto* row = new QHBoxLayout;
  row->addWidget(field_, 1);
  row->addWidget(browse_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(done_);
  buttons->addWidget(cancel_);
  auto* v = new QVBoxLayout(this);
  v->addWidget(heading);
  v->addSpacing(8);
  v->addWidget(label);
  v->addLayout(row);
  v->addSpacing(8);
  v->addWidget(note);
  v->addSpacing(8);
  v->addLayout(buttons);

  // Set before any click can reach browse(), which calls it without testing it; a replacement must
  // be callable too, since an empty std::function throws.
  pick_folder = [](QWidget* p, const QString& start) {
    return QFileDialog::getExistingDirectory(p, QStringLiteral("Wskaż folder roboczy"), start);
  };
  connect(browse_, &QPushButton::clicked, this, &GetSysDir::browse);
  connect(done_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

QString GetSysDir::text() const { return field_->text(); }

void GetSysDir::browse() {
  const QString chosen = pick_folder(this, field_->text());
  // A cancelled picker returns an empty string, and the field then keeps its text. Qt returns
  // forward slashes, so on Windows D:/DANE is shown as D:\DANE.
  if (!chosen.isEmpty()) field_->setText(QDir::toNativeSeparators(chosen));
}

}  // namespace irv
