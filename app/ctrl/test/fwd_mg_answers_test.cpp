// The meeting-management adapter's requests and their answers on the real
// client API started by the owner: the request goes out from session 1, the
// gateway answers as the platform service does, and the answer comes back to
// the models as the notification the request's table names: a meeting by its
// number as "4029" with its detail, the platform account token as "4072",
// the meetings list as its "4170" pages and then "4171" without user
// information.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "ctrltest/ctrl_fixture.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtmsg/msgnames.h"

namespace fwd_mg_answers_test {

using mtbustest::Body;

const Body kOk{"mt.TRestErrorInfo", "errorid: 1000"};

// The error id of the result record a notification carries.
uint32_t ErrorIdOf(const ctrltest::Note& n) {
  const mtc::platform::Box* box = n.info ? n.info->find("TRestErrorInfo_Api") : nullptr;
  if (box == nullptr || box->size() != sizeof(TRestErrorInfo_Api)) return 0;
  uint32_t id = 0;
  std::memcpy(&id, box->data() + offsetof(TRestErrorInfo_Api, dwErrorid), sizeof id);
  return id;
}

class FwdMgAnswersTest : public ctrltest::CtrlApiTest {
 protected:
  CMeetingCtrl& Meeting() { return *MtEntityPtr()->GetMeetingCtrl(); }
};

TEST_F(FwdMgAnswersTest, AMeetingByItsNumberComesBackAsItsDetail) {
  Observe({4029});
  ASSERT_EQ(Meeting().RestGetMeetingInfoReq(7), 0u);
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetMeetingInfo_Req, {{"mt.TU32", "value: 7"}}, 1));
  Deliver(ev::Ev_MT_BLL_RestGetMeetingInfo_Rsp, {kOk, {"mt.TMTConfInfoById", "id: 7 subject: 'weekly'"}});
  (void)Drain();
  const std::vector<ctrltest::Note> notes = NotesOf(4029);
  ASSERT_EQ(notes.size(), 1u);
  ASSERT_NE(notes[0].info, nullptr);
  EXPECT_EQ(ErrorIdOf(notes[0]), 1000u);
  const mtc::platform::Box* detail = notes[0].info->find("TMTConfInfoById_Api");
  ASSERT_NE(detail, nullptr);
  ASSERT_EQ(detail->size(), sizeof(TMTConfInfoById_Api));
  const auto* info = reinterpret_cast<const TMTConfInfoById_Api*>(detail->data());
  EXPECT_EQ(info->dwId, 7u);
  EXPECT_STREQ(info->achSubject, "weekly");
  ExpectNothingPosted();
}

TEST_F(FwdMgAnswersTest, TheAccountTokenComesBackAsItsResult) {
  Observe({4072});
  ASSERT_EQ(Meeting().RestGetPlatformAccountTokenReq("10.0.0.8"), 0u);
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetPlatformAccountToken_Req, {{"mt.TString", "value: '10.0.0.8'"}}, 1));
  Deliver(ev::Ev_MT_BLL_RestGetPlatformAccountToken_Rsp, {kOk});
  (void)Drain();
  const std::vector<ctrltest::Note> notes = NotesOf(4072);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(ErrorIdOf(notes[0]), 1000u);
}

// The pages and their end marker arrive in the order the service sent them,
// every time.
TEST_F(FwdMgAnswersTest, TheMeetingsListComesBackAsItsPagesThenItsEnd) {
  ctrltest::NoteRecorder order;
  order.Observe({4170, 4171});
  TMTMeetingListParam_Api query{};
  query.dwCount = 4;
  query.dwState = 2;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    order.Clear();
    ASSERT_EQ(Meeting().RestGetMeetingsListReq(query), 0u);
    ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetMeetingsList_Req, {{"mt.TMTMeetingListParam", "count: 4 state: 2"}},
                             1));
    for (uint32_t page = 0; page < 3; ++page) {
      Deliver(ev::Ev_MT_BLL_RestGetMeetingsList_Rsp,
              {kOk, {"mt.TMTMeetingsList", "total: 12 count: 0"}});
    }
    Deliver(ev::Ev_MT_BLL_RestGetMeetingsList_Fin_Rsp);
    (void)Drain();
    const std::vector<ctrltest::Note> notes = order.Notes();
    ASSERT_EQ(notes.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(notes[i].name, "4170");
      ASSERT_NE(notes[i].info, nullptr);
      EXPECT_EQ(ErrorIdOf(notes[i]), 1000u);
      const mtc::platform::Box* page = notes[i].info->find("TMTMeetingsList_Api");
      ASSERT_NE(page, nullptr);
      ASSERT_EQ(page->size(), sizeof(TMTMeetingsList_Api));
      EXPECT_EQ(reinterpret_cast<const TMTMeetingsList_Api*>(page->data())->dwTotal, 12u);
    }
    EXPECT_EQ(notes[3].name, "4171");
    EXPECT_EQ(notes[3].info, nullptr) << "the end marker carries no user information";
  }
  ExpectNothingPosted();
}

}  // namespace fwd_mg_answers_test
