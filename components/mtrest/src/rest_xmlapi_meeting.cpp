// The older XML family's meeting operations (78-83), rooms and templates
// (84-91), notifications, locks and regular meetings (92-99): their body
// callbacks and the bus requests that start them.
//
// Every body runs the same frame (XmlMtgRun): entry lines, the HTTP and body
// checks, the XML parse, the "errorCode" root, then the member's own handling
// of a success answer, and the leaving line. Each member is one row of texts
// and a success function. All answers go out without route.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_platform_meeting.h"
#include "rest_xml_read.h"
#include "rest_xmlapi.h"
#include "structbase.pb.h"
#include "structrest.pb.h"
#include "webapi/wbparse_rooms.h"
#include "zur/log.h"

namespace {

constexpr int kXmlMtgApiType = 1;  // emPlatformAPI, in every error answer of the family
constexpr int kXmlMtgPage = 20;    // rooms, templates and persons per page
constexpr size_t kXmlMtgDeadlineChars = 256;
constexpr size_t kXmlMtgFormKeyChars = 4;

// The second line of a body: which format it prints the body, the length
// and the HTTP code with.
enum class EXmlMtgLenLine : uint8_t { kD, kLu, kHex };

struct TXmlMtgMember {
  const char* answer;       // the "_Rsp" name of every error answer
  const char* begin;        // entry line
  EXmlMtgLenLine lenLine;
  const char* parseFailed;  // a body that is not XML
  const char* end;          // leaving line
  const char* label;        // wbXmlParse's label (not used by it)
  bool logCode;             // "Get <code> = %s" on an "errorCode" root
  bool feed;                // failures carry the request's meeting id (83)
  // The member's handling of a success answer: the root, and the body (not
  // terminated beyond length) for the typed parsers.
  void (*success)(const wbXmlElement* root, const char* body, uint32_t length);
};

// The meeting id of a feed request: the first parameter of its block.
uint32_t XmlMtgFeedMeetingId(void* userData) {
  const auto* block =
      static_cast<const TRestApiParam83*>(loWeibo_request_get_context(static_cast<loWeibo_request*>(userData)));
  return block == nullptr ? 0 : block->tParam.meetingId;
}

void XmlMtgFail(const TXmlMtgMember& m, int code, void* userData) {
  if (m.feed) {
    NOTIFY_ERROR_EX1(code, m.answer, kXmlMtgApiType, XmlMtgFeedMeetingId(userData));
  } else {
    NOTIFY_ERROR_EX(code, m.answer, kXmlMtgApiType);
  }
}

// An unsigned 64-bit decimal number after blanks; 0 without a leading digit.
uint64_t XmlMtgU64(const char* text) {
  if (text == nullptr) return 0;
  while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text))) ++text;
  return std::isdigit(static_cast<unsigned char>(*text)) ? std::strtoull(text, nullptr, 10) : 0;
}

// The error answer of an "errorCode" root.
void XmlMtgErrorRoot(const TXmlMtgMember& m, const wbXmlElement* root) {
  TWbXmlError error;
  RestApiErrorOfRoot(root, error);
  if (m.feed) {
    int length = 0;
    const uint64_t meetingId = XmlMtgU64(wbXmlChildText("meetingId", root, &length));
    error.adwParam[0] = static_cast<uint32_t>(meetingId);
    error.adwParam[1] = static_cast<uint32_t>(meetingId >> 32);
  }
  if (m.logCode) MT_LOG_INFO(kRestModule, "Get <code> = %s", error.achCode);
  NotifyError(m.answer, &error, kXmlMtgApiType);
}

void XmlMtgRun(const TXmlMtgMember& m, uint32_t httpCode, const char* body, uint32_t length, void* userData) {
  MT_LOG_INFO(kRestModule, "%s", m.begin);
  switch (m.lenLine) {
    case EXmlMtgLenLine::kD:
      MT_LOG_INFO(kRestModule, " body = %p    len = %d    httpCode = %d", static_cast<const void*>(body),
                  static_cast<int>(length), static_cast<int>(httpCode));
      break;
    case EXmlMtgLenLine::kLu:
      MT_LOG_INFO(kRestModule, " body = %p   len = %lu    httpCode = %lu", static_cast<const void*>(body),
                  static_cast<unsigned long>(length), static_cast<unsigned long>(httpCode));
      break;
    case EXmlMtgLenLine::kHex:
      MT_LOG_INFO(kRestModule, " body = 0x%x    len = %d    httpCode = %d",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(body)), static_cast<int>(length),
                  static_cast<int>(httpCode));
      break;
  }
  if (httpCode != 200 || body == nullptr || length == 0) {
    XmlMtgFail(m, static_cast<int>(httpCode), userData);
  } else {
    // The XML reader takes a terminated text: a copy of what arrived.
    const std::string text(body, length);
    CRestXmlRoot root(wbXmlParse(text.c_str(), m.label));
    if (root.get() == nullptr) {
      XmlMtgFail(m, static_cast<int>(kRestErrUnreadable), userData);
      MT_LOG_INFO(kRestModule, "%s", m.parseFailed);
    } else if (std::strcmp(wbXmlName(root.get()), "errorCode") == 0) {
      XmlMtgErrorRoot(m, root.get());
    } else {
      m.success(root.get(), text.data(), length);
    }
  }
  MT_LOG_INFO(kRestModule, "%s", m.end);
}

// Posts the success answer: TRestErrorInfo (1000), then the record.
void XmlMtgPost(const char* answer, const google::protobuf::Message& record) {
  const mt::TRestErrorInfo info = RestSuccessInfo();
  RestPostAnswer(answer, nullptr, 0, {&info, &record});
}

// The text of a child; false when it is absent or empty.
bool XmlMtgText(const wbXmlElement* root, const char* name, std::string& out) { return RestXmlText(root, name, out); }

// ---- Meeting operations (78-83) -------------------------------------------------------------

void XmlMtgMeetingList(const char* answer, const char* success, const char* body, uint32_t length) {
  t_wbParse_m_meeting_list* list = nullptr;
  size_t size = 0;
  CParseMeetingList* parser = wbParseMeetingList(body, length, &size, &list, 0, 0);
  MT_LOG_INFO(kRestModule, "%s", success);
  // An empty list for a record the parser could not make (the body parsed
  // as XML just before, so it cannot happen).
  const t_wbParse_m_meeting_list empty{};
  PostShortMeetingList(list != nullptr ? list : &empty, answer);
  wbFreeMeetingList(parser);
}

void XmlMtgBookingInfo(const wbXmlElement*, const char* body, uint32_t length) {
  XmlMtgMeetingList(ev::Ev_MT_RestGetBookingInfo_Rsp, "Get BookingInfo successful. ", body, length);
}

void XmlMtgListOfPerson(const wbXmlElement*, const char* body, uint32_t length) {
  XmlMtgMeetingList(ev::Ev_MT_RestGetMeetingListOfPerson_Rsp, "Get meetinglist of person successful. ", body,
                    length);
}

// The id answers: the element by rule A, or 65535 without it.
void XmlMtgIdAnswer(const wbXmlElement* root, const char* element, const char* answer) {
  std::string text;
  if (!XmlMtgText(root, element, text)) {
    NOTIFY_ERROR_EX(static_cast<int>(kRestApiMissingElement), answer, kXmlMtgApiType);
    return;
  }
  mt::TU32 id;
  id.set_value(RestXmlA(text.c_str()));
  XmlMtgPost(answer, id);
  MT_LOG_INFO(kRestModule, "Successful");
}

void XmlMtgMeetingIdAnswer(const wbXmlElement* root, const char* answer) {
  XmlMtgIdAnswer(root, "meetingId", answer);
}

void XmlMtgDelete(const wbXmlElement* root, const char*, uint32_t) {
  XmlMtgMeetingIdAnswer(root, ev::Ev_MT_DeleteMeeting_Rsp);
}
void XmlMtgStart(const wbXmlElement* root, const char*, uint32_t) {
  XmlMtgMeetingIdAnswer(root, ev::Ev_MT_RestStartMeeting_Rsp);
}
void XmlMtgEnd(const wbXmlElement* root, const char*, uint32_t) {
  XmlMtgMeetingIdAnswer(root, ev::Ev_MT_RestEndMeeting_Rsp);
}

void XmlMtgFeed(const wbXmlElement* root, const char*, uint32_t) {
  std::string text;
  if (!XmlMtgText(root, "meetingId", text)) {
    NOTIFY_ERROR_EX(static_cast<int>(kRestApiMissingElement), ev::Ev_MT_RestMeetingFeed_Rsp, kXmlMtgApiType);
    return;
  }
  mt::TMTMeetingFeed feed;
  feed.set_meetingid(RestXmlA(text.c_str()));
  if (XmlMtgText(root, "accept", text)) feed.set_accept(RestXmlA(text.c_str()));
  if (XmlMtgText(root, "joinType", text)) feed.set_jointype(RestXmlA(text.c_str()));
  XmlMtgPost(ev::Ev_MT_RestMeetingFeed_Rsp, feed);
  MT_LOG_INFO(kRestModule, "Successful");
}

// ---- Rooms and templates (84-91) ------------------------------------------------------------

// A typed parse, freed at the end of the scope.
template <class T, class Parser>
class CXmlMtgTyped {
 public:
  CXmlMtgTyped(Parser* (*parse)(const char*, size_t, size_t*, T**, long, long), void (*free)(Parser*),
               const char* body, uint32_t length)
      : free_(free) {
    size_t size = 0;
    parser_ = parse(body, length, &size, &record_, 0, 0);
    if (record_ == nullptr) record_ = &empty_;  // cannot happen after a good XML parse; read as empty
  }
  ~CXmlMtgTyped() { free_(parser_); }
  CXmlMtgTyped(const CXmlMtgTyped&) = delete;
  CXmlMtgTyped& operator=(const CXmlMtgTyped&) = delete;
  const T& operator*() const { return *record_; }
  const T* operator->() const { return record_; }

 private:
  void (*free_)(Parser*);
  Parser* parser_ = nullptr;
  T* record_ = nullptr;
  T empty_{};
};

// Pages of a repeated field: Added() after each item posts a full page, Rest()
// what is left (nothing when empty). post(count) posts the page.
template <class Items, class Post>
class CXmlMtgPages {
 public:
  CXmlMtgPages(Items* items, Post post) : items_(items), post_(post) {}
  void Added() {
    if (items_->size() >= kXmlMtgPage) Flush();
  }
  void Rest() {
    if (!items_->empty()) Flush();
  }

 private:
  void Flush() {
    post_(static_cast<uint32_t>(items_->size()));
    items_->Clear();
  }
  Items* items_;
  Post post_;
};

void XmlMtgShortRoomPages(const std::vector<t_wbParse_m_short_room>& rooms, const char* answer, const char* fin) {
  mt::TMTShortRooms page;
  CXmlMtgPages pages(page.mutable_items(), [&](uint32_t count) {
    page.set_count(count);
    XmlMtgPost(answer, page);
  });
  for (const t_wbParse_m_short_room& room : rooms) {
    mt::TMTShortRoom* item = page.add_items();
    item->set_id(static_cast<uint32_t>(room.id));
    item->set_name(room.name);
    item->set_regionname("");
    pages.Added();
  }
  pages.Rest();
  RestPostAnswer(fin, nullptr, 0, {});
}

void XmlMtgRecommendedRoom(const wbXmlElement* root, const char*, uint32_t) {
  // Without "id" the answer is the family's missing-element error, as for
  // the meeting operations, never a room id 0.
  XmlMtgIdAnswer(root, "id", ev::Ev_MT_RestGetRecommendedVirtualRoom_Rsp);
}

void XmlMtgNormalRooms(const wbXmlElement*, const char* body, uint32_t length) {
  CXmlMtgTyped list(&wbParseNormalRoomList, &wbFreeNormalRoomList, body, length);
  MT_LOG_INFO(kRestModule, " Get normal rooms successful. ");
  mt::TU32 start;
  start.set_value(static_cast<uint32_t>(list->start));
  mt::TU32 count;
  count.set_value(static_cast<uint32_t>(list->count));
  RestPostAnswer(ev::Ev_MT_RestGetNormalRoomsIndex_Ntf, nullptr, 0, {&start, &count});
  XmlMtgShortRoomPages(list->rooms, ev::Ev_MT_RestGetNormalRooms_Rsp, ev::Ev_MT_RestGetNormalRooms_Fin_Ntf);
}

void XmlMtgRoomInfo(const wbXmlElement*, const char* body, uint32_t length) {
  CXmlMtgTyped room(&wbParseRoomInfo, &wbFreeRoomInfo, body, length);
  MT_LOG_INFO(kRestModule, " Get room info successful. ");
  mt::TMTRoomInfoById info;
  info.set_id(static_cast<uint32_t>(room->id));
  info.set_name(room->name);
  info.set_peopleadmit(static_cast<uint32_t>(room->peopleAdmit));
  info.set_area(static_cast<uint32_t>(room->area));
  info.set_phone(room->phoneNO);
  info.set_hasvideo(static_cast<uint32_t>(room->video));
  info.set_e164(room->e164);
  info.set_deviceadmin(room->deviceAdmin);
  info.set_adminphone(room->adminPhoneNO);
  info.set_remark(room->remark);
  info.set_devicemask(room->deviceMask);
  XmlMtgPost(ev::Ev_MT_RestGetRoomInfo_Rsp, info);
}

void XmlMtgRoomsByName(const wbXmlElement*, const char* body, uint32_t length) {
  CXmlMtgTyped rooms(&wbParseShortRooms, &wbFreeShortRooms, body, length);
  MT_LOG_INFO(kRestModule, " Get room list by name successful. ");
  XmlMtgShortRoomPages(rooms->rooms, ev::Ev_MT_RestGetRoomListByName_Rsp, ev::Ev_MT_RestGetRoomListByName_Fin_Ntf);
}

void XmlMtgQueryRooms(const wbXmlElement*, const char* body, uint32_t length) {
  CXmlMtgTyped rooms(&wbParseShortRooms, &wbFreeShortRooms, body, length);
  MT_LOG_INFO(kRestModule, " Get room list successful. ");
  XmlMtgShortRoomPages(rooms->rooms, ev::Ev_MT_RestQueryRooms_Rsp, ev::Ev_MT_RestQueryRooms_Fin_Ntf);
}

void XmlMtgTemplateList(const wbXmlElement*, const char* body, uint32_t length) {
  CXmlMtgTyped list(&wbParseTemplateList, &wbFreeTemplateList, body, length);
  MT_LOG_INFO(kRestModule, " Get template list successful. ");
  mt::TMTTemplateList page;
  mt::TMTTemplates* templates = page.mutable_templates();
  CXmlMtgPages pages(templates->mutable_items(), [&](uint32_t count) {
    templates->set_count(count);
    XmlMtgPost(ev::Ev_MT_RestGetTemplateList_Rsp, page);
  });
  for (const t_wbParse_m_template& t : list->templates) {
    mt::TMTTemplate* item = templates->add_items();
    item->set_id(t.id);
    item->set_name(t.name);
    pages.Added();
  }
  pages.Rest();
  mt::TU32 total;
  total.set_value(static_cast<uint32_t>(list->templates.size()));
  RestPostAnswer(ev::Ev_MT_RestGetTemplateList_Fin_Ntf, nullptr, 0, {&total});
}

void XmlMtgTemplateInfo(const wbXmlElement*, const char* body, uint32_t length) {
  CXmlMtgTyped tpl(&wbParseTemplateInfo, &wbFreeTemplateInfo, body, length);
  MT_LOG_INFO(kRestModule, " Get template info successful. ");
  mt::TMTTemplateInfo page;
  page.set_id(tpl->id);
  page.set_name(tpl->name);
  page.set_resolution(tpl->resolution);
  page.set_bandwith(tpl->bandwidth);
  mt::TMTPersons* persons = page.mutable_persons();
  CXmlMtgPages pages(persons->mutable_items(), [&](uint32_t count) {
    persons->set_count(count);
    XmlMtgPost(ev::Ev_MT_RestGetTemplateInfo_Rsp, page);
  });
  for (const t_wbParse_m_person& p : tpl->persons) {
    mt::TMTPerson* item = persons->add_items();
    item->set_niid(p.niId);
    item->set_email(p.entMail);
    item->set_name(p.name);
    item->set_participantno(p.participateNO);
    item->set_isparticipant(static_cast<uint32_t>(p.isParticipated));
    item->set_participanttype(static_cast<uint32_t>(p.participateType));
    pages.Added();
  }
  pages.Rest();
  mt::TU32 total;
  total.set_value(static_cast<uint32_t>(tpl->persons.size()));
  RestPostAnswer(ev::Ev_MT_RestGetTemplateInfo_Fin_Ntf, nullptr, 0, {&total});
}

// ---- Notifications, locks and regular meetings (92-99) ------------------------------------------

void XmlMtgCreateNotify(const wbXmlElement* root, const char*, uint32_t) {
  // Without "meetingId": the family's missing-element error, as for 80-83.
  XmlMtgMeetingIdAnswer(root, ev::Ev_MT_RestCreateMeetingNotify_Rsp);
}

// A required text; false after the missing-element error.
bool XmlMtgRequired(const wbXmlElement* root, const char* name, const char* answer, std::string& out) {
  if (XmlMtgText(root, name, out)) return true;
  NOTIFY_ERROR_EX(static_cast<int>(kRestApiMissingElement), answer, kXmlMtgApiType);
  return false;
}

// At most chars bytes of text, never ending inside a UTF-8 character.
std::string XmlMtgCut(const std::string& text, size_t chars) {
  if (text.size() <= chars) return text;
  size_t n = chars;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

void XmlMtgDeadline(const wbXmlElement* root, const char*, uint32_t) {
  std::string text;
  if (!XmlMtgRequired(root, "deadLine", ev::Ev_MT_RestGetMeetingDeadLine_Rsp, text)) return;
  mt::TString deadline;
  deadline.set_value(XmlMtgCut(text, kXmlMtgDeadlineChars));
  ZurPrintf(1, 0, "[QUOR_MEETING_DEADLINE]: achDeadLine = %s \n", deadline.value().c_str());
  XmlMtgPost(ev::Ev_MT_RestGetMeetingDeadLine_Rsp, deadline);
}

void XmlMtgLockRoom(const wbXmlElement* root, const char*, uint32_t) {
  std::string text;
  if (!XmlMtgRequired(root, "meetingFormKey", ev::Ev_MT_RestLockRoom_Rsp, text)) return;
  mt::TString key;
  key.set_value(XmlMtgCut(text, kXmlMtgFormKeyChars));
  XmlMtgPost(ev::Ev_MT_RestLockRoom_Rsp, key);
}

void XmlMtgNotifysByMax(const wbXmlElement*, const char* body, uint32_t length) {
  CXmlMtgTyped list(&wbParseNotifys, &wbFreeNotifys, body, length);
  for (const t_wbParse_m_notify& notify : list->notifys) {
    PostNotifyContent(&notify, ev::Ev_MT_RestListNotifysByMax_Rsp);
  }
}

void XmlMtgNotifyById(const wbXmlElement*, const char* body, uint32_t length) {
  CXmlMtgTyped notify(&wbParseNotify, &wbFreeNotify, body, length);
  PostNotifyContent(&*notify, ev::Ev_MT_RestGetNotifyById_Rsp);
}

void XmlMtgDeleteBookedRoom(const wbXmlElement* root, const char*, uint32_t) {
  std::string text;
  if (!XmlMtgRequired(root, "meetingId", ev::Ev_MT_DeleteBookedRoom_Rsp, text)) return;
  mt::TU32 id;
  uint32_t value = 0;
  (void)RestXmlU(root, "meetingId", value);
  id.set_value(value);
  XmlMtgPost(ev::Ev_MT_DeleteBookedRoom_Rsp, id);
}

void XmlMtgLockByFormKey(const wbXmlElement* root, const char*, uint32_t) {
  std::string text;
  if (!XmlMtgRequired(root, "boolean", ev::Ev_MT_IfExistLockByFormkey_Rsp, text)) return;
  mt::TBOOL32 exists;
  exists.set_value(text == "true");
  XmlMtgPost(ev::Ev_MT_IfExistLockByFormkey_Rsp, exists);
}

void XmlMtgRegular(const wbXmlElement*, const char* body, uint32_t length) {
  CXmlMtgTyped r(&wbParseRegularInfo, &wbFreeRegularInfo, body, length);
  mt::TMTRegularInfo info;
  info.set_id(static_cast<uint32_t>(r->id));
  info.set_subject(r->subject);
  info.set_starttime(r->startTime);
  info.set_endtime(r->endTime);
  info.set_status(static_cast<uint32_t>(r->status));
  info.set_organizer(r->organiger);
  info.set_organizermail(r->organigerMail);
  info.set_phone(r->phoneNO);
  info.set_mobile(r->mobilePhone);
  info.set_brief(r->brief);
  info.set_isvideo(static_cast<uint32_t>(r->isVideoMeeting));
  info.set_startdate(r->startDate);
  info.set_enddate(r->endDate);
  info.set_repeattype(static_cast<uint32_t>(r->repeatType));
  info.set_frequency(static_cast<uint32_t>(r->frequency));
  info.set_weekdays(r->weekDays);
  mt::TMTMeetingIDs* ids = info.mutable_meeting_ids();
  ids->set_count(static_cast<uint32_t>(r->meetings.size()));
  for (int32_t id : r->meetings) ids->add_items(static_cast<uint32_t>(id));
  XmlMtgPost(ev::Ev_MT_RestGetRegular_Rsp, info);
}

// ---- The members ---------------------------------------------------------------------------

using L = EXmlMtgLenLine;

// clang-format off
constexpr TXmlMtgMember kXmlMtg78{ev::Ev_MT_RestGetBookingInfo_Rsp, "[QUOR_MEETING_BOOKING_INFO] -- BEGIN", L::kD,
    "[QUOR_MEETING_BOOKING_INFO]  Parse_data_XML failed！", "[QUOR_MEETING_BOOKING_INFO] -- END",
    "Get_Booking_Info.xml", true, false, &XmlMtgBookingInfo};
constexpr TXmlMtgMember kXmlMtg79{ev::Ev_MT_RestGetMeetingListOfPerson_Rsp, "QUOR_MEETING_MEETING_LIST_OF_PERSON -- BEGIN", L::kD,
    "QUOR_MEETING_MEETING_LIST_OF_PERSON  Parse_data_XML failed！", "[QUOR_MEETING_MEETING_LIST_OF_PERSON] -- END",
    nullptr, true, false, &XmlMtgListOfPerson};
constexpr TXmlMtgMember kXmlMtg80{ev::Ev_MT_DeleteMeeting_Rsp, "QUOR_MEETING_DELETE_MEETING -- BEGIN", L::kLu,
    "[QUOR_MEETING_DELETE_MEETING]  Parse_data_XML Failed.", "[QUOR_MEETING_DELETE_MEETING] -- END",
    nullptr, true, false, &XmlMtgDelete};
constexpr TXmlMtgMember kXmlMtg81{ev::Ev_MT_RestStartMeeting_Rsp, "QUOR_MEETING_START_MEETING -- BEGIN", L::kLu,
    "[QUOR_MEETING_START_MEETING]  Parse_data_XML Failed.", "[QUOR_MEETING_START_MEETING] -- END",
    nullptr, true, false, &XmlMtgStart};
constexpr TXmlMtgMember kXmlMtg82{ev::Ev_MT_RestEndMeeting_Rsp, "QUOR_MEETING_END_MEETING -- BEGIN", L::kLu,
    "[QUOR_MEETING_END_MEETING]  Parse_data_XML Failed.", "[QUOR_MEETING_END_MEETING]-- END",
    nullptr, true, false, &XmlMtgEnd};
constexpr TXmlMtgMember kXmlMtg83{ev::Ev_MT_RestMeetingFeed_Rsp, "QUOR_MEETING_FEED -- BEGIN", L::kLu,
    "[QUOR_MEETING_FEED]  Parse_data_XML Failed.", "[QUOR_MEETING_FEED]-- END",
    nullptr, false, true, &XmlMtgFeed};
constexpr TXmlMtgMember kXmlMtg84{ev::Ev_MT_RestGetRecommendedVirtualRoom_Rsp, "QUOR_MEETING_RECOMMENDED_V_ROOM -- BEGIN", L::kD,
    "QUOR_MEETING_RECOMMENDED_V_ROOM  Parse_data_XML failed！", "[QUOR_MEETING_RECOMMENDED_V_ROOM] -- END",
    nullptr, true, false, &XmlMtgRecommendedRoom};
constexpr TXmlMtgMember kXmlMtg85{ev::Ev_MT_RestGetNormalRooms_Rsp, "QUOR_MEETING_NORMAL_ROOMS -- BEGIN", L::kD,
    "QUOR_MEETING_NORMAL_ROOMS  Parse_data_XML failed！", "[QUOR_MEETING_NORMAL_ROOMS] -- END",
    nullptr, true, false, &XmlMtgNormalRooms};
constexpr TXmlMtgMember kXmlMtg86{ev::Ev_MT_RestGetRoomInfo_Rsp, "QUOR_MEETING_ROOM_INFO -- BEGIN", L::kD,
    "QUOR_MEETING_ROOM_INFO  Parse_data_XML failed！", "[QUOR_MEETING_ROOM_INFO] -- END",
    nullptr, true, false, &XmlMtgRoomInfo};
constexpr TXmlMtgMember kXmlMtg88{ev::Ev_MT_RestGetRoomListByName_Rsp, "QUOR_MEETING_ROOM_LIST_BY_NAME -- BEGIN", L::kD,
    "QUOR_MEETING_ROOM_LIST_BY_NAME  Parse_data_XML failed！", "[QUOR_MEETING_ROOM_LIST_BY_NAME] -- END",
    nullptr, true, false, &XmlMtgRoomsByName};
constexpr TXmlMtgMember kXmlMtg89{ev::Ev_MT_RestQueryRooms_Rsp, "QUOR_MEETING_QUERY_ROOMS -- BEGIN", L::kD,
    "QUOR_MEETING_QUERY_ROOMS  Parse_data_XML failed！", "[QUOR_MEETING_QUERY_ROOMS] -- END",
    nullptr, true, false, &XmlMtgQueryRooms};
constexpr TXmlMtgMember kXmlMtg90{ev::Ev_MT_RestGetTemplateList_Rsp, "QUOR_MEETING_TEMPLATE_LIST -- BEGIN", L::kD,
    "QUOR_MEETING_TEMPLATE_LIST  Parse_data_XML failed！", "[QUOR_MEETING_TEMPLATE_LIST] -- END",
    nullptr, true, false, &XmlMtgTemplateList};
constexpr TXmlMtgMember kXmlMtg91{ev::Ev_MT_RestGetTemplateInfo_Rsp, "QUOR_MEETING_TEMPLATE_INFO -- BEGIN", L::kD,
    "QUOR_MEETING_TEMPLATE_INFO  Parse_data_XML failed！", "[QUOR_MEETING_TEMPLATE_INFO] -- END",
    nullptr, true, false, &XmlMtgTemplateInfo};
constexpr TXmlMtgMember kXmlMtg92{ev::Ev_MT_RestCreateMeetingNotify_Rsp, "QUOR_MEETING_NOTIFY -- BEGIN", L::kD,
    "QUOR_MEETING_NOTIFY  Parse_data_XML failed！", "[QUOR_MEETING_NOTIFY] -- END",
    nullptr, true, false, &XmlMtgCreateNotify};
// 93 to 99: "%s -- %s" (tag, operation) on entry, "[%s] -- %s" on leaving.
constexpr TXmlMtgMember kXmlMtg93{ev::Ev_MT_RestGetMeetingDeadLine_Rsp, "QUOR_MEETING_DEADLINE -- QUOR_MEETING_DEADLINE", L::kHex,
    "QUOR_MEETING_DEADLINE  Parse_data_XML failed！", "[QUOR_MEETING_DEADLINE] -- QUOR_MEETING_DEADLINE",
    nullptr, true, false, &XmlMtgDeadline};
constexpr TXmlMtgMember kXmlMtg94{ev::Ev_MT_RestLockRoom_Rsp, "QUOR_MEETING_LOCK_ROOM -- QUOR_MEETING_LOCK_ROOM", L::kHex,
    "QUOR_MEETING_LOCK_ROOM  Parse_data_XML failed！", "[QUOR_MEETING_LOCK_ROOM] -- QUOR_MEETING_LOCK_ROOM",
    nullptr, true, false, &XmlMtgLockRoom};
constexpr TXmlMtgMember kXmlMtg95{ev::Ev_MT_RestListNotifysByMax_Rsp, "QUOR_MEETING_LIST_NOTIFY_BY_MAX -- GET_LIST_NOTIFY_BY_MAX", L::kD,
    "QUOR_MEETING_LIST_NOTIFY_BY_MAX  Parse_data_XML failed！", "[QUOR_MEETING_LIST_NOTIFY_BY_MAX] -- GET_LIST_NOTIFY_BY_MAX",
    nullptr, true, false, &XmlMtgNotifysByMax};
constexpr TXmlMtgMember kXmlMtg96{ev::Ev_MT_RestGetNotifyById_Rsp, "QUOR_MEETING_GET_NOTIFY_BY_ID -- QUOR_MEETING_GET_NOTIFY_BY_ID", L::kD,
    "QUOR_MEETING_GET_NOTIFY_BY_ID  Parse_data_XML failed！", "[QUOR_MEETING_GET_NOTIFY_BY_ID] -- QUOR_MEETING_GET_NOTIFY_BY_ID",
    nullptr, true, false, &XmlMtgNotifyById};
constexpr TXmlMtgMember kXmlMtg97{ev::Ev_MT_DeleteBookedRoom_Rsp, "QUOR_MEETING_DEL_BOOKED_ROOM -- QUOR_MEETING_DEL_BOOKED_ROOM", L::kD,
    "QUOR_MEETING_DEL_BOOKED_ROOM  Parse_data_XML failed！", "[QUOR_MEETING_DEL_BOOKED_ROOM] -- QUOR_MEETING_DEL_BOOKED_ROOM",
    nullptr, true, false, &XmlMtgDeleteBookedRoom};
constexpr TXmlMtgMember kXmlMtg98{ev::Ev_MT_IfExistLockByFormkey_Rsp, "QUOR_MEETING_IF_EXIST_LOCK_BY_FORMKEY -- QUOR_MEETING_IF_EXIST_LOCK_BY_FORMKEY", L::kD,
    "QUOR_MEETING_IF_EXIST_LOCK_BY_FORMKEY  Parse_data_XML failed！", "[QUOR_MEETING_IF_EXIST_LOCK_BY_FORMKEY] -- QUOR_MEETING_IF_EXIST_LOCK_BY_FORMKEY",
    nullptr, true, false, &XmlMtgLockByFormKey};
constexpr TXmlMtgMember kXmlMtg99{ev::Ev_MT_RestGetRegular_Rsp, "QUOR_MEETING_GET_REGULAR -- QUOR_MEETING_GET_REGULAR", L::kD,
    "QUOR_MEETING_GET_REGULAR  Parse_data_XML failed！", "[QUOR_MEETING_GET_REGULAR] -- QUOR_MEETING_GET_REGULAR",
    nullptr, true, false, &XmlMtgRegular};
// clang-format on

}  // namespace

void RestApiBody78(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg78, c, b, n, u); }
void RestApiBody79(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg79, c, b, n, u); }
void RestApiBody80(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg80, c, b, n, u); }
void RestApiBody81(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg81, c, b, n, u); }
void RestApiBody82(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg82, c, b, n, u); }
void RestApiBody83(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg83, c, b, n, u); }
void RestApiBody84(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg84, c, b, n, u); }
void RestApiBody85(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg85, c, b, n, u); }
void RestApiBody86(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg86, c, b, n, u); }
void RestApiBody88(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg88, c, b, n, u); }
void RestApiBody89(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg89, c, b, n, u); }
void RestApiBody90(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg90, c, b, n, u); }
void RestApiBody91(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg91, c, b, n, u); }
void RestApiBody92(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg92, c, b, n, u); }
void RestApiBody93(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg93, c, b, n, u); }
void RestApiBody94(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg94, c, b, n, u); }
void RestApiBody95(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg95, c, b, n, u); }
void RestApiBody96(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg96, c, b, n, u); }
void RestApiBody97(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg97, c, b, n, u); }
void RestApiBody98(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg98, c, b, n, u); }
void RestApiBody99(uint32_t c, const char* b, uint32_t n, void* u) { XmlMtgRun(kXmlMtg99, c, b, n, u); }

// ---- Requests ---------------------------------------------------------------------------------

namespace {

// A text into a fixed field of the block; false (the request refused) when
// it does not fit, so that no parameter is sent cut short.
template <size_t N>
bool XmlMtgPut(char (&field)[N], const std::string& text, const char* what, std::string& error) {
  if (text.size() >= N || text.find('\0') != std::string::npos) {
    error.assign(what);
    error += " too long";
    return false;
  }
  std::memcpy(field, text.data(), text.size());
  field[text.size()] = '\0';
  return true;
}

// The set bits of a mask as the 1-based numbers the platform lists ("1,3").
std::string XmlMtgBitList(uint32_t mask) {
  std::string list;
  for (uint32_t bit = 0; bit < 32; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    if (!list.empty()) list += ',';
    list += std::to_string(bit + 1);
  }
  return list;
}

template <class Record>
const Record* XmlMtgBody(const CMtMsg& request, std::string& error) {
  const Record* body = request.GetBody<Record>(0);
  if (body == nullptr) error = "no body";
  return body;
}

template <class Block>
Block& XmlMtgBlock(void* block) {
  return *static_cast<Block*>(block);
}

bool XmlMtgFillBooking(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TMTBookingInfo>(request, error);
  if (b == nullptr) return false;
  TWbApiParamBookingInfo& p = XmlMtgBlock<TRestApiParam78>(block).tParam;
  p.count = b->count();
  p.start = b->start();
  p.order = b->order();
  p.meetingRoomId = b->meetingroomid();
  return XmlMtgPut(p.startTime, b->startday(), "startTime", error) && XmlMtgPut(p.endTime, b->endday(), "endTime", error);
}

bool XmlMtgFillPerson(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TMTMeetingListOfPerson>(request, error);
  if (b == nullptr) return false;
  TWbApiParamPersonMeetings& p = XmlMtgBlock<TRestApiParam79>(block).tParam;
  p.count = b->count();
  p.start = b->start();
  p.order = b->order();
  return XmlMtgPut(p.startTime, b->startday(), "startTime", error) &&
         XmlMtgPut(p.endTime, b->endday(), "endTime", error) && XmlMtgPut(p.niId, b->niid(), "niId", error);
}

// 80, 81, 82 and 97: the meeting id of a TU32.
bool XmlMtgFillMeetingId(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TU32>(request, error);
  if (b == nullptr) return false;
  XmlMtgBlock<TRestApiParam80>(block).tParam.meetingId = b->value();
  return true;
}

bool XmlMtgFillFeed(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TMTMeetingFeed>(request, error);
  if (b == nullptr) return false;
  TWbApiParamFeed& p = XmlMtgBlock<TRestApiParam83>(block).tParam;
  p.meetingId = b->meetingid();
  p.accept = b->accept();
  p.joinType = b->jointype();
  p.reasonId = b->reasonid();
  return XmlMtgPut(p.participateNO, b->participateno(), "participateNO", error);
}

bool XmlMtgFillPeriod(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TMTRecommendedVirtualRoom>(request, error);
  if (b == nullptr) return false;
  TWbApiParamPeriod& p = XmlMtgBlock<TRestApiParam84>(block).tParam;
  return XmlMtgPut(p.startTime, b->starttime(), "startTime", error) &&
         XmlMtgPut(p.endTime, b->endtime(), "endTime", error);
}

// 85 and 90: start, count, order.
bool XmlMtgFillRange(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TMTNormalRooms>(request, error);
  if (b == nullptr) return false;
  TWbApiParamRange& p = XmlMtgBlock<TRestApiParam85>(block).tParam;
  p.start = b->start();
  p.count = b->count();
  p.order = b->order();
  return true;
}

bool XmlMtgFillRoomId(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TU32>(request, error);
  if (b == nullptr) return false;
  XmlMtgBlock<TRestApiParam86>(block).tParam.meetingRoomId = b->value();
  return true;
}

bool XmlMtgFillRoomByName(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TMTRoomListByName>(request, error);
  if (b == nullptr) return false;
  TWbApiParamRoomByName& p = XmlMtgBlock<TRestApiParam88>(block).tParam;
  p.start = b->start();
  p.count = b->count();
  p.order = b->order();
  return XmlMtgPut(p.meetingRoomName, b->name(), "meetingRoomName", error);
}

bool XmlMtgFillQueryRooms(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TMTQueryRooms>(request, error);
  if (b == nullptr) return false;
  TWbApiParamQueryRooms& p = XmlMtgBlock<TRestApiParam89>(block).tParam;
  p.start = b->start();
  p.count = b->count();
  p.order = b->order();
  p.peopleAdmit = b->peopleadmit();
  return XmlMtgPut(p.deviceIds, XmlMtgBitList(b->deviceidmask()), "deviceIds", error);
}

bool XmlMtgFillTemplateId(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TString>(request, error);
  if (b == nullptr) return false;
  return XmlMtgPut(XmlMtgBlock<TRestApiParam91>(block).tParam.id, b->value(), "id", error);
}

bool XmlMtgFillNotify(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TMTCreateMeetingNotify>(request, error);
  if (b == nullptr) return false;
  TWbApiParamNotify& p = XmlMtgBlock<TRestApiParam92>(block).tParam;
  p.meetingId = b->id();
  p.titleType = b->titletype();
  return XmlMtgPut(p.noticeTypes, XmlMtgBitList(b->notifymask()), "noticeTypes", error);
}

bool XmlMtgFillNone(const CMtMsg&, void*, std::string&) { return true; }

bool XmlMtgFillLockRoom(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TMTLockRoom>(request, error);
  if (b == nullptr) return false;
  TWbApiParamLockRoom& p = XmlMtgBlock<TRestApiParam94>(block).tParam;
  p.meetingRoomId = b->roomid();
  return XmlMtgPut(p.startTime, b->starttime(), "startTime", error) &&
         XmlMtgPut(p.endTime, b->endtime(), "endTime", error);
}

bool XmlMtgFillNotifyByMax(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TListNotifyByMax>(request, error);
  if (b == nullptr) return false;
  TWbApiParamNotifyByMax& p = XmlMtgBlock<TRestApiParam95>(block).tParam;
  p.notifyId = b->id();
  return XmlMtgPut(p.messageType, std::to_string(b->messagetype()), "messageType", error);
}

bool XmlMtgFillFormKey(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TIfExistLockByFormkey>(request, error);
  if (b == nullptr) return false;
  return XmlMtgPut(XmlMtgBlock<TRestApiParam98>(block).tParam.meetingFormKey, b->formkey(), "meetingFormKey", error);
}

bool XmlMtgFillRegularId(const CMtMsg& request, void* block, std::string& error) {
  const auto* b = XmlMtgBody<mt::TU32>(request, error);
  if (b == nullptr) return false;
  XmlMtgBlock<TRestApiParam99>(block).tParam.id = b->value();
  return true;
}

// The blocks that share a parameter layout are the same type.
static_assert(std::is_same_v<TRestApiParam80, TRestApiParam81> && std::is_same_v<TRestApiParam80, TRestApiParam82> &&
              std::is_same_v<TRestApiParam80, TRestApiParam97>);
static_assert(std::is_same_v<TRestApiParam85, TRestApiParam90>);

constexpr ERestRequestOwner kXmlMtgOwner = ERestRequestOwner::kMeeting;
constexpr int32_t kXmlMtgFamily = 3;  // "/meetingapi"

// clang-format off
constexpr TRestApiRequestRow kXmlMtgRows[] = {
    {ev::Ev_MT_RestGetBookingInfo_Req, kXmlMtgOwner, 78, kXmlMtgFamily, &XmlMtgFillBooking, nullptr},
    {ev::Ev_MT_RestGetMeetingListOfPerson_Req, kXmlMtgOwner, 79, kXmlMtgFamily, &XmlMtgFillPerson, nullptr},
    {ev::Ev_MT_DeleteMeeting_Req, kXmlMtgOwner, 80, kXmlMtgFamily, &XmlMtgFillMeetingId, nullptr},
    {ev::Ev_MT_RestStartMeeting_Req, kXmlMtgOwner, 81, kXmlMtgFamily, &XmlMtgFillMeetingId, nullptr},
    {ev::Ev_MT_RestEndMeeting_Req, kXmlMtgOwner, 82, kXmlMtgFamily, &XmlMtgFillMeetingId, nullptr},
    {ev::Ev_MT_RestMeetingFeed_Req, kXmlMtgOwner, 83, kXmlMtgFamily, &XmlMtgFillFeed, nullptr},
    {ev::Ev_MT_RestGetRecommendedVirtualRoom_Req, kXmlMtgOwner, 84, kXmlMtgFamily, &XmlMtgFillPeriod, nullptr},
    {ev::Ev_MT_RestGetNormalRooms_Req, kXmlMtgOwner, 85, kXmlMtgFamily, &XmlMtgFillRange, nullptr},
    {ev::Ev_MT_RestGetRoomInfo_Req, kXmlMtgOwner, 86, kXmlMtgFamily, &XmlMtgFillRoomId, nullptr},
    {ev::Ev_MT_RestGetRoomListByName_Req, kXmlMtgOwner, 88, kXmlMtgFamily, &XmlMtgFillRoomByName, nullptr},
    {ev::Ev_MT_RestQueryRooms_Req, kXmlMtgOwner, 89, kXmlMtgFamily, &XmlMtgFillQueryRooms, nullptr},
    {ev::Ev_MT_RestGetTemplateList_Req, kXmlMtgOwner, 90, kXmlMtgFamily, &XmlMtgFillRange, nullptr},
    {ev::Ev_MT_RestGetTemplateInfo_Req, kXmlMtgOwner, 91, kXmlMtgFamily, &XmlMtgFillTemplateId, nullptr},
    {ev::Ev_MT_RestCreateMeetingNotify_Req, kXmlMtgOwner, 92, kXmlMtgFamily, &XmlMtgFillNotify, nullptr},
    {ev::Ev_MT_RestGetMeetingDeadLine_Req, kXmlMtgOwner, 93, kXmlMtgFamily, &XmlMtgFillNone, nullptr},
    {ev::Ev_MT_RestLockRoom_Req, kXmlMtgOwner, 94, kXmlMtgFamily, &XmlMtgFillLockRoom, nullptr},
    {ev::Ev_MT_RestListNotifysByMax_Req, kXmlMtgOwner, 95, kXmlMtgFamily, &XmlMtgFillNotifyByMax, nullptr},
    {ev::Ev_MT_DeleteBookedRoom_Req, kXmlMtgOwner, 97, kXmlMtgFamily, &XmlMtgFillMeetingId, nullptr},
    {ev::Ev_MT_IfExistLockByFormkey_Req, kXmlMtgOwner, 98, kXmlMtgFamily, &XmlMtgFillFormKey, nullptr},
    {ev::Ev_MT_RestGetRegular_Req, kXmlMtgOwner, 99, kXmlMtgFamily, &XmlMtgFillRegularId, nullptr},
};
// clang-format on

}  // namespace

std::span<const TRestApiRequestRow> RestApiMeetingRequestRows() { return kXmlMtgRows; }
