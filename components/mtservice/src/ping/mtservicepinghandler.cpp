// The ping handler of "pingtest": the address-server reachability test.

#include "ping/mtservicepinghandler.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "zur/post.h"
#include "mtserviceabstracthandler.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structcfg.pb.h"
#include "zur/step.h"

namespace {

const TMtMsgRoute<CMtServicePingHandler> kPingHandlerRoutes[] = {
    {ev::Ev_MT_CheckPing_Req, &CMtServicePingHandler::onCheckPing},
    {ev::Ev_MT_ExitAllThread_Req, &CMtServicePingHandler::onExitAllThread},
    {ev::Ev_MT_GetNextFastIp_Req, &CMtServicePingHandler::onGetNextFastIp},
};

constexpr char kPingHandlerPortSetting[] = "MTSTACK_APS_PROBE_PORT";

// The probe port of the setting; the default when unset or not a port.
uint16_t PingHandlerReadPort() {
  const char* text = std::getenv(kPingHandlerPortSetting);
  if (text == nullptr || *text == '\0') return CMtServicePingHandler::kDefaultProbePort;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value == 0 || value > 65535 || *text == '-' || *text == '+') {
    MT_LOG_WARN(kMdlMtService, "[CMtServicePingHandler]%s \"%s\" is no port, %d used\n", kPingHandlerPortSetting,
                text, static_cast<int>(CMtServicePingHandler::kDefaultProbePort));
    return CMtServicePingHandler::kDefaultProbePort;
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

// ---------------------------------------------------------------- state

TPingState::~TPingState() {
  if (hSem != nullptr) (void)ZurSemDelete(hSem);
  hSem = nullptr;
}

void TPingState::Lock() {
  if (hSem != nullptr) {
    (void)ZurSemTake(hSem);
  } else {
    muNoSem.lock();
  }
}

void TPingState::Unlock() {
  if (hSem != nullptr) {
    (void)ZurSemGive(hSem);
  } else {
    muNoSem.unlock();
  }
}

// ---------------------------------------------------------------- handler

CMtServicePingHandler* CMtServicePingHandler::s_pInstance = nullptr;

CMtServicePingHandler::CMtServicePingHandler()
    : CAbstractMsgHandler(nullptr), m_ptState(std::make_shared<TPingState>()) {}

CMtServicePingHandler::~CMtServicePingHandler() {
  // Probe tasks still running keep the state; their test is over.
  m_ptState->Lock();
  ++m_ptState->dwTestNo;
  ResetTest(m_ptState.get());
  m_ptState->Unlock();
  ClearMsgHandlers();
}

CMtServicePingHandler* CMtServicePingHandler::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CMtServicePingHandler();
  return s_pInstance;
}

bool CMtServicePingHandler::Exists() { return s_pInstance != nullptr; }

void CMtServicePingHandler::Release() {
  CMtServicePingHandler* self = s_pInstance;
  s_pInstance = nullptr;
  delete self;
}

int CMtServicePingHandler::Init() {
  m_wProbePort = PingHandlerReadPort();
  // The probe tasks may already share the state: the lock is made once.
  if (m_ptState->hSem != nullptr) return 1;
  ZurSemHandle sem = nullptr;
  if (ZurSemBCreate(&sem) != 1 || sem == nullptr) {
    MT_LOG_ERROR(kMdlMtService, "ZurSemBCreate error\n");
    return 0;
  }
  m_ptState->hSem = sem;
  return 1;
}

int CMtServicePingHandler::InitRoutes(uint32_t srcIid) {
  SetPostSrcId(srcIid);
  // The three names in the order they are subscribed.
  return CAbstractMsgHandler::InitRoutes(kPingHandlerRoutes);
}

void CMtServicePingHandler::IpText(uint32_t dwIp, char (&text)[16]) { (void)mtIpToStr(dwIp, text); }

TPingSnapshot CMtServicePingHandler::Snapshot() const {
  TPingSnapshot out;
  TPingState* st = m_ptState.get();
  st->Lock();
  for (const TPingedIpRef& e : st->m_vctPingedIpAdds) out.pinged.push_back(*e);
  for (const TPingedIpRef& e : st->m_vctSortedIpAdds) out.sorted.push_back(e->dwIp);
  out.nPingIpCount = st->nPingIpCount;
  out.m_nFinishedCount = st->m_nFinishedCount;
  out.m_nWaitCount = st->m_nWaitCount;
  out.nCurIpCount = st->nCurIpCount;
  out.m_bExitAllThread = st->m_bExitAllThread;
  out.taskIds = st->m_vctTaskIds.size();
  out.dwTestNo = st->dwTestNo;
  out.nLiveTasks = st->nLiveTasks;
  st->Unlock();
  return out;
}

void CMtServicePingHandler::ResetTest(TPingState* st) {
  st->nPingIpCount = 0;
  st->m_nFinishedCount = 0;
  st->m_nWaitCount = 0;
  st->nCurIpCount = 0;
  // The tasks of the old test are not ended: they see their test is over.
  st->m_vctTaskIds.clear();
  st->m_vctPingedIpAdds.clear();
  st->m_vctSortedIpAdds.clear();
}

void CMtServicePingHandler::PostChangeApsNtf(uint32_t dwIp) {
  mt::TMTServerAddress addr;
  addr.set_ip(dwIp);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_ChangeAps_Ntf);
  ntf.AddBody(addr);
  // To every subscriber, and first to the session that asked: a client that
  // does not subscribe the name (the APS client) hears the answer to its own
  // check. The terminal service subscribes it: addressed as well, its login
  // module would take every hand-out twice.
  if (!MtServiceIsOwnSession(m_strRequester)) ntf.SetSessionId(m_strRequester);
  (void)PostMsg(ntf);  // a failure is logged by the post
}

int CMtServicePingHandler::PostMsg(const CMtMsg& msg) {
  uint8_t buf[kMtMsgMaxLen];
  uint16_t len = sizeof(buf);
  if (!msg.Encode(buf, len)) {
    MT_LOG_ERROR(kMdlMtService, "[HttpsCallBack] msg encode failed, msg=%s\n", msg.GetMsgId().c_str());
    return 0;
  }
  const int res = ZurPost(MT_DISPATCH_IID, EV_MTMSG, buf, len, MtGetKernelNodeId(), GetPostSrcId(), 0,
                          MT_POST_TIMEOUT_MS);
  if (res != 0) {
    MT_LOG_ERROR(kMdlMtService, "[HttpsCallBack] zurpost failed, msg=%s,res=%d\n", msg.GetMsgId().c_str(), res);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- the three names

uint32_t CMtServicePingHandler::onCheckPing(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtService, "onCheckPing.....\n");
  const auto* list = msg != nullptr ? msg->GetBody<mt::TMtAPSAddrFromSrv>(0) : nullptr;
  if (list == nullptr) return 0;
  m_strRequester = msg->GetSessionId();

  TPingState* st = m_ptState.get();
  std::vector<uint32_t> ips;
  for (const mt::TMtAPSSvrAddr& entry : list->srv_list()) {
    char text[16];
    IpText(entry.aps_login_ip(), text);
    if (entry.aps_login_ip() == 0) {
      MT_LOG_WARN(kMdlMtService, "[Ping]candidate without address skipped\n");
      continue;
    }
    if (ips.size() >= kMaxCandidates) {
      MT_LOG_WARN(kMdlMtService, "[Ping]candidate %s ignored: only the first %d are probed\n", text,
                  static_cast<int>(kMaxCandidates));
      continue;
    }
    ips.push_back(entry.aps_login_ip());
  }

  st->Lock();
  ++st->dwTestNo;
  st->m_bExitAllThread = 0;
  ResetTest(st);
  for (uint32_t ip : ips) {
    auto entry = std::make_shared<TPingedIpAdd>();
    entry->dwIp = ip;
    entry->nTime = kNoAnswerUs;
    st->m_vctPingedIpAdds.push_back(std::move(entry));
  }
  const int32_t count = static_cast<int32_t>(st->m_vctPingedIpAdds.size());
  st->Unlock();

  MT_LOG_INFO(kMdlMtService, "m_vctPingedIpAdds.size():%d\n", count);
  if (count == 1) {
    PostChangeApsNtf(ips[0]);
  } else {
    CheckPing();
  }
  return 1;
}

uint32_t CMtServicePingHandler::onExitAllThread(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mtPrintf("onExitAllThread.....\n");
  TPingState* st = m_ptState.get();
  st->Lock();
  st->m_bExitAllThread = 1;
  ++st->dwTestNo;  // its probes change nothing from here on
  ResetTest(st);
  st->Unlock();
  return 1;
}

uint32_t CMtServicePingHandler::onGetNextFastIp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtService, "onGetNextFastIp.....\n");
  if (msg != nullptr) m_strRequester = msg->GetSessionId();
  GetNextFastIp();
  return 1;
}

// ---------------------------------------------------------------- test and hand-out

void CMtServicePingHandler::CheckPing() {
  MT_LOG_INFO(kMdlMtService, "[CMtServicePingHandler]CheckPing!...\n");
  TPingState* st = m_ptState.get();
  st->Lock();
  st->m_vctTaskIds.clear();
  const size_t count = st->m_vctPingedIpAdds.size();
  const uint32_t testNo = st->dwTestNo;
  st->Unlock();

  PingConnectFn connect = m_fnConnect;
  if (!connect) {
    connect = [](uint32_t ip, uint16_t port, TPingConnectTimes* times) {
      return ConnectWithin(ip, port, kConnectBoundMs, times);
    };
  }
  for (size_t i = 0; i < count; ++i) {
    auto* arg = new TPingTaskArg{m_ptState, testNo, m_wProbePort, connect};
    st->Lock();
    ++st->nLiveTasks;
    st->Unlock();
    const ZurTaskId task = ZurTaskCreate(&PingTaskProc, "tLoginApsTest", kTaskPriority, kTaskStack, arg, 0, nullptr);
    st->Lock();
    if (task == 0) {
      --st->nLiveTasks;
    } else {
      st->m_vctTaskIds.push_back(task);
    }
    st->Unlock();
    if (task == 0) {
      delete arg;
      MT_LOG_INFO(kMdlMtService, "CheckPing: ZurTaskCreate failed!...\n");
    }
  }
  GetNextFastIp();
}

void CMtServicePingHandler::GetNextFastIp() {
  TPingState* st = m_ptState.get();
  bool post = false;
  bool ended = false;
  uint32_t ip = 0;
  st->Lock();
  for (;;) {
    const bool ready = st->nCurIpCount < st->m_nFinishedCount;
    if (ready || st->m_nWaitCount >= kMaxWaits) {
      if (st->nCurIpCount < static_cast<int32_t>(st->m_vctSortedIpAdds.size())) {
        if (ready) st->m_nWaitCount = 0;
        ip = st->m_vctSortedIpAdds[static_cast<size_t>(st->nCurIpCount)]->dwIp;
        ++st->nCurIpCount;
        post = true;
      }
      break;
    }
    ++st->m_nWaitCount;
    st->Unlock();
    ZurStepDelay(kWaitStepMs);  // platform time; a stepping test sees the task waiting
    st->Lock();
  }
  ended = st->m_bExitAllThread != 0;
  st->Unlock();
  if (post) {
    PostChangeApsNtf(ip);
  } else {
    MT_LOG_ERROR(kMdlMtService, "[Ping]nCurIpCount is too big...\n");
    // No address is left to hand out: the login that asked can only fail.
    // After the exit request no login waits on this test.
    if (!ended) PostNoAddressLeft();
  }
}

void CMtServicePingHandler::PostNoAddressLeft() {
  // A failed login result of the address test: the terminal service's login
  // module ends its own login with the code of the last refusal; any other
  // client's failure reaches the desktop side as it is.
  mt::TMtApsLoginErrcode result;
  result.set_is_sucess(false);
  mt::TMtPlatformInfo info;
  info.set_version("");
  info.set_ip(0);
  info.set_protocol(mt::emHTTP);
  info.set_resource_type(mt::emResourceType_None);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_ApsLoginResult_Ntf);
  ntf.AddBody(result);
  ntf.AddBody(info);
  (void)PostMsg(ntf);  // to the subscribers; a failure is logged by the post
}

// ---------------------------------------------------------------- probes

void CMtServicePingHandler::PingTaskProc(void* param) {
  std::unique_ptr<TPingTaskArg> arg(static_cast<TPingTaskArg*>(param));
  TPingedIpRef entry;
  bool connected = false;
  int64_t nTime = kNoAnswerUs;
  const bool took = PingServer(arg.get(), &entry, &connected, &nTime);
  TPingState* st = arg->state.get();
  st->Lock();
  // A probe of an ended test changes nothing.
  if (took && arg->dwTestNo == st->dwTestNo) {
    if (connected) entry->nTime = nTime;
    SortPingedIps(st);
    ++st->m_nFinishedCount;
  }
  --st->nLiveTasks;
  st->Unlock();
  // The last owner frees the state (and the lock) here, after giving it.
}

bool CMtServicePingHandler::PingServer(TPingTaskArg* arg, TPingedIpRef* entry, bool* connected, int64_t* nTime) {
  TPingState* st = arg->state.get();
  st->Lock();
  if (arg->dwTestNo != st->dwTestNo) {
    st->Unlock();  // its test ended before it began
    return false;
  }
  if (st->nPingIpCount >= static_cast<int32_t>(st->m_vctPingedIpAdds.size())) {
    MT_LOG_ERROR(kMdlMtService, "[Ping]pcPing->nPingIpCount is too big...\n");
    st->Unlock();
    return false;
  }
  *entry = st->m_vctPingedIpAdds[static_cast<size_t>(st->nPingIpCount)];
  ++st->nPingIpCount;
  st->m_vctSortedIpAdds.push_back(*entry);
  const uint32_t ip = (*entry)->dwIp;
  st->Unlock();

  if (SockInit() != 1) {
    MT_LOG_ERROR(kMdlMtService, "[Ping]WSAStartup Error...\n");
    return true;
  }
  TPingConnectTimes times;
  const int err = arg->connect(ip, arg->wPort, &times);
  char text[16];
  IpText(ip, text);
  if (err != 0) {
    MT_LOG_ERROR(kMdlMtService, "[Ping]connect error...dwErr:%d %s\n", err, text);
    (void)SockCleanUp();
    return true;
  }
  *nTime = (times.endSec - times.startSec) * 1000000 + (times.endUsec - times.startUsec);
  *connected = true;
  MT_LOG_INFO(kMdlMtService, "[Ping]:%lld %lld %lld %lld %s %lld \n", static_cast<long long>(times.startSec),
              static_cast<long long>(times.endSec), static_cast<long long>(times.startUsec),
              static_cast<long long>(times.endUsec), text, static_cast<long long>(*nTime));
  (void)SockCleanUp();
  return true;
}

void CMtServicePingHandler::SortPingedIps(TPingState* st) {
  std::vector<TPingedIpRef>& sorted = st->m_vctSortedIpAdds;
  if (sorted.empty()) return;
  // What was handed out keeps its place: each candidate is named once.
  const size_t from = std::min(sorted.size(), static_cast<size_t>(std::max(st->nCurIpCount, 0)));
  if (sorted.size() - from >= 2) {
    std::stable_sort(sorted.begin() + static_cast<std::ptrdiff_t>(from), sorted.end(),
                     [](const TPingedIpRef& a, const TPingedIpRef& b) { return a->nTime < b->nTime; });
  }
  for (const TPingedIpRef& e : sorted) {
    char text[16];
    IpText(e->dwIp, text);
    MT_LOG_INFO(kMdlMtService, "m_vctPingedIpAdds.at(n).achDestIp:%s m_vctPingedIpAdds.at(n).nTime:%lld\n", text,
                static_cast<long long>(e->nTime));
  }
}

int CMtServicePingHandler::ConnectWithin(uint32_t dwIp, uint16_t wPort, uint32_t boundMs, TPingConnectTimes* times) {
  TPingConnectTimes local;
  TPingConnectTimes* t = times != nullptr ? times : &local;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return errno != 0 ? errno : EIO;
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    const int err = errno != 0 ? errno : EIO;
    (void)SockClose(fd);
    return err;
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(wPort);
  sa.sin_addr.s_addr = dwIp;  // network order already

  timeval start{};
  ::gettimeofday(&start, nullptr);
  const auto begun = std::chrono::steady_clock::now();
  int err = 0;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    err = errno;
    if (err == EINPROGRESS || err == EINTR) {
      err = ETIMEDOUT;
      for (;;) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun).count();
        if (spent >= static_cast<int64_t>(boundMs)) break;
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, static_cast<int>(static_cast<int64_t>(boundMs) - spent));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          err = errno;
          break;
        }
        if (n == 0) continue;  // the loop checks the bound
        int soErr = 0;
        socklen_t len = sizeof soErr;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len) != 0) soErr = errno;
        err = soErr;
        break;
      }
    }
  }
  timeval end{};
  ::gettimeofday(&end, nullptr);
  (void)SockClose(fd);
  t->startSec = start.tv_sec;
  t->startUsec = start.tv_usec;
  t->endSec = end.tv_sec;
  t->endUsec = end.tv_usec;
  return err;
}
