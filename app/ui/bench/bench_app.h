// The benchmarks' application: one QApplication for the program, on the
// offscreen platform.
#pragma once

#include <QApplication>
#include <QByteArray>

#include "orb/modelhelpers.h"

namespace orbuibench {

// The program's application, made on the first call (`name`: argv[0]; the
// first call's arguments stay). `platformFromEnvironment`: a platform the
// environment names is kept.
inline QApplication& BenchApp(const char* name, bool platformFromEnvironment = false) {
  static QByteArray programName(name);
  static int argc = 1;
  static char* argv[] = {programName.data(), nullptr};
  static QApplication* app = [platformFromEnvironment] {
    // As orb's main: the console log goes to the application log only, not
    // also to the terminal.
    orb::SetConsoleLogEcho(false);
    if (!platformFromEnvironment || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace orbuibench
