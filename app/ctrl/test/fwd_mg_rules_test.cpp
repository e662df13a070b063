// The meeting-management adapter's requests whose arguments or answers
// follow a rule of their own, on the real client API started by the owner:
// a meeting by its number (one TU32), a meeting change (two messages in
// order), the query records passed by value (the caller's record changed
// after the call changes nothing that was sent), the two texts of the record
// state in argument order, the API version types, the refusals the API makes
// without sending and the personal room without a record (0, nothing sent),
// a record too large for one message (its failure, nothing sent) and
// requests from two threads at once.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_mg.h"
#include "mtapitesting/api_records.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"

namespace fwd_mg_rules_test {

using mtbustest::Body;
using mtapitesting::Put;
using mtapitesting::Zeroed;

class FwdMgRulesTest : public ctrltest::CtrlApiTest {
 protected:
  CMeetingCtrl& Meeting() { return *MtEntityPtr()->GetMeetingCtrl(); }
};

TEST_F(FwdMgRulesTest, AMeetingByItsNumberIsOneNumberFromSessionOne) {
  EXPECT_EQ(Meeting().RestGetMeetingInfoReq(7), 0u);
  EXPECT_EQ(PostedNames(), std::vector<std::string>{ev::Ev_MT_BLL_RestGetMeetingInfo_Req});
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetMeetingInfo_Req, {{"mt.TU32", "value: 7"}}, 1));
  ExpectNothingPosted();
}

TEST_F(FwdMgRulesTest, AMeetingChangeSendsTheMeetingThenItsParticipants) {
  auto change = Zeroed<TMTModifyMeeting_Api>();
  change->dwMeetingId = 9;
  Put(change->achSubject, "planning");
  change->dwParticipantCnt = 1;
  Put(change->achParticipants[0], "dave");
  EXPECT_EQ(Meeting().RestModifyMeetingReq(change.get()), 0u);
  EXPECT_EQ(PostedNames(), (std::vector<std::string>{ev::Ev_MT_BLL_RestModifyMeeting_Req,
                                                     ev::Ev_MT_BLL_RestModifyMeetingParticipants_Cmd}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestModifyMeeting_Req,
                           {{"mt.TMTModifyMeeting", "meetingid: 9 subject: 'planning'"}}, 1));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestModifyMeetingParticipants_Cmd,
                           {{"mt.TMTModifyMeetingParticipants", "participants: 'dave'"}}, 1));
  ExpectNothingPosted();
}

// Each query record is filled, passed, then overwritten by its caller before
// anything is looked at on the bus: what went out is the record as it was
// at the call.
TEST_F(FwdMgRulesTest, AQueryRecordChangedAfterTheCallChangesNothingThatWasSent) {
  const std::string fullStart(32, '7');  // every character the start time holds
  TMTMeetingListParam_Api meetings{};
  Put(meetings.achStarTime, fullStart);
  Put(meetings.achEndTime, "2026-12-31 18:00");
  meetings.dwStart = 1;
  meetings.dwCount = 30;
  meetings.dwState = 2;
  TMTConditionOfConfList_Api booked{};
  Put(booked.achStarTime, fullStart);
  booked.dwCount = 6;
  booked.dwOrder = 1;
  TMTGetIntanceConfList_Api instant{3, 12, 1};
  TAppClearNotify_Api clear{};
  Put(clear.achNotifyType, std::string(64, 'n'));
  TMTGetPerTemplateList_Api perList{5, 25, 1};
  TMTGetPubTemplateList_Api pubList{6, 35, 1};
  const struct {
    const char* what;
    std::function<uint32_t()> call;
    std::function<void()> overwrite;
    const char* posts;
    Body body;
  } cases[] = {
      {"meetings list", [&] { return Meeting().RestGetMeetingsListReq(meetings); },
       [&] { std::memset(static_cast<void*>(&meetings), 'x', sizeof meetings); }, ev::Ev_MT_BLL_RestGetMeetingsList_Req,
       {"mt.TMTMeetingListParam",
        "starTime: '" + fullStart + "' endTime: '2026-12-31 18:00' start: 1 count: 30 state: 2"}},
      {"booked conference list", [&] { return Meeting().RestGetBookConferenceListReq(booked); },
       [&] { std::memset(static_cast<void*>(&booked), 'x', sizeof booked); },
       ev::Ev_MT_BLL_RestGetBookConferenceList_Req,
       {"mt.TMTConditionOfConfList", "starTime: '" + fullStart + "' count: 6 order: 1"}},
      {"instant conference list", [&] { return Meeting().RestGetConferenceListReq(instant); },
       [&] { instant = {99, 99, 0}; }, ev::Ev_MT_BLL_RestGetConferenceList_Req,
       {"mt.TMTGetIntanceConfList", "start: 3 count: 12 ownconf: 1"}},
      {"clear a notification", [&] { return Meeting().RestAppClearNotifyReq(clear); },
       [&] { Put(clear.achNotifyType, "other"); }, ev::Ev_MT_BLL_RestAppClearNotify_Req,
       {"mt.TAppClearNotify", "notifytype: '" + std::string(64, 'n') + "'"}},
      {"personal template list", [&] { return Meeting().RestGetPersonalTemplateListReq(perList); },
       [&] { perList = {0, 0, 0}; }, ev::Ev_MT_BLL_RestGetPersonalTemplateList_Req,
       {"mt.TMTGetPerTemplateList", "start: 5 count: 25 order: 1"}},
      {"public template list", [&] { return Meeting().RestGetPublicTemplateListReq(pubList); },
       [&] { pubList = {0, 0, 0}; }, ev::Ev_MT_BLL_RestGetPublicTemplateList_Req,
       {"mt.TMTGetPubTemplateList", "start: 6 count: 35 order: 1"}},
      {"personal templates list", [&] { return Meeting().RestGetPersonalTemplatesListReq(perList); },
       [&] { perList = {0, 0, 0}; }, ev::Ev_MT_BLL_RestGetPersonalTemplatesList_Req,
       {"mt.TMTGetPerTemplateList", "start: 5 count: 25 order: 1"}},
      {"common template list", [&] { return Meeting().RestGetCommonTemplateListReq(pubList); },
       [&] { pubList = {0, 0, 0}; }, ev::Ev_MT_BLL_RestGetCommonTemplateList_Req,
       {"mt.TMTGetPubTemplateList", "start: 6 count: 35 order: 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    perList = {5, 25, 1};
    pubList = {6, 35, 1};
    EXPECT_EQ(c.call(), 0u);
    c.overwrite();
    EXPECT_TRUE(ExpectPosted(c.posts, {c.body}, 1));
    ExpectNothingPosted();
  }
}

TEST_F(FwdMgRulesTest, TheRecordStateSendsItsTwoTextsInArgumentOrder) {
  EXPECT_EQ(Meeting().RestGetRecordStateReq("zz-conference", "aa-recorder"), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetRecordState_Req,
                           {{"mt.TString", "value: 'zz-conference'"}, {"mt.TString", "value: 'aa-recorder'"}}, 2));
  ExpectNothingPosted();
}

TEST_F(FwdMgRulesTest, EveryAPIVersionTypeIsSentAndOthersAreRefusedUnsent) {
  const char* const names[] = {"emVcAPIVersion",     "emMcAPIVersion",  "emEqpAPIVersion",
                               "emSystemAPIVersion", "emAmcAPIVersion", "emVrsAPIVersion"};
  for (uint32_t type = 0; type < 6; ++type) {
    SCOPED_TRACE(names[type]);
    EXPECT_EQ(Meeting().GetAPIVersionReq(type), 0u);
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_GetAPIVersion_Req,
                             {{"mt.TMTAPIVersionType", std::string("APIType: ") + names[type]}}, 1));
  }
  for (uint32_t type : {6u, 7u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(type);
    EXPECT_NE(Meeting().GetAPIVersionReq(type), 0u);
    ExpectNothingPosted();
  }
}

// The API's answers without a message come back as they are: 1 for a token
// without a server address, 0 for a personal room without a record.
TEST_F(FwdMgRulesTest, TheEntrysAnswerWithoutSendingComesBackAsItIs) {
  const struct {
    const char* what;
    std::function<uint32_t(CMeetingCtrl&)> call;
    uint32_t result;
  } cases[] = {
      {"token without a server address", [](CMeetingCtrl& c) { return c.RestGetPlatformAccountTokenReq(nullptr); }, 1},
      {"personal room created without a record",
       [](CMeetingCtrl& c) { return c.RestCreatePersonalMeetingRoomReq(nullptr); }, 0},
      {"personal room changed without a record",
       [](CMeetingCtrl& c) { return c.RestModifyPersonalMeetingRoomReq(nullptr); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(Meeting()), c.result);
    ExpectNothingPosted();
  }
}

// A record that does not fit one bus message is not sent; the entry's
// failure comes back and the API logs it as an error.
TEST_F(FwdMgRulesTest, ARecordTooLargeForOneMessageIsNotSentAndItsFailureComesBack) {
  auto add = Zeroed<TMTAddMeeting_Api>();
  Put(add->achSubject, "all hands");
  std::memset(static_cast<void*>(&add->tVMeetingParam), 'p', sizeof add->tVMeetingParam);
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "fwd_mg_too_large.log", {{"MDL_MTAPI_MG", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  EXPECT_NE(Meeting().RestAddMeetingReq(add.get()), 0u);
  ExpectNothingPosted();
  log.Stop();
  EXPECT_NE(log.Errors().find("PostMsgToDispatch() Encode Failed, MsgID=Ev_MT_BLL_RestAddMeeting_Req"),
            std::string::npos)
      << log.Errors();
}

// Models call the forwarders from the main thread and from background
// queues at once: every request goes out, each thread's in its own order.
TEST_F(FwdMgRulesTest, RequestsFromTwoThreadsAllGoOutEachThreadsInItsOrder) {
  constexpr uint32_t kEach = 40;
  CMeetingCtrl& meeting = Meeting();
  uint32_t failedA = 0;
  uint32_t failedB = 0;
  std::thread a([&] {
    for (uint32_t i = 0; i < kEach; ++i) failedA += meeting.RestGetMeetingInfoReq(1000 + i) != 0 ? 1 : 0;
  });
  std::thread b([&] {
    for (uint32_t i = 0; i < kEach; ++i) failedB += meeting.RestGetRoomInfoReq(2000 + i) != 0 ? 1 : 0;
  });
  a.join();
  b.join();
  EXPECT_EQ(failedA, 0u);
  EXPECT_EQ(failedB, 0u);
  const std::vector<std::string> names = PostedNames();
  ASSERT_EQ(names.size(), 2 * kEach);
  uint32_t nextA = 1000;
  uint32_t nextB = 2000;
  for (const std::string& name : names) {
    if (name == ev::Ev_MT_BLL_RestGetMeetingInfo_Req) {
      ASSERT_TRUE(ExpectPosted(name, {{"mt.TU32", "value: " + std::to_string(nextA++)}}, 1));
    } else {
      ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetRoomInfo_Req, {{"mt.TU32", "value: " + std::to_string(nextB++)}}, 1));
    }
  }
  EXPECT_EQ(nextA, 1000 + kEach);
  EXPECT_EQ(nextB, 2000 + kEach);
  ExpectNothingPosted();
}

}  // namespace fwd_mg_rules_test
