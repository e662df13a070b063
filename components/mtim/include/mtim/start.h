#pragma once
// Start and stop of the IM service, the application "im" (123).

// startParam: the component start parameter; may be null. 1 started, 0 when
// the application could not be made. The instance reports
// Ev_MT_SrvStartResult_Ntf {"im", 123, 5000} and a keep-alive every 5 s.
[[nodiscard]] int ImStart(void* startParam);
// Quits "im". 1; 0 when it did not end in time.
[[nodiscard]] int ImStop();
