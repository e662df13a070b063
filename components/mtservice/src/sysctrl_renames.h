#pragma once
// Renames between the desktop side's system-control messages and the bus
// names of the service manager and the components. The terminal service's
// system-control module forwards each incoming name under its outgoing name
// with the bodies unchanged: desktop requests to the service manager, start
// and end results and the data-store re-initialisation notice back to the
// desktop side.

#include <span>
#include <string_view>

// How a row's relay is logged on entry.
enum class EmSysCtrlLog { kInfo, kDebug, kNone };

struct TSysCtrlRename {
  const char* incoming;
  const char* handler;  // the handler name of the entry line "[CMtServiceSysCtrlHandler::<handler>]...\n"
  const char* outgoing;
  EmSysCtrlLog log;
};

// Every rename, in registration (and subscription) order.
std::span<const TSysCtrlRename> SysCtrlRenames();

// The row of an incoming name, or null when the name is not renamed.
const TSysCtrlRename* FindSysCtrlRename(std::string_view incoming);
