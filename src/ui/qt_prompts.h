// The prompts of the desktop program: message boxes with a title, one OK button and an optional
// self-closing timeout; Yes/No questions; and the one-line status window that shows without
// blocking until it is cleared.
#pragma once

#include <QPointer>
#include <QString>

#include "common/prompts.h"

class QLabel;
class QMessageBox;
class QWidget;

namespace irv {

class QtPrompts : public Prompts {
 public:
  // parent: the window that owns the boxes when no window of ours is active or modal (the frame);
  // may be null. Otherwise the asking window owns them: the modal window in progress or the
  // active one, so that a box always opens above the window that asked, always-on-top ones too.
  explicit QtPrompts(QWidget* parent = nullptr);
  ~QtPrompts() override;
  QtPrompts(const QtPrompts&) = delete;
  QtPrompts& operator=(const QtPrompts&) = delete;

  void set_parent(QWidget* parent) { parent_ = parent; }

  void message(std::string_view text, std::string_view title, int timeout_ms = 0,
               Icon icon = Icon::information) override;
  bool question(std::string_view text, std::string_view title, bool default_yes = true, Icon icon = Icon::question,
                int timeout_ms = 0) override;
  void status(std::string_view text) override;

  // The status window (created at the first status line); null before. For tests.
  QWidget* status_window() const;
  QString status_text() const;
  // The window a box opened now would belong to.
  QWidget* owner() const;

 private:
  QPointer<QWidget> parent_;
  QLabel* status_ = nullptr;
};

// Builds the message box that message() shows, without showing it: lets a test look at the box
// and lets screens that need a non-modal variant reuse the same look.
QMessageBox* make_message_box(QWidget* parent, const QString& text, const QString& title, Icon icon);

}  // namespace irv
