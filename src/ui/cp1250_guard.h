// Refuses, in every text field of the program, a typed character that the tables' code page
// (Windows-1250) cannot hold, and tells the user so, instead of letting it become "?" when saved.
#pragma once

#include <QObject>

#include "common/prompts.h"

namespace irv::ui {

class Cp1250Guard : public QObject {
 public:
  // Installed on the application by the caller (QCoreApplication::installEventFilter).
  explicit Cp1250Guard(Prompts& prompts, QObject* parent = nullptr) : QObject(parent), prompts_(prompts) {}

  // The refusal shown for `chars` (UTF-8).
  static std::string refusal_text(const std::string& chars);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Prompts& prompts_;
};

}  // namespace irv::ui
