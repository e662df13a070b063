// The platform test agent: ZurTestServer (120) and ZurTestClient (121), ten
// CZurAgtIns instances each, driven by an outside controller over a node.
// Control contents and replies are big-endian.

#include "zur/agent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "zur/app.h"
#include "zur/log.h"
#include "zur/message.h"
#include "zur/node.h"
#include "zur/os.h"
#include "zur/post.h"
#include "zur/shell.h"
#include "zur/timer.h"
#include "zur/zur.h"

namespace {

constexpr uint32_t kAgentAliasMax = 20;
constexpr uint32_t kDataMax = 65536;
constexpr uint32_t kCommParamLen = 68;
constexpr uint32_t kLogParamMin = 4;
constexpr uint32_t kLogParamMax = 2027;
constexpr uint16_t kSendTimeoutMs = 1000;
constexpr uint32_t kPostTimeoutMs = 2000;

enum : uint32_t { kStateIdle = 0, kStateComm = 1, kStateLog = 2, kStateTimer = 3 };

// The agent's node to the test server (0 when none).
std::atomic<uint32_t> g_agentNode{0};

uint32_t GetU32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint16_t GetU16Host(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}
void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace

class CZurAgtIns : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override;

 private:
  void OnQuery(const CMessage* msg);
  void OnStart(const CMessage* msg);
  void TimerState(const CMessage* msg);
  void LogState(const CMessage* msg);
  void CommState(const CMessage* msg);
  void TimerTest();
  void LogTest();
  void CommParams(const CMessage* msg);
  void Burst();
  int SendOne(uint16_t len);
  void Receive(const CMessage* msg);
  void WatchNode(uint32_t node);
  uint32_t Elapsed(uint64_t fromTick) const {
    return static_cast<uint32_t>(ZurTick2Ms(ZurTickGet() - fromTick));
  }

  // communication parameters
  uint32_t m_dwPeerIid = 0;
  uint8_t m_byPeerAliasLen = 0;
  uint8_t m_abyPeerAlias[kAgentAliasMax] = {};
  uint32_t m_dwSender = 0;
  uint32_t m_dwServerIp = 0;  // host order
  uint16_t m_wServerPort = 0;
  uint8_t m_bySendMode = 0;
  uint32_t m_dwBursts = 0;
  uint16_t m_wInterval = 0;
  uint16_t m_wPerBurst = 0;
  uint16_t m_wMinLen = 0;
  uint16_t m_wMaxLen = 0;
  uint32_t m_dwCheckLen = 0;
  uint32_t m_dwCheckContent = 0;
  uint16_t m_wDataLen = 0;
  uint8_t m_abyData[kDataMax] = {};
  // sender counters
  uint32_t m_dwBurstsDone = 0, m_dwTried = 0, m_dwAccepted = 0, m_dwTimeouts = 0,
           m_dwBytesAccepted = 0, m_dwTotalMs = 0;
  // receiver counters
  uint32_t m_dwReceived = 0, m_dwLenErrors = 0, m_dwContentErrors = 0, m_dwBytesReceived = 0,
           m_dwRecvMs = 0;
  uint64_t m_qwTestStart = 0, m_qwBurstStart = 0, m_qwFirstRecv = 0;
  uint16_t m_wCurLen = 0, m_wExpectLen = 0;
  // log test
  uint8_t m_byScreen = 0, m_byFileSize = 0, m_byPerApp = 0, m_bySetLevel = 0, m_byLineLevel = 0;
  uint32_t m_dwFileCount = 0, m_dwLogReps = 0;
  uint32_t m_dwFileLinesStart = 0, m_dwScrnLinesStart = 0, m_dwFileLinesDiff = 0,
           m_dwScrnLinesDiff = 0, m_dwCurFileNo = 0;
  // timer test
  uint32_t m_dwTimerReps = 0;
  uint8_t m_byTimerType = 0;
  uint32_t m_dwTimerInterval = 0;
  uint16_t m_wYear = 0, m_wMonth = 0, m_wDay = 0, m_wHour = 0, m_wMinute = 0, m_wSecond = 0;
  uint32_t m_dwExpiries = 0, m_dwElapsedMs = 0;
  uint64_t m_qwTimerStart = 0;
};

using CZurAgentApp = zTemplate<CZurAgtIns, ZUR_AGENT_INST_NUM, CAppNoData, kAgentAliasMax>;

namespace {

// The two test applications, built once with every instance field zero and
// never destroyed: their tasks may still run while the process exits.
CZurAgentApp& TestServerApp() {
  static CZurAgentApp* app = new CZurAgentApp;
  return *app;
}
CZurAgentApp& TestClientApp() {
  static CZurAgentApp* app = new CZurAgentApp;
  return *app;
}

}  // namespace

void CZurAgtIns::WatchNode(uint32_t node) {
  if (node != 0) ZurNodeDiscCBReg(node, GetAppID(), GetInsID());
}

void CZurAgtIns::InstanceEntry(CMessage* msg) {
  if (msg->event == ZUR_AGT_EV_QUERY) {
    OnQuery(msg);
    return;
  }
  if (msg->event == ZUR_AGT_EV_START) {
    OnStart(msg);
    return;
  }
  switch (CurState()) {
    case kStateTimer: TimerState(msg); break;
    case kStateLog: LogState(msg); break;
    case kStateComm: CommState(msg); break;
    default: break;
  }
}

void CZurAgtIns::OnQuery(const CMessage* msg) {
  uint32_t kind = msg->length >= 4 ? GetU32(msg->content) : 0;
  uint8_t out[11 * 4];
  if (kind == ZUR_AGT_KIND_TIMER) {
    PutU32(out, m_dwExpiries);
    PutU32(out + 4, m_dwElapsedMs);
    reply(out, 8);
  } else if (kind == ZUR_AGT_KIND_COMM) {
    const uint32_t v[11] = {m_dwBurstsDone, m_dwTried,         m_dwAccepted,      m_dwTimeouts,
                            m_dwBytesAccepted, m_dwTotalMs,    m_dwReceived,      m_dwLenErrors,
                            m_dwContentErrors, m_dwBytesReceived, m_dwRecvMs};
    for (int i = 0; i < 11; ++i) PutU32(out + 4 * i, v[i]);
    reply(out, sizeof(out));
  } else if (kind == ZUR_AGT_KIND_LOG) {
    uint32_t file = ZurLogFileNum();
    uint32_t scrn = ZurScrnLogNum();
    m_dwFileLinesDiff = file - m_dwFileLinesStart;
    m_dwScrnLinesDiff = scrn - m_dwScrnLinesStart;
    m_dwCurFileNo = ZurCurLogFileNo();
    PutU32(out, (m_dwFileLinesDiff != 0 || m_dwScrnLinesDiff != 0) ? 1u : 0u);
    PutU32(out + 4, 1);
    reply(out, 8);
  }
  NextState(kStateIdle);
}

void CZurAgtIns::OnStart(const CMessage* msg) {
  uint8_t id[28] = {};
  PutU32(id, ZurMakeIID(GetAppID(), GetInsID()));
  uint8_t aliasLen = m_byAliasLen > kAgentAliasMax ? kAgentAliasMax : m_byAliasLen;
  id[4] = aliasLen;
  memcpy(id + 5, m_abyAlias, aliasLen);
  reply(id, sizeof(id));
  WatchNode(msg->srcnode);
  uint32_t kind = msg->length >= 4 ? GetU32(msg->content) : 0;
  switch (kind) {
    case ZUR_AGT_KIND_TIMER:
      m_dwExpiries = m_dwElapsedMs = 0;
      m_qwTimerStart = 0;
      NextState(kStateTimer);
      break;
    case ZUR_AGT_KIND_COMM:
      m_dwBurstsDone = m_dwTried = m_dwAccepted = m_dwTimeouts = m_dwBytesAccepted = 0;
      m_dwTotalMs = m_dwReceived = m_dwLenErrors = m_dwContentErrors = m_dwBytesReceived = 0;
      m_dwRecvMs = 0;
      m_qwFirstRecv = 0;
      NextState(kStateComm);
      break;
    case ZUR_AGT_KIND_LOG:
      m_dwFileLinesStart = m_dwScrnLinesStart = m_dwFileLinesDiff = m_dwScrnLinesDiff = 0;
      m_dwCurFileNo = 0;
      NextState(kStateLog);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- timer test

void CZurAgtIns::TimerState(const CMessage* msg) {
  uint16_t ev = msg->event;
  if (ev == ZUR_AGT_EV_TEST_TIMER) {
    ZurPrintf(1, 0, "Zur: ZUR_TIMER_TEST_TIMER timeout.\n");
    ++m_dwExpiries;
    if (m_dwExpiries < m_dwTimerReps) {
      SetTimer(ZUR_AGT_EV_TEST_TIMER, m_dwTimerInterval);
    } else {
      m_dwElapsedMs = Elapsed(m_qwTimerStart);
    }
    return;
  }
  if (ev == ZUR_AGT_EV_PARAM) {
    // Parameters shorter than the fields read are ignored.
    if (msg->content == nullptr || msg->length < 16) return;
    const uint8_t* c = msg->content;
    uint8_t type = c[8];
    if (type == 0 && msg->length < 28) return;
    WatchNode(msg->srcnode);
    m_dwExpiries = m_dwElapsedMs = 0;
    m_dwTimerReps = GetU32(c + 4);
    m_byTimerType = type;
    m_dwTimerInterval = GetU32(c + 12);
    if (type == 0) {
      m_wYear = GetU16(c + 16);
      m_wMonth = GetU16(c + 18);
      m_wDay = GetU16(c + 20);
      m_wHour = GetU16(c + 22);
      m_wMinute = GetU16(c + 24);
      m_wSecond = GetU16(c + 26);
    } else if (msg->length >= 28) {
      m_wYear = GetU16Host(c + 16);
      m_wMonth = GetU16Host(c + 18);
      m_wDay = GetU16Host(c + 20);
      m_wHour = GetU16Host(c + 22);
      m_wMinute = GetU16Host(c + 24);
      m_wSecond = GetU16Host(c + 26);
    }
    ZurSetTrcFlag(GetAppID(), 0, ZUR_TRC_TIMER);
    TimerTest();
    return;
  }
  if (m_byTimerType == 3 && ev >= ZUR_AGT_EV_TIMER_BASE &&
      ev <= ZUR_AGT_EV_TIMER_BASE + m_dwTimerReps) {
    ++m_dwExpiries;
    if (m_dwExpiries == m_dwTimerReps) m_dwElapsedMs = Elapsed(m_qwTimerStart);
  }
}

void CZurAgtIns::TimerTest() {
  m_qwTimerStart = ZurTickGet();
  switch (m_byTimerType) {
    case 1: SetTimer(ZUR_AGT_EV_TEST_TIMER, m_dwTimerInterval); break;
    case 2:
      for (uint32_t i = 0; i < m_dwTimerReps; ++i) {
        if (SetTimer(ZUR_AGT_EV_TEST_TIMER, m_dwTimerInterval) != 0) {
          ZurPrintf(1, 0,
                    "Zur: In CZurAgtIns::ZurTimerTest(), SetTimer() failed, timerNo=%d, "
                    "intVal=%d.\n",
                    ZUR_AGT_EV_TEST_TIMER, static_cast<int>(m_dwTimerInterval));
        }
        ZurDelay(m_dwTimerInterval / 2);
        if (KillTimer(ZUR_AGT_EV_TEST_TIMER) != 0) {
          ZurPrintf(1, 0,
                    "Zur: In CZurAgtIns::ZurTimerTest(), KillTimer() failed, timerNo=%d, "
                    "intVal=%d.\n",
                    ZUR_AGT_EV_TEST_TIMER, static_cast<int>(m_dwTimerInterval));
        }
      }
      break;
    case 3:
      for (uint32_t i = 0; i < m_dwTimerReps; ++i) {
        SetTimer(m_dwTimerReps - i + ZUR_AGT_EV_TIMER_BASE,
                 m_dwTimerReps * 10 + m_dwTimerInterval - i * 10);
        ZurDelay(20);
      }
      break;
    case 0:
      SetAbsTimer(ZUR_AGT_EV_TEST_TIMER, m_wYear, static_cast<uint8_t>(m_wMonth),
                  static_cast<uint8_t>(m_wDay), static_cast<uint8_t>(m_wHour),
                  static_cast<uint8_t>(m_wMinute), static_cast<uint8_t>(m_wSecond), 0);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- log test

void CZurAgtIns::LogState(const CMessage* msg) {
  if (msg->event != ZUR_AGT_EV_PARAM) return;
  if (msg->content == nullptr || msg->length < kLogParamMin || msg->length > kLogParamMax) return;
  if (msg->length < 22) return;  // the fields read end at offset 22
  ZurSetLogLevel(0, 0, 0);
  ZurSetTrcFlag(0, 0, 0);
  ZurSetLogLevel(GetAppID(), 0, 0);
  ZurSetTrcFlag(GetAppID(), 0, 0);
  WatchNode(msg->srcnode);
  const uint8_t* c = msg->content;
  m_byScreen = c[4];
  m_byFileSize = c[5];
  m_dwFileCount = GetU32(c + 8);
  m_byPerApp = c[12];
  m_dwLogReps = GetU32(c + 16);
  m_bySetLevel = c[20];
  m_byLineLevel = c[21];
  LogTest();
}

void CZurAgtIns::LogTest() {
  if (m_byPerApp != 0) {
    if (m_byScreen != 0) {
      ZurSetScrnLogLevel(GetAppID(), m_bySetLevel);
    } else {
      ZurSetFileLogLevel(GetAppID(), m_bySetLevel);
    }
  } else if (m_byScreen != 0) {
    ZurSetScrnLogLevel(0, m_bySetLevel);
  } else {
    ZurSetFileLogLevel(0, m_bySetLevel);
  }
  if (m_byScreen == 0) ZurOpenLogFile("ZurAgent.log", m_byFileSize, m_dwFileCount);
  m_dwFileLinesStart = ZurLogFileNum();
  m_dwScrnLinesStart = ZurScrnLogNum();
  for (uint32_t i = 0; i < m_dwLogReps; ++i) {
    if (m_byPerApp != 0) {
      Log(m_byLineLevel, "Hello, world\n");
    } else {
      ZurLevelPrintf(m_byLineLevel, "Hello, world\n");
    }
  }
}

// ---------------------------------------------------------------- communication test

void CZurAgtIns::CommState(const CMessage* msg) {
  switch (msg->event) {
    case ZUR_AGT_EV_PARAM: CommParams(msg); break;
    case ZUR_AGT_EV_BURST_TIMER: Burst(); break;
    case ZUR_AGT_EV_DATA:
      // A lost echo counts as lost in the sender's statistics.
      (void)post(msg->srcid, ZUR_AGT_EV_ECHO, msg->content, msg->length, msg->srcnode);
      Receive(msg);
      break;
    case ZUR_AGT_EV_ECHO: Receive(msg); break;
    case ZUR_AGT_EV_END:
      if (msg->srcnode != 0) ZurDisconnectTcpNode(msg->srcnode);
      NextState(kStateIdle);
      break;
    case ZUR_AGT_EV_BUFFER: {
      uint16_t len = msg->length;
      if (len > 0 && msg->content != nullptr) memcpy(m_abyData, msg->content, len);
      m_wDataLen = len;
      break;
    }
    default: break;
  }
}

void CZurAgtIns::CommParams(const CMessage* msg) {
  if (msg->content == nullptr || msg->length != kCommParamLen) return;
  const uint8_t* c = msg->content;
  m_dwPeerIid = GetU32(c + 4);
  m_byPeerAliasLen = c[8] > kAgentAliasMax ? kAgentAliasMax : c[8];
  memcpy(m_abyPeerAlias, c + 9, kAgentAliasMax);
  m_dwSender = GetU32(c + 32);
  m_dwServerIp = GetU32(c + 36);
  m_wServerPort = GetU16(c + 40);
  m_bySendMode = c[42];
  m_dwBursts = GetU32(c + 44);
  m_wInterval = GetU16(c + 48);
  m_wPerBurst = GetU16(c + 50);
  m_wMinLen = GetU16(c + 52);
  m_wMaxLen = GetU16(c + 54);
  m_dwCheckLen = GetU32(c + 56);
  m_dwCheckContent = GetU32(c + 60);
  m_wDataLen = GetU16(c + 64);
  m_wExpectLen = m_wMinLen;
  if (m_dwSender == 0) {
    WatchNode(msg->srcnode);
    return;
  }
  uint32_t old = g_agentNode.exchange(0);
  if (old != 0) ZurDisconnectTcpNode(old);
  if (m_wServerPort != 0) {
    uint32_t node =
        ZurConnectTcpNode(htonl(m_dwServerIp), m_wServerPort, 10, 3, 2000, nullptr, 0);
    if (node == 0) Log(1, "ZurAgent: connect to server failed.\n");
    g_agentNode.store(node);
  }
  srand(static_cast<unsigned>(time(nullptr)));
  for (uint32_t i = 0; i + 1 < m_wDataLen; i += 2) {
    uint16_t v = static_cast<uint16_t>(rand());
    memcpy(m_abyData + i, &v, 2);
  }
  if (post(m_dwPeerIid, ZUR_AGT_EV_BUFFER, m_abyData, m_wDataLen, g_agentNode.load()) != 0) return;
  m_qwTestStart = ZurTickGet();
  m_wCurLen = m_wMinLen;
  Burst();
}

int CZurAgtIns::SendOne(uint16_t len) {
  uint32_t node = g_agentNode.load();
  uint32_t self = ZurMakeIID(GetAppID(), GetInsID());
  uint16_t peerApp = ZurGetAppID(m_dwPeerIid);
  const uint8_t* data = m_abyData;
  switch (m_bySendMode) {
    case 0:
      return ZurPost(m_dwPeerIid, ZUR_AGT_EV_DATA, data, len, node, self, 0, kPostTimeoutMs);
    case 1:
      return ZurPostByAlias(m_abyPeerAlias, m_byPeerAliasLen, peerApp, ZUR_AGT_EV_DATA, data, len,
                            node, self, 0, kPostTimeoutMs);
    case 2:
      return ZurSend(m_dwPeerIid, ZUR_AGT_EV_DATA, data, len, node, self, 0, nullptr, 0, nullptr,
                     kSendTimeoutMs);
    case 3:
      return ZurSendByAlias(m_abyPeerAlias, m_byPeerAliasLen, peerApp, ZUR_AGT_EV_DATA, data, len,
                            node, self, 0, nullptr, 0, nullptr, kSendTimeoutMs);
    case 4: return post(m_dwPeerIid, ZUR_AGT_EV_DATA, data, len, node);
    case 5:
      return post(m_abyPeerAlias, m_byPeerAliasLen, peerApp, ZUR_AGT_EV_DATA, data, len, node);
    case 6:
      return send(m_dwPeerIid, ZUR_AGT_EV_DATA, data, len, node, nullptr, 0, nullptr,
                  kSendTimeoutMs);
    case 7:
      return send(m_abyPeerAlias, m_byPeerAliasLen, peerApp, ZUR_AGT_EV_DATA, data, len, node,
                  nullptr, 0, nullptr, kSendTimeoutMs);
    default: return -1;
  }
}

void CZurAgtIns::Burst() {
  m_qwBurstStart = ZurTickGet();
  for (uint32_t k = 0; k < m_wPerBurst; ++k) {
    uint16_t len = m_wCurLen;
    int rc = SendOne(len);
    ++m_dwTried;
    if (m_bySendMode > 7) continue;  // other modes only count tries
    if (rc == ZUR_SEND_TIMEOUT) ++m_dwTimeouts;
    if (rc == 0) {
      ++m_dwAccepted;
      m_dwBytesAccepted += len;
      ++m_wCurLen;
      if (m_wCurLen > m_wMaxLen) m_wCurLen = m_wMinLen;
    }
  }
  uint32_t burstMs = Elapsed(m_qwBurstStart);
  m_dwTotalMs = Elapsed(m_qwTestStart);
  ++m_dwBurstsDone;
  if (m_dwBurstsDone < m_dwBursts) {
    SetTimer(ZUR_AGT_EV_BURST_TIMER, burstMs >= m_wInterval ? 10u : m_wInterval - burstMs);
  } else {
    (void)post(m_dwPeerIid, ZUR_AGT_EV_END, nullptr, 0, g_agentNode.load());  // best effort: test over
    NextState(kStateIdle);
  }
}

void CZurAgtIns::Receive(const CMessage* msg) {
  if (m_dwReceived == 0) m_qwFirstRecv = ZurTickGet();
  ++m_dwReceived;
  uint16_t len = msg->length;
  m_dwBytesReceived += len;
  if (m_dwCheckLen != 0 && len != m_wExpectLen) {
    ZurLevelPrintf(1, "Length error in ZurRxTest(), exptLen=%d, actLen=%d\n", m_wExpectLen, len);
    ++m_dwLenErrors;
  }
  if (m_dwCheckContent != 0) {
    uint16_t n = len < m_wDataLen ? len : m_wDataLen;
    if (n > 0 && (msg->content == nullptr || memcmp(msg->content, m_abyData, n) != 0)) {
      ++m_dwContentErrors;
    }
  }
  m_wExpectLen = static_cast<uint16_t>(len + 1);
  if (m_wExpectLen > m_wMaxLen) m_wExpectLen = m_wMinLen;
  m_dwRecvMs = Elapsed(m_qwFirstRecv);
}

// ---------------------------------------------------------------- start and stop

namespace {

void StartTestApp(CZurAgentApp& app, const char* name, uint16_t appId, const char* daemonAlias,
                  const char* insFmt) {
  app.CreateApp(name, appId, 100, 100, 204800);
  // Each alias is stored with its terminating zero byte.
  app.daemIns.SetAlias(daemonAlias, static_cast<uint8_t>(strlen(daemonAlias) + 1));
  for (uint32_t i = 1; i <= ZUR_AGENT_INST_NUM; ++i) {
    char alias[kAgentAliasMax];
    snprintf(alias, sizeof(alias), insFmt, static_cast<int>(i));
    app.insarray[i - 1].SetAlias(alias, static_cast<uint8_t>(strlen(alias) + 1));
  }
  ZurSetLogLevel(appId, 0, 0);
  ZurSetTrcFlag(appId, 0, 0);
}

int CmdAgentStart(intptr_t port) { return ZurAgentStart(static_cast<uint16_t>(port)); }

}  // namespace

uint16_t ZurAgentStart(uint16_t port) {
  if (!ZurIsInitialized()) ZurInit(1, 0, nullptr, 512, 1024);
  ZurPrintf(1, 0, "\nzuragentstart port:%u\n", static_cast<unsigned>(port));
  // The any address: the node layer binds loopback unless allowed otherwise.
  int sock = ZurCreateTcpNode(htonl(INADDR_ANY), port, false, nullptr);
  uint16_t bound = 0;
  if (sock >= 0) {
    sockaddr_storage a{};
    socklen_t len = sizeof(a);
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      bound = a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(a).sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in&>(a).sin_port);
    }
    if (bound == 0) bound = port;
  }
  StartTestApp(TestServerApp(), "ZurTestServer", ZUR_AGENT_SERVER_APP, "ZurServerDaemon",
               "svrInst%d");
  StartTestApp(TestClientApp(), "ZurTestClient", ZUR_AGENT_CLIENT_APP, "ZurClientDaemon",
               "cltInst%d");
  // The controller and the peer agent drive both over their nodes.
  ZurNodeOpenApp(ZUR_AGENT_SERVER_APP);
  ZurNodeOpenApp(ZUR_AGENT_CLIENT_APP);
  return bound;
}

void ZurAgentStop() {
  // Shutdown: an application that is not running has nothing to quit.
  (void)ZurPost(ZurMakeIID(ZUR_AGENT_SERVER_APP, 0), ZUR_QUIT, nullptr, 0, 0, CINSTANCE_ALIAS, 0,
                kPostTimeoutMs);
  (void)ZurPost(ZurMakeIID(ZUR_AGENT_CLIENT_APP, 0), ZUR_QUIT, nullptr, 0, 0, CINSTANCE_ALIAS, 0,
                kPostTimeoutMs);
  ZurDelay(2000);
}

void ZurAgentRegCommands() {
  ZurRegInnerCommand("ZurAgentStart", ZUR_CMD_FN(&CmdAgentStart), " - Start Agent APP for test");
}
