// The splash window shown at start-up when a database is there: a picture, the system code, its
// description and the version that last verified the database. No title bar, always on top, not
// closable by the user; it closes itself 7 seconds after it is shown.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

namespace irv {

inline constexpr int kSplashMs = 7000;
// A picture of this name in the working folder replaces the drawn one.
inline constexpr const char* kSplashPicture = "baza_spl.jpg";

// The picture drawn at run time: a ledger of fixed assets in the product's colours.
QImage splash_picture(int width, int height);

class Starter : public QWidget {
  Q_OBJECT
 public:
  Starter(QString sys, QString opis, QString nr, QString dat, QWidget* parent = nullptr);
  const QTimer& timer() const { return timer_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  QString sys_, opis_, nr_, dat_;
  QImage picture_;
  QTimer timer_;
  bool timed_out_ = false;
};

}  // namespace irv
