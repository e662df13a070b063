#pragma once
// Renames between the desktop side's system-control messages and the bus
// names the service manager binds. The terminal service's system-control
// module forwards each desktop name under its bus name, and each bus result
// under its desktop name, with the bodies unchanged.

#include <cstddef>
#include <string_view>

struct TSysCtrlRename {
  const char* incoming;
  const char* outgoing;
};

// Desktop side -> bus (requests), in their given order.
extern const TSysCtrlRename kSysCtrlBllToBus[];
extern const size_t kSysCtrlBllToBusNum;
// Bus -> desktop side (results).
extern const TSysCtrlRename kSysCtrlBusToBll[];
extern const size_t kSysCtrlBusToBllNum;

// The name a message is forwarded under, or null when the name is not renamed.
const char* SysCtrlRenameBllToBus(std::string_view name);
const char* SysCtrlRenameBusToBll(std::string_view name);
