// Qt's own Polish texts (print preview, printer and file dialogs, the standard buttons), so that
// no dialog of the program speaks English.
#pragma once

class QCoreApplication;

namespace irv::ui {

// Installs Qt's Polish translations on `app`: first from the folder "translations" beside the
// program (how the Windows installation ships them), then from Qt's own translations folder.
// Answers whether the base translation (qtbase_pl) was found; the program works on without it.
bool install_qt_translations(QCoreApplication& app);

}  // namespace irv::ui
