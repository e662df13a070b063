#pragma once
// Status dumps of nodes, the dispatch task, applications and instances:
// debug-shell commands, printed on the screen through ZurPrintf.

#include <cstdint>

int ZurNodeShow();
int ZurDispatchShow();
int ZurAppShow();
// Application id 1..4096; other values print nothing.
int ZurInstShow(intptr_t appId);
int ZurInstShowAll();
// Calls the instances' dump hooks: instance 0 = every instance, 0xFFFF =
// every instance not idle, 0xFFFC = the daemon (DaemonInstanceDump), else
// that instance. Applications outside 1..4096 do nothing.
void ZurInstDump(uint16_t wAppId, uint16_t wInsId, uint32_t dwParam);

// The node manager's hourly status dump (nonzero on).
void ZurSetStatusDump(int32_t on);
int32_t ZurGetStatusDump();
// Prints ZurInstShowAll, ZurTimerShow, ZurNodeShow, ZurAppShow and
// ZurDispatchShow when the status dump is on (the node manager's banner).
void ZurStatusDumpRun();

// Registers ZurAppShow, ZurNodeShow, ZurInstShow, ZurInstShowAll and
// ZurDispatchShow in the inner command table; platform start-up calls it.
void ZurDumpRegCommands();
