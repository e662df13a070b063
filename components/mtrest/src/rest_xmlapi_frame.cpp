// What every body callback of the older XML family shares: the error
// answers, the expiry notices, meeting lists and notifications.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_platform_error.h"
#include "rest_platform_meeting.h"
#include "rest_xml_read.h"
#include "rest_xmlapi.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "zur/log.h"

namespace {

constexpr uint32_t kXmlFrameApiPlatform = 1;  // emPlatformAPI
constexpr uint32_t kXmlFrameApiMeeting = 3;   // emMeetingAPI
constexpr int kXmlFrameLoginPlatform = 0;     // g_adwRestLoginState entries
constexpr int kXmlFrameLoginMeeting = 2;
constexpr int kXmlFrameLoginToken = 3;
constexpr int kXmlFramePage = 20;             // short rooms and short meetings per page

// Login flags are shared with the request handlers; swap them under the lock.
void XmlFrameClearLogin(int index) {
  CRestLockGuard lock;
  g_adwRestLoginState[index] = 0;
}

// The session flag of the API type (1 platform, 3 meeting); other types: none.
void XmlFrameClearSession(int apiType) {
  if (apiType == static_cast<int>(kXmlFrameApiPlatform)) {
    XmlFrameClearLogin(kXmlFrameLoginPlatform);
  } else if (apiType == static_cast<int>(kXmlFrameApiMeeting)) {
    XmlFrameClearLogin(kXmlFrameLoginMeeting);
  }
}

// The shared steps of the three NOTIFY_ERROR_ functions: the record, the
// name (expiry renames and flags), the post and its log line.
void XmlFrameNotify(const char* tag, int code, const char* answer, int apiType, const char* text,
                    const uint32_t* param) {
  const std::string_view name = answer == nullptr ? std::string_view() : std::string_view(answer);
  mt::TRestErrorInfo info;
  info.set_errorid(static_cast<uint32_t>(code));
  info.set_apitype(RestErrorApiType(apiType));
  info.set_errorinfo(text == nullptr ? "" : text);
  if (param != nullptr) info.add_params(*param);
  std::string_view posted = name;
  if (name == ev::Ev_MT_RestGetPlatformAccountToken_Rsp || name == ev::Ev_MT_RestUserTokenExpired_Ntf) {
    posted = ev::Ev_MT_RestUserTokenExpired_Ntf;
    XmlFrameClearLogin(kXmlFrameLoginToken);
  } else if (name == ev::Ev_MT_RestPlatformAPILogin_Req) {
    posted = ev::Ev_MT_RestUserSessionExpired_Ntf;
    XmlFrameClearSession(apiType);
  }
  if (!posted.empty()) RestPostAnswer(posted, nullptr, 0, {&info});
  MT_LOG_INFO(kRestModule, "[%s] strEvent:%s, error: %d ", tag, answer == nullptr ? "" : answer, code);
}

// ---- Meeting lists -------------------------------------------------------------------

struct TXmlFrameListRow {
  const char* answer;
  const char* rooms;
  const char* roomIds;
  const char* meetings;
  const char* closing;
};
constexpr TXmlFrameListRow kXmlFrameListRows[] = {
    {ev::Ev_MT_RestGetMeetingList_Rsp, ev::Ev_MT_RestGetMeetingShortRoom_Ntf, ev::Ev_MT_RestGetMeetingRoomId_Ntf,
     ev::Ev_MT_RestGetShortMeeting_Ntf, ev::Ev_MT_RestGetMeetingList_Fin_Ntf},
    {ev::Ev_MT_RestGetBookingInfo_Rsp, ev::Ev_MT_RestGetBookingShortRoom_Ntf, ev::Ev_MT_RestGetBookingRoomId_Ntf,
     ev::Ev_MT_RestGetBookingShortMeeting_Ntf, ev::Ev_MT_RestGetBookingInfo_Fin_Ntf},
    {ev::Ev_MT_RestGetMeetingListOfPerson_Rsp, ev::Ev_MT_RestGetPersonShortRoom_Ntf,
     ev::Ev_MT_RestGetPersonRoomId_Ntf, ev::Ev_MT_RestGetPersonShortMeeting_Ntf,
     ev::Ev_MT_RestGetMeetingListOfPerson_Fin_Ntf},
};

mt::EmParticipantResponse XmlFrameFeedback(int32_t value) {
  switch (value) {
    case 0:
      return mt::emResponseReject;
    case 1:
      return mt::emResponseParticipant;
    case 2:
      return mt::emResponseCustom;
    default:
      return mt::emResponseNoFeedback;
  }
}

// Posts full pages as they fill, then the rest (possibly empty) once.
template <class Page, class Item, class Fill>
void XmlFramePages(const char* name, const std::vector<Item>& items, Fill fill) {
  Page page;
  for (const Item& item : items) {
    fill(item, *page.add_items());
    if (page.items_size() == kXmlFramePage) {
      page.set_count(kXmlFramePage);
      RestPostAnswer(name, nullptr, 0, {&page});
      page.Clear();
    }
  }
  page.set_count(static_cast<uint32_t>(page.items_size()));
  RestPostAnswer(name, nullptr, 0, {&page});
}

// ---- Notifications ---------------------------------------------------------------------

constexpr int32_t kXmlFrameFirstType = 102;
constexpr int32_t kXmlFrameLastType = 119;

// Reads the content items of one notification by element name.
class CXmlFrameContent {
 public:
  explicit CXmlFrameContent(const t_wbParse_m_notify& notify) : notify_(notify) {}
  const char* Text(const char* name) const { return wbParseNotifyContentText(notify_, name); }
  uint32_t Num(const char* name) const { return RestXmlA(Text(name)); }
  // Sets a text field only when the content carries the element.
  template <class R>
  void SetText(R& record, void (R::*set)(const std::string&), const char* name) const {
    if (const char* text = Text(name)) (record.*set)(text);
  }
  template <class R>
  void SetNum(R& record, void (R::*set)(uint32_t), const char* name) const {
    if (Text(name) != nullptr) (record.*set)(Num(name));
  }
  template <class R>
  void SetFlag(R& record, void (R::*set)(bool), const char* name) const {
    if (Text(name) != nullptr) (record.*set)(Num(name) != 0);
  }
  // The room list of the meeting types, in document order; each room's id
  // read from the field of the element the type names it by.
  void Rooms(mt::TMTConfInfoRooms& out, char (t_wbParse_m_notify_room::*idField)[32]) const {
    for (const t_wbParse_m_notify_room& in : notify_.content.rooms) {
      mt::TMTRoomInfo& room = *out.add_roominfo();
      room.set_id(RestXmlA(in.*idField));
      room.set_name(in.name);
      room.set_regionname(in.regionName);
    }
    out.set_roomcount(static_cast<uint32_t>(out.roominfo_size()));
  }

 private:
  const t_wbParse_m_notify& notify_;
};

// The room list is always set for the types that carry one ("rooms"), with
// roomcount 0 when the content names no room.
void XmlFrameCreateMeeting(const CXmlFrameContent& c, mt::TMTContentCreateMeeting& r) {
  using R = mt::TMTContentCreateMeeting;
  r.set_id(c.Num("meetingId"));
  c.SetText(r, &R::set_subject, "subject");
  c.SetText(r, &R::set_starttime, "startTime");
  c.SetText(r, &R::set_endtime, "endTime");
  r.set_isvideomeeting(c.Num("isVideoMeeting") != 0);
  c.SetText(r, &R::set_phone, "phoneNO");
  c.SetText(r, &R::set_mobilephone, "mobilePhone");
  c.SetText(r, &R::set_organizer, "organiger");
  c.SetText(r, &R::set_organizerniid, "organigerNiid");
  c.Rooms(*r.mutable_room(), &t_wbParse_m_notify_room::roomId);
}

void XmlFrameUpdateMeeting(const CXmlFrameContent& c, mt::TMTContentUpdateMeeting& r) {
  using R = mt::TMTContentUpdateMeeting;
  r.set_id(c.Num("meetingId"));
  c.SetText(r, &R::set_subject, "subject");
  c.SetText(r, &R::set_starttime, "startTime");
  c.SetText(r, &R::set_endtime, "endTime");
  c.SetText(r, &R::set_organizerniid, "organigerNiid");
  c.SetText(r, &R::set_brief, "brief");
  c.SetText(r, &R::set_beforesubject, "beforeSubject");
  c.Rooms(*r.mutable_room(), &t_wbParse_m_notify_room::roomId);
}

void XmlFrameOutMeeting(const CXmlFrameContent& c, mt::TMTContentOutMeeting& r) {
  using R = mt::TMTContentOutMeeting;
  r.set_id(c.Num("meetingId"));
  c.SetText(r, &R::set_subject, "subject");
  c.SetText(r, &R::set_organizerniid, "organigerNiid");
}

// The meeting id list of a regular meeting is nested too and stays empty.
void XmlFrameRegularMeeting(const CXmlFrameContent& c, mt::TMTContentRegularMeeting& r) {
  using R = mt::TMTContentRegularMeeting;
  r.set_regularid(c.Num("regularId"));
  c.SetText(r, &R::set_organizerniid, "organigerNiid");
  c.SetText(r, &R::set_subject, "subject");
  c.SetText(r, &R::set_organizermail, "organigerMail");
  c.SetText(r, &R::set_organizer, "organiger");
  c.SetText(r, &R::set_phone, "phoneNO");
  c.SetText(r, &R::set_brief, "brief");
  c.SetNum(r, &R::set_status, "status");
  c.SetText(r, &R::set_mobilephone, "mobilePhone");
  c.SetFlag(r, &R::set_isvideomeeting, "isVideoMeeting");
  c.SetText(r, &R::set_starttime, "startTime");
  c.SetText(r, &R::set_endtime, "endTime");
  c.SetText(r, &R::set_startdate, "startDate");
  c.SetNum(r, &R::set_repeattype, "repeatType");
  c.SetNum(r, &R::set_frequency, "frequency");
  c.SetText(r, &R::set_weekdays, "weekDays");
  c.SetText(r, &R::set_enddate, "endDate");
}

void XmlFrameRegularId(const CXmlFrameContent& c, mt::TMTContentRegularId& r) { r.set_regularid(c.Num("regularId")); }

void XmlFrameMeetingId(const CXmlFrameContent& c, mt::TMTContentMeetingId& r) { r.set_id(c.Num("meetingId")); }

void XmlFrameNotStartMeeting(const CXmlFrameContent& c, mt::TMTContentNotStartMeeting& r) {
  using R = mt::TMTContentNotStartMeeting;
  r.set_id(c.Num("meetingId"));
  c.SetText(r, &R::set_subject, "subject");
  c.SetText(r, &R::set_starttime, "startTime");
  c.SetText(r, &R::set_endtime, "endTime");
  c.SetText(r, &R::set_organizerniid, "organigerNiid");
  c.Rooms(*r.mutable_room(), &t_wbParse_m_notify_room::id);
}

// The reader keeps "headline" as the text it arrived in.
void XmlFrameDeadline(const CXmlFrameContent& c, mt::TMTContentDeadlineChanged& r) {
  c.SetText(r, &mt::TMTContentDeadlineChanged::set_deadline, "headline");
}

void XmlFrameFeedbackContent(const CXmlFrameContent& c, mt::TMTContentFeedback& r) {
  r.set_id(c.Num("meetingId"));
  r.set_isparticipated(RestParticipantResponse(c.Num("isParticipated")));
  r.set_participatetype(c.Num("participateType"));
  r.set_reasonid(c.Num("reasonId"));
  r.set_isvideomeeting(c.Num("isVideoMeeting") != 0);
}

void XmlFrameRoomId(const CXmlFrameContent& c, mt::TMTContentRoomId& r) { r.set_id(c.Num("roomId")); }

void XmlFrameStartMeeting(const CXmlFrameContent& c, mt::TMTContentStartMeeting& r) {
  using R = mt::TMTContentStartMeeting;
  r.set_id(c.Num("meetingId"));
  c.SetText(r, &R::set_subject, "subject");
  c.SetText(r, &R::set_starttime, "startTime");
  c.SetText(r, &R::set_endtime, "endTime");
  c.SetText(r, &R::set_organizerniid, "organigerNiid");
}

using XmlFrameContentFn = void (*)(const CXmlFrameContent&, CMtMsg&);

template <class Record, void (*Fill)(const CXmlFrameContent&, Record&)>
void XmlFrameContent(const CXmlFrameContent& content, CMtMsg& msg) {
  Record record;
  Fill(content, record);
  msg.AddBody(record);
}

// By message type, 102 first.
constexpr XmlFrameContentFn kXmlFrameContents[] = {
    &XmlFrameContent<mt::TMTContentCreateMeeting, &XmlFrameCreateMeeting>,      // 102
    &XmlFrameContent<mt::TMTContentUpdateMeeting, &XmlFrameUpdateMeeting>,      // 103
    &XmlFrameContent<mt::TMTContentOutMeeting, &XmlFrameOutMeeting>,            // 104
    &XmlFrameContent<mt::TMTContentRegularMeeting, &XmlFrameRegularMeeting>,    // 105
    &XmlFrameContent<mt::TMTContentRegularId, &XmlFrameRegularId>,              // 106
    &XmlFrameContent<mt::TMTContentRegularId, &XmlFrameRegularId>,              // 107
    &XmlFrameContent<mt::TMTContentOutMeeting, &XmlFrameOutMeeting>,            // 108
    &XmlFrameContent<mt::TMTContentMeetingId, &XmlFrameMeetingId>,              // 109
    &XmlFrameContent<mt::TMTContentNotStartMeeting, &XmlFrameNotStartMeeting>,  // 110
    &XmlFrameContent<mt::TMTContentDeadlineChanged, &XmlFrameDeadline>,         // 111
    &XmlFrameContent<mt::TMTContentFeedback, &XmlFrameFeedbackContent>,         // 112
    &XmlFrameContent<mt::TMTContentRoomId, &XmlFrameRoomId>,                    // 113
    &XmlFrameContent<mt::TMTContentRoomId, &XmlFrameRoomId>,                    // 114
    &XmlFrameContent<mt::TMTContentStartMeeting, &XmlFrameStartMeeting>,        // 115
    &XmlFrameContent<mt::TMTContentOutMeeting, &XmlFrameOutMeeting>,            // 116
    &XmlFrameContent<mt::TMTContentStartMeeting, &XmlFrameStartMeeting>,        // 117
    &XmlFrameContent<mt::TMTContentStartMeeting, &XmlFrameStartMeeting>,        // 118
    &XmlFrameContent<mt::TMTContentStartMeeting, &XmlFrameStartMeeting>,        // 119
};
static_assert(std::size(kXmlFrameContents) == kXmlFrameLastType - kXmlFrameFirstType + 1);

}  // namespace

void NotifyError(const char* answer, const TWbXmlError* error, int apiType) {
  if (answer == nullptr || error == nullptr) {
    MT_LOG_WARN(kRestModule, "[NotifyError] no answer name or error record");
    return;
  }
  // The record's texts are fixed-width; read them within their fields.
  const std::string code(error->achCode, strnlen(error->achCode, sizeof(error->achCode)));
  const uint32_t errorId = RestXmlA(code.c_str());
  mt::TRestErrorInfo info;
  info.set_errorid(errorId);
  info.set_apitype(RestErrorApiType(apiType));
  info.set_errorinfo(std::string(error->achError, strnlen(error->achError, sizeof(error->achError))));
  for (uint32_t param : error->adwParam) info.add_params(param);
  std::string_view name = answer;
  switch (errorId) {
    case kRestErrSsoCookieExpired:
      name = ev::Ev_MT_RestUserSSOCookieExpired_Ntf;
      break;
    case kRestErrSessionExpired:
      name = ev::Ev_MT_RestUserSessionExpired_Ntf;
      XmlFrameClearSession(apiType);
      break;
    case kRestErrTokenExpired:
      name = ev::Ev_MT_RestUserTokenExpired_Ntf;
      XmlFrameClearLogin(kXmlFrameLoginToken);
      break;
    default:
      break;
  }
  if (name != answer) info.set_errorinfo(kRestApiErrorText);
  RestPostAnswer(name, nullptr, 0, {&info});
  MT_LOG_INFO(kRestModule, "[NotifyError] strEventId:%s, dwErr: %d", answer, static_cast<int>(errorId));
}

void NOTIFY_ERROR_EX(int code, const char* answer, int apiType) {
  XmlFrameNotify("NOTIFY_ERROR_EX", code, answer, apiType, kRestApiErrorText, nullptr);
}

void NOTIFY_ERROR_EY(int code, const char* answer, int apiType, const char* text) {
  XmlFrameNotify("NOTIFY_ERROR_EY", code, answer, apiType, text, nullptr);
}

void NOTIFY_ERROR_EX1(int code, const char* answer, int apiType, uint32_t param) {
  XmlFrameNotify("NOTIFY_ERROR_EX1", code, answer, apiType, kRestApiErrorText, &param);
}

void PostShortMeetingList(const t_wbParse_m_meeting_list* list, const char* answer) {
  const TXmlFrameListRow* row = nullptr;
  for (const TXmlFrameListRow& r : kXmlFrameListRows) {
    if (answer != nullptr && std::strcmp(answer, r.answer) == 0) row = &r;
  }
  if (list == nullptr || row == nullptr) {
    MT_LOG_WARN(kRestModule, "[PostShortMeetingList] no list or not a meeting-list answer: %s",
                answer == nullptr ? "" : answer);
    return;
  }
  XmlFramePages<mt::TMTShortRooms>(row->rooms, list->rooms,
                                   [](const t_wbParse_m_related_room& in, mt::TMTShortRoom& out) {
                                     out.set_id(static_cast<uint32_t>(in.id));
                                     out.set_name(in.name);
                                     out.set_regionname(in.regionName);
                                     ZurPrintf(1, 0, "[PostShortMeetingList] room id = %d, name = %s, regionname = %s\n",
                                               in.id, in.name, in.regionName);
                                   });
  if (!list->meetings.empty()) {
    mt::TMTRoomids ids;
    for (int32_t id : list->meetings.front().rooms) ids.add_items(static_cast<uint32_t>(id));
    ids.set_count(static_cast<uint32_t>(ids.items_size()));
    ZurPrintf(1, 0, "[PostShortMeetingList] first meeting room ids count = %u\n", ids.count());
    RestPostAnswer(row->roomIds, nullptr, 0, {&ids});
  }
  XmlFramePages<mt::TMTShortMeetings>(
      row->meetings, list->meetings, [](const t_wbParse_m_meeting& in, mt::TMTShortMeeting& out) {
        out.set_id(static_cast<uint32_t>(in.id));
        out.set_subject(in.subject);
        out.set_starttime(in.startTime);
        out.set_endtime(in.endTime);
        out.set_organizerniid(in.organigerNiid);
        out.set_status(static_cast<uint32_t>(in.status));
        out.set_isvideomeeting(static_cast<uint32_t>(in.isVideoMeeting));
        out.set_feedbackstatus(XmlFrameFeedback(in.feedbackStatus));
        out.set_regularid(static_cast<uint32_t>(in.regularId));
        mt::TMTRoomIDs& ids = *out.mutable_room_ids();
        for (int32_t id : in.rooms) ids.add_items(static_cast<uint32_t>(id));
        ids.set_count(static_cast<uint32_t>(ids.items_size()));
        ZurPrintf(1, 0,
                  "[PostShortMeetingList] meeting id = %d, subject = %s, starttime = %s, endtime = %s, "
                  "organizerniid = %s, status = %d, isvideomeeting = %d, feedbackStatus = %d, regularid = %d, "
                  "room count = %u\n",
                  in.id, in.subject, in.startTime, in.endTime, in.organigerNiid, in.status, in.isVideoMeeting,
                  static_cast<int>(out.feedbackstatus()), in.regularId, ids.count());
        for (int32_t id : in.rooms) ZurPrintf(1, 0, "[PostShortMeetingList]     room id = %d\n", id);
      });
  RestPostAnswer(row->closing, nullptr, 0, {});
}

void PostNotifyContent(const t_wbParse_m_notify* notify, const char* answer) {
  if (notify == nullptr || answer == nullptr) {
    MT_LOG_WARN(kRestModule, "[PostNotifyContent] no notification or answer name");
    return;
  }
  const int32_t type = notify->messgaeType;
  if (type < kXmlFrameFirstType || type > kXmlFrameLastType) {
    MT_LOG_INFO(kRestModule, "[PostNotifyContent] message type %d not posted", static_cast<int>(type));
    return;
  }
  mt::TRestErrorInfo info;
  info.set_errorid(kRestSuccess);
  mt::TMTCommonConfInfo common;
  common.set_id(static_cast<uint32_t>(notify->id));
  common.set_receiverniid(notify->receiverNiId);
  common.set_messagetype(static_cast<uint32_t>(type));
  common.set_companyniid(notify->companyNiId);
  common.set_createtime(notify->createTime);
  CMtMsg msg;
  msg.Clear();
  msg.SetMsgId(answer);
  msg.AddBody(info);
  msg.AddBody(common);
  kXmlFrameContents[type - kXmlFrameFirstType](CXmlFrameContent(*notify), msg);
  (void)PostToDispatch(msg);
}

void RestApiErrorOfRoot(const wbXmlElement* root, TWbXmlError& error) {
  std::memset(&error, 0, sizeof error);
  int n = 0;
  if (const char* request = wbXmlChildText("request", root, &n)) {
    std::snprintf(error.achRequest, sizeof error.achRequest, "%s", request);
  }
  if (const char* code = wbXmlChildText("code", root, &n)) {
    std::snprintf(error.achCode, sizeof error.achCode, "%s", code);
  }
}
