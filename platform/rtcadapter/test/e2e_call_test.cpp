// Calls end to end over wss on 127.0.0.1: placed, kept alive and dropped from
// either side, an incoming setup answered, a redirect to a second server.

#include <gtest/gtest.h>

#include <cstring>

#include "e2e_fixture.h"

namespace e2e {
namespace {

using CallE2eTest = E2eTest;

std::string UserOf(const Json::Value& text) {
  const std::string s = text.asString();
  return s.substr(0, s.find('@'));
}

// A message of the fake's side of a known call (from/to filled by the fake).
Json::Value CallMsg(const std::string& callid, const std::string& msgid) {
  Json::Value msg;
  msg["callid"] = callid;
  msg["msgid"] = msgid;
  msg["cseq"] = "next";
  return msg;
}

TEST_F(CallE2eTest, PlacedCallIsKeptAliveAndDroppedByTheCaller) {
  ASSERT_TRUE(fake_.Start());
  InitAdapter();
  const int hCall = ConnectedCall(fake_, "call-out", 9);
  ASSERT_GE(hCall, 0);
  const std::vector<Json::Value> setups = fake_.Messages("setup");
  ASSERT_EQ(setups.size(), 1u);
  EXPECT_EQ(setups[0]["tsxver"], 1);
  EXPECT_EQ(setups[0]["cseq"], 1);
  EXPECT_EQ(UserOf(setups[0]["from"]), "1001");
  EXPECT_EQ(setups[0]["to"], "2002@127.0.0.1:" + std::to_string(fake_.port()));
  EXPECT_EQ(setups[0]["data"]["vendor"]["product"], "e2e");

  // Our keepalive is answered; the answer goes up.
  ASSERT_EQ(SendCall(hCall, emRtcCallKeepAlive), 0);
  const std::vector<Json::Value> alive = fake_.Wait("keepalive");
  ASSERT_EQ(alive.size(), 1u);
  EXPECT_EQ(alive[0]["cseq"], 2);
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallKeepAliveRsp, &ev));
  EXPECT_EQ(ev.handle, hCall);
  EXPECT_EQ(ev.callid, "call-out");

  // The server's keepalive is answered at once and reported.
  Json::Value ka = CallMsg("call-out", "keepalive");
  ka["cseq"] = 41;
  ASSERT_FALSE(fake_.Send(ka).empty());
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallKeepAlive, &ev));
  EXPECT_EQ(ev.callid, "call-out");
  const std::vector<Json::Value> answers = fake_.Wait("keepalive_rsp");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["callid"], "call-out");
  EXPECT_EQ(answers[0]["cseq"], 41);

  // Dropping the call sends bye and frees the handle.
  TRtcDisconnect bye{};
  SetText(bye.m_achCallId, "call-out");
  bye.m_emReason = emRtcReasonNormal;
  ASSERT_EQ(SendCall(hCall, emRtcCallBye, &bye, sizeof(bye)), 0);
  const std::vector<Json::Value> byes = fake_.Wait("bye");
  ASSERT_EQ(byes.size(), 1u);
  EXPECT_EQ(byes[0]["data"]["reason"], "Normal");
  EXPECT_EQ(byes[0]["callid"], "call-out");
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallDisconnect, &ev));
  EXPECT_EQ(ev.value, emRtcReasonNormal);
  int hApp = -1;
  EXPECT_EQ(zrtCallGetAppHandle(hCall, &hApp), -1);
}

TEST_F(CallE2eTest, ServerByeEndsTheCallAndReleasesTheConnection) {
  ASSERT_TRUE(fake_.Start());
  InitAdapter();
  const int hCall = ConnectedCall(fake_, "call-dropped", 7);
  ASSERT_GE(hCall, 0);
  const int conn = fake_.Messages("setup")[0]["_conn"].asInt();
  Json::Value bye = CallMsg("call-dropped", "bye");
  bye["data"]["reason"] = "Busy";
  ASSERT_FALSE(fake_.Send(bye).empty());
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallDisconnect, &ev));
  EXPECT_EQ(ev.handle, hCall);
  EXPECT_EQ(ev.hApp, 7);
  EXPECT_EQ(ev.callid, "call-dropped");
  EXPECT_EQ(ev.value, emRtcReasonBusy);
  int hApp = -1;
  EXPECT_EQ(zrtCallGetAppHandle(hCall, &hApp), -1);
  // Nothing else used the connection: it is closed at once.
  EXPECT_TRUE(fake_.WaitClosed(conn));
}

TEST_F(CallE2eTest, IncomingSetupIsAnsweredAndDroppedByTheServer) {
  ASSERT_TRUE(fake_.Start());
  InitAdapter();
  int32_t result = 0;
  const int hReg = Register(fake_.port(), "reg-in", &result);
  ASSERT_EQ(result, emRtcAuthSuccess);

  // The server offers a call on the registration's connection.
  Json::Value setup;
  setup["callid"] = "call-in";
  setup["msgid"] = "setup";
  setup["from"] = "3003@127.0.0.1:" + std::to_string(fake_.port());
  setup["to"] = "1001@127.0.0.1:7961";
  setup["tsxver"] = 1;
  setup["cseq"] = 1;
  setup["data"]["caller"] = "3003";
  setup["data"]["callee"] = "1001";
  setup["data"]["custom"] = Json::Value(Json::arrayValue);
  ASSERT_FALSE(fake_.Send(setup).empty());
  UpEvent in;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallCallIncomming, &in));
  EXPECT_EQ(in.callid, "call-in");
  EXPECT_EQ(in.hApp, -1);
  ASSERT_GE(in.handle, 0);
  ASSERT_EQ(in.raw.size(), sizeof(TRtcCallParam));
  TRtcCallParam param;
  std::memcpy(static_cast<void*>(&param), in.raw.data(), sizeof(param));
  EXPECT_STREQ(param.m_achCallerUser, "3003");
  EXPECT_STREQ(param.m_achCalleeUser, "1001");
  EXPECT_STREQ(param.m_achCaller, "3003");

  // The application takes the call and answers it: connect goes out with
  // the answering side first, and the answer is reported locally.
  const int hCall = in.handle;
  ASSERT_EQ(zrtCallSetAppHandle(33, hCall), 0);
  ASSERT_EQ(SendCall(hCall, emRtcCallAnswer, &param, sizeof(param)), 0);
  const std::vector<Json::Value> connects = fake_.Wait("connect");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0]["callid"], "call-in");
  EXPECT_EQ(connects[0]["tsxver"], 1);
  EXPECT_EQ(UserOf(connects[0]["from"]), "1001");
  EXPECT_EQ(UserOf(connects[0]["to"]), "3003");
  EXPECT_EQ(connects[0]["_conn"], fake_.Messages("register_req")[0]["_conn"]) << "answered on the same connection";
  UpEvent local;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallConnect, &local));
  EXPECT_EQ(local.hApp, 33);

  Json::Value bye = CallMsg("call-in", "bye");
  bye["from"] = setup["from"];
  bye["to"] = setup["to"];
  bye["data"]["reason"] = "Normal_Peer";
  ASSERT_FALSE(fake_.Send(bye).empty());
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallDisconnect, &ev));
  EXPECT_EQ(ev.handle, hCall);
  EXPECT_EQ(ev.hApp, 33);
  EXPECT_EQ(ev.value, emRtcReasonNormalPeer);
  // The registration still holds the connection.
  EXPECT_TRUE(Unregister(hReg, "reg-in"));
}

// The conference scenario's server calls the registered terminal: into a
// named conference (the setup carries its id) or from a number. The setup
// reads as a real server's (caller, callee, media capabilities, conference
// bitrate); once the terminal answers, the fake assigns its number as for a
// dialled call.
TEST_F(CallE2eTest, ServerCallsTheRegisteredTerminalIntoAConferenceOrFromANumber) {
  ASSERT_TRUE(fake_.Start({"--scenario", "conference"}));
  InitAdapter();
  int32_t result = 0;
  const int hReg = Register(fake_.port(), "reg-call", &result);
  ASSERT_EQ(result, emRtcAuthSuccess);
  const Json::Value reg = fake_.Messages("register_req").back();

  struct Case {
    const char* number;
    const char* conference;
    const char* name;
    const char* callerUser;
    const char* mainConfId;
    const char* caller;
  };
  const Case cases[] = {
      {"", "0512119990777", "Weekly", "0512119990777", "0512119990777", "Weekly"},
      {"3003", "", "", "3003", "", "3003"},
  };
  int hApp = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callerUser);
    const std::string callid = fake_.CallTerminal(c.number, c.conference, c.name, 2048);
    ASSERT_FALSE(callid.empty());
    UpEvent in;
    ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallCallIncomming, &in));
    EXPECT_EQ(in.callid, callid);
    ASSERT_EQ(in.raw.size(), sizeof(TRtcCallParam));
    TRtcCallParam param;
    std::memcpy(static_cast<void*>(&param), in.raw.data(), sizeof(param));
    EXPECT_STREQ(param.m_achCallerUser, c.callerUser);
    EXPECT_STREQ(param.m_achCalleeUser, "1001");
    EXPECT_STREQ(param.m_achCaller, c.caller);
    EXPECT_STREQ(param.m_achCallee, "1001");
    EXPECT_STREQ(param.m_tConfDesc.m_achMainConfId, c.mainConfId);
    EXPECT_EQ(param.m_tConfDesc.m_dwConfBitrate, 2048u);
    EXPECT_EQ(param.m_tConfDesc.m_bMediaCapPresent, 1);
    EXPECT_EQ(param.m_tConfDesc.m_tMediaCap.m_byVideoNum, 1);
    EXPECT_EQ(param.m_tConfDesc.m_tMediaCap.m_atVideo[0].m_tCap.m_dwMaxBitrate, 2048u);
    EXPECT_NE(param.m_tConfDesc.m_tMediaCap.m_atVideo[0].m_tCap.m_emResolution, 0);
    EXPECT_NE(param.m_tConfDesc.m_tMediaCap.m_tAudio.m_emPayloadType, 0);

    // Answered: the connect goes back on the registration's connection and
    // the meeting begins with the terminal's number.
    ASSERT_EQ(zrtCallSetAppHandle(hApp, in.handle), 0);
    ASSERT_EQ(SendCall(in.handle, emRtcCallAnswer, &param, sizeof(param)), 0);
    const std::vector<Json::Value> connects = fake_.Wait("connect", static_cast<size_t>(hApp - 39));
    ASSERT_EQ(connects.size(), static_cast<size_t>(hApp - 39));
    EXPECT_EQ(connects.back()["callid"], callid);
    EXPECT_EQ(connects.back()["_conn"], reg["_conn"]);
    UpEvent assigned;
    ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, 3 /* termnumber_assign */, &assigned));
    EXPECT_EQ(assigned.handle, in.handle);

    // The terminal hangs up.
    TRtcDisconnect bye{};
    SetText(bye.m_achCallId, callid);
    bye.m_emReason = emRtcReasonNormal;
    ASSERT_EQ(SendCall(in.handle, emRtcCallBye, &bye, sizeof(bye)), 0);
    const std::vector<Json::Value> byes = fake_.Wait("bye", static_cast<size_t>(hApp - 39));
    ASSERT_EQ(byes.size(), static_cast<size_t>(hApp - 39));
    EXPECT_EQ(byes.back()["callid"], callid);
    ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallDisconnect));
    ++hApp;
  }
  EXPECT_TRUE(Unregister(hReg, "reg-call"));
}

TEST_F(CallE2eTest, RedirectMovesTheCallToTheNewServerUnderTheNewId) {
  FakeServer target;
  ASSERT_TRUE(target.Start());
  ASSERT_TRUE(fake_.Start({"--on-setup", "redirect", "--redirect-to", "127.0.0.1:" + std::to_string(target.port()),
                           "--redirect-callid", "call-moved"}));
  InitAdapter();
  const int hCall = PlaceCall(fake_.port(), "call-first", 12);

  // The first server gets the setup and, after its redirect, a bye.
  const std::vector<Json::Value> byes = fake_.Wait("bye");
  ASSERT_EQ(byes.size(), 1u);
  EXPECT_EQ(byes[0]["callid"], "call-first");
  EXPECT_EQ(byes[0]["data"]["reason"], "Unknown");
  // The second gets the setup under the new id and connects it.
  const std::vector<Json::Value> setups = target.Wait("setup");
  ASSERT_EQ(setups.size(), 1u);
  EXPECT_EQ(setups[0]["callid"], "call-moved");
  EXPECT_EQ(UserOf(setups[0]["from"]), "1001");
  EXPECT_EQ(setups[0]["to"], "2002@127.0.0.1:" + std::to_string(target.port()));
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallConnect, &ev));
  EXPECT_EQ(ev.handle, hCall);
  EXPECT_EQ(ev.hApp, 12);
  EXPECT_EQ(ev.callid, "call-moved");

  // The call lives on under the new id: its messages use it, and the new
  // server's messages find it.
  ASSERT_EQ(SendCall(hCall, emRtcCallKeepAlive), 0);
  const std::vector<Json::Value> alive = target.Wait("keepalive");
  ASSERT_EQ(alive.size(), 1u);
  EXPECT_EQ(alive[0]["callid"], "call-moved");
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallKeepAliveRsp, &ev));
  Json::Value bye = CallMsg("call-moved", "bye");
  bye["data"]["reason"] = "Normal";
  ASSERT_FALSE(target.Send(bye).empty());
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallDisconnect, &ev));
  EXPECT_EQ(ev.handle, hCall);
  EXPECT_EQ(ev.callid, "call-moved");
  EXPECT_TRUE(fake_.Messages("keepalive").empty());
}

}  // namespace
}  // namespace e2e
