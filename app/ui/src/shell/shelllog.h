#pragma once
// The shell's log lines: each goes to standard error and to the application
// log (orb::ConsoleLog), and to the observer a test installs.

#include <functional>
#include <string>
#include <string_view>

namespace orbui {

void shellLog(std::string_view text);

// Tests: every later line also goes to the observer (empty: none).
void setShellLogObserver(std::function<void(const std::string&)> observer);

}  // namespace orbui
