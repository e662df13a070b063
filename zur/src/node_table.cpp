// The node table: registration, unregistration, disconnect notifications,
// heartbeat parameters and the queries on a node.

#include "node_table.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "zur/app.h"
#include "zur/log.h"
#include "zur/message.h"
#include "zur/os.h"
#include "zur/pool.h"
#include "zur/post.h"

TNodeMan g_tNodeMan;

namespace {

constexpr uint16_t kMaxAppId = 4096;
constexpr uint16_t kFreeInsId = 0xFFFB;

bool AppIdOk(uint16_t app) { return app >= 1 && app <= kMaxAppId; }

void ResetDiscList(TNodeEntry* e) {
  for (uint32_t i = 0; i < kNodeMaxDiscCb; ++i) {
    e->awDiscApp[i] = 0;
    e->awDiscIns[i] = kFreeInsId;
  }
  e->byDiscNum = 0;
}

void SockText(int sock, bool local, char* out) {
  sockaddr_storage ss{};
  socklen_t len = sizeof(ss);
  int rc = local ? getsockname(sock, reinterpret_cast<sockaddr*>(&ss), &len)
                 : getpeername(sock, reinterpret_cast<sockaddr*>(&ss), &len);
  if (rc != 0) {
    snprintf(out, ZUR_NODE_ADDR_TEXT, "get failed(%d)", errno);
    return;
  }
  char buf[ZUR_NODE_ADDR_TEXT];
  if (ZurNetAddrToStr(&ss, buf, sizeof(buf)) != 0) buf[0] = '\0';
  memcpy(out, buf, ZUR_NODE_ADDR_TEXT);
}

// Posts ZUR_DISCONNECT (content: the node id, host order) to one pair.
void NodeDiscCallBack(uint32_t node, uint16_t app, uint16_t ins, uint32_t srcId) {
  if (node < 1 || node > g_tNodeMan.dwNodeNum || !AppIdOk(app)) return;
  ZUR_LOG("CON", "NodeDiscCallBack", ZUR_LOG_INFOR,
          "post ZUR_DISCONNECT message to apps: %u,%u for node: %u\n", app, ins, node);
  uint32_t content = node;
  (void)ZurPost(ZurMakeIID(app, ins), ZUR_DISCONNECT, &content, sizeof(content), 0, srcId, 0,
                2000);
}

}  // namespace

// ---------------------------------------------------------------- lookups

TNodeEntry* NodeEntryAt(uint32_t node) {
  if (node < 1 || node > g_tNodeMan.dwNodeNum.load(std::memory_order_acquire)) return nullptr;
  return &g_tNodeMan.ptNodes[node - 1];
}

TNodeEntry* NodeEntryGet(uint32_t node) {
  TNodeEntry* e = NodeEntryAt(node);
  if (e == nullptr || e->valid.load(std::memory_order_acquire) == 0) return nullptr;
  return e;
}

uint32_t NodeNumGet() { return g_tNodeMan.dwNodeNum.load(std::memory_order_acquire); }

uint16_t NodeDefaultRawAppGet() { return g_tNodeMan.wDefaultRawApp.load(); }

// ---------------------------------------------------------------- open applications

namespace {

std::atomic<bool> g_abOpenApp[kMaxAppId + 1];

int SetAppOpen(uint16_t app, bool open) {
  if (!AppIdOk(app)) return 0;
  g_abOpenApp[app].store(open);
  return 1;
}

}  // namespace

int ZurNodeOpenApp(uint16_t app) {
  const int rc = SetAppOpen(app, true);
  if (rc != 0) ZUR_LOG("CON", "ZurNodeOpenApp", ZUR_LOG_INFOR, "app%u open to remote nodes\n", app);
  return rc;
}

int ZurNodeCloseApp(uint16_t app) { return SetAppOpen(app, false); }

int ZurNodeAppIsOpen(uint16_t app) { return AppIdOk(app) && g_abOpenApp[app].load() ? 1 : 0; }

// ---------------------------------------------------------------- limited nodes

namespace {

// The list of the calling thread's CZurNodeLimitScope; Regist applies it to
// the nodes that thread connects.
struct TConnectLimit {
  bool active = false;
  uint8_t count = 0;
  uint16_t apps[kZurNodeAllowMax] = {};
};
thread_local TConnectLimit t_tConnectLimit;

bool AllowListOk(const uint16_t* apps, uint32_t count) {
  if (count > kZurNodeAllowMax || (count > 0 && apps == nullptr)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!AppIdOk(apps[i])) return false;
  }
  return true;
}

// Under the table lock.
void SetAllowList(TNodeEntry* e, bool limited, const uint16_t* apps, uint32_t count) {
  e->byAllowNum = static_cast<uint8_t>(count);
  for (uint32_t i = 0; i < count; ++i) e->awAllowApp[i] = apps[i];
  e->bLimited.store(limited);
}

}  // namespace

CZurNodeLimitScope::CZurNodeLimitScope(const uint16_t* apps, uint32_t count) {
  TConnectLimit& l = t_tConnectLimit;
  l = TConnectLimit{};
  if (!AllowListOk(apps, count) || count == 0) {
    // A bad list limits to nothing reachable rather than to everything.
    ZUR_LOG("CON", "CZurNodeLimitScope", ZUR_LOG_WARN, "bad list of %u applications, nothing reachable\n", count);
    l.active = true;
    return;
  }
  l.active = true;
  l.count = static_cast<uint8_t>(count);
  for (uint32_t i = 0; i < count; ++i) l.apps[i] = apps[i];
}

CZurNodeLimitScope::~CZurNodeLimitScope() { t_tConnectLimit = TConnectLimit{}; }

int ZurNodeLimitApps(uint32_t node, const uint16_t* apps, uint32_t count) {
  if (!AllowListOk(apps, count)) return 0;
  TNodeEntry* e = NodeEntryGet(node);
  if (e == nullptr) return 0;
  std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
  if (e->valid.load() == 0 || e->bAccepted) return 0;
  SetAllowList(e, count > 0, apps, count);
  ZUR_LOG("CON", "ZurNodeLimitApps", ZUR_LOG_INFOR, "node %u limited to %u applications\n", node, count);
  return 1;
}

int ZurNodeAppAllowed(uint32_t node, uint16_t app) {
  TNodeEntry* e = NodeEntryGet(node);
  if (e == nullptr) return 0;
  if (!e->bLimited.load()) return 1;
  std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
  for (uint8_t i = 0; i < e->byAllowNum; ++i) {
    if (e->awAllowApp[i] == app) return 1;
  }
  return 0;
}

const char* NodeText(uint32_t node) {
  TNodeEntry* e = NodeEntryGet(node);
  if (e == nullptr) return "unknown nodeid";
  if (e->achPeerText[0] != '\0') return e->achPeerText;
  thread_local char text[ZUR_NODE_ADDR_TEXT];
  ZurNetAddrToStr(&e->tPeer, text, sizeof(text));
  return text;
}

void NodeInfoText(uint32_t node, char (&buf)[256]) {
  if (ZurNodeInfoGet(node, sizeof(buf), buf) == 0) buf[0] = '\0';
}

int NodeSockGet(uint32_t node, int32_t* pnSock) {
  TNodeEntry* e = NodeEntryGet(node);
  if (e == nullptr || pnSock == nullptr) return 0;
  *pnSock = e->sock.load();
  return 1;
}

void NodeCountDisconnect(uint8_t reason) {
  TNodeMan& m = g_tNodeMan;
  TNodeManStats& s = m.stats;
  ++s.wDiscTotal;
  switch (reason) {
    case ZUR_DISC_HEARTBEAT: ++s.wDiscEcho; break;
    case ZUR_DISC_SEND_FAIL: ++s.wDiscSend; break;
    case ZUR_DISC_RECV_FAIL: ++s.wDiscRecv; break;
    case ZUR_DISC_APP: ++s.wDiscApp; break;
    default: break;
  }
}

// ---------------------------------------------------------------- addresses

int ZurNetAddrToStr(const TZurNetAddr* addr, char* buf, uint32_t size) {
  if (addr == nullptr || buf == nullptr || size <= 16) return 1;
  memset(buf, 0, size);
  if (addr->ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    const auto* b = reinterpret_cast<const unsigned char*>(&in->sin_addr.s_addr);
    snprintf(buf, size, "%hhu.%hhu.%hhu.%hhu@%hu", b[0], b[1], b[2], b[3], ntohs(in->sin_port));
  } else if (addr->ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
    char text[INET6_ADDRSTRLEN];
    if (inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof(text)) == nullptr) {
      snprintf(buf, size, "ntopv6f");
    } else {
      snprintf(buf, size, "%s@%hu", text, ntohs(in6->sin6_port));
    }
  } else {
    snprintf(buf, size, "UNSPEC");
  }
  return 0;
}

// ---------------------------------------------------------------- start-up

int NodePoolInit(uint32_t nodeNum, uint32_t queueSize) {
  TNodeMan& m = g_tNodeMan;
  if (m.ptNodes != nullptr) return 1;  // a second call keeps the table
  if (nodeNum < 1 || nodeNum > kNodeNumMax || queueSize < 1 || queueSize > kNodeNumMax) {
    ZUR_LOG("HINT", "NodePoolInit", ZUR_LOG_ERROR, "node mem alloc fail, node num[%d]\n",
            static_cast<int>(nodeNum));
    return 0;
  }
  auto* nodes = new (std::nothrow) TNodeEntry[nodeNum];
  if (nodes == nullptr) {
    ZUR_LOG("HINT", "NodePoolInit", ZUR_LOG_ERROR, "node mem alloc fail, node num[%d]\n",
            static_cast<int>(nodeNum));
    return 0;
  }
  for (uint32_t i = 0; i < nodeNum; ++i) {
    ResetDiscList(&nodes[i]);
    nodes[i].checkEnabled = 1;
  }
  for (TListenEntry& l : m.atListen) {
    l.valid = 0;
    l.polled = 0;
    l.sock = -1;
  }
  m.ptNodes = nodes;
  m.dwDispQueue = queueSize;
  m.dwNodeNum.store(nodeNum, std::memory_order_release);
  return 1;
}

// ---------------------------------------------------------------- registration

int Regist(int sock, uint32_t* pdwNode, uint16_t hb, uint8_t hbNum, uint16_t appId,
           TZurNetAddr peer, bool accepted) {
  TNodeMan& m = g_tNodeMan;
  uint32_t n = NodeNumGet();
  if (sock < 0 || pdwNode == nullptr || n == 0) return 0;
  char localText[ZUR_NODE_ADDR_TEXT];
  char peerText[ZUR_NODE_ADDR_TEXT];
  SockText(sock, true, localText);
  SockText(sock, false, peerText);

  std::unique_lock<std::mutex> lock(m.tableLock);
  uint32_t cand = m.dwLastNode;
  TNodeEntry* e = nullptr;
  for (uint32_t tries = 0; tries < n; ++tries) {
    cand = (cand + 1) % (n + 1);
    if (cand == 0) cand = 1;
    if (m.ptNodes[cand - 1].valid.load() == 0) {
      e = &m.ptNodes[cand - 1];
      break;
    }
  }
  if (e == nullptr) {
    m.dwLastNode = cand;
    return 0;
  }
  e->informing = 0;
  e->tPeer = peer;
  memcpy(e->achPeerText, peerText, ZUR_NODE_ADDR_TEXT);
  memcpy(e->achLocalText, localText, ZUR_NODE_ADDR_TEXT);
  e->msgRecv = 0;
  e->msgSend = 0;
  e->wHbInterval = appId == 0 ? hb : 0;
  e->wHbTick = 0;
  e->checkEnabled = 1;
  e->m_bMsgEchoAck = 1;
  e->byHbNum = hbNum;
  e->m_byDisconnHBsused = 0;
  e->wAppId = appId;
  e->bAccepted = accepted;
  if (!accepted && t_tConnectLimit.active) {
    SetAllowList(e, true, t_tConnectLimit.apps, t_tConnectLimit.count);
  } else {
    SetAllowList(e, false, nullptr, 0);
  }
  e->recv_hb = 0;
  e->recv_hb_ack = 0;
  e->send_hb_start = ZurMonoMsGet();
  e->send_hb = 0;
  e->recv_msg = 0;
  // The entry was unregistered in the middle of a frame.
  bool corrupted = NodeRxBusy(&e->tRx);
  if (corrupted) NodeRxReset(&e->tRx);
  e->sock.store(sock);
  e->gen.fetch_add(1);
  if (e->gen.load() == 0) e->gen.store(1);
  e->polled.store(1);
  e->valid.store(1, std::memory_order_release);
  m.dwLastNode = cand;
  *pdwNode = cand;
  lock.unlock();
  if (corrupted) ZUR_LOG("CON", "Regist", ZUR_LOG_ERROR, "%s", "Found an corrupted node!\n");
  return 1;
}

int NodeUnRegist(uint32_t node, uint8_t reason) { return NodeUnRegistGen(node, reason, 0); }

int NodeUnRegistGen(uint32_t node, uint8_t reason, uint32_t gen) {
  TNodeMan& m = g_tNodeMan;
  uint32_t n = NodeNumGet();
  if (node < 1 || node > n) {
    ZUR_LOG("CON", "NodeUnRegist", ZUR_LOG_ERROR, "node:%u, max:%u\n", node, n);
    return 0;
  }
  ZUR_LOG("CON", "NodeUnRegist", ZUR_LOG_INFOR, "node(%u) discon.reason is %u\n", node, reason);
  TNodeEntry* e = &m.ptNodes[node - 1];
  std::unique_lock<std::mutex> lock(m.tableLock);
  if (gen != 0 && e->gen.load() != gen) return 0;  // that connection is already gone
  if (e->valid.load() == 0 || e->informing != 0) {
    // Free, or another unregistration of this node is informing right now.
    int valid = static_cast<int>(e->valid.load());
    lock.unlock();
    ZUR_LOG("CON", "NodeUnRegist", ZUR_LOG_ERROR, "node:%u invalid(%d)\n", node, valid);
    return 0;
  }
  if (e->byDiscNum > 0) {
    uint16_t apps[kNodeMaxDiscCb];
    uint16_t inss[kNodeMaxDiscCb];
    uint8_t count = e->byDiscNum;
    memcpy(apps, e->awDiscApp, sizeof(apps));
    memcpy(inss, e->awDiscIns, sizeof(inss));
    e->informing = 1;
    lock.unlock();
    for (uint8_t i = 0; i < count; ++i) NodeDiscCallBack(node, apps[i], inss[i], 0);
    lock.lock();
    e->informing = 0;
  }
  int sock = e->sock.exchange(-1);
  // The post daemon must not read it any more, and a writer blocked on it
  // must give up now; the descriptor itself is closed under the send lock.
  if (sock >= 0) shutdown(sock, SHUT_RDWR);
  NodeCountDisconnect(reason);
  e->valid.store(0);
  e->polled.store(0);
  ResetDiscList(e);
  e->wHbInterval = 1;
  e->wHbTick = 0;
  e->byHbNum = 3;
  e->m_byDisconnHBsused = 0;
  e->m_bMsgEchoAck = 0;
  e->recv_hb = e->recv_hb_ack = e->send_hb_start = e->send_hb = e->recv_msg = 0;
  // A half-received frame goes with its connection: its bytes are not kept
  // against the pending budget until the entry is used again.
  NodeRxReset(&e->tRx);
  lock.unlock();
  if (sock >= 0) {
    std::lock_guard<std::mutex> send(e->sendLock);
    close(sock);
  }
  PostDaemonWake();
  return 1;
}

// ---------------------------------------------------------------- disconnecting

int ZurDisconnectTcpNode(uint32_t node) {
  uint32_t n = NodeNumGet();
  if (node < 1 || node > n) {
    ZUR_LOG("CON", "ZurDisconnectTcpNode", ZUR_LOG_ERROR, "invalid node:%u, max:%u\n", node, n);
    return 0;
  }
  char info[256];
  NodeInfoText(node, info);
  ZUR_LOG("CON", "ZurDisconnectTcpNode", ZUR_LOG_INFOR, "node:%u(%s)\n", node, info);
  return NodeUnRegist(node, ZUR_DISC_APP);
}

int ZurDisconnectAllTcpNode() {
  TNodeMan& m = g_tNodeMan;
  ZUR_LOG("CON", "ZurDisconnectAllTcpNode", ZUR_LOG_INFOR, "%s", "is called\n");
  int ok = 1;
  for (uint32_t i = 0; i < kListenMax; ++i) {
    TListenEntry& l = m.atListen[i];
    if (l.valid.load() == 0) continue;
    int sock = l.sock.load();
    if (UnRegListenSock(sock) == 0) {
      ZUR_LOG("CON", "ZurDisconnectAllTcpNode", ZUR_LOG_ERROR, "unreg index(%u) (%s) failed!\n",
              i + 1, l.achText);
      ok = 0;
    }
  }
  uint32_t n = NodeNumGet();
  for (uint32_t node = 1; node <= n; ++node) {
    if (m.ptNodes[node - 1].valid.load() == 0) continue;
    ZUR_LOG("CON", "ZurDisconnectAllTcpNode", ZUR_LOG_INFOR, "close node(%u)\n", node);
    if (NodeUnRegist(node, ZUR_DISC_APP) == 0) {
      ZUR_LOG("CON", "ZurDisconnectAllTcpNode", ZUR_LOG_ERROR, "node:%u(%s) disconnect failed!\n",
              node, NodeText(node));
      ok = 0;
    }
  }
  PostDaemonWake();
  return ok;
}

// ---------------------------------------------------------------- notifications

int ZurNodeDiscCBReg(uint32_t node, uint16_t app, uint16_t ins) {
  TNodeMan& m = g_tNodeMan;
  uint32_t n = NodeNumGet();
  ZUR_LOG("CON", "ZurNodeDiscCBReg", ZUR_LOG_INFOR, "node:%u, appid:%u, insid:%u\n", node, app,
          ins);
  if (node < 1 || node > n) {
    ZUR_LOG("CON", "ZurNodeDiscCBReg", ZUR_LOG_ERROR, "invalid node : %u, max : %u\n", node, n);
    return 8;
  }
  if (!AppIdOk(app)) {
    ZUR_LOG("CON", "ZurNodeDiscCBReg", ZUR_LOG_ERROR, "invalid appid : %u, max : %u\n", app,
            kMaxAppId);
    return 8;
  }
  TNodeEntry* e = &m.ptNodes[node - 1];
  std::unique_lock<std::mutex> lock(m.tableLock);
  uint32_t valid = e->valid.load();
  uint32_t informing = e->informing;
  if (valid != 0 && informing == 0) {
    ResetDiscList(e);
    e->awDiscApp[0] = app;
    e->awDiscIns[0] = ins;
    e->byDiscNum = 1;
    return 0;
  }
  lock.unlock();
  NodeDiscCallBack(node, app, ins, kFreeInsId);
  ZUR_LOG("CON", "ZurNodeDiscCBReg", ZUR_LOG_ERROR, "invalid node : %u(v:%d, f:%d) inform(%u, %u)\n",
          node, static_cast<int>(valid), static_cast<int>(informing), app, ins);
  return 7;
}

int ZurNodeDiscCBRegQ(uint32_t node, uint16_t app, uint16_t ins) {
  TNodeMan& m = g_tNodeMan;
  uint32_t n = NodeNumGet();
  ZUR_LOG("CON", "ZurNodeDiscCBRegQ", ZUR_LOG_INFOR, "node:%u, appid:%u, instid:%u\n", node, app,
          ins);
  if (node < 1 || node > n) {
    ZUR_LOG("CON", "ZurNodeDiscCBRegQ", ZUR_LOG_ERROR, "invalid node %u, max:%u\n", node, n);
    return 8;
  }
  if (!AppIdOk(app)) {
    ZUR_LOG("CON", "ZurNodeDiscCBRegQ", ZUR_LOG_ERROR, "invalid appid:%u, max:%u\n", app,
            kMaxAppId);
    return 8;
  }
  TNodeEntry* e = &m.ptNodes[node - 1];
  std::unique_lock<std::mutex> lock(m.tableLock);
  if (e->byDiscNum > 30) {
    lock.unlock();
    ZUR_LOG("CON", "ZurNodeDiscCBRegQ", ZUR_LOG_ERROR, "%s",
            "Callback instance number has reached maximum.\n");
    return 1;
  }
  for (uint8_t i = 0; i < e->byDiscNum; ++i) {
    if (e->awDiscApp[i] == app && e->awDiscIns[i] == ins) {
      lock.unlock();
      ZUR_LOG("CON", "ZurNodeDiscCBRegQ", ZUR_LOG_ERROR,
              "curr inst(%u:%u) has already been registered.\n", app, ins);
      return 1;
    }
  }
  uint32_t valid = e->valid.load();
  uint32_t informing = e->informing;
  if (valid != 0 && informing == 0) {
    e->awDiscApp[e->byDiscNum] = app;
    e->awDiscIns[e->byDiscNum] = ins;
    ++e->byDiscNum;
    return 0;
  }
  lock.unlock();
  NodeDiscCallBack(node, app, ins, kFreeInsId);
  ZUR_LOG("CON", "ZurNodeDiscCBRegQ", ZUR_LOG_ERROR,
          "invalid node : %u(v:%d, f:%d) inform(%u, %u)\n", node, static_cast<int>(valid),
          static_cast<int>(informing), app, ins);
  return 7;
}

int ZurNodeDelDiscCB(uint32_t node, uint16_t app, uint16_t ins) {
  TNodeMan& m = g_tNodeMan;
  uint32_t n = NodeNumGet();
  ZUR_LOG("CON", "ZurNodeDelDiscCB", ZUR_LOG_INFOR, "node:%u, appid:%u, insid:%u\n", node, app,
          ins);
  if (node < 1 || node > n) {
    ZUR_LOG("CON", "ZurNodeDelDiscCB", ZUR_LOG_ERROR, "invalid node : %u, max : %u\n", node, n);
    return 8;
  }
  if (!AppIdOk(app)) {
    ZUR_LOG("CON", "ZurNodeDelDiscCB", ZUR_LOG_ERROR, "invalid appid : %u, max : %u\n", app,
            kMaxAppId);
    return 8;
  }
  TNodeEntry* e = &m.ptNodes[node - 1];
  std::unique_lock<std::mutex> lock(m.tableLock);
  for (uint8_t i = 0; i < e->byDiscNum; ++i) {
    if (e->awDiscApp[i] != app || e->awDiscIns[i] != ins) continue;
    for (uint8_t j = i; j + 1 < e->byDiscNum; ++j) {
      e->awDiscApp[j] = e->awDiscApp[j + 1];
      e->awDiscIns[j] = e->awDiscIns[j + 1];
    }
    --e->byDiscNum;
    e->awDiscApp[e->byDiscNum] = 0;
    e->awDiscIns[e->byDiscNum] = kFreeInsId;
    return 0;
  }
  lock.unlock();
  ZUR_LOG("CON", "ZurNodeDelDiscCB", ZUR_LOG_ERROR,
          "invalid node : %u, appid:%u, instid:%u, notfound\n", node, app, ins);
  return 1;
}

// ---------------------------------------------------------------- parameters

int ZurSetHBParam(uint32_t node, uint16_t hb, uint8_t num) {
  int result = 0;
  TNodeEntry* e = NodeEntryAt(node);
  if (e != nullptr) {
    {
      std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
      if (e->valid.load() != 0) {
        e->wHbInterval = hb;
        e->byHbNum = num;
        e->wHbTick = 0;
        e->m_byDisconnHBsused = 0;
        result = 1;
      }
    }
    if (result == 0) ZUR_LOG("CON", "NodeSetHBParam", ZUR_LOG_ERROR, "invalid node : %u\n", node);
  }
  ZUR_LOG("CON", "ZurSetHBParam", ZUR_LOG_INFOR, "node:%u, hb:%u, num:%u => %d\n", node, hb, num,
          result);
  return result;
}

namespace {
void NodeCheckSet(uint32_t node, uint32_t on, const char* func) {
  uint32_t n = NodeNumGet();
  if (node < 1 || node > n) {
    ZUR_LOG(on ? "CON" : "HINT", func, ZUR_LOG_ERROR, "invalid node:%u, max:%u\n", node, n);
    return;
  }
  ZUR_LOG(on ? "CON" : "HINT", func, ZUR_LOG_INFOR, "node:%u\n", node);
  TNodeEntry* e = &g_tNodeMan.ptNodes[node - 1];
  std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
  if (e->valid.load() != 0) e->checkEnabled = on;
}
}  // namespace

void ZurEnableNodeCheck(uint32_t node) {
  ZUR_LOG("CON", "ZurEnableNodeCheck", ZUR_LOG_INFOR, "node:%u\n", node);
  if (NodeEntryAt(node) == nullptr) {
    ZUR_LOG("CON", "ZurEnableNodeCheck", ZUR_LOG_ERROR, "node %u invalid.\n", node);
    return;
  }
  NodeCheckSet(node, 1, "NodeCheckEnable");
}

void ZurDisableNodeCheck(uint32_t node) {
  ZUR_LOG("HINT", "ZurDisableNodeCheck", ZUR_LOG_INFOR, "node:%u\n", node);
  if (NodeEntryAt(node) == nullptr) {
    ZUR_LOG("HINT", "ZurDisableNodeCheck", ZUR_LOG_ERROR, "node %u invalid.\n", node);
    return;
  }
  NodeCheckSet(node, 0, "NodeCheckDisable");
}

int ZurIsNodeCheckEnable(uint32_t node) {
  TNodeEntry* e = NodeEntryAt(node);
  if (e == nullptr) {
    ZurPrintf(1, 0, "Zur: Node ID %d invalid.\n", static_cast<int>(node));
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
  return e->valid.load() != 0 ? static_cast<int>(e->checkEnabled) : 0;
}

int ZurSetNodeAppId(int32_t node, uint16_t app) {
  if (!AppIdOk(app)) return 0;
  if (node == 0) {
    g_tNodeMan.wDefaultRawApp.store(app);
    return 1;
  }
  if (node < 0) return 0;
  TNodeEntry* e = NodeEntryAt(static_cast<uint32_t>(node));
  if (e == nullptr) return 0;
  std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
  if (e->valid.load() == 0) return 0;
  e->wAppId = app;
  return 1;
}

int ZurIsValidTcpNode(uint32_t node) {
  TNodeEntry* e = NodeEntryAt(node);
  return e != nullptr ? static_cast<int>(e->valid.load()) : 0;
}

int NodePollStop(uint32_t node) {
  TNodeEntry* e = NodeEntryAt(node);
  if (e == nullptr) return 0;
  {
    std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
    if (e->valid.load() != 0) e->polled.store(0);
  }
  PostDaemonWake();
  return 1;
}

// ---------------------------------------------------------------- queries

int ZurNodeInfoGet(uint32_t node, int32_t size, char* buf) {
  if (buf == nullptr || size < 256) return 0;
  TNodeEntry* e = NodeEntryGet(node);
  if (e == nullptr) {
    snprintf(buf, 256, "invalid nodeid:%u", node);
    return 1;
  }
  snprintf(buf, 256, "nodeInfo(id:%u, fd:%d, %.*s<=>%.*s)", node, e->sock.load(), 77,
           e->achLocalText, 77, e->achPeerText);
  return 1;
}

int ZurGetNodeAddrInfo(uint32_t node, TZurNetAddr* local, bool wantLocal, TZurNetAddr* peer,
                       bool wantPeer) {
  TNodeEntry* e = NodeEntryAt(node);
  if (e == nullptr || (wantLocal && local == nullptr) || (wantPeer && peer == nullptr)) return 1;
  if (!wantLocal && !wantPeer) return 0;
  int failed = 0;  // 1 getsockname, 2 getpeername
  int err = 0;
  {
    std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
    int sock = e->sock.load();
    if (e->valid.load() == 0 || sock < 0) return 1;
    socklen_t len = sizeof(TZurNetAddr);
    if (wantLocal && getsockname(sock, reinterpret_cast<sockaddr*>(local), &len) != 0) {
      failed = 1;
      err = errno;
    }
    len = sizeof(TZurNetAddr);
    if (failed == 0 && wantPeer &&
        getpeername(sock, reinterpret_cast<sockaddr*>(peer), &len) != 0) {
      failed = 2;
      err = errno;
    }
  }
  if (failed == 0) return 0;
  if (failed == 1) {
    ZUR_LOG("CON", "ZurGetNodeAddrInfo", ZUR_LOG_ERROR, "node :%u getsockname error : %d, %d\n",
            node, -1, err);
  } else {
    ZUR_LOG("CON", "ZurGetNodeAddrInfo", ZUR_LOG_ERROR, "node :%u getpeername error : %d, %d\n",
            node, -1, err);
  }
  return 1;
}

int ZurGetNodeLocalAddr(uint32_t node, TZurNetAddr* local) {
  return ZurGetNodeAddrInfo(node, local, true, nullptr, false);
}

int ZurGetNodePeerAddr(uint32_t node, TZurNetAddr* peer) {
  return ZurGetNodeAddrInfo(node, nullptr, false, peer, true);
}

int ZurGetNodeAddrPair(uint32_t node, TZurNetAddrPair* pair) {
  if (pair == nullptr) return 1;
  return ZurGetNodeAddrInfo(node, &pair->tLocal, true, &pair->tPeer, true);
}

namespace {
uint32_t Ipv4Of(const TZurNetAddr& a) {
  if (a.ss_family != AF_INET) return 0;
  return reinterpret_cast<const sockaddr_in*>(&a)->sin_addr.s_addr;
}
uint16_t PortOf(const TZurNetAddr& a) {
  return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
}
}  // namespace

uint32_t ZurNodeIpGet(uint32_t node) {
  TZurNetAddr a{};
  if (ZurGetNodePeerAddr(node, &a) != 0) return 0;
  return Ipv4Of(a);
}

uint32_t ZurNodeLocalIpGet(uint32_t node) {
  TZurNetAddr a{};
  if (ZurGetNodeLocalAddr(node, &a) != 0) return 0;
  return Ipv4Of(a);
}

int ZurGetNodeAddr(uint32_t node, TZurNodeAddr* out) {
  if (out == nullptr) return 0;
  TZurNetAddrPair pair{};
  if (ZurGetNodeAddrPair(node, &pair) != 0) return 0;
  if (pair.tLocal.ss_family != AF_INET || pair.tPeer.ss_family != AF_INET) return 0;
  out->dwLocalIp = Ipv4Of(pair.tLocal);
  out->dwPeerIp = Ipv4Of(pair.tPeer);
  out->wLocalPort = PortOf(pair.tLocal);
  out->wPeerPort = PortOf(pair.tPeer);
  return 1;
}
