#pragma once
// Start and stop of the misc component, the application "misc" (116).

// startParam: the component start parameter; may be null. 1 started, 0 when
// the application could not be made. The instance reports
// Ev_MT_SrvStartResult_Ntf {"misc", 116, 15000} with version "1.0" and a
// keep-alive every 15 s.
[[nodiscard]] int MiscStart(void* startParam);
// Quits "misc": 1 ended, 0 when it did not end in time.
[[nodiscard]] int MiscStop();
