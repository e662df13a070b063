#pragma once
// The NMS adapter's TCP socket layer: a list of connected sockets (the node
// list, 1024 entries) and one receive task, tRcvTcpDataTask, that waits in
// poll on all of them and hands every chunk of received bytes to the one
// installed data callback.
//
// Callers on other tasks never touch the node list: they send commands to
// the receive task as datagrams over a local datagram socket pair (the
// control channel), which also wakes the task out of poll. A datagram is a
// 4-byte command code (host byte order) and at most 124 bytes of payload.
// The receive task alone writes the node list and the callback record, and
// alone closes node sockets (on SOCK_DEL and at SOCK_EXIT). The layer has
// one instance per process.
//
//   TcpSocketInit(0);
//   TcpSetCallBack({nullptr, &OnData});       // OnData runs on the receive task
//   uint32_t sock = TcpConnect(ip, port, 0, "", 1);   // ip network order, port host order
//   TcpSendAll(sock, frame, len, 5000);
//   TcpDisconnect(sock);                      // the receive task closes it
//   TcpSocketClean(0);
//
// The data callback sees a length of 0 or less exactly once for a socket
// that the peer closed or whose read failed; its entry is then free and the
// socket shut down, but its descriptor stays open (so that its number cannot
// pass to another file while its owner may still send on it) until the
// owner's TcpDisconnect, which every owner calls once it has seen the end.

#include <cstddef>
#include <cstdint>

// Commands of the control channel.
enum : uint32_t {
  SOCK_ADD = 0,           // payload: one TTcpNodeInfo
  SOCK_DEL = 1,           // payload: the socket (4 bytes)
  SOCK_EXIT = 2,          // no payload
  SOCK_SET_CALLBACK = 3,  // payload: one TTcpCallBackInfo
};

inline constexpr uint32_t kTcpMaxNodes = 1024;          // entries of the node list
inline constexpr uint32_t kTcpCtlMsgMax = 128;          // bytes of one control datagram
inline constexpr uint32_t kTcpCtlPayloadMax = 124;      // payload bytes of one control datagram
inline constexpr uint32_t kTcpRecvBufSize = 32768;      // bytes of one read of the receive task
inline constexpr uint32_t kTcpSendMax = 32768;          // longest buffer of one TcpSend
inline constexpr uint32_t kTcpConnectTimeoutMs = 5000;  // limit of a connect
inline constexpr uint32_t kTcpSyncWaitMs = 5000;        // wait for the receive task's answer
inline constexpr uint32_t kTcpExitWaitMs = 5000;        // wait for the receive task's end
inline constexpr int kTcpSendBufSize = 0x20000;         // SO_SNDBUF of a connected socket

// One entry of the node list, and the payload of SOCK_ADD (host byte order
// unless said otherwise).
struct TTcpNodeInfo {
  uint32_t hSocket;         // socket descriptor; 0 marks a free entry
  uint32_t dwSession;       // given by the connecting caller (the adapter passes 0)
  uint32_t dwListen;        // 0 for a connected socket; entries with a non-zero flag are never read
  uint32_t dwLocalIp;       // network byte order; 0 for IPv6
  uint16_t wLocalPort;
  uint16_t wReserved1;      // 0
  uint32_t dwPeerIp;        // network byte order
  uint16_t wPeerPort;
  uint16_t wReserved2;      // 0
  uint32_t dwIsIpv4;        // 1 for an IPv4 connection, 0 for IPv6
  char achLocalIpv6[33];    // NUL-terminated, empty for IPv4
  char achPeerIpv6[35];     // NUL-terminated, empty for IPv4
};
static_assert(sizeof(TTcpNodeInfo) == 100, "TTcpNodeInfo is a 100-byte record");
static_assert(offsetof(TTcpNodeInfo, dwIsIpv4) == 28 && offsetof(TTcpNodeInfo, achLocalIpv6) == 32 &&
                  offsetof(TTcpNodeInfo, achPeerIpv6) == 65,
              "TTcpNodeInfo field offsets");

// The data callback: (socket, session, data, signed length). It runs on the
// receive task; while it runs no other socket is read and no command is
// handled.
using TcpDataCallBack = void (*)(uint32_t sock, uint32_t session, uint8_t* data, int32_t len);

// The payload of SOCK_SET_CALLBACK.
struct TTcpCallBackInfo {
  void* pReserved;              // always null, not used
  TcpDataCallBack pfnCallBack;  // null: received bytes are dropped
};
static_assert(sizeof(TTcpCallBackInfo) == 16, "TTcpCallBackInfo is a 16-byte record");

// Results are 1 for success and 0 for failure unless said otherwise.

// Creates the control channel, the semaphores and the receive task; bSockInit
// also starts the platform socket layer (SockInit). 1 at once when already
// initialised.
[[nodiscard]] int TcpSocketInit(int bSockInit);
// Ends the receive task (waits at most kTcpExitWaitMs, then cancels it) and
// releases everything; bSockCleanUp also calls SockCleanUp. Always 1 (also
// when not initialised).
int TcpSocketClean(int bSockCleanUp);
// Installs the data callback (SOCK_SET_CALLBACK): whether the command was sent.
[[nodiscard]] int TcpSetCallBack(const TTcpCallBackInfo& info);
// Connects to the peer, non-blocking with a limit of kTcpConnectTimeoutMs:
// dwIp (IPv4, network byte order) and wPort (host byte order) when bIsIpv4 is
// set, else pchIpv6 (an IPv6 address text) and wPort. The socket is blocking
// again once connected and listed (SOCK_ADD) for the receive task. The
// connected socket, or 0 on any failure.
[[nodiscard]] uint32_t TcpConnect(uint32_t dwIp, uint16_t wPort, uint32_t dwSession, const char* pchIpv6,
                                  int bIsIpv4);
// TcpConnect with the connect limit given (milliseconds).
[[nodiscard]] uint32_t TcpConnectWithin(uint32_t dwIp, uint16_t wPort, uint32_t dwSession, const char* pchIpv6,
                                        int bIsIpv4, uint32_t timeoutMs);
// Removes the socket from the node list (or, after the peer's end, from the
// sockets kept open); the receive task closes it. 1 when the command was
// sent and the task answered within kTcpSyncWaitMs.
[[nodiscard]] int TcpDisconnect(uint32_t sock);
// One send call: the count it returns (-1 on an error), or 0 without sending
// when len is 0 or above kTcpSendMax.
[[nodiscard]] int32_t TcpSend(uint32_t sock, const void* data, uint32_t len);
// Writes the whole buffer: continues short writes, retries interrupted ones
// and waits for room (at most timeoutMs in total). The bytes written, len on
// success.
[[nodiscard]] uint32_t TcpSendAll(uint32_t sock, const void* data, uint32_t len, uint32_t timeoutMs);
// Shuts the socket for writing; it stays listed, and the receive task closes
// it once the peer closes. 1 on success.
[[nodiscard]] int TcpShutdownWrite(uint32_t sock);
// Sends one control datagram (code, then len payload bytes; pData may be
// null): whether 4 + len bytes were sent. Fails for len above
// kTcpCtlPayloadMax or without a control channel.
[[nodiscard]] int TcpSendCtlMsg(uint32_t dwCmd, const void* pData, int32_t len);

// Inspection (any task; reads the node list's socket fields atomically).
// Entries in use.
[[nodiscard]] uint32_t TcpNodeCount();
// Whether the socket is in the node list.
[[nodiscard]] bool TcpNodeListed(uint32_t sock);
