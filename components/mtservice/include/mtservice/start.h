#pragma once
// Start and stop of the terminal service: the applications "mtservice" (131)
// and "pingtest" (136).

// startParam: the component start parameter (its first u32 is the run mode;
// non-zero: first connect to the kernel at 127.0.0.1, the kernel port
// (MtKernelPort, 60001 by default)); may be null. 1 started; 0 when the
// platform, the kernel connection or an application could not be made.
// Reports no start result.
[[nodiscard]] int MtServiceStart(void* startParam);
// Quits "mtservice", then "pingtest". 1; 0 when one did not end in time.
[[nodiscard]] int MtServiceStop();
