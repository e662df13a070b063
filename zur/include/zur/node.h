#pragma once
// TCP nodes: connections between this process and other processes that run
// the platform (or peers that speak the raw frame format).
//
// A node id is 1..N (N = the node count given at start-up); 0 means this
// process. Results follow the platform's conventions: the operations that
// say "1/0" return 1 for success; the notification and address operations
// return 0 for success and a code for failure.

#include <sys/socket.h>

#include <cstdint>

// A socket address of any family; only AF_INET and AF_INET6 are accepted.
// Port and IPv4 address are in network byte order inside it.
typedef struct sockaddr_storage TZurNetAddr;

// Both sides of a node's connection (ZurGetNodeAddrPair).
struct TZurNetAddrPair {
  TZurNetAddr tLocal;
  TZurNetAddr tPeer;
};

// IPv4 view of a node (ZurGetNodeAddr): addresses in network order, ports
// in host order.
struct TZurNodeAddr {
  uint32_t dwLocalIp;
  uint32_t dwPeerIp;
  uint16_t wLocalPort;
  uint16_t wPeerPort;
};

// One result (and the hints) of ZurNetGetAddrInfo.
struct TZurAddrInfo {
  int32_t nFlags;
  int32_t nFamily;
  int32_t nSockType;
  int32_t nProtocol;
  TZurNetAddr tAddr;
};

// Disconnect reasons.
enum : uint8_t {
  ZUR_DISC_HEARTBEAT = 1,
  ZUR_DISC_SEND_FAIL = 2,
  ZUR_DISC_RECV_FAIL = 3,
  ZUR_DISC_APP = 4,
};

// Largest payload of a raw frame this process accepts or sends; a longer
// frame from a peer closes the node.
constexpr uint32_t ZUR_RAW_FRAME_MAX = 4u * 1024u * 1024u;

// Size of the address texts kept in the node tables.
constexpr uint32_t ZUR_NODE_ADDR_TEXT = 78;

// Accept callbacks of a listening node; nonzero keeps the accepted node and
// *pwAppId (initialised to 0) names the application that receives its raw
// frames (1..4095).
typedef int (*cb_setappid)(uint32_t dwNode, uint16_t* pwAppId, uint32_t dwPeerIp,
                           uint16_t wPeerPort);
typedef int (*cb_net_setappid)(uint32_t dwNode, uint16_t* pwAppId, TZurNetAddr tPeer);

// ---- Addresses -------------------------------------------------------------

// "a.b.c.d@port", "<ipv6>@port" or "UNSPEC"; size must exceed 16. 0 ok, 1 failure.
int ZurNetAddrToStr(const TZurNetAddr* ptAddr, char* pchBuf, uint32_t dwSize);

// getaddrinfo into a fixed array. *pnCount: in capacity, out entries filled.
// 0 done, 1 lookup failed, 8 bad arguments.
int ZurNetGetAddrInfo(const char* szHost, const char* szService, const TZurAddrInfo* ptHints,
                      TZurAddrInfo* ptOut, int32_t* pnCount);

// ---- Listening -------------------------------------------------------------

// A bound, listening socket (backlog 15) that is not a node; -1 on failure with
// *pnErr = errno * 256 + step when pnErr is given.
int CreateTcpNodeNoRegist(bool bReuse, bool bV6Only, int32_t* pnErr, TZurNetAddr tLocal);

// Listening nodes. Every accepted connection becomes a node (heartbeat 10 s,
// count 3). At most one callback. The any address (0.0.0.0 or ::) binds the
// loopback address of its family unless ZurSetNodeListenAny(1) allowed it.
// Returns the listening socket (the key of ZurCloseTcpNode) or -1.
int _ZurCreateTcpNode(bool bTcpNodeReuse, cb_setappid pfCb, cb_net_setappid pfNetCb,
                      TZurNetAddr tLocal);
// dwIp in network order (0: the any address, see above), wPort in host order.
int ZurCreateTcpNode(uint32_t dwIp, uint16_t wPort, bool bReuse, cb_setappid pfCb);
int ZurNetCreateTcpNode(bool bReuse, cb_net_setappid pfNetCb, TZurNetAddr tLocal);
// 1 closed, 0 not a registered listening socket.
int ZurCloseTcpNode(int nSock);
// Listen index 1..16; 1 closed, 0 otherwise.
int UnRegListenNode(uint32_t dwIndex);
// Whether a listening node asked for the any address (0.0.0.0 / ::) really
// binds it (1) or binds the loopback address instead (0, the default).
void ZurSetNodeListenAny(int bAllow);

// ---- Connecting (all return the node id, or 0) ------------------------------

uint32_t _ZurConnectTcpNodeEx(uint16_t wHb, uint8_t byHbNum, uint32_t dwTimeoutMs,
                              TZurNetAddr* ptLocal, uint16_t wMinPort, uint16_t wMaxPort,
                              TZurNetAddr tRemote, uint16_t wAppId, bool bBindLocalIP);
uint32_t ZurNetConnectTcpNodeEx(uint16_t wHb, uint8_t byHbNum, uint32_t dwTimeoutMs,
                                TZurNetAddr* ptLocal, uint16_t wMinPort, uint16_t wMaxPort,
                                TZurNetAddr tRemote, uint16_t wAppId, bool bBindLocalIP);
uint32_t ZurNetConnectTcpNode(uint16_t wHb, uint8_t byHbNum, uint32_t dwTimeoutMs,
                              TZurNetAddr* ptLocalOut, uint16_t wAppId, TZurNetAddr tRemote);
// dwIp in network order, wPort in host order.
uint32_t ZurConnectTcpNode(uint32_t dwIp, uint16_t wPort, uint16_t wHb, uint8_t byHbNum,
                           uint32_t dwTimeoutMs, uint32_t* pdwLocalIp, uint16_t wAppId);
uint32_t ZurConnectTcpNodeEx(uint32_t dwIp, uint16_t wPort, uint16_t wHb, uint8_t byHbNum,
                             uint32_t dwTimeoutMs, uint32_t* pdwLocalIp, uint16_t wMinPort,
                             uint16_t wMaxPort, uint16_t wAppId, bool bBindLocalIP);
// A connected socket, or -1 (*pnBindFailed = 1 when the local bind failed).
int zur_tcp_connect_to(const TZurNetAddr* ptDst, const TZurNetAddr* ptLcl, bool bBindLcl,
                       uint32_t dwTimeoutMs, bool bV6Only, int32_t* pnBindFailed);

// ---- Disconnecting and notifications ---------------------------------------

// 1 done, 0 for a bad or free node.
int ZurDisconnectTcpNode(uint32_t dwNode);
// Closes every listening node and node; 1 if all succeeded.
int ZurDisconnectAllTcpNode();

// ZUR_DISCONNECT (262, content the node id as u32 in host order) goes to the
// registered (application, instance) pairs when the node ends.
// 0 done, 1 refused, 7 node gone (ZUR_DISCONNECT posted at once), 8 bad argument.
int ZurNodeDiscCBReg(uint32_t dwNode, uint16_t wAppId, uint16_t wInsId);
int ZurNodeDiscCBRegQ(uint32_t dwNode, uint16_t wAppId, uint16_t wInsId);
int ZurNodeDelDiscCB(uint32_t dwNode, uint16_t wAppId, uint16_t wInsId);

// ---- Applications open to remote nodes --------------------------------------

// A node accepted on one of this process's listening nodes reaches only the
// applications opened here; its frames to any other application are dropped
// and logged (a warning). Replies to this process's own synchronous sends
// pass: the waiting send checks them. Raw frames go to the node's own raw
// application, which this process chose. Nodes that this process connected
// itself are not limited. The node manager (122) opens itself at start.
// 1 done, 0 for an id outside 1..4096.
int ZurNodeOpenApp(uint16_t wAppId);
int ZurNodeCloseApp(uint16_t wAppId);
// 1 when open to remote nodes, else 0.
int ZurNodeAppIsOpen(uint16_t wAppId);

// ---- Applications a connected node may reach --------------------------------

// A node that this process connected reaches every application unless it is
// limited to a list: then its frames to any other application are dropped
// and logged (a warning), as for accepted nodes; replies to this process's
// own synchronous sends and raw frames pass. At most kZurNodeAllowMax ids
// (1..4096); a count of 0 lifts the limit. 1 done, 0 for a free node, an
// accepted node, a bad id or too many ids.
constexpr uint32_t kZurNodeAllowMax = 16;
int ZurNodeLimitApps(uint32_t dwNode, const uint16_t* pwAppIds, uint32_t dwCount);
// 1 when the node may send to the application, else 0 (also for a free node).
int ZurNodeAppAllowed(uint32_t dwNode, uint16_t wAppId);

// While a scope lives, every node the calling thread connects (directly or
// through a SOCKS5 proxy) is limited to the list from its first frame on,
// so that a peer cannot slip a frame in before the limit is set.
class CZurNodeLimitScope {
 public:
  CZurNodeLimitScope(const uint16_t* pwAppIds, uint32_t dwCount);
  ~CZurNodeLimitScope();
  CZurNodeLimitScope(const CZurNodeLimitScope&) = delete;
  CZurNodeLimitScope& operator=(const CZurNodeLimitScope&) = delete;
};

// ---- Parameters and queries ------------------------------------------------

// Heartbeat interval in one-second scan ticks (0 = off) and the number of
// silent periods that drop the node. 1 set, 0 otherwise.
int ZurSetHBParam(uint32_t dwNode, uint16_t wHb, uint8_t byHbNum);
void ZurEnableNodeCheck(uint32_t dwNode);
void ZurDisableNodeCheck(uint32_t dwNode);
int ZurIsNodeCheckEnable(uint32_t dwNode);
// Node 0 sets the default raw application. 1 set, 0 otherwise.
int ZurSetNodeAppId(int32_t nNode, uint16_t wAppId);
int ZurIsValidTcpNode(uint32_t dwNode);
int NodePollStop(uint32_t dwNode);
// Needs nSize >= 256. 1 written, 0 bad arguments.
int ZurNodeInfoGet(uint32_t dwNode, int32_t nSize, char* pchBuf);
// 0 done, 1 failure.
int ZurGetNodeAddrInfo(uint32_t dwNode, TZurNetAddr* ptLocal, bool bWantLocal,
                       TZurNetAddr* ptPeer, bool bWantPeer);
int ZurGetNodeLocalAddr(uint32_t dwNode, TZurNetAddr* ptLocal);
int ZurGetNodePeerAddr(uint32_t dwNode, TZurNetAddr* ptPeer);
int ZurGetNodeAddrPair(uint32_t dwNode, TZurNetAddrPair* ptPair);
uint32_t ZurNodeIpGet(uint32_t dwNode);
uint32_t ZurNodeLocalIpGet(uint32_t dwNode);
// 1 done (both sides IPv4), 0 otherwise.
int ZurGetNodeAddr(uint32_t dwNode, TZurNodeAddr* ptAddr);

// Pings the node manager of a node (an id above N: every node; 0: nothing).
void ZurNodeEchoTest(uint32_t dwNode);

// ---- Platform start-up and stop (called by ZurInitEx / _ZurQuit) ------------

// Allocates the node table (dwNodeNum nodes, a dispatch queue of
// dwDispQueueSize messages, both 1..10240); a second call keeps the table.
// 1 ok, 0 failure.
int NodePoolInit(uint32_t dwNodeNum, uint32_t dwDispQueueSize);
// Starts the dispatch task and its queue. 1 ok, 0 failure.
int DispatchSysInit();
// Ends the dispatch task (queues its quit entry; messages still queued are
// released unsent).
void DispatchTaskQuit();
// Starts the post daemon task "ZurPostDaemon". nWakeReadSock is read by the
// daemon, nWakeWriteSock is written to wake it (the internal socket pair).
// 1 ok, 0 failure.
int PostDaemonStart(int nWakeReadSock, int nWakeWriteSock);
// Wakes the post daemon so that it rebuilds its wait set (and, while the
// platform stops, ends).
void PostDaemonWake();
// Starts the node manager application ZurNodeMan (id 122). 1 ok, 0 failure.
int NodeManInitialize();
