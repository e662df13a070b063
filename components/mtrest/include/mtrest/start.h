#pragma once
// Start and stop of the REST service, the application "rest" (121).

// startParam: the component start parameter; may be null. 1 started, 0 when
// the application could not be made. The instance reports
// Ev_MT_SrvStartResult_Ntf {"rest", 121, 5000} and a keep-alive every 5 s.
[[nodiscard]] int RestStart(void* startParam);
// Quits "rest". 1; 0 when it did not end in time.
[[nodiscard]] int RestStop();
