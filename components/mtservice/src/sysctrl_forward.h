#pragma once
// The terminal service application "mtservice" with its system-control
// module (renames between the desktop side and the service manager).

#include <cstdint>

// 1 created or already running; 0 when the platform refused it.
int MtServiceAppStart(uint16_t appId, uint8_t priority, uint16_t queueSize, uint32_t stackSize);
// 1 ended or not running; 0 when it did not end in time.
int MtServiceAppStop();
