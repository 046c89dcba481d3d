// Access letters (Alt + the underlined letter) for every button and check box of a window, so that
// each one is reached from the keyboard without the captions having to carry them: a caption's own
// letter ("&Przerwij", Qt's "&Tak") is kept, the rest get the first free letter of their caption,
// the start of a word before its inside, in the window's reading (tab) order.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace irv::ui {

// The letter after the single '&' of a caption, in lower case; a null QChar when it has none
// ("&&" is a plain ampersand).
QChar access_letter(const QString& caption);

// Gives the buttons and check boxes of `window` that have no letter one that no other control of
// the window uses; a caption without a free ASCII letter or digit stays as it is. Running it again
// changes nothing but the captions that lost their letter meanwhile.
void assign_access_letters(QWidget* window);

// What keeps a window from having a letter of its own on every button and check box: two
// captions that carry the same letter, or a caption with no free ASCII letter or digit left. Empty
// when assign_access_letters() would give every control its own. Changes nothing.
QStringList access_letter_problems(QWidget* window);

// Installed on the application: a window gets its letters when it is shown and activated, and
// again when Alt is pressed in it (captions that change while the window is open, such as
// "Drukuj OT" / "Drukuj ZW", get theirs back before the letter is typed).
class AccessLetters : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace irv::ui
