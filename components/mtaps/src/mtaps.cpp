// The APS login client's frame: start and stop of the application "mtaps"
// (148), its one instance, the handler manager, the two post routines, the
// configured address and the debug-shell commands.

#include "mtaps.h"

#include <atomic>
#include <mutex>
#include <string>

#include "mtabstractinstance/mtlifecycle.h"
#include "mtaps/start.h"
#include "mtapscommon.h"
#include "mtapshttpadp.h"
#include "mtapsloginbase.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zur/post.h"
#include "zur/shell.h"

std::atomic<uint32_t> g_bApsRedirect{1};

namespace {

using CMtApsApp = zTemplate<CMtApsIns, 1>;
CMtApsApp g_cMtApsApp;

constexpr uint8_t kApsAppPriority = 80;
constexpr uint16_t kApsAppQueue = 1024;
constexpr uint32_t kApsAppStack = 409600;
constexpr size_t kApsSubscribeMax = 4096;

// The manager singleton: made and released on the instance's task; read by
// the shell's and the tests' threads only through ApsMainLogin.
std::atomic<CMtApsMsgHandlerMgr*> g_pcApsMsgHandlerMgr{nullptr};

// The names the client takes from the bus, in the order it subscribes them.
constexpr const char* kApsSubscribedNames[] = {
    ev::Ev_MT_LoginApsSvr_Cmd,
    ev::Ev_MT_LogoutApsSvr_Cmd,
    ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd,
};

// The instance's dump table: the debug-shell commands' work, run on the
// instance's own task.
class CFrameApsDumpHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;
  void Init();

 private:
  void DumpUseHttp(const TMtDumpReq& req) { static_cast<CMtApsIns*>(GetOwner())->InstanceDump(req.arg1); }
  static const TMtDumpRoute<CFrameApsDumpHandler> kDumps[];
};
const TMtDumpRoute<CFrameApsDumpHandler> CFrameApsDumpHandler::kDumps[] = {
    {kApsDumpUseHttp, &CFrameApsDumpHandler::DumpUseHttp},
};
void CFrameApsDumpHandler::Init() { InitDumps(kDumps); }

// Made in InsInit, deleted in InsExit (the instance's task).
CFrameApsDumpHandler* g_pcApsDumpHandler = nullptr;

// The shell keeps every registration of a name: once per process.
void ApsRegCommandsOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    ZurRegCommand("mtapsver", ZUR_CMD_FN(mtapsver), "");
    ZurRegCommand("mtapiusehttp", ZUR_CMD_FN(mtapiusehttp), "");
    ZurRegCommand("mtsetredirect", ZUR_CMD_FN(mtsetredirect), "");
  });
}

// Encodes msg and posts it as a bus message from the client's instance.
bool ApsPostEncoded(const CMtMsg& msg, uint32_t dstId, uint32_t dstNode, const char* caller) {
  char buf[kMtMsgMaxLen];
  uint16_t len = sizeof(buf);
  if (!msg.Encode(buf, len)) {
    MT_LOG_ERROR(kMdlMtAps, "[%s] msg encode failed, msg: %s ", caller, msg.GetMsgId().c_str());
    return false;
  }
  const int res = ZurPost(dstId, EV_MTMSG, buf, len, dstNode, kMtApsInsId, 0, MT_POST_TIMEOUT_MS);
  if (res != 0) {
    MT_LOG_ERROR(kMdlMtAps, "[%s] zurpost failed, msg=%s,res=%d\n", caller, msg.GetMsgId().c_str(), res);
    return false;
  }
  return true;
}

// Host text and IPv4 flag of an address given as an IPv4 number and an
// IPv6 text: the dotted text unless the number is 0 or all ones.
bool ApsIpv4Host(uint32_t ip, std::string* host, uint32_t* isIpv4) {
  if (ip == 0 || ip == 0xFFFFFFFFu) return false;
  *host = mtIpToText(ip);
  *isIpv4 = 1;
  return true;
}

// Whether the application exists now (its semaphore is given back at once:
// QuitApp needs it).
bool ApsAppRunning() { return static_cast<bool>(CAppRef(kMtApsAppId)); }

}  // namespace

// ---------------------------------------------------------------- start and stop

int MtApsStart(void* startParam) {
  ZurRegModuleDll("mtapsdll.dll");
  if (MtEnsurePlatform(kMdlMtAps, "MtApsStart") != 1) return 0;
  if (ApsAppRunning()) return 1;  // already running: nothing to do
  mtLogRegModule(kMdlMtAps, "mtaps", 0);
  if (MtConnectKernel(startParam, kMdlMtAps, "[MtApsStart] connect to kernel failed!") != 1) return 0;
  ApsLoadSettings();
  ApsRegCommandsOnce();
  if (MtStartApp(&g_cMtApsApp, "mtaps", kMtApsAppId, kApsAppPriority, kApsAppQueue, kApsAppStack, 0) != 1) {
    MT_LOG_ERROR(kMdlMtAps, "[MtApsStart] create app mtaps(%u) failed", static_cast<unsigned>(kMtApsAppId));
    return 0;
  }
  MT_LOG_INFO(kMdlMtAps, "[MtApsStart]...");
  return 1;
}

int MtApsStop() {
  if (ApsAppRunning() && QuitApp(&g_cMtApsApp) != 1) {
    MT_LOG_ERROR(kMdlMtAps, "[MtApsStop] mtaps(%u) did not quit in time", static_cast<unsigned>(kMtApsAppId));
  }
  CMtApsLoginBase::ResetStatics();
  g_bApsRedirect.store(1);
  MT_LOG_INFO(kMdlMtAps, "[MtApsStop]...");
  return 1;
}

// ---------------------------------------------------------------- instance

uint32_t CMtApsIns::InsInit(uint32_t /*initParam*/) {
  CMtApsMsgHandlerMgr* mgr = CMtApsMsgHandlerMgr::CreateInstance(this);
  mgr->Init(this);
  g_pcApsDumpHandler = new CFrameApsDumpHandler(this);
  g_pcApsDumpHandler->Init();
  (void)CMtApsHttpAdp::Create();
  return 1;
}

void CMtApsIns::InsExit() {
  // The requests still out end here, while the application is there to take
  // their answers (code 0, dropped with its mailbox): nothing of this client
  // is left to call back once it has gone, and nothing starts a request
  // after its exit.
  CMtApsHttpAdp::CloseAllTransfers();
  CMtApsMsgHandlerMgr::Release();
  delete g_pcApsDumpHandler;
  g_pcApsDumpHandler = nullptr;
  CMtApsHttpAdp::Release();
}

uint32_t CMtApsIns::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 0;
  MT_LOG_DEBUG(kMdlMtAps, "[CMtApsIns::MessageProc] msgid:%s", msg->GetMsgId().c_str());
  CMtApsMsgHandlerMgr* mgr = CMtApsMsgHandlerMgr::GetInstance();
  if (mgr == nullptr) return 0;
  return mgr->HandleMsg(msg, srcId, srcNode) != 0 ? 1 : 0;
}

uint32_t CMtApsIns::MessageProc(CMessage* msg) {
  if (msg == nullptr) return 0;
  MT_LOG_DEBUG(kMdlMtAps, "[CMtApsIns::MessageProc] zur event_id:%d", static_cast<int>(msg->event));
  if (msg->event == EV_MTINS_DUMP) {
    return g_pcApsDumpHandler != nullptr && g_pcApsDumpHandler->HandleDump(msg) != 0 ? 1 : 0;
  }
  CMtApsMsgHandlerMgr* mgr = CMtApsMsgHandlerMgr::GetInstance();
  if (mgr == nullptr) return 0;
  return mgr->HandleMsg(msg) != 0 ? 1 : 0;
}

void CMtApsIns::InstanceDump(uint32_t param) {
  CMtApsMsgHandlerMgr* mgr = CMtApsMsgHandlerMgr::GetInstance();
  if (mgr == nullptr) return;
  if (param == 0) mgr->SetUseHttp(1);
  if (param == 1) mgr->SetUseHttp(0);
}

// ---------------------------------------------------------------- handler manager

CMtApsMsgHandlerMgr* CMtApsMsgHandlerMgr::CreateInstance(CInstance* owner) {
  CMtApsMsgHandlerMgr* mgr = g_pcApsMsgHandlerMgr.load();
  if (mgr == nullptr) {
    mgr = new CMtApsMsgHandlerMgr(owner);
    g_pcApsMsgHandlerMgr.store(mgr);
  }
  return mgr;
}

CMtApsMsgHandlerMgr* CMtApsMsgHandlerMgr::GetInstance() { return g_pcApsMsgHandlerMgr.load(); }

void CMtApsMsgHandlerMgr::Release() { delete g_pcApsMsgHandlerMgr.exchange(nullptr); }

// The main login object deletes the objects it made.
CMtApsMsgHandlerMgr::~CMtApsMsgHandlerMgr() { delete m_pcLoginBase; }

void CMtApsMsgHandlerMgr::Init(CInstance* owner) {
  m_pcLoginBase = new CMtApsLoginBase(owner);
  (void)SubscribeMsg();
  m_pcLoginBase->Init(owner);
}

int CMtApsMsgHandlerMgr::SubscribeMsg() {
  mt::TSubsMsgID ids;
  for (const char* name : kApsSubscribedNames) ids.add_msgid(name);
  if (ids.ByteSizeLong() > kApsSubscribeMax) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsMsgHandlerMgr::SubscribeMsg] buffer size too big ");
    return 0;
  }
  return ApsPostNotify(ev::Ev_MT_Subscribe_Cmd, {&ids}) ? 1 : 0;
}

uint32_t CMtApsMsgHandlerMgr::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (m_pcLoginBase == nullptr) return 0;
  return m_pcLoginBase->HandleMsg(msg, srcId, srcNode);
}

int CMtApsMsgHandlerMgr::HandleMsg(CMessage* msg) {
  if (m_pcLoginBase == nullptr) return 0;
  return m_pcLoginBase->HandleMsg(msg);
}

void CMtApsMsgHandlerMgr::SetUseHttp(uint32_t value) {
  if (m_pcLoginBase != nullptr) m_pcLoginBase->m_bUseHttp = value;
}

CMtApsLoginBase* ApsMainLogin() {
  CMtApsMsgHandlerMgr* mgr = g_pcApsMsgHandlerMgr.load();
  return mgr != nullptr ? mgr->LoginBase() : nullptr;
}

// ---------------------------------------------------------------- posting

bool PostToDispatch(CMtMsg& msg, uint32_t routeMode) {
  if (routeMode == kApsRouteRequest) {
    msg.PushReqPath("");
  } else if (routeMode == kApsRouteReply) {
    msg.SetSessionId(msg.PopReqPath());
  }
  return ApsPostEncoded(msg, MT_DISPATCH_IID, MtGetKernelNodeId(), "PostToDispatch");
}

bool PostToSelf(const CMtMsg& msg) { return ApsPostEncoded(msg, kMtApsInsId, 0, "PostToSelf"); }

namespace {

CMtMsg ApsMakeMsg(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) msg.AddBody(*body);
  return msg;
}

}  // namespace

bool ApsPostNotify(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg = ApsMakeMsg(name, bodies);
  return PostToDispatch(msg, kApsRouteNotify);
}

bool ApsPostSelf(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies) {
  return PostToSelf(ApsMakeMsg(name, bodies));
}

// ---------------------------------------------------------------- configured address

int GetApsIpFromApsListCfg(std::string* host, uint32_t* isIpv4) {
  mt::TMtAPSSvrList list;
  if (mtDscGetData("emMt_Cfg_APSList", &list) != 0) {
    MT_LOG_ERROR(kMdlMtAps, "[GetApsIpFromApsListCfg] read emMt_Cfg_APSList failed");
    list.Clear();
  }
  mt::TMtAPSSvr entry;
  const int count = list.srv_addr_list_size();
  if (!list.is_auto_select()) {
    if (list.cur_index() < static_cast<uint32_t>(count)) entry = list.srv_addr_list(static_cast<int>(list.cur_index()));
  } else if (count > 0) {
    entry = list.srv_addr_list(count - 1);
    for (const mt::TMtAPSSvr& candidate : list.srv_addr_list()) {
      if (candidate.addr_type() == mt::emSrvAddrTypeDefault) {
        entry = candidate;
        break;
      }
    }
  }
  MT_LOG_INFO(kMdlMtAps, "[GetApsIpFromApsListCfg] tAddr: %s", DescribeRecord(entry, {.single_line = true}).c_str());
  if (host == nullptr || isIpv4 == nullptr) return 1;
  if (!ApsIpv4Host(entry.aps_login_ip(), host, isIpv4)) {
    *host = entry.ipv6();
    *isIpv4 = 0;
  }
  return 1;
}

int GetApsIpFromApsAddr(std::string* host, uint32_t* isIpv4, const mt::TMtAPSSvrAddr& addr) {
  if (host == nullptr || isIpv4 == nullptr) return 1;
  if (!ApsIpv4Host(addr.aps_login_ip(), host, isIpv4) && !addr.ipv6().empty()) {
    *host = addr.ipv6();
    *isIpv4 = 0;
  }
  return 1;
}

// ---------------------------------------------------------------- debug shell

int mtapsver() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kMtApsVersion, __DATE__, __TIME__);
  return 0;
}

int mtapiusehttp(int n) {
  ZurPrintf(1, 0, "set http: %d", n);
  // Runs on the instance's own task: parameter 0 sets the switch, 1 clears it.
  return MtShellDump("mtapiusehttp", kMtApsInsId, kApsDumpUseHttp, n == 0 ? 1 : 0);
}

int mtsetredirect(int n) {
  g_bApsRedirect.store(static_cast<uint32_t>(n));
  ZurPrintf(1, 0, "mtsetredirect: %d", n);
  return 0;
}
