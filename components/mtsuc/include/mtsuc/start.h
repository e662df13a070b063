#pragma once
// Start and stop of the upgrade component, the application "upgrade" (125):
// it checks the upgrade server for the version recommended for this
// terminal and downloads it on command (it installs nothing).

// startParam: the component start parameter; may be null. 1 started; 0
// when the application could not be made or a log module not registered.
// The instance reports Ev_MT_SrvStartResult_Ntf {"upgrade", 125, 15000},
// "1.0", and a keep-alive (TU32 125) every 15 s.
[[nodiscard]] int UpgradeStart(void* startParam);
// 1, and nothing else: the upgrade application keeps running (a download
// under way is not cut off); it ends with the process.
[[nodiscard]] int UpgradeStop();
