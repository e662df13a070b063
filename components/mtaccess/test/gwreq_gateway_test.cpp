// The requests the gateway answers itself, through the running gateway on a
// real bus with the virtual clock: sessions of this process are fake
// instances that post to the gateway, a fake conference component listens on
// the bus.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtaccess/mtaccess.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "mtpbtest/records.h"

namespace {

using namespace std::chrono_literals;
using mtbustest::FakePeer;

// Posts a message to the gateway as the session `peer` (plain, node 0).
void ToGateway(FakePeer& peer, const CMtMsg& msg) {
  std::string buf;
  msg.Encode(buf);
  ASSERT_EQ(peer.PostRaw(MT_ACCESS_IID, EV_MTMSG, buf.data(), static_cast<uint16_t>(buf.size())), 0);
}
void ToGateway(FakePeer& peer, std::string_view name) {
  CMtMsg m;
  m.SetMsgId(name);
  ToGateway(peer, m);
}
void ToGateway(FakePeer& peer, std::string_view name, const google::protobuf::Message& body) {
  CMtMsg m;
  m.SetMsgId(name);
  m.AddBody(body);
  ToGateway(peer, m);
}

using mtpbtest::Bool;

mt::TString Text(std::string_view v) {
  mt::TString t;
  t.set_value(std::string(v));
  return t;
}

class GwReqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MtAccessSetBusiSecOverride(1);  // SM2 key pairs: quick hand-shakes
    bus_.Start("access", &MtAccessStart, &MtAccessStop);
    conf_ = bus_.Fake("conf");
    conf_.Subscribe({ev::Ev_MT_BLL_Conf_SubMtList_Cmd, ev::Ev_MT_BLL_Conf_PcAssStream_Cmd,
                     ev::Ev_MT_BLL_Conf_PlayStream_Cmd});
    s1_ = bus_.Fake("session1");
    s2_ = bus_.Fake("session2");
    bus_.RunUntilIdle();
  }
  void TearDown() override { MtAccessSetBusiSecOverride(-1); }

  // Hand-shake: the session gets its slot.
  void HandShake(FakePeer& s) {
    ToGateway(s, ev::Ev_MT_BLL_HandShake_Req);
    ASSERT_TRUE(s.Expect(ev::Ev_MT_BLL_HandShake_Rsp).Found());
  }
  void SubscribeAtGateway(FakePeer& s, std::initializer_list<std::string_view> names) {
    mt::TSubsMsgID ids;
    for (auto n : names) ids.add_msgid(std::string(n));
    ToGateway(s, ev::Ev_MT_Subscribe_Cmd, ids);
    bus_.RunUntilIdle();
  }
  // Asks for the data-conference password check and returns the answer.
  bool Check(std::string_view pwd) {
    ToGateway(s1_, ev::Ev_MT_BLL_CheckDynamicPwd_Cmd, Text(pwd));
    auto ntf = s1_.Expect(ev::Ev_MT_BLL_CheckDynamicPwd_Ntf);
    EXPECT_TRUE(ntf.Found());
    if (!ntf.Found()) return false;
    const auto* b = ntf.Msg().GetBody<mt::TBOOL32>(0);
    return b != nullptr && b->value();
  }

  mtbustest::BusHarness bus_;  // virtual clock
  FakePeer conf_, s1_, s2_;
};

TEST_F(GwReqTest, TerminalInfoAnswersASenderWithoutHandShakePlainly) {
  HandShake(s2_);
  ToGateway(s1_, ev::Ev_MT_BLL_GetMTInfo_Req);
  auto rsp = s1_.Expect(ev::Ev_MT_BLL_GetMTInfo_Rsp);
  ASSERT_TRUE(rsp.Found());
  EXPECT_EQ(rsp.Got().srcId, MT_ACCESS_IID);
  ASSERT_EQ(rsp.Msg().GetBodyCount(), 2u);
  const auto* info = rsp.Msg().GetBody<mt::TMtVersionInfo>(0);
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->has_version());
  EXPECT_TRUE(info->is_support_sm());  // the business-security mode of this test
  const auto* list = rsp.Msg().GetBody<mt::TMtcBaseInfoList>(1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->mtc_list_size(), 1);  // a session of this process may see the clients
  EXPECT_EQ(list->mtc_list(0).ip(), "0.0.0.0");
  EXPECT_TRUE(s1_.RawEvents().empty());  // nothing enciphered
}

TEST_F(GwReqTest, RandomBytesAsManyAsAskedUpToTheBuffer) {
  HandShake(s1_);
  struct Row {
    uint32_t asked;
    size_t given;
  } rows[] = {{16, 16}, {0, 0}, {4097, 4097}, {4098, 4097}, {65535, 4097}};
  std::string previous;
  for (const auto& r : rows) {
    mt::TU16 n;
    n.set_value(r.asked);
    ToGateway(s1_, ev::Ev_MT_BLL_GetTrueRandBytes_Req, n);
    auto rsp = s1_.Expect(ev::Ev_MT_BLL_GetTrueRandBytes_Rsp);
    ASSERT_TRUE(rsp.Found()) << r.asked;
    const auto* bytes = rsp.Msg().GetBody<mt::TBytes>(0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->value().size(), r.given) << r.asked;
    if (r.asked == 16) previous = bytes->value();
  }
  mt::TU16 n;
  n.set_value(16);
  ToGateway(s1_, ev::Ev_MT_BLL_GetTrueRandBytes_Req, n);
  auto again = s1_.Expect(ev::Ev_MT_BLL_GetTrueRandBytes_Rsp);
  ASSERT_TRUE(again.Found());
  EXPECT_NE(again.Msg().GetBody<mt::TBytes>(0)->value(), previous);

  ToGateway(s1_, ev::Ev_MT_BLL_GetTrueRandBytes_Req, Text("16"));  // wrong body: no answer
  bus_.RunUntilIdle();
  EXPECT_EQ(s1_.Pending(), 0u);
}

TEST_F(GwReqTest, ClientListNamesEveryHandShakenSession) {
  HandShake(s1_);
  HandShake(s2_);
  ToGateway(s1_, ev::Ev_MT_BLL_GetMtcInfoList_Req);
  auto rsp = s1_.Expect(ev::Ev_MT_BLL_GetMtcInfoList_Rsp);
  ASSERT_TRUE(rsp.Found());
  const auto* list = rsp.Msg().GetBody<mt::TMtcBaseInfoList>(0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->mtc_list_size(), 2);
  for (const auto& c : list->mtc_list()) {
    EXPECT_EQ(c.app_type(), mt::emClientAppMTCEnd);  // not logged in
    EXPECT_EQ(c.auth_type(), mt::emAuthEnd);
  }
}

TEST_F(GwReqTest, TerminalListInterestIsForwardedForTheFirstAndTheLastSession) {
  HandShake(s1_);
  HandShake(s2_);
  SubscribeAtGateway(s1_, {ev::Ev_MT_BLL_Conf_CallLinkState_Ntf});

  ToGateway(s1_, ev::Ev_MT_BLL_Conf_SubMtList_Cmd, Bool(true));
  auto first = conf_.Expect(ev::Ev_MT_BLL_Conf_SubMtList_Cmd);
  ASSERT_TRUE(first.Found());
  EXPECT_TRUE(first.Msg().GetBody<mt::TBOOL32>(0)->value());
  ToGateway(s2_, ev::Ev_MT_BLL_Conf_SubMtList_Cmd, Bool(true));
  ToGateway(s1_, ev::Ev_MT_BLL_Conf_SubMtList_Cmd, Bool(false));
  bus_.RunUntilIdle();
  conf_.ExpectNothingElse();
  ToGateway(s2_, ev::Ev_MT_BLL_Conf_SubMtList_Cmd, Bool(false));
  auto last = conf_.Expect(ev::Ev_MT_BLL_Conf_SubMtList_Cmd);
  ASSERT_TRUE(last.Found());
  EXPECT_FALSE(last.Msg().GetBody<mt::TBOOL32>(0)->value());

  // Both ask again; an idle call clears every flag without forwarding, so
  // the next request counts as the first again.
  ToGateway(s1_, ev::Ev_MT_BLL_Conf_SubMtList_Cmd, Bool(true));
  ToGateway(s2_, ev::Ev_MT_BLL_Conf_SubMtList_Cmd, Bool(true));
  ASSERT_TRUE(conf_.Expect(ev::Ev_MT_BLL_Conf_SubMtList_Cmd).Found());
  mt::TMtCallLinkSate idle;
  idle.set_call_state(static_cast<mt::EmMtCallState>(0));
  conf_.Send(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, idle);
  ASSERT_TRUE(s1_.Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf).Found());
  bus_.RunUntilIdle();
  conf_.ExpectNothingElse();
  ToGateway(s2_, ev::Ev_MT_BLL_Conf_SubMtList_Cmd, Bool(true));
  auto again = conf_.Expect(ev::Ev_MT_BLL_Conf_SubMtList_Cmd);
  ASSERT_TRUE(again.Found());
  EXPECT_TRUE(again.Msg().GetBody<mt::TBOOL32>(0)->value());
}

TEST_F(GwReqTest, StartNoticeGoesDownToSubscribers) {
  HandShake(s1_);
  SubscribeAtGateway(s1_, {ev::Ev_MT_BLL_HDMtStartSucess_Ntf});
  conf_.Send(ev::Ev_MT_BLL_HDMtStartSucess_Ntf, Bool(true));
  auto ntf = s1_.Expect(ev::Ev_MT_BLL_HDMtStartSucess_Ntf);
  ASSERT_TRUE(ntf.Found());
  EXPECT_TRUE(ntf.Msg().GetBody<mt::TBOOL32>(0)->value());
}

TEST_F(GwReqTest, PcDualStreamGetsAnEmptyAddressAndTheSendersInfo) {
  HandShake(s1_);
  ToGateway(s1_, ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, Bool(true));
  auto cmd = conf_.Expect(ev::Ev_MT_BLL_Conf_PcAssStream_Cmd);
  ASSERT_TRUE(cmd.Found());
  ASSERT_EQ(cmd.Msg().GetBodyCount(), 3u);
  EXPECT_TRUE(cmd.Msg().GetBody<mt::TBOOL32>(0)->value());
  const auto* addr = cmd.Msg().GetBody<mt::TNetAddr>(1);
  ASSERT_NE(addr, nullptr);
  EXPECT_EQ(addr->ByteSizeLong(), 0u);
  const auto* info = cmd.Msg().GetBody<mt::TMtcBaseInfo>(2);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->ip(), "0.0.0.0");
  ASSERT_FALSE(cmd.Msg().GetReqPath().empty());
  EXPECT_EQ(cmd.Msg().GetReqPath().back(), std::to_string(s1_.InsId()) + "*0");

  // With an address, it is passed on.
  CMtMsg withAddr;
  withAddr.SetMsgId(ev::Ev_MT_BLL_Conf_PcAssStream_Cmd);
  withAddr.AddBody(Bool(false));
  mt::TNetAddr a;
  a.set_ip(0x0100007F);
  a.set_port(5000);
  withAddr.AddBody(a);
  ToGateway(s1_, withAddr);
  auto cmd2 = conf_.Expect(ev::Ev_MT_BLL_Conf_PcAssStream_Cmd);
  ASSERT_TRUE(cmd2.Found());
  EXPECT_EQ(cmd2.Msg().GetBody<mt::TNetAddr>(1)->port(), 5000u);

  // A sender without a slot is dropped.
  ToGateway(s2_, ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, Bool(true));
  bus_.RunUntilIdle();
  conf_.ExpectNothingElse();
}

TEST_F(GwReqTest, PlayStreamFillsMissingBodiesWithEmptyRecords) {
  HandShake(s1_);
  CMtMsg m;
  m.SetMsgId(ev::Ev_MT_BLL_Conf_PlayStream_Cmd);
  m.AddBody(Bool(true));
  mt::TU32 wrongPlace;  // body 1 should be an address
  wrongPlace.set_value(9);
  m.AddBody(wrongPlace);
  ToGateway(s1_, m);
  auto cmd = conf_.Expect(ev::Ev_MT_BLL_Conf_PlayStream_Cmd);
  ASSERT_TRUE(cmd.Found());
  ASSERT_EQ(cmd.Msg().GetBodyCount(), 5u);
  EXPECT_TRUE(cmd.Msg().GetBody<mt::TBOOL32>(0)->value());
  EXPECT_NE(cmd.Msg().GetBody<mt::TNetAddr>(1), nullptr);
  ASSERT_NE(cmd.Msg().GetBody<mt::TU32>(2), nullptr);
  EXPECT_FALSE(cmd.Msg().GetBody<mt::TU32>(2)->has_value());
  EXPECT_NE(cmd.Msg().GetBody<mt::TU32>(3), nullptr);
  EXPECT_NE(cmd.Msg().GetBody<mt::TMtcBaseInfo>(4), nullptr);
}

TEST_F(GwReqTest, DataConferencePasswordLivesSixtyTwoSeconds) {
  HandShake(s1_);
  SubscribeAtGateway(s1_, {ev::Ev_MT_BLL_GetDynamicPwd_Ntf, ev::Ev_MT_BLL_CheckDynamicPwd_Ntf,
                           ev::Ev_MT_BLL_CleanDynamicPwd_Ntf});
  EXPECT_FALSE(Check(""));  // none active

  ToGateway(s1_, ev::Ev_MT_BLL_GetDynamicPwd_Cmd);
  auto ntf = s1_.Expect(ev::Ev_MT_BLL_GetDynamicPwd_Ntf);
  ASSERT_TRUE(ntf.Found());
  const std::string pwd = ntf.Msg().GetBody<mt::TString>(0)->value();
  ASSERT_EQ(pwd.size(), 4u);
  for (char c : pwd) EXPECT_TRUE(c >= '0' && c <= '9') << pwd;

  EXPECT_TRUE(Check(pwd));
  std::string wrong = pwd;
  wrong[3] = wrong[3] == '9' ? '0' : static_cast<char>(wrong[3] + 1);
  EXPECT_FALSE(Check(wrong));
  EXPECT_FALSE(Check(pwd + "0"));
  EXPECT_FALSE(Check(""));
  ToGateway(s1_, ev::Ev_MT_BLL_CheckDynamicPwd_Cmd, Bool(true));  // not a text: not answered
  ToGateway(s1_, ev::Ev_MT_BLL_CheckDynamicPwd_Cmd);
  bus_.RunUntilIdle();
  EXPECT_EQ(s1_.Pending(), 0u);

  bus_.AdvanceBy(61'900ms);
  EXPECT_TRUE(Check(pwd));
  bus_.AdvanceBy(200ms);
  EXPECT_FALSE(Check(pwd));
  EXPECT_EQ(s1_.Pending(), 0u);  // the expiry itself tells nobody
}

TEST_F(GwReqTest, NewDataConferencePasswordRestartsItsLifeAndCleanEndsIt) {
  HandShake(s1_);
  SubscribeAtGateway(s1_, {ev::Ev_MT_BLL_GetDynamicPwd_Ntf, ev::Ev_MT_BLL_CheckDynamicPwd_Ntf,
                           ev::Ev_MT_BLL_CleanDynamicPwd_Ntf});
  ToGateway(s1_, ev::Ev_MT_BLL_GetDynamicPwd_Cmd);
  ASSERT_TRUE(s1_.Expect(ev::Ev_MT_BLL_GetDynamicPwd_Ntf).Found());
  bus_.AdvanceBy(40s);
  ToGateway(s1_, ev::Ev_MT_BLL_GetDynamicPwd_Cmd);
  auto ntf = s1_.Expect(ev::Ev_MT_BLL_GetDynamicPwd_Ntf);
  ASSERT_TRUE(ntf.Found());
  const std::string pwd = ntf.Msg().GetBody<mt::TString>(0)->value();
  bus_.AdvanceBy(40s);  // 80 s after the first, 40 s after the second
  EXPECT_TRUE(Check(pwd));

  ToGateway(s1_, ev::Ev_MT_BLL_CleanDynamicPwd_Cmd);
  auto clean = s1_.Expect(ev::Ev_MT_BLL_CleanDynamicPwd_Ntf);
  ASSERT_TRUE(clean.Found());
  EXPECT_EQ(clean.Msg().GetBodyCount(), 0u);
  EXPECT_FALSE(Check(pwd));
  bus_.AdvanceBy(30s);  // the killed timer does not fire later
  EXPECT_EQ(s1_.Pending(), 0u);
}

}  // namespace
