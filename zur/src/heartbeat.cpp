// The node manager ZurNodeMan (application 122): the heartbeat scan once a
// second, heartbeat probes and replies, the node ping and the drop check.

#include <cstdio>
#include <ctime>
#include <mutex>

#include "node_table.h"
#include "zur/app.h"
#include "zur/clock.h"
#include "zur/dump.h"
#include "zur/log.h"
#include "zur/message.h"
#include "zur/os.h"
#include "zur/post.h"
#include "zur/version.h"

namespace {

constexpr uint16_t kNodeManAppId = 122;
// The upper half is the app id (122 = 0x7A), the lower half the instance number 1. Probe uses this
// IID as both sender and receiver, so only the node argument picks the peer.
constexpr uint32_t kNodeManIid = ZurMakeIID(kNodeManAppId, 1);  // 0x7A0001
constexpr uint32_t kScanTimer = 1;
constexpr uint32_t kScanMs = 1000;
constexpr uint32_t kBannerTicks = 3600;
constexpr uint32_t kAppIds = 4096;

enum : uint32_t { kStateIdle = 0, kStateRunning = 1 };

// Power-on arms the timer, and each timer message runs Scan, arms the timer again and looks for
// drops. Scan sends ZUR_NETBRAECHO to a peer's manager, whose OnEcho answers with
// ZUR_NETBRAECHOACK; OnEchoAck then sets the flag that Scan reads when the next heartbeat period
// ends. The node entries are read and changed under g_tNodeMan.tableLock.
class CNodeManInstance : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override;

 private:
  void OnPowerOn();
  void OnTick();
  void OnEcho(uint32_t node);
  void OnEchoAck(uint32_t node);
  void CheckDrop();

  uint32_t tick_count_ = 0;
  uint64_t drop_start_tick_ = 0;
  uint64_t drop_period_ = 0;
  uint32_t drop_seen_[kAppIds] = {};
};

using CNodeManApp = zTemplate<CNodeManInstance, 1, CAppNoData, 0>;
// Never destroyed: its task may still run while the process exits.
CNodeManApp& g_cNodeManApp = *new CNodeManApp;

void CNodeManInstance::InstanceEntry(CMessage* msg) {
  // Messages other than ZUR_POWERON are dropped while idle, so no handler runs before OnPowerOn
  // has set the drop window.
  if (CurState() == kStateIdle) {
    if (msg->event == ZUR_POWERON) OnPowerOn();
    return;
  }
  // Tested before the events, because in a timer message the event field holds the timer number.
  if (msg->type == ZUR_MSGTYPE_TIMERACK) {
    if (msg->event == kScanTimer) OnTick();
    return;
  }
  uint32_t node = msg->srcnode;
  switch (msg->event) {
    case ZUR_NETBRAECHO: OnEcho(node); break;
    case ZUR_NETBRAECHOACK: OnEchoAck(node); break;
    case ZUR_NETSTATEST:  // a lost answer is the asker's "no reply"
      (void)post(kNodeManIid, ZUR_NETSTATESTACK, nullptr, 0, node);
      break;
    case ZUR_NETSTATESTACK: {
      char info[256];
      NodeInfoText(node, info);
      ZurPrintf(1, 0, "Zur: received ping ack message from %s\n", info);
      break;
    }
    default: break;
  }
}

void CNodeManInstance::OnPowerOn() {
  tick_count_ = 0;
  drop_start_tick_ = ZurTickGet();
  drop_period_ = 5 * ZurClkRateGet();
  for (uint32_t& seen : drop_seen_) seen = 0;
  SetTimer(kScanTimer, kScanMs);
  NextState(kStateRunning);
  ScanInit(&g_tNodeMan);
}

void CNodeManInstance::OnTick() {
  // Raised before the test, so ticks 1 to 3600 pass and tick 3601 prints the banner and counts
  // again from 0.
  if (++tick_count_ > kBannerTicks) {
    tick_count_ = 0;
    time_t now = static_cast<time_t>(ZurClockWallNowSec());
    char text[64];
    // ctime_r ends its text with a newline, which is why the format that prints it has none.
    if (ctime_r(&now, text) == nullptr) text[0] = '\0';
    ZurLevelPrintf(1, "\n*********************************************************************\n");
    ZurLevelPrintf(1, "Zur: current time and date:\t\t%s", text);
    ZurPrintf(1, 1, "Zur version: %s  compile time: %s %s\n", zur::PlatformVersion(), __DATE__,
              __TIME__);
    ZurStatusDumpRun();  // the five status dumps, when switched on
    ZurLevelPrintf(1, "\n*********************************************************************\n");
  }
  Scan(&g_tNodeMan);
  SetTimer(kScanTimer, kScanMs);
  CheckDrop();
}

void CNodeManInstance::OnEcho(uint32_t node) {
  TNodeEntry* e = NodeEntryGet(node);
  if (e == nullptr) return;
  {
    // The lock covers only the test. It is free during the post and taken again to stamp the time,
    // so other users of the table do not wait for the send.
    std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
    if (e->checkEnabled == 0) return;
  }
  // A lost answer shows as a missed heartbeat on the peer: nothing to do here.
  (void)post(kNodeManIid, ZUR_NETBRAECHOACK, nullptr, 0, node);
  std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
  e->recv_hb = ZurMonoMsGet();
}

void CNodeManInstance::OnEchoAck(uint32_t node) {
  TNodeEntry* e = NodeEntryGet(node);
  if (e == nullptr) return;
  std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
  // Several answers within one heartbeat period count as one, since Scan only asks whether the
  // flag is set and then clears it.
  e->m_bMsgEchoAck = 1;
  e->recv_hb_ack = ZurMonoMsGet();
}

void CNodeManInstance::CheckDrop() {
  uint64_t now = ZurTickGet();
  if (now - drop_start_tick_ < drop_period_) return;
  for (uint32_t app = 0; app < kAppIds; ++app) {
    uint32_t count = ZurAppDropCount(static_cast<uint16_t>(app));
    // The base is the count last logged: with 10 seen and 13 now the line reads drop(10=>13|+3),
    // and 13 becomes the new base.
    if (count == drop_seen_[app]) continue;
    ZUR_LOG("MSG", "CheckDrop", ZUR_LOG_WARN,
            "MESSAGE DROP:appid(%u), drop(%u=>%u|+%u), from(%u=>%u|+%u)\n", app, drop_seen_[app],
            count, count - drop_seen_[app], static_cast<uint32_t>(drop_start_tick_),
            static_cast<uint32_t>(now), static_cast<uint32_t>(now - drop_start_tick_));
    drop_seen_[app] = count;
  }
  drop_start_tick_ = now;
}

void Probe(uint32_t node) {
  (void)ZurPost(kNodeManIid, ZUR_NETBRAECHO, nullptr, 0, node, kNodeManIid, 0, 2000);
}

}  // namespace

void ScanInit(TNodeMan* m) {
  std::lock_guard<std::mutex> lock(m->tableLock);
  TNodeManStats& s = m->stats;
  s.max = s.from = s.to = s.scancost = s.lastscancost = 0;
  s.maxScanCost = s.lastScanCost = 0;
  // Set to the current time, so that the first Scan measures its gap from here and not from the
  // clock's zero.
  s.lastRun = ZurMonoMsGet();
}

void Scan(TNodeMan* m) {
  uint32_t start = ZurMonoMsGet();
  std::unique_lock<std::mutex> lock(m->tableLock);
  uint32_t n = NodeNumGet();
  for (uint32_t node = 1; node <= n; ++node) {
    TNodeEntry& e = m->ptNodes[node - 1];
    // A frame begun and then left: every node, supervised or not. recv_msg is
    // the time of the node's last read, which always adds to the open frame.
    if (e.valid.load() != 0 && NodeRxBusy(&e.tRx) && start - e.recv_msg >= kNodeRxStallMs) {
      // Copied under the lock, because the log and NodeUnRegistGen run with it open. The
      // generation passed on is the one that was judged, even if the slot changes meanwhile.
      const uint32_t held = e.tRx.dwGot, last = e.recv_msg, gen = e.gen.load();
      lock.unlock();
      char info[256];
      NodeInfoText(node, info);
      ZUR_LOG("CON", "Scan", ZUR_LOG_ERROR,
              "node(%u, %s) frame stalled, %u bytes held, last read at %u, now %u, delete it.\n",
              node, info, held, last, start);
      NodeUnRegistGen(node, ZUR_DISC_RECV_FAIL, gen);
      lock.lock();
      continue;
    }
    if (e.valid.load() == 0 || e.checkEnabled == 0 || e.wHbInterval == 0 || e.wAppId != 0) {
      continue;
    }
    // wHbInterval counts scans, which come about once a second: with 3, two scans stop here and
    // the third goes on.
    if (++e.wHbTick < e.wHbInterval) continue;
    e.wHbTick = 0;  // one heartbeat period has passed
    if (e.m_bMsgEchoAck != 0) {
      lock.unlock();
      Probe(node);
      lock.lock();
      e.m_bMsgEchoAck = 0;
      e.m_byDisconnHBsused = 0;
      continue;
    }
    // A silent period.
    if (e.m_byDisconnHBsused == 0) e.send_hb_start = start;
    // With byHbNum 3 the first and second silent periods probe again and the third removes the
    // node, about 9 seconds after the last answered period at an interval of 3. With byHbNum 0 or
    // 1 the first silent period is enough.
    if (++e.m_byDisconnHBsused < e.byHbNum) {
      e.send_hb = start;
      lock.unlock();
      Probe(node);
      lock.lock();
      continue;
    }
    e.m_byDisconnHBsused = 0;
    uint32_t sendStart = e.send_hb_start, sendHb = e.send_hb, recvHb = e.recv_hb;
    uint32_t recvAck = e.recv_hb_ack, recvMsg = e.recv_msg;
    lock.unlock();
    char info[256];
    NodeInfoText(node, info);
    ZUR_LOG("CON", "Scan", ZUR_LOG_ERROR,
            "node(%u, %s, status[start:%u, lastsend:%u, recvhb:%llu, recvhback:%llu, "
            "recvmsg:%llu, now:%llu]) is checked disconnect, delete it.\n",
            node, info, sendStart, sendHb, static_cast<unsigned long long>(recvHb),
            static_cast<unsigned long long>(recvAck), static_cast<unsigned long long>(recvMsg),
            static_cast<unsigned long long>(start));
    NodeUnRegist(node, ZUR_DISC_HEARTBEAT);
    lock.lock();
  }
  uint32_t end = ZurMonoMsGet();
  uint32_t cost = end - start;
  TNodeManStats& s = m->stats;
  uint32_t gap = start - s.lastRun;
  // For starts at 1000, 2000 and 3500 the largest gap ends as 1500, from 2000 to 3500. The
  // previous scan's cost must be copied here, before lastScanCost is overwritten below.
  if (gap > s.max) {
    s.from = s.lastRun;
    s.to = start;
    s.max = gap;
    s.scancost = cost;
    s.lastscancost = s.lastScanCost;
  }
  if (cost > s.maxScanCost) s.maxScanCost = cost;
  s.lastRun = start;
  s.lastScanCost = cost;
}

// Returns 1 only when the app was created and its power-on message posted; 0 stands for a failure
// and also for a table without nodes.
int NodeManInitialize() {
  TNodeMan& m = g_tNodeMan;
  uint32_t n = NodeNumGet();
  if (n == 0) return 0;
  {
    std::lock_guard<std::mutex> lock(m.tableLock);
    for (TListenEntry& l : m.atListen) {
      // 0 is a valid descriptor, so an unused entry has to hold -1.
      if (l.valid.load() == 0) l.sock.store(-1);
    }
  }
  // The node managers of both ends answer each other's probes and pings.
  ZurNodeOpenApp(kNodeManAppId);
  // Two queue places for each node, capped at what uint16_t holds: 100 nodes give 200, 40000 give
  // 65535.
  uint32_t queue = 2 * n > 0xFFFF ? 0xFFFF : 2 * n;
  if (g_cNodeManApp.CreateApp("ZurNodeMan", kNodeManAppId, 50, static_cast<uint16_t>(queue),
                              204800) != 0) {
    ZUR_LOG("HINT", "Initialize", ZUR_LOG_ERROR, "%s", "create app ZurNodeMan fail\n");
    printf("create app ZurNodeMan fail");
    return 0;
  }
  g_cNodeManApp.SetPriority(50);
  // Without this message the instance stays idle and never arms its scan timer.
  if (ZurPost(kNodeManIid, ZUR_POWERON, nullptr, 0, 0, ZurMakeIID(0, CINSTANCE_ALIAS), 0, 2000) != 0) {
    ZUR_LOG("HINT", "Initialize", ZUR_LOG_ERROR, "invoke ZurNodeMan fail\n");
    printf("invoke ZurNodeMan fail");
    return 0;
  }
  return 1;
}

// The peer's answer goes to kNodeManIid, where InstanceEntry prints it, so the caller gets no
// result back. Node 0 is ignored, and a number above the node count tests each valid node in turn.
void ZurNodeEchoTest(uint32_t node) {
  if (node == 0) return;
  uint32_t n = NodeNumGet();
  uint32_t src = ZurMakeIID(0, CINSTANCE_ALIAS);
  if (node > n) {
    ZurPrintf(1, 0, "Zur: this node is not exist, test all!\n");
    for (uint32_t i = 1; i <= n; ++i) {
      if (ZurIsValidTcpNode(i) == 0) continue;
      (void)ZurPost(kNodeManIid, ZUR_NETSTATEST, nullptr, 0, i, src, 0, 2000);
      ZurDelay(50);
    }
    return;
  }
  if (ZurIsValidTcpNode(node) == 0) {
    ZurPrintf(1, 0, "Zur: this node is not an actived node!\n");
    return;
  }
  (void)ZurPost(kNodeManIid, ZUR_NETSTATEST, nullptr, 0, node, src, 0, 2000);
}
