// F1 opens the guide at the section of the window where it was pressed: from a field of the
// window, from a message box the window asked (the asking window's section), at the start of the
// guide for a window without a section, through a page that leads the browser to the section,
// and not at all (but told) when the guide is missing or no browser opens it.
#include "ui/help_key.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include "support/scripted_prompts.h"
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

// The section an opened address leads to: the fragment of the address the redirecting page sends
// the browser on to (or of the address itself, when it is the guide).
QString section_of(const QUrl& opened) {
  if (opened.fileName() == QStringLiteral("podrecznik.html")) return opened.fragment();
  QFile page(opened.toLocalFile());
  if (!page.open(QIODevice::ReadOnly)) return QStringLiteral("<no page %1>").arg(opened.toString());
  const QString text = QString::fromUtf8(page.readAll());
  static const QRegularExpression refresh(QStringLiteral("http-equiv=\"refresh\" content=\"0; url=([^\"]+)\""));
  const QRegularExpressionMatch m = refresh.match(text);
  if (!m.hasMatch()) return QStringLiteral("<no redirect>");
  const QUrl target = QUrl::fromEncoded(m.captured(1).toLatin1());
  if (target.fileName() != QStringLiteral("podrecznik.html")) return QStringLiteral("<elsewhere>");
  return target.fragment();
}

// An empty guide in the folder: F1 finds the guide installed.
void install_guide(const QString& folder) {
  QFile guide(folder + QStringLiteral("/podrecznik.html"));
  ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
}

// `window` shown with one field, which has the focus; answers the field.
QLineEdit* show_with_field(QWidget& window) {
  auto* field = new QLineEdit(&window);
  (new QVBoxLayout(&window))->addWidget(field);
  window.show();
  field->setFocus();
  return field;
}

TEST(HelpKey, F1OpensTheSectionOfTheWindow) {
  test::TempDir dir;
  const QString folder = QString::fromStdString(dir.str());
  std::vector<QUrl> opened;
  test::ScriptedPrompts prompts;
  ui::HelpKey key(
      folder,
      [&](const QUrl& u) {
        opened.push_back(u);
        return true;
      },
      prompts);
  qApp->installEventFilter(&key);

  MainIrv window;
  QLineEdit* field = show_with_field(window);

  // No guide installed: told, nothing opened.
  QTest::keyClick(field, Qt::Key_F1);
  ASSERT_EQ(prompts.messages().size(), 1u);
  EXPECT_TRUE(prompts.has_message("Podręcznik użytkownika nie jest zainstalowany"));
  EXPECT_EQ(prompts.last_message().title, "Podręcznik");
  EXPECT_TRUE(opened.empty());

  install_guide(folder);
  QTest::keyClick(field, Qt::Key_F1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(section_of(opened.back()), QStringLiteral("main_irv"));
  EXPECT_FALSE(field->text().contains(QLatin1Char('\x1b')));

  // A box the window asked: the window's section.
  QDialog box(&window);
  auto* box_field = new QLineEdit(&box);
  box.show();
  box_field->setFocus();
  QTest::keyClick(box_field, Qt::Key_F1);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(section_of(opened.back()), QStringLiteral("main_irv"));

  // A window the guide does not know: its start.
  QDialog other;
  auto* other_field = new QLineEdit(&other);
  other.show();
  other_field->setFocus();
  QTest::keyClick(other_field, Qt::Key_F1);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_TRUE(section_of(opened.back()).isEmpty());
  EXPECT_EQ(prompts.messages().size(), 1u);
  qApp->removeEventFilter(&key);
}

// Whatever the system does with the part of an address after "#" (the Windows shell and xdg-open
// drop it for a file), the browser is handed an address without one, and the page there sends it
// on to the section. A folder with blanks and Polish letters reaches the browser encoded.
TEST(HelpKey, TheBrowserIsHandedNoSectionMarkButAPageThatLeadsToIt) {
  test::TempDir dir;
  const QString folder = QString::fromStdString(dir.str()) + QStringLiteral("/Księgowość 2024/podrecznik");
  ASSERT_TRUE(QDir().mkpath(folder));
  install_guide(folder);
  std::vector<QUrl> opened;
  test::ScriptedPrompts prompts;
  ui::HelpKey key(
      folder,
      [&](const QUrl& u) {
        opened.push_back(u);
        return true;
      },
      prompts);
  qApp->installEventFilter(&key);
  for (const char* anchor : {"old_srt", "irv_rap"}) {
    QWidget window;
    window.setProperty(ui::kHelpSectionProperty, QString::fromLatin1(anchor));
    QTest::keyClick(show_with_field(window), Qt::Key_F1);
    ASSERT_FALSE(opened.empty());
    const QUrl url = opened.back();
    EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    EXPECT_FALSE(url.hasFragment()) << url.toString().toStdString();
    EXPECT_TRUE(QFileInfo::exists(url.toLocalFile()));
    EXPECT_EQ(section_of(url), QString::fromLatin1(anchor));
    QFile page(url.toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(page.readAll()).contains(QString::fromLatin1(ui::help_url(folder, anchor).toEncoded())));
  }
  EXPECT_TRUE(prompts.shown.empty());
  qApp->removeEventFilter(&key);
}

// With no program to open it (no browser), the user is told where the guide is.
TEST(HelpKey, NoBrowserIsTold) {
  test::TempDir dir;
  const QString folder = QString::fromStdString(dir.str());
  install_guide(folder);
  test::ScriptedPrompts prompts;
  int tries = 0;
  ui::HelpKey key(
      folder,
      [&](const QUrl&) {
        ++tries;
        return false;
      },
      prompts);
  qApp->installEventFilter(&key);
  MainIrv window;
  QTest::keyClick(show_with_field(window), Qt::Key_F1);
  EXPECT_EQ(tries, 1);
  ASSERT_EQ(prompts.messages().size(), 1u);
  EXPECT_TRUE(prompts.has_message("Nie znalazłem przeglądarki internetowej"));
  EXPECT_TRUE(prompts.has_message(QDir::toNativeSeparators(folder + QStringLiteral("/podrecznik.html")).toStdString()));
  EXPECT_EQ(prompts.last_message().title, "Podręcznik");
  qApp->removeEventFilter(&key);
}

}  // namespace
}  // namespace irv

#include "help_key_test.moc"
