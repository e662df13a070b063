// Call control: conference creation and joining through the registration
// server, the platform's created conference, and the conference list,
// detail and room forwarders.
//
// Creating and joining are two steps: the request goes to the protocol side,
// its result comes back, and on success the conference server calls this
// terminal (the incoming-call share answers that call and stops the wait).
// Every failure ends in EndCallSetup, so the desktop side learns the end
// from the link state and its hang-up reason.

#include "conf/mtcall.h"
#include "conf/mtdevicehook.h"

#include <iterator>

#include "mtenumname.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

namespace mtcallconf {

// Route rows of conference creation, joining and lists.
const TMtMsgRoute<CMtCall> kConfRoutes[] = {
    {ev::Ev_MT_BLL_Conf_JoinConf_Cmd, &CMtCall::OnJoinConfReq},
    {ev::Ev_Mtpa_JoinConfResult_Rsp, &CMtCall::OnJoinConfRsp},
    {ev::Ev_MT_BLL_Conf_CreateConf_Cmd, &CMtCall::OnCreateConfReq},
    {ev::Ev_Mtpa_CreateConfResult_Rsp, &CMtCall::OnCreateConfRsp},
    {ev::Ev_MT_BLL_Conf_GetConfList_Req, &CMtCall::OnConfListReq},
    {ev::Ev_MT_BLL_Conf_GetConfDetailInfo_Cmd, &CMtCall::OnDetailConfReq},
    {ev::Ev_Mtpa_GetConfDetailInfo_Rsp, &CMtCall::OnDetailConfRsp},
    {ev::Ev_MT_BLL_Conf_GetRoomNum_Cmd, &CMtCall::OnRoomPoolReq},
    {ev::Ev_Mtpa_RoomNum_Rsp, &CMtCall::OnRoomPoolRsp},
    {ev::Ev_MT_BLL_Conf_JoinAliConf_Cmd, &CMtCall::OnJoinAliConfCmd},
};
const TMtTimerRoute<CMtCall> kConfTimers[] = {
    {CMtCall::kTimerCreateConf, &CMtCall::OnCreateConfTimeout},
    {CMtCall::kTimerJoinConf, &CMtCall::OnJoinConfTimeout},
};
// Names that reach call control only as answers along their request's
// route: in the map, not in the subscription.
const TMtMsgRoute<CMtCall> kConfReplyRoutes[] = {
    {ev::Ev_Mtpa_ConfList_Rsp, &CMtCall::OnConfListRsp},
};

// Hang-up reason of each create or join result code 1..20 (index code - 1).
constexpr uint32_t kConfErrReasons[] = {
    mt::emDisconnect_MMcuDrop,              // 1 emJoinCreat_Serdb_err
    mt::emDisconnect_Joinconftimeout,       // 2 emJoinCreat_Timeout_err
    mt::emDisconnect_Rejected,              // 3 emJoinCreat_Note164_err
    mt::emDisconnect_Rejected,              // 4 emJoinCreat_Data_err
    mt::emDisconnect_Nomediaresource,       // 5 emJoinCreat_Mcu_noidlevpu
    mt::emDisconnect_Exceedmaxinconfmtnum,  // 6 emJoinCreat_Mcu_minimediaconfmtnum
    mt::emDisconnect_Exceedmaxconfnum,      // 7 emJoinCreat_Mcu_maxconfnum
    mt::emDisconnect_EncrypeErr,            // 8 emJoinCreat_Mcu_encrypeerr
    mt::emDisconnect_ConfNotExist,          // 9 emJoinCreat_Mcu_confnotexist
    mt::emDisconnect_Rejected,              // 10 emJoinCreat_Mcu_undefined
    mt::emDisconnect_Rejected,              // 11 emJoinCreat_Gk_mpcd_disconnected
    mt::emDisconnect_Exceedmaxinconfmtnum,  // 12 emJoinCreat_Mcu_maxmtnum
    mt::emDisconnect_Rejected,              // 13 emJoinCreat_Mcu_pwderr
    mt::emDisconnect_Rejected,              // 14 emJoinCreat_Mcu_nsatpms
    mt::emDisconnect_Rejected,              // 15 emJoinCreat_Mcu_nsatdaddr
    mt::emDisconnect_Rejected,              // 16 emJoinCreat_E164_repeat
    mt::emDisConnect_CallNumExceed,         // 17 emJoinCreat_CallerNum_exceed
    mt::emDisconnect_PeerNoDisturb,         // 18 emJoinCreat_Mcu_NoDisturbReject
    mt::emDisconnect_Rejected,              // 19 emJoinCreat_Mcu_ConfResuming
    mt::emDisconnect_Rejected,              // 20 emJoinCreat_Mcu_NoPermission
};
static_assert(std::size(kConfErrReasons) == static_cast<size_t>(mt::emJoinCreat_Mcu_NoPermission));

// Conference bitrate of a creation that names none, and the resolution
// chosen by the bitrate when the creation leaves it automatic.
constexpr uint32_t kConfDefaultBitrate = 8192;
constexpr uint32_t kConfAudioOnlyBitrate = 64;
struct TConfResByRate {
  uint32_t upTo;  // highest bitrate of the row (kbit/s)
  mt::EmMtResolution res;
};
constexpr TConfResByRate kConfResByRate[] = {
    {192, mt::emMtVWCIF},
    {383, mt::emMtVW4CIF},
    {767, mt::emMtHD720p1280x720},
};

// The two bodies of a create or join result; false (logged) when one is
// missing or of another type.
bool ConfResultBodies(const CMtMsg& msg, const char* who, const mt::TU32*& result, const mt::TString*& number) {
  result = msg.GetBody<mt::TU32>(0);
  number = msg.GetBody<mt::TString>(1);
  if (result != nullptr && number != nullptr) return true;
  MT_LOG_WARN(kMdlMtConf, "[CMtCall::%s] result needs a TU32 code and a TString number, dropped\n", who);
  return false;
}

// A creation or join that waited too long: the attempt ends with `reason`
// and the protocol side is told to forget it (`clear`, no body). 1.
int ConfWaitOver(CMtCall& call, uint32_t reason, const char* clear) {
  call.m_emHangupReason = reason;
  call.EndCallSetup();
  CMtMsg msg;
  msg.SetMsgId(clear);
  PostMsgToPa(msg);
  return 1;
}

}  // namespace mtcallconf

void CMtCall::RegConfRoutes() { (void)RegRoutes(mtcallconf::kConfRoutes, mtcallconf::kConfTimers); }

void CMtCall::RegReplyRoutes() { (void)RegRoutes(mtcallconf::kConfReplyRoutes); }

uint32_t CMtCall::JoinCreateErrToDisReason(uint32_t code) {
  if (code < 1 || code > std::size(mtcallconf::kConfErrReasons)) return mt::emDisconnect_Rejected;
  return mtcallconf::kConfErrReasons[code - 1];
}

// ---------------------------------------------------------------- create

uint32_t CMtCall::OnCreateConfReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (!IsCallState(mt::emCallIdle)) {
    MT_LOG_INFO(kMdlMtConf, "[[CMtCall::OnCreateConfReq]] wrong, state is not idle\n");
    return 1;
  }
  const auto* param = msg->GetBody<mt::TMtCreateConfParam>(0);
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnCreateConfReq] no TMtCreateConfParam body, dropped\n");
    return 1;
  }
  CreateConf(*param);
  return 1;
}

void CMtCall::CreateConf(const mt::TMtCreateConfParam& request) {
  mt::TMtCreateConfParam param = request;
  m_emPeerEndpointType = mt::emEndpointTypeMCU;
  if (param.conf_bitrate() == 0) {
    param.set_conf_bitrate(mtcallconf::kConfDefaultBitrate);
    if (param.vid_res() == mt::emMtResAuto) param.set_vid_res(mt::emMtHD1080p1920x1080);
  } else if (param.vid_res() == mt::emMtResAuto && param.conf_bitrate() > mtcallconf::kConfAudioOnlyBitrate) {
    mt::EmMtResolution res = mt::emMtHD1080p1920x1080;  // 768 kbit/s and more
    for (const auto& row : mtcallconf::kConfResByRate) {
      if (param.conf_bitrate() <= row.upTo) {
        res = row.res;
        break;
      }
    }
    param.set_vid_res(res);
  }

  m_emCallingType = mt::emCreateConf;
  EnterCallState(mt::emCallRasConfCreating);
  CallLinkStateNotify();
  SetTimer(kTimerCreateConf, kCreateJoinWaitMs);

  CMtMsg out;
  out.SetMsgId(ev::Ev_Mtpa_RasCreateConf_Req);
  out.AddBody(param);
  PostMsgToPa(out);
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCreateConfReq] bitrate=%d, vid_res=%s", param.conf_bitrate(),
              MtEnumName(mt::EmMtResolution_descriptor(), param.vid_res()));
  // The password and key of the conference are masked by the printer.
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCreateConfReq] param:%s",
              DescribeRecord(param, {.single_line = true}).c_str());
  InsertConfCallRecord(param);
  MtServiceHookCallEvent(0, 1);
}

uint32_t CMtCall::OnCreateConfRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (!IsCallState(mt::emCallRasConfCreating)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCreateConfRsp] call_state is not emCallRasConfCreating, state=%d\n",
                static_cast<int>(GetCallState()));
    return 1;
  }
  const mt::TU32* result = nullptr;
  const mt::TString* number = nullptr;
  if (!mtcallconf::ConfResultBodies(*msg, "OnCreateConfRsp", result, number)) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCreateConfRsp] result=%u, conf e164=%s", result->value(),
              number->value().c_str());
  m_tConfE164 = *number;
  NotifySubscribers(ev::Ev_MT_BLL_Conf_PreCreateConfResult_Ntf, {result});
  if (result->value() == mt::emJoinCreat_Success) return 1;  // the conference server calls this terminal next

  // The server's own time-out is the creation's time-out.
  m_emHangupReason = result->value() == mt::emJoinCreat_Timeout_err
                         ? static_cast<uint32_t>(mt::emDisconnect_Createconftimeout)
                         : JoinCreateErrToDisReason(result->value());
  EndCallSetup();
  return 1;
}

int CMtCall::OnCreateConfTimeout(CMessage* /*msg*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCreateConfTimeout] call_state=%s", CallStateName());
  return mtcallconf::ConfWaitOver(*this, mt::emDisconnect_Createconftimeout, ev::Ev_Mtpa_RasClearCreateConf_Cmd);
}

// ---------------------------------------------------------------- join

uint32_t CMtCall::OnJoinConfReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (!IsCallState(mt::emCallIdle)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnJoinConfReq] wrong, state is not idle ");
    return 1;
  }
  const auto* body = msg->GetBody<mt::TMtJoinConfParam>(0);
  if (body == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnJoinConfReq] no TMtJoinConfParam body, dropped\n");
    return 1;
  }
  mt::TMtJoinConfParam param = *body;
  // The conference password is masked by the printer.
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnJoinConfReq] param:%s", DescribeRecord(param, {.single_line = true}).c_str());

  m_tConfE164.set_value(param.conf_e164());
  if (param.conf_e164().empty()) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnJoinConfReq] join conf, conf e164 is null, return\n");
    return 1;
  }
  if (!CheckCallPermission()) {
    m_emHangupReason = mt::emDisconnect_Local;
    EndCallSetup();
    return 1;
  }
  m_emPeerEndpointType = mt::emEndpointTypeMCU;
  if (!param.has_conf_type()) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnJoinConfReq] has_conf_type is false ");
    m_emHangupReason = mt::emDisconnect_Unreachable;
    EndCallSetup();
    return 1;
  }
  uint32_t protocol = 0;
  if (!GetBestCallProtocol(param.conf_type(), protocol)) {
    m_emHangupReason = mt::emDisconnect_Unreachable;
    EndCallSetup();
    return 1;
  }

  if (protocol != mt::em323 && protocol != mt::emsip) {
    // An RTC conference is dialled: the join goes on as an outgoing call.
    mt::TMtCallParam call;
    call.set_call_rate(param.call_rate());
    call.set_conf_protocol(mt::emrtc);
    call.set_call_addr_type(mt::emAddrE164);
    mt::TMtAlias* alias = call.mutable_called_alias()->add_alias();
    alias->set_type(mt::emE164);
    alias->set_alias(param.conf_e164());
    CMtMsg makeCall;
    makeCall.SetMsgId(ev::Ev_MT_BLL_Conf_MakeCall_Cmd);
    makeCall.AddBody(call);
    return OnMakeCallOut(&makeCall, srcId, srcNode);
  }

  m_wCallbitrate = SaturateRate(param.call_rate());
  m_wDownBitrate = m_wCallbitrate;
  AdjustCallBitrate();
  param.set_call_rate(m_wDownBitrate);

  mt::TU32 protocolBody;
  protocolBody.set_value(protocol);
  CMtMsg out;
  out.SetMsgId(ev::Ev_Mtpa_RasJoinConf_Req);
  out.AddBody(param);
  out.AddBody(protocolBody);
  PostMsgToPa(out);

  m_emCallingType = mt::emJoinConf;
  EnterCallState(mt::emCallRasConfJoining);
  m_bCaller = 0;
  CallLinkStateNotify();
  SetTimer(kTimerJoinConf, kCreateJoinWaitMs);
  InsertJoinConfCallRecord(param);
  return 1;
}

uint32_t CMtCall::OnJoinConfRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (!IsCallState(mt::emCallRasConfJoining)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnJoinConfRsp] call_state is not emCallRasConfJoining, call_state=%s\n",
                CallStateName());
    return 1;
  }
  const mt::TU32* result = nullptr;
  const mt::TString* number = nullptr;
  if (!mtcallconf::ConfResultBodies(*msg, "OnJoinConfRsp", result, number)) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnJoinConfRsp] result=%u, conf e164=%s", result->value(),
              number->value().c_str());
  m_tConfE164 = *number;
  if (result->value() != mt::emJoinCreat_Success) {
    m_emHangupReason = JoinCreateErrToDisReason(result->value());
    EndCallSetup();
    return 1;
  }
  NotifySubscribers(ev::Ev_MT_BLL_Conf_PreJoinConfResult_Ntf, {result});  // the server's call follows
  return 1;
}

uint32_t CMtCall::OnJoinAliConfCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (!IsCallState(mt::emCallIdle)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnJoinAliConfCmd] wrong, state is not idle ");
    return 1;
  }
  const auto* number = msg->GetBody<mt::TString>(0);
  if (number == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnJoinAliConfCmd] no TString body, dropped\n");
    return 1;
  }
  m_tConfE164 = *number;
  if (number->value().empty()) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnJoinAliConfCmd] join conf, conf e164 is null, return\n");
    return 1;
  }
  m_emPeerEndpointType = mt::emEndpointTypeMCU;
  NotifySubscribers(ev::Ev_MtIsv_JoinConf_Cmd, {number});

  m_emCallingType = mt::emJoinConf;
  EnterCallState(mt::emCallRasConfJoining);
  m_bCaller = 0;
  CallLinkStateNotify();
  SetTimer(kTimerJoinConf, kCreateJoinWaitMs);
  mt::TMtJoinConfParam join;
  join.set_is_dial(false);
  join.set_conf_e164(number->value());
  InsertJoinConfCallRecord(join);
  return 1;
}

int CMtCall::OnJoinConfTimeout(CMessage* /*msg*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnJoinConfTimeout] call_state=%s", CallStateName());
  return mtcallconf::ConfWaitOver(*this, mt::emDisconnect_Joinconftimeout, ev::Ev_Mtpa_RasClearJoinConf_Cmd);
}

// ---------------------------------------------------------------- strong authentication, platform conference

void CMtCall::OnStrongAuthEnd() {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnStrongAuthEnd] call_state=%s", CallStateName());
  m_emHangupReason = mt::emDisConnect_AuthenticationErr;
  EndCallSetup();
}

void CMtCall::SetCreateJoinParam(const mt::TString& confId) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::SetCreateJoinParam] tMtConfId:%s, m_emCallstate=%d", confId.value().c_str(),
              static_cast<int>(GetCallState()));
  // The id of a created conference belongs to the creation (or, after its
  // time-out, to no call yet): a call under way keeps its own number and
  // record.
  if (!IsCallState(mt::emCallRasConfCreating) && !IsCallState(mt::emCallIdle)) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::SetCreateJoinParam] call state %s, no creation waits: id %s dropped\n",
                CallStateName(), confId.value().c_str());
    return;
  }
  // The wait for the conference server's call starts again.
  if (IsCallState(mt::emCallRasConfCreating)) SetTimer(kTimerCreateConf, kCreateJoinWaitMs);
  m_tConfE164 = confId;
  ModifyCallRecordE164(confId.value());
}

// ---------------------------------------------------------------- list, details, rooms

uint32_t CMtCall::OnConfListReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* type = msg->GetBody<mt::TU32>(0);
  if (type == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnConfListReq] no TU32 list type, dropped\n");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnConfListReq] type=%d", static_cast<int>(type->value()));
  CMtMsg req;
  req.SetMsgId(ev::Ev_Mtpa_GetConfList_Req);
  req.AddBody(*type);
  // The asking session rides on the route; the answers come back along it.
  req.SetReqPath(msg->GetReqPath());
  req.PushReqPath(msg->GetSessionId());
  PostMsgToPa(req);
  return 1;
}

uint32_t CMtCall::OnConfListRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const std::string asker = msg->PopReqPath();
  if (asker.empty()) {
    // Without a hop the answer would reach every subscriber of the list.
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnConfListRsp] no requester on the route, dropped\n");
    return 1;
  }
  msg->SetMsgId(ev::Ev_MT_BLL_Conf_ConfList_Rsp);
  msg->SetSessionId(asker);
  (void)PostTo(*msg, emRouteNotify);  // a failure is logged by the post
  return 1;
}

uint32_t CMtCall::OnDetailConfReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayToPa(*msg, ev::Ev_Mtpa_GetConfDetailInfo_Req);
  return 1;
}

uint32_t CMtCall::OnDetailConfRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_BLL_Conf_GetConfDetailInfo_Ntf);
  return 1;
}

uint32_t CMtCall::OnRoomPoolReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayToPa(*msg, ev::Ev_Mtpa_GetRoomNum_Req);
  return 1;
}

uint32_t CMtCall::OnRoomPoolRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_BLL_Conf_RoomNum_Ntf);
  return 1;
}
