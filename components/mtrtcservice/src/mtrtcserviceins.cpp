// The instance of "mtrtcservice": start and end, the start and end reports,
// the routing of bus messages and platform events to the three handlers,
// and the debug dumps (run on the service's own task).

#include "mtrtcserviceins.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcadp.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "mtrtcconflist.h"
#include "mtrtcreg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "zur/post.h"

namespace {

constexpr char kMdlMtDispatch[] = "MDL_MTDISPATCH";
constexpr uint32_t kRtcCallIdLen = 64;      // the call record's leading call id

std::atomic<CMtRtcServiceIns*> g_pRtcServiceIns{nullptr};

// The instance's dump table: what the debug-shell commands ask for, run on
// the service's task.
class CFrameRtcDumpHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;
  void Init();

 private:
  void DumpByParam(const TMtDumpReq& req) { static_cast<CMtRtcServiceIns*>(GetOwner())->InstanceDump(req.dumpId); }
  void DumpLastMsgs(const TMtDumpReq& /*req*/) { static_cast<CMtRtcServiceIns*>(GetOwner())->ShowLastMsgs(); }
  void SetListNum(const TMtDumpReq& req) {
    if (req.arg1 == 0 || req.arg1 > 0xFFFFu) {
      MT_LOG_ERROR(kMdlMtRtcSer, "[rtcgetnum] page size %u out of 1..65535, kept %u", req.arg1, RtcListPageSize());
      return;
    }
    RtcSetListPageSize(static_cast<uint16_t>(req.arg1));
    MT_LOG_INFO(kMdlMtRtcSer, "[rtcgetnum] list page size: %u", req.arg1);
  }
  static const TMtDumpRoute<CFrameRtcDumpHandler> kDumps[];
};

const TMtDumpRoute<CFrameRtcDumpHandler> CFrameRtcDumpHandler::kDumps[] = {
    {kRtcDumpCall, &CFrameRtcDumpHandler::DumpByParam},
    {kRtcDumpReg, &CFrameRtcDumpHandler::DumpByParam},
    {kRtcDumpCfg, &CFrameRtcDumpHandler::DumpByParam},
    {kRtcDumpStack, &CFrameRtcDumpHandler::DumpByParam},
    {kRtcDumpSubVid, &CFrameRtcDumpHandler::DumpByParam},
    {kRtcDumpSdp, &CFrameRtcDumpHandler::DumpByParam},
    {kRtcDumpLastMsg, &CFrameRtcDumpHandler::DumpLastMsgs},
    {kRtcDumpListNum, &CFrameRtcDumpHandler::SetListNum},
};

void CFrameRtcDumpHandler::Init() { InitDumps(kDumps); }

// Made in InsInit, deleted in InsExit (the service's task).
CFrameRtcDumpHandler* g_pcRtcDumpHandler = nullptr;

bool RtcInsPostEncoded(const CMtMsg& msg, uint32_t dstId, const char* module, const char* caller) {
  std::string encoded;
  if (!msg.Encode(encoded) || encoded.size() > kMtMsgMaxLen) {
    MT_LOG_ERROR(module, "[%s]%s Encode failed！", caller, msg.GetMsgId().c_str());
    return false;
  }
  if (ZurPost(dstId, EV_MTMSG, encoded.data(), static_cast<uint16_t>(encoded.size()), MtGetKernelNodeId(),
              kMtRtcServiceInsId, 0, MT_POST_TIMEOUT_MS) != 0) {
    MT_LOG_ERROR(module, "[%s]%s ZurPost failed！", caller, msg.GetMsgId().c_str());
    return false;
  }
  return true;
}

// A signalling handle as the service keeps it; false for a value no handle has.
bool RtcInsHandle(int64_t value, int& handle) {
  if (value < INT_MIN || value > INT_MAX) return false;
  handle = static_cast<int>(value);
  return true;
}

// Logs a message the routing drops. An SDP event's record kept by the
// binding goes with it.
void RtcInsDrop(const CMtMsg& msg, const char* format) {
  MT_LOG_ERROR(kMdlMtRtcSer, format, msg.GetMsgId().c_str());
  const std::string& name = msg.GetMsgId();
  if (name != ev::Ev_MT_Pubanswer_Ntf && name != ev::Ev_MT_Suboffer_Ntf) return;
  if (const mt::TU64* key = msg.GetBody<mt::TU64>(1)) (void)CMtRtcAdp::GetInstance()->TakeSdp(key->value());
}

// What the media bridge sends back on a connection: a fingerprint, an
// offer or an answer asked of it.
bool RtcInsIsBridgeAnswer(const std::string& name) {
  static const char* const kAnswers[] = {ev::Ev_MT_FingerPrint_Ntf, ev::Ev_MT_GetOffer_Ntf, ev::Ev_MT_GetAnswer_Ntf};
  return std::any_of(std::begin(kAnswers), std::end(kAnswers), [&name](const char* a) { return name == a; });
}

// A hang-up whose protocol body names another stack than ours.
bool RtcInsOtherStack(const CMtMsg& msg) {
  const mt::TU32* protocol = msg.GetBodyCount() > 1 ? msg.GetBody<mt::TU32>(1) : nullptr;
  return protocol != nullptr && protocol->value() != kRtcProtocol;
}

constexpr char kRtcInsNotProcess[] = "[CMtRtcServiceIns::MessageProc] not process msgid: %s ";
constexpr char kRtcInsBadHandle[] = "[CMtRtcServiceIns::MessageProc] msgid: %s call_handle is error, not process  ";

}  // namespace

CMtRtcServiceIns* RtcServiceIns() { return g_pRtcServiceIns.load(); }

CMtRtcServiceIns::CMtRtcServiceIns() = default;

CMtRtcServiceIns::~CMtRtcServiceIns() {
  delete m_pcConfList;
  delete m_pcRtcCall;
  delete m_pcRtcReg;
}

// ---------------------------------------------------------------- start and end

uint32_t CMtRtcServiceIns::InsInit(uint32_t /*initParam*/) {
  RtcSetListPageSize(16);
  if (m_pcRtcCall == nullptr) {
    m_pcRtcCall = new CMtRtcCall(this);
    m_pcRtcCall->BuildMsgMap();
    m_pcRtcCall->InitConfCtrl();
  }
  if (m_pcRtcReg == nullptr) {
    m_pcRtcReg = new CMtRtcReg(this);
    m_pcRtcReg->BuildMsgMap();
  }
  if (m_pcConfList == nullptr) {
    m_pcConfList = new CMtRtcConfList(this);
    m_pcConfList->BuildMsgMap();
  }
  if (g_pcRtcDumpHandler == nullptr) {
    g_pcRtcDumpHandler = new CFrameRtcDumpHandler(this);
    g_pcRtcDumpHandler->Init();
  }
  g_pRtcServiceIns.store(this);

  CMtRtcAdp* adp = CMtRtcAdp::GetInstance();
  RtcSetCurAdp(adp);
  const int nRet = adp->InitRtcAdapter();
  if (nRet != 0) MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcServiceIns::InsInit] init rtc adapter failed, nRet: %d ", nRet);

  SrvStart();
  mtPrintfLn("[CMtRtcServiceIns::InsInit] init end ...... ");
  return 1;
}

void CMtRtcServiceIns::InsExit() {
  if (CMtRtcAdp* adp = RtcCurAdp()) {
    (void)adp->DestroyRtcAdapter();
    RtcSetCurAdp(nullptr);
  }
  StopKeepLive();
  g_pRtcServiceIns.store(nullptr);
  // A later start in this process begins afresh: no handler, timer or
  // dump binding of this run stays.
  if (m_pcRtcCall != nullptr) {
    if (CMtRtcConfCtrl* conf = m_pcRtcCall->ConfCtrl()) conf->ExitRoutes();
    m_pcRtcCall->ExitRoutes();
  }
  if (m_pcRtcReg != nullptr) m_pcRtcReg->ExitRoutes();
  if (m_pcConfList != nullptr) m_pcConfList->ExitRoutes();
  delete m_pcConfList;
  m_pcConfList = nullptr;
  delete m_pcRtcCall;
  m_pcRtcCall = nullptr;
  delete m_pcRtcReg;
  m_pcRtcReg = nullptr;
  delete g_pcRtcDumpHandler;
  g_pcRtcDumpHandler = nullptr;
}

void CMtRtcServiceIns::SrvStart() {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcServiceIns::SrvStart] start...");
  mt::TTerminalInfo info;
  if (mtDscGetData("emMt_Rt_TerlInfo", &info) != 0) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcServiceIns::SrvStart] GetMtRtcSerVer is null！");
    info.Clear();
  }
  mt::TBOOL32 ok;
  ok.set_value(true);
  mt::TSrvKeepLiveInfo live;
  live.set_sysalias(kMtRtcServiceAlias);
  live.set_mtaid(kMtRtcServiceAppId);
  live.set_time(kMtRtcKeepAliveMs);
  mt::TString version;
  version.set_value(info.software_ver());
  const CMtMsg msg = MtMakeMsg(ev::Ev_MT_SrvStartResult_Ntf, {&ok, &live, &version});
  (void)RtcInsPostEncoded(msg, MT_DISPATCH_IID, kMdlMtRtcSer, "CMtRtcServiceIns::StartKeepLive");
}

void CMtRtcServiceIns::StopKeepLive() {
  mt::TBOOL32 ok;
  ok.set_value(false);
  mt::TU32 app;
  app.set_value(kMtRtcServiceAppId);
  const CMtMsg msg = MtMakeMsg(ev::Ev_MT_SrvEndtResult_Ntf, {&ok, &app});
  (void)RtcInsPostEncoded(msg, kMtSysCtrlInsId, kMdlMtDispatch, "CMtRtcServiceIns::StopKeepLive");
}

// ---------------------------------------------------------------- routing

uint32_t CMtRtcServiceIns::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 1;
  const std::string& name = msg->GetMsgId();
  MT_LOG_DEBUG(kMdlMtRtcSer, "[CMtRtcServiceIns::MessageProc] receive msgid: %s ", name.c_str());
  if (m_pcRtcReg == nullptr || m_pcRtcCall == nullptr) return 1;

  // What only the adapter binding posts comes from this instance only.
  if (RtcIsBindingName(name) && (srcId != kMtRtcServiceInsId || srcNode != 0)) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcServiceIns::MessageProc] msgid: %s from 0x%x node %u, not process ", name.c_str(),
                 srcId, srcNode);
    return 1;
  }

  // The conference list needs no call.
  if (m_pcConfList != nullptr && m_pcConfList->IsMsgRegistered(name)) {
    (void)m_pcConfList->HandleMsg(msg, srcId, srcNode);
    return 1;
  }
  if (m_pcRtcReg->IsMsgRegistered(name)) {
    (void)m_pcRtcReg->HandleMsg(msg, srcId, srcNode);
    return 1;
  }

  // The call-handle check: messages of a signalling handle.
  if (const mt::TStackHandle* handle = msg->GetBody<mt::TStackHandle>(0)) {
    int hCall = -1;
    int hAppCall = 0;
    if (!RtcInsHandle(handle->call(), hCall) || !RtcInsHandle(handle->app_call(), hAppCall)) {
      RtcInsDrop(*msg, kRtcInsBadHandle);
      return 1;
    }
    const bool incoming = name == ev::Ev_MtRtc_CallIncoming_Cmd;
    if (m_pcRtcCall->IsCallidUsed()) {
      if (hCall != m_pcRtcCall->CallHandle()) {
        if (incoming) {
          // A second call while one is bound: refused busy, the bound call stays.
          const mt::TBytes* record = msg->GetBody<mt::TBytes>(1);
          if (record == nullptr) return 1;
          char callId[kRtcCallIdLen] = {};
          std::memcpy(callId, record->value().data(), std::min<size_t>(record->value().size(), kRtcCallIdLen - 1));
          m_pcRtcCall->HangupCallByReason(hCall, callId, kRtcDisBusy);
          return 1;
        }
        RtcInsDrop(*msg, kRtcInsBadHandle);
        return 1;
      }
    } else if (incoming) {
      m_pcRtcCall->BindCall(hCall, hAppCall);
    } else {
      RtcInsDrop(*msg, kRtcInsNotProcess);
      return 1;
    }
  }

  // A hang-up also ends a meeting change that has no bound call (yet); one
  // meant for another protocol stack (call control refusing a SIP or H.323
  // call) is the call handler's to leave alone, bound call or not.
  const bool callFree = CMtRtcCall::IsCallFreeMsg(name) ||
                        (name == ev::Ev_Mtpa_Hangup_Cmd && (m_pcRtcCall->MeetingChange() || RtcInsOtherStack(*msg)));
  if (callFree || m_pcRtcCall->IsCallidUsed()) {
    if (m_pcRtcCall->HandleMsg(msg, srcId, srcNode) == 0) RtcInsDrop(*msg, kRtcInsNotProcess);
    return 1;
  }
  // The media bridge answers a connection's requests on its own task, so
  // the answer to one asked late in a call can come after the hang-up, as
  // can the window's periodic status request: nothing to do then, and no
  // fault.
  if (RtcInsIsBridgeAnswer(name) || name == ev::Ev_Mtpa_GetConfInfo_Req) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcServiceIns::MessageProc] %s after the call ended, dropped", name.c_str());
    return 1;
  }
  RtcInsDrop(*msg, kRtcInsNotProcess);
  return 1;
}

uint32_t CMtRtcServiceIns::MessageProc(CMessage* msg) {
  if (msg == nullptr) return 1;
  if (msg->event == EV_MTINS_DUMP) {
    if (g_pcRtcDumpHandler != nullptr) (void)g_pcRtcDumpHandler->HandleDump(msg);
    return 1;
  }
  if (m_pcRtcCall != nullptr && m_pcRtcCall->HandleMsg(msg) != 0) return 1;
  if (m_pcRtcReg != nullptr) (void)m_pcRtcReg->HandleMsg(msg);
  return 1;
}

// ---------------------------------------------------------------- dumps

void CMtRtcServiceIns::InstanceDump(uint32_t param) {
  CMtRtcConfCtrl* conf = m_pcRtcCall != nullptr ? m_pcRtcCall->ConfCtrl() : nullptr;
  switch (param) {
    case kRtcDumpCall:
      if (m_pcRtcCall != nullptr) m_pcRtcCall->Dump();
      if (conf != nullptr) conf->PrintConfCtrlState();
      break;
    case kRtcDumpReg:
      if (m_pcRtcReg != nullptr) m_pcRtcReg->Dump();
      break;
    case kRtcDumpSubVid:
      if (conf != nullptr) conf->SetSubVid();
      break;
    case kRtcDumpSdp:
      if (conf != nullptr) conf->PrintSdp();
      break;
    default:  // mtrtccfg, mtrtcstack and the rest print nothing
      break;
  }
}
