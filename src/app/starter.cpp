/*
 * Draws the splash window and controls how long it stays. The constructor settles the picture
 * once; paintEvent places it at the top and the texts in the strip below. Showing the window
 * starts a single-shot timer, and closeEvent refuses every close until that timer has fired. The
 * window then deletes itself, so a plain pointer to it must not be kept.
 */
#include "app/starter.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace irv {

QImage splash_picture(int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(0x1d, 0x3b, 0x6e));
  sky.setColorAt(1, QColor(0x4a, 0x7d, 0xb8));
  p.fillRect(img.rect(), sky);

  // An open register book.
  const double w = width, h = height;
  // The pages are fractions of the picture: at 480 x 230 the left one spans 57.6 to 230.4 across
  // and the right one 249.6 to 422.4, leaving a gap of 19.2 for the spine.
  const QRectF left(w * 0.12, h * 0.22, w * 0.36, h * 0.56);
  const QRectF right(w * 0.52, h * 0.22, w * 0.36, h * 0.56);
  p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
  p.setBrush(QColor(0xfb, 0xf7, 0xea));
  p.drawRoundedRect(left, 6, 6);
  p.drawRoundedRect(right, 6, 6);
  p.setPen(QPen(QColor(0x9a, 0xb4, 0xd6), 1));
  // Eight lines cut the page into nine equal rows, about 14.3 pixels each at a height of 230, so
  // none falls on an edge.
  for (int i = 1; i < 9; ++i) {
    const double y = left.top() + left.height() * i / 9.0;
    p.drawLine(QPointF(left.left() + 10, y), QPointF(left.right() - 10, y));
    p.drawLine(QPointF(right.left() + 10, y), QPointF(right.right() - 10, y));
  }
  p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 1.5));
  p.drawLine(QPointF(left.left() + left.width() * 0.25, left.top() + 6),
             QPointF(left.left() + left.width() * 0.25, left.bottom() - 6));
  // A falling value curve on the right page: the write-off of an asset.
  QPainterPath curve;
  curve.moveTo(right.left() + 14, right.top() + 18);
  curve.cubicTo(right.left() + right.width() * 0.4, right.top() + right.height() * 0.35,
                right.left() + right.width() * 0.6, right.top() + right.height() * 0.7, right.right() - 14,
                right.bottom() - 16);
  p.setPen(QPen(QColor(0x1e, 0x8a, 0x4c), 3));
  // The brush still holds the page colour, and drawPath would fill the area under the open curve
  // with it.
  p.setBrush(Qt::NoBrush);
  p.drawPath(curve);
  return img;
}

Starter::Starter(QString sys, QString opis, QString nr, QString dat, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), sys_(std::move(sys)),
      opis_(std::move(opis)), nr_(std::move(nr)), dat_(std::move(dat)) {
  setObjectName(QStringLiteral("starter"));
  setAttribute(Qt::WA_DeleteOnClose);
  // Set before the picture is made, since both branches take their size from it: 480 x 230, with
  // 90 pixels left for the texts.
  resize(480, 320);
  QImage own;
  // A file that exists but cannot be loaded falls back to the drawn picture. One of other
  // proportions is stretched to fill the area.
  if (QFile::exists(QString::fromUtf8(kSplashPicture)) && own.load(QString::fromUtf8(kSplashPicture))) {
    picture_ = own.scaled(width(), height() - 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  } else {
    picture_ = splash_picture(width(), height() - 90);
  }
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // Must precede close(), because closeEvent reads the flag.
    timed_out_ = true;
    close();
  });
}

void Starter::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    // On an available area of 1920 x 1040 at the origin the centres are (959, 519) and (239, 159),
    // so the window moves to (720, 360).
    move(s->availableGeometry().center() - rect().center());
  }
  // Another show event neither restarts a running timer nor starts it again after it has fired.
  if (!timer_.isActive() && !timed_out_) timer_.start(kSplashMs);
}

void Starter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xf4, 0xf4, 0xf4));
  p.drawImage(0, 0, picture_);
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, so it is
  // shrunk to keep them visible.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  // The texts hang from the picture's lower edge: at 230 the first takes rows 238 to 271 and the
  // second 276 to 305, inside the height of 320.
  const int top = picture_.height();
  QFont big = font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.6);
  p.setFont(big);
  p.setPen(QColor(0x1d, 0x3b, 0x6e));
  p.drawText(QRect(16, top + 8, width() - 32, 34), Qt::AlignLeft | Qt::AlignVCenter,
             sys_ + QStringLiteral("  ") + opis_);
  p.setFont(font());
  p.setPen(Qt::black);
  p.drawText(QRect(16, top + 46, width() - 32, 30), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("wersja ") + nr_ + QStringLiteral(" z dnia ") + dat_);
}

void Starter::closeEvent(QCloseEvent* e) {
  if (timed_out_) {
    e->accept();
  } else {
    e->ignore();
  }
}

}  // namespace irv
