// F1 opens the guide at the section of the window where it was pressed: from a field of the
// window, from a message box the window asked (the asking window's section), at the start of the
// guide for a window without a section, and not at all (but told) when the guide is missing.
#include "ui/help_key.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "support/temp_dir.h"

namespace irv {

// Stands for the main register window: the guide knows its class name.
class MainIrv : public QWidget {
  Q_OBJECT
};

namespace {

TEST(HelpKey, SectionsOfWindowClasses) {
  EXPECT_EQ(ui::help_anchor_for_class(QStringLiteral("irv::MainIrv")), QStringLiteral("main_irv"));
  EXPECT_EQ(ui::help_anchor_for_class(QStringLiteral("DokZw")), QStringLiteral("dok_zw"));
  // A window serving several sections names its own.
  QWidget dictionary;
  dictionary.setProperty(ui::kHelpSectionProperty, QStringLiteral("get_krst"));
  EXPECT_EQ(ui::help_anchor_for(&dictionary), QStringLiteral("get_krst"));
  EXPECT_TRUE(ui::help_anchors().contains(QStringLiteral("get_krst")));
  EXPECT_EQ(ui::help_anchor_for_class(QStringLiteral("irv::IrvLicz")), QStringLiteral("irv_licz"));
  EXPECT_TRUE(ui::help_anchor_for_class(QStringLiteral("QMessageBox")).isEmpty());
  const QUrl u = ui::help_url(QStringLiteral("/opt/irv/podrecznik"), QStringLiteral("main_irv"));
  EXPECT_EQ(u.toLocalFile(), QStringLiteral("/opt/irv/podrecznik/podrecznik.html"));
  EXPECT_EQ(u.fragment(), QStringLiteral("main_irv"));
}

// Every section a window leads to is in the guide.
TEST(HelpKey, EverySectionIsInTheGuide) {
  QFile guide(QStringLiteral(IRV_SOURCE_DIR "/docs/podrecznik.md"));
  ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(guide.readAll());
  for (const QString& a : ui::help_anchors())
    EXPECT_TRUE(text.contains(QStringLiteral("<a id=\"%1\"></a>").arg(a))) << a.toStdString();
}

TEST(HelpKey, F1OpensTheSectionOfTheWindow) {
  test::TempDir dir;
  const QString folder = QString::fromStdString(dir.str());
  std::vector<QUrl> opened;
  std::vector<QString> missing;
  ui::HelpKey key(folder, [&](const QUrl& u) { opened.push_back(u); return true; },
                  [&](const QString& p) { missing.push_back(p); });
  qApp->installEventFilter(&key);

  MainIrv window;
  auto* field = new QLineEdit(&window);
  (new QVBoxLayout(&window))->addWidget(field);
  window.show();
  field->setFocus();

  // No guide installed: told, nothing opened.
  QTest::keyClick(field, Qt::Key_F1);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_TRUE(opened.empty());

  QFile f(folder + QStringLiteral("/podrecznik.html"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  QTest::keyClick(field, Qt::Key_F1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.back().fragment(), QStringLiteral("main_irv"));
  EXPECT_FALSE(field->text().contains(QLatin1Char('\x1b')));

  // A box the window asked: the window's section.
  QDialog box(&window);
  auto* box_field = new QLineEdit(&box);
  box.show();
  box_field->setFocus();
  QTest::keyClick(box_field, Qt::Key_F1);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened.back().fragment(), QStringLiteral("main_irv"));

  // A window the guide does not know: its start.
  QDialog other;
  auto* other_field = new QLineEdit(&other);
  other.show();
  other_field->setFocus();
  QTest::keyClick(other_field, Qt::Key_F1);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_TRUE(opened.back().fragment().isEmpty());
  qApp->removeEventFilter(&key);
}

}  // namespace
}  // namespace irv

#include "help_key_test.moc"
