// Answers of the meeting API about the personal meeting room and the list
// of meetings.
#include <json/json.h>

#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "rest_meeting_answer.h"
#include "rest_meeting_json.h"
#include "rest_meeting_parsers.h"
#include "rest_valuemap.h"
#include "structbase.pb.h"
#include "structrest.pb.h"
#include "mtmsg/msgnames.h"

namespace {

void MeetingRoomLogMeetingsPage(const mt::TMTMeetingsList& page) {
  MT_LOG_DEBUG(kRestModule, "[OnGetMeetingsListRsp] [%s]", DescribeRecord(page, {.single_line = true}).c_str());
}

void MeetingRoomReadMeeting(const Json::Value& e, mt::TMTMeetingsElement& m) {
  m.set_name(RestJsonS(e["name"]));
  m.set_confid(RestJsonS(e["conf_id"]));
  m.set_meetingid(RestJsonS(e["meeting_id"]));
  m.set_startime(RestJsonS(e["start_time"]));
  m.set_endtime(RestJsonS(e["end_time"]));
  m.set_state(static_cast<uint32_t>(RestMapMeetingState(RestJsonI(e["state"]))));
  m.set_video(RestJsonB(e["video"]));
  RestJsonMergeSub(e["creator"], m.mutable_confinitiator());
}

}  // namespace

void OnCreatePersonalMeetingRoomRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  constexpr const char* kRsp = ev::Ev_MT_RestCreatePersonalMeetingRoom_Rsp;
  mt::TString templateId;
  mt::TString e164;
  mt::TRestErrorInfo ok = RestMeetingOk();
  try {
    templateId.set_value(RestJsonS(root["template_id"]));
    e164.set_value(RestJsonS(root["e164"]));
    ok.set_errorinfo(RestJsonS(root["description"]));
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, "[OnCreatePersonalMeetingRoomRsp] answer unreadable [%s]", e.what());
    RestMeetingPostUnreadable(kRsp, route, routeNum, 3);
    return;
  }
  MT_LOG_INFO(kRestModule, "[OnCreatePersonalMeetingRoomRsp] template_id:%s", templateId.value().c_str());
  RestPostAnswer(kRsp, route, routeNum, {&ok, &templateId, &e164});
}

void OnModifyPersonalMeetingRoomRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  constexpr const char* kRsp = ev::Ev_MT_RestModifyPersonalMeetingRoom_Rsp;
  mt::TString templateId;
  mt::TRestErrorInfo ok = RestMeetingOk();
  try {
    templateId.set_value(RestJsonS(root["template_id"]));
    ok.set_errorinfo(RestJsonS(root["description"]));
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, "[OnModifyPersonalMeetingRoomRsp] answer unreadable [%s]", e.what());
    RestMeetingPostUnreadable(kRsp, route, routeNum, 3);
    return;
  }
  MT_LOG_INFO(kRestModule, "[OnModifyPersonalMeetingRoomRsp] template_id:%s", templateId.value().c_str());
  RestPostAnswer(kRsp, route, routeNum, {&ok, &templateId});
}

void OnGetPersonalMeetingRoomRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  MT_LOG_INFO(kRestModule, "[OnGetPersonalMeetingRoomRsp] ");
  mt::TMTPeronalTemplate room;
  Json2PBStruct(root, room, true);
  const mt::TRestErrorInfo ok = RestMeetingOk();
  RestPostAnswer(ev::Ev_MT_RestGetPersonalMeetingRoom_Rsp, route, routeNum, {&ok, &room});
}

void OnCreatePersonalMeetingRoomConfRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  constexpr const char* kRsp = ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Rsp;
  mt::TString confId;
  mt::TString meetingId;
  if (!RestMeetingReadConfIds(root, route, routeNum, "OnCreatePersonalMeetingRoomConfRsp", kRsp, confId, meetingId)) {
    return;
  }
  MT_LOG_INFO(kRestModule, "[OnCreatePersonalMeetingRoomConfRsp] conf_id:%s, meeting_id:%s ",
              confId.value().c_str(), meetingId.value().c_str());
  const mt::TRestErrorInfo ok = RestMeetingOk();
  RestPostAnswer(kRsp, route, routeNum, {&ok, &confId, &meetingId});
}

void OnGetMeetingsListRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  RestMeetingTotalList<mt::TMTMeetingsList, mt::TMTMeetingsElement>(
      root, route, routeNum, "OnGetMeetingsListRsp", "meetings", ev::Ev_MT_RestGetMeetingsList_Rsp,
      ev::Ev_MT_RestGetMeetingsList_Fin_Rsp, &mt::TMTMeetingsList::add_meetings,
      &MeetingRoomReadMeeting, " Json to TMTMeetingsElement [%s]", nullptr, &MeetingRoomLogMeetingsPage);
}
