#pragma once
// The shell's log lines: each goes to standard error and to the application
// log (orb::ConsoleLog), and to the observer a test installs.

#include <functional>
#include <string>
#include <string_view>

namespace orbui {

void shellLog(std::string_view text);

// The start's steps, timed: with ORB_START_TRACE set (non-empty) each call
// writes "orb start: <ms since main> <step> (<steady clock, ns>)" to
// standard error; otherwise nothing. startTraceBegin, first thing in main,
// reads the switch and sets the origin; startTrace may be called from any
// thread started after it.
void startTraceBegin();
void startTrace(const char* step);

// Tests: every later line also goes to the observer (empty: none).
void setShellLogObserver(std::function<void(const std::string&)> observer);

}  // namespace orbui
