// The application frame of the desktop program: a bar carrying the system menu of three pads and
// the status bar with its clock, in which the menu shows its messages.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QTimer>

#include "app/frame.h"
#include "common/clock.h"

class QAction;
class QMenu;

namespace irv {

// Every entry of the system menu, for connecting the actions and for tests.
struct MenuActions {
  QMenu* pad_system = nullptr;        // "System Kelmor-IRV "
  QMenu* pad_tools = nullptr;         // "Narzędzia pomocnicze"
  QMenu* pad_end = nullptr;           // "Koniec"
  QAction* start = nullptr;           // "1 - START - IRV"
  QAction* quit_now = nullptr;        // "Zakończenie pracy"
  QAction* info = nullptr;            // "Informacje o programie"
  QAction* served_company = nullptr;  // "Adres firmy obsługiwanej"
  QMenu* maintenance = nullptr;       // "Weryfikacja struktury programu"
  QAction* user_codes = nullptr;      // "Kody dostępu"
  QAction* reindex = nullptr;         // "Pliki indeksowe"
  QAction* structure = nullptr;       // "Struktura baz danych"
  QAction* after_failure = nullptr;   // "Porządkowanie po awarii"
  QAction* dos_import = nullptr;      // "Import danych z  systemu IRV (DOS)"
  QAction* command_line = nullptr;    // "Wiersz  polecenia"
  QMenu* diversions = nullptr;        // "Rozrywka"
  QAction* biorhythms = nullptr;      // "Biorytmy"
  QAction* affinities = nullptr;      // "Powinowactwa"
  QAction* end_of_work = nullptr;     // "Zakończenie pracy programu"
};

// The menu's shortcut of an entry, shown beside its prompt: "Alt+K".
QString entry_shortcut(const QAction* a);
// The prompt of an entry without its access-letter marker and shortcut: "1 - START - IRV".
QString entry_prompt(const QAction* a);

class MainFrame : public QMainWindow, public Frame {
  Q_OBJECT
 public:
  explicit MainFrame(const Clock& clock, QWidget* parent = nullptr);

  const MenuActions& menu() const { return menu_; }
  QLabel* clock_label() const { return clock_label_; }

  // Frame.
  void set_caption(const std::string& text) override;
  std::string caption() const override;
  void set_size(int width, int height) override;
  void set_visible(bool visible) override;
  bool is_visible() const override;
  void shape(const FrameGeometry& g) override;
  FrameGeometry geometry() const override;
  void show_status_bar() override;

  // Lets the frame close when the program ends; until then it has no way to be closed by the user.
  void allow_close() { closing_allowed_ = true; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build_menu();
  QAction* add_entry(QMenu* m, const QString& prompt, int alt_key, const QString& message = {});
  void update_clock();

  const Clock& clock_;
  MenuActions menu_;
  // The Alt shortcuts of each popup's entries, valid while that popup is open.
  QMap<QMenu*, QMap<int, QAction*>> popup_keys_;
  QLabel* clock_label_ = nullptr;
  QTimer clock_timer_;
  bool closing_allowed_ = false;
};

}  // namespace irv
