// Parsers of the meeting notification and meeting information answers (rest_platform_notify.h).

#include "rest_platform_notify.h"

#include <iterator>
#include <memory>
#include <string>

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "rest_platform_error.h"
#include "rest_platform_template.h"
#include "rest_valuemap.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "rest_xml_read.h"
#include "webapi/loweibo.h"

namespace {

constexpr int kNtfParticipantPage = 10;

// Calls fn(child) for each child element of parent named name, in document
// order; nothing when parent is null.
template <class Fn>
void NtfEachChild(const wbXmlElement* parent, const char* name, Fn fn) {
  for (const wbXmlElement* child = wbXmlChild(name, parent); child != nullptr;
       child = wbXmlNextSibling(name, child)) {
    fn(child);
  }
}

// Text rule: the field is set only when the element has text.
template <class Record>
void NtfText(const wbXmlElement* element, const char* name, Record& record, void (Record::*set)(const std::string&)) {
  std::string text;
  if (RestXmlText(element, name, text)) (record.*set)(text);
}

// Participant-response rule: 1 took part, 0 (or absent) refused, anything
// else no feedback.
mt::EmParticipantResponse NtfParticipantResponse(const wbXmlElement* element, const char* name) {
  switch (RestXmlNum(element, name)) {
    case 1:
      return mt::emResponseParticipant;
    case 0:
      return mt::emResponseReject;
    default:
      return mt::emResponseNoFeedback;
  }
}

// ---- Notification contents --------------------------------------------------------

// The rooms of a content: set whenever the content is there, one entry per
// "room" of its "rooms"; the count is left unset.
void NtfContentRooms(const wbXmlElement* content, mt::TMTConfInfoRooms& rooms) {
  NtfEachChild(wbXmlChild("rooms", content), "room", [&](const wbXmlElement* room) {
    mt::TMTRoomInfo& info = *rooms.add_roominfo();
    info.set_id(static_cast<uint32_t>(RestXmlNum(room, "roomId")));
    NtfText(room, "name", info, &mt::TMTRoomInfo::set_name);
    NtfText(room, "regoin", info, &mt::TMTRoomInfo::set_regionname);
  });
}

void NtfCreateMeeting(const wbXmlElement* c, bool, mt::TMTContentCreateMeeting& r) {
  using R = mt::TMTContentCreateMeeting;
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
  NtfText(c, "subject", r, &R::set_subject);
  NtfText(c, "startTime", r, &R::set_starttime);
  NtfText(c, "endTime", r, &R::set_endtime);
  NtfText(c, "organiger", r, &R::set_organizer);
  NtfText(c, "organigerNiid", r, &R::set_organizerniid);
  NtfText(c, "phoneNo", r, &R::set_phone);
  NtfText(c, "mobilePhone", r, &R::set_mobilephone);
  r.set_isvideomeeting(RestXmlB(c, "isVideoMeeting"));
  NtfContentRooms(c, *r.mutable_room());
}

// The meeting id is a number when the notification has its creation time,
// else the id text of a booked meeting.
void NtfUpdateMeeting(const wbXmlElement* c, bool hasCreateTime, mt::TMTContentUpdateMeeting& r) {
  using R = mt::TMTContentUpdateMeeting;
  if (hasCreateTime) {
    r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
  } else {
    NtfText(c, "meetingId", r, &R::set_bookmeetingid);
  }
  NtfText(c, "subject", r, &R::set_subject);
  NtfText(c, "beforeSubject", r, &R::set_beforesubject);
  NtfText(c, "startTime", r, &R::set_starttime);
  NtfText(c, "endTime", r, &R::set_endtime);
  NtfText(c, "organigerNiid", r, &R::set_organizerniid);
  NtfText(c, "brief", r, &R::set_brief);
  NtfContentRooms(c, *r.mutable_room());
}

void NtfOutMeeting(const wbXmlElement* c, bool, mt::TMTContentOutMeeting& r) {
  using R = mt::TMTContentOutMeeting;
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
  NtfText(c, "subject", r, &R::set_subject);
  NtfText(c, "organigerNiid", r, &R::set_organizerniid);
}

void NtfRegularMeeting(const wbXmlElement* c, bool, mt::TMTContentRegularMeeting& r) {
  using R = mt::TMTContentRegularMeeting;
  r.set_regularid(static_cast<uint32_t>(RestXmlNum(c, "regularId")));
  NtfText(c, "organigerNiid", r, &R::set_organizerniid);
  NtfText(c, "subject", r, &R::set_subject);
  NtfText(c, "organigerMail", r, &R::set_organizermail);
  NtfText(c, "organiger", r, &R::set_organizer);
  NtfText(c, "phoneNo", r, &R::set_phone);
  NtfText(c, "brief", r, &R::set_brief);
  r.set_status(static_cast<uint32_t>(RestXmlNum(c, "status")));
  NtfText(c, "mobilePhone", r, &R::set_mobilephone);
  r.set_isvideomeeting(RestXmlB(c, "isVideoMeeting"));
  NtfText(c, "startTime", r, &R::set_starttime);
  NtfText(c, "endTime", r, &R::set_endtime);
  NtfText(c, "startDate", r, &R::set_startdate);
  r.set_repeattype(static_cast<uint32_t>(RestXmlNum(c, "repeatType")));
  r.set_frequency(static_cast<uint32_t>(RestXmlNum(c, "frequency")));
  NtfText(c, "weekDays", r, &R::set_weekdays);
  NtfText(c, "endDate", r, &R::set_enddate);
  // Every child of "meetings", whatever its name, is one meeting id.
  const wbXmlElement* meetings = wbXmlChild("meetings", c);
  const int count = wbXmlChildCount(meetings);
  for (int n = 0; n < count; ++n) {
    r.add_meetingid(static_cast<uint32_t>(wbXmlChildLongAt(n, meetings)));
  }
}

void NtfRegularId(const wbXmlElement* c, bool, mt::TMTContentRegularId& r) {
  r.set_regularid(static_cast<uint32_t>(RestXmlNum(c, "regularId")));
}

void NtfMeetingId(const wbXmlElement* c, bool, mt::TMTContentMeetingId& r) {
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
}

void NtfNotStartMeeting(const wbXmlElement* c, bool, mt::TMTContentNotStartMeeting& r) {
  using R = mt::TMTContentNotStartMeeting;
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
  NtfText(c, "subject", r, &R::set_subject);
  NtfText(c, "organigerNiid", r, &R::set_organizerniid);
  NtfText(c, "startTime", r, &R::set_starttime);
  NtfText(c, "endTime", r, &R::set_endtime);
  NtfContentRooms(c, *r.mutable_room());
}

void NtfDeadlineChanged(const wbXmlElement* c, bool, mt::TMTContentDeadlineChanged& r) {
  NtfText(c, "deadline", r, &mt::TMTContentDeadlineChanged::set_deadline);
}

void NtfFeedback(const wbXmlElement* c, bool, mt::TMTContentFeedback& r) {
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
  NtfText(c, "niId", r, &mt::TMTContentFeedback::set_niid);
  r.set_isparticipated(NtfParticipantResponse(c, "isParticipated"));
  r.set_participatetype(static_cast<uint32_t>(RestXmlNum(c, "participateType")));
  r.set_reasonid(static_cast<uint32_t>(RestXmlNum(c, "reasonId")));
  r.set_isvideomeeting(RestXmlB(c, "isVideoMeeting"));
}

void NtfRoomId(const wbXmlElement* c, bool, mt::TMTContentRoomId& r) {
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "roomId")));
}

void NtfStartMeeting(const wbXmlElement* c, bool, mt::TMTContentStartMeeting& r) {
  using R = mt::TMTContentStartMeeting;
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
  NtfText(c, "subject", r, &R::set_subject);
  NtfText(c, "organigerNiid", r, &R::set_organizerniid);
  NtfText(c, "startTime", r, &R::set_starttime);
  NtfText(c, "endTime", r, &R::set_endtime);
}

void NtfLiveUrl(const wbXmlElement* c, bool, mt::TMTContentLiveURL& r) {
  using R = mt::TMTContentLiveURL;
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
  NtfText(c, "subject", r, &R::set_subject);
  NtfText(c, "startTime", r, &R::set_starttime);
  NtfText(c, "endTime", r, &R::set_endtime);
  NtfText(c, "organigerNiid", r, &R::set_organizerniid);
  NtfText(c, "phoneNo", r, &R::set_phone);
  NtfText(c, "mobilePhone", r, &R::set_mobilephone);
  r.set_isvideomeeting(RestXmlB(c, "isVideoMeeting"));
  NtfText(c, "liveUrl", r, &R::set_short_url);
  NtfContentRooms(c, *r.mutable_room());
}

using NtfContentFn = std::unique_ptr<google::protobuf::Message> (*)(const wbXmlElement* content, bool hasCreateTime);

// The content record of a type, left empty when the answer has no content.
template <class Record, void (*Fill)(const wbXmlElement*, bool, Record&)>
std::unique_ptr<google::protobuf::Message> NtfContent(const wbXmlElement* content, bool hasCreateTime) {
  auto record = std::make_unique<Record>();
  if (content != nullptr) Fill(content, hasCreateTime, *record);
  return record;
}

constexpr int kNtfFirstType = 102;  // emCreateMeeting
constexpr int kNtfLastType = 120;   // emLive_URL

// The content record of each type code, from kNtfFirstType on.
constexpr NtfContentFn kNtfContents[] = {
    &NtfContent<mt::TMTContentCreateMeeting, &NtfCreateMeeting>,      // 102 emCreateMeeting
    &NtfContent<mt::TMTContentUpdateMeeting, &NtfUpdateMeeting>,      // 103 emUpdateMeeting
    &NtfContent<mt::TMTContentOutMeeting, &NtfOutMeeting>,            // 104 emDeleteMeeting
    &NtfContent<mt::TMTContentRegularMeeting, &NtfRegularMeeting>,    // 105 emCreateRegular
    &NtfContent<mt::TMTContentRegularId, &NtfRegularId>,              // 106 emUpdateRegular
    &NtfContent<mt::TMTContentRegularId, &NtfRegularId>,              // 107 emDeleteRegular
    &NtfContent<mt::TMTContentOutMeeting, &NtfOutMeeting>,            // 108 emUpdateMeetingCancelPerson
    &NtfContent<mt::TMTContentMeetingId, &NtfMeetingId>,              // 109 emAheadOfMeeting
    &NtfContent<mt::TMTContentNotStartMeeting, &NtfNotStartMeeting>,  // 110 emCancelRoom
    &NtfContent<mt::TMTContentDeadlineChanged, &NtfDeadlineChanged>,  // 111 emDeadLineChanged
    &NtfContent<mt::TMTContentFeedback, &NtfFeedback>,                // 112 emUserFeedbacked
    &NtfContent<mt::TMTContentRoomId, &NtfRoomId>,                    // 113 emForbiddenRoom
    &NtfContent<mt::TMTContentRoomId, &NtfRoomId>,                    // 114 emDeleteRoom
    &NtfContent<mt::TMTContentStartMeeting, &NtfStartMeeting>,        // 115 emStartTimeAchieve
    &NtfContent<mt::TMTContentOutMeeting, &NtfOutMeeting>,            // 116 emNormalStart
    &NtfContent<mt::TMTContentStartMeeting, &NtfStartMeeting>,        // 117 emStartMeetingRemind
    &NtfContent<mt::TMTContentStartMeeting, &NtfStartMeeting>,        // 118 emStartBeforeMeeting
    &NtfContent<mt::TMTContentStartMeeting, &NtfStartMeeting>,        // 119 emParticipant_Meeting_Remind
    &NtfContent<mt::TMTContentLiveURL, &NtfLiveUrl>,                  // 120 emLive_URL
};
static_assert(std::size(kNtfContents) == kNtfLastType - kNtfFirstType + 1);

// ---- Meeting information ----------------------------------------------------------

void NtfVideoConference(const wbXmlElement* v, mt::TMTVideoConferenceInfo& r) {
  using R = mt::TMTVideoConferenceInfo;
  auto num = [v](const char* name) { return static_cast<uint32_t>(RestXmlNum(v, name)); };
  NtfText(v, "e164", r, &R::set_e164);
  NtfText(v, "templateId", r, &R::set_templateid);
  NtfText(v, "templateName", r, &R::set_templatename);
  NtfText(v, "password", r, &R::set_password);
  r.set_shortno(num("shortNO"));
  r.set_state(num("state"));
  r.set_isautocall(num("isAutoCall"));
  r.set_closedmeeting(RestXmlEnum<mt::EmClosedMeeting>(v, "closedMeeting", &mt::EmClosedMeeting_IsValid));
  r.set_meetingsafe(RestMapOpenMode(RestXmlNum(v, "meetingSafe")));
  r.set_meetingtype(RestXmlEnum<mt::EmRestMeetingSafeType>(v, "meetingType", &mt::EmRestMeetingSafeType_IsValid));
  r.set_meetingscale(num("meetingScale"));
  r.set_onereforming(num("oneReforming"));
  r.set_publicmeeting(RestXmlB(v, "publicMeeting"));
  if (const wbXmlElement* speaker = wbXmlChild("speaker", v)) RestReadTemplateMember(speaker, *r.mutable_speaker());
  if (const wbXmlElement* admin = wbXmlChild("admin", v)) RestReadTemplateMember(admin, *r.mutable_admin());
  if (const wbXmlElement* mix = wbXmlChild("mixInfo", v)) RestReadTemplateMix(mix, *r.mutable_mixinfo());
  r.set_calltimes(num("callTimes"));
  r.set_callinterval(num("callInterval"));
  r.set_callchase(RestXmlB(v, "callChase"));
  r.set_initmute(RestXmlB(v, "initMute"));
  r.set_videoquality(RestMapVideoQuality(RestXmlNum(v, "videoQuality")));
  r.set_encryptedtype(RestMapEncryption(RestXmlNum(v, "encryptedType")));
  NtfText(v, "encryptedKey", r, &R::set_encryptedkey);
  r.set_dualmode(RestMapDualMode(RestXmlNum(v, "dualmode")));
  r.set_voiceinspireenable(RestXmlB(v, "voiceInspireEnable"));
  r.set_voiceinspiretime(num("voiceInspireTime"));
  r.set_cascademode(RestMapCascade(RestXmlNum(v, "cascademode")));
  r.set_cascadeupload(RestXmlB(v, "cascadeUpload"));
  r.set_cascadereturn(RestXmlB(v, "cascadeReturn"));
  r.set_cascadereturnpara(num("cascadeReturnPara"));
  if (const wbXmlElement* satellite = wbXmlChild("satellite", v)) {
    RestReadTemplateSatellite(satellite, *r.mutable_satellite());
  }
  if (const wbXmlElement* record = wbXmlChild("record", v)) RestReadTemplateRecord(record, *r.mutable_record());
  if (const wbXmlElement* multicast = wbXmlChild("multicast", v)) {
    RestReadTemplateMulticast(multicast, *r.mutable_multicast());
  }
  NtfEachChild(wbXmlChild("videoformatList", v), "videoFormat",
               [&](const wbXmlElement* e) { RestReadTemplateVideoFormat(e, *r.add_videoformatlist()); });
  NtfEachChild(wbXmlChild("audioFormatList", v), "int",
               [&](const wbXmlElement* e) { RestReadTemplateAudioFormat(e, *r.add_audioformatlist()); });
  NtfEachChild(wbXmlChild("dualFormatList", v), "dualFormat",
               [&](const wbXmlElement* e) { RestReadTemplateDualFormat(e, *r.add_dualformatlist()); });
  if (const wbXmlElement* vmp = wbXmlChild("vmp", v)) RestReadTemplateVmp(vmp, *r.mutable_vmp());
  NtfEachChild(wbXmlChild("vipList", v), "member",
               [&](const wbXmlElement* e) { RestReadTemplateMember(e, *r.add_viplist()); });
  if (const wbXmlElement* poll = wbXmlChild("poll", v)) RestReadTemplatePoll(poll, *r.mutable_poll());
  NtfEachChild(wbXmlChild("callChaseMemberList", v), "member",
               [&](const wbXmlElement* e) { RestReadTemplateMember(e, *r.add_callchasememberlist()); });
}

void NtfMeetingRooms(const wbXmlElement* rooms, mt::TMTConfInfoRooms& r) {
  uint32_t count = 0;
  NtfEachChild(rooms, "room", [&](const wbXmlElement* room) {
    mt::TMTRoomInfo& info = *r.add_roominfo();
    info.set_id(static_cast<uint32_t>(RestXmlNum(room, "id")));
    NtfText(room, "name", info, &mt::TMTRoomInfo::set_name);
    NtfText(room, "regionName", info, &mt::TMTRoomInfo::set_regionname);
    ++count;
  });
  if (count != 0) r.set_roomcount(count);
}

void NtfMeeting(const wbXmlElement* root, mt::TMTConfInfoById& r) {
  using R = mt::TMTConfInfoById;
  r.set_id(static_cast<uint32_t>(RestXmlNum(root, "id")));
  NtfText(root, "subject", r, &R::set_subject);
  NtfText(root, "startTime", r, &R::set_starttime);
  NtfText(root, "endTime", r, &R::set_endtime);
  NtfText(root, "organigerNiId", r, &R::set_organizerniid);
  NtfText(root, "organigerMail", r, &R::set_organizermail);
  NtfText(root, "organiger", r, &R::set_organizer);
  NtfText(root, "phoneNO", r, &R::set_phone);
  NtfText(root, "brief", r, &R::set_brief);
  NtfText(root, "mobilePhone", r, &R::set_mobile);
  r.set_isvideo(static_cast<uint32_t>(RestXmlNum(root, "isVideoMeeting")));
  r.set_status(static_cast<uint32_t>(RestXmlNum(root, "status")));
  if (const wbXmlElement* v = wbXmlChild("vMeeting", root)) NtfVideoConference(v, *r.mutable_videoconfinfo());
  if (const wbXmlElement* rooms = wbXmlChild("rooms", root)) NtfMeetingRooms(rooms, *r.mutable_confinforooms());
}

void NtfPerson(const wbXmlElement* p, mt::TMTParticipantInfo& r) {
  using R = mt::TMTParticipantInfo;
  NtfText(p, "niId", r, &R::set_niid);
  NtfText(p, "entMail", r, &R::set_email);
  NtfText(p, "name", r, &R::set_name);
  r.set_participantresponse(NtfParticipantResponse(p, "isParticipated"));
  r.set_participanttype(static_cast<uint32_t>(RestXmlNum(p, "participateType")));
  NtfText(p, "participateNO", r, &R::set_participantno);
}

// Posts the participant page with its count, then starts the next one
// wholly empty but for the meeting's number and id.
void NtfPostParticipants(mt::TMTConfInfoParticipants& page, const mt::TMTConfInfoById& meeting,
                         const TRestRouteEntry* route, uint16_t routeNum) {
  page.set_participantcount(static_cast<uint32_t>(page.participantinfo_size()));
  RestPostAnswer(ev::Ev_MT_RestGetParticipants_Rsp, route, routeNum, {&page});
  page.Clear();
  page.set_confe164(meeting.videoconfinfo().e164());
  page.set_id(meeting.id());
}

}  // namespace

void OnGetNotifyByIdRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  using C = mt::TMTCommonConfInfo;
  C common;
  common.set_id(static_cast<uint32_t>(RestXmlNum(root, "id")));
  NtfText(root, "receiverNiId", common, &C::set_receiverniid);
  const int32_t type = RestXmlNum(root, "messgaeType");
  common.set_messagetype(static_cast<uint32_t>(type));
  NtfText(root, "companyNiId", common, &C::set_companyniid);
  NtfText(root, "createTime", common, &C::set_createtime);

  if (type < kNtfFirstType || type > kNtfLastType) {
    MT_LOG_INFO(kRestModule, "Unknown Cometd MsgType = %d", type);
    // The requester still gets its answer: the notification is unreadable.
    mt::TRestErrorInfo error;
    GetRestErrorInfo(error, kRestErrUnreadable, mt::emPlatformAPI, nullptr, nullptr);
    RestPostAnswer(ev::Ev_MT_RestGetNotifyById_Rsp, route, routeNum, {&error});
    return;
  }
  const std::unique_ptr<google::protobuf::Message> content =
      kNtfContents[type - kNtfFirstType](wbXmlChild("content", root), common.has_createtime());
  const mt::TRestErrorInfo info = RestSuccessInfo();
  RestPostAnswer(ev::Ev_MT_RestGetNotifyById_Rsp, route, routeNum, {&info, &common, content.get()});
}

void OnGetMeetingInfoRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTConfInfoById meeting;
  NtfMeeting(root, meeting);
  const mt::TRestErrorInfo info = RestSuccessInfo();
  RestPostAnswer(ev::Ev_MT_RestGetMeetingInfo_Rsp, route, routeNum, {&info, &meeting});

  mt::TMTConfInfoParticipants page;
  page.set_confe164(meeting.videoconfinfo().e164());
  page.set_id(meeting.id());
  NtfEachChild(wbXmlChild("persons", root), "person", [&](const wbXmlElement* person) {
    NtfPerson(person, *page.add_participantinfo());
    if (page.participantinfo_size() >= kNtfParticipantPage) NtfPostParticipants(page, meeting, route, routeNum);
  });
  // The last page goes out even when it holds nobody.
  NtfPostParticipants(page, meeting, route, routeNum);
  RestPostAnswer(ev::Ev_MT_RestGetParticipants_Fin_Rsp, route, routeNum, {});
}
