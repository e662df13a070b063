#include "shell/appdelegate.h"

#include <QApplication>

namespace orbui {

AppDelegate& AppDelegate::sharedDelegate() {
  static AppDelegate delegate;
  return delegate;
}

int AppDelegate::run(int argc, char** argv) { return QApplication::exec(); }

void AppDelegate::applicationShouldTerminate() { stop(0); }

void AppDelegate::stop(int exitCode) {
  if (stopped_) return;
  stopped_ = true;
  QApplication::exit(exitCode);
}

}  // namespace orbui
