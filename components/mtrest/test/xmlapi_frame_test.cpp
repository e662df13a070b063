// The frame of the older XML family's body callbacks: error answers and
// expiry notices with the login flags they clear, short meeting list pages,
// and notification contents by message type.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "platform_fixture.h"
#include "rest_xmlapi.h"
#include "structrest.pb.h"
#include "webapi/wbparse.h"

namespace {

using platformtest::PlatformAnswerTest;

class XmlApiFrameTest : public PlatformAnswerTest {
 protected:
  static void SetAllLoginFlags() {
    CRestLockGuard guard;
    for (uint32_t& flag : g_adwRestLoginState) flag = 1;
  }
  static std::vector<uint32_t> LoginFlags() {
    CRestLockGuard guard;
    return {g_adwRestLoginState[0], g_adwRestLoginState[1], g_adwRestLoginState[2], g_adwRestLoginState[3]};
  }
};

TWbXmlError XmlFrameTestError(const char* code, const char* error) {
  TWbXmlError record{};
  std::strncpy(record.achCode, code, sizeof record.achCode - 1);
  std::strncpy(record.achError, error, sizeof record.achError - 1);
  std::strcpy(record.achRequest, "/meetingapi/meeting/list");
  return record;
}

TEST_F(XmlApiFrameTest, NotifyErrorCodes) {
  struct Case {
    const char* name;
    const char* code;
    int apiType;
    const char* posted;
    uint32_t errorId;
    const char* errorInfo;
    std::vector<uint32_t> flags;  // after all were set
  };
  const Case cases[] = {
      {"session, platform", "10102", 1, ev::Ev_MT_RestUserSessionExpired_Ntf, 10102, kRestApiErrorText, {0, 1, 1, 1}},
      {"session, meeting", "10102", 3, ev::Ev_MT_RestUserSessionExpired_Ntf, 10102, kRestApiErrorText, {1, 1, 0, 1}},
      {"session, other type", "10102", 4, ev::Ev_MT_RestUserSessionExpired_Ntf, 10102, kRestApiErrorText,
       {1, 1, 1, 1}},
      {"token", "10002", 1, ev::Ev_MT_RestUserTokenExpired_Ntf, 10002, kRestApiErrorText, {1, 1, 1, 0}},
      {"sso cookie", "29999", 1, ev::Ev_MT_RestUserSSOCookieExpired_Ntf, 29999, kRestApiErrorText, {1, 1, 1, 1}},
      {"other code", "20405", 1, ev::Ev_MT_RestGetMeetingList_Rsp, 20405, "no room", {1, 1, 1, 1}},
      {"abc", "abc", 1, ev::Ev_MT_RestGetMeetingList_Rsp, 0, "no room", {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    SetAllLoginFlags();
    TWbXmlError record = XmlFrameTestError(c.code, "no room");
    record.adwParam[0] = 7;
    record.adwParam[3] = 9;
    NotifyError(ev::Ev_MT_RestGetMeetingList_Rsp, &record, c.apiType);
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, c.posted);
    ExpectUnrouted(posted[0]);
    ASSERT_EQ(posted[0].BodyCount(), 1u);
    const mt::TRestErrorInfo* info = posted[0].Error();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->errorid(), c.errorId);
    EXPECT_EQ(info->apitype(), c.apiType);
    EXPECT_EQ(info->errorinfo(), c.errorInfo);
    EXPECT_EQ(std::vector<uint32_t>(info->params().begin(), info->params().end()),
              (std::vector<uint32_t>{7, 0, 0, 9}));
    EXPECT_EQ(LoginFlags(), c.flags);
  }
}

TEST_F(XmlApiFrameTest, NotifyErrorExNames) {
  struct Case {
    const char* name;
    const char* answer;
    int apiType;
    const char* posted;
    std::vector<uint32_t> flags;
  };
  const Case cases[] = {
      {"plain answer", ev::Ev_MT_RestUpdatePassword_Rsp, 1, ev::Ev_MT_RestUpdatePassword_Rsp, {1, 1, 1, 1}},
      {"token answer", ev::Ev_MT_RestGetPlatformAccountToken_Rsp, 1, ev::Ev_MT_RestUserTokenExpired_Ntf, {1, 1, 1, 0}},
      {"token notice", ev::Ev_MT_RestUserTokenExpired_Ntf, 1, ev::Ev_MT_RestUserTokenExpired_Ntf, {1, 1, 1, 0}},
      {"login, platform", ev::Ev_MT_RestPlatformAPILogin_Req, 1, ev::Ev_MT_RestUserSessionExpired_Ntf, {0, 1, 1, 1}},
      {"login, meeting", ev::Ev_MT_RestPlatformAPILogin_Req, 3, ev::Ev_MT_RestUserSessionExpired_Ntf, {1, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    SetAllLoginFlags();
    NOTIFY_ERROR_EX(404, c.answer, c.apiType);
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, c.posted);
    ExpectUnrouted(posted[0]);
    const mt::TRestErrorInfo* info = posted[0].Error();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->errorid(), 404u);
    EXPECT_EQ(info->apitype(), c.apiType);
    EXPECT_EQ(info->errorinfo(), kRestApiErrorText);
    EXPECT_EQ(info->params_size(), 0);
    EXPECT_EQ(LoginFlags(), c.flags);
  }
}

TEST_F(XmlApiFrameTest, NotifyErrorEyAndEx1) {
  NOTIFY_ERROR_EY(10000, ev::Ev_MT_RestSetAuthMode_Rsp, 1, "bad mode");
  NOTIFY_ERROR_EX1(0, ev::Ev_MT_RestUpdateAccountInfo_Rsp, 1, 42);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestSetAuthMode_Rsp);
  EXPECT_EQ(posted[0].Error()->errorid(), 10000u);
  EXPECT_EQ(posted[0].Error()->errorinfo(), "bad mode");
  EXPECT_EQ(posted[1].name, ev::Ev_MT_RestUpdateAccountInfo_Rsp);
  EXPECT_EQ(posted[1].Error()->errorid(), 0u);
  ASSERT_EQ(posted[1].Error()->params_size(), 1);
  EXPECT_EQ(posted[1].Error()->params(0), 42u);
  EXPECT_EQ(posted[1].Error()->errorinfo(), kRestApiErrorText);
}

t_wbParse_m_meeting_list XmlFrameTestList(int rooms, int meetings) {
  t_wbParse_m_meeting_list list{};
  for (int i = 0; i < rooms; ++i) {
    t_wbParse_m_related_room& room = list.rooms.emplace_back();
    room.id = 100 + i;
    std::snprintf(room.name, sizeof room.name, "room %d", i);
    std::strcpy(room.regionName, "north");
  }
  for (int i = 0; i < meetings; ++i) {
    t_wbParse_m_meeting& m = list.meetings.emplace_back();
    m.id = i + 1;
    std::snprintf(m.subject, sizeof m.subject, "meeting %d", i);
    std::strcpy(m.startTime, "2024-05-06 09:00");
    std::strcpy(m.endTime, "2024-05-06 10:00");
    std::strcpy(m.organigerNiid, "niid-1");
    m.status = 2;
    m.isVideoMeeting = 1;
    m.feedbackStatus = i % 5 - 1;  // -1, 0, 1, 2, 3
    m.regularId = 8;
    m.rooms = {100 + i, 7};
    m.roomCount = 2;
  }
  list.roomCount = static_cast<uint32_t>(list.rooms.size());
  list.meetingCount = static_cast<uint32_t>(list.meetings.size());
  return list;
}

TEST_F(XmlApiFrameTest, ShortMeetingListPages) {
  struct Case {
    const char* name;
    const char* answer;
    int rooms, meetings;
    std::vector<std::string> names;
    std::vector<uint32_t> counts;  // of every page in order (the room ids' count for the room-id notice)
  };
  const std::string r = ev::Ev_MT_RestGetMeetingShortRoom_Ntf, id = ev::Ev_MT_RestGetMeetingRoomId_Ntf,
                    m = ev::Ev_MT_RestGetShortMeeting_Ntf, fin = ev::Ev_MT_RestGetMeetingList_Fin_Ntf;
  const Case cases[] = {
      {"20 rooms, 41 meetings", ev::Ev_MT_RestGetMeetingList_Rsp, 20, 41, {r, r, id, m, m, m, fin}, {20, 0, 2, 20, 20, 1}},
      {"nothing", ev::Ev_MT_RestGetMeetingList_Rsp, 0, 0, {r, m, fin}, {0, 0}},
      {"rooms without meetings", ev::Ev_MT_RestGetMeetingList_Rsp, 3, 0, {r, m, fin}, {3, 0}},
      {"booking", ev::Ev_MT_RestGetBookingInfo_Rsp, 1, 1,
       {ev::Ev_MT_RestGetBookingShortRoom_Ntf, ev::Ev_MT_RestGetBookingRoomId_Ntf, ev::Ev_MT_RestGetBookingShortMeeting_Ntf,
        ev::Ev_MT_RestGetBookingInfo_Fin_Ntf},
       {1, 2, 1}},
      {"person", ev::Ev_MT_RestGetMeetingListOfPerson_Rsp, 0, 1,
       {ev::Ev_MT_RestGetPersonShortRoom_Ntf, ev::Ev_MT_RestGetPersonRoomId_Ntf, ev::Ev_MT_RestGetPersonShortMeeting_Ntf,
        ev::Ev_MT_RestGetMeetingListOfPerson_Fin_Ntf},
       {0, 2, 1}},
      {"not a list answer", ev::Ev_MT_RestUpdatePassword_Rsp, 1, 1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const t_wbParse_m_meeting_list list = XmlFrameTestList(c.rooms, c.meetings);
    PostShortMeetingList(&list, c.answer);
    const auto posted = Posted();
    EXPECT_EQ(PostedNames(), c.names);
    if (posted.size() != c.names.size()) continue;
    for (size_t i = 0; i + 1 < posted.size(); ++i) {
      ExpectUnrouted(posted[i]);
      ASSERT_EQ(posted[i].BodyCount(), 1u) << posted[i].name;
      uint32_t count = 0;
      int items = 0;
      if (const auto* rooms = posted[i].Body<mt::TMTShortRooms>(0)) {
        count = rooms->count();
        items = rooms->items_size();
      } else if (const auto* ids = posted[i].Body<mt::TMTRoomids>(0)) {
        count = ids->count();
        items = ids->items_size();
      } else if (const auto* meetings = posted[i].Body<mt::TMTShortMeetings>(0)) {
        count = meetings->count();
        items = meetings->items_size();
      } else {
        ADD_FAILURE() << "unexpected body of " << posted[i].name;
      }
      EXPECT_EQ(count, c.counts[i]) << posted[i].name;
      EXPECT_EQ(static_cast<uint32_t>(items), count) << posted[i].name;
    }
    if (!posted.empty()) {
      EXPECT_EQ(posted.back().BodyCount(), 0u);
    }
  }
}

TEST_F(XmlApiFrameTest, ShortMeetingFields) {
  const t_wbParse_m_meeting_list list = XmlFrameTestList(1, 5);
  PostShortMeetingList(&list, ev::Ev_MT_RestGetMeetingList_Rsp);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 4u);
  ExpectSameRecord(RecordFromText<mt::TMTShortRooms>(R"(count: 1 items { id: 100 name: "room 0" regionname: "north" })"),
                   *posted[0].Body<mt::TMTShortRooms>(0));
  ExpectSameRecord(RecordFromText<mt::TMTRoomids>("count: 2 items: 100 items: 7"), *posted[1].Body<mt::TMTRoomids>(0));
  const auto* meetings = posted[2].Body<mt::TMTShortMeetings>(0);
  ASSERT_NE(meetings, nullptr);
  ASSERT_EQ(meetings->items_size(), 5);
  ExpectSameRecord(RecordFromText<mt::TMTShortMeeting>(
                       R"(id: 2 subject: "meeting 1" starttime: "2024-05-06 09:00" endtime: "2024-05-06 10:00"
                          organizerniid: "niid-1" status: 2 isvideomeeting: 1 feedbackStatus: emResponseReject
                          regularid: 8 room_ids { count: 2 items: 101 items: 7 })"),
                   meetings->items(1));
  // feedbackStatus -1, 0, 1, 2, 3 in order.
  const mt::EmParticipantResponse want[] = {mt::emResponseNoFeedback, mt::emResponseReject, mt::emResponseParticipant,
                                           mt::emResponseCustom, mt::emResponseNoFeedback};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(meetings->items(i).feedbackstatus(), want[i]) << i;
}

// A notification with the given type and content items.
t_wbParse_m_notify XmlFrameTestNotify(int32_t type, std::initializer_list<std::pair<const char*, const char*>> items) {
  t_wbParse_m_notify notify{};
  notify.id = 31;
  std::strcpy(notify.receiverNiId, "recv-1");
  notify.messgaeType = type;
  std::strcpy(notify.companyNiId, "comp-1");
  std::strcpy(notify.createTime, "2024-05-06 08:00");
  for (const auto& [name, value] : items) {
    t_wbParse_m_notify_content_item& item = notify.content.items.emplace_back();
    std::strcpy(item.name, name);
    std::strcpy(item.value, value);
  }
  notify.content.count = static_cast<uint32_t>(notify.content.items.size());
  return notify;
}

TEST_F(XmlApiFrameTest, NotifyContentByType) {
  struct Case {
    int32_t type;
    std::initializer_list<std::pair<const char*, const char*>> items;
    const char* record;  // type name of the third body; null: nothing posted
    const char* text;    // its text form
  };
  const std::initializer_list<std::pair<const char*, const char*>> meeting = {
      {"meetingId", "12"}, {"subject", "Weekly"}, {"startTime", "09:00"}, {"endTime", "10:00"},
      {"organigerNiid", "org-1"}, {"isVideoMeeting", "2"}, {"phoneNO", "555"}, {"mobilePhone", "666"},
      {"organiger", "Ann"}, {"brief", "agenda"}, {"beforeSubject", "Old"}};
  const Case cases[] = {
      {101, meeting, nullptr, ""},
      {102, meeting, "mt.TMTContentCreateMeeting",
       R"(id: 12 subject: "Weekly" starttime: "09:00" endtime: "10:00" isvideomeeting: true phone: "555"
          mobilephone: "666" organizer: "Ann" organizerniid: "org-1" room { roomcount: 0 })"},
      {103, meeting, "mt.TMTContentUpdateMeeting",
       R"(id: 12 subject: "Weekly" starttime: "09:00" endtime: "10:00" organizerniid: "org-1" brief: "agenda"
          beforesubject: "Old" room { roomcount: 0 })"},
      {104, meeting, "mt.TMTContentOutMeeting", R"(id: 12 subject: "Weekly" organizerniid: "org-1")"},
      {105, {{"regularId", "4"}, {"organigerNiid", "org-1"}, {"brief", "b"}, {"repeatType", "2"}},
       "mt.TMTContentRegularMeeting", R"(regularid: 4 organizerniid: "org-1" brief: "b" repeattype: 2)"},
      {105, {{"regularId", "4"}}, "mt.TMTContentRegularMeeting", "regularid: 4"},
      {106, {{"regularId", "5"}}, "mt.TMTContentRegularId", "regularid: 5"},
      {107, {{"regularId", "6"}}, "mt.TMTContentRegularId", "regularid: 6"},
      {108, meeting, "mt.TMTContentOutMeeting", R"(id: 12 subject: "Weekly" organizerniid: "org-1")"},
      {109, meeting, "mt.TMTContentMeetingId", "id: 12"},
      {110, meeting, "mt.TMTContentNotStartMeeting",
       R"(id: 12 subject: "Weekly" starttime: "09:00" endtime: "10:00" organizerniid: "org-1" room { roomcount: 0 })"},
      {111, {{"headline", "30"}}, "mt.TMTContentDeadlineChanged", R"(deadline: "30")"},
      {112, {{"meetingId", "12"}, {"isParticipated", "1"}, {"participateType", "3"}, {"reasonId", "4"},
             {"isVideoMeeting", "0"}},
       "mt.TMTContentFeedback",
       "id: 12 isparticipated: emResponseParticipant participatetype: 3 reasonid: 4 isvideomeeting: false"},
      {112, {{"isParticipated", "0"}}, "mt.TMTContentFeedback",
       "id: 0 isparticipated: emResponseReject participatetype: 0 reasonid: 0 isvideomeeting: false"},
      {112, {{"isParticipated", "5"}}, "mt.TMTContentFeedback",
       "id: 0 isparticipated: emResponseNoFeedback participatetype: 0 reasonid: 0 isvideomeeting: false"},
      {113, {{"roomId", "8"}}, "mt.TMTContentRoomId", "id: 8"},
      {114, {{"roomId", "9"}}, "mt.TMTContentRoomId", "id: 9"},
      {115, meeting, "mt.TMTContentStartMeeting",
       R"(id: 12 subject: "Weekly" starttime: "09:00" endtime: "10:00" organizerniid: "org-1")"},
      {116, meeting, "mt.TMTContentOutMeeting", R"(id: 12 subject: "Weekly" organizerniid: "org-1")"},
      {117, meeting, "mt.TMTContentStartMeeting",
       R"(id: 12 subject: "Weekly" starttime: "09:00" endtime: "10:00" organizerniid: "org-1")"},
      {118, {{"meetingId", "1"}}, "mt.TMTContentStartMeeting", "id: 1"},
      {119, {}, "mt.TMTContentStartMeeting", "id: 0"},
      {120, meeting, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Reset();
    const t_wbParse_m_notify notify = XmlFrameTestNotify(c.type, c.items);
    PostNotifyContent(&notify, ev::Ev_MT_RestGetNotifyById_Rsp);
    const auto posted = Posted();
    if (c.record == nullptr) {
      EXPECT_TRUE(posted.empty());
      continue;
    }
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetNotifyById_Rsp);
    ExpectUnrouted(posted[0]);
    ASSERT_EQ(posted[0].BodyCount(), 3u);
    ExpectSameRecord(RecordFromText<mt::TRestErrorInfo>("errorid: 1000"), *posted[0].Error());
    ExpectSameRecord(RecordFromText<mt::TMTCommonConfInfo>(
                         "id: 31 receiverniid: \"recv-1\" messagetype: " + std::to_string(c.type) +
                         " companyniid: \"comp-1\" createtime: \"2024-05-06 08:00\""),
                     *posted[0].Body<mt::TMTCommonConfInfo>(1));
    EXPECT_EQ(posted[0].msg->GetBodyTypeName(2), c.record);
    const google::protobuf::Message* content = posted[0].msg->GetBody(2);
    ASSERT_NE(content, nullptr);
    std::unique_ptr<google::protobuf::Message> want(content->New());
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.text, want.get())) << c.text;
    ExpectSameRecord(*want, *content);
  }
}

// The room lists of the meeting types, read by the notification reader from
// the XML a platform sends: 102 and 103 take the room id from "roomId", 110
// from "id"; each room has both, with different values, so the wrong one
// shows.
std::string XmlFrameTestRoomsXml(int32_t type, int rooms) {
  std::string xml = "<notify><id>31</id><messgaeType>" + std::to_string(type) +
                    "</messgaeType><content><meetingId>12</meetingId><subject>Weekly</subject>";
  if (rooms >= 0) {
    xml += "<rooms>";
    for (int i = 0; i < rooms; ++i) {
      const std::string n = std::to_string(i + 1);
      xml += "<room><roomId>" + n + "0</roomId><id>" + n + "1</id><name>Room " + n + "</name><regionName>Region " +
             n + "</regionName></room>";
    }
    xml += "</rooms>";
  }
  return xml + "<organigerNiid>org-1</organigerNiid></content></notify>";
}

std::string XmlFrameTestRoomsText(int rooms, bool byRoomId) {
  std::string text = "room { roomcount: " + std::to_string(rooms < 0 ? 0 : rooms);
  for (int i = 0; i < rooms; ++i) {
    const std::string n = std::to_string(i + 1);
    text += " roominfo { id: " + n + (byRoomId ? "0" : "1") + " name: \"Room " + n + "\" regionname: \"Region " +
            n + "\" }";
  }
  return text + " }";
}

TEST_F(XmlApiFrameTest, NotifyContentRoomLists) {
  struct Case {
    int32_t type;
    int rooms;  // -1: no "rooms" element
  };
  const Case cases[] = {{102, -1}, {102, 0}, {102, 1}, {102, 3}, {103, 0}, {103, 1},
                        {103, 3},  {110, -1}, {110, 0}, {110, 1}, {110, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + ", rooms " + std::to_string(c.rooms));
    Reset();
    const std::string xml = XmlFrameTestRoomsXml(c.type, c.rooms);
    t_wbParse_m_notify* notify = nullptr;
    CParseNotify* parser = wbParseNotify(xml.data(), xml.size(), nullptr, &notify, 0, 0);
    ASSERT_NE(notify, nullptr);
    PostNotifyContent(notify, ev::Ev_MT_RestListNotifysByMax_Rsp);
    wbFreeNotify(parser);
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_RestListNotifysByMax_Rsp);
    ASSERT_EQ(posted[0].BodyCount(), 3u);
    const google::protobuf::Message* content = posted[0].msg->GetBody(2);
    ASSERT_NE(content, nullptr);
    // The create-meeting record always carries its video flag.
    const std::string common =
        std::string(R"(id: 12 subject: "Weekly" organizerniid: "org-1" )") + (c.type == 102 ? "isvideomeeting: false " : "");
    const std::string text = common + XmlFrameTestRoomsText(c.rooms, c.type != 110);
    std::unique_ptr<google::protobuf::Message> want(content->New());
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(text, want.get())) << text;
    ExpectSameRecord(*want, *content);
  }
}

// A refused start answers under the request's "_Rsp" name with 10000.
bool XmlFrameTestFillRefused(const CMtMsg&, void*, std::string& error) {
  error = "no body";
  return false;
}
bool XmlFrameTestFillOk(const CMtMsg&, void*, std::string&) { return true; }

TEST_F(XmlApiFrameTest, RefusedStartAnswersTheRequest) {
  struct Case {
    const char* name;
    uint32_t apiId;
    bool (*fill)(const CMtMsg&, void*, std::string&);
  };
  const Case cases[] = {
      {"parameters refused", 76, &XmlFrameTestFillRefused},
      {"id without a block", 69, &XmlFrameTestFillOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const TRestApiRequestRow row{ev::Ev_MT_RestGetMeetingList_Req, ERestRequestOwner::kMeeting, c.apiId, 3, c.fill,
                                 nullptr};
    CMtMsg request;
    request.SetMsgId(row.event);
    EXPECT_EQ(RestStartApiRequest(row, request), ERestStart::kRefused);
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetMeetingList_Rsp);
    ExpectUnrouted(posted[0]);
    EXPECT_EQ(posted[0].Error()->errorid(), 10000u);
    EXPECT_EQ(posted[0].Error()->apitype(), mt::emPlatformAPI);
  }
}

}  // namespace
