// Feeding answers to the callbacks without a network (RestFeedAnswer): every
// request kind reaches its handler and answers along the fed route.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "rest_answer_feed.h"
#include "rest_common.h"
#include "rest_org_task.h"
#include "rest_platform_callback.h"
#include "rest_post_capture.h"
#include "structrest.pb.h"

namespace {

class AnswerFeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RestInitLock();
    RestForgetSession();
    capture_.Install();
    RestPlatformSetRetryPostForTest([] {});
  }
  void TearDown() override {
    capture_.Remove();
    RestPlatformSetRetryPostForTest({});
    RestForgetSession();
  }
  resttest::CRestPostCapture capture_;
};

// An unreadable 200 and a 500 of every kind: one error answer (its id answer
// for the requests that carry one) under the kind's "_Rsp" name, on the route.
TEST_F(AnswerFeedTest, EveryKindAnswersItsErrorsOnTheRoute) {
  const auto kinds = RestAnswerKinds();
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.front().family, ERestAnswerFamily::kPlatform);
  EXPECT_EQ(kinds.back().family, ERestAnswerFamily::kPush);
  struct Case {
    uint32_t httpCode;
    const char* body;
    uint32_t errorId;
  };
  const Case cases[] = {{200, "not a document", 10000}, {500, "", 500}};
  for (const TRestAnswerKind& kind : kinds) {
    if (RestAnswerName(kind.event).empty()) continue;  // the push-message fetch: a command, never answered
    if (kind.family == ERestAnswerFamily::kPush) continue;  // a result record of its own (below)
    for (const Case& c : cases) {
      // A 200 department download is answered later, from the organization task (below).
      if (c.httpCode == 200 && std::string_view(kind.event) == ev::Ev_MT_RestGetDepartmentAllUser_Req) continue;
      SCOPED_TRACE(std::string(kind.event) + " " + std::to_string(c.httpCode));
      capture_.Clear();
      RestFeedAnswer(kind, c.httpCode, c.body, "");
      auto posted = capture_.Posted();
      ASSERT_FALSE(posted.empty());
      // An unreadable user-domain download is closed after its error answer.
      if (c.httpCode == 200 && std::string_view(kind.event) == ev::Ev_MT_RestGetAllUserDomainUser_Req) {
        EXPECT_EQ(posted.back().name, ev::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp);
        posted.pop_back();
        ASSERT_FALSE(posted.empty());
      }
      const resttest::TRestPosted& last = posted.back();
      EXPECT_EQ(last.name, RestAnswerName(kind.event));
      EXPECT_EQ(last.session, kRestFeedSession);
      EXPECT_EQ(last.path, std::vector<std::string>{kRestFeedHop});
      ASSERT_NE(last.Error(), nullptr);
      const bool idAnswer = std::string_view(kind.event) == ev::Ev_MT_RestMeetingRegularFeed_Req ||
                            std::string_view(kind.event) == ev::Ev_MT_RestGetMeetingInfo_Req;
      EXPECT_EQ(last.Error()->errorid(), idAnswer ? 10000u : c.errorId);
    }
  }
}

// The kept data of the requests that carry an id reaches the answer: the
// regular meeting of the feedback, the meeting of the information request.
TEST_F(AnswerFeedTest, KeptIdsReachTheAnswers) {
  for (const TRestAnswerKind& kind : RestAnswerKinds()) {
    const std::string_view event = kind.event;
    if (event != ev::Ev_MT_RestMeetingRegularFeed_Req && event != ev::Ev_MT_RestGetMeetingInfo_Req) continue;
    SCOPED_TRACE(kind.event);
    capture_.Clear();
    RestFeedAnswer(kind, 0, "", "");
    const auto posted = capture_.Posted();
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0].Error()->params_size(), 1);
    EXPECT_EQ(posted[0].Error()->params(0), event == ev::Ev_MT_RestMeetingRegularFeed_Req ? 5150u : 1234u);
  }
}

// The department download's 200 is queued for the organization task, which
// answers it on its own thread along the fed route: the users' page, then
// the list's close.
TEST_F(AnswerFeedTest, DepartmentDownloadIsAnsweredByTheTask) {
  RestOrgTaskStart();
  // The task ends with the test, whichever way it leaves.
  struct TaskStop {
    ~TaskStop() { RestOrgTaskStop(); }
  } taskStop;
  const TRestAnswerKind* download = nullptr;
  for (const TRestAnswerKind& kind : RestAnswerKinds()) {
    if (std::string_view(kind.event) == ev::Ev_MT_RestGetDepartmentAllUser_Req) download = &kind;
  }
  ASSERT_NE(download, nullptr);
  RestFeedAnswer(*download, 200,
                 R"({"success": true, "departments": [{"department_id": 3, "department_name": "Lab",)"
                 R"( "users": [{"niid": "u-1", "name": "Ann"}, {"niid": "u-2", "name": "Bo"}]}]})",
                 "");
  RestOrgTaskWaitIdleForTest();
  const auto posted = capture_.Posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetDepartmentAllUser_Rsp);
  ASSERT_NE(posted[0].Error(), nullptr);
  EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
  const auto* users = posted[0].Body<mt::TMTWbParse_Quor_departmentUsers>(1);
  ASSERT_NE(users, nullptr);
  ASSERT_EQ(users->user_size(), 2);
  EXPECT_EQ(users->user(0).niid(), "u-1");
  EXPECT_EQ(users->user(1).niid(), "u-2");
  EXPECT_EQ(posted[1].name, ev::Ev_MT_RestGetDepartmentAllUser_Fin_Rsp);
  for (const auto& p : posted) {
    EXPECT_EQ(p.session, kRestFeedSession);
    EXPECT_EQ(p.path, std::vector<std::string>{kRestFeedHop});
  }
}

// The push family reaches PushApiCallBack_: a failed call is answered with
// the push result, along the fed route.
TEST_F(AnswerFeedTest, PushKindsAnswerTheirResult) {
  int pushKinds = 0;
  for (const TRestAnswerKind& kind : RestAnswerKinds()) {
    if (kind.family != ERestAnswerFamily::kPush) continue;
    ++pushKinds;
    SCOPED_TRACE(kind.event);
    capture_.Clear();
    RestFeedAnswer(kind, 500, "", "");
    const auto posted = capture_.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, RestAnswerName(kind.event));
    EXPECT_EQ(posted[0].session, kRestFeedSession);
    const auto* result = posted[0].Body<mt::TMTPushSrvResult>(0);
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->success());
    EXPECT_EQ(result->errorcode(), 4000u);
  }
  EXPECT_EQ(pushKinds, 2);
}

// The committed seeds of the push-message fetch in the platform corpus name
// their kind by byte 0, an index (modulo their number) among the platform
// kinds, as the fuzz target reads it.
TEST_F(AnswerFeedTest, PushMessageFetchKeepsItsSeedIndex) {
  std::vector<const TRestAnswerKind*> platform;
  for (const TRestAnswerKind& kind : RestAnswerKinds()) {
    if (kind.family == ERestAnswerFamily::kPlatform) platform.push_back(&kind);
  }
  ASSERT_FALSE(platform.empty());
  const std::filesystem::path corpus =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz" / "corpus" / "platform_answer";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("push_cometd_", 0) != 0) continue;
    SCOPED_TRACE(name);
    ++seeds;
    std::ifstream in(entry.path(), std::ios::binary);
    char kindByte = 0;
    ASSERT_TRUE(in.get(kindByte));
    const size_t index = static_cast<uint8_t>(kindByte) % platform.size();
    EXPECT_STREQ(platform[index]->event, ev::Ev_MT_RestGetCometdMessage_Cmd);
  }
  EXPECT_GT(seeds, 0);
}

}  // namespace
