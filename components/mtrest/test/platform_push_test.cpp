// The push server's answers: the result of the push-server login and
// logout (PushApiCallBack_) and the pending push messages that the platform
// frame hands to OnGetCometdMessageNtf.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "enum.pb.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "platform_fixture.h"
#include "rest_push.h"
#include "structrest.pb.h"

namespace platform_push_test {

// The ERROR lines while it lives, into its own log file (the service's start
// registers the module; here the capture does).
class PushErrors : public mtlogtest::ErrorLogCapture {
 public:
  explicit PushErrors(const std::string& file) : ErrorLogCapture(::testing::TempDir() + file) {
    mtLogRegModule(kRestModule, "rest", 0);
  }
};

using platformtest::PlatformAnswerTest;

class PushTest : public PlatformAnswerTest {
 protected:
  static void FeedPush(TRestCallbackParam* param, uint32_t httpCode, const std::string& body,
                       const std::string& header = {}) {
    PushApiCallBack_(nullptr, httpCode == 0 ? 7 : 0, httpCode, body.empty() ? nullptr : body.data(),
                     static_cast<uint32_t>(body.size()), header.empty() ? nullptr : header.data(),
                     static_cast<uint32_t>(header.size()), param);
  }
  // The push messages of one fetch answer (HTTP 200), through the frame.
  void FeedMessages(const std::string& body) { Feed(MakeParam(ev::Ev_MT_RestGetCometdMessage_Cmd, 4), 200, body); }
  // A JSON array of n push messages, notifyId 0 .. n-1.
  static std::string MessageArray(int n) {
    std::string text = "[";
    for (int i = 0; i < n; ++i) {
      if (i > 0) text += ",";
      text += R"({"messageType": "CREATE_MEETING", "notifyId": )" + std::to_string(i) + R"(, "num": 1})";
    }
    return text + "]";
  }
};

// ---- PushApiCallBack_ -------------------------------------------------------------

struct PushResultCase {
  const char* label;
  const char* event;
  uint32_t httpCode;
  const char* body;
  const char* answer;
  bool success;
  bool hasErrorCode;
  uint32_t errorCode;
};

// One answer along the route for every outcome; a failed call is 4000, a
// refusal the server's code. A JSON answer without members (an empty
// object or array, a bare value) is a failed call too: its requester is
// answered, not left waiting.
TEST_F(PushTest, LoginAndLogoutAnswerTheirResultOnTheRoute) {
  const PushResultCase cases[] = {
      {"login accepted", ev::Ev_MT_PushSrvLogin_Req, 200, R"({"success": true})", ev::Ev_MT_PushSrvLogin_Rsp, true,
       false, 0},
      {"login refused with the server's code", ev::Ev_MT_PushSrvLogin_Req, 200, R"({"success": false, "errorcode": 5})",
       ev::Ev_MT_PushSrvLogin_Rsp, false, true, 5},
      {"accepted: a code is not read", ev::Ev_MT_PushSrvLogin_Req, 200, R"({"success": true, "errorcode": 9})",
       ev::Ev_MT_PushSrvLogin_Rsp, true, false, 0},
      {"no success member reads false, no code reads 0", ev::Ev_MT_PushSrvLogin_Req, 200, R"({"state": 1})",
       ev::Ev_MT_PushSrvLogin_Rsp, false, true, 0},
      {"comments allowed", ev::Ev_MT_PushSrvLogin_Req, 200, "/* push */ {\"success\": true} // ok",
       ev::Ev_MT_PushSrvLogin_Rsp, true, false, 0},
      {"logout failing with 502", ev::Ev_MT_PushSrvLogout_Req, 502, "", ev::Ev_MT_PushSrvLogout_Rsp, false, true,
       4000},
      {"a 500 with a body", ev::Ev_MT_PushSrvLogout_Req, 500, R"({"success": true})", ev::Ev_MT_PushSrvLogout_Rsp,
       false, true, 4000},
      {"no answer at all", ev::Ev_MT_PushSrvLogin_Req, 0, "", ev::Ev_MT_PushSrvLogin_Rsp, false, true, 4000},
      {"200 without body", ev::Ev_MT_PushSrvLogout_Req, 200, "", ev::Ev_MT_PushSrvLogout_Rsp, false, true, 4000},
      {"empty object", ev::Ev_MT_PushSrvLogin_Req, 200, "{}", ev::Ev_MT_PushSrvLogin_Rsp, false, true, 4000},
      {"empty array", ev::Ev_MT_PushSrvLogout_Req, 200, "[]", ev::Ev_MT_PushSrvLogout_Rsp, false, true, 4000},
      {"a bare number", ev::Ev_MT_PushSrvLogin_Req, 200, "42", ev::Ev_MT_PushSrvLogin_Rsp, false, true, 4000},
      {"a bare text", ev::Ev_MT_PushSrvLogin_Req, 200, R"("ok")", ev::Ev_MT_PushSrvLogin_Rsp, false, true, 4000},
      {"a code above INT_MAX is kept whole", ev::Ev_MT_PushSrvLogin_Req, 200,
       R"({"success": false, "errorcode": 4294967295})", ev::Ev_MT_PushSrvLogin_Rsp, false, true, 4294967295u},
      {"a code of 2^31", ev::Ev_MT_PushSrvLogout_Req, 200, R"({"success": false, "errorcode": 2147483648})",
       ev::Ev_MT_PushSrvLogout_Rsp, false, true, 2147483648u},
  };
  for (const PushResultCase& c : cases) {
    SCOPED_TRACE(c.label);
    const size_t before = Posted().size();
    FeedPush(MakeParam(c.event, 4), c.httpCode, c.body);
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), before + 1);
    const PostedMsg& answer = posted.back();
    EXPECT_EQ(answer.name, c.answer);
    ExpectRouted(answer);
    ASSERT_EQ(answer.BodyCount(), 1u);
    const auto* result = answer.Body<mt::TMTPushSrvResult>(0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->success(), c.success);
    EXPECT_EQ(result->has_errorcode(), c.hasErrorCode);
    EXPECT_EQ(result->errorcode(), c.errorCode);
  }
}

// An object of 256 members is read as what it is (no count of 8 bits).
TEST_F(PushTest, AnswerOf256MembersIsRead) {
  std::string body = R"({"success": false, "errorcode": 77)";
  for (int i = 0; i < 254; ++i) body += ", \"m" + std::to_string(i) + "\": 0";
  body += "}";
  FeedPush(MakeParam(ev::Ev_MT_PushSrvLogin_Req, 4), 200, body);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  const auto* result = posted[0].Body<mt::TMTPushSrvResult>(0);
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->success());
  EXPECT_EQ(result->errorcode(), 77u);
}

// Members of the wrong kind are read leniently and the answer still goes.
TEST_F(PushTest, WrongKindsStillAnswer) {
  FeedPush(MakeParam(ev::Ev_MT_PushSrvLogin_Req, 4), 200, R"({"success": "yes", "errorcode": "five"})");
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  const auto* result = posted[0].Body<mt::TMTPushSrvResult>(0);
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->success());
  EXPECT_EQ(result->errorcode(), 0u);
}

// A body that is not JSON: the error line, and the requester is answered
// with the failure (not left waiting); the context is freed (the leak check
// of the sanitizer run sees it).
TEST_F(PushTest, NotJsonLogsAndAnswersTheFailure) {
  PushErrors errors("platform_push_notjson.log");
  FeedPush(MakeParam(ev::Ev_MT_PushSrvLogin_Req, 4), 200, "<html>busy</html>");
  EXPECT_EQ(errors.NewLines(kRestModule), std::string(kRestModule) + " [PushApiCallBack_] : json parse error! return!\n");
  errors.Stop();
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_PushSrvLogin_Rsp);
  ExpectRouted(posted[0]);
  const auto* result = posted[0].Body<mt::TMTPushSrvResult>(0);
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->success());
  EXPECT_EQ(result->errorcode(), 4000u);
}

// An answer that cannot be posted (the post throws) is followed by the
// failure answer; the requester is not left waiting.
TEST_F(PushTest, FailedAnswerIsFollowedByTheFailure) {
  std::vector<mt::TMTPushSrvResult> results;
  std::vector<std::string> names;
  int calls = 0;
  RestSetPostHookForTest([&](const CMtMsg& msg) -> bool {
    if (calls++ == 0) throw std::runtime_error("bus gone");
    names.push_back(msg.GetMsgId());
    const auto* result = msg.GetBody<mt::TMTPushSrvResult>(0);
    results.push_back(result != nullptr ? *result : mt::TMTPushSrvResult());
    return true;
  });
  PushErrors errors("platform_push_throw.log");
  FeedPush(MakeParam(ev::Ev_MT_PushSrvLogin_Req, 4), 200, R"({"success": true})");
  EXPECT_EQ(errors.NewLines(kRestModule), std::string(kRestModule) + " [PushApiCallBack_] strEventId[" +
                                              ev::Ev_MT_PushSrvLogin_Req + "] answer unreadable: bus gone\n");
  errors.Stop();
  RestSetPostHookForTest({});
  ASSERT_EQ(names, (std::vector<std::string>{ev::Ev_MT_PushSrvLogin_Rsp}));
  EXPECT_FALSE(results[0].success());
  EXPECT_EQ(results[0].errorcode(), 4000u);
}

// Without a context nothing is answered, but the cookies of the answer are
// kept, as for every answer.
TEST_F(PushTest, NoContextStillStoresCookies) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "platform_push_noctx.log", {{kRestModule, "rest"}});
  FeedPush(nullptr, 200, R"({"success": true})", "HTTP/1.1 200 OK\r\nSet-Cookie: PUSHSID=p1; Path=/\r\n");
  log.Stop();
  EXPECT_TRUE(Posted().empty());
  EXPECT_NE(log.Errors().find("[PushApiCallBack_] : pParam = NULL: Error! return!"), std::string::npos);
  CRestLockGuard guard;
  bool found = false;
  for (const TRestCookie& cookie : g_atRestCookie) {
    for (const auto& pair : cookie.pairs) {
      if (std::strcmp(pair.name, "PUSHSID") == 0 && std::strcmp(pair.value, "p1") == 0) found = true;
    }
  }
  EXPECT_TRUE(found);
}

// A name that does not end in "_Req" has no answer name: nothing is posted.
TEST_F(PushTest, NameWithoutReqGetsNoAnswer) {
  FeedPush(MakeParam("PushProbe", 4), 500, "");
  FeedPush(MakeParam("PushProbe", 4), 200, R"({"success": true})");
  EXPECT_TRUE(Posted().empty());
}

// A lent route survives the callback; the answer still follows it.
TEST_F(PushTest, LentRouteSurvives) {
  TRestCallbackParam* param = MakeParam(ev::Ev_MT_PushSrvLogout_Req, 4);
  TRestRouteEntry* route = param->ptRoute;
  param->bFreeRoute = 0;
  FeedPush(param, 200, R"({"success": true})");
  EXPECT_STREQ(route[0], "sess7");
  delete[] route;
  ASSERT_EQ(Posted().size(), 1u);
  ExpectRouted(Posted()[0]);
}

// ---- OnGetCometdMessageNtf ------------------------------------------------------------

TEST_F(PushTest, CancelRoomMessageIsPostedToEverySubscriber) {
  FeedMessages(R"([{"messageType": "CANCEL_ROOM", "notifyId": 7, "num": 1}])");
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetCometdMessage_Ntf);
  ExpectUnrouted(posted[0]);
  ASSERT_EQ(posted[0].BodyCount(), 1u);
  const auto* list = posted[0].Body<mt::TMTCometdMessageList>(0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->cometdmessagelist_size(), 1);
  EXPECT_EQ(list->cometdmessagelist(0).messagetype(), 110);
  EXPECT_EQ(list->cometdmessagelist(0).notifyid(), 7u);
  EXPECT_EQ(list->cometdmessagelist(0).num(), 1u);
}

// The texts of the type map, compared exactly; anything else is 0.
TEST_F(PushTest, MessageTypeTextsMapExactly) {
  const struct {
    const char* text;
    int type;
  } cases[] = {
      {"CREATE_MEETING", 102},
      {"UPDATE_MEETING", 103},
      {"DELETE_MEETING", 104},
      {"CREATE_REGULAR", 105},
      {"UPDATE_REGULAR", 106},
      {"DELETE_REGULAR", 107},
      {"UPDATE_MEETING_CANCEL_PERSON", 108},
      {"AHEAD_OF_MEETING", 109},
      {"CANCEL_ROOM", 110},
      {"DEADLINE_CHANGED", 111},
      {"USER_FEEDBACKED", 112},
      {"FORBIDDEN_ROOM", 113},
      {"DELETE_ROOM", 114},
      {"START_TIME_ACHIEVE", 115},
      {"NORMAL_START", 116},
      {"START_MEETING_REMIND", 117},
      {"START_BEFORE_MEETING", 118},
      {"PARTICIPATE_MEETING_REMIND", 119},
      {"cancel_room", 0},
      {"Cancel_Room", 0},
      {"CANCEL_ROOM ", 0},
      {"LIVE_URL", 0},
      {"NEW_FAN", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    mt::EmRestMeetingNotifyType type = mt::emCancelRoom;
    CometdMessageTypeFromText(c.text, type);
    EXPECT_EQ(type, c.type);

    const size_t before = Posted().size();
    FeedMessages(std::string(R"([{"messageType": ")") + c.text + R"(", "notifyId": 1, "num": 1}])");
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), before + 1);
    const auto* list = posted.back().Body<mt::TMTCometdMessageList>(0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->cometdmessagelist_size(), 1);
    EXPECT_TRUE(list->cometdmessagelist(0).has_messagetype());
    EXPECT_EQ(list->cometdmessagelist(0).messagetype(), c.type);
  }
}

// Fields of the wrong kind are left unset with a warning each; the element
// is still posted. An element that is not an object adds nothing.
TEST_F(PushTest, WrongKindsAreSkippedWithWarnings) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "platform_push_kinds.log", {{kRestModule, "rest"}});
  FeedMessages(R"([{"notifyId": -1}, 1, {"num": 3}, {"messageType": 5, "notifyId": 4294967296, "num": 1.5}])");
  log.Stop();
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  const auto* list = posted[0].Body<mt::TMTCometdMessageList>(0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->cometdmessagelist_size(), 3);
  const mt::TMTCometdMessage& first = list->cometdmessagelist(0);
  EXPECT_FALSE(first.has_notifyid());
  EXPECT_FALSE(first.has_messagetype());
  EXPECT_FALSE(first.has_num());
  EXPECT_EQ(list->cometdmessagelist(1).num(), 3u);
  EXPECT_FALSE(list->cometdmessagelist(1).has_messagetype());
  const mt::TMTCometdMessage& last = list->cometdmessagelist(2);
  EXPECT_FALSE(last.has_messagetype());
  EXPECT_FALSE(last.has_notifyid());
  EXPECT_FALSE(last.has_num());

  const std::string text = log.Text();
  for (const char* line : {"[OnGetCometdMessageNtf] byIdx=0 notifyId is not uint ",
                           "[OnGetCometdMessageNtf] byIdx=0 messageType is not string ",
                           "[OnGetCometdMessageNtf] byIdx=0 num is not uint ",
                           "[OnGetCometdMessageNtf] byIdx=1 is not object, continue ",
                           "[OnGetCometdMessageNtf] byIdx=2 messageType is not string ",
                           "[OnGetCometdMessageNtf] byIdx=3 notifyId is not uint "}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.find("byIdx=2 num is not uint"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// The number 1, then an object with "num" 3: one message, one warning.
TEST_F(PushTest, NonObjectFirstElementAddsNothing) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "platform_push_first.log", {{kRestModule, "rest"}});
  FeedMessages(R"([1, {"num": 3}])");
  log.Stop();
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  const auto* list = posted[0].Body<mt::TMTCometdMessageList>(0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->cometdmessagelist_size(), 1);
  EXPECT_EQ(list->cometdmessagelist(0).num(), 3u);
  const std::string text = log.Text();
  const std::string warning = "is not object, continue";
  const size_t at = text.find(warning);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.find(warning, at + 1), std::string::npos);
}

// The whole array is read, whatever its length (no index of 8 bits: 256
// elements are not "empty", 257 not "one"), in notifications of at most 256
// messages each, in order, each one small enough for the bus.
TEST_F(PushTest, EveryElementOfALongArrayIsPosted) {
  const struct {
    int n;
    size_t notifications;
  } cases[] = {{1, 1}, {255, 1}, {256, 1}, {257, 2}, {512, 2}, {600, 3}, {6000, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const size_t before = Posted().size();
    FeedMessages(MessageArray(c.n));
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), before + c.notifications);
    uint32_t next = 0;
    for (size_t i = before; i < posted.size(); ++i) {
      EXPECT_EQ(posted[i].name, ev::Ev_MT_RestGetCometdMessage_Ntf);
      ExpectUnrouted(posted[i]);
      ASSERT_NE(posted[i].msg, nullptr);
      EXPECT_LE(posted[i].msg->EncodedSize(), 65535u);
      const auto* list = posted[i].Body<mt::TMTCometdMessageList>(0);
      ASSERT_NE(list, nullptr);
      EXPECT_GE(list->cometdmessagelist_size(), 1);
      EXPECT_LE(list->cometdmessagelist_size(), 256);
      for (const mt::TMTCometdMessage& message : list->cometdmessagelist()) {
        EXPECT_EQ(message.notifyid(), next++);
      }
    }
    EXPECT_EQ(next, static_cast<uint32_t>(c.n));
  }
}

// Non-objects between the objects do not break the notifications: 256
// messages fill the first, the rest follows.
TEST_F(PushTest, NonObjectsDoNotCountTowardsANotification) {
  std::string body = "[1, " + MessageArray(256).substr(1, std::string::npos);
  body.pop_back();
  body += R"(, "x", {"num": 9}])";
  FeedMessages(body);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  const auto* first = posted[0].Body<mt::TMTCometdMessageList>(0);
  const auto* second = posted[1].Body<mt::TMTCometdMessageList>(0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->cometdmessagelist_size(), 256);
  ASSERT_EQ(second->cometdmessagelist_size(), 1);
  EXPECT_EQ(second->cometdmessagelist(0).num(), 9u);
}

// Answers that hold no list: nothing posted. An array of non-objects still
// posts its (empty) list.
TEST_F(PushTest, AnswersWithoutAListPostNothing) {
  for (const char* body : {"[", "not json", "[]", "{}", "7", R"({"messageType": "CANCEL_ROOM"})"}) {
    SCOPED_TRACE(body);
    FeedMessages(body);
    EXPECT_TRUE(Posted().empty());
  }
  Feed(MakeParam(ev::Ev_MT_RestGetCometdMessage_Cmd, 4), 500, "[]");
  Feed(MakeParam(ev::Ev_MT_RestGetCometdMessage_Cmd, 4), 200, "");
  EXPECT_TRUE(Posted().empty());  // a command gets no error answer

  FeedMessages("[1, \"two\", []]");
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  const auto* list = posted[0].Body<mt::TMTCometdMessageList>(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->cometdmessagelist_size(), 0);
}

}  // namespace platform_push_test
