#pragma once
// Start and stop of the address-book and call-record service, the
// application "record" (128).

// startParam: the component start parameter; may be null. 1 started, 0 when
// the application could not be made. The instance reports
// Ev_MT_SrvStartResult_Ntf {"record", 128, 5000} and a keep-alive every 5 s.
[[nodiscard]] int RecordStart(void* startParam);
// Quits "record" (nothing to do when it never started). 1; 0 when it did not
// end in time.
[[nodiscard]] int RecordStop();
