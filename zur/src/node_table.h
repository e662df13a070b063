#pragma once
// The process-wide node table and listen registry, shared by the node
// sources (table, listen/connect, post daemon, dispatch, heartbeat).

#include <atomic>
#include <cstdint>
#include <mutex>

#include "node_internal.h"
#include "node_wire.h"
#include "zur/node.h"

constexpr uint32_t kNodeMaxDiscCb = 32;
constexpr uint32_t kListenMax = 16;
constexpr uint32_t kNodeNumMax = 10240;

struct TNodeEntry {
  // valid, polled and socket are read by the post daemon without the table
  // lock, hence atomic.
  std::atomic<uint32_t> valid{0};
  uint32_t informing = 0;
  std::atomic<uint32_t> polled{0};
  TZurNetAddr tPeer{};
  char achPeerText[ZUR_NODE_ADDR_TEXT] = {};
  char achLocalText[ZUR_NODE_ADDR_TEXT] = {};
  std::atomic<int32_t> sock{-1};
  // Raised by every registration, so a late failure report about an earlier
  // connection of this entry does not end the current one.
  std::atomic<uint32_t> gen{0};
  uint16_t awDiscApp[kNodeMaxDiscCb] = {};
  uint16_t awDiscIns[kNodeMaxDiscCb] = {};
  uint8_t byDiscNum = 0;
  uint32_t msgRecv = 0;
  std::atomic<uint32_t> msgSend{0};
  uint16_t wHbInterval = 0;
  uint16_t wHbTick = 0;
  uint32_t checkEnabled = 1;
  uint32_t m_bMsgEchoAck = 0;
  uint8_t byHbNum = 0;
  uint8_t m_byDisconnHBsused = 0;
  NodeRx tRx{};  // post daemon only
  uint16_t wAppId = 0;
  // Taken on one of our listening nodes (not connected by this process).
  bool bAccepted = false;
  // Connected by this process and limited to awAllowApp (ZurNodeLimitApps):
  // the flag is read by the post daemon without the table lock, the list
  // under it.
  std::atomic<bool> bLimited{false};
  uint8_t byAllowNum = 0;
  uint16_t awAllowApp[kZurNodeAllowMax] = {};
  uint32_t recv_hb = 0, recv_hb_ack = 0, send_hb_start = 0, send_hb = 0, recv_msg = 0;
  // One writer at a time on the socket (dispatch task, forwarded frames);
  // also held while the socket is closed, so a writer never sends on a
  // descriptor number that was closed and reused meanwhile.
  std::mutex sendLock;
  // Messages of this node in the dispatch queue or being written by the
  // dispatch task (under the dispatch lock): while there are any, a post
  // queues behind them instead of writing at once.
  uint32_t dispQueued = 0;
  // The socket's send buffer size as read for registration sndBufGen (under
  // the send lock; written at once only while a post finds room in it).
  int sndBuf = 0;
  uint32_t sndBufGen = 0;
};

struct TListenEntry {
  std::atomic<uint32_t> valid{0};
  std::atomic<uint32_t> polled{0};
  TZurNetAddr tAddr{};
  char achText[ZUR_NODE_ADDR_TEXT] = {};
  std::atomic<int32_t> sock{-1};
  uint32_t v6only = 2, reuseaddr = 2, exclusive = 2;
  uint32_t hasHook = 0;
  cb_setappid pfCb = nullptr;
  cb_net_setappid pfNetCb = nullptr;
};

// The node manager's counters (the node dump copies them under the table lock).
struct TNodeManStats {
  // Disconnect counters: total, heartbeat, app, send failure, receive failure.
  uint16_t wDiscTotal = 0, wDiscEcho = 0, wDiscApp = 0, wDiscSend = 0, wDiscRecv = 0;
  // Scan statistics (ms of the platform clock).
  uint32_t max = 0, from = 0, to = 0, scancost = 0, lastscancost = 0;
  uint32_t lastRun = 0, maxScanCost = 0, lastScanCost = 0;
};

struct TNodeMan {
  TNodeEntry* ptNodes = nullptr;
  std::atomic<uint32_t> dwNodeNum{0};
  uint32_t dwDispQueue = 0;
  TListenEntry atListen[kListenMax];
  std::mutex tableLock;  // the table semaphore
  TNodeManStats stats;   // under the table lock
  uint32_t dwLastNode = 0;
  uint32_t dwLastListen = 0;
  std::atomic<uint16_t> wDefaultRawApp{0};
  std::atomic<bool> listenAny{false};
};

extern TNodeMan g_tNodeMan;

// Entry of a registered node (1..N, valid), else null. Lock-free read.
TNodeEntry* NodeEntryGet(uint32_t dwNode);
// Entry of any id 1..N, else null.
TNodeEntry* NodeEntryAt(uint32_t dwNode);
// Peer text of a node for log lines ("unknown nodeid" when not registered).
const char* NodeText(uint32_t dwNode);
// Formats the "nodeInfo(...)" text into a 256-byte buffer.
void NodeInfoText(uint32_t dwNode, char (&buf)[256]);

// Post daemon hooks used by the table: the daemon closes sockets that were
// unregistered while it may be polling them.
void PostDaemonWake();
// Accepts one connection on a readable listen entry (post daemon).
void NodeAcceptOne(uint32_t dwIndex);
// Closes a listening entry's socket under the table lock (1 done).
int UnRegListenSock(int nSock);

// Disconnect counters of one reason.
void NodeCountDisconnect(uint8_t byReason);

// NodeUnRegist only while the entry still holds registration dwGen (0: any).
int NodeUnRegistGen(uint32_t dwNode, uint8_t byReason, uint32_t dwGen);

struct iovec;
// Writes one frame (gather list) on a node's socket under its send lock.
// 1 sent, 0 send failed (*pdwGen names the registration it was sent on),
// -1 node not registered.
int NodeSendFrame(uint32_t dwNode, const iovec* ptIov, int nCnt, uint32_t dwTotal,
                  uint32_t* pdwGen);

// One heartbeat scan over the node table (the node manager, once a second),
// and the reset of the scan statistics.
void Scan(TNodeMan* ptMan);
void ScanInit(TNodeMan* ptMan);
