// The older XML family's meeting, room, template, notification, lock and
// regular-meeting requests through the REST service against the fake
// web-API: each bus request reaches its resource once with its query keys,
// and its answers (without route, to every subscriber) come in order.

#include <gtest/gtest.h>

#include <google/protobuf/message.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "road_fixture.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace {

using mtbustest::Expectation;
using roadtest::RoadTest;
namespace e = ev;

using XmlRoadBody = std::function<std::shared_ptr<google::protobuf::Message>()>;

std::shared_ptr<google::protobuf::Message> XmlRoadU32(uint32_t value) {
  auto m = std::make_shared<mt::TU32>();
  m->set_value(value);
  return m;
}

struct XmlRoadRow {
  const char* name;
  const char* request;
  XmlRoadBody body;
  const char* route;  // of routes/xmlapi_meeting.json
  const char* path;
  std::vector<std::string> query;  // "key=value" fields the query holds
  std::vector<std::string> answers;
};

std::vector<XmlRoadRow> XmlRoadRows() {
  return {
      {"BookingInfo", e::Ev_MT_RestGetBookingInfo_Req,
       [] {
         auto m = std::make_shared<mt::TMTBookingInfo>();
         m->set_meetingroomid(3);
         m->set_startday("2024-05-01");
         m->set_endday("2024-05-02");
         m->set_start(0);
         m->set_count(20);
         m->set_order(1);
         return m;
       },
       "booking_info", "/meetingapi/meeting/listByRoom",
       {"startTime=2024-05-01", "endTime=2024-05-02", "count=20", "start=0", "order=1", "meetingRoomId=3"},
       {e::Ev_MT_RestGetBookingShortRoom_Ntf, e::Ev_MT_RestGetBookingRoomId_Ntf,
        e::Ev_MT_RestGetBookingShortMeeting_Ntf, e::Ev_MT_RestGetBookingInfo_Fin_Ntf}},
      {"MeetingsOfPerson", e::Ev_MT_RestGetMeetingListOfPerson_Req,
       [] {
         auto m = std::make_shared<mt::TMTMeetingListOfPerson>();
         m->set_niid("p-niid");
         m->set_startday("2024-05-01");
         m->set_endday("2024-05-02");
         m->set_count(10);
         return m;
       },
       "meetings_of_person", "/meetingapi/meeting/listByUser", {"niId=p-niid", "count=10", "startTime=2024-05-01"},
       {e::Ev_MT_RestGetPersonShortRoom_Ntf, e::Ev_MT_RestGetPersonRoomId_Ntf, e::Ev_MT_RestGetPersonShortMeeting_Ntf,
        e::Ev_MT_RestGetMeetingListOfPerson_Fin_Ntf}},
      {"DeleteMeeting", e::Ev_MT_DeleteMeeting_Req, [] { return XmlRoadU32(11); }, "delete_meeting",
       "/meetingapi/meeting/delete", {"meetingId=11"}, {e::Ev_MT_DeleteMeeting_Rsp}},
      {"StartMeeting", e::Ev_MT_RestStartMeeting_Req, [] { return XmlRoadU32(11); }, "start_meeting",
       "/meetingapi/meeting/start", {"meetingId=11"}, {e::Ev_MT_RestStartMeeting_Rsp}},
      {"EndMeeting", e::Ev_MT_RestEndMeeting_Req, [] { return XmlRoadU32(11); }, "end_meeting",
       "/meetingapi/meeting/end", {"meetingId=11"}, {e::Ev_MT_RestEndMeeting_Rsp}},
      {"Feedback", e::Ev_MT_RestMeetingFeed_Req,
       [] {
         auto m = std::make_shared<mt::TMTMeetingFeed>();
         m->set_meetingid(11);
         m->set_accept(1);
         m->set_jointype(2);
         m->set_participateno("0512003");
         m->set_reasonid(4);
         return m;
       },
       "feedback", "/meetingapi/meeting/feedback",
       {"meetingId=11", "accept=1", "joinType=2", "participateNO=0512003", "reasonId=4"},
       {e::Ev_MT_RestMeetingFeed_Rsp}},
      {"RecommendedRoom", e::Ev_MT_RestGetRecommendedVirtualRoom_Req,
       [] {
         auto m = std::make_shared<mt::TMTRecommendedVirtualRoom>();
         m->set_starttime("09:00");
         m->set_endtime("10:00");
         return m;
       },
       "recommended_room", "/meetingapi/room/getRecommendedVRoom", {"startTime=09%3A00", "endTime=10%3A00"},
       {e::Ev_MT_RestGetRecommendedVirtualRoom_Rsp}},
      {"NormalRooms", e::Ev_MT_RestGetNormalRooms_Req,
       [] {
         auto m = std::make_shared<mt::TMTNormalRooms>();
         m->set_start(0);
         m->set_count(2);
         m->set_order(1);
         return m;
       },
       "normal_rooms", "/meetingapi/room/listNormal", {"start=0", "count=2", "order=1"},
       {e::Ev_MT_RestGetNormalRoomsIndex_Ntf, e::Ev_MT_RestGetNormalRooms_Rsp, e::Ev_MT_RestGetNormalRooms_Fin_Ntf}},
      {"RoomInfo", e::Ev_MT_RestGetRoomInfo_Req, [] { return XmlRoadU32(12); }, "room_info",
       "/meetingapi/room/getById", {"meetingRoomId=12"}, {e::Ev_MT_RestGetRoomInfo_Rsp}},
      {"RoomsByName", e::Ev_MT_RestGetRoomListByName_Req,
       [] {
         auto m = std::make_shared<mt::TMTRoomListByName>();
         m->set_count(30);
         m->set_name("Room");
         return m;
       },
       "rooms_by_name", "/meetingapi/room/searchByName", {"meetingRoomName=Room", "count=30"},
       {e::Ev_MT_RestGetRoomListByName_Rsp, e::Ev_MT_RestGetRoomListByName_Rsp,
        e::Ev_MT_RestGetRoomListByName_Fin_Ntf}},
      {"QueryRooms", e::Ev_MT_RestQueryRooms_Req,
       [] {
         auto m = std::make_shared<mt::TMTQueryRooms>();
         m->set_peopleadmit(8);
         m->set_deviceidmask(5);
         return m;
       },
       "query_rooms", "/meetingapi/room/advanceSearch", {"peopleAdmit=8", "deviceIds=1%2C3"},
       {e::Ev_MT_RestQueryRooms_Rsp, e::Ev_MT_RestQueryRooms_Fin_Ntf}},
      {"TemplateList", e::Ev_MT_RestGetTemplateList_Req,
       [] {
         auto m = std::make_shared<mt::TMTNormalRooms>();
         m->set_count(20);
         return m;
       },
       "template_list", "/meetingapi/template/list", {"count=20"},
       {e::Ev_MT_RestGetTemplateList_Rsp, e::Ev_MT_RestGetTemplateList_Fin_Ntf}},
      {"TemplateInfo", e::Ev_MT_RestGetTemplateInfo_Req,
       [] {
         auto m = std::make_shared<mt::TString>();
         m->set_value("tpl-1");
         return m;
       },
       "template_info", "/meetingapi/template/getTemplateById", {"id=tpl-1"},
       {e::Ev_MT_RestGetTemplateInfo_Rsp, e::Ev_MT_RestGetTemplateInfo_Fin_Ntf}},
      {"CreateNotify", e::Ev_MT_RestCreateMeetingNotify_Req,
       [] {
         auto m = std::make_shared<mt::TMTCreateMeetingNotify>();
         m->set_id(11);
         m->set_notifymask(3);
         m->set_titletype(1);
         return m;
       },
       "create_notify", "/meetingapi/notify/add", {"meetingId=11", "noticeTypes=1%2C2", "titleType=1"},
       {e::Ev_MT_RestCreateMeetingNotify_Rsp}},
      {"Deadline", e::Ev_MT_RestGetMeetingDeadLine_Req, nullptr, "deadline", "/meetingapi/meeting/getDeadLine", {},
       {e::Ev_MT_RestGetMeetingDeadLine_Rsp}},
      {"LockRoom", e::Ev_MT_RestLockRoom_Req,
       [] {
         auto m = std::make_shared<mt::TMTLockRoom>();
         m->set_roomid(4);
         m->set_starttime("09:00");
         m->set_endtime("10:00");
         return m;
       },
       "lock_room", "/meetingapi/room/lockForOne", {"meetingRoomId=4", "startTime=09%3A00"},
       {e::Ev_MT_RestLockRoom_Rsp}},
      {"NotifysByMax", e::Ev_MT_RestListNotifysByMax_Req,
       [] {
         auto m = std::make_shared<mt::TListNotifyByMax>();
         m->set_id(300);
         m->set_messagetype(104);
         return m;
       },
       "notifys_by_max", "/meetingapi/notify/listNotifyByMax", {"notifyId=300", "messageType=104"},
       {e::Ev_MT_RestListNotifysByMax_Rsp, e::Ev_MT_RestListNotifysByMax_Rsp}},
      {"DeleteBookedRoom", e::Ev_MT_DeleteBookedRoom_Req, [] { return XmlRoadU32(11); }, "delete_booked_room",
       "/meetingapi/room/deleteBookedMeetingRoom", {"meetingId=11"}, {e::Ev_MT_DeleteBookedRoom_Rsp}},
      {"LockByFormKey", e::Ev_MT_IfExistLockByFormkey_Req,
       [] {
         auto m = std::make_shared<mt::TIfExistLockByFormkey>();
         m->set_formkey("FK12ab");
         return m;
       },
       "lock_by_form_key", "/meetingapi/room/isExistLockByFormKey", {"meetingFormKey=FK12ab"},
       {e::Ev_MT_IfExistLockByFormkey_Rsp}},
      {"Regular", e::Ev_MT_RestGetRegular_Req, [] { return XmlRoadU32(77); }, "regular",
       "/meetingapi/regularMeeting/getById", {"id=77"}, {e::Ev_MT_RestGetRegular_Rsp}},
  };
}

class XmlRoadMeeting : public RoadTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(XmlRoadMeeting, RequestAndItsAnswers) {
  {
    const std::vector<XmlRoadRow> rows = XmlRoadRows();
    ASSERT_LT(GetParam(), rows.size());
    const XmlRoadRow& row = rows[GetParam()];
    SCOPED_TRACE(row.name);
    mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "road_xmlapi_meeting.log");
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn({}));
    ASSERT_TRUE(Fake().LoadRoutes("xmlapi_meeting", {row.route}));
    for (const std::string& name : row.answers) peer_.Subscribe({name});
    bus_->RunUntilIdle();
    const std::shared_ptr<google::protobuf::Message> body = row.body ? row.body() : nullptr;
    Send(row.request, body.get());
    const std::string& last = row.answers.back();
    size_t times = 0;
    for (const std::string& name : row.answers) times += name == last ? 1 : 0;
    const std::vector<Expectation> answers = AnswersUntil(last, std::chrono::milliseconds(30000), times);
    ASSERT_EQ(roadtest::RoadNames(answers), row.answers);
    for (const Expectation& a : answers) {
      // No route: the answers go to every subscriber.
      EXPECT_TRUE(a.Msg().GetReqPath().empty()) << a.Msg().GetMsgId();
      if (a.Msg().GetMsgId().ends_with("_Rsp")) {
        EXPECT_EQ(roadtest::RoadErrorId(a), 1000u) << a.Msg().GetMsgId();
      }
    }
    const std::vector<webapitest::FakeRequest> seen = roadtest::RoadRequestsAt(Fake().Requests(), row.path);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    for (const std::string& field : row.query) {
      EXPECT_NE(("&" + seen[0].query + "&").find("&" + field + "&"), std::string::npos)
          << field << " in " << seen[0].query;
    }
    EXPECT_EQ(errors.Text(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, XmlRoadMeeting, ::testing::Range<size_t>(0, 20),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(XmlRoadRows()[info.param].name);
                         });

TEST(XmlRoadMeetingRows, OneRowPerRequest) { EXPECT_EQ(XmlRoadRows().size(), 20u); }

}  // namespace
