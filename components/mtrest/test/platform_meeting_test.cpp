// Parsers of the platform's monitor, notification, meeting and room answers,
// fed through ApiCallBack_ as 200 answers.

#include <cstring>
#include <string>
#include <vector>

#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "platform_fixture.h"
#include "rest_platform_meeting.h"
#include "structbase.pb.h"
#include "structrest.pb.h"
#include "webapi/loweibo.h"

namespace platform_meeting_test {

using platformtest::PlatformAnswerTest;
using platformtest::PostedMsg;
using platformtest::XmlDoc;

class PlatformMeetingTest : public PlatformAnswerTest {
 protected:
  // Feeds a 200 answer to a fresh context of the event; the posts.
  std::vector<PostedMsg> Answer(const std::string& event, const std::string& body) {
    const size_t before = Posted().size();
    Feed(MakeParam(event), 200, body);
    std::vector<PostedMsg> all = Posted();
    return std::vector<PostedMsg>(all.begin() + static_cast<long>(before), all.end());
  }
  static std::vector<std::string> Names(const std::vector<PostedMsg>& posted) {
    std::vector<std::string> names;
    for (const PostedMsg& p : posted) names.push_back(p.name);
    return names;
  }
  // A page: success record first, the list second, along the route.
  template <class T>
  static const T* Page(const PostedMsg& msg) {
    ExpectRouted(msg);
    EXPECT_EQ(msg.BodyCount(), 2u) << msg.name;
    const mt::TRestErrorInfo* info = msg.Error();
    EXPECT_NE(info, nullptr) << msg.name;
    if (info != nullptr) {
      EXPECT_EQ(info->errorid(), 1000u) << msg.name;
      EXPECT_FALSE(info->has_apitype()) << msg.name;
    }
    const T* page = msg.Body<T>(1);
    EXPECT_NE(page, nullptr) << msg.name;
    return page;
  }
  static void ExpectFin(const PostedMsg& msg, const char* name) {
    EXPECT_EQ(msg.name, name);
    ExpectRouted(msg);
    EXPECT_EQ(msg.BodyCount(), 0u) << msg.name;
  }
};

std::string Text(const char* tag, const std::string& value) {
  return std::string("<") + tag + ">" + value + "</" + tag + ">";
}

std::string Groups(int count) {
  std::string xml;
  for (int i = 0; i < count; ++i) xml += "<group>" + Text("groupName", "g" + std::to_string(i)) + "</group>";
  return "<result>" + xml + "</result>";
}

std::string Device(const std::string& niid) {
  return "<device>" + Text("niid", niid) + Text("name", "dev " + niid) + Text("e164", "0512" + niid) + "</device>";
}

std::string Room(int id, const std::string& extra = {}) {
  return "<room>" + Text("id", std::to_string(id)) + Text("name", "room " + std::to_string(id)) + extra + "</room>";
}

std::string Rooms(int count) {
  std::string xml;
  for (int i = 0; i < count; ++i) xml += Room(i + 1);
  return "<result><total>" + std::to_string(count) + "</total><rooms>" + xml + "</rooms></result>";
}

std::string LockRows(int count, const std::string& lock = "true") {
  std::string xml;
  for (int i = 0; i < count; ++i) {
    xml += "<roomLockResultRow>" + Text("roomId", std::to_string(i + 1)) + Text("roomName", "r" + std::to_string(i)) +
           Text("lock", lock) + "</roomLockResultRow>";
  }
  return xml;
}

// ---- Monitors -------------------------------------------------------------------------

TEST_F(PlatformMeetingTest, MonitorGroupPages) {
  struct Case {
    int groups;
    std::vector<int> pages;
  };
  const Case cases[] = {{0, {}}, {1, {1}}, {20, {20}}, {21, {20, 1}}, {41, {20, 20, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups);
    const std::vector<PostedMsg> posted = Answer(ev::Ev_MT_RestGetAllMonitors_Req, Groups(c.groups));
    std::vector<std::string> expected(c.pages.size(), ev::Ev_MT_RestGetMonitorGroups_Rsp);
    expected.push_back(ev::Ev_MT_RestGetMonitorGroups_Fin_Rsp);
    // Groups without "groupId" give no devices: one empty device page.
    expected.push_back(ev::Ev_MT_RestGetMonitorInGroup_Rsp);
    expected.push_back(ev::Ev_MT_RestGetMonitorInGroup_Fin_Rsp);
    ASSERT_EQ(Names(posted), expected);
    int next = 0;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const auto* page = Page<mt::TMTMonitorGroups>(posted[i]);
      ASSERT_NE(page, nullptr);
      ASSERT_EQ(page->monitorgroup_size(), c.pages[i]);
      for (const mt::TMTMonitorGroup& g : page->monitorgroup()) EXPECT_EQ(g.groupname(), "g" + std::to_string(next++));
    }
    ExpectFin(posted[c.pages.size()], ev::Ev_MT_RestGetMonitorGroups_Fin_Rsp);
    const auto* devices = Page<mt::TMTMonitorDevices>(posted[c.pages.size() + 1]);
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices->m_atmonitordevice_size(), 0);
    ExpectFin(posted.back(), ev::Ev_MT_RestGetMonitorInGroup_Fin_Rsp);
  }
}

TEST_F(PlatformMeetingTest, MonitorDevicesOfTwoGroupsInDocumentOrder) {
  std::string g1, g2;
  for (int i = 0; i < 6; ++i) g1 += Device("a" + std::to_string(i));
  for (int i = 0; i < 6; ++i) g2 += Device("b" + std::to_string(i));
  const std::string body = "<result>"
                           "<group><niid>N1</niid><groupId>G1</groupId><groupName>One</groupName><parentId>P</parentId>"
                           "<leaf>true</leaf>" + g1 + "</group>"
                           "<group><groupName>NoId</groupName>" + Device("x") + "</group>"
                           "<group><groupId>G2</groupId>" + g2 + "</group>"
                           "<group><groupId>G3</groupId></group>"
                           "</result>";
  const std::vector<PostedMsg> posted = Answer(ev::Ev_MT_RestGetAllMonitors_Req, body);
  ASSERT_EQ(Names(posted),
            (std::vector<std::string>{ev::Ev_MT_RestGetMonitorGroups_Rsp, ev::Ev_MT_RestGetMonitorGroups_Fin_Rsp,
                                      ev::Ev_MT_RestGetMonitorInGroup_Rsp, ev::Ev_MT_RestGetMonitorInGroup_Rsp,
                                      ev::Ev_MT_RestGetMonitorInGroup_Fin_Rsp}));
  const auto* groups = Page<mt::TMTMonitorGroups>(posted[0]);
  ASSERT_NE(groups, nullptr);
  ASSERT_EQ(groups->monitorgroup_size(), 4);  // the group without "groupId" is listed
  const mt::TMTMonitorGroup& one = groups->monitorgroup(0);
  EXPECT_EQ(one.id(), "N1");
  EXPECT_EQ(one.groupid(), "G1");
  EXPECT_EQ(one.groupname(), "One");
  EXPECT_EQ(one.parentid(), "P");
  EXPECT_EQ(one.leaf(), "true");
  EXPECT_FALSE(one.has_newgroup());
  EXPECT_EQ(groups->monitorgroup(1).groupname(), "NoId");
  EXPECT_FALSE(groups->monitorgroup(1).has_groupid());
  EXPECT_FALSE(groups->monitorgroup(1).has_id());

  const auto* first = Page<mt::TMTMonitorDevices>(posted[2]);
  const auto* second = Page<mt::TMTMonitorDevices>(posted[3]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(first->m_atmonitordevice_size(), 10);
  ASSERT_EQ(second->m_atmonitordevice_size(), 2);
  std::vector<std::string> ids, groupIds;
  for (const auto* page : {first, second}) {
    for (const mt::TMTMonitorDevice& d : page->m_atmonitordevice()) {
      ids.push_back(d.id());
      groupIds.push_back(d.groupid());
    }
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4", "a5", "b0", "b1", "b2", "b3", "b4", "b5"}));
  EXPECT_EQ(groupIds, (std::vector<std::string>{"G1", "G1", "G1", "G1", "G1", "G1", "G2", "G2", "G2", "G2", "G2",
                                                "G2"}));
  const mt::TMTMonitorDevice& d = first->m_atmonitordevice(0);
  EXPECT_EQ(d.name(), "dev a0");
  EXPECT_EQ(d.e164(), "0512a0");
  EXPECT_TRUE(d.has_deviceguid());  // every device field is set
  EXPECT_EQ(d.deviceguid(), "");
  ExpectFin(posted.back(), ev::Ev_MT_RestGetMonitorInGroup_Fin_Rsp);
}

TEST_F(PlatformMeetingTest, MonitorDeviceWithoutE164AndExactPages) {
  std::string devices = "<device><niid>d0</niid><deviceGuid>guid</deviceGuid><deviceType>HD</deviceType>"
                        "<description>desc</description><note>n</note></device>";
  for (int i = 1; i < 10; ++i) devices += Device("d" + std::to_string(i));
  const std::vector<PostedMsg> posted =
      Answer(ev::Ev_MT_RestGetAllMonitors_Req, "<result><group><groupId>G</groupId>" + devices + "</group></result>");
  // 10 devices: one full page, the remainder (empty) posted too.
  ASSERT_EQ(Names(posted),
            (std::vector<std::string>{ev::Ev_MT_RestGetMonitorGroups_Rsp, ev::Ev_MT_RestGetMonitorGroups_Fin_Rsp,
                                      ev::Ev_MT_RestGetMonitorInGroup_Rsp, ev::Ev_MT_RestGetMonitorInGroup_Rsp,
                                      ev::Ev_MT_RestGetMonitorInGroup_Fin_Rsp}));
  const auto* full = Page<mt::TMTMonitorDevices>(posted[2]);
  ASSERT_NE(full, nullptr);
  ASSERT_EQ(full->m_atmonitordevice_size(), 10);
  const mt::TMTMonitorDevice& d = full->m_atmonitordevice(0);
  EXPECT_TRUE(d.has_e164());
  EXPECT_EQ(d.e164(), "");
  EXPECT_TRUE(d.has_name());
  EXPECT_EQ(d.name(), "");
  EXPECT_EQ(d.groupid(), "G");
  EXPECT_EQ(d.deviceguid(), "guid");
  EXPECT_EQ(d.devicetype(), "HD");
  EXPECT_EQ(d.description(), "desc");
  EXPECT_EQ(d.note(), "n");
  const auto* empty = Page<mt::TMTMonitorDevices>(posted[3]);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->m_atmonitordevice_size(), 0);
}

// Texts are copied whole: a page of groups or of devices too large for one
// message is replaced by its error answer (10000) on the route, and the walk
// goes on with the next page.
TEST_F(PlatformMeetingTest, MonitorPageTooLargeForOneMessage) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "platform_meeting_large.log");
  ASSERT_TRUE(errors.started());
  mtLogRegModule(kRestModule, "rest", 0);
  {
    SCOPED_TRACE("devices");
    std::string devices;
    for (int i = 0; i < 11; ++i) {
      devices += "<device>" + Text("niid", "d" + std::to_string(i)) + Text("description", std::string(7000, 'x')) +
                 "</device>";
    }
    const std::vector<PostedMsg> posted = Answer(ev::Ev_MT_RestGetAllMonitors_Req,
                                                 "<result><group><groupId>G</groupId>" + devices + "</group></result>");
    ASSERT_EQ(Names(posted),
              (std::vector<std::string>{ev::Ev_MT_RestGetMonitorGroups_Rsp, ev::Ev_MT_RestGetMonitorGroups_Fin_Rsp,
                                        ev::Ev_MT_RestGetMonitorInGroup_Rsp, ev::Ev_MT_RestGetMonitorInGroup_Rsp,
                                        ev::Ev_MT_RestGetMonitorInGroup_Fin_Rsp}));
    ExpectRouted(posted[2]);
    ASSERT_EQ(posted[2].BodyCount(), 1u);
    EXPECT_EQ(posted[2].Error()->errorid(), 10000u);
    const auto* rest = Page<mt::TMTMonitorDevices>(posted[3]);
    ASSERT_NE(rest, nullptr);
    ASSERT_EQ(rest->m_atmonitordevice_size(), 1);
    EXPECT_EQ(rest->m_atmonitordevice(0).description().size(), 7000u);
  }
  EXPECT_EQ(errors.Text(),
            std::string("MDL_REST [PostToDispatch] msg encode failed, msg=") + ev::Ev_MT_RestGetMonitorInGroup_Rsp +
                " \n");
  {
    SCOPED_TRACE("groups");
    // A full page of 20 groups with names of 4000 characters, then one more
    // group holding a device.
    std::string groups;
    for (int i = 0; i < 20; ++i) groups += "<group>" + Text("groupName", std::string(4000, 'g')) + "</group>";
    groups += "<group>" + Text("groupId", "G21") + Text("groupName", "last") + Device("d1") + "</group>";
    const std::vector<PostedMsg> posted = Answer(ev::Ev_MT_RestGetAllMonitors_Req, "<result>" + groups + "</result>");
    ASSERT_EQ(Names(posted),
              (std::vector<std::string>{ev::Ev_MT_RestGetMonitorGroups_Rsp, ev::Ev_MT_RestGetMonitorGroups_Rsp,
                                        ev::Ev_MT_RestGetMonitorGroups_Fin_Rsp, ev::Ev_MT_RestGetMonitorInGroup_Rsp,
                                        ev::Ev_MT_RestGetMonitorInGroup_Fin_Rsp}));
    ExpectRouted(posted[0]);
    ASSERT_EQ(posted[0].BodyCount(), 1u);
    EXPECT_EQ(posted[0].Error()->errorid(), 10000u);
    const auto* last = Page<mt::TMTMonitorGroups>(posted[1]);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->monitorgroup_size(), 1);
    EXPECT_EQ(last->monitorgroup(0).groupname(), "last");
    ExpectFin(posted[2], ev::Ev_MT_RestGetMonitorGroups_Fin_Rsp);
    const auto* devices = Page<mt::TMTMonitorDevices>(posted[3]);
    ASSERT_NE(devices, nullptr);
    ASSERT_EQ(devices->m_atmonitordevice_size(), 1);
    EXPECT_EQ(devices->m_atmonitordevice(0).groupid(), "G21");
    EXPECT_EQ(devices->m_atmonitordevice(0).id(), "d1");
    ExpectFin(posted[4], ev::Ev_MT_RestGetMonitorInGroup_Fin_Rsp);
  }
  EXPECT_EQ(errors.Text(),
            std::string("MDL_REST [PostToDispatch] msg encode failed, msg=") + ev::Ev_MT_RestGetMonitorInGroup_Rsp +
                " \nMDL_REST [PostToDispatch] msg encode failed, msg=" + ev::Ev_MT_RestGetMonitorGroups_Rsp + " \n");
}

// ---- Notification counts -------------------------------------------------------------------

TEST_F(PlatformMeetingTest, NotificationTypes) {
  struct Case {
    const char* text;
    mt::EmRestNotifyType type;
  };
  const Case cases[] = {
      {"NEW_FAN", mt::emNewFan},           {"NEW_FEED", mt::emNewFeed},     {"NEW_REMINDME", mt::emNewRemindMe},
      {"NEW_REPLY", mt::emNewReply},       {"GROUP_INVITE", mt::emGroupInvite}, {"NEW_LIKE", mt::emNewLike},
      {"NEW_PRIVATEMSG", mt::emNewPrivateMsg}, {"new_fan", mt::emUnknownType}, {"New_Fan", mt::emUnknownType},
      {"NEW_FANS", mt::emUnknownType},     {"MEETING", mt::emUnknownType},  {"", mt::emUnknownType},
  };
  std::string body = "<notifys>";
  for (size_t i = 0; i < std::size(cases); ++i) {
    body += "<notify>" + Text("amount", std::to_string(i + 1)) + Text("messageType", cases[i].text) + "</notify>";
  }
  body += "</notifys>";
  const std::vector<PostedMsg> posted = Answer(ev::Ev_MT_RestAppGetAllNotify_Req, body);
  ASSERT_EQ(Names(posted), std::vector<std::string>{ev::Ev_MT_RestAppGetAllNotify_Rsp});
  const auto* list = Page<mt::TAppGetAllNotifysAckList>(posted[0]);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->notify_list_size(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(list->notify_list(static_cast<int>(i)).notify_cnt(), i + 1);
    EXPECT_TRUE(list->notify_list(static_cast<int>(i)).has_notify_type());
    EXPECT_EQ(list->notify_list(static_cast<int>(i)).notify_type(), cases[i].type);
  }
}

TEST_F(PlatformMeetingTest, NotificationCountsWithoutEntries) {
  const std::vector<PostedMsg> posted = Answer(ev::Ev_MT_RestAppGetAllNotify_Req, "<notifys/>");
  ASSERT_EQ(Names(posted), std::vector<std::string>{ev::Ev_MT_RestAppGetAllNotify_Rsp});
  const auto* list = Page<mt::TAppGetAllNotifysAckList>(posted[0]);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->notify_list_size(), 0);
}

// A body the client cannot make a record of (the frame sends none such, the
// parser answers it all the same): the failure record alone.
TEST_F(PlatformMeetingTest, NotificationCountsWithoutRecord) {
  TRestRouteEntry route[kRestRouteEntries] = {};
  std::strcpy(route[0], "sess7");
  std::strcpy(route[1], "hopB");
  std::strcpy(route[2], "hopA");
  const std::string body = "not xml";
  OnAppGetAllNotifyRsp(body.data(), static_cast<uint32_t>(body.size()), route, 3);
  const std::vector<PostedMsg> posted = Posted();
  ASSERT_EQ(Names(posted), std::vector<std::string>{ev::Ev_MT_RestAppGetAllNotify_Rsp});
  ExpectRouted(posted[0]);
  ASSERT_EQ(posted[0].BodyCount(), 1u);
  ASSERT_NE(posted[0].Error(), nullptr);
  EXPECT_EQ(posted[0].Error()->errorid(), 10000u);
  EXPECT_EQ(posted[0].Error()->apitype(), mt::emAppAPI);
}

// ---- Confirmations, feedback, meeting ids ---------------------------------------------------

TEST_F(PlatformMeetingTest, ConfirmationsAnswerSuccessWhateverTheBody) {
  const char* const rows[][2] = {
      {ev::Ev_MT_RestAppClearNotify_Req, ev::Ev_MT_RestAppClearNotify_Rsp},
      {ev::Ev_MT_RestAppClearAllMeetingNotify_Req, ev::Ev_MT_RestAppClearAllMeetingNotify_Rsp},
      {ev::Ev_MT_RestMeetingUnlock_Req, ev::Ev_MT_RestMeetingUnlock_Rsp},
  };
  for (const auto& row : rows) {
    for (const char* body : {"<result><success>false</success></result>", "<x/>"}) {
      SCOPED_TRACE(std::string(row[0]) + body);
      const std::vector<PostedMsg> posted = Answer(row[0], body);
      ASSERT_EQ(Names(posted), std::vector<std::string>{row[1]});
      ExpectRouted(posted[0]);
      ASSERT_EQ(posted[0].BodyCount(), 1u);
      EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
    }
  }
}

TEST_F(PlatformMeetingTest, RegularFeedback) {
  struct Case {
    const char* xml;
    bool hasId;
    uint32_t id;
    bool hasAccept;
    bool accept;
    bool hasJoin;
    uint32_t join;
  };
  const Case cases[] = {
      {"<regularId>17</regularId><accept>2</accept><joinType>3</joinType>", true, 17, true, true, true, 3},
      {"<regularId>17</regularId><accept>2</accept>", true, 17, true, true, false, 0},
      {"<accept>0</accept>", false, 0, true, false, false, 0},
      {"<regularId>x9</regularId><accept>yes</accept>", true, 0, true, false, false, 0},  // no number: 0
      {"<regularId>-3</regularId>", true, 0, false, false, false, 0},  // no sign in rule U
      {"<regularId>4294967297</regularId>", true, 1, false, false, false, 0},  // cut to 32 bits
      {"<regularId></regularId><joinType/>", false, 0, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    const std::vector<PostedMsg> posted =
        Answer(ev::Ev_MT_RestMeetingRegularFeed_Req, std::string("<result>") + c.xml + "</result>");
    ASSERT_EQ(Names(posted), std::vector<std::string>{ev::Ev_MT_RestMeetingRegularFeed_Rsp});
    const auto* ack = Page<mt::TRegularFeedAck>(posted[0]);
    ASSERT_NE(ack, nullptr);
    EXPECT_EQ(ack->has_regularid(), c.hasId);
    EXPECT_EQ(ack->regularid(), c.id);
    EXPECT_EQ(ack->has_accept(), c.hasAccept);
    EXPECT_EQ(ack->accept(), c.accept);
    EXPECT_EQ(ack->has_jointype(), c.hasJoin);
    EXPECT_EQ(ack->jointype(), c.join);
  }
}

TEST_F(PlatformMeetingTest, MeetingIdAnswers) {
  const char* const rows[][2] = {
      {ev::Ev_MT_RestAddMeeting_Req, ev::Ev_MT_RestAddMeeting_Rsp},
      {ev::Ev_MT_RestModifyMeeting_Req, ev::Ev_MT_RestModifyMeeting_Rsp},
      {ev::Ev_MT_RestStartMeetingNow_Req, ev::Ev_MT_RestStartMeetingNow_Rsp},
  };
  struct Case {
    const char* xml;
    bool ok;
    uint32_t id;
  };
  const Case cases[] = {
      {"<meetingId>123</meetingId>", true, 123},
      {"<meetingId> -1</meetingId>", true, 4294967295u},
      {"<meetingId>12ab</meetingId>", true, 12},
      {"<meetingId>abc</meetingId>", true, 0},
      {"<meetingId></meetingId>", false, 0},
      {"<other>5</other>", false, 0},
  };
  for (const auto& row : rows) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(row[0]) + " " + c.xml);
      const std::vector<PostedMsg> posted = Answer(row[0], std::string("<result>") + c.xml + "</result>");
      ASSERT_EQ(Names(posted), std::vector<std::string>{row[1]});
      ExpectRouted(posted[0]);
      const mt::TRestErrorInfo* info = posted[0].Error();
      ASSERT_NE(info, nullptr);
      if (c.ok) {
        ASSERT_EQ(posted[0].BodyCount(), 2u);
        EXPECT_EQ(info->errorid(), 1000u);
        ASSERT_NE(posted[0].Body<mt::TU32>(1), nullptr);
        EXPECT_EQ(posted[0].Body<mt::TU32>(1)->value(), c.id);
      } else {
        ASSERT_EQ(posted[0].BodyCount(), 1u);
        EXPECT_EQ(info->errorid(), 65535u);
        EXPECT_EQ(info->apitype(), mt::emPlatformAPI);
      }
    }
  }
}

// ---- Free rooms, regions, lock results -------------------------------------------------------------

TEST_F(PlatformMeetingTest, FreeRoomFields) {
  const std::string body =
      "<result><total>99</total><rooms>" +
      Room(7, Text("regionName", "East") + Text("startTime", "09:00") + Text("endTime", "10:00") +
                  Text("peopleAdmit", "12") + Text("deviceIds", "1,3,40") + Text("regionId", "4")) +
      "<room/></rooms></result>";
  const std::vector<PostedMsg> posted = Answer(ev::Ev_MT_RestQueryFreeRooms_Req, body);
  ASSERT_EQ(Names(posted),
            (std::vector<std::string>{ev::Ev_MT_RestQueryFreeRooms_Rsp, ev::Ev_MT_RestQueryFreeRooms_Fin_Rsp}));
  const auto* rooms = Page<mt::TMTRooms>(posted[0]);
  ASSERT_NE(rooms, nullptr);
  EXPECT_EQ(rooms->count(), 2u);
  ASSERT_EQ(rooms->items_size(), 2);
  const mt::TMTRoom& r = rooms->items(0);
  EXPECT_EQ(r.id(), 7u);
  EXPECT_EQ(r.name(), "room 7");
  EXPECT_EQ(r.regionname(), "East");
  EXPECT_EQ(r.starttime(), "09:00");
  EXPECT_EQ(r.endtime(), "10:00");
  EXPECT_EQ(r.peopleadmit(), 12u);
  EXPECT_EQ(r.devicemask(), 5u);
  EXPECT_FALSE(r.has_regionid());
  EXPECT_EQ(rooms->items(1).id(), 0u);
  EXPECT_EQ(rooms->items(1).name(), "");
  ExpectFin(posted[1], ev::Ev_MT_RestQueryFreeRooms_Fin_Rsp);
}

TEST_F(PlatformMeetingTest, FreeRoomPages) {
  struct Case {
    int rooms;
    std::vector<uint32_t> pages;
  };
  // 1030 rooms: far more than one record array of old held, every one posted.
  std::vector<uint32_t> longList(51, 20);
  longList.push_back(10);
  const Case cases[] = {{0, {}}, {1, {1}}, {20, {20}}, {21, {20, 1}}, {45, {20, 20, 5}}, {1030, longList}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rooms);
    const std::vector<PostedMsg> posted = Answer(ev::Ev_MT_RestQueryFreeRooms_Req, Rooms(c.rooms));
    std::vector<std::string> expected(c.pages.size(), ev::Ev_MT_RestQueryFreeRooms_Rsp);
    expected.push_back(ev::Ev_MT_RestQueryFreeRooms_Fin_Rsp);
    ASSERT_EQ(Names(posted), expected);
    uint32_t next = 1;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const auto* page = Page<mt::TMTRooms>(posted[i]);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->count(), c.pages[i]);
      ASSERT_EQ(page->items_size(), static_cast<int>(c.pages[i]));
      for (const mt::TMTRoom& r : page->items()) EXPECT_EQ(r.id(), next++);
    }
    ExpectFin(posted.back(), ev::Ev_MT_RestQueryFreeRooms_Fin_Rsp);
  }
}

// A page of 20 rooms with every text at its width still goes out whole.
TEST_F(PlatformMeetingTest, FreeRoomPageOfLongTextsFits) {
  std::string rooms;
  for (int i = 0; i < 20; ++i) {
    rooms += Room(i, Text("regionName", std::string(80, 'r')) + Text("startTime", std::string(40, 's')) +
                         Text("endTime", std::string(40, 'e')));
  }
  std::string body = "<result><rooms>" + rooms + "</rooms></result>";
  // Names of 300 characters, cut to 265.
  for (size_t at = 0; (at = body.find("<name>", at)) != std::string::npos; at += 6) body.insert(at + 6, 300, 'n');
  const std::vector<PostedMsg> posted = Answer(ev::Ev_MT_RestQueryFreeRooms_Req, body);
  ASSERT_EQ(Names(posted),
            (std::vector<std::string>{ev::Ev_MT_RestQueryFreeRooms_Rsp, ev::Ev_MT_RestQueryFreeRooms_Fin_Rsp}));
  const auto* page = Page<mt::TMTRooms>(posted[0]);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->items_size(), 20);
  EXPECT_EQ(page->items(0).name().size(), 265u);
  EXPECT_EQ(page->items(0).regionname().size(), 59u);
  EXPECT_EQ(page->items(0).starttime().size(), 29u);
  EXPECT_EQ(page->items(0).endtime().size(), 29u);
}

TEST_F(PlatformMeetingTest, RegionPagesKeepTheCompany) {
  struct Case {
    int regions;
    std::vector<uint32_t> pages;
  };
  const Case cases[] = {{0, {}}, {20, {20}}, {21, {20, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.regions);
    std::string xml;
    for (int i = 0; i < c.regions; ++i) {
      xml += "<region>" + Text("id", std::to_string(i + 1)) + Text("name", "reg" + std::to_string(i)) + "</region>";
    }
    const std::vector<PostedMsg> posted =
        Answer(ev::Ev_MT_RestQueryMeetingRegions_Req,
               "<result><companyNiid>C-1</companyNiid><regions>" + xml + "</regions></result>");
    std::vector<std::string> expected(c.pages.size(), ev::Ev_MT_RestQueryMeetingRegions_Rsp);
    expected.push_back(ev::Ev_MT_RestQueryMeetingRegions_Fin_Rsp);
    ASSERT_EQ(Names(posted), expected);
    uint32_t next = 1;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const auto* page = Page<mt::TMTRegions>(posted[i]);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->count(), c.pages[i]);
      EXPECT_EQ(page->companyid(), "C-1");
      ASSERT_EQ(page->items_size(), static_cast<int>(c.pages[i]));
      for (const mt::TMTRegion& r : page->items()) {
        EXPECT_EQ(r.name(), "reg" + std::to_string(next - 1));
        EXPECT_EQ(r.id(), next++);
      }
    }
    ExpectFin(posted.back(), ev::Ev_MT_RestQueryMeetingRegions_Fin_Rsp);
  }
}

TEST_F(PlatformMeetingTest, LockPagesKeepTheRootValues) {
  struct Case {
    int rows;
    std::vector<uint32_t> pages;
  };
  const Case cases[] = {{0, {}}, {1, {1}}, {20, {20}}, {25, {20, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    const std::vector<PostedMsg> posted =
        Answer(ev::Ev_MT_RestLockMeetingRooms_Req,
               "<result><success>true</success><meetingFormKey>FK9</meetingFormKey><startTime>s</startTime>"
               "<endTime>e</endTime><lockdetail>" + LockRows(c.rows) + "</lockdetail></result>");
    std::vector<std::string> expected(c.pages.size(), ev::Ev_MT_RestLockMeetingRooms_Rsp);
    expected.push_back(ev::Ev_MT_RestLockMeetingRooms_Fin_Rsp);
    ASSERT_EQ(Names(posted), expected);  // without rows: only the _Fin_Rsp
    uint32_t next = 1;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const auto* page = Page<mt::TMTRoomLockResultItems>(posted[i]);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->count(), c.pages[i]);
      EXPECT_EQ(page->success(), 1u);
      EXPECT_EQ(page->meetingformkey(), "FK9");
      EXPECT_EQ(page->starttime(), "s");
      EXPECT_EQ(page->endtime(), "e");
      ASSERT_EQ(page->items_size(), static_cast<int>(c.pages[i]));
      for (const mt::TMTRoomLockResultItem& item : page->items()) {
        EXPECT_EQ(item.name(), "r" + std::to_string(next - 1));
        EXPECT_EQ(item.result(), 1u);
        EXPECT_EQ(item.id(), next++);
      }
    }
    ExpectFin(posted.back(), ev::Ev_MT_RestLockMeetingRooms_Fin_Rsp);
  }
}

// The room device masks and the lock flags as the answers deliver them.
TEST_F(PlatformMeetingTest, RoomDeviceMasksAndLockFlags) {
  struct MaskCase {
    const char* deviceIds;
    uint32_t mask;
  };
  const MaskCase masks[] = {
      {"1,3,40", 5u}, {"1", 1u},  {"32", 0x80000000u}, {"33", 0u},      {"257", 0u},    {"0", 0u},
      {"-1", 0u},     {"", 0u},   {"2, 2,4", 0xAu},    {"31,32", 0xC0000000u},
  };
  for (const MaskCase& c : masks) {
    SCOPED_TRACE(c.deviceIds);
    const std::vector<PostedMsg> posted =
        Answer(ev::Ev_MT_RestQueryFreeRooms_Req,
               "<result><rooms>" + Room(1, Text("deviceIds", c.deviceIds)) + "</rooms></result>");
    ASSERT_EQ(posted.size(), 2u);
    const auto* page = Page<mt::TMTRooms>(posted[0]);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->items_size(), 1);
    EXPECT_TRUE(page->items(0).has_devicemask());
    EXPECT_EQ(page->items(0).devicemask(), c.mask);
  }
  struct LockCase {
    const char* text;
    uint32_t flag;
  };
  const LockCase locks[] = {{"true", 1u}, {"TRUE", 1u}, {"True", 1u}, {"false", 0u}, {"1", 0u}, {"yes", 0u}, {"", 0u}};
  for (const LockCase& c : locks) {
    SCOPED_TRACE(c.text);
    const std::vector<PostedMsg> posted =
        Answer(ev::Ev_MT_RestLockMeetingRooms_Req, std::string("<result><success>") + c.text +
                                                       "</success><lockdetail>" + LockRows(1, c.text) +
                                                       "</lockdetail></result>");
    ASSERT_EQ(posted.size(), 2u);
    const auto* page = Page<mt::TMTRoomLockResultItems>(posted[0]);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->success(), c.flag);
    ASSERT_EQ(page->items_size(), 1);
    EXPECT_EQ(page->items(0).result(), c.flag);
  }
}

TEST_F(PlatformMeetingTest, RoomAnswersLogTheirSuccess) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "platform_meeting.log", {{kRestModule, "rest"}});
  Answer(ev::Ev_MT_RestQueryFreeRooms_Req, Rooms(1));
  Answer(ev::Ev_MT_RestQueryMeetingRegions_Req, "<result/>");
  Answer(ev::Ev_MT_RestLockMeetingRooms_Req, "<result/>");
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find(" query free rooms successful. \n"), std::string::npos) << text;
  EXPECT_NE(text.find(" query meeting regions successful. \n"), std::string::npos) << text;
  EXPECT_NE(text.find("batch lock rooms successfully.\n"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

// ---- Reading rules U and A -------------------------------------------------------------------------

TEST_F(PlatformMeetingTest, ReadingRulesUAndA) {
  XmlDoc doc("<r><a>  42x</a><b>-5</b><c></c><d>99999999999</d><e>+7</e></r>");
  ASSERT_NE(doc.root, nullptr);
  uint32_t value = 77;
  EXPECT_TRUE(RestXmlU(doc.root, "a", value));
  EXPECT_EQ(value, 42u);
  EXPECT_TRUE(RestXmlU(doc.root, "b", value));
  EXPECT_EQ(value, 0u);
  value = 77;
  EXPECT_FALSE(RestXmlU(doc.root, "c", value));
  EXPECT_FALSE(RestXmlU(doc.root, "missing", value));
  EXPECT_EQ(value, 77u);
  EXPECT_TRUE(RestXmlU(doc.root, "e", value));
  EXPECT_EQ(value, 0u);
  // 99999999999 cut to its low 32 bits.
  EXPECT_TRUE(RestXmlU(doc.root, "d", value));
  EXPECT_EQ(value, 1215752191u);
  EXPECT_EQ(RestXmlA("99999999999"), 1215752191u);
  EXPECT_EQ(RestXmlA("  -5"), static_cast<uint32_t>(-5));
  EXPECT_EQ(RestXmlA("+7z"), 7u);
  EXPECT_EQ(RestXmlA("x"), 0u);
  EXPECT_EQ(RestXmlA(nullptr), 0u);
  EXPECT_EQ(RestXmlA("4294967297"), 1u);
}

}  // namespace platform_meeting_test
