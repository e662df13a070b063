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

// Turns two parsed XML answers, a notification fetched by its id and a meeting's details, into
// protobuf records and posts them along the route. For a notification the type code picks a row of
// kNtfContents, whose filler builds the one content record sent beside the common part. For a
// meeting the details go out first, then the participants page by page, then a closing answer. The
// fillers post nothing and keep no state; they write into the record they are handed. A text field
// is set only when its reader returns a text, while numbers and flags from the XML are written
// without such a test.
constexpr int kNtfParticipantPage = 10;

// ---- Notification contents --------------------------------------------------------

// The rooms of a content: set whenever the content is there, one entry per
// "room" of its "rooms"; the count is left unset.
void NtfContentRooms(const wbXmlElement* content, mt::TMTConfInfoRooms& rooms) {
  RestXmlEachChild(wbXmlChild("rooms", content), "room", [&](const wbXmlElement* room) {
    mt::TMTRoomInfo& info = *rooms.add_roominfo();
    // These element names belong to notification contents. The rooms of a meeting answer use "id"
    // and "regionName" for the same two fields, which is why NtfMeetingRooms reads them separately
    // although both fill a TMTRoomInfo.
    info.set_id(static_cast<uint32_t>(RestXmlNum(room, "roomId")));
    if (auto text = RestTemplateText(room, "name")) info.set_name(*text);
    if (auto text = RestTemplateText(room, "regoin")) info.set_regionname(*text);
  });
}

// The unnamed flag is there because every filler must have the signature NtfContent takes as its
// template argument. Only NtfUpdateMeeting looks at it.
void NtfCreateMeeting(const wbXmlElement* c, bool, mt::TMTContentCreateMeeting& r) {
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
  if (auto text = RestTemplateText(c, "subject")) r.set_subject(*text);
  if (auto text = RestTemplateText(c, "startTime")) r.set_starttime(*text);
  if (auto text = RestTemplateText(c, "endTime")) r.set_endtime(*text);
  if (auto text = RestTemplateText(c, "organiger")) r.set_organizer(*text);
  if (auto text = RestTemplateText(c, "organigerNiid")) r.set_organizerniid(*text);
  if (auto text = RestTemplateText(c, "phoneNo")) r.set_phone(*text);
  if (auto text = RestTemplateText(c, "mobilePhone")) r.set_mobilephone(*text);
  r.set_isvideomeeting(RestXmlB(c, "isVideoMeeting"));
  // mutable_room() marks the sub-record as set even when no room follows, so a receiver must look
  // at the number of entries, not at the presence of the field.
  NtfContentRooms(c, *r.mutable_room());
}

// The meeting id is a number when the notification has its creation-time
// element (with or without text), else the id text of a booked meeting.
void NtfUpdateMeeting(const wbXmlElement* c, bool hasCreateTime, mt::TMTContentUpdateMeeting& r) {
  // Exactly one of the two id fields is touched, so the receiver can tell the kinds apart by which
  // one is filled. With a "createTime" element, "meetingId" 57 gives id 57; without it, the text
  // "57" goes to bookmeetingid and id stays unset.
  if (hasCreateTime) {
    r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
  } else {
    if (auto text = RestTemplateText(c, "meetingId")) r.set_bookmeetingid(*text);
  }
  if (auto text = RestTemplateText(c, "subject")) r.set_subject(*text);
  if (auto text = RestTemplateText(c, "beforeSubject")) r.set_beforesubject(*text);
  if (auto text = RestTemplateText(c, "startTime")) r.set_starttime(*text);
  if (auto text = RestTemplateText(c, "endTime")) r.set_endtime(*text);
  if (auto text = RestTemplateText(c, "organigerNiid")) r.set_organizerniid(*text);
  if (auto text = RestTemplateText(c, "brief")) r.set_brief(*text);
  NtfContentRooms(c, *r.mutable_room());
}

// Three type codes share this filler: 104, 108 and 116. A field added here shows up in all three
// contents.
void NtfOutMeeting(const wbXmlElement* c, bool, mt::TMTContentOutMeeting& r) {
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
  if (auto text = RestTemplateText(c, "subject")) r.set_subject(*text);
  if (auto text = RestTemplateText(c, "organigerNiid")) r.set_organizerniid(*text);
}

// Describes the whole series rather than one meeting: regularid names the series, the repeat
// fields its rhythm, and the meeting ids of its single meetings are appended at the end.
void NtfRegularMeeting(const wbXmlElement* c, bool, mt::TMTContentRegularMeeting& r) {
  r.set_regularid(static_cast<uint32_t>(RestXmlNum(c, "regularId")));
  if (auto text = RestTemplateText(c, "organigerNiid")) r.set_organizerniid(*text);
  if (auto text = RestTemplateText(c, "subject")) r.set_subject(*text);
  if (auto text = RestTemplateText(c, "organigerMail")) r.set_organizermail(*text);
  if (auto text = RestTemplateText(c, "organiger")) r.set_organizer(*text);
  if (auto text = RestTemplateText(c, "phoneNo")) r.set_phone(*text);
  if (auto text = RestTemplateText(c, "brief")) r.set_brief(*text);
  r.set_status(static_cast<uint32_t>(RestXmlNum(c, "status")));
  if (auto text = RestTemplateText(c, "mobilePhone")) r.set_mobilephone(*text);
  r.set_isvideomeeting(RestXmlB(c, "isVideoMeeting"));
  if (auto text = RestTemplateText(c, "startTime")) r.set_starttime(*text);
  if (auto text = RestTemplateText(c, "endTime")) r.set_endtime(*text);
  if (auto text = RestTemplateText(c, "startDate")) r.set_startdate(*text);
  r.set_repeattype(static_cast<uint32_t>(RestXmlNum(c, "repeatType")));
  r.set_frequency(static_cast<uint32_t>(RestXmlNum(c, "frequency")));
  if (auto text = RestTemplateText(c, "weekDays")) r.set_weekdays(*text);
  if (auto text = RestTemplateText(c, "endDate")) r.set_enddate(*text);
  // Every child of "meetings", whatever its name, is one meeting id.
  const wbXmlElement* meetings = wbXmlChild("meetings", c);
  RestXmlEachChild(meetings, nullptr, [&r](const wbXmlElement* meeting) {
    // The number is the child's own text, not that of an element below it. Ids are appended in
    // document order and duplicates are kept, so the list has one entry per child.
    r.add_meetingid(static_cast<uint32_t>(RestXmlOwnNum(meeting)));
  });
}

// Serves codes 106 and 107, whose contents carry nothing but the id of the series.
void NtfRegularId(const wbXmlElement* c, bool, mt::TMTContentRegularId& r) {
  r.set_regularid(static_cast<uint32_t>(RestXmlNum(c, "regularId")));
}

void NtfMeetingId(const wbXmlElement* c, bool, mt::TMTContentMeetingId& r) {
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
}

// Reads what NtfStartMeeting reads and the rooms as well, because this record type has a room
// field to fill.
void NtfNotStartMeeting(const wbXmlElement* c, bool, mt::TMTContentNotStartMeeting& r) {
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
  if (auto text = RestTemplateText(c, "subject")) r.set_subject(*text);
  if (auto text = RestTemplateText(c, "organigerNiid")) r.set_organizerniid(*text);
  if (auto text = RestTemplateText(c, "startTime")) r.set_starttime(*text);
  if (auto text = RestTemplateText(c, "endTime")) r.set_endtime(*text);
  NtfContentRooms(c, *r.mutable_room());
}

void NtfDeadlineChanged(const wbXmlElement* c, bool, mt::TMTContentDeadlineChanged& r) {
  if (auto text = RestTemplateText(c, "deadline")) r.set_deadline(*text);
}

void NtfFeedback(const wbXmlElement* c, bool, mt::TMTContentFeedback& r) {
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
  if (auto text = RestTemplateText(c, "niId")) r.set_niid(*text);
  // Goes through the same mapping as NtfPerson, so a response has the same value in a feedback
  // notification and in a participant page. The type and reason beside it are passed on as plain
  // numbers.
  r.set_isparticipated(RestParticipantResponse(RestXmlNum(c, "isParticipated")));
  r.set_participatetype(static_cast<uint32_t>(RestXmlNum(c, "participateType")));
  r.set_reasonid(static_cast<uint32_t>(RestXmlNum(c, "reasonId")));
  r.set_isvideomeeting(RestXmlB(c, "isVideoMeeting"));
}

// Codes 113 and 114 both use this record, so the receiver learns which of the two happened only
// from the message type in the common part.
void NtfRoomId(const wbXmlElement* c, bool, mt::TMTContentRoomId& r) {
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "roomId")));
}

// Shared by codes 115, 117, 118 and 119. Code 116 lies between them but uses NtfOutMeeting, so the
// run must not be treated as one block.
void NtfStartMeeting(const wbXmlElement* c, bool, mt::TMTContentStartMeeting& r) {
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
  if (auto text = RestTemplateText(c, "subject")) r.set_subject(*text);
  if (auto text = RestTemplateText(c, "organigerNiid")) r.set_organizerniid(*text);
  if (auto text = RestTemplateText(c, "startTime")) r.set_starttime(*text);
  if (auto text = RestTemplateText(c, "endTime")) r.set_endtime(*text);
}

void NtfLiveUrl(const wbXmlElement* c, bool, mt::TMTContentLiveURL& r) {
  r.set_id(static_cast<uint32_t>(RestXmlNum(c, "meetingId")));
  if (auto text = RestTemplateText(c, "subject")) r.set_subject(*text);
  if (auto text = RestTemplateText(c, "startTime")) r.set_starttime(*text);
  if (auto text = RestTemplateText(c, "endTime")) r.set_endtime(*text);
  if (auto text = RestTemplateText(c, "organigerNiid")) r.set_organizerniid(*text);
  if (auto text = RestTemplateText(c, "phoneNo")) r.set_phone(*text);
  if (auto text = RestTemplateText(c, "mobilePhone")) r.set_mobilephone(*text);
  r.set_isvideomeeting(RestXmlB(c, "isVideoMeeting"));
  // The element and the field have different names here; the text is handed on unchanged.
  if (auto text = RestTemplateText(c, "liveUrl")) r.set_short_url(*text);
  NtfContentRooms(c, *r.mutable_room());
}

using NtfContentFn = std::unique_ptr<google::protobuf::Message> (*)(const wbXmlElement* content, bool hasCreateTime);

// The content record of a type, left empty when the answer has no content.
template <class Record, void (*Fill)(const wbXmlElement*, bool, Record&)>
std::unique_ptr<google::protobuf::Message> NtfContent(const wbXmlElement* content, bool hasCreateTime) {
  // The record is made before the content is looked at. A missing content therefore gives an empty
  // record of the right type instead of a null pointer, and the posted answer keeps its three
  // parts.
  auto record = std::make_unique<Record>();
  if (content != nullptr) Fill(content, hasCreateTime, *record);
  return record;
}

// First and last code of a run without gaps. The row of a code is the code minus 102, so 115 is
// row 13; a new code must extend the run at an end, with its row at the matching place.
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
// 120 - 102 + 1 gives the 19 rows needed. This catches a row added or dropped without its limit,
// but not two rows in the wrong order, which would build the wrong record for a code.
static_assert(std::size(kNtfContents) == kNtfLastType - kNtfFirstType + 1);

// ---- Meeting information ----------------------------------------------------------

void NtfVideoConference(const wbXmlElement* v, mt::TMTVideoConferenceInfo& r) {
  using R = mt::TMTVideoConferenceInfo;
  // Shorthand for the fields taken as plain numbers. Values with their own enum in the record go
  // through a RestMap function or RestXmlEnum instead, as a setter for an enum does not accept a
  // bare integer.
  auto num = [v](const char* name) { return static_cast<uint32_t>(RestXmlNum(v, name)); };
  // This number is also copied into every participant page of the meeting, see
  // NtfPostParticipants.
  if (auto text = RestTemplateText(v, "e164")) r.set_e164(*text);
  if (auto text = RestTemplateText(v, "templateId")) r.set_templateid(*text);
  if (auto text = RestTemplateText(v, "templateName")) r.set_templatename(*text);
  if (auto text = RestTemplateText(v, "password")) r.set_password(*text);
  r.set_shortno(num("shortNO"));
  r.set_state(num("state"));
  r.set_isautocall(num("isAutoCall"));
  // The generated _IsValid function is passed along so that the number can be checked against the
  // enum's defined values.
  r.set_closedmeeting(RestXmlEnum<mt::EmClosedMeeting>(v, "closedMeeting", &mt::EmClosedMeeting_IsValid));
  r.set_meetingsafe(RestMapOpenMode(RestXmlNum(v, "meetingSafe")));
  r.set_meetingtype(RestXmlEnum<mt::EmRestMeetingSafeType>(v, "meetingType", &mt::EmRestMeetingSafeType_IsValid));
  r.set_meetingscale(num("meetingScale"));
  r.set_onereforming(num("oneReforming"));
  r.set_publicmeeting(RestXmlB(v, "publicMeeting"));
  // The accessor is handed over instead of the sub-record itself. Calling mutable_speaker() here
  // would mark the field as set before anyone had looked for the element.
  RestReadTemplatePresent(v, "speaker", r, &R::mutable_speaker, RestReadTemplateMember);
  RestReadTemplatePresent(v, "admin", r, &R::mutable_admin, RestReadTemplateMember);
  RestReadTemplatePresent(v, "mixInfo", r, &R::mutable_mixinfo, RestReadTemplateMix);
  r.set_calltimes(num("callTimes"));
  r.set_callinterval(num("callInterval"));
  r.set_callchase(RestXmlB(v, "callChase"));
  r.set_initmute(RestXmlB(v, "initMute"));
  r.set_videoquality(RestMapVideoQuality(RestXmlNum(v, "videoQuality")));
  r.set_encryptedtype(RestMapEncryption(RestXmlNum(v, "encryptedType")));
  if (auto text = RestTemplateText(v, "encryptedKey")) r.set_encryptedkey(*text);
  r.set_dualmode(RestMapDualMode(RestXmlNum(v, "dualmode")));
  r.set_voiceinspireenable(RestXmlB(v, "voiceInspireEnable"));
  r.set_voiceinspiretime(num("voiceInspireTime"));
  r.set_cascademode(RestMapCascade(RestXmlNum(v, "cascademode")));
  r.set_cascadeupload(RestXmlB(v, "cascadeUpload"));
  r.set_cascadereturn(RestXmlB(v, "cascadeReturn"));
  r.set_cascadereturnpara(num("cascadeReturnPara"));
  RestReadTemplatePresent(v, "satellite", r, &R::mutable_satellite, RestReadTemplateSatellite);
  RestReadTemplatePresent(v, "record", r, &R::mutable_record, RestReadTemplateRecord);
  RestReadTemplatePresent(v, "multicast", r, &R::mutable_multicast, RestReadTemplateMulticast);
  RestReadTemplateFormatLists(v, r);
  RestReadTemplatePresent(v, "vmp", r, &R::mutable_vmp, RestReadTemplateVmp);
  // A repeated field has no set or unset state, so its list can be passed directly, unlike the
  // sub-records around it.
  RestReadTemplateMembers(v, "vipList", r.mutable_viplist());
  RestReadTemplatePresent(v, "poll", r, &R::mutable_poll, RestReadTemplatePoll);
  RestReadTemplateMembers(v, "callChaseMemberList", r.mutable_callchasememberlist());
}

void NtfMeetingRooms(const wbXmlElement* rooms, mt::TMTConfInfoRooms& r) {
  // Counts the entries added by this call. With three "room" elements the record gets three
  // entries and a roomcount of 3.
  uint32_t count = 0;
  RestXmlEachChild(rooms, "room", [&](const wbXmlElement* room) {
    mt::TMTRoomInfo& info = *r.add_roominfo();
    info.set_id(static_cast<uint32_t>(RestXmlNum(room, "id")));
    if (auto text = RestTemplateText(room, "name")) info.set_name(*text);
    if (auto text = RestTemplateText(room, "regionName")) info.set_regionname(*text);
    ++count;
  });
  // With no room the count stays unset rather than being written as 0, so a reader of the record
  // should not depend on the field being present.
  if (count != 0) r.set_roomcount(count);
}

// Fills the whole meeting except its persons, which OnGetMeetingInfoRsp reads itself because they
// are posted separately. The id and the conference's e164 read here are needed again for those
// pages.
void NtfMeeting(const wbXmlElement* root, mt::TMTConfInfoById& r) {
  r.set_id(static_cast<uint32_t>(RestXmlNum(root, "id")));
  if (auto text = RestTemplateText(root, "subject")) r.set_subject(*text);
  if (auto text = RestTemplateText(root, "startTime")) r.set_starttime(*text);
  if (auto text = RestTemplateText(root, "endTime")) r.set_endtime(*text);
  // This answer spells some elements differently from the notification contents, for example
  // "organigerNiId" and "phoneNO" against "organigerNiid" and "phoneNo". Lines copied between the
  // readers need their names adjusted.
  if (auto text = RestTemplateText(root, "organigerNiId")) r.set_organizerniid(*text);
  if (auto text = RestTemplateText(root, "organigerMail")) r.set_organizermail(*text);
  if (auto text = RestTemplateText(root, "organiger")) r.set_organizer(*text);
  if (auto text = RestTemplateText(root, "phoneNO")) r.set_phone(*text);
  if (auto text = RestTemplateText(root, "brief")) r.set_brief(*text);
  if (auto text = RestTemplateText(root, "mobilePhone")) r.set_mobile(*text);
  // Kept as a number in this record, while the notification contents turn the same element into a
  // flag.
  r.set_isvideo(static_cast<uint32_t>(RestXmlNum(root, "isVideoMeeting")));
  r.set_status(static_cast<uint32_t>(RestXmlNum(root, "status")));
  // The sub-record is created only when the element exists. Without it, videoconfinfo() still
  // returns protobuf's default record, so later reads of the e164 give an empty text and no null
  // check is needed.
  if (const wbXmlElement* v = wbXmlChild("vMeeting", root)) NtfVideoConference(v, *r.mutable_videoconfinfo());
  if (const wbXmlElement* rooms = wbXmlChild("rooms", root)) NtfMeetingRooms(rooms, *r.mutable_confinforooms());
}

// Reads one person into an entry the caller has already added, so an element without usable
// children still counts as a participant.
void NtfPerson(const wbXmlElement* p, mt::TMTParticipantInfo& r) {
  if (auto text = RestTemplateText(p, "niId")) r.set_niid(*text);
  if (auto text = RestTemplateText(p, "entMail")) r.set_email(*text);
  if (auto text = RestTemplateText(p, "name")) r.set_name(*text);
  r.set_participantresponse(RestParticipantResponse(RestXmlNum(p, "isParticipated")));
  r.set_participanttype(static_cast<uint32_t>(RestXmlNum(p, "participateType")));
  if (auto text = RestTemplateText(p, "participateNO")) r.set_participantno(*text);
}

// Posts the participant page with its count, then starts the next one
// wholly empty but for the meeting's number and id.
void NtfPostParticipants(mt::TMTConfInfoParticipants& page, const mt::TMTConfInfoById& meeting,
                         const TRestRouteEntry* route, uint16_t routeNum) {
  // The count covers this page alone, not the meeting. It has to be set before posting because it
  // depends on how many entries have been added by then.
  page.set_participantcount(static_cast<uint32_t>(page.participantinfo_size()));
  RestPostAnswer(ev::Ev_MT_RestGetParticipants_Rsp, route, routeNum, {&page});
  page.Clear();
  // Clear() has just removed the number and the id along with the participants, so both are put
  // back here; otherwise the pages after the first could not be matched to their meeting.
  page.set_confe164(meeting.videoconfinfo().e164());
  page.set_id(meeting.id());
}

}  // namespace

// Sends exactly one answer on either path: the error, or success information, common part and
// content together.
void OnGetNotifyByIdRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  using C = mt::TMTCommonConfInfo;
  C common;
  common.set_id(static_cast<uint32_t>(RestXmlNum(root, "id")));
  if (auto text = RestTemplateText(root, "receiverNiId")) common.set_receiverniid(*text);
  // Kept signed for the range check below, since a negative number must fall under the lower
  // limit. The record gets the same 32 bits as unsigned, so -1 would be stored as 4294967295.
  const int32_t type = RestXmlNum(root, "messgaeType");
  common.set_messagetype(static_cast<uint32_t>(type));
  if (auto text = RestTemplateText(root, "companyNiId")) common.set_companyniid(*text);
  if (auto text = RestTemplateText(root, "createTime")) common.set_createtime(*text);

  // Guards the table lookup further down: any code past this point has a row. The common part read
  // so far is dropped with the early return.
  if (type < kNtfFirstType || type > kNtfLastType) {
    MT_LOG_INFO(kRestModule, "Unknown Cometd MsgType = %d", type);
    // The requester still gets its answer: the notification is unreadable.
    // The request goes to the application API, as the frame's own errors
    // for it say.
    RestPostErrorAnswer(ev::Ev_MT_RestGetNotifyById_Rsp, kRestErrUnreadable, mt::emAppAPI, route, routeNum);
    return;
  }
  // An empty "createTime" counts: the element is there.
  const bool hasCreateTime = wbXmlChild("createTime", root) != nullptr;
  // Code 103 takes row 1 and so runs NtfUpdateMeeting. The lookup of "content" may yield null,
  // which NtfContent handles.
  const std::unique_ptr<google::protobuf::Message> content =
      kNtfContents[type - kNtfFirstType](wbXmlChild("content", root), hasCreateTime);
  const mt::TRestErrorInfo info = RestSuccessInfo();
  // The parts go out in a fixed order: success information, common part, content. The content has
  // no type mark of its own here, so messagetype in the common part tells which record it is.
  RestPostAnswer(ev::Ev_MT_RestGetNotifyById_Rsp, route, routeNum, {&info, &common, content.get()});
}

// Posts the meeting before any participant, so a receiver knows the meeting by the time its pages
// arrive. The success information goes only with this first answer, not with the pages.
void OnGetMeetingInfoRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTConfInfoById meeting;
  NtfMeeting(root, meeting);
  const mt::TRestErrorInfo info = RestSuccessInfo();
  RestPostAnswer(ev::Ev_MT_RestGetMeetingInfo_Rsp, route, routeNum, {&info, &meeting});

  mt::TMTConfInfoParticipants page;
  // Prepares the first page just as NtfPostParticipants prepares each later one; the two places
  // must set the same fields.
  page.set_confe164(meeting.videoconfinfo().e164());
  page.set_id(meeting.id());
  RestXmlEachChild(wbXmlChild("persons", root), "person", [&](const wbXmlElement* person) {
    NtfPerson(person, *page.add_participantinfo());
    // Posting also empties the page, so the size starts again from 0. With 23 persons the pages
    // hold 10, 10 and 3; with 20 they hold 10, 10 and 0.
    if (page.participantinfo_size() >= kNtfParticipantPage) NtfPostParticipants(page, meeting, route, routeNum);
  });
  // The last page goes out even when it holds nobody.
  NtfPostParticipants(page, meeting, route, routeNum);
  // Carries no records. It is posted after the last page, so it marks the end of the list whatever
  // the number of pages.
  RestPostAnswer(ev::Ev_MT_RestGetParticipants_Fin_Rsp, route, routeNum, {});
}
