#pragma once
// The message bus: the platform application "dispatch" (id 107, instance
// 0x6B0001). Components post every bus message (event 29302, an encoded
// envelope) to it; it delivers each message first to the session named in the
// header and then to every subscriber of its name, rewriting the header's
// session id to the sender's "instance*node" key so that a reply finds its
// way back. Subscriptions are the bus messages Ev_MT_Subscribe_Cmd and
// Ev_MT_UnSubscribe_Cmd (body mt.TSubsMsgID); a session whose TCP node goes
// down loses its subscriptions.

#include <cstdint>

// Starts the bus: the platform when it is not running, the log module
// "MDL_MTDISPATCH", with *mode == 1 a node to the kernel at 127.0.0.1, the
// kernel port (MtKernelPort, 60001 by default), the shell commands and the
// application. mode may be null (run mode 0).
// 1 started (or already running); 0 when the kernel connection or the
// application could not be made.
[[nodiscard]] int MtDispatchStart(const int* mode);
// Ends the application (its instance reports Ev_MT_SrvEndtResult_Ntf first).
// The session table and the subscriptions stay for a later start. 1 ended or
// not running; 0 when the application did not end in time.
[[nodiscard]] int MtDispatchStop();

// Shell commands. The table commands only ask the bus's task for the dump
// (printed from there) and return; with the bus stopped they print a note.
int mtdispatchhelp();
int mtdispatchver();
int mtshowsubstab();
int mtshowsubs();
int mtshowsubstring(const char* name);
int mtshowdisp(uint32_t type);
int mtsetdisprcount(uint32_t count);
