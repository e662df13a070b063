#pragma once
// Start and stop of the RTC service, the application "mtrtcservice" (145).

// startParam: the component start parameter; may be null. 1 started, 0 when
// the application could not be made. The instance reports
// Ev_MT_SrvStartResult_Ntf {"mtrtcservice", 145, 15000} and an end result
// when it quits.
[[nodiscard]] int MtRtcServiceStart(void* startParam);
// Quits "mtrtcservice". 1; 0 when it did not end in time.
[[nodiscard]] int MtRtcServiceStop();
