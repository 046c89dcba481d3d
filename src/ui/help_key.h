// F1 in any window opens the user guide at that window's section. The guide is the HTML made from
// docs/podrecznik.md, installed in the folder "podrecznik" beside the program.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

#include "common/prompts.h"

class QTemporaryDir;
class QWidget;

namespace irv::ui {

// The guide's section of a window class (the class name without its namespace, "MainIrv");
// empty for a window the guide has no section for (the guide then opens at its start).
QString help_anchor_for_class(const QString& class_name);

// A window that serves several sections (one dictionary window for two dictionaries) names its
// own in this property; the guide must have it (help_anchors lists it).
inline constexpr const char* kHelpSectionProperty = "help_section";
// The window's section: its own property, else by its class.
QString help_anchor_for(const QWidget* window);

// Every section a window leads to.
QStringList help_anchors();

// file:…/podrecznik/podrecznik.html beside the program, with the anchor when one is given.
QUrl help_url(const QString& guide_folder, const QString& anchor);

inline constexpr const char* kHelpTitle = "Podręcznik";

// A small page that sends the browser on to `target` (the guide at a section). Browsers are given
// this page rather than the section's address itself: the Windows shell and xdg-open hand a file
// on to the browser without the part after "#", and the guide would open at its start.
QString help_redirect_page(const QUrl& target);

// Installed on the application: F1 pressed anywhere opens the guide for the active window
// through `open` (the system's browser in the program; a recorder in tests), which answers false
// when nothing could open it. A guide that is not installed, or a system without a browser, is
// told through `prompts`.
class HelpKey : public QObject {
 public:
  using Opener = std::function<bool(const QUrl&)>;
  HelpKey(QString guide_folder, Opener open, Prompts& prompts, QObject* parent = nullptr);
  ~HelpKey() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void open_for(const QWidget* window);
  // The address to hand to the browser for the guide at `anchor`: a redirecting page in a folder
  // of this run, or the guide's own address when there is no section or no page could be written.
  QUrl address_for(const QString& anchor);

  QString guide_folder_;
  Opener open_;
  Prompts& prompts_;
  std::unique_ptr<QTemporaryDir> pages_;
};

// The folder "podrecznik" beside the program.
QString default_guide_folder();

}  // namespace irv::ui
