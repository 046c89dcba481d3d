#include "ui/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace irv::ui {

bool install_qt_translations(QCoreApplication& app) {
  const QStringList folders = {
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
      QLibraryInfo::path(QLibraryInfo::TranslationsPath),
  };
  const QLocale polish(QLocale::Polish, QLocale::Poland);
  // qtbase carries the standard buttons, the print preview and the printer and file dialogs: the
  // only Qt module the screens use.
  for (const QString& folder : folders) {
    auto* tr = new QTranslator(&app);
    if (tr->load(polish, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
      QCoreApplication::installTranslator(tr);
      return true;
    }
    delete tr;
  }
  return false;
}

}  // namespace irv::ui
