#pragma once
// Start and stop of the misc component, the application "misc" (116): the
// component keep-alive and the network bandwidth test.

// startParam: the component start parameter; not used. Creates the
// application and posts Ev_MT_SrvStartResult_Ntf {true, {"misc", 116,
// 15000}, "1.0"}; the instance then sends Ev_MT_SrvKeepAlive_Ntf (TU32 116)
// every 15 s, the first 15 s after it started. 1 started, 0 when the
// application could not be made or its log module not registered.
[[nodiscard]] int MiscStart(void* startParam);
// Quits "misc" and waits for it to end: 1.
[[nodiscard]] int MiscStop();
