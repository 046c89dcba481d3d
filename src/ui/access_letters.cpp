/*
 * Gives buttons keyboard letters in two stages: a plan is worked out from the window's present
 * captions, then applied or merely examined for problems. Letters already in captions are gathered
 * before new ones are handed out, so a new letter never collides with an existing one. An event
 * filter repeats the assignment as windows appear and when Alt is pressed; since marked captions
 * are skipped, repeating it is harmless.
 */
#include "ui/access_letters.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QWidget>

#include <vector>

namespace irv::ui {

namespace {

// Polish letters count as letters elsewhere but not here: "Ładuj" becomes "Ł&aduj".
bool letter_kind(QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); }

// The controls of the window in tab order, then those outside the focus chain in creation order.
std::vector<QAbstractButton*> buttons_in_reading_order(QWidget* window) {
  std::vector<QAbstractButton*> out;
  QSet<QAbstractButton*> seen;
  QWidget* w = window;
  // The focus chain is a ring, so the walk ends on coming back to `window`. Buttons of another
  // top-level window are left out by the window() test.
  do {
    w = w->nextInFocusChain();
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (b != nullptr && b->window() == window && !seen.contains(b)) {
      out.push_back(b);
      seen.insert(b);
    }
  } while (w != nullptr && w != window);
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (b->window() == window && !seen.contains(b)) out.push_back(b);
  return out;
}

}  // namespace

QChar access_letter(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] == QLatin1Char('&')) {
      // Steps over both signs of the pair, so that its second one is not read as a marker: "A &&
      // &B" gives 'b'. A lone '&' at the very end marks nothing.
      ++i;
      continue;
    }
    return caption[i + 1].toLower();
  }
  return {};
}

namespace {

// Shared by assignment and checking, so both judge the window by the same rules; making a plan
// changes no widget.
struct Plan {
  std::vector<std::pair<QAbstractButton*, QString>> captions;  // new captions
  QStringList problems;
};

Plan plan_letters(QWidget* window) {
  Plan plan;
  const std::vector<QAbstractButton*> buttons = buttons_in_reading_order(window);
  QSet<QChar> used;
  const auto take = [&](const QString& caption) {
    const QChar c = access_letter(caption);
    if (c.isNull()) return;
    if (used.contains(c)) plan.problems << QStringLiteral("litera „%1” powtórzona w „%2”").arg(c).arg(caption);
    used.insert(c);
  };
  // All existing letters are taken before the loop below picks any; otherwise an early button
  // could get the letter a later one already carries. Labels with a buddy count too, because their
  // letters also answer to Alt, but they are never given new ones.
  for (QAbstractButton* b : buttons) take(b->text());
  for (QLabel* l : window->findChildren<QLabel*>())
    if (l->window() == window && l->buddy() != nullptr) take(l->text());

  for (QAbstractButton* b : buttons) {
    const QString text = b->text();
    if (text.isEmpty() || !access_letter(text).isNull()) continue;
    qsizetype pick = -1;
    // Word starts first, then any letter or digit.
    for (int pass = 0; pass < 2 && pick < 0; ++pass) {
      // With no letters in use, "Zapisz" becomes "&Zapisz"; "Zamknij" then finds 'z' taken and no
      // other word start, so the second pass gives "Z&amknij".
      for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool word_start = i == 0 || !text[i - 1].isLetterOrNumber();
        if ((pass == 0 && !word_start) || !letter_kind(c) || used.contains(c.toLower())) continue;
        pick = i;
        break;
      }
    }
    if (pick < 0) {
      // A caption of signs only ("?", "<", ">") is reached by Tab and gets no letter.
      bool has_letter = false;
      for (QChar c : text) has_letter = has_letter || letter_kind(c);
      if (has_letter) plan.problems << QStringLiteral("brak wolnej litery dla „%1”").arg(text);
      continue;
    }
    // Stored in lower case, as access_letter() returns it, so that 'Z' and 'z' count as one
    // letter.
    used.insert(text[pick].toLower());
    QString marked = text;
    marked.insert(pick, QLatin1Char('&'));
    plan.captions.emplace_back(b, marked);
  }
  return plan;
}

}  // namespace

void assign_access_letters(QWidget* window) {
  if (window == nullptr) return;
  for (auto& [button, caption] : plan_letters(window).captions) button->setText(caption);
}

QStringList access_letter_problems(QWidget* window) {
  return window == nullptr ? QStringList() : plan_letters(window).problems;
}

bool AccessLetters::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  // Only top-level windows are handled here; each child widget gets a Show event of its own, and
  // planning the window again for every one would be wasted work.
  if (t == QEvent::Show || t == QEvent::WindowActivate) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w != nullptr && w->isWindow()) assign_access_letters(w);
  } else if (t == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) {
    // The key press may arrive at any widget inside the window, hence the step up to window().
    auto* w = qobject_cast<QWidget*>(watched);
    if (w != nullptr) assign_access_letters(w->window());
  }
  // The base class returns false, so the event still reaches its receiver and Alt keeps its usual
  // effect.
  return QObject::eventFilter(watched, event);
}

}  // namespace irv::ui
