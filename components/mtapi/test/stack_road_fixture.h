#pragma once
// Test support of the whole stack in this process: a fresh folder for its
// files and log with the inner password set, the desktop's terminal record
// it starts with, and the end that stops the log and the data store and
// hands back the log's text.

#include <string>

#include "mtstackctrl/mtstackctrl.h"

namespace stackroad {

// The desktop's terminal record (a Windows desktop "OrbDesk").
TTerminalInfo_Api StackRoadRecord();

// A new folder named after tag as both base folders of the stack, and the
// inner password the access gateway checks. The folder ("" when none was
// made).
std::string StackRoadBegin(const char* tag, const char* innerPwd);

// The stack's stop (MtStackStop's result), then the end of what it leaves
// running until the process ends: the access gateway and the APS client.
// Called while the bus harness runs: the harness ends the platform next,
// and an application left on it would keep its ended task and its started
// state into the next test of the process.
int StackRoadStop();

// After the stack stopped (and the bus harness is gone): stops the log and
// the data store, reads base/log/mtlog.txt and removes the folder. The log.
std::string StackRoadEnd(const std::string& base);

}  // namespace stackroad
