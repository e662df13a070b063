#pragma once
// Start and stop of the upgrade component, the application "upgrade" (125).

// startParam: the component start parameter; may be null. 1 started, 0 when
// the application could not be made. The instance reports
// Ev_MT_SrvStartResult_Ntf {"upgrade", 125, 15000} and a keep-alive every
// 15 s.
[[nodiscard]] int UpgradeStart(void* startParam);
// 1, and nothing else: the upgrade application keeps running (an upgrade
// under way is not cut off); it ends with the process.
[[nodiscard]] int UpgradeStop();
