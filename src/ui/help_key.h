// F1 in any window opens the user guide at that window's section. The guide is the HTML made from
// docs/podrecznik.md, installed in the folder "podrecznik" beside the program.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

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

// Installed on the application: F1 pressed anywhere opens the guide for the active window
// through `open` (the system's browser in the program; a recorder in tests). A guide that is not
// installed is told through `missing`.
class HelpKey : public QObject {
 public:
  using Opener = std::function<bool(const QUrl&)>;
  HelpKey(QString guide_folder, Opener open, std::function<void(const QString& path)> missing,
          QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void open_for(const QWidget* window);

  QString guide_folder_;
  Opener open_;
  std::function<void(const QString&)> missing_;
};

// The folder "podrecznik" beside the program.
QString default_guide_folder();

}  // namespace irv::ui
