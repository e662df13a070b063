#pragma once
// Shared within the service manager's sources.

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char kMtSysCtrlLogModule[] = "MDL_SYSCTRL";
inline constexpr const char kMtSysCtrlAppName[] = "MtSysCtrl";

// Names the manager subscribes at the bus, in order: its bound names, then
// ev::Ev_SysCtrl_Timer_KeepAlive.
const std::vector<std::string>& MtSysCtrlSubscribedNames();
// Keeps the data store's port (shown by mtsysctrlhelp).
void MtSysCtrlKeepDssPort(uint16_t port);
void MtSysCtrlKeepRpcServerPort(uint16_t port);
