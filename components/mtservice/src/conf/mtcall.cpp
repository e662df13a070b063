// Call control: the object, its maps, dispatch and release.

#include "conf/mtcall.h"
#include "conf/mtdevicehook.h"

#include <iterator>

#include "conf/mtchanmgr.h"
#include "conf/mtconfctrl.h"
#include "modules/mtservicesechandler.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdsc/mtdsc.h"
#include "mtenumname.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicehandlermgr.h"
#include "mtutils/mtutils.h"

namespace mtcallcore {

// Route rows of the object and of capability selection.
const TMtMsgRoute<CMtCall> kCoreRoutes[] = {
    {ev::Ev_MT_BLL_Conf_SetCallCap_Cmd, &CMtCall::SetCallCap_Cmd},
    {ev::Ev_MT_BLL_Conf_AdjustH264CapRes_Cmd, &CMtCall::OnAdjustH264CapRes_Cmd},
};

}  // namespace mtcallcore

// Holds emProtocolBegin until a call is placed or comes in. InitCallParam does not write it, so
// the last protocol can still be read after ReleaseCall.
uint32_t g_emLastCallProtocol = mt::emProtocolBegin;

CMtCall* CMtCall::s_pInstance = nullptr;

// Only constructs the object: the channel manager and conference control pointers stay null until
// Create runs. The first caller's ins becomes the owner that Create later hands to both, so that
// call must pass the real instance.
CMtCall* CMtCall::GetInstance(CAbstractIns* ins) {
  if (s_pInstance == nullptr) s_pInstance = new CMtCall(ins);
  return s_pInstance;
}

void CMtCall::DestroyInstance() {
  // The destructor runs while s_pInstance is still set, so PeekInstance returns the object until
  // the delete is over.
  delete s_pInstance;
  s_pInstance = nullptr;
}

CMtCall* CMtCall::PeekInstance() { return s_pInstance; }

void CMtCall::SendStatusToPeerIfInCall() {
  // Both checks are needed, because the object exists without conference control before Create and
  // after ReleaseSubObjects.
  if (s_pInstance != nullptr && s_pInstance->m_pcConfCtrl != nullptr) s_pInstance->m_pcConfCtrl->OnSendStatusToPeer();
}

CMtCall::CMtCall(CAbstractIns* ins) : CMtServiceAbstractHandler(ins) {
  // Every member starts empty (see the initialisers); the capability records
  // and channel counts are empty until Create loads them.
  InitCallParam();
}

CMtCall::~CMtCall() {
  (void)ReleaseSubObjects();
  // No timer of call control may fire into a deleted object.
  ExitRoutes();
}

// The two pointers only mirror singletons owned by their own classes, so they are nulled once
// those are destroyed. From then on HandleMsg still serves messages of the own map, but returns 0
// for other messages and for every timer.
uint32_t CMtCall::ReleaseSubObjects() {
  CMtChanMgr::DestroyInstance();
  CMtConfCtrl::DestroyInstance();
  m_pcChanMgr = nullptr;
  m_pcConfCtrl = nullptr;
  return 1;
}

const char* CMtCall::CallStateName(uint32_t state) {
  // The bound keeps an out-of-range value from indexing past the ten names: 7 gives
  // "emCallConnected", 10 gives "?".
  return state < std::size(kMtCallStateNames) ? kMtCallStateNames[state] : "?";
}

// Runs from the constructor and from ReleaseCall, so it must not rely on the sub-objects. A new
// per-call field needs its reset here, or its value leaks into the next call; fields marked "kept"
// in the class are left out on purpose.
void CMtCall::InitCallParam() {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::InitCallParam]");
  m_bSilentRelease = 0;
  m_bPeerStackAfter5p0 = 0;
  m_emCallingType = mt::emOutCall;
  // Entering a state is logged as a transition, so an object that is already idle skips it; this
  // is the case in the constructor.
  if (!m_emCallState.Is(mt::emCallIdle)) EnterCallState(mt::emCallIdle);
  m_bCaller = 1;
  m_emHangupReason = kHangupReasonNone;
  m_emCallProtocol = mt::emsip;
  m_bEncrypt = 0;
  m_strPeerVersionId.clear();
  m_strPeerProductId.clear();
  m_tPeerAddr.Clear();
  m_tPeerAlias.Clear();
  m_emPeerEndpointType = 0;
  m_tConfStartTime.Clear();
  m_bCreateConf = 0;
  m_tConfBaseInfo.Clear();
  m_tMtList.Clear();
  m_tConfE164.Clear();
  m_tCloudRecordState.Clear();
  m_tCallRecord.Clear();
  m_bLocalEncrypt = 0;
  m_wCallbitrate = 0;
  m_wUpBitrate = 0;
  m_wDownBitrate = 0;
  m_wPeerVideoBitrate = 0;
  m_bCallRateUnknown = 0;
  m_bAudioOnly = 0;
  m_dwAutoCallInterval = kAutoCallIntervalMs;
  m_bP2pToMulti = 0;
  m_bRecallDial = 1;
  m_dwPeerVendorId = 0;
  m_emEncryptType = 0;
  m_bQtCall = 0;
  m_tCallId.Clear();
  m_emSipConnectType = 0;
  m_bPeerSptConfSub = 0;
  // m_tCallParam is kept, but not the channel keys of the call.
  WipeCallKeys();
  m_bQtAnswerWaitsKeys = 0;
}

// The milliseconds are not scaled: a clock time of 12:00:05.250 gives second 5 and microsecond
// 250, not 250000.
void CMtCall::SetNow(mt::TMTTime& time) {
  TMtSysTime now{};
  mtGetSysTime(&now);
  time.set_year(static_cast<uint32_t>(now.nYear));
  time.set_month(static_cast<uint32_t>(now.nMonth));
  time.set_day(static_cast<uint32_t>(now.nDay));
  time.set_hour(static_cast<uint32_t>(now.nHour));
  time.set_minute(static_cast<uint32_t>(now.nMinute));
  time.set_second(static_cast<uint32_t>(now.nSecond));
  time.set_microsecond(static_cast<uint32_t>(now.nMilliSecond));  // the milliseconds, as the record carries them
}

void CMtCall::RegCoreRoutes() { (void)RegRoutes(mtcallcore::kCoreRoutes); }

void CMtCall::BuildMsgMap() {
  RegCoreRoutes();
  RegOutRoutes();
  RegInRoutes();
  RegConfRoutes();
  RegRecordRoutes();
  RegEncryptRoutes();
  // Subscribes whatever is in the map at this moment, so rows of a new share belong above this
  // line. A failure is only logged; the reply rows are still added and Create goes on.
  if (SubscribeMsgMap(*this) != 1) MT_LOG_ERROR(kMdlMtConf, "[CMtCall::BuildMsgMap] subscribe failed\n");
  RegReplyRoutes();
}

uint32_t CMtCall::Create() {
  BuildMsgMap();
  (void)LoadCallCapFromXmlFile();

  auto* ins = static_cast<CAbstractIns*>(GetOwner());
  m_pcChanMgr = CMtChanMgr::GetInstance(ins, this);
  m_pcConfCtrl = CMtConfCtrl::GetInstance(ins, this);
  (void)m_pcChanMgr->Create();
  (void)m_pcConfCtrl->Create();

  mt::TMTAutoCall autoCall;
  // A result of 0 means the key was read, so a failed read counts as a disabled automatic call.
  if (mtDscGetData("emMt_Cfg_AutoCall", &autoCall) == 0 && autoCall.enable()) {
    m_bAutoRetry = 1;
    SetTimer(kTimerAutoCall, kAutoCallFirstDelayMs);
  } else {
    m_bAutoRetry = 0;
  }
  return 1;
}

// A message in the own map ends here with its handler's result, even 0, and is not offered
// further. For the others, a nonzero result from the channel manager stops the search, and the
// result is reduced to 0 or 1.
uint32_t CMtCall::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 0;
  MT_LOG_DEBUG(kMdlMtConf, "[CMtCall::HandleMsg] recieve msg: %s", msg->GetMsgId().c_str());
  if (IsMsgRegistered(msg->GetMsgId())) return CAbstractMsgHandler::HandleMsg(msg, srcId, srcNode);
  if (m_pcChanMgr == nullptr || m_pcConfCtrl == nullptr) return 0;
  if (m_pcChanMgr->HandleMsg(msg, srcId, srcNode) != 0) return 1;
  return m_pcConfCtrl->HandleMsg(msg, srcId, srcNode) != 0 ? 1 : 0;
}

int CMtCall::HandleMsg(CMessage* msg) {
  if (msg == nullptr) return 0;
  // Unlike the message overload, this check comes before the own map, so call control's own timers
  // are also dropped while the sub-objects do not exist.
  if (m_pcChanMgr == nullptr || m_pcConfCtrl == nullptr) return 0;
  if (IsTimerRegistered(msg->event)) return CAbstractMsgHandler::HandleMsg(msg);
  if (m_pcChanMgr->HandleMsg(msg) != 0) return 1;
  return m_pcConfCtrl->HandleMsg(msg) != 0 ? 1 : 0;
}

void CMtCall::ReleaseCall() {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::ReleaseCall]");
  uint32_t connected = 0;
  (void)MtServiceCallEventHook(6, &connected, sizeof connected);
  // Stopped first, so that a wait begun for this call cannot expire during the next one.
  // kTimerAutoCall is not among them: a pending automatic call outlives the release.
  KillTimer(kTimerCreateConf);
  KillTimer(kTimerJoinConf);
  KillTimer(kTimerWaitMccStart);
  KillTimer(kTimerHangingGuard);
  KillTimer(kTimerQtAnswerDelay);
  // InitCallParam does not touch this mark, so it is cleared here; a bare InitCallParam leaves the
  // second attempt recorded.
  m_bSecondCallTried = 0;
  // Resets the fields before the sub-objects, so both find the call idle and the peer data empty
  // when they clean up.
  InitCallParam();
  if (m_pcChanMgr != nullptr) m_pcChanMgr->Release();
  if (m_pcConfCtrl != nullptr) m_pcConfCtrl->Reset();
  ResetStrongAuthAfterCall();
}

void CMtCall::PrintCallInfo() {
  // An idle call has only reset values to show, so the dump stops after one line, without the
  // configured rates either.
  if (IsCallState(mt::emCallIdle)) {
    MT_LOG_INFO(kMdlMtConf, "call state is idle ");
    return;
  }
  MT_LOG_INFO(kMdlMtConf, "call_state=%s, call_protocol=%s, bcaller=%d, bEncry=%d, bCloudRecord=%d, bSptConfSub=%d",
              CallStateName(), MtEnumName(mt::EmConfProtocol_descriptor(), m_emCallProtocol), m_bCaller, m_bEncrypt,
              m_tCloudRecordState.is_cloud_record() ? 1 : 0, m_bPeerSptConfSub);
  MT_LOG_INFO(kMdlMtConf, "call_rate=%d, upbitrate=%d, downbitrate=%d, peerdownbitrate=%d", m_wCallbitrate,
              m_wUpBitrate, m_wDownBitrate, m_wPeerVideoBitrate);
  mt::TMtAsymmetricNetInfo asym;
  mt::TU32 rateLv;
  (void)mtDscGetData("emMt_Cfg_AsymmetricNet", &asym);  // an unread key prints its empty record
  (void)mtDscGetData("emMt_Cfg_CallRateLv", &rateLv);
  MT_LOG_INFO(kMdlMtConf, "bNonNetInfo enable=%d, NonNet up=%d, down=%d,  LK default Rate=%d", asym.is_enable() ? 1 : 0,
              asym.up_link_rate(), asym.down_link_rate(), rateLv.value());
  mt::TBOOL32 bandTest;
  mt::TMTNetStatus band;
  (void)mtDscGetData("emMt_Cfg_BandWidthTest", &bandTest);
  (void)mtDscGetData("emMt_Rt_BandWidth", &band);
  MT_LOG_INFO(kMdlMtConf, "tBandTest enable=%d, up=%d, down=%d", bandTest.value() ? 1 : 0,
              band.up_bandwidth_info().band_width(), band.down_bandwidth_info().band_width());
  // Fifteen characters for the longest dotted address plus the terminating zero.
  char ipText[16];  // "255.255.255.255"
  (void)mtIpToStr(m_tPeerAddr.ip(), ipText);
  MT_LOG_INFO(kMdlMtConf, "peerProductid=%s, peerVerid=%s,peerVendor=%d, bAfter5p0=%d, peerCallIP=%s,peerCallPort=%d ",
              m_strPeerProductId.c_str(), m_strPeerVersionId.c_str(), m_dwPeerVendorId, m_bPeerStackAfter5p0, ipText,
              m_tPeerAddr.port());
  MT_LOG_INFO(kMdlMtConf, "PeerAlias:%s", DescribeRecord(m_tPeerAlias, {.single_line = true}).c_str());
  MT_LOG_INFO(kMdlMtConf, "m_bSendCapSupport720P:%d", m_bSendCapSupport720P);
}

void CMtCall::PrintChanInfo() {
  if (m_pcChanMgr != nullptr) m_pcChanMgr->PrintChanInfo();
}

void CMtCall::ResetStrongAuthAfterCall() {
  // The module is asked through the module table: it is not created here.
  auto* sec = static_cast<CMtServiceSecHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleSec));
  // The module may be absent, and any state other than emSecAutsuc is left alone. ReleaseCall gets
  // here last, when the call state is already idle.
  if (sec != nullptr && sec->m_emSecAutState == CMtServiceSecHandler::emSecAutsuc) sec->ResetStrongAuth();
}
