// The post daemon: waits on every listening socket, every node socket and the
// internal wake-up socket; accepts connections, reassembles incoming frames
// and delivers them to the local applications.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "node_table.h"
#include "post_internal.h"
#include "spin_internal.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zur/message.h"
#include "zur/os.h"
#include "zur/pool.h"
#include "zur/post.h"
#include "zur/zur.h"

namespace {

// At most this many reads on one node per wake, so one busy peer cannot
// starve the others.
constexpr int kReadsPerWake = 32;

// After a round that had work, the next frame of a busy peer often comes
// within microseconds: the daemon looks (poll without waiting) that long
// before it waits in poll, which saves the wake-up. Bounded; it keeps the
// wait lock meanwhile, so a wake-up is written and seen as for a waiting
// daemon.
constexpr uint64_t kAwakeLookNs = 30000;

struct TPostDaemon {
  std::atomic<int> wakeRead{-1};   // read by the daemon ("localOutSock")
  std::atomic<int> wakeWrite{-1};  // written to wake it ("localINSock")
  std::mutex waitLock;             // held while the daemon builds its set and waits
  std::mutex wakeWriteLock;        // one wake frame at a time
  std::atomic<bool> alive{false};
  ZurTaskId task = 0;
};

TPostDaemon g_tDaemon;

enum class FdKind : uint8_t { kListen, kNode, kWake };
struct FdRef {
  FdKind kind;
  uint32_t id;  // listen index or node id
};

// Ends a node after a failed read (reason 3).
void RecvFailed(uint32_t node, uint32_t gen, const char* fmt, int err) {
  char info[256];
  NodeInfoText(node, info);
  ZUR_LOG("CON", "NodeMsgRcv", ZUR_LOG_ERROR, fmt, node, info, err);
  NodeUnRegistGen(node, ZUR_DISC_RECV_FAIL, gen);
}

// Hands a complete message to its application; takes the block. A node that
// was accepted on our listening nodes reaches only the applications open to
// remote nodes.
int Deliver(CMessage* msg, uint32_t node, uint16_t nodeApp, bool accepted) {
  const char* func = "NodeMsgRcv";
  uint16_t app;
  if (msg->type == ZUR_MSGTYPE_RAW) {
    msg->dstnode = node;
    app = nodeApp;
  } else {
    msg->srcnode = node;
    msg->dstnode = 0;
    app = ZurGetAppID(msg->dstid);
  }
  if (ZurGetRcvTrc() != 0) {
    ZurMsgTrace(true, true, msg, "\nZur: message received from node %u\n", node);
  }
  if (msg->type != ZUR_MSGTYPE_RAW && msg->event == ZUR_QUIT) {
    // Only this process may stop its own applications.
    ZUR_LOG("MSG", func, ZUR_LOG_ERROR, "node %u (%s) quit event refused.\n", node,
            NodeText(node));
    ZurFreeMem(msg);
    return 0;
  }
  if (msg->type == ZUR_MSGTYPE_GSYNCACK) {
    ZurPostDeliverNodeReply(msg);
    ZurFreeMem(msg);
    return 1;
  }
  // Raw frames go to the application this process gave the node; a reply
  // (type 2) is checked by the send that waits for it.
  if (accepted && msg->type != ZUR_MSGTYPE_RAW && msg->type != ZUR_MSGTYPE_SYNCACK &&
      ZurNodeAppIsOpen(app) == 0) {
    ZUR_LOG("MSG", func, ZUR_LOG_WARN,
            "node %u (%s) frame to app%u refused, not open to remote nodes "
            "(event:%u, type:%u, did:%x, sid:%x).\n",
            node, NodeText(node), app, msg->event, msg->type, msg->dstid, msg->srcid);
    ZurFreeMem(msg);
    return 0;
  }
  if (!accepted && msg->type != ZUR_MSGTYPE_RAW && msg->type != ZUR_MSGTYPE_SYNCACK &&
      ZurNodeAppAllowed(node, app) == 0) {
    ZUR_LOG("MSG", func, ZUR_LOG_WARN,
            "node %u (%s) frame to app%u refused, not allowed for this node "
            "(event:%u, type:%u, did:%x, sid:%x).\n",
            node, NodeText(node), app, msg->event, msg->type, msg->dstid, msg->srcid);
    ZurFreeMem(msg);
    return 0;
  }
  if (app == 0 || ZurAppMailboxFd(app) == 0) {
    ZurPrintf(1, 1, "\nZur: node %u (%s) recv msg to unexist app%hu\n", node, NodeText(node), app);
    ZurFreeMem(msg);
    return 0;
  }
  int rc = ZurPostToAppMailbox(app, msg, 2000);
  if (rc == 0) return 1;
  if (rc == 1) ZUR_LOG("MSG", func, ZUR_LOG_ERROR, "dst AppID %u not exist.\n", app);
  ZurFreeMem(msg);
  return 0;
}

}  // namespace

// Reads what the node's socket has for the current frame step and delivers
// completed frames. 1 the read went well, 0 otherwise.
int NodeMsgRcv(int sock, uint32_t node) {
  TNodeMan& m = g_tNodeMan;
  TNodeEntry* e = NodeEntryAt(node);
  if (e == nullptr) {
    ZUR_LOG("CON", "NodeMsgRcv", ZUR_LOG_ERROR, "Node:%u not exist but message received.\n", node);
    ++dwGloFailPostApp;
    return 0;
  }
  int result = 0;
  for (int round = 0; round < kReadsPerWake; ++round) {
    CMessage* done = nullptr;
    uint16_t nodeApp = 0;
    bool accepted = false;
    bool more = false;
    {
      std::unique_lock<std::mutex> lock(m.tableLock);
      if (e->valid.load() == 0 || e->sock.load() != sock) {
        // Unregistered while the daemon waited (the unregistration shut the
        // socket down, which made it readable). Its descriptor is closed by
        // the unregistration, not here: the number may already be reused.
        return result;
      }
      uint32_t gen = e->gen.load();
      uint32_t want = NodeRxWant(&e->tRx);
      ssize_t got = recv(sock, NodeRxDst(&e->tRx), want, MSG_DONTWAIT);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return result;
      if (got <= 0) {
        int err = got == 0 ? 0 : errno;
        NodeRxReset(&e->tRx);
        lock.unlock();
        if (got == 0) {
          ZUR_LOG("CON", "NodeMsgRcv", ZUR_LOG_ERROR, "socket %d peer shutdown send!\n", sock);
        }
        RecvFailed(node, gen, "node:%u(%s) recv msg fail, will be deleted. SockErr=%d\n", err);
        return 0;
      }
      const char* why = "";
      RxStep step = NodeRxAdvance(&e->tRx, static_cast<uint32_t>(got), &done, &why);
      if (step == RxStep::kBadFrame || step == RxStep::kNoMem || step == RxStep::kOverBudget) {
        const uint32_t held = e->tRx.dwGot;
        NodeRxReset(&e->tRx);
        lock.unlock();
        char info[256];
        NodeInfoText(node, info);
        if (step == RxStep::kNoMem) {
          ZUR_LOG("MSG", "NodeMsgRcv", ZUR_LOG_ERROR, "node %u (%s) alloc memory failed.\n", node,
                  info);
        } else if (step == RxStep::kOverBudget) {
          ZUR_LOG("CON", "NodeMsgRcv", ZUR_LOG_WARN,
                  "node %u (%s) frame of %u bytes held, the pending frames of all nodes reach "
                  "%llu bytes, will be deleted.\n",
                  node, info, held, static_cast<unsigned long long>(NodeRxBudget()));
        } else {
          ZUR_LOG("CON", "NodeMsgRcv", ZUR_LOG_ERROR, "node %u (%s) bad frame (%s), will be deleted.\n",
                  node, info, why);
        }
        NodeUnRegistGen(node, ZUR_DISC_RECV_FAIL, gen);
        return 0;
      }
      result = 1;
      // Any byte counts as life for the heartbeat.
      e->m_bMsgEchoAck = 1;
      e->recv_msg = ZurMonoMsGet();
      if (done != nullptr) {
        ++e->msgRecv;
        nodeApp = e->wAppId;
        accepted = e->bAccepted;
      }
      more = static_cast<uint32_t>(got) == want;
    }
    if (done != nullptr) Deliver(done, node, nodeApp, accepted);
    if (!more) break;
  }
  return result;
}

// The internal socket is readable: a wake-up (destination node 0) or a frame
// to forward. 0 handled, 1 on a read failure or an absent destination node.
int NodeMsgDispatch(int sock) {
  uint8_t head[kWireHeadLen];
  auto readAll = [sock](uint8_t* p, uint32_t n) {
    while (n > 0) {
      ssize_t rc = recv(sock, p, n, 0);
      if (rc < 0 && errno == EINTR) continue;
      if (rc <= 0) return false;
      p += rc;
      n -= static_cast<uint32_t>(rc);
    }
    return true;
  };
  auto fail = []() {
    ZUR_LOG("CON", "NodeMsgDispatch", ZUR_LOG_ERROR, "%s | errcode : %d\n",
            "internal socket read fail", errno);
    // The daemon runs on without it. The pair belongs to the start-up, which
    // keeps it across restarts, so it is left open here.
    g_tDaemon.wakeRead.store(-1);
    return 1;
  };
  if (!readAll(head, kWireHeadLen)) return fail();
  CMessage msg{};
  ByteCursor cur{0, head};
  MsgHeadFromWire(&msg, &cur);
  std::vector<uint8_t> content(msg.length);
  if (msg.length > 0 && !readAll(content.data(), msg.length)) return fail();
  if (msg.dstnode == 0) return 0;
  uint32_t node = msg.dstnode;
  if (NodeEntryGet(node) == nullptr) {
    ZUR_LOG("MSG", "NodeMsgDispatch", ZUR_LOG_ERROR, "dstNode %u not exists.\n", node);
    ++dwGloFailDispNode;
    return 1;
  }
  msg.dstAliasLen = 0;  // alias bytes are not carried on the internal socket
  ByteCursor out{0, head};
  MsgHeadToWire(&msg, &out);
  iovec iov[2] = {{head, kWireHeadLen}, {content.data(), msg.length}};
  uint32_t gen = 0;
  if (NodeSendFrame(node, iov, msg.length > 0 ? 2 : 1, kWireHeadLen + msg.length, &gen) == 0) {
    NodeUnRegistGen(node, ZUR_DISC_SEND_FAIL, gen);
  }
  return 0;
}

namespace {

void DaemonStop() {
  TNodeMan& m = g_tNodeMan;
  for (TListenEntry& l : m.atListen) {
    int sock = l.sock.load();
    if (l.valid.load() != 0 && sock >= 0) UnRegListenSock(sock);
  }
  // The entries stay registered and nobody is told: the process is stopping.
  uint32_t n = NodeNumGet();
  for (uint32_t node = 1; node <= n; ++node) {
    TNodeEntry& e = m.ptNodes[node - 1];
    std::lock_guard<std::mutex> send(e.sendLock);
    std::lock_guard<std::mutex> lock(m.tableLock);
    int sock = e.sock.exchange(-1);
    if (sock >= 0) close(sock);
    NodeRxReset(&e.tRx);
  }
}

void ZurPostDaemon(void* /*param*/) {
  TPostDaemon& d = g_tDaemon;
  TNodeMan& m = g_tNodeMan;
  ZurRegTaskInfo(ZurTaskSelf(), "ZurPostDaemon");
  std::vector<pollfd> fds;
  std::vector<FdRef> refs;
  bool worked = false;  // the last round handled something
  for (;;) {
    d.waitLock.lock();
    // Checked with the wait lock held: a stop that set the flag before its
    // wake-up is seen either here or by the wait below.
    if (ZurIsQuitting()) {
      d.waitLock.unlock();
      break;
    }
    fds.clear();
    refs.clear();
    for (uint32_t i = 0; i < kListenMax; ++i) {
      const TListenEntry& l = m.atListen[i];
      int sock = l.sock.load();
      if (l.valid.load() != 0 && l.polled.load() != 0 && sock >= 0) {
        fds.push_back({sock, POLLIN, 0});
        refs.push_back({FdKind::kListen, i + 1});
      }
    }
    int wake = d.wakeRead.load();
    if (wake >= 0) {
      fds.push_back({wake, POLLIN, 0});
      refs.push_back({FdKind::kWake, 0});
    }
    uint32_t n = NodeNumGet();
    for (uint32_t node = 1; node <= n; ++node) {
      const TNodeEntry& e = m.ptNodes[node - 1];
      int sock = e.sock.load();
      if (e.valid.load() != 0 && e.polled.load() != 0 && sock >= 0) {
        fds.push_back({sock, POLLIN, 0});
        refs.push_back({FdKind::kNode, node});
      }
    }
    // Without a time-out when there is something to wait on; poll has no
    // limit on descriptor numbers.
    int rc = 0;
    if (worked && !fds.empty() && zurspin::Worthwhile()) {
      const uint64_t end = zurspin::NowNs() + kAwakeLookNs;
      do {
        rc = poll(fds.data(), fds.size(), 0);
        if (rc != 0) break;
        for (int i = 0; i < 64; ++i) zurspin::CpuRelax();
      } while (zurspin::NowNs() < end);
    }
    if (rc == 0) rc = poll(fds.data(), fds.size(), fds.empty() ? 100 : -1);
    d.waitLock.unlock();
    worked = rc > 0;
    if (rc <= 0) {
      if (rc < 0 && errno != EINTR) poll(nullptr, 0, 100);
      continue;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      short ev = fds[i].revents;
      if (ev == 0 || (ev & POLLNVAL) != 0) continue;
      switch (refs[i].kind) {
        case FdKind::kListen: NodeAcceptOne(refs[i].id); break;
        case FdKind::kNode: NodeMsgRcv(fds[i].fd, refs[i].id); break;
        case FdKind::kWake: NodeMsgDispatch(fds[i].fd); break;
      }
    }
  }
  DaemonStop();
  d.alive.store(false);
  ZurTaskListDel(ZurTaskSelf());
}

}  // namespace

int PostDaemonStart(int wakeRead, int wakeWrite) {
  TPostDaemon& d = g_tDaemon;
  if (d.alive.load() || NodeNumGet() == 0) return 0;
  d.wakeRead.store(wakeRead);
  d.wakeWrite.store(wakeWrite);
  d.alive.store(true);
  d.task = ZurTaskCreate(&ZurPostDaemon, "ZurPostDaemon", 70, 819200, nullptr, 0, nullptr);
  if (d.task == 0) {
    d.alive.store(false);
    return 0;
  }
  ZurTaskListAdd(d.task, d.task, "ZurPostDaemon");
  return 1;
}

bool PostDaemonRunning() { return g_tDaemon.alive.load(); }

void PostDaemonWake() {
  TPostDaemon& d = g_tDaemon;
  if (!d.alive.load()) return;
  if (d.waitLock.try_lock()) {
    // Not waiting: the daemon builds its set again before it waits.
    d.waitLock.unlock();
    return;
  }
  int sock = d.wakeWrite.load();
  if (sock < 0) return;
  static const uint8_t kZero[kWireHeadLen] = {};
  std::lock_guard<std::mutex> lock(d.wakeWriteLock);
  uint32_t off = 0;
  // The first piece without waiting: a full socket already holds wake-ups.
  ssize_t rc = send(sock, kZero, kWireHeadLen, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (rc <= 0) return;
  off = static_cast<uint32_t>(rc);
  // A started frame is always completed, so the reader stays in step.
  int tries = 0;
  while (off < kWireHeadLen && tries < 3) {
    rc = send(sock, kZero + off, kWireHeadLen - off, MSG_NOSIGNAL);
    if (rc < 0) {
      if (errno != EINTR) ++tries;
      continue;
    }
    off += static_cast<uint32_t>(rc);
  }
}
