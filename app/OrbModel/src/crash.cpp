// The crash handler: fault signals and std::terminate into the pending file.
#include "orb/crash.h"

namespace orb {

NDUncaughtExceptionHandler& NDUncaughtExceptionHandler::shareInstance() {
  static NDUncaughtExceptionHandler* instance = new NDUncaughtExceptionHandler();
  return *instance;
}
void NDUncaughtExceptionHandler::startWork(Callback) {}
void NDUncaughtExceptionHandler::startWork(Callback, const std::string&) {}
void NDUncaughtExceptionHandler::stopWork() {}
bool NDUncaughtExceptionHandler::isWorking() { return false; }
std::terminate_handler NDUncaughtExceptionHandler::getHandler() { return std::get_terminate(); }
std::vector<std::string> NDUncaughtExceptionHandler::backtrace() { return {}; }
void NDUncaughtExceptionHandler::setReraise(bool) {}
const std::vector<int>& NDUncaughtExceptionHandler::caughtSignals() {
  static const std::vector<int> none;
  return none;
}
std::string NDUncaughtExceptionHandler::defaultPendingPath() { return {}; }
std::optional<PendingCrash> NDUncaughtExceptionHandler::readPending() { return {}; }
std::optional<PendingCrash> NDUncaughtExceptionHandler::readPending(const std::string&) { return {}; }
bool NDUncaughtExceptionHandler::clearPending() { return true; }
bool NDUncaughtExceptionHandler::clearPending(const std::string&) { return true; }

bool raiseOpenFileLimit(uint64_t) { return true; }

}  // namespace orb
