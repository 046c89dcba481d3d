/*
 * Edits three lines of the program state and writes them to FOA.MEM. The window opens with the
 * state's values; saving tries a copy of the state on the file first and takes the lines over only
 * when that succeeded. Cancelling goes straight to reject and changes neither the state nor the
 * file.
 */
#include "register/ui/firm_adr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/settings_files.h"
#include "ui/text.h"

namespace irv {

FirmAdr::FirmAdr(ProgramState& st, Prompts& prompts, std::string folder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), st_(st), prompts_(prompts),
      folder_(std::move(folder)) {
  setObjectName(QStringLiteral("firm_adr"));
  setWindowTitle(QStringLiteral("NAZWA OBSŁUGIWANEJ FIRMY  (tryb pracy 'biuro rachunkowe')"));
  setModal(true);

  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(QStringLiteral("Podaj nazwę i adres obsługiwanej firmy"), this));
  // The order here must agree with save(), which reads lines_[0] back into foa_adr1, lines_[1]
  // into foa_adr2 and lines_[2] into foa_adr3.
  const std::string* values[3] = {&st_.foa_adr1, &st_.foa_adr2, &st_.foa_adr3};
  for (int i = 0; i < 3; ++i) {
    lines_[i] = new QLineEdit(utf8_to_qstring(*values[i]), this);
    lines_[i]->setObjectName(QStringLiteral("foa_adr%1").arg(i + 1));
    lines_[i]->setMaxLength(200);
    lines_[i]->setMinimumWidth(420);
    v->addWidget(lines_[i]);
  }
  save_ = new QPushButton(QStringLiteral("Zapisz"), this);
  // As the default button it is pressed by Enter from the text lines as well.
  save_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Rezygnacja"), this);
  // Tab goes from "Zapisz" back to the first line; "Rezygnacja" is reached by mouse or Esc.
  cancel_->setFocusPolicy(Qt::ClickFocus);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(save_);
  buttons->addWidget(cancel_);
  v->addLayout(buttons);

  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

bool FirmAdr::save() {
  // A full copy, because save_mem takes a whole ProgramState; st_ stays untouched until the file
  // is written.
  ProgramState next = st_;
  next.foa_adr1 = utf8_of(lines_[0]);
  next.foa_adr2 = utf8_of(lines_[1]);
  next.foa_adr3 = utf8_of(lines_[2]);
  Status s = save_mem(MemFile::foa, folder_, next);
  if (!s.ok()) {
    prompts_.message("Nie udało się zapisać pliku FOA.MEM.\n" + s.to_string(), kTitleRefusal, 0, Icon::stop);
    return false;
  }
  st_.foa_adr1 = next.foa_adr1;
  st_.foa_adr2 = next.foa_adr2;
  st_.foa_adr3 = next.foa_adr3;
  accept();
  return true;
}

}  // namespace irv
