// The dispatch task: takes the messages queued for nodes and writes them to
// their sockets, one frame at a time.

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "dispatch_status.h"
#include "node_table.h"
#include "post_internal.h"
#include "zur/clock.h"
#include "zur/log.h"
#include "zur/message.h"
#include "zur/os.h"
#include "zur/pool.h"
#include "zur/post.h"
#include "zur/zur.h"

namespace {

constexpr uint32_t kSendTries = 3;
constexpr uint32_t kSendLimitMs = 5000;
constexpr uint32_t kQueueWaitMs = 2000;

// The dispatch record: a bounded queue of message blocks. Posters wait at
// most kQueueWaitMs for room (platform time) and are refused after that.
struct TDispatch {
  std::mutex lock;  // the queue and the counters
  std::vector<CMessage*> ring;
  uint32_t head = 0;
  uint32_t count = 0;
  ZurSemHandle slots = nullptr;  // free places (Q)
  ZurSemHandle items = nullptr;  // queued entries
  uint32_t maxMsgWaiting = 0;
  uint32_t msgIncome = 0;
  uint32_t msgProcessed = 0;
  uint32_t msgWaitingTop = 0;
  std::atomic<uint32_t> curNode{0};
  std::atomic<bool> running{false};  // posts accepted
  std::atomic<bool> alive{false};    // the task runs
  ZurTaskId task = 0;
  std::atomic<uint64_t> maxSendTicks{0};
};

TDispatch g_tDispatch;

// The entry that ends the task; never allocated, so the stop cannot fail for
// want of memory.
CMessage g_tQuitMsg{};

void Push(CMessage* msg) {
  TDispatch& d = g_tDispatch;
  std::lock_guard<std::mutex> lock(d.lock);
  if (msg != &g_tQuitMsg) {
    if (TNodeEntry* e = NodeEntryAt(msg->dstnode)) ++e->dispQueued;
  }
  uint32_t cap = static_cast<uint32_t>(d.ring.size());
  d.ring[(d.head + d.count) % cap] = msg;
  ++d.count;
  ++d.msgIncome;
  uint32_t waiting = d.msgIncome - d.msgProcessed;
  if (waiting > d.msgWaitingTop) d.msgWaitingTop = waiting;
}

// The dispatch task is done with n messages of the node (written, failed
// or dropped).
void Unqueue(uint32_t node, uint32_t n) {
  TDispatch& d = g_tDispatch;
  std::lock_guard<std::mutex> lock(d.lock);
  if (TNodeEntry* e = NodeEntryAt(node)) e->dispQueued -= n;
}

CMessage* Pop() {
  TDispatch& d = g_tDispatch;
  std::lock_guard<std::mutex> lock(d.lock);
  if (d.count == 0) return nullptr;
  CMessage* msg = d.ring[d.head];
  d.head = (d.head + 1) % static_cast<uint32_t>(d.ring.size());
  --d.count;
  ++d.msgProcessed;
  return msg;
}

// Whether the message can be written to a node (logged and freed when not).
bool Sendable(CMessage* msg) {
  uint32_t node = msg->dstnode;
  uint32_t n = NodeNumGet();
  if (node < 1 || node > n) {
    Unqueue(node, 1);
    ZUR_LOG("MSG", "NodeMsgSendToSock", ZUR_LOG_ERROR,
            "dstnode error, msg(snode:%u, dnode:%u, did:%u|%x, sid:%u|%x, type:%u, event:%u, "
            "len:%u), maxnode:%u\n",
            msg->srcnode, msg->dstnode, msg->dstid, msg->dstid, msg->srcid, msg->srcid, msg->type,
            msg->event, msg->length, n);
    ZurFreeMem(msg);
    return false;
  }
  if (NodeEntryGet(node) == nullptr) {
    // Queued while the node stood; it went away before its turn (the peer
    // closed or was dropped meanwhile): the message is lost with the node.
    Unqueue(node, 1);
    ZurFreeMem(msg);
    ZUR_LOG("MSG", "NodeMsgSendToSock", ZUR_LOG_WARN, "node %u not exists.\n", node);
    ++dwGloFailDispNode;
    return false;
  }
  return true;
}

// Adds the pieces of one frame (head at `head`, kWireHeadLen bytes of room)
// to the gather list; returns the frame's length.
uint32_t AddFrame(const CMessage* msg, uint8_t* head, iovec* iov, int* cnt) {
  uint32_t total = 0;
  if (msg->type == ZUR_MSGTYPE_RAW) {
    RawHeadToWire(msg->srcnode, head);
    iov[(*cnt)++] = {head, kRawHeadLen};
    total = kRawHeadLen;
    if (msg->srcnode > 0 && msg->content != nullptr) {
      iov[(*cnt)++] = {msg->content, msg->srcnode};
      total += msg->srcnode;
    }
    return total;
  }
  ByteCursor cur{0, head};
  MsgHeadToWire(msg, &cur);
  iov[(*cnt)++] = {head, kWireHeadLen};
  total = kWireHeadLen;
  if (msg->length > 0 && msg->content != nullptr) {
    iov[(*cnt)++] = {msg->content, msg->length};
    total += msg->length;
  }
  if (msg->dstAliasLen > 0 && msg->dstAlias != nullptr) {
    iov[(*cnt)++] = {msg->dstAlias, msg->dstAliasLen};
    total += msg->dstAliasLen;
  }
  return total;
}

// Writes the message to its node and frees it.
void SendOne(CMessage* msg) {
  TDispatch& d = g_tDispatch;
  const uint32_t node = msg->dstnode;
  bool trace = ZurGetSendTrc() != 0;
  if (trace) {
    ZurPrintf(1, 0, "Zur : Start Send a massage to node %d\r\n", static_cast<int>(node));
    ZurMsgTrace(true, true, msg, "Zur: message send to node %u\n", node);
  }
  iovec iov[3];
  uint8_t head[kWireHeadLen];
  int cnt = 0;
  const uint32_t total = AddFrame(msg, head, iov, &cnt);
  uint64_t start = ZurTickGet();
  uint32_t gen = 0;
  int rc = NodeSendFrame(node, iov, cnt, total, &gen);
  int err = errno;
  uint64_t took = ZurTickGet() - start;
  if (took > d.maxSendTicks.load()) d.maxSendTicks.store(took);
  ZurFreeMem(msg);
  Unqueue(node, 1);
  if (rc == 1) {
    if (trace) ZurPrintf(1, 0, "Zur : End Send a massage to node %d\r\n", static_cast<int>(node));
    return;
  }
  if (rc < 0) {
    ZUR_LOG("MSG", "NodeMsgSendToSock", ZUR_LOG_ERROR, "node %u not exists.\n", node);
    ++dwGloFailDispNode;
    return;
  }
  char info[256];
  NodeInfoText(node, info);
  ZUR_LOG("CON", "NodeMsgSendToSock", ZUR_LOG_ERROR, "send message to %s fail:%d.\n", info, err);
  if (trace) ZurPrintf(1, 0, "Zur : End Send a massage to node %d error\r\n", static_cast<int>(node));
  NodeUnRegistGen(node, ZUR_DISC_SEND_FAIL, gen);
}

void ZurDispatchTask(void* /*param*/) {
  TDispatch& d = g_tDispatch;
  ZurRegTaskInfo(ZurTaskSelf(), "ZurDispathTask");
  for (;;) {
    if (ZurSemTake(d.items) == 0) {
      ZUR_LOG("MSG", "NodeMsgSendToSock", ZUR_LOG_ERROR, "ZurRevMsg fail, ret=%d, lenrcv=%u.\n", 0,
              0u);
      continue;
    }
    CMessage* msg = Pop();
    if (msg == nullptr) {
      ZUR_LOG("MSG", "NodeMsgSendToSock", ZUR_LOG_ERROR, "ZurRevMsg fail, ret=%d, lenrcv=%u.\n", 1,
              0u);
      continue;
    }
    if (msg == &g_tQuitMsg) break;
    ZurSemGive(d.slots);
    if (ZurIsQuitting()) {
      Unqueue(msg->dstnode, 1);
      ZurFreeMem(msg);
      continue;
    }
    if (Sendable(msg)) SendOne(msg);
  }
  // Anything left behind the quit entry is released unsent.
  while (CMessage* msg = Pop()) {
    if (msg != &g_tQuitMsg) {
      ZurSemGive(d.slots);
      Unqueue(msg->dstnode, 1);
      ZurFreeMem(msg);
    }
  }
  // Marked ended before leaving the task list: a stop that saw the list
  // empty may start the platform again at once.
  d.alive.store(false);
  ZurTaskListDel(ZurTaskSelf());
}

// Writes the message at once, in the poster's task, when nothing of its node
// waits in the queue or is being written: the hand-over to the dispatch task
// costs a wake-up on each message. Only a write that takes the whole frame
// without waiting is done here; when the socket takes nothing the message is
// queued as usual (the dispatch task waits for room and handles a failure).
// True when the message was written (the block is freed).
bool SendNow(TNodeEntry* e, uint32_t node, CMessage* msg) {
  TDispatch& d = g_tDispatch;
  if (ZurGetSendTrc() != 0 || ZurIsQuitting()) return false;
  {
    // Under the dispatch lock: no message of the node is queued, and none
    // can be queued and written before this one (the dispatch task writes
    // under the send lock held from here on).
    std::lock_guard<std::mutex> lock(d.lock);
    if (e->dispQueued != 0 || !e->sendLock.try_lock()) return false;
  }
  std::unique_lock<std::mutex> send(e->sendLock, std::adopt_lock);
  const int sock = e->sock.load();
  const uint32_t gen = e->gen.load();
  if (e->valid.load() == 0 || sock < 0) return false;
  iovec iov[3];
  uint8_t head[kWireHeadLen];
  int cnt = 0;
  const uint32_t total = AddFrame(msg, head, iov, &cnt);
  // Only while the socket's send queue is far from full, so that the write
  // takes the whole frame: a peer that reads slowly or not at all gets its
  // messages through the queue, and the poster is never held.
  if (e->sndBufGen != gen || e->sndBuf <= 0) {
    int size = 0;
    socklen_t len = sizeof(size);
    if (getsockopt(sock, SOL_SOCKET, SO_SNDBUF, &size, &len) != 0) return false;
    e->sndBuf = size;
    e->sndBufGen = gen;
  }
  int queued = 0;
  if (ioctl(sock, SIOCOUTQ, &queued) != 0 || queued < 0 ||
      uint64_t{static_cast<uint32_t>(queued)} + total > static_cast<uint64_t>(e->sndBuf) / 4) {
    return false;
  }
  msghdr mh{};
  mh.msg_iov = iov;
  mh.msg_iovlen = static_cast<size_t>(cnt);
  ssize_t rc;
  do {
    rc = sendmsg(sock, &mh, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (rc < 0 && errno == EINTR);
  if (rc <= 0) return false;
  if (static_cast<uint32_t>(rc) < total) {
    // Part of the frame is out (the system is short of socket memory): the
    // rest must follow before anything else on this socket, so it is
    // written here, within the socket's send time-out. A stream broken in
    // the middle of a frame cannot go on: the socket is shut, and the post
    // daemon reports the node's loss.
    int first = 0;
    auto sent = static_cast<uint32_t>(rc);
    while (sent > 0 && first < cnt) {
      if (sent >= iov[first].iov_len) {
        sent -= static_cast<uint32_t>(iov[first].iov_len);
        ++first;
      } else {
        iov[first].iov_base = static_cast<uint8_t*>(iov[first].iov_base) + sent;
        iov[first].iov_len -= sent;
        sent = 0;
      }
    }
    if (ZurSockSendMsg(sock, iov + first, cnt - first, total - static_cast<uint32_t>(rc), ZurTickGet(), node) == 0) {
      ZUR_LOG("CON", "NodeMsgPost", ZUR_LOG_ERROR, "send message to node %u fail:%d, its socket is shut.\n", node,
              errno);
      shutdown(sock, SHUT_RDWR);
    }
  }
  send.unlock();
  ZurFreeMem(msg);
  std::lock_guard<std::mutex> lock(d.lock);
  ++d.msgIncome;
  ++d.msgProcessed;
  return true;
}

}  // namespace

int NodeMsgPost(uint32_t node, CMessage* msg) {
  TDispatch& d = g_tDispatch;
  TNodeEntry* e = NodeEntryGet(node);
  if (e == nullptr || msg == nullptr) return 1;
  if (!d.running.load() ||
      (msg->type == ZUR_MSGTYPE_RAW && msg->srcnode > ZUR_RAW_FRAME_MAX)) {
    ZUR_LOG("MSG", "NodeMsgPost", ZUR_LOG_ERROR, "%s", "send message failed\n");
    return 2;
  }
  msg->dstnode = node;
  ++e->msgSend;
  d.curNode.store(node);
  if (SendNow(e, node, msg)) return 0;
  if (ZurSemTakeByTime(d.slots, kQueueWaitMs) == 0) {
    // The queue stayed full: the post fails rather than claim success.
    ZUR_LOG("MSG", "NodeMsgPost", ZUR_LOG_ERROR, "%s", "send message failed\n");
    return 2;
  }
  Push(msg);
  ZurSemGive(d.items);
  return 0;
}

int DispatchSysInit() {
  TDispatch& d = g_tDispatch;
  uint32_t q = g_tNodeMan.dwDispQueue;
  if (q == 0 || d.alive.load()) return 0;
  // A post that raced with the last stop may have left an entry behind; the
  // queue starts empty, with no entry counted.
  while (CMessage* left = Pop()) {
    if (left != &g_tQuitMsg) {
      Unqueue(left->dstnode, 1);
      ZurFreeMem(left);
      ZurSemGive(d.slots);
    }
  }
  if (d.items != nullptr) {
    while (ZurSemTakeByTime(d.items, 0) != 0) {
    }
  }
  {
    std::lock_guard<std::mutex> lock(d.lock);
    if (d.slots == nullptr) {
      if (ZurSemCCreate(&d.slots, static_cast<int32_t>(q), q) == 0) return 0;
      if (ZurSemCCreate(&d.items, 0, q + 1) == 0) {
        ZurSemDelete(d.slots);
        d.slots = nullptr;
        return 0;
      }
      d.ring.assign(q + 1, nullptr);
    }
    d.maxMsgWaiting = q;
    d.msgIncome = d.msgProcessed = d.msgWaitingTop = 0;
    d.head = 0;
    d.count = 0;
  }
  d.running.store(true);
  d.alive.store(true);
  ZurSetNodePostHook(&NodeMsgPost);
  d.task = ZurTaskCreate(&ZurDispatchTask, "ZurDispatchTask", 50, 409600, nullptr, 0, nullptr);
  if (d.task == 0) {
    d.running.store(false);
    d.alive.store(false);
    return 0;
  }
  ZurTaskListAdd(d.task, d.task, "ZurDispatchTask");
  return 1;
}

void DispatchTaskQuit() {
  TDispatch& d = g_tDispatch;
  if (!d.running.exchange(false)) return;
  Push(&g_tQuitMsg);
  ZurSemGive(d.items);
}

// ---------------------------------------------------------------- socket writes

int ZurSockSendMsg(int sock, const iovec* list, int cnt, uint32_t total, uint64_t startTick,
                   uint32_t node) {
  if (sock < 0 || list == nullptr || cnt > 10) return 0;
  if (cnt <= 0 || total == 0) return 1;
  iovec iov[10];
  memcpy(iov, list, sizeof(iovec) * static_cast<size_t>(cnt));
  int first = 0;
  uint32_t left = total;
  uint32_t tries = 0;
  int err = 0;
  while (left > 0 && tries < kSendTries) {
    msghdr mh{};
    mh.msg_iov = iov + first;
    mh.msg_iovlen = static_cast<size_t>(cnt - first);
    ssize_t rc = sendmsg(sock, &mh, MSG_NOSIGNAL);
    if (rc < 0) {
      err = errno;
      if (err == EINTR) continue;
      ++tries;
      continue;
    }
    auto sent = static_cast<uint32_t>(rc);
    if (sent < left) {
      printf("[ZurSockSendMsg]need_send:%u, cur_need_send:%u, total_send:%d, ret:%d, retry:%d, "
             "error(%d|%s)\n",
             total, left, static_cast<int>(total - left + sent), static_cast<int>(rc),
             static_cast<int>(tries), 0, "NONE");
    }
    left -= sent;
    // Continue from the exact byte reached.
    while (sent > 0 && first < cnt) {
      if (sent >= iov[first].iov_len) {
        sent -= static_cast<uint32_t>(iov[first].iov_len);
        ++first;
      } else {
        iov[first].iov_base = static_cast<uint8_t*>(iov[first].iov_base) + sent;
        iov[first].iov_len -= sent;
        sent = 0;
      }
    }
  }
  if (left == 0) return 1;
  uint64_t now = ZurTickGet();
  if ((now - startTick) * kZurMsPerTick > kSendLimitMs) {
    ZUR_LOG("CON", "ZurSockSendMsg", ZUR_LOG_ERROR,
            "node(%d) send TimeOut, PackLen %u. currtick:%u err%d\n", static_cast<int>(node), total,
            static_cast<uint32_t>(now), err);
  }
  errno = err;
  return 0;
}

int ZurSockSend(int sock, const void* buf, uint32_t len, uint64_t startTick, uint32_t node) {
  if (buf == nullptr) return 0;
  iovec iov{const_cast<void*>(buf), len};
  return ZurSockSendMsg(sock, &iov, 1, len, startTick, node);
}

int ZurSockRecv(int sock, void* buf, uint32_t size, int32_t* lenOut) {
  ssize_t rc = recv(sock, buf, size, 0);
  if (rc <= 0) {
    if (rc < 0) ZUR_LOG("CON", "ZurSockRecv", ZUR_LOG_ERROR, "recv error %d\n", errno);
    return 0;
  }
  if (lenOut != nullptr) *lenOut = static_cast<int32_t>(rc);
  return 1;
}

int NodeSendFrame(uint32_t node, const iovec* iov, int cnt, uint32_t total, uint32_t* pdwGen) {
  TNodeEntry* e = NodeEntryAt(node);
  if (e == nullptr) return -1;
  std::lock_guard<std::mutex> send(e->sendLock);
  int sock = e->sock.load();
  uint32_t gen = e->gen.load();
  if (e->valid.load() == 0 || sock < 0) return -1;
  if (pdwGen != nullptr) *pdwGen = gen;
  return ZurSockSendMsg(sock, iov, cnt, total, ZurTickGet(), node);
}

// Dispatch counters (diagnostics and tests).
void DispatchCounters(uint32_t* income, uint32_t* processed, uint32_t* top) {
  TDispatch& d = g_tDispatch;
  std::lock_guard<std::mutex> lock(d.lock);
  if (income != nullptr) *income = d.msgIncome;
  if (processed != nullptr) *processed = d.msgProcessed;
  if (top != nullptr) *top = d.msgWaitingTop;
}

bool DispatchRunning() { return g_tDispatch.alive.load(); }

void DispatchStatusGet(TZurDispatchStatus* out) {
  if (out == nullptr) return;
  TDispatch& d = g_tDispatch;
  std::lock_guard<std::mutex> lock(d.lock);
  out->dwCurNode = d.curNode.load();
  out->dwMaxMsgWaiting = d.maxMsgWaiting;
  out->dwMsgIncome = d.msgIncome;
  out->dwMsgProcessed = d.msgProcessed;
  out->dwMsgWaitingTop = d.msgWaitingTop;
  out->dwQueueLen = d.maxMsgWaiting;
  out->nReadFd = -1;
  out->nWriteFd = -1;
  out->qwMaxSendTicks = d.maxSendTicks.load();
}

void DispatchShowValues(uint32_t* curNode, uint32_t* maxMsgWaiting, uint64_t* maxSendTicks) {
  TDispatch& d = g_tDispatch;
  std::lock_guard<std::mutex> lock(d.lock);
  if (curNode != nullptr) *curNode = d.curNode.load();
  if (maxMsgWaiting != nullptr) *maxMsgWaiting = d.maxMsgWaiting;
  if (maxSendTicks != nullptr) *maxSendTicks = d.maxSendTicks.load();
}
