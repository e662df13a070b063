// Bad input from the server, end to end over wss: every malformed, wrongly
// typed or misleading frame is dropped and logged, nothing wrong is handed
// up, and the connection keeps working; a frame past 1 MiB closes it.

#include <gtest/gtest.h>

#include <string>

#include "e2e_fixture.h"

namespace e2e {
namespace {

class BadInputE2eTest : public E2eTest {
 protected:
  // A registration and a connected call sharing one connection.
  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_TRUE(fake_.Start());
    InitAdapter();
    int32_t result = 0;
    hReg_ = Register(fake_.port(), "bad-reg", &result);
    ASSERT_EQ(result, emRtcAuthSuccess);
    hCall_ = ConnectedCall(fake_, "bad-call", 9);
    ASSERT_GE(hCall_, 0);
    const Json::Value setup = fake_.Messages("setup").at(0);
    // The server side's header texts of the call.
    from_ = setup["to"].asString();
    to_ = setup["from"].asString();
    tpid_ = OpenTransport(hCall_);
    ASSERT_FALSE(tpid_.empty());
    UpCalls::Get().Take();
  }

  // A text with the call's header around a "data" text.
  std::string Frame(const std::string& msgid, const std::string& data, const std::string& extra = "") {
    return "{\"callid\":\"bad-call\",\"data\":" + data + extra + ",\"from\":\"" + from_ + "\",\"msgid\":\"" + msgid +
           "\",\"to\":\"" + to_ + "\"}\n";
  }

  // Our keepalive is answered and the answer reaches us: the connection and
  // the call are fine, and everything sent before it has been dealt with.
  void ExpectRoundTrip() {
    ASSERT_EQ(SendCall(hCall_, emRtcCallKeepAlive), 0);
    UpEvent ev;
    ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallKeepAliveRsp, &ev));
    EXPECT_EQ(ev.handle, hCall_);
  }

  int hReg_ = -1;
  int hCall_ = -1;
  std::string from_, to_, tpid_;
};

TEST_F(BadInputE2eTest, BadFramesAreDroppedAndLoggedAndTheConnectionLives) {
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "[";
  for (int i = 0; i < 5000; ++i) deep += "]";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"not JSON", "{\"callid\":\"bad-call\",\"msgid\":\"bye\",\"data\":{\"reason\":"},
      {"root is an array", "[" + Frame("bye", "{\"reason\":\"Busy\"}") + "]"},
      {"root is a string", "\"bye\"\n"},
      {"root is a number", "42\n"},
      {"no callid", "{\"data\":null,\"msgid\":\"keepalive\"}\n"},
      {"unknown msgid", Frame("no_such_message", "null")},
      {"up-call name on the wire", Frame("callincomming", "null")},
      {"bye whose data is a string", Frame("bye", "\"Busy\"")},
      {"bye whose data is a list", Frame("bye", "[\"Busy\"]")},
      {"bye nested too deep", Frame("bye", "{\"reason\":\"Busy\",\"x\":" + deep + "}")},
      {"sdp_suboffer whose data is a string (no session for its defaults)",
       Frame("sdp_suboffer", "\"v=0\"", ",\"branch\":\"bad3\"")},
      {"register_rsp whose data is a number",
       "{\"callid\":\"bad-reg\",\"data\":5,\"from\":\"\",\"msgid\":\"register_rsp\",\"to\":\"\"}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t errors = AdapterLog::Count("[ERROR]");
    ASSERT_TRUE(fake_.SendRaw(c.text));
    ExpectRoundTrip();
    EXPECT_GT(AdapterLog::Count("[ERROR]"), errors) << "the drop is logged";
    // Nothing but the keepalive answer came up.
    const std::vector<UpEvent> stray = UpCalls::Get().Take();
    EXPECT_TRUE(stray.empty()) << stray.size() << " stray up-calls, first class " << stray.front().cls << " type "
                               << stray.front().type;
  }
  int hApp = -1;
  EXPECT_EQ(zrtCallGetAppHandle(hCall_, &hApp), 0) << "the call lives";
  EXPECT_EQ(zrtRegGetAppHandle(hReg_, &hApp), 0) << "the registration lives";
  EXPECT_EQ(fake_.TotalConns(), 1);
  EXPECT_TRUE(fake_.Messages("bye").empty()) << "nothing was answered";
}

// A conference body that does not decode: the message is handled with its
// record's defaults, handed up and acknowledged, and the connection lives.
TEST_F(BadInputE2eTest, AConferenceBodyThatDoesNotDecodeGoesUpWithItsDefaults) {
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "[";
  for (int i = 0; i < 5000; ++i) deep += "]";
  struct Case {
    const char* name;
    std::string text;
    const char* branch;
  };
  const Case cases[] = {
      {"data is a number", Frame("streamlist_notify", "7", ",\"branch\":\"bad1\""), "bad1"},
      {"nested too deep", Frame("streamlist_notify", "{\"bEnd\":true,\"streaminfo\":" + deep + "}", ",\"branch\":\"bad2\""),
       "bad2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fake_.SendRaw(c.text));
    UpEvent ev;
    ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, 9 /* streamlist_notify */, &ev));
    EXPECT_EQ(ev.handle, hCall_);
    EXPECT_EQ(ev.value, 0) << "no streams: the record's defaults";
    ExpectRoundTrip();
    bool acked = false;
    for (const Json::Value& m : fake_.Messages("auto_ack")) acked = acked || m["branch"].asString() == c.branch;
    EXPECT_TRUE(acked) << "acknowledged";
    UpCalls::Get().Take();
  }
  int hApp = -1;
  EXPECT_EQ(zrtCallGetAppHandle(hCall_, &hApp), 0) << "the call lives";
}

// A member of another JSON type keeps its field's default and is named in a
// warning line; the message is handed up as it came, and nothing is an error.
TEST_F(BadInputE2eTest, MembersOfAnotherTypeKeepTheirDefaultsAndTheMessageGoesUp) {
  const size_t errors = AdapterLog::Count("[ERROR]");
  ASSERT_TRUE(fake_.SendRaw(
      Frame("streamlist_notify", "{\"bEnd\":1,\"streaminfo\":{\"streamid\":\"s\"}}", ",\"branch\":\"mt1\"")));
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, 9 /* streamlist_notify */, &ev));
  EXPECT_EQ(ev.value, 0);  // no stream
  ExpectRoundTrip();
  EXPECT_TRUE(AdapterLog::Contains("[RtcParseBody] WARN member \"streaminfo\" is not a list"));
  EXPECT_TRUE(AdapterLog::Contains("[RtcParseBody] WARN member \"bEnd\" is not a boolean"));
  EXPECT_EQ(AdapterLog::Count("[ERROR]"), errors);
}

TEST_F(BadInputE2eTest, OnlyTheTopLevelHeaderCounts) {
  // Header names inside "data" (which sorts before "from", "msgid", "to")
  // and inside a string: the frame is the keepalive its top level says.
  const std::string text = Frame("keepalive",
                                 "{\"callid\":\"other\",\"msgid\":\"bye\",\"from\":\"x\",\"to\":\"y\",\"cseq\":99,"
                                 "\"note\":\"\\\"msgid\\\":\\\"bye\\\"\"}",
                                 ",\"cseq\":7");
  ASSERT_TRUE(fake_.SendRaw(text));
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallKeepAlive, &ev));
  EXPECT_EQ(ev.handle, hCall_);
  EXPECT_EQ(ev.callid, "bad-call");
  const std::vector<Json::Value> answers = fake_.Wait("keepalive_rsp");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["callid"], "bad-call");
  EXPECT_EQ(answers[0]["cseq"], 7);
  ExpectRoundTrip();
  EXPECT_EQ(UpCalls::Get().Count(kCall, emRtcCallDisconnect), 0u);
}

TEST_F(BadInputE2eTest, FragmentedAndLargeFramesAreTakenWhole) {
  Json::Value ka;
  ka["callid"] = "bad-call";
  ka["msgid"] = "keepalive";
  ka["cseq"] = 11;
  ASSERT_FALSE(fake_.Send(ka, -1, 1, 3).empty());
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallKeepAlive, &ev));
  // Just under the 1 MiB cap (the message and its line end).
  ka["cseq"] = 12;
  ka["data"]["pad"] = std::string(1000 * 1000, 'p');
  ASSERT_FALSE(fake_.Send(ka, -1, 1, 4).empty());
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallKeepAlive, &ev));
  const std::vector<Json::Value> answers = fake_.Wait("keepalive_rsp", 2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1]["cseq"], 12);
  ExpectRoundTrip();
}

TEST_F(BadInputE2eTest, AFramePastOneMebibyteClosesTheConnection) {
  const int conn = fake_.OpenConns().at(0);
  const std::string big = Frame("keepalive", "{\"pad\":\"" + std::string(1u << 20, 'p') + "\"}");
  ASSERT_TRUE(fake_.SendRaw(big));
  EXPECT_TRUE(fake_.WaitClosed(conn));
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kReg, emRtcRegTransportLost, &ev));
  EXPECT_EQ(ev.handle, hReg_);
  EXPECT_EQ(UpCalls::Get().Count(kCall, emRtcCallKeepAlive), 0u);
  // The call goes on over a new connection.
  ExpectRoundTrip();
  EXPECT_EQ(fake_.TotalConns(), 2);
}

}  // namespace
}  // namespace e2e
