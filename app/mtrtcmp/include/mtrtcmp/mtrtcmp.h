// The RTC media bridge, the application "MtRtcMp" (144): the only way from the
// bus into the media engine. The desktop's service start configures it with
// MtRtcMpConfig(0, 0, 0) and starts it once the terminal stack runs; its
// service stop ends it before the stack.

#pragma once

#include <cstdint>

class CMtMsg;

// Stores the three configuration bytes; call before MtRtcMpStart. 1.
int MtRtcMpConfig(uint8_t bRemoteNode, uint8_t bDefaultCodecsTrimOffer, uint8_t bDefaultCodecs);
// Registers the log module and starts the application (in remote-node mode
// the platform and the node on port 5002 first). 1 started or already
// running; 0 when the application could not be created.
int MtRtcMpStart();
// Ends the application (its exit tears the engine down). 1 ended or not
// running; 0 when it did not end in time.
int MtRtcMpStop();

// A bridge in a process of its own (the bridge program) reaches the stack's
// dispatcher over a node: its subscription and every post go to that node.
// 0 (the default) is this process's own dispatcher. Set before MtRtcMpStart;
// not used in remote-node mode.
void MtRtcMpSetStackNode(uint32_t node);

// The stack's base directory: the bridge's diagnostic files go under it
// (DIR/diag/rtc/<time>/, the framework log in DIR/log/). Without one the
// bridge writes none. Set before MtRtcMpStart.
void MtRtcMpSetBaseDir(const char* dir);

// The bridge program's facade over the running bridge's engine, made with a
// delegate that posts each of the engine's reports to the stack
// (Ev_MT_RtcRemoteTrack_Ntf, Ev_MT_RtcLocalTrack_Ntf, Ev_MT_RtcAudioHeard_Ntf,
// Ev_MT_RtcVideoHasFrame_Ntf, Ev_MT_RtcEngineStatus_Ntf,
// Ev_MT_RtcStatistic_Ntf, Ev_MT_RtcNeedPlayAgain_Ntf, Ev_MT_RtcNetAnomaly_Ntf,
// Ev_MT_RtcMixAudio_Ntf) and answers the mixed-audio map with each of its
// CSRCs, so that the conference is asked whose each one is. Call after
// MtRtcMpStart: 1 made, 0 without an engine (logged). MtRtcMpStopStackReports,
// after MtRtcMpStop, lets go of the facade.
int MtRtcMpStartStackReports();
void MtRtcMpStopStackReports();

// The engine's ways out: post a whole message to the dispatcher, or to the
// device-management guard (app 109); in remote-node mode both go to the peer
// bridge's instance. 0 when posted; non-zero when not: the platform refused
// it, the message does not encode into 65,535 bytes, or (remote-node mode)
// no peer is known yet. Nothing is logged. Callable from any thread.
uint32_t MtRtcMpPostMsg(const CMtMsg& msg);
uint32_t MtRtcMpPostToGuard(const CMtMsg& msg);

// What one of the engine's peer connections (emConnection) has received so
// far, from its standard statistics: decoded video frames and received audio
// packets over its inbound streams.
struct TMtRtcMpRecvTotals {
  uint64_t videoFramesDecoded = 0;
  uint64_t audioPacketsReceived = 0;
};
// Asks the engine for the statistics and waits at most timeoutMs for them.
// false when there is no engine or no such connection, or when the
// statistics did not come in time. Callable from any thread but the
// engine's own queues.
bool MtRtcMpRecvTotals(uint32_t emConnection, TMtRtcMpRecvTotals* out, uint32_t timeoutMs = 5000);
