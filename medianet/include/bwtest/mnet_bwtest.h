#pragma once
// The network bandwidth-test client: measures the up and down bandwidth and
// the loss between this terminal and a bandwidth-test server, one test at a
// time per process, on its own task "BwTestClient".
//
//   u32 ip = inet_addr("192.0.2.7");   // first octet in the lowest byte
//   if (NttStartBandwidthTest(ip, 5001, &OnResult) == 0) { ...the result comes later }
//
// A TCP control connection carries the control messages and one UDP socket
// (bound to the first free port of 5200-5399) the paced test data; the
// server opens the test with START_TEST (IPv4) or START_TEST_V6C (IPv6),
// reports each uplink round, sends its downlink rounds and closes the test
// with FINISH_TEST, whose figures reach the callback. Bandwidths are in
// kbps (1024 bit/s), losses in per mille. The callback runs once, on the
// test task, before the test counts as ended; a new test can start only
// after it has returned.

#include <sys/socket.h>

#include "common/mnet_types.h"

struct NttTestResult {
  u32 upBandwidth;    // kbps
  u32 upDropRate;     // per mille
  u32 downBandwidth;  // kbps
  u32 downDropRate;   // per mille
};

// Error codes given to the callback.
enum : u32 {
  NTT_ERR_OK = 0,          // completed: the server's final figures
  NTT_ERR_SOCKET = 2,      // the control or the data socket cannot be made or set up
  NTT_ERR_CONNECT = 4,     // the connection failed, the server fell silent, or the test ran out of time
  NTT_ERR_CTRL_READ = 5,   // reading the control connection failed or it closed
};

// How long a test may take. The server's start message sets the test's time
// limit T; a T above NTT_MAX_TEST_SECONDS is lowered to it. Whatever the
// server keeps sending (reports, downlink data), a test ends at the latest
// 2 T + NTT_FINISH_GRACE_SECONDS after its start message, and in any case
// NTT_LONGEST_TEST_SECONDS after its connection stood, with NTT_ERR_CONNECT
// and zero figures, so that the next test can start.
enum : u32 {
  NTT_MAX_TEST_SECONDS = 60,
  NTT_FINISH_GRACE_SECONDS = 10,
  NTT_LONGEST_TEST_SECONDS = 2 * NTT_MAX_TEST_SECONDS + NTT_FINISH_GRACE_SECONDS,
};

// Start results.
enum : u32 {
  NTT_START_OK = 0,        // the test task runs; the result follows
  NTT_START_BAD_ARG = 1,   // zero address, port or callback
  NTT_START_FAILED = 2,    // platform, sockets or task cannot start; IPv6 to the address entry
  NTT_START_BUSY = 3,      // a test runs, or the family is neither IPv4 nor IPv6
};

// (server IPv4 address in network order, server port in host order, the
// result, the error code).
typedef void (*NttResultCallback)(u32 ip, u32 port, NttTestResult* result, u32 errCode);
// (a copy of the 128-byte server address, the result, the error code).
typedef void (*NttAddrResultCallback)(struct sockaddr_storage* serverAddr, NttTestResult* result, u32 errCode);

// ip: IPv4, network order (first octet in the lowest-addressed byte); port:
// host order, low 16 bits used. Returns at once with a start result.
u32 NttStartBandwidthTest(u32 ip, u32 port, NttResultCallback callback);
// An IPv4 socket address (IPv6 gives 2).
u32 NttStartBandwidthTestAddr(const struct sockaddr_storage* serverAddr, NttAddrResultCallback callback);
// The common start of both entries; IPv4 and IPv6. mode 1: callback is an
// NttResultCallback; mode 2: an NttAddrResultCallback.
u32 _NSTClientStartTest(const struct sockaddr_storage* serverAddr, void (*callback)(), u32 mode);

// 1 while a test task exists (from a successful start until the task has
// ended, after its callback).
u8 NttIsTestRunning();

// ---- clock
// Wall-clock microseconds (seconds * 1e6 + microseconds); 0 when unreadable.
u64 NttGetTimeUs();
// Installs the clock of the test (the source set below, else NttGetTimeUs);
// every start calls it.
void NttInitClock();
// The clock every later test uses (null: NttGetTimeUs). Every time-out of a
// test (the server's silence, a control message's rest, the test's time
// limit) and the pacing are measured on it, so a test of the client can
// drive it. Set it while no test runs.
void NttSetClockSource(u64 (*clock)());

// ---- the control message and data packet readers, as the test task runs
// them (for the fuzz targets: no task, no sockets; sends go nowhere).
// Zeroes the test state for a test of `family` (AF_INET or AF_INET6)
// towards `serverAddr` (may be null), with no sockets.
void NttResetForReplay(int family, const struct sockaddr_storage* serverAddr);
// One control message as read from the connection (the type at offset 0):
// 1 the test goes on, 0 it ended (FINISH_TEST, or a message that ends it).
int NttDispatchCtrlMsg(const u8* msg, s32 length);
// One data datagram from the server's data address.
void NttOnDataPacket(const u8* packet, u32 length, u64 now);
// The figures of the last FINISH_TEST dispatched.
NttTestResult NttLastResult();
