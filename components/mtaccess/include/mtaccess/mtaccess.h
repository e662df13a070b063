#pragma once
// The access gateway: the platform application `access` (106) through which
// API sessions (instances of `mtapi5.0`, in this process or over a TCP node)
// reach the bus. A session hand-shakes, logs in, subscribes bus messages and
// then exchanges bus messages with the gateway's instance 0x6A0001:
//   up:   requests get the return hop "<srcId>*<srcNode>" pushed onto their
//         request path and go to the bus instance 0x6B0001, always plain;
//   down: a bus message goes to the session named by its last hop or, with
//         an empty path, to every session that subscribed its name.
// A session that sent a session key at login exchanges its messages as
// EV_MTMSG_SECURE (29305): the encoded envelope enciphered with that key.
//
//   MtAccessStart(&runMode);   // after the bus (service manager order)
//   MtAccessOpenListener(nullptr, 0);   // only where remote sessions are wanted
//   ...
//   MtAccessStop();

#include <cstdint>

#include "mtabstractinstance/mtapps.h"

class CMtMsg;

inline constexpr uint16_t MT_ACCESS_APPID = kMtAccessApp;
inline constexpr uint32_t MT_ACCESS_IID = MtAppInsId(kMtAccessApp);  // instance 1 of `access`
// Bus message enciphered with a session's key (same number as EV_MTMSG_SESSION).
inline constexpr uint16_t EV_MTMSG_SECURE = 29305;
// Application of the API sessions (`mtapi5.0`): instance ids 0x6E0000 + n.
inline constexpr uint16_t MT_API_APPID = kMtApiApp;
inline constexpr uint32_t MT_ACCESS_SDK_NUM = 30;  // session slots

// startParam: a record whose first u32 is the run mode (1: this process is
// apart from the kernel and first connects a node to 127.0.0.1, the kernel
// port (MtKernelPort, 60001 by default)).
// 1 started (also when already started), 0 when that connection fails.
[[nodiscard]] int MtAccessStart(void* startParam);
// Always 1; ends the application when started.
[[nodiscard]] int MtAccessStop();
// Begins generating the first hand-shake's key pair on a thread of its own
// (MtAccessStart does too, when not yet begun): called early in the stack's
// start, the key is ready before the first session asks for it. Any thread.
void MtAccessPrepareKeys();
// Ends the key maker's thread (a generation under way is abandoned) for the
// stack's stop; a later start or hand-shake begins again. Any thread.
void MtAccessReleaseKeys();

// A listening node for sessions of other processes. ip: dotted IPv4 text,
// null or "" for the loopback address (the any address binds loopback too
// unless the platform allows it: ZurSetNodeListenAny). port 0 takes a free
// port. Returns the bound port, 0 on failure. MtAccessCloseListener closes
// it (1 closed, 0 none open).
[[nodiscard]] uint16_t MtAccessOpenListener(const char* ip, uint16_t port);
[[nodiscard]] int MtAccessCloseListener();

// Sends msg up to the bus, plain.
void MtAccessPostToDispatch(CMtMsg& msg);
// Sends msg to one session (nothing when it has no slot), enciphered when
// the session has a key.
void MtAccessPostToSdk(CMtMsg& msg, uint32_t srcId, uint32_t srcNode);
// To the session of the message's last hop, else to its name's subscribers.
void MtAccessPostDown(CMtMsg& msg);

// The handshake offers SM2 key pairs and the SM4 session cipher when the
// business-security mode is on (MtIsBusiSecMt). -1 (default) follows it;
// 0 / 1 force it off / on (tests and diagnostics).
void MtAccessSetBusiSecOverride(int mode);
bool MtAccessIsBusiSec();

// The inner password, the secret shared by the gateway and the in-process
// client, is a setting without a built-in value. This sets it for gateways
// started afterwards (1..31 printable ASCII characters; anything else is
// refused with false); a value set here wins over the stored one
// (emMt_Cfg_AccessInnerPwd). With neither, inner-password logins are
// refused; over the gateway's listener they also need
// MTSTACK_ACCESS_REMOTE_INNER_PWD=1. It is never logged.
bool MtAccessSetInnerPwd(const char* pwd);
// Forgets the value set by MtAccessSetInnerPwd (gateways started afterwards
// take the stored one, or none).
void MtAccessClearInnerPwd();

// Debug shell commands (registered by MtAccessStart). mtshowsdk, mtshowsub,
// mtshowloginfo and mtshowsm4key only ask the gateway's task for the dump
// (printed from there); with the gateway stopped they print a note.
int mtaccesshelp();
int mtaccessver();
int mtshowsdk();
int mtshowsub();
int mtshowloginfo();
int mtshowalluser();
int adduser(const char* pcUserName, const char* pcPassword, uint8_t byActor);
int deluser(uint32_t dwGuid);
int mtshowsm4key();
