#pragma once
// Start and stop of the device-management agent: the applications "agent"
// (108) and "guard" (109), then the NMS adapter "agentadp" (124).

// startParam: the component start parameter (its first u32 non-zero asks for
// a node to the kernel); may be null. 1 started; 0 when the kernel could not
// be reached or an application could not be made. The agent reports
// Ev_MT_SrvStartResult_Ntf {"agent", 108, 10000, "mtagent-1.1.20140317"}, a
// keep-alive without a body every 5 s and an end result when it quits.
[[nodiscard]] int AgentStart(void* startParam);
// Quits "guard", then "agent", then the adapter. 1; 0 when an application did
// not end in time.
[[nodiscard]] int AgentStop();
