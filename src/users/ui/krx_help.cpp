/*
 * Builds the help window for one topic: the topic selects both the bold heading and the text,
 * which are read once in the constructor and not refreshed later.
 */
#include "users/ui/krx_help.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/text.h"
#include "users/help_text.h"

namespace irv {

KrxHelp::KrxHelp(std::string_view topic, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kHelpCaption));
  heading_ = new QLabel(utf8_to_qstring(krx_help_heading(topic)), this);
  QFont f = heading_->font();
  f.setBold(true);
  heading_->setFont(f);
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  // Set as plain text, so characters such as < and & appear literally instead of being read as
  // markup.
  text_->setPlainText(utf8_to_qstring(krx_help_text(topic)));
  end_ = new QPushButton(QStringLiteral("Koniec"), this);
  // The button takes the same way out as Esc, so both end the dialog with the result `Rejected`.
  connect(end_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(end_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_);
  layout->addWidget(text_);
  layout->addLayout(buttons);
  resize(560, 460);
}

}  // namespace irv
