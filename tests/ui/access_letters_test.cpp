// Access letters given to the buttons and check boxes of a window: a caption's own letter kept
// and never given twice, word starts before inner letters, Polish letters and punctuation passed
// over, ampersands of a caption kept as text, and nothing changed by a second run.
#include "ui/access_letters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace irv::ui {
namespace {

TEST(AccessLetters, LetterOfACaption) {
  EXPECT_EQ(access_letter(QStringLiteral("&Tak")), QLatin1Char('t'));
  EXPECT_EQ(access_letter(QStringLiteral("Porządkowanie po &awarii")), QLatin1Char('a'));
  EXPECT_TRUE(access_letter(QStringLiteral("A && B")).isNull());
  EXPECT_EQ(access_letter(QStringLiteral("A && &B")), QLatin1Char('b'));
  EXPECT_TRUE(access_letter(QStringLiteral("Zapisz")).isNull());
  EXPECT_TRUE(access_letter(QStringLiteral("koniec&")).isNull());
}

TEST(AccessLetters, EveryControlGetsItsOwnLetter) {
  QDialog w;
  auto* l = new QVBoxLayout(&w);
  auto* label = new QLabel(QStringLiteral("&Nazwa"), &w);
  auto* name = new QLineEdit(&w);
  label->setBuddy(name);
  const QStringList captions = {QStringLiteral("Zarejestruj"), QStringLiteral("Rezygnacja"), QStringLiteral("Zapisz"),
                                QStringLiteral("&Przerwij"),   QStringLiteral("Żółw"),       QStringLiteral("R && D"),
                                QStringLiteral("Nowy"),        QStringLiteral("?")};
  std::vector<QAbstractButton*> buttons;
  l->addWidget(label);
  l->addWidget(name);
  for (const QString& c : captions) {
    QAbstractButton* b =
        c == QStringLiteral("Zapisz") ? static_cast<QAbstractButton*>(new QCheckBox(c, &w)) : new QPushButton(c, &w);
    l->addWidget(b);
    buttons.push_back(b);
  }
  assign_access_letters(&w);
  QStringList got;
  for (auto* b : buttons) got << b->text();
  EXPECT_EQ(got, (QStringList{QStringLiteral("&Zarejestruj"), QStringLiteral("&Rezygnacja"), QStringLiteral("Z&apisz"),
                              QStringLiteral("&Przerwij"), QStringLiteral("Żół&w"), QStringLiteral("R && &D"),
                              // 'n' belongs to the label "&Nazwa": the first free letter inside.
                              QStringLiteral("N&owy"), QStringLiteral("?")}));
  QSet<QChar> letters;
  for (auto* b : buttons) {
    const QChar c = access_letter(b->text());
    if (c.isNull()) continue;
    EXPECT_FALSE(letters.contains(c)) << b->text().toStdString();
    letters.insert(c);
  }

  // A second run changes nothing; a caption set anew gets a letter again.
  assign_access_letters(&w);
  EXPECT_EQ(buttons[0]->text(), QStringLiteral("&Zarejestruj"));
  buttons[0]->setText(QStringLiteral("Drukuj ZW"));
  assign_access_letters(&w);
  EXPECT_EQ(buttons[0]->text(), QStringLiteral("Drukuj &ZW"));  // "d" belongs to "R && &D"
}

TEST(AccessLetters, GivenWhenTheWindowIsShown) {
  AccessLetters filter;
  qApp->installEventFilter(&filter);
  QDialog w;
  auto* b = new QPushButton(QStringLiteral("Koniec"), &w);
  w.show();
  EXPECT_EQ(b->text(), QStringLiteral("&Koniec"));
  qApp->removeEventFilter(&filter);
}

}  // namespace
}  // namespace irv::ui

namespace irv::ui {
namespace {

TEST(AccessLetters, ProblemsOfAWindow) {
  QDialog w;
  auto* l = new QVBoxLayout(&w);
  for (const char* c : {"&Zapisz", "&Zamknij", "?", "Koniec"}) l->addWidget(new QPushButton(QString::fromUtf8(c), &w));
  QStringList p = access_letter_problems(&w);
  ASSERT_EQ(p.size(), 1);  // "?" needs none, "Koniec" takes "k"
  EXPECT_TRUE(p[0].contains(QStringLiteral("Zamknij"))) << p[0].toStdString();

  QDialog full;
  auto* fl = new QVBoxLayout(&full);
  for (const char* c : {"a", "b", "ab"}) fl->addWidget(new QPushButton(QString::fromUtf8(c), &full));
  p = access_letter_problems(&full);
  ASSERT_EQ(p.size(), 1);
  EXPECT_TRUE(p[0].contains(QStringLiteral("brak wolnej litery"))) << p[0].toStdString();
  EXPECT_EQ(full.findChildren<QPushButton*>()[0]->text(), QStringLiteral("a"));  // nothing changed
}

}  // namespace
}  // namespace irv::ui
