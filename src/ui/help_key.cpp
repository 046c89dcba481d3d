/*
 * Turns F1 in a window into an address in the guide. The window's property or class name gives an
 * anchor, the anchor becomes the fragment of the guide file's URL, and a small redirecting page
 * leading there is handed to the opener. Without an anchor, or when the page can't be written, the
 * opener gets the guide's own address. A missing guide file or an opener that answers false ends
 * in a message.
 */
#include "ui/help_key.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

#include "ui/text.h"

namespace irv::ui {

namespace {

constexpr const char* kGuideFile = "podrecznik.html";

// Window classes and the anchors of docs/podrecznik.md.
struct Section {
  const char* window_class;
  const char* anchor;
};
// Classes may share an anchor, as NewSrt and OpcNum do. The empty anchor of MainFrame gives the
// same result as a class not listed.
constexpr Section kSections[] = {
    {"MainIrv", "main_irv"},     {"NewSrt", "new_srt"},
    {"OpcNum", "new_srt"},       {"OldSrt", "old_srt"},
    {"DokZw", "dok_zw"},         {"DokWz", "dok_wz"},
    {"DokKbo", "dok_kbo"},       {"IrvLicz", "irv_licz"},
    {"IrvOpc", "irv_opc"},       {"IrvRap", "irv_rap"},
    {"DokWyp", "dok_wyp"},       {"GetPrac", "get_prac"},
    {"IrvWyp", "irv_wyp"},       {"GetUser", "get_user"},
    {"GetUsers", "get_users"},   {"HasOg", "konserwacja"},
    {"ImpIrv", "konserwacja"},   {"ComLine", "com_line"},
    {"TakNie", "com_line"},      {"Game1", "rozrywka"},
    {"Game2", "rozrywka"},       {"InstallationWindow", "instalacja"},
    {"GetSysDir", "instalacja"}, {"FirmAdr", "uzytkownicy"},
    {"MainFrame", ""},
};

// Sections named by a window of its own (help_section property): one class serving several.
constexpr const char* kWindowSections[] = {"get_krst", "get_dzi"};

}  // namespace

QString help_anchor_for_class(const QString& class_name) {
  // Keeps what follows the last "::", so "irv::ui::MainIrv" is looked up as "MainIrv"; a name
  // without a namespace stays whole.
  const QString bare = class_name.section(QStringLiteral("::"), -1);
  for (const Section& s : kSections)
    if (bare == QLatin1String(s.window_class)) return QString::fromLatin1(s.anchor);
  return {};
}

QString help_anchor_for(const QWidget* window) {
  const QVariant own = window->property(kHelpSectionProperty);
  // A property that is set wins even when its text is empty; the class is then not looked up.
  if (own.isValid()) return own.toString();
  return help_anchor_for_class(QString::fromLatin1(window->metaObject()->className()));
}

QStringList help_anchors() {
  QStringList out;
  for (const Section& s : kSections)
    if (*s.anchor != '\0' && !out.contains(QLatin1String(s.anchor))) out << QString::fromLatin1(s.anchor);
  for (const char* a : kWindowSections)
    if (!out.contains(QLatin1String(a))) out << QString::fromLatin1(a);
  return out;
}

QUrl help_url(const QString& guide_folder, const QString& anchor) {
  QUrl url = QUrl::fromLocalFile(QDir(guide_folder).filePath(QString::fromLatin1(kGuideFile)));
  // Setting an empty, non-null fragment would leave a bare "#" at the end of the address.
  if (!anchor.isEmpty()) url.setFragment(anchor);
  return url;
}

QString default_guide_folder() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("podrecznik"));
}

QString help_redirect_page(const QUrl& target) {
  // Percent-encoded, the address holds no quote, angle bracket or backslash to escape.
  const QString to = QString::fromLatin1(target.toEncoded());
  // A single arg() call fills every %1, so percent escapes in the address, such as %20, are not
  // taken for further place markers.
  return QStringLiteral(
             "<!DOCTYPE html>\n<html lang=\"pl\"><head><meta charset=\"utf-8\">\n"
             "<meta http-equiv=\"refresh\" content=\"0; url=%1\">\n"
             "<title>Kelmor-IRV — podręcznik użytkownika</title>\n"
             "<script>window.location.replace(\"%1\");</script>\n"
             "</head><body><p><a href=\"%1\">Podręcznik użytkownika</a></p></body></html>\n")
      .arg(to);
}

HelpKey::HelpKey(QString guide_folder, Opener open, Prompts& prompts, QObject* parent)
    : QObject(parent), guide_folder_(std::move(guide_folder)), open_(std::move(open)), prompts_(prompts) {}

// Defined here because the unique_ptr needs the complete QTemporaryDir to delete it; the folder
// and its pages go with it.
HelpKey::~HelpKey() = default;

bool HelpKey::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
    // The key reaches the filter once for the widget with the focus; take its window.
    auto* w = qobject_cast<QWidget*>(watched);
    // A watched object that is not a widget has no window to give, so the active one is taken; it
    // may be null, which open_for accepts.
    const QWidget* window = w != nullptr ? w->window() : QApplication::activeWindow();
    open_for(window);
    // Stops the key here, else it could travel on to parent widgets and open the guide again.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

QUrl HelpKey::address_for(const QString& anchor) {
  const QUrl guide = help_url(guide_folder_, anchor);
  if (anchor.isEmpty()) return guide;
  // The folder is made at the first request for a section and kept for later ones.
  if (pages_ == nullptr)
    pages_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/irv-podrecznik-XXXXXX"));
  if (!pages_->isValid()) return guide;
  // Named after the anchor, so asking for the same section again overwrites its page.
  QFile page(pages_->filePath(anchor + QStringLiteral(".html")));
  if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate)) return guide;
  const QByteArray text = help_redirect_page(guide).toUtf8();
  if (page.write(text) != text.size()) return guide;
  // Closing writes out buffered text before the browser is told to read the page.
  page.close();
  return QUrl::fromLocalFile(page.fileName());
}

void HelpKey::open_for(const QWidget* window) {
  const QString file = QDir(guide_folder_).filePath(QString::fromLatin1(kGuideFile));
  if (!QFileInfo(file).isFile()) {
    prompts_.message("Podręcznik użytkownika nie jest zainstalowany (brak pliku " +
                         qstring_to_utf8(QDir::toNativeSeparators(file)) + ").",
                     kHelpTitle, 0, Icon::exclamation);
    return;
  }
  // Message boxes and the status window have no section: the window that asked them has.
  while (window != nullptr && help_anchor_for(window).isEmpty() && window->parentWidget() != nullptr)
    window = window->parentWidget()->window();
  // The climb may end at a window without a section or at no window; the guide then opens at its
  // start.
  const QString anchor = window != nullptr ? help_anchor_for(window) : QString();
  if (open_(address_for(anchor))) return;
  prompts_.message(
      "Nie znalazłem przeglądarki internetowej, w której mógłbym otworzyć podręcznik.\n"
      "Podręcznik można przeczytać w dowolnej przeglądarce: plik " +
          qstring_to_utf8(QDir::toNativeSeparators(file)) + ".",
      kHelpTitle, 0, Icon::exclamation);
}

}  // namespace irv::ui
