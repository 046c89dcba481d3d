// Qt's standard buttons and dialogs speak Polish once the translations are installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include "ui/translations.h"

namespace {

// The texts are compared without "&", which only marks the shortcut letter.
TEST(QtTranslations, StandardButtonsArePolish) {
  ASSERT_TRUE(irv::ui::install_qt_translations(*QCoreApplication::instance()))
      << "qtbase_pl.qm not found (package qt6-translations-l10n)";
  // The box is made after the translator is installed, because the buttons get their texts when
  // they are created.
  QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
  EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Tak"));
  EXPECT_EQ(box.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Nie"));
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Anuluj"));
}

}  // namespace
