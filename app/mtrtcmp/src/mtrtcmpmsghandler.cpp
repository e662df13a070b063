// The media bridge's instance and handler: 20 bus messages, each read and
// handed to one engine operation on the application's task.

#include "mtrtcmpmsghandler.h"

#include <memory>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp/mtrtcmp.h"
#include "rtclog.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structagent.pb.h"
#include "enum.pb.h"
#include "webrtchelper.h"
#include "zur/post.h"

namespace mtrtcmp {

// One row per message, in the order the bridge subscribes them.
const TMtMsgRoute<CMtRtcMpMsgHandler> CMtRtcMpMsgHandler::kRoutes[] = {
    {ev::Ev_Mtpa_CallConnected_Ntf, &CMtRtcMpMsgHandler::OnCallConnected_Ntf},
    {ev::Ev_Mtpa_CallDisconnected_Ntf, &CMtRtcMpMsgHandler::OnCallDisconnected_Ntf},
    {ev::Ev_MT_UnPub_Cmd, &CMtRtcMpMsgHandler::OnUnPub_Cmd},
    {ev::Ev_MT_GetFingerPrint_Cmd, &CMtRtcMpMsgHandler::OnGetFingerPrint_Cmd},
    {ev::Ev_MT_GetOffer_Cmd, &CMtRtcMpMsgHandler::OnGetOffer_Cmd},
    {ev::Ev_MT_SetOffer_Cmd, &CMtRtcMpMsgHandler::OnSetOffer_Cmd},
    {ev::Ev_MT_SetAnswer_Cmd, &CMtRtcMpMsgHandler::OnSetAnswer_Cmd},
    {ev::Ev_MT_SetIceCandidate_Cmd, &CMtRtcMpMsgHandler::OnSetIceCandidate_Cmd},
    {ev::Ev_MT_SetStunAddr_Cmd, &CMtRtcMpMsgHandler::OnSetStunAddr_Cmd},
    {ev::Ev_MT_CodecQuiet_Cmd, &CMtRtcMpMsgHandler::OnCodecQuiet_Cmd},
    {ev::Ev_MT_CodecMute_Cmd, &CMtRtcMpMsgHandler::OnCodecMute_Cmd},
    {ev::Ev_MT_Agent_RtcCodecStatistic_Req, &CMtRtcMpMsgHandler::OnCodecStatistic_Req},
    {ev::Ev_MT_SetMediaCollectConfig_Cmd, &CMtRtcMpMsgHandler::OnSetMediaCollectConfig_Cmd},
    {ev::Ev_MT_Agent_GetCameraList_Cmd, &CMtRtcMpMsgHandler::OnGetCameraList_Cmd},
    {ev::Ev_MT_Agent_UpgradeVidCapDevList_Cmd, &CMtRtcMpMsgHandler::OnUpdateCameraList_Cmd},
    {ev::Ev_MT_Agent_GetMicphoneList_Cmd, &CMtRtcMpMsgHandler::OnGetMicphoneList_Cmd},
    {ev::Ev_MT_Agent_UpgradeAudCapDevList_Cmd, &CMtRtcMpMsgHandler::OnUpgradeAudCapDevList_Cmd},
    {ev::Ev_MT_Agent_ReportDevicePerformance_Req, &CMtRtcMpMsgHandler::OnReportDevicePerformance_Req},
    {ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req, &CMtRtcMpMsgHandler::OnDiagnoseGetMTRunTime_Req},
    {ev::Ev_MT_RtcFlowCtrl_Cmd, &CMtRtcMpMsgHandler::OnRtcFlowCtrl_Cmd},
};

namespace {

// The one handler and the engine it drives (the application's task only).
CMtRtcMpMsgHandler* g_pcMtRtcMpMsgHandler = nullptr;
// Strong reference, set by CreateInstance and released by DestroyInstance. Outside that span it is
// null, so each handler either tests it directly or passes the CallDisconnected gate, which treats
// a null engine as no call.
std::shared_ptr<WebRTCHelper> g_mtRtcMpEngine;

// Peer types: the send connections are offered by us, the receive ones by
// the server.
bool MpIsSendType(uint32_t type) { return type == EmPub || type == EmAssPub; }
// Receive connections answer the server's offers, so the fingerprint and set-offer commands are
// let through for these two types only, while unpublish, get-offer and set-answer take the send
// types.
bool MpIsReceiveType(uint32_t type) { return type == EmSub || type == EmAssSub; }
// The value is unsigned, so a negative number put in the message turns up here as a very large one
// and fails this single comparison.
bool MpIsConnectionType(uint32_t type) { return type < EmConnEnd; }

// Body `index` of the message as T; null (logged as "<handler> <name>==null")
// when it is missing or of another type.
template <typename T>
const T* MpBody(CMtMsg* msg, uint32_t index, const char* handler, const char* name) {
  // The pointer is only borrowed from the message. Handlers pass such pointers straight into an
  // engine call and keep none of them after they return.
  const T* body = msg->GetBody<T>(index);
  // The line is logged for optional bodies too: a "==null" in the log does not by itself mean that
  // the command was dropped, as the caller decides that.
  if (body == nullptr) MpLog("%s %s==null", handler, name);
  return body;
}

// These three are held as uint32_t so that they compare directly with the unsigned values the
// handlers read from the bodies.
constexpr uint32_t kMpRoleChangeReason = mt::emDisconnect_RoleChange;  // 63
constexpr uint32_t kMpRtcProtocol = mt::emrtc;                         // 5
constexpr uint32_t kMpAudioMediaType = mt::emMediaAudio;               // 2

}  // namespace

// The match is exact and case-sensitive: "dec" gives 1, while "DEC", "decoder" and an empty text
// all give 2.
int32_t MtRtcMpCodecKind(const std::string& codec) {
  if (codec == "enc") return 0;
  if (codec == "dec") return 1;
  return 2;
}

// ---------------------------------------------------------------- instance

CMtRtcMp::~CMtRtcMp() {
  // Only an instance that still holds the handler tears it down (the
  // daemon and an instance that already exited hold none).
  if (m_pcMsgHandler != nullptr) {
    // This does the same teardown as InsExit, engine included. It covers an instance that is
    // destroyed without InsExit having run first.
    CMtRtcMpMsgHandler::DestroyInstance();
    m_pcMsgHandler = nullptr;
  }
}

uint32_t CMtRtcMp::InsInit(uint32_t /*initParam*/) {
  // A repeated call gets the handler that already exists, still bound to its first owner, since
  // CreateInstance builds one only when there is none.
  m_pcMsgHandler = CMtRtcMpMsgHandler::CreateInstance(this);
  return 1;
}

void CMtRtcMp::InsExit() {
  CMtRtcMpMsgHandler::DestroyInstance();
  // Clearing the pointer is what makes the destructor skip its own teardown later, and makes both
  // MessageProc overloads return 0 from here on.
  m_pcMsgHandler = nullptr;
}

uint32_t CMtRtcMp::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  // A message that arrives before InsInit or after InsExit finds no handler and is answered with
  // 0, without being looked at.
  return m_pcMsgHandler != nullptr ? m_pcMsgHandler->HandleMsg(msg, srcId, srcNode) : 0;
}

uint32_t CMtRtcMp::MessageProc(CMessage* msg) {
  return m_pcMsgHandler != nullptr ? static_cast<uint32_t>(m_pcMsgHandler->HandleMsg(msg)) : 0;
}

// ---------------------------------------------------------------- handler: life

CMtRtcMpMsgHandler::CMtRtcMpMsgHandler(CInstance* owner) : CAbstractMsgHandler(owner) {}

CMtRtcMpMsgHandler::~CMtRtcMpMsgHandler() = default;

CMtRtcMpMsgHandler* CMtRtcMpMsgHandler::CreateInstance(CInstance* owner) {
  // An existing handler is returned as it is: nothing is subscribed, bound or initialised a second
  // time, and the owner argument is ignored.
  if (g_pcMtRtcMpMsgHandler != nullptr) return g_pcMtRtcMpMsgHandler;
  g_pcMtRtcMpMsgHandler = new CMtRtcMpMsgHandler(owner);
  // The subscription goes out before the routes are bound. That order works because messages are
  // dispatched on this same task, so none can be looked up until this call has returned.
  g_pcMtRtcMpMsgHandler->SubscribeMsg();
  g_pcMtRtcMpMsgHandler->RegMsgHandlers();
  g_mtRtcMpEngine = WebRTCHelper::sharedInstance();
  // The engine learns its handler only here, after the routes are bound. If no engine could be
  // had, the handler still exists and its handlers run into their null checks.
  if (g_mtRtcMpEngine) g_mtRtcMpEngine->initWithMtRtcMpMsgHandler(g_pcMtRtcMpMsgHandler);
  return g_pcMtRtcMpMsgHandler;
}

void CMtRtcMpMsgHandler::DestroyInstance() {
  // Deleting null does nothing, so a call without a handler only goes through the engine part
  // below.
  delete g_pcMtRtcMpMsgHandler;
  g_pcMtRtcMpMsgHandler = nullptr;
  WebRTCHelper::destroyInstance();
  // destroyInstance works on the engine's own shared instance; this reference is a separate owner
  // and would keep the object alive if it were not dropped as well.
  g_mtRtcMpEngine.reset();
}

CMtRtcMpMsgHandler* CMtRtcMpMsgHandler::GetInstance() { return g_pcMtRtcMpMsgHandler; }

// The pointer is returned by value, so a caller that keeps the copy also keeps the engine object
// alive, even past DestroyInstance.
std::shared_ptr<WebRTCHelper> CMtRtcMpMsgHandler::Engine() { return g_mtRtcMpEngine; }

std::vector<std::string> CMtRtcMpMsgHandler::MsgNames() {
  std::vector<std::string> names;
  for (const auto& route : kRoutes) names.emplace_back(route.name);
  return names;
}

// The names come from the same table that RegMsgHandlers binds, so a new row in kRoutes is
// subscribed and dispatched without a change here. A failure to encode or post is only logged;
// there is no second attempt in this method.
void CMtRtcMpMsgHandler::SubscribeMsg() {
  mt::TSubsMsgID ids;
  for (const auto& route : kRoutes) ids.add_msgid(route.name);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
  msg.AddBody(ids);
  char buf[kMtRtcMpSubscribeBufLen];
  // The length goes into Encode as the buffer's capacity, 4096, and the same variable is then
  // handed to ZurPost as the length to send. A list of names that outgrows the buffer has to raise
  // kMtRtcMpSubscribeBufLen.
  uint16_t len = sizeof(buf);
  if (!msg.Encode(buf, len)) {
    MpLogError("[CMtRtcMpMsgHandler::SubscribeMsg] encode msg failed");
    return;
  }
  // Zero is the success value of this call; anything else takes the error branch.
  if (ZurPost(MT_DISPATCH_IID, EV_MTMSG, buf, len, MtRtcMpStackNode(), kMtRtcMpInsId, 0, MT_POST_TIMEOUT_MS) != 0) {
    MpLogError("[CMtRtcMpMsgHandler::SubscribeMsg] post msg failed");
    return;
  }
  MpLog("[CMtRtcMpMsgHandler::SubscribeMsg] post the subscribe msg success");
}

void CMtRtcMpMsgHandler::RegMsgHandlers() { (void)RegRoutes(kRoutes); }

uint32_t CMtRtcMpMsgHandler::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  // In remote-node mode the first message names the peer bridge's node.
  if (MtRtcMpGetSettings().bRemoteNode && MtRtcMpPeerNode() == 0) MtRtcMpSetPeerNode(srcNode);
  // Dispatch comes after the peer node is stored, so the handler that runs for this very first
  // message can already read it.
  return CAbstractMsgHandler::HandleMsg(msg, srcId, srcNode);
}

// No platform event is bound: the timer map stays empty.
int CMtRtcMpMsgHandler::HandleMsg(CMessage* msg) { return CAbstractMsgHandler::HandleMsg(msg); }

// Handlers that need a call run this first and return when it is true. A false result also proves
// that the engine exists, which is why they use g_mtRtcMpEngine afterwards without a null check of
// their own. Keep the gate ahead of any such use.
bool CMtRtcMpMsgHandler::CallDisconnected(const char* text) const {
  if (g_mtRtcMpEngine && !g_mtRtcMpEngine->isWebRTCCallDisconnected()) return false;
  MpLog("%s isWebRTCCallDisconnected", text);
  return true;
}

// ---------------------------------------------------------------- handlers

uint32_t CMtRtcMpMsgHandler::OnCallConnected_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  MpLog("mtrtcmp OnCallConnected_Ntf");
  const auto* ptCallParam = msg->GetBody<mt::TMtCallParam>(0);
  // The route handlers return 1 on every path, also when a body is missing or the command is
  // ignored, so the result says that the message was taken and not that the operation succeeded.
  if (ptCallParam == nullptr) return 1;
  // Only an RTC call has media for this engine.
  if (static_cast<uint32_t>(ptCallParam->conf_protocol()) != kMpRtcProtocol) return 1;
  // The call gate is not used here, because this notice is what tells the engine that a call has
  // begun.
  if (g_mtRtcMpEngine) g_mtRtcMpEngine->callConnected(ptCallParam->call_rate());
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnCallDisconnected_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  MpLog("mtrtcmp OnCallDisconnected_Ntf");
  const auto* ptReason = msg->GetBody<mt::TU32>(0);
  // The reason is optional: without it the call still ends, by the plain branch at the bottom.
  if (ptReason != nullptr) MpLog("mtrtcmp OnCallDisconnected_Ntf reason type:%d", static_cast<int>(ptReason->value()));
  // No protocol body counts as an RTC call.
  const auto* ptProtocol = msg->GetBody<mt::TU32>(1);
  // A protocol body of 5, or none, goes on; any other value belongs to a call this engine does not
  // carry and leaves the engine untouched.
  if (ptProtocol != nullptr && ptProtocol->value() != kMpRtcProtocol) {
    MpLog("mtrtcmp OnCallDisconnected_Ntf ptProtocol!=emrtc");
    return 1;
  }
  if (!g_mtRtcMpEngine) return 1;
  // Reason 63, the role change, is the one case that passes true; every other reason, and a
  // missing one, uses the default argument.
  if (ptReason != nullptr && ptReason->value() == kMpRoleChangeReason) {
    g_mtRtcMpEngine->callDisconnected(true);
  } else {
    g_mtRtcMpEngine->callDisconnected();
  }
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnUnPub_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  if (CallDisconnected("mtrtcmp OnUnPub_Cmd")) return 1;
  const auto* ptPeerType = MpBody<mt::TU32>(msg, 0, "mtrtcmp OnUnPub_Cmd", "ptPeerType");
  if (ptPeerType == nullptr) return 1;
  const uint32_t type = ptPeerType->value();
  MpLog("mtrtcmp OnUnPub_Cmd type:%d", static_cast<int>(type));
  // The type is logged before this test, so a command for a receive connection leaves a trace
  // although nothing is done for it.
  if (!MpIsSendType(type)) return 1;
  g_mtRtcMpEngine->clearSenders(static_cast<int32_t>(type));
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnGetFingerPrint_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  if (CallDisconnected("mtrtcmp OnGetFingerPrint_Cmd")) return 1;
  const auto* ptPeerType = MpBody<mt::TU32>(msg, 0, "mtrtcmp OnGetFingerPrint_Cmd", "ptPeerType");
  if (ptPeerType == nullptr) return 1;
  const uint32_t type = ptPeerType->value();
  MpLog("mtrtcmp OnGetFingerPrint_Cmd type:%d", static_cast<int>(type));
  // getFingerPrint itself does not look at the type, so this test is what keeps the command to the
  // receive connections.
  if (!MpIsReceiveType(type)) return 1;
  g_mtRtcMpEngine->getFingerPrint(static_cast<int32_t>(type));
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnGetOffer_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  if (CallDisconnected("mtrtcmp OnGetOffer_Cmd")) return 1;
  const auto* ptPeerType = MpBody<mt::TU32>(msg, 0, "mtrtcmp OnGetOffer_Cmd", "ptPeerType");
  if (ptPeerType == nullptr) return 1;
  const auto* ptMediaType = MpBody<mt::TU32>(msg, 1, "mtrtcmp OnGetOffer_Cmd", "ptMediaType");
  if (ptMediaType == nullptr) return 1;
  // A missing restart flag is no restart.
  const auto* ptIceRestart = MpBody<mt::TBOOL32>(msg, 2, "mtrtcmp OnGetOffer_Cmd", "iceRestart");
  const bool iceRestart = ptIceRestart != nullptr && ptIceRestart->value();
  const uint32_t type = ptPeerType->value();
  const uint32_t mediaType = ptMediaType->value();
  MpLog("mtrtcmp OnGetOffer_Cmd type:%d mediaType:%d iceRestart:%d", static_cast<int>(type),
        static_cast<int>(mediaType), iceRestart ? 1 : 0);
  if (!MpIsSendType(type)) return 1;
  // The media type becomes a video flag: 2 (audio) gives 0 and every other value gives 1. A media
  // type unknown to this code is therefore treated as video.
  g_mtRtcMpEngine->createOffer(static_cast<int32_t>(type), mediaType != kMpAudioMediaType ? 1 : 0, iceRestart);
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnSetOffer_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  if (CallDisconnected("mtrtcmp OnSetOffer_Cmd")) return 1;
  const auto* ptPeerType = MpBody<mt::TU32>(msg, 0, "mtrtcmp OnSetOffer_Cmd", "ptPeerType");
  if (ptPeerType == nullptr) return 1;
  const uint32_t type = ptPeerType->value();
  MpLog("mtrtcmp OnSetOffer_Cmd type:%d", static_cast<int>(type));
  if (!MpIsReceiveType(type)) return 1;
  const auto* ptStr = MpBody<mt::TString>(msg, 1, "mtrtcmp OnSetOffer_Cmd", "ptStr");
  if (ptStr == nullptr) return 1;
  // The media list is mandatory for an offer, unlike for an answer, because the stream ids for the
  // offered sections are read from it.
  const auto* ptRtcMedialist = MpBody<mt::TRtcMedialist>(msg, 2, "mtrtcmp OnSetOffer_Cmd", "ptRtcMedialist");
  if (ptRtcMedialist == nullptr) return 1;
  const auto* ptIceRestart = MpBody<mt::TBOOL32>(msg, 3, "mtrtcmp OnSetOffer_Cmd", "ptIceRestart");
  const bool iceRestart = ptIceRestart != nullptr && ptIceRestart->value();
  // Text and list still belong to the message. The engine copies both on this thread before it
  // queues its work, so the message may go away once this handler returns.
  g_mtRtcMpEngine->setOfferSessionDescription(ptStr->value().c_str(), static_cast<int32_t>(type), ptRtcMedialist,
                                              iceRestart);
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnSetAnswer_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  if (CallDisconnected("mtrtcmp OnSetAnswer_Cmd")) return 1;
  const auto* ptPeerType = MpBody<mt::TU32>(msg, 0, "mtrtcmp OnSetAnswer_Cmd", "ptPeerType");
  if (ptPeerType == nullptr) return 1;
  const uint32_t type = ptPeerType->value();
  MpLog("mtrtcmp OnSetAnswer_Cmd type:%d", static_cast<int>(type));
  if (!MpIsSendType(type)) return 1;
  const auto* ptStr = MpBody<mt::TString>(msg, 1, "mtrtcmp OnSetAnswer_Cmd", "ptStr");
  if (ptStr == nullptr) return 1;
  // Without a list the answer is still applied.
  const auto* ptMedialist = MpBody<mt::TRtcMedialist>(msg, 2, "mtrtcmp OnSetAnswer_Cmd", "ptMedialist");
  g_mtRtcMpEngine->setAnswerSessionDescription(ptStr->value().c_str(), static_cast<int32_t>(type), ptMedialist);
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnSetIceCandidate_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  if (CallDisconnected("mtrtcmp OnSetIceCandidate_Cmd")) return 1;
  const auto* ptPeerType = MpBody<mt::TU32>(msg, 0, "mtrtcmp OnSetIceCandidate_Cmd", "ptPeerType");
  if (ptPeerType == nullptr) return 1;
  const uint32_t type = ptPeerType->value();
  MpLog("mtrtcmp OnSetIceCandidate_Cmd type:%d", static_cast<int>(type));
  // Candidates exist for both directions, so all four connections are accepted here.
  // addIceCandidate does not check the type again.
  if (!MpIsConnectionType(type)) return 1;
  const auto* ptSdpmid = MpBody<mt::TString>(msg, 1, "mtrtcmp OnSetIceCandidate_Cmd", "ptSdpmid");
  if (ptSdpmid == nullptr) return 1;
  const auto* ptSdpLine = MpBody<mt::TU32>(msg, 2, "mtrtcmp OnSetIceCandidate_Cmd", "ptSdpLine");
  // The line index must be present even when it is 0: a missing body drops the candidate and does
  // not stand for the first section.
  if (ptSdpLine == nullptr) return 1;
  const auto* ptSdp = MpBody<mt::TString>(msg, 3, "mtrtcmp OnSetIceCandidate_Cmd", "ptSdp");
  if (ptSdp == nullptr) return 1;
  g_mtRtcMpEngine->addIceCandidate(ptSdpmid->value().c_str(), ptSdpLine->value(), ptSdp->value().c_str(),
                                   static_cast<int32_t>(type));
  return 1;
}

// The engine gives no server to any connection: the address is only noted.
uint32_t CMtRtcMpMsgHandler::OnSetStunAddr_Cmd(CMtMsg*, uint32_t, uint32_t) {
  MpLog("mtrtcmp OnSetStunAddr_Cmd");
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnCodecQuiet_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  if (CallDisconnected("mtrtcmp OnCodecQuiet_Cmd")) return 1;
  MpLog("mtrtcmp OnCodecQuiet_Cmd");
  const auto* ptOn = MpBody<mt::TBOOL32>(msg, 0, "mtrtcmp OnCodecQuiet_Cmd", "ptOn");
  // Without the flag the current setting is left alone; a missing body is not read as off.
  // OnCodecMute_Cmd follows the same rule.
  if (ptOn == nullptr) return 1;
  g_mtRtcMpEngine->setQuiet(ptOn->value());
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnCodecMute_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  if (CallDisconnected("mtrtcmp OnCodecMute_Cmd")) return 1;
  MpLog("mtrtcmp OnCodecMute_Cmd");
  const auto* ptOn = MpBody<mt::TBOOL32>(msg, 0, "mtrtcmp OnCodecMute_Cmd", "ptOn");
  if (ptOn == nullptr) return 1;
  g_mtRtcMpEngine->setMute(ptOn->value());
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnCodecStatistic_Req(CMtMsg*, uint32_t, uint32_t) {
  if (CallDisconnected("mtrtcmp OnCodecStatistic_Req")) return 1;
  MpLog("mtrtcmp OnCodecStatistic_Req");
  // No body is read, and the figures are not part of the return value: the call only asks the
  // engine for them.
  g_mtRtcMpEngine->requestCodecStatistic();
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnSetMediaCollectConfig_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  if (CallDisconnected("mtrtcmp OnSetMediaCollectConfig_Cmd")) return 1;
  const auto* ptMediaCollectCfg = MpBody<mt::TMTMediaCollectConfig>(msg, 0, "mtrtcmp OnSetMediaCollectConfig_Cmd", "ptMediaCollectCfg");
  if (ptMediaCollectCfg == nullptr) return 1;
  MpLog("mtrtcmp OnSetMediaCollectConfig_Cmd");
  MpLog("mtrtcmp OnSetMediaCollectConfig_Cmd isStartCollect:%d interval:%d", ptMediaCollectCfg->start() ? 1 : 0,
        static_cast<int>(ptMediaCollectCfg->interval()));
  // A stop request takes the same path as a start, with interval and codec passed along. For
  // example start true, interval 5 and "dec" become mediaCollect(true, 5, 1).
  g_mtRtcMpEngine->mediaCollect(ptMediaCollectCfg->start(), ptMediaCollectCfg->interval(),
                                MtRtcMpCodecKind(ptMediaCollectCfg->codec()));
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnGetCameraList_Cmd(CMtMsg*, uint32_t, uint32_t) {
  MpLog("mtrtcmp OnGetCameraList_Cmd ");
  // Device requests are valid without a call, so they skip the CallDisconnected gate and have to
  // test the engine pointer themselves. The camera, microphone and performance handlers below do
  // the same.
  if (g_mtRtcMpEngine) g_mtRtcMpEngine->requestCameraList();
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnUpdateCameraList_Cmd(CMtMsg*, uint32_t, uint32_t) {
  MpLog("mtrtcmp OnUpdateCameraList_Cmd ");
  if (g_mtRtcMpEngine) g_mtRtcMpEngine->requestUpdateCameraList();
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnGetMicphoneList_Cmd(CMtMsg*, uint32_t, uint32_t) {
  MpLog("mtrtcmp OnGetMicphoneList_Cmd ");
  if (g_mtRtcMpEngine) g_mtRtcMpEngine->requestMicphoneList();
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnUpgradeAudCapDevList_Cmd(CMtMsg*, uint32_t, uint32_t) {
  MpLog("mtrtcmp OnUpgradeAudCapDevList_Cmd ");
  if (g_mtRtcMpEngine) g_mtRtcMpEngine->requestUpdateMicphoneList();
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnReportDevicePerformance_Req(CMtMsg*, uint32_t, uint32_t) {
  MpLog("mtrtcmp OnReportDevicePerformance_Req ");
  if (g_mtRtcMpEngine) g_mtRtcMpEngine->requestDevicePerformance();
  return 1;
}

// The engine keeps no run-time figures and the terminal service answers
// this request itself: the bridge only notes it.
uint32_t CMtRtcMpMsgHandler::OnDiagnoseGetMTRunTime_Req(CMtMsg*, uint32_t, uint32_t) {
  MpLog("mtrtcmp OnDiagnoseGetMTRunTime_Req ");
  return 1;
}

uint32_t CMtRtcMpMsgHandler::OnRtcFlowCtrl_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  if (CallDisconnected("mtrtcmp OnRtcFlowCtrl_Cmd")) return 1;
  const auto* ptStreamid = MpBody<mt::TString>(msg, 0, "mtrtcmp OnRtcFlowCtrl_Cmd", "ptStreamid");
  if (ptStreamid == nullptr) return 1;
  const auto* ptSend = MpBody<mt::TBOOL32>(msg, 1, "mtrtcmp OnRtcFlowCtrl_Cmd", "ptSend");
  // Both bodies are required: neither the stream nor the direction of the switch has a default.
  if (ptSend == nullptr) return 1;
  MpLog("mtrtcmp OnRtcFlowCtrl_Cmd isSend:%d", ptSend->value() ? 1 : 0);
  g_mtRtcMpEngine->flowControlStream(ptStreamid->value(), ptSend->value());
  return 1;
}

}  // namespace mtrtcmp
