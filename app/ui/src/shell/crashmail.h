#pragma once
// The crash report of the last run, offered by mail at the next start: the
// desktop's mail program opens with it (a mailto link of the report). Where
// there is none to open it, the window says so, names the support address
// and where the report is kept; the link (the whole report) is never
// printed on the terminal.
//
// Whether a mail program is there: the desktop's handler of mailto links
// (xdg-mime query default x-scheme-handler/mailto, asked without blocking
// the window); without xdg-mime the desktop's opener is tried, and its
// refusal tells the same.
//
// Main thread only.

#include <string>

namespace orbui {

void offerCrashMail(const std::string& mailto);

}  // namespace orbui
