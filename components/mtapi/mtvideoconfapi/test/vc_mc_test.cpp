// The multipoint-control object of a session's video-conference function
// set, reached through the set (no entry functions): each command's message,
// bodies and user data (the multipoint-control module's id on every one but
// the ad-hoc conference), the refused calls and the three notifications.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mtapi/apistruct_structcommon.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmc.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtvc_objref.h"
#include "structconf.pb.h"
#include "vc_conf_test_support.h"
#include "vc_fixture.h"

namespace vc_mc_test {

using objtest::ObjEvent;

class VcMcTest : public vctest::VcApiTest {
 protected:
  void SetUp() override {
    vctest::VcApiTest::SetUp();
    if (HasFatalFailure()) return;
    ref_ = std::make_unique<MtVcObjRef<IMtMc>>(1, IID_IMtMc);
    ASSERT_TRUE(*ref_);
    mc_ = ref_->get();
  }
  void TearDown() override {
    ref_.reset();
    vctest::VcApiTest::TearDown();
  }
  std::unique_ptr<MtVcObjRef<IMtMc>> ref_;
  IMtMc* mc_ = nullptr;
};

constexpr char kMcUser[] = "mtmc*0*0";

std::function<void(const CMtMsg&)> UserIs(std::string want, std::vector<mtbustest::Body> bodies) {
  return [want = std::move(want), bodies = std::move(bodies)](const CMtMsg& m) {
    EXPECT_EQ(m.GetUserData(), want) << m.GetMsgId();
    vctest::ExpectBodies(m, bodies);
  };
}

// One call target of a number (H.323).
std::string E164Target(const std::string& number) {
  return "call_param { call_type: emCreate conf_protocol: em323 call_addr_type: emAddrE164 called_alias { alias { "
         "type: emE164 alias: \"" +
         number + "\" } } }";
}

TEST_F(VcMcTest, EachCommandPostsItsBodiesAndAllButTheAdHocTheModulesUserId) {
  IMtMc* mc = mc_;
  const TMtId_Api ter{2, 9};
  const std::string one = E164Target("6001");
  const objtest::CmdRow rows[] = {
      {"ad hoc: no user id", [mc] { return mc->McAdHocCmd("6001"); }, 0, ev::Ev_MT_BLL_McAdHoc_Cmd, {}, 1,
       UserIs("", {{"mt.TMultiMtCallParam", one}})},
      {"invite: the same body and the user id", [mc] { return mc->McInviteTerCmd("6001"); }, 0,
       ev::Ev_MT_BLL_McInviteTer_Cmd, {}, 1, UserIs(kMcUser, {{"mt.TMultiMtCallParam", one}})},
      {"invite an address", [mc] { return mc->McInviteTerCmd("10.0.0.5"); }, 0, ev::Ev_MT_BLL_McInviteTer_Cmd, {}, 1,
       UserIs(kMcUser, {{"mt.TMultiMtCallParam",
                         "call_param { call_type: emCreate conf_protocol: em323 call_addr_type: emAddrIP "
                         "called_addr { ip_type: emIpV4 ip: 83886090 port: 1720 } }"}})},
      {"drop", [&] { return mc->McDropConfTerCmd(&ter); }, 0, ev::Ev_MT_BLL_Conf_DropTer_Cmd, {}, 1,
       UserIs(kMcUser, {{"mt.TMtId", "mcu_id: 2 ter_id: 9"}})},
      {"end", [mc] { return mc->McEndConfCmd(); }, 0, ev::Ev_MT_BLL_Conf_EndConf_Cmd, {}, 0, UserIs(kMcUser, {})},
      {"poll 5 travels as true", [mc] { return mc->McMcPollBroadCastCmd(5, 300); }, 0,
       ev::Ev_MT_BLL_McPollBroadCast_Cmd, {}, 2,
       UserIs(kMcUser, {{"mt.TBOOL32", "value: true"}, {"mt.TU32", "value: 300"}})},
      {"poll off", [mc] { return mc->McMcPollBroadCastCmd(0, 0); }, 0, ev::Ev_MT_BLL_McPollBroadCast_Cmd, {}, 2,
       UserIs(kMcUser, {{"mt.TBOOL32", "value: false"}, {"mt.TU32", "value: 0"}})},
  };
  RunCmdRows(rows);
}

// Three targets from the first three 129-character entries (the fourth is
// not read); an entry that fills its 129 bytes without a zero is read as
// its 128 characters, not into the next entry.
TEST_F(VcMcTest, CreateTakesCountEntriesEachWithinItsWidth) {
  char infos[4][129];
  std::memset(infos, 0, sizeof infos);
  std::strcpy(infos[0], "6001");
  std::strcpy(infos[1], "10.0.0.7");
  std::strcpy(infos[2], "room-b");
  std::strcpy(infos[3], "never");
  IMtMc* mc = mc_;
  char full[2][129];
  std::memset(full[0], 'a', sizeof full[0]);
  std::memset(full[1], 0, sizeof full[1]);
  std::strcpy(full[1], "6002");
  const objtest::CmdRow rows[] = {
      {"three of four", [&] { return mc->McCreateConfCmd(infos, 3); }, 0, ev::Ev_MT_BLL_McCreateConf_Cmd, {}, 1,
       UserIs(kMcUser,
              {{"mt.TMultiMtCallParam",
                E164Target("6001") +
                    " call_param { call_type: emCreate conf_protocol: em323 call_addr_type: emAddrIP "
                    "called_addr { ip_type: emIpV4 ip: 117440522 port: 1720 } }"
                    " call_param { call_type: emCreate conf_protocol: em323 call_addr_type: emAddrAlias "
                    "called_alias { alias { type: emAlias alias: \"room-b\" } } }"}})},
      {"an entry without its zero", [&] { return mc->McCreateConfCmd(full, 2); }, 0, ev::Ev_MT_BLL_McCreateConf_Cmd,
       {}, 1,
       UserIs(kMcUser, {{"mt.TMultiMtCallParam",
                         "call_param { call_type: emCreate conf_protocol: em323 call_addr_type: emAddrAlias "
                         "called_alias { alias { type: emAlias alias: \"" +
                             std::string(128, 'a') + "\" } } } " + E164Target("6002")}})},
  };
  RunCmdRows(rows);
}

// No text, no entries, no terminal: 1 and nothing sent; the null texts and
// the count 0 are logged as errors, the others as warnings.
TEST_F(VcMcTest, MissingArgumentsAnswer1AndSendNothing) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/vc_mc_refused.log");
  IMtMc* mc = mc_;
  char infos[1][129] = {"6001"};
  const objtest::CmdRow rows[] = {
      {"ad hoc, no text", [mc] { return mc->McAdHocCmd(nullptr); }, 1, ""},
      {"invite, no text", [mc] { return mc->McInviteTerCmd(nullptr); }, 1, ""},
      {"create, count 0", [&] { return mc->McCreateConfCmd(infos, 0); }, 1, ""},
      {"create, no entries", [mc] { return mc->McCreateConfCmd(nullptr, 2); }, 1, ""},
      {"drop, no terminal", [mc] { return mc->McDropConfTerCmd(nullptr); }, 1, ""},
  };
  RunCmdRows(rows);
  EXPECT_EQ(errors.NewLines("MDL_MTAPI_VC"),
            "MDL_MTAPI_VC CMtMC::McAdHocCmd, pszCalledInfo is null \n"
            "MDL_MTAPI_VC CMtMC::McInviteTerCmd, pszCalledInfo is null \n"
            "MDL_MTAPI_VC CMtMC::McCreateConfCmd, 0 == byCnt \n");
}

TEST_F(VcMcTest, OnlyThePollBroadcastRaisesAnEvent) {
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_McPollBroadCast_Ntf, {{"mt.TBOOL32", "value: true"}}, 2209,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 4u);
         EXPECT_EQ(objtest::U32Of(e.data1), 1u);
         EXPECT_FALSE(e.has2);
       }},
      {ev::Ev_MT_BLL_McPollBroadCast_Ntf, {{"mt.TBOOL32", "value: false"}}, 2209,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 0u); }},
      {ev::Ev_MT_BLL_McPollBroadCast_Ntf, {}, 0},
      {ev::Ev_MT_BLL_McPollBroadCast_Ntf, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_McAdHoc_Ntf, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_McAdHoc_Ntf, {}, 0},
      {ev::Ev_MT_BLL_McInviteFailed_Ntf, {{"mt.TMtAddr", R"(type: emAddrE164 alias: "6001")"}, {"mt.TU32", "value: 3"}}, 0},
      {ev::Ev_MT_BLL_McInviteFailed_Ntf, {{"mt.TMtAddr", R"(alias: "6001")"}}, 0},
  };
  RunNtfRows(rows);
}

// The handlers' answers: the ad-hoc one 1 always, the invitation failure 1
// only with its address and reason, the poll broadcast 0 without its flag.
TEST_F(VcMcTest, TheHandlersAnswerAsTheirBodiesAllow) {
  mt::TMtAddr addr;
  addr.set_alias("6001");
  mt::TU32 reason;
  reason.set_value(3);
  CMtMsg both;
  both.SetMsgId(ev::Ev_MT_BLL_McInviteFailed_Ntf);
  both.AddBody(addr);
  both.AddBody(reason);
  CMtMsg swapped;
  swapped.SetMsgId(ev::Ev_MT_BLL_McInviteFailed_Ntf);
  swapped.AddBody(reason);
  swapped.AddBody(addr);
  CMtMsg empty;
  empty.SetMsgId(ev::Ev_MT_BLL_McAdHoc_Ntf);
  EXPECT_EQ(mc_->OnMcInviteFailed_Ntf(&both, 0, 0), 1u);
  EXPECT_EQ(mc_->OnMcInviteFailed_Ntf(&swapped, 0, 0), 0u);
  EXPECT_EQ(mc_->OnMcInviteFailed_Ntf(nullptr, 0, 0), 0u);
  EXPECT_EQ(mc_->OnMcAdHoc_Ntf(&empty, 0, 0), 1u);
  empty.SetMsgId(ev::Ev_MT_BLL_McPollBroadCast_Ntf);
  EXPECT_EQ(mc_->OnMcPollBroadCast_Ntf(&empty, 0, 0), 0u);
  EXPECT_TRUE(Events().empty());
}

}  // namespace vc_mc_test
