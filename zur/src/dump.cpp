// Status dumps of nodes, the dispatch task, applications and instances.
//
// The dumps read the node table and the listen registry without the table
// lock (values may change while they print); the application dumps lock one
// application entry at a time. Long dumps pause now and then so that they do
// not flood the shell; the pauses are real time (output pacing only).

#include "zur/dump.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dispatch_status.h"
#include "log_strbuf.h"
#include "node_table.h"
#include "shell_internal.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/post.h"
#include "zur/shell.h"
#include "zur/timer.h"
#include "zur/zur.h"

namespace {

std::atomic<int32_t> g_statusDump{0};

// Collects dump lines and hands them to the log in large pieces, so that a
// long dump (ZurInstShowAll prints a line for every free application id)
// does not overrun the log queue.
class DumpOut {
 public:
  DumpOut() = default;
  ~DumpOut() { Flush(); }
  DumpOut(const DumpOut&) = delete;
  DumpOut& operator=(const DumpOut&) = delete;
  void Printf(const char* format, ...) ZUR_PRINTF_FMT(2, 3) {
    va_list args;
    va_start(args, format);
    char line[1024];
    int n = vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n < 0) return;
    if (buf_.Append("%s", line) != 0) {
      Flush();
      if (buf_.Append("%s", line) != 0) ZurPrintf(1, 0, "%s", line);
    }
  }
  void Flush() {
    if (buf_.Length() > 0) ZurPrintf(1, 0, "%s", buf_.Text());
    buf_.Reset();
  }

 private:
  CZurStrBuf buf_;
};

constexpr uint32_t kFdSetSize = 1024;
constexpr uint32_t kNodeWeightLimit = 20;
constexpr uint32_t kNodeWeightPause = 100;  // ms
constexpr uint32_t kAppsPerPause = 33;
constexpr uint32_t kLinesPerPause = 256;
constexpr uint32_t kListPause = 256;  // ms

void Pause(uint32_t ms) { usleep(ms * 1000u); }

TZurDispatchStatus DispatchStatus() {
  TZurDispatchStatus s{};
  DispatchStatusGet(&s);
  return s;
}

const char* StateText(uint32_t v) {
  switch (v) {
    case 0:
      return "disable";
    case 1:
      return "enable";
    default:
      return "not support";
  }
}

uint16_t PortOf(const TZurNetAddr& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return 0;
}

// One application of ZurInstShow; *lines counts the instance lines printed
// by the whole command.
void InstShowOne(DumpOut& out, uint16_t appId, uint32_t* lines) {
  CAppRef app(appId);
  if (!app) {
    out.Printf("this application is not exist!\n");
    return;
  }
  out.Printf("application: %s\n", app->GetName() != nullptr ? app->GetName() : "");
  uint32_t count = app->GetInstanceNumber();
  out.Printf("Instance num in this application is : %d\n", static_cast<int>(count));
  for (uint32_t i = 1; i <= count; ++i) {
    CInstance* ins = app->GetInstance(static_cast<uint16_t>(i));
    if (ins == nullptr || ins->CurState() == 0) continue;
    if (ins->m_byAliasLen > 0) {
      char alias[ZUR_MAX_ALIAS_LEN + 1];
      uint8_t len = ins->m_byAliasLen;
      memcpy(alias, ins->m_abyAlias, len);
      alias[len] = '\0';
      out.Printf("App is: %d, instance: %d, alias: %s, instance state: %d\n", appId,
                 static_cast<int>(i), alias, static_cast<int>(ins->CurState()));
    } else {
      out.Printf("App is: %d, instance: %d, instance state: %d\n", appId, static_cast<int>(i),
                 static_cast<int>(ins->CurState()));
    }
    if (++*lines > kLinesPerPause) {
      *lines = 0;
      out.Flush();
      Pause(kListPause);
    }
  }
  out.Flush();
  app->InstInfoShow();
}

// What the node dump prints of one entry, copied under the table lock.
struct NodeView {
  char local[ZUR_NODE_ADDR_TEXT] = {};
  char peer[ZUR_NODE_ADDR_TEXT] = {};
  uint32_t msgRecv = 0;
  uint8_t discNum = 0;
  uint16_t hbInterval = 0;
  uint8_t hbNum = 0;
  uint32_t echoAck = 0;
  uint8_t hbsUsed = 0;
  uint32_t recvHb = 0, recvHbAck = 0, sendHbStart = 0, sendHb = 0, recvMsg = 0;
  uint16_t discApp[kNodeMaxDiscCb] = {};
  uint16_t discIns[kNodeMaxDiscCb] = {};
};


}  // namespace

int ZurNodeShow() {
  DumpOut out;
  TNodeMan& m = g_tNodeMan;
  TZurDispatchStatus ds = DispatchStatus();
  out.Printf("current max message waiting %d\n", static_cast<int>(AppPool::GetMaxMsgWaiting()));
  out.Printf("current max send interval %d\n", static_cast<int>(ds.qwMaxSendTicks));
  out.Printf("current max recv interval %d\n", static_cast<int>(ZurSockRecvMaxTicks()));
  out.Printf("current max instance interval %d\n", static_cast<int>(ZurAppMaxHandleTicks()));
  uint32_t n = NodeNumGet();
  out.Printf("current max node num = %d\n", static_cast<int>(n));
  out.Printf("current max fdset size = %d\n", static_cast<int>(kFdSetSize));

  int listenCount = 0;
  for (uint32_t i = 1; i <= kListenMax; ++i) {
    const TListenEntry& l = m.atListen[i - 1];
    if (l.valid.load() == 0) continue;
    ++listenCount;
    out.Printf("index=%d, sock=%d \n", static_cast<int>(i), l.sock.load());
    out.Printf("\t listen address: %s@%d \n", l.achText, PortOf(l.tAddr));
    out.Printf("\t ipv6 v6only : %s\n", StateText(l.v6only));
    out.Printf("\t reuseaddr : %s\n", StateText(l.reuseaddr));
    out.Printf("\t exclusive : %s\n", StateText(l.exclusive));
  }
  out.Printf("Total listen socket count = %d \n", listenCount);

  out.Printf("node server localINSock = %d\n", ZurInternalServerSock());
  out.Printf("node server localOutSock = %d\n", ZurInternalClientSock());
  out.Printf("internal ipc : SOCKET\n");
  int32_t telListen = -1, telClient = -1;
  TelnetSocks(&telListen, &telClient);
  out.Printf("telnetserver sock = %d\n", telListen);
  out.Printf("telnetserver Port = %d\n", ZurTelSvrPort());
  out.Printf("telnetserver client sock = %d\n", telClient);

  int listed = 0;
  uint32_t weight = 0;
  for (uint32_t id = 1; id <= n; ++id) {
    TNodeEntry* e = NodeEntryAt(id);
    if (e == nullptr || e->valid.load() == 0) continue;
    // The node manager and the post daemon change the entry under the table
    // lock; the dump prints a copy taken under it.
    NodeView v;
    {
      std::lock_guard<std::mutex> lock(m.tableLock);
      if (e->valid.load() == 0) continue;
      memcpy(v.local, e->achLocalText, sizeof(v.local));
      memcpy(v.peer, e->achPeerText, sizeof(v.peer));
      v.msgRecv = e->msgRecv;
      v.discNum = e->byDiscNum;
      v.hbInterval = e->wHbInterval;
      v.hbNum = e->byHbNum;
      v.echoAck = e->m_bMsgEchoAck;
      v.hbsUsed = e->m_byDisconnHBsused;
      v.recvHb = e->recv_hb;
      v.recvHbAck = e->recv_hb_ack;
      v.sendHbStart = e->send_hb_start;
      v.sendHb = e->send_hb;
      v.recvMsg = e->recv_msg;
      memcpy(v.discApp, e->awDiscApp, sizeof(v.discApp));
      memcpy(v.discIns, e->awDiscIns, sizeof(v.discIns));
    }
    ++listed;
    out.Printf("node=%d,sock=%d,", static_cast<int>(id), e->sock.load());
    out.Printf("localAddr(%.*s), peerAddr(%.*s)\n", 77, v.local, 77, v.peer);
    out.Printf(
        "\tmsgSend=%d,msgRecv=%d,discCBNum=%d,discTime=%d,discHBs=%d m_bMsgEchoAck=%d "
        "m_bMsgEchoAck=%d m_byDisconnHBsused=%d\n",
        static_cast<int>(e->msgSend.load()), static_cast<int>(v.msgRecv), v.discNum,
        v.hbInterval, v.hbNum, static_cast<int>(v.echoAck), v.hbNum, v.hbsUsed);
    out.Printf(
        "\t\tnode heart beat status(recv_hb:%u, recv_hb_ack:%u, send_hb_start:%u, "
        "send_hb:%u, recv_msg:%u\n",
        v.recvHb, v.recvHbAck, v.sendHbStart, v.sendHb, v.recvMsg);
    uint8_t disc = v.discNum;
    if (disc > kNodeMaxDiscCb) disc = kNodeMaxDiscCb;
    if (disc > 0) {
      out.Printf("Disconnect inform apps: ");
      for (uint8_t k = 0; k < disc; ++k) {
        out.Printf("%d,%d ", v.discApp[k], v.discIns[k]);
      }
      out.Printf("\n");
    }
    weight += 4 + (disc > 0 ? disc + 6u : 0u);
    if (weight > kNodeWeightLimit) {
      out.Flush();
      Pause(kNodeWeightPause);
      weight = 0;
    }
  }
  TNodeManStats stats;
  {
    std::lock_guard<std::mutex> lock(m.tableLock);
    stats = m.stats;
  }
  out.Printf(
      "Total node num listed is %d\nTotal node disconnect times is %d\nnode disconnect by "
      "ConnEcho is %d\nnode disconnect by app is %d\nnode disconnect by send fail is %d\nnode "
      "disconnect by recv fail is %d\n",
      listed, stats.wDiscTotal, stats.wDiscEcho, stats.wDiscApp, stats.wDiscSend, stats.wDiscRecv);
  out.Printf(
      "Scan info:\n\tcheck status(max:%u, from:%u, to:%u, scancost:%u, lastscancost:%u)\n\tlast "
      "run@%u, max scan cost:%u, last scan cost:%u\n\n",
      stats.max, stats.from, stats.to, stats.scancost, stats.lastscancost, stats.lastRun,
      stats.maxScanCost, stats.lastScanCost);
  return 0;
}

int ZurDispatchShow() {
  DumpOut out;
  TZurDispatchStatus s = DispatchStatus();
  out.Printf("current dipatchtask id %d\n", 0);
  out.Printf("current send message to node %d\n", static_cast<int>(s.dwCurNode));
  out.Printf("maxMsgWaiting %d\n", static_cast<int>(s.dwMaxMsgWaiting));
  out.Printf("msgIncome %d\n", static_cast<int>(s.dwMsgIncome));
  out.Printf("msgProcessed %d\n", static_cast<int>(s.dwMsgProcessed));
  out.Printf("msgWaiting %d\n", static_cast<int>(s.dwMsgIncome - s.dwMsgProcessed));
  out.Printf("msgWaitingTop %d\n", static_cast<int>(s.dwMsgWaitingTop));
  out.Printf("status(r:%u, w:%u, qlen:%u)\n", static_cast<uint32_t>(s.nReadFd),
             static_cast<uint32_t>(s.nWriteFd), s.dwQueueLen);
  return 0;
}

int ZurAppShow() {
  DumpOut out;
  out.Printf("Dispatch Mailbox length is :%d\n", 0);
  out.Printf("dwGloFailDispNode: %d ,dwGloFailPostNode: %d,dwGloFailPostApp: %d\n",
             static_cast<int>(dwGloFailDispNode.load()), static_cast<int>(dwGloFailPostNode.load()),
             static_cast<int>(dwGloFailPostApp.load()));
  uint64_t queueSum = 0;
  uint32_t listed = 0;
  for (uint32_t id = 1; id <= ZUR_MAX_APP_NUM; ++id) {
    {
      CAppRef app(static_cast<uint16_t>(id));
      if (!app) continue;
      const char* name = app->GetName();
      if (name != nullptr && name[0] != '\0') {
        out.Printf("app %d : \"%s\"", static_cast<int>(id), name);
      } else {
        out.Printf("app %d :", static_cast<int>(id));
      }
      uint32_t* slot = ZurMailboxSizeSlot(id);
      out.Printf("\n\tmaxWaiting = %d(%d)\n", static_cast<int>(app->maxWaiting),
                 slot != nullptr ? static_cast<int>(*slot) : 0);
      int waiting = 0;
      int rc = ioctl(app->m_nQueRcvId, FIONREAD, &waiting);
      out.Printf("\n\tQueueInfo:%d(result:%d)\n", waiting, rc);
      out.Printf("\tapp(%d) mailbox(r:%u, s:%u) mailback(r:%u, s:%u)\n", static_cast<int>(id),
                 static_cast<uint32_t>(app->m_nQueRcvId), static_cast<uint32_t>(app->m_nQueSendId),
                 static_cast<uint32_t>(app->m_nBakQueRcvId),
                 static_cast<uint32_t>(app->m_nBakQueSendId));
      out.Printf("\tmsgInCome = %d\n", static_cast<int>(app->msgInCome));
      out.Printf("\tmsgProcessed = %d\n", static_cast<int>(app->msgProcessed));
      out.Printf("\tmsgWaitingTop = %d\n", static_cast<int>(app->msgWaitingTop));
      out.Printf("\tmsgdropped = %d\n", static_cast<int>(app->msgdropped));
      out.Printf("\tscrnLogLevel = 0x%x\n", app->GetScrnLogLevel());
      out.Printf("\tscrnTraceFlag = 0x%x\n\n", app->GetScrnTrcFlag());
      out.Printf("\ttimerProcessed = 0x%x\n\n", app->timerProcessed);
      queueSum += app->maxWaiting + 100u;
    }
    if (++listed % kAppsPerPause == 0) {
      out.Flush();
      Pause(kListPause);
    }
  }
  queueSum += g_tNodeMan.dwDispQueue + 1024u;
  out.Printf("\twhole msgQueneCount = %d*8,\n", static_cast<int>(queueSum));
  return 0;
}

int ZurInstShow(intptr_t appId) {
  if (appId < 1 || appId > ZUR_MAX_APP_NUM) return 0;
  uint32_t lines = 0;
  DumpOut out;
  InstShowOne(out, static_cast<uint16_t>(appId), &lines);
  return 0;
}

int ZurInstShowAll() {
  uint32_t lines = 0;
  DumpOut out;
  out.Printf("\n");
  for (uint32_t id = 1; id <= ZUR_MAX_APP_NUM; ++id)
    InstShowOne(out, static_cast<uint16_t>(id), &lines);
  out.Printf("\n");
  return 0;
}

void ZurInstDump(uint16_t appId, uint16_t insId, uint32_t param) {
  if (appId < 1 || appId > ZUR_MAX_APP_NUM) return;
  CAppRef app(appId);
  if (!app) {
    ZurPrintf(1, 0, "this application is not exist!\n");
    return;
  }
  uint32_t count = app->GetInstanceNumber();
  if (insId == 0 || insId == CINSTANCE_EACH) {
    for (uint32_t i = 1; i <= count; ++i) {
      CInstance* ins = app->GetInstance(static_cast<uint16_t>(i));
      if (ins == nullptr) continue;
      if (insId == CINSTANCE_EACH && ins->CurState() == 0) continue;
      ins->InstanceDump(param);
    }
  } else if (insId == CINSTANCE_DAEMON) {
    CInstance* ins = app->GetInstance(CINSTANCE_DAEMON);
    if (ins != nullptr) ins->DaemonInstanceDump(param);
  } else {
    CInstance* ins = insId <= count ? app->GetInstance(insId) : nullptr;
    if (ins != nullptr) ins->InstanceDump(param);
  }
}

void ZurSetStatusDump(int32_t on) { g_statusDump.store(on != 0 ? 1 : 0); }
int32_t ZurGetStatusDump() { return g_statusDump.load(); }

void ZurStatusDumpRun() {
  if (g_statusDump.load() == 0) return;
  ZurInstShowAll();
  ZurTimerShow();
  ZurNodeShow();
  ZurAppShow();
  ZurDispatchShow();
}

void ZurDumpRegCommands() {
  ZurRegInnerCommand("ZurAppShow", ZUR_CMD_FN(&ZurAppShow), " -  Show all of active apps");
  ZurRegInnerCommand("ZurNodeShow", ZUR_CMD_FN(&ZurNodeShow),
                     " - Show summary statistics for nodes");
  ZurRegInnerCommand("ZurInstShow", ZUR_CMD_FN(&ZurInstShow),
                     " - show information about all instances in specified app");
  ZurRegInnerCommand("ZurInstShowAll", ZUR_CMD_FN(&ZurInstShowAll),
                     " - Show summary statistics for local instances");
  ZurRegInnerCommand("ZurDispatchShow", ZUR_CMD_FN(&ZurDispatchShow),
                     " - Show current status of Dispatch APP");
}
