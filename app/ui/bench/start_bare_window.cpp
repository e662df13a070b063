// The start benchmark's floor: the least a Qt Widgets program does to put a
// window on the screen. One QApplication, one plain QWidget of the login
// window's size with a title of its own, shown; then the event loop until
// the benchmark ends the program.
//
// Built a second time as orbui_start_bench_libs: the same window under the
// login window's title, linked with every shared library orb needs at load
// and in orb's order (none of orb's own code). `orbui_start_bench --orb
// build/bin/orbui_start_bench_libs` so tells the cost of loading orb's
// libraries apart from the cost of orb's own image and launch.
#include <QApplication>
#include <QWidget>

#ifndef START_BARE_TITLE
#define START_BARE_TITLE "start_bench bare window"
#endif

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral(START_BARE_TITLE));
  window.resize(360, 480);
  window.show();
  return QApplication::exec();
}
