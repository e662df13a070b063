#pragma once
// Start and stop of the device-management agent: the applications "agent"
// (108) and "guard" (109).

// startParam: the component start parameter; may be null. 1 started, 0 when
// an application could not be made. The agent reports
// Ev_MT_SrvStartResult_Ntf {"agent", 108, 10000}, a keep-alive every 5 s and
// an end result when it quits.
[[nodiscard]] int AgentStart(void* startParam);
// Quits "guard", then "agent". 1; 0 when one did not end in time.
[[nodiscard]] int AgentStop();
