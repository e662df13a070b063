#pragma once
// The bandwidth-test client's own state and the protocol engine that the
// test task drives (mnet_bwtest_proto.cpp), shared by the task
// (mnet_bwtest_client.cpp). Everything here runs on the test task.

#include <sys/socket.h>

#include "bwtest/mnet_bwtest.h"

// Control message types and their lengths.
enum : u32 {
  NTT_START_TEST = 1,
  NTT_FINISH_SEND = 2,
  NTT_FINISH_TEST = 3,
  NTT_TYPE_4 = 4,
  NTT_RECV_REPORT = 5,
  NTT_START_TEST_V6C = 6,
};
inline constexpr s32 kNttStartTestLen = 36;
inline constexpr s32 kNttFinishSendLen = 32;
inline constexpr s32 kNttFinishTestLen = 52;
inline constexpr s32 kNttType4Len = 8;
inline constexpr s32 kNttRecvReportLen = 20;
inline constexpr s32 kNttStartTestV6cLen = 164;
inline constexpr s32 kNttCtrlBufLen = 1024;

inline constexpr u32 kNttMaxRounds = 12;
inline constexpr u32 kNttMaxPackets = 10240;
inline constexpr u32 kNttBitmapBytes = 1280;
inline constexpr u32 kNttPacketBytes = 2776;
inline constexpr u32 kNttPacketOverhead = 42;  // IP and UDP headers charged per packet
inline constexpr u32 kNttDefaultStartRate = 768;
// The duration curve's end: no round runs at this rate or above.
inline constexpr u32 kNttCurveEndRate = 10500;
// Data packet header offsets.
inline constexpr u32 kNttDataHeaderLen = 36;

enum : u32 { NTT_STATE_IDLE = 0, NTT_STATE_SENDING = 1, NTT_STATE_FINISHED = 2 };

struct NttRoundResult {
  u32 bandwidth;  // kbps measured
  u32 rate;       // kbps planned
  u32 loss;       // per mille (always 0: the server's FINISH_TEST carries the loss)
  u32 rtt;        // us
};

struct NttSender {
  u16 testId;
  u16 testSeconds;
  s32 ctrlSock;
  u64 startTs;
  u32 state;
  u32 startRate;
  u32 roundRate;
  u16 round;
  u16 packetLen;
  u16 packetCount;
  u16 burst;
  u32 interval;
  u32 firstSendCost;
  u32 rtt;
  u16 sentCount;
  u16 maxRate;
  u16 reportedSeq;
  u16 reportedLost;
  u32 reportedElapsed;
  u64 NextSendTs;
  u64 roundStartTs;
  NttRoundResult results[kNttMaxRounds];
  u8 packet[kNttPacketBytes];
  u16 downPhase;
  u16 downRound;
  u16 downLastSeq;
  u16 downCount;
  u32 downBytes;
  u64 downRoundStartTs;
  u64 downLastRecvTs;
  u64 lastReportTs;
  struct {
    u32 bandwidth;
    u32 loss;
    u32 rtt;
  } serverResult;
  u8 downBitmap[kNttBitmapBytes];
  struct sockaddr_storage localAddr;
  struct sockaddr_storage peerAddr;
  // The echo the packet template holds (round, last sequence number).
  u16 echoRound;
  u16 echoSeq;
  // The start message has come (a test starts once).
  u8 started;
};

// The one test state of the process.
NttSender* NttSenderState();
// The test's clock (installed by NttInitClock).
u64 NttNow();
void NttLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Logs an address ("=========== nttPrintNetAddr <tag>" ... "end").
void nttPrintNetAddr(const struct sockaddr_storage* addr, const char* tag);
// 1 for the IPv4 or IPv6 wildcard address.
int NttIsAnyAddr(const struct sockaddr_storage* addr);
struct sockaddr_storage* NttCopyAddr(const struct sockaddr_storage* src, u32 length, struct sockaddr_storage* dst);
// 1 for IPv4 with a nonzero address and port, or IPv6 with a nonzero port
// and an address other than ::.
int NttIsValidAddr(const struct sockaddr_storage* addr);
socklen_t NttAddrLen(const struct sockaddr_storage* addr);

// ---- the protocol engine
// START_TEST or START_TEST_V6C, already checked for family, length and
// marker. `ctrlPeer` is the control connection's peer (null when unknown):
// the data goes there when the server address is the wildcard.
void NttOnStartMsg(const u8* msg, s32 length, const struct sockaddr_storage* ctrlPeer);
int NttSetupRound(u32 rate);
void NttSendRound(s32 dataSock, u64 now);
void NttOnRoundReport(const u8* report, u64 now);
void NttRoundComplete(u64 now, u32 bandwidth);
u32 NttSelectBestRound(const NttRoundResult* results, u32 n);
void NttSendFinish();
void NttOnFinishSend(const u8* msg);
int NttSendAll(s32 sock, const void* data, u32 length, int flags);

// ---- the task's socket helpers (mnet_bwtest_client.cpp)
// A stream or datagram socket of the family of `addr`, bound to its port
// (none for port 0): the socket, or -1.
s32 CreateSocket(int type, const struct sockaddr_storage* addr, int reuse);
// One control message: its length (4 for an unknown type), 0 when the peer
// closed, -1 on an error or when its rest has not come within 4 s.
s32 NttRecvCtrlMsg(s32 sock, u8* buffer, s32 size, int flags);
// The result to the caller's callback.
void ClientFinish(NttTestResult* result, u32 errorCode);
