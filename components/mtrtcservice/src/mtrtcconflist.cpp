// The conference list of an RTC terminal (see mtrtcconflist.h).

#include "mtrtcconflist.h"

#include <cstdio>
#include <string>
#include <vector>

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtccommon.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "structrest.pb.h"

const TMtMsgRoute<CMtRtcConfList> CMtRtcConfList::kBusRoutes[] = {
    {ev::Ev_Mtpa_GetConfList_Req, &CMtRtcConfList::OnGetConfList_Req},
};
const TMtMsgRoute<CMtRtcConfList> CMtRtcConfList::kReplyRoutes[] = {
    {ev::Ev_MT_RestGetConferenceList_Rsp, &CMtRtcConfList::OnRestConfList_Rsp},
    {ev::Ev_MT_RestGetConferenceList_Fin_Rsp, &CMtRtcConfList::OnRestConfList_Fin_Rsp},
};

namespace {

constexpr uint32_t kHoldList = 0;  // emConfListType_Hold: the ongoing conferences
constexpr uint32_t kRestSuccess = 1000;

mt::TU32 U32Of(uint32_t value) {
  mt::TU32 v;
  v.set_value(value);
  return v;
}

// One answer to the terminal service: its session (the sender of the
// request) and the request's route, on which the asking session is the last
// hop.
void PostConfList(const std::string& service, const std::vector<std::string>& route, uint32_t type, uint32_t code,
                  const mt::TRpMtConfNameInfo& page) {
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_Mtpa_ConfList_Rsp);
  rsp.SetReqPath(route);
  rsp.SetSessionId(service);
  rsp.AddBody(U32Of(type));
  rsp.AddBody(U32Of(code));
  rsp.AddBody(page);
  if (!RtcPostToDispatch(rsp, kRtcRouteNotify)) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfList] the list answer (code %u) was not posted", code);
  }
}

// An answer of the REST service: the terminal service's session is the last
// hop of its route (pushed when the request was passed on), the rest is the
// request's route.
void AnswerFromRest(CMtMsg& msg, uint32_t code, const mt::TRpMtConfNameInfo& page) {
  const std::string service = msg.PopReqPath();
  if (service.empty()) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfList] a list answer without the terminal service on its route, dropped");
    return;
  }
  PostConfList(service, msg.GetReqPath(), kHoldList, code, page);
}

// "2026-12-19T09:00:00+08:00" as the time record; false when it is no time.
bool ParseStartTime(const std::string& text, mt::TMTTime& out) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) != 6) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || year < 0) {
    return false;
  }
  out.set_year(static_cast<uint32_t>(year));
  out.set_month(static_cast<uint32_t>(month));
  out.set_day(static_cast<uint32_t>(day));
  out.set_hour(static_cast<uint32_t>(hour));
  out.set_minute(static_cast<uint32_t>(minute));
  out.set_second(static_cast<uint32_t>(second));
  return true;
}

}  // namespace

CMtRtcConfList::CMtRtcConfList(CInstance* owner) : CAbstractMsgHandler(owner) {}

CMtRtcConfList::~CMtRtcConfList() = default;

void CMtRtcConfList::BuildMsgMap() {
  if (InitRoutes(kBusRoutes) != 1) MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfList::BuildMsgMap] subscribe failed");
  (void)RegRoutes(kReplyRoutes);
}

void CMtRtcConfList::ToConfNames(const mt::TMTInstantConferenceList& list, mt::TRpMtConfNameInfo& out) {
  for (const mt::TMTInstantConfElement& conf : list.instantconflist()) {
    mt::TMtConfNameInfo* entry = out.add_conf_name_info();
    entry->set_conf_name(conf.name());
    entry->set_conf_e164(conf.confid());
    entry->set_open_mode(conf.safeconf());
    entry->set_is_public_conf(conf.publicconf());
    entry->set_is_need_pwd(conf.needpassword());
    mt::TMTTime start;
    if (ParseStartTime(conf.starttime(), start)) *entry->mutable_conf_start_time() = start;
  }
}

uint32_t CMtRtcConfList::OnGetConfList_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* type = msg->GetBody<mt::TU32>(0);
  if (type == nullptr) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfList::OnGetConfList_Req] no TU32 list type, dropped");
    return 1;
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfList::OnGetConfList_Req] type=%u", type->value());
  if (msg->GetReqPath().empty()) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfList::OnGetConfList_Req] no requester on the route, dropped");
    return 1;
  }
  if (type->value() != kHoldList) {
    // The platform lists its ongoing conferences only.
    PostConfList(msg->GetSessionId(), msg->GetReqPath(), type->value(), kRtcConfListFailed, mt::TRpMtConfNameInfo());
    return 1;
  }
  CMtMsg req;
  req.SetMsgId(ev::Ev_MT_RestGetConferenceList_Req);
  // The way back: the request's route, then the terminal service that sent
  // it. The session stays empty, so that the request reaches its
  // subscriber (the REST service) only.
  req.SetReqPath(msg->GetReqPath());
  req.PushReqPath(msg->GetSessionId());
  mt::TMTGetIntanceConfList ask;
  ask.set_start(0);
  ask.set_count(kRtcConfListAsk);
  ask.set_ownconf(0);
  req.AddBody(ask);
  if (!RtcPostToDispatch(req, kRtcRouteNotify)) {
    PostConfList(msg->GetSessionId(), msg->GetReqPath(), kHoldList, kRtcConfListFailed, mt::TRpMtConfNameInfo());
  }
  return 1;
}

uint32_t CMtRtcConfList::OnRestConfList_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* error = msg->GetBody<mt::TRestErrorInfo>(0);
  const auto* list = msg->GetBody<mt::TMTInstantConferenceList>(1);
  mt::TRpMtConfNameInfo page;
  if (error == nullptr || error->errorid() != kRestSuccess || list == nullptr) {
    // A failed fetch ends the list: no final answer follows it.
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfList::OnRestConfList_Rsp] the platform's list failed, errorid=%u",
                error != nullptr ? error->errorid() : 0u);
    AnswerFromRest(*msg, kRtcConfListFailed, page);
    return 1;
  }
  ToConfNames(*list, page);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfList::OnRestConfList_Rsp] %d conferences of %u", page.conf_name_info_size(),
              list->total());
  AnswerFromRest(*msg, kRtcConfListMore, page);
  return 1;
}

uint32_t CMtRtcConfList::OnRestConfList_Fin_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfList::OnRestConfList_Fin_Rsp] the list is complete");
  AnswerFromRest(*msg, kRtcConfListDone, mt::TRpMtConfNameInfo());
  return 1;
}
