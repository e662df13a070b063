// Module 3: conference creation through the REST service. The two creation
// requests (an instant conference, a conference in the personal meeting
// room) are coupled with call control: refused while a call is in progress,
// they put it into the creating state while the REST service works; timer
// 29507 guards the wait and answers the asker itself when no result comes. A
// success that includes this terminal hands the new conference's id to call
// control, which goes on from there; any other result ends the creation.
//
// A result whose bodies cannot be read ends a pending creation as the
// time-out does, so call control is never left creating with nothing to
// end it.

#include <string>
#include <utility>

#include "conf/mtcall.h"
#include "modules/mtserviceresthandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtservicelog.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structrest.pb.h"

// The INFO lines of this flow carry the module's source file name.
#define REST_CONF_LOG(...) mtLogInfo(CMtServiceRestHandler::kSourceFile, __LINE__, kMdlMtService, __VA_ARGS__)

namespace {

// Call control, when it exists (the conference module creates it at service
// start, before this module's first message).
CMtCall* RestConfCall() { return CMtCall::PeekInstance(); }

bool RestConfCallIdle(const CMtCall* call) { return call == nullptr || call->IsCallState(mt::emCallIdle); }

// The full type name of body 0, or "none".
std::string RestConfBody0(const CMtMsg& msg) {
  return msg.GetBodyCount() == 0 ? std::string("none") : std::string(msg.GetBodyTypeName(0));
}

// Whether the own terminal is among the members: 1 when some member's name
// or account equals the terminal's number or the account's niid (whole
// strings, so two empty ones are equal), or when there are no members.
uint32_t RestConfIncludesSelf(const mt::TMTInstantConference& conf, const std::string& e164,
                              const std::string& niid) {
  uint32_t self = 1;
  for (const mt::TMTInviteMember& member : conf.invitemembers()) {
    if (member.name() == e164 || member.account() == e164 || member.name() == niid || member.account() == niid) {
      return 1;
    }
    self = 0;
  }
  return self;
}

}  // namespace

void CMtServiceRestHandler::BuildMsgMap() {
  CMtServiceBridgeModule::BuildMsgMap();
  (void)RegTimerHandler(kTimerCreateConf, &CMtServiceRestHandler::OnCreateConfOverTime);  // binding cannot fail
}

bool CMtServiceRestHandler::StartCreation(CMtMsg& msg, const char* method) {
  const TBridgeRow* row = RowOf(msg.GetMsgId());
  if (row == nullptr) return false;
  LogRow(*row);
  CMtCall* call = RestConfCall();
  if (call == nullptr || !call->IsCallState(mt::emCallIdle)) {
    REST_CONF_LOG("[CMtServiceRestHandler::%s] current call state is not idle, return \n", method);
    return false;
  }
  BridgePostRow(*row, msg);  // request mode: the asker is now the last hop of the path
  // The route the answer takes back, as posted.
  m_cCreateConfMsg.Clear();
  m_cCreateConfMsg.SetReqPath(msg.GetReqPath());
  m_cCreateConfMsg.SetSessionId(msg.GetSessionId());
  SetTimer(kTimerCreateConf, kCreateConfWaitMs);
  m_bCreationAsked = true;
  return true;
}

uint32_t CMtServiceRestHandler::OnRestCreateConferenceReq(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || !StartCreation(*msg, "OnRestCreateConferenceReq")) return 0;
  const auto* conf = msg->GetBody<mt::TMTInstantConference>(0);
  if (conf == nullptr) {
    // Forwarded as it came (the REST service answers it); call control
    // stays idle, and the time-out finds nothing to end.
    MT_LOG_WARN(kMdlMtService,
                "[CMtServiceRestHandler::OnRestCreateConferenceReq] no TMTInstantConference body (%s), call state "
                "left idle\n",
                RestConfBody0(*msg).c_str());
    return 1;
  }
  MT_LOG_DEBUG(kMdlMtService, "[CMtServiceRestHandler::OnRestCreateConferenceReq] conference: %s\n",
               DescribeRecord(*conf, {.single_line = true}).c_str());

  // A failed read leaves a record empty: the comparison runs against "".
  mt::TMtTerminalName terminal;
  if (mtDscGetData("emMt_Cfg_TerminalName", &terminal) != 0) terminal.Clear();
  mt::TMTUserInfoFromAps account;
  if (mtDscGetData("emMt_Rt_UserInfoFromAps", &account) != 0) account.Clear();
  m_bCreatConfIncludeSelf = RestConfIncludesSelf(*conf, terminal.e164(), account.niid());
  REST_CONF_LOG("[CMtServiceRestHandler::OnRestCreateConferenceReq]m_bCreatConfIncludeSelf =%d",
                static_cast<int>(m_bCreatConfIncludeSelf));

  mt::TMtCreateConfParam param;
  param.set_conf_name(conf->name());
  param.set_conf_bitrate(conf->bitrate());
  MT_LOG_DEBUG(kMdlMtService, "[CMtServiceRestHandler::OnRestCreateConferenceReq] call record: %s\n",
               DescribeRecord(param, {.single_line = true}).c_str());
  CMtCall* call = RestConfCall();  // StartCreation found it
  call->InsertConfCallRecord(param);
  call->EnterCallState(mt::emCallRasConfCreating);
  return 1;
}

uint32_t CMtServiceRestHandler::OnCreatePersonalMeetingRoomConfReq(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || !StartCreation(*msg, "OnCreatePersonalMeetingRoomConfReq")) return 0;
  RestConfCall()->EnterCallState(mt::emCallRasConfCreating);  // StartCreation found it
  return 1;
}

void CMtServiceRestHandler::AnswerCreationTimeout(const char* name, const char* method) {
  CMtCall* call = RestConfCall();
  if (RestConfCallIdle(call)) {
    REST_CONF_LOG("[CMtServiceRestHandler::%s] call idle, not post to ui ", method);
    return;
  }
  // Only a creation still waiting is ended: a call placed since (after a
  // cancelled creation, or by call control with the conference id) is its own.
  if (!call->IsCallState(mt::emCallRasConfCreating)) {
    MT_LOG_WARN(kMdlMtService, "[CMtServiceRestHandler::%s] call state %s, no creation waits, not post to ui\n",
                method, call->CallStateName());
    return;
  }
  call->EnterCallState(mt::emCallIdle);
  mt::TRestErrorInfo timeout;
  timeout.set_errorid(kRestErrorIdCreateTimeout);
  m_cCreateConfMsg.AddBody(timeout);
  m_cCreateConfMsg.SetMsgId(name);
  // Reply mode: the asker, taken off the kept path, becomes the session.
  (void)PostMsgToDispatch(m_cCreateConfMsg, emRouteReply, 0);  // a failed post is logged by the routine
}

void CMtServiceRestHandler::EndUnreadableResult(const CMtMsg& msg, const char* name, const char* method,
                                                const char* what) {
  const CMtCall* call = RestConfCall();
  // Only a creation still waiting is ended: a call that call control has
  // placed meanwhile is its own.
  if (call != nullptr && call->IsCallState(mt::emCallRasConfCreating)) {
    MT_LOG_WARN(kMdlMtService,
                "[CMtServiceRestHandler::%s] %s (body 0 %s, %u bodies), creation ended, the asker gets errorid %u\n",
                method, what, RestConfBody0(msg).c_str(), msg.GetBodyCount(), kRestErrorIdCreateTimeout);
    AnswerCreationTimeout(name, method);
    return;
  }
  MT_LOG_WARN(kMdlMtService, "[CMtServiceRestHandler::%s] %s (body 0 %s, %u bodies), call state %s, dropped\n",
              method, what, RestConfBody0(msg).c_str(), msg.GetBodyCount(),
              call == nullptr ? "unknown" : call->CallStateName());
}

uint32_t CMtServiceRestHandler::OnRestCreateConferenceRsp(CMtMsg* msg, uint32_t, uint32_t) {
  REST_CONF_LOG("[CMtServiceRestHandler::OnRestCreateConferenceRsp]m_bCreatConfIncludeSelf=%d",
                static_cast<int>(m_bCreatConfIncludeSelf));
  // Only a conference that includes this terminal is for call control.
  return HandleCreationResult(msg, "OnRestCreateConferenceRsp", m_bCreatConfIncludeSelf == 1);
}

uint32_t CMtServiceRestHandler::OnCreatePersonalMeetingRoomConfRsp(CMtMsg* msg, uint32_t, uint32_t) {
  REST_CONF_LOG("[CMtServiceRestHandler::OnCreatePersonalMeetingRoomConfRsp] ");
  return HandleCreationResult(msg, "OnCreatePersonalMeetingRoomConfRsp", true);
}

uint32_t CMtServiceRestHandler::HandleCreationResult(CMtMsg* msg, const char* method, bool forCallControl) {
  KillTimer(kTimerCreateConf);
  const bool asked = std::exchange(m_bCreationAsked, false);  // the wait ends with any result
  if (msg == nullptr) return 1;
  const TBridgeRow* row = RowOf(msg->GetMsgId());
  if (row == nullptr) return 1;
  const auto* result = msg->GetBody<mt::TRestErrorInfo>(0);
  if (result == nullptr) {
    EndUnreadableResult(*msg, row->outgoing, method, "no TRestErrorInfo");
    return 1;
  }
  CMtCall* call = RestConfCall();
  // A result is for a creation that waits, or for none at all (idle: the
  // time-out answered). During a call, placed after a cancelled creation or
  // driven by call control, a result neither hands its id on (the call's
  // record would take it) nor ends the call. Its asker still waiting (the
  // conference may call in before its creation's result arrives, and call
  // control then accepts it) gets the answer; else it is dropped.
  if (!RestConfCallIdle(call) && !call->IsCallState(mt::emCallRasConfCreating)) {
    const bool readable = result->errorid() != kRestErrorIdSuccess || !forCallControl ||
                          msg->GetBody<mt::TString>(1) != nullptr;
    if (asked && readable) {
      MT_LOG_INFO(kMdlMtService, "[CMtServiceRestHandler::%s] result errorid %u, call state %s: the asker is answered, the call goes on\n",
                  method, result->errorid(), call->CallStateName());
      BridgePostRow(*row, *msg);
      return 1;
    }
    MT_LOG_WARN(kMdlMtService, "[CMtServiceRestHandler::%s] result errorid %u, call state %s, %s, dropped\n", method,
                result->errorid(), call->CallStateName(),
                asked ? "a success without the conference id" : "no creation waits");
    return 1;
  }
  if (result->errorid() == kRestErrorIdSuccess && forCallControl) {
    const auto* confId = msg->GetBody<mt::TString>(1);
    if (confId == nullptr) {
      EndUnreadableResult(*msg, row->outgoing, method, "success without the conference id");
      return 1;
    }
    if (call != nullptr) call->SetCreateJoinParam(*confId);  // call control goes on from here
  } else {
    if (RestConfCallIdle(call)) {
      REST_CONF_LOG("[CMtServiceRestHandler::%s] call idle, not post to ui ", method);
      return 1;
    }
    call->EnterCallState(mt::emCallIdle);
  }
  BridgePostRow(*row, *msg);
  return 1;
}

void CMtServiceRestHandler::EndCreationWait() {
  REST_CONF_LOG("[CMtServiceRestHandler::EndCreationWait] creation cancelled, the wait ends\n");
  KillTimer(kTimerCreateConf);
  m_bCreationAsked = false;
  m_cCreateConfMsg.Clear();
}

int CMtServiceRestHandler::OnCreateConfOverTime(CMessage*) {
  REST_CONF_LOG("[CMtServiceRestHandler::OnCreateConfOverTime]...\n");
  KillTimer(kTimerCreateConf);
  m_bCreationAsked = false;
  // The same answer whichever of the two requests is pending.
  AnswerCreationTimeout(ev::Ev_MT_BLL_RestCreateConference_Rsp, "OnCreateConfOverTime");
  return 1;
}

#undef REST_CONF_LOG
