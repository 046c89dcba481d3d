// main() of the screen-test suites: one QApplication for the whole run, offscreen unless the
// environment says otherwise. Every window a test shows is checked for access letters: each
// button and check box must be able to get one of its own (see ui/access_letters.h); a window
// that cannot fails the test that showed it.
#include <gtest/gtest.h>
#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "ui/access_letters.h"

namespace {

class LetterCheck : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* w = qobject_cast<QWidget*>(watched);
      // The program's own windows; Qt's dialogs bring their letters with their translations.
      if (w != nullptr && w->isWindow() &&
          QString::fromLatin1(w->metaObject()->className()).startsWith(QLatin1String("irv::"))) {
        for (const QString& p : irv::ui::access_letter_problems(w))
          problems << QStringLiteral("okno „%1” (%2): %3")
                          .arg(w->windowTitle(), QString::fromLatin1(w->metaObject()->className()), p);
      }
    }
    return QObject::eventFilter(watched, event);
  }
  QStringList problems;
};

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  LetterCheck letters;
  app.installEventFilter(&letters);
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  letters.problems.removeDuplicates();
  for (const QString& p : letters.problems) std::fprintf(stderr, "Litery dostępu: %s\n", qPrintable(p));
  if (!letters.problems.isEmpty()) rc = 1;
  return rc;
}
