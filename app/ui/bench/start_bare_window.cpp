// The start benchmark's floor: the least a Qt Widgets program does to put a
// window on the screen. One QApplication, one plain QWidget of the login
// window's size with a title of its own, shown; then the event loop until
// the benchmark ends the program.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("start_bench bare window"));
  window.resize(360, 480);
  window.show();
  return QApplication::exec();
}
