// The shell's log lines (see shelllog.h).

#include "shell/shelllog.h"

#include <mutex>

#include "orb/modelhelpers.h"

namespace orbui {

namespace shelllog_impl {
std::mutex g_observerLock;
std::function<void(const std::string&)> g_observer;
}  // namespace shelllog_impl

void shellLog(std::string_view text) {
  orb::ConsoleLog(text);
  std::function<void(const std::string&)> observer;
  {
    std::lock_guard<std::mutex> g(shelllog_impl::g_observerLock);
    observer = shelllog_impl::g_observer;
  }
  if (observer) observer(std::string(text));
}

void setShellLogObserver(std::function<void(const std::string&)> observer) {
  std::lock_guard<std::mutex> g(shelllog_impl::g_observerLock);
  shelllog_impl::g_observer = std::move(observer);
}

}  // namespace orbui
