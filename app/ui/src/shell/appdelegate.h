#pragma once
// The application delegate: launch, the windows, the service, links and
// termination. (A first form: the shell replaces it.)

namespace orbui {

class AppDelegate {
 public:
  static AppDelegate& sharedDelegate();

  // Runs the application (the QApplication exists): launch, the event loop;
  // the exit code.
  int run(int argc, char** argv);
  // The user (or the system) asks to quit.
  void applicationShouldTerminate();
  // Stops the service and ends the event loop with the code (twice-safe).
  void stop(int exitCode);

 private:
  AppDelegate() = default;
  bool stopped_ = false;
};

}  // namespace orbui
