#pragma once
// Start of the APS login client, the application "mtaps" (148). The stack
// never stops it: it ends with the process.

// startParam: the component start parameter (its first u32 is the run mode;
// non-zero: first connect to the kernel at 127.0.0.1, the kernel port
// (MtKernelPort, 60001 by default)); may be null. 1 started, or already
// running; 0 when the platform, the kernel connection or the application
// could not be made. Reports no start result.
[[nodiscard]] int MtApsStart(void* startParam);

// Ends the application (tests; the stack never calls it) and resets the
// client's state, so that a later start in the same process begins afresh.
// 1.
int MtApsStop();
