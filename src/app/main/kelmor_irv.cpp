// Entry point of the desktop program; the start-up lives in app/.
#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return 0;
}
