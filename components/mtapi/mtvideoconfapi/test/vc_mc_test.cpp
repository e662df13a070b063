// The multipoint-control object of a session's video-conference function
// set, reached through the set (no entry functions): each command's message,
// bodies and user data (the multipoint-control module's id on every one but
// the ad-hoc conference), the refused calls and the three notifications.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "mtapi/apistruct_structcommon.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtlogtest/log_capture.h"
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

// A record of `module` written from the object's source with the text `msg`
// (a text that ends in a newline stands with it).
bool HasMcLine(const std::string& text, const std::string& module, const std::string& msg) {
  const std::string record = module + " (mtmc:";
  for (size_t p = text.find(record); p != std::string::npos; p = text.find(record, p + 1)) {
    const size_t close = text.find(')', p + record.size());
    if (close != std::string::npos && text.compare(close + 1, msg.size(), msg) == 0) return true;
  }
  return false;
}

// Each command writes its line before it posts, each notification its own;
// the invitation failure only with its bodies.
TEST_F(VcMcTest, EachCommandAndNotificationWritesItsLine) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_mc_lines.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  IMtMc* mc = mc_;
  const TMtId_Api ter{2, 9};
  char infos[1][129] = {"6001"};
  struct Line {
    std::function<void()> act;
    const char* text;
  };
  const Line lines[] = {
      {[mc] { (void)mc->McAdHocCmd("6001"); }, "[IMtMc::McAdHocCmd] pszCalledInfo=6001"},
      {[mc] { (void)mc->McInviteTerCmd("10.0.0.5"); }, "[IMtMc::McInviteTerCmd] pszCalledInfo=10.0.0.5"},
      {[&] { (void)mc->McDropConfTerCmd(&ter); }, "[CMtMC::McDropConfTerCmd] ter_id=9, mcu_id=2"},
      {[mc] { (void)mc->McEndConfCmd(); }, "[CMtMC::McEndConfCmd] ..."},
      {[&] { (void)mc->McCreateConfCmd(infos, 1); }, "[CMtMC::McCreateConfCmd] pszCalledInfo"},
      {[mc] { (void)mc->McMcPollBroadCastCmd(5, 300); }, "[CMtMC::McMcPollBroadCastCmd] bPoll:5, dwMsTime:300\n"},
      {[this] { Deliver(ev::Ev_MT_BLL_McAdHoc_Ntf); }, "[CMtMC::OnMcAdHoc_Ntf] ............"},
      {[this] {
         Deliver(ev::Ev_MT_BLL_McInviteFailed_Ntf,
                 {{"mt.TMtAddr", R"(alias: "6001")"}, {"mt.TU32", "value: 3"}});
       },
       "[CMtMC::OnMcInviteFailed_Ntf] ............"},
  };
  for (const Line& l : lines) l.act();
  ClearPosted();
  log.Stop();
  std::string text = log.Text();
  for (const Line& l : lines) EXPECT_TRUE(HasMcLine(text, "MDL_MTAPI_VC", l.text)) << l.text << "\n" << text;
  // The poll broadcast's line comes from the package's row frame; the
  // invitation failure without its reason writes none.
  mtlogtest::DebugLogCapture again(::testing::TempDir() + "vc_mc_lines2.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                   [this] { bus_.RunUntilIdle(); });
  Deliver(ev::Ev_MT_BLL_McPollBroadCast_Ntf, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_McInviteFailed_Ntf, {{"mt.TMtAddr", R"(alias: "6001")"}});
  again.Stop();
  text = again.Text();
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtMC::OnMcPollBroadCast_Ntf] ............")) << text;
  EXPECT_EQ(text.find("[CMtMC::OnMcInviteFailed_Ntf]"), std::string::npos) << text;
  EXPECT_EQ(again.Errors(), "");
}

// Every command answers what its post answers: 1 when the session has no
// usable destination, and nothing reaches the bus.
TEST_F(VcMcTest, WithoutADestinationEveryCommandAnswers1AndSendsNothing) {
  const uint32_t src = mc_->GetSrcIID(), node = mc_->GetDstNode(), dst = mc_->GetDstIID();
  const uint32_t tag = mc_->GetSessionTag();
  uint8_t key[65] = {};
  uint16_t keyLen = sizeof key;
  uint32_t keyType = 0;
  (void)mc_->GetSessionKey(key, &keyLen, &keyType);
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/vc_mc_nodest.log");
  ASSERT_TRUE(errors.started());
  mc_->SetSessionInfo(tag, src, node, 0xFFFB, key, &keyLen, keyType);
  IMtMc* mc = mc_;
  const TMtId_Api ter{2, 9};
  char infos[1][129] = {"6001"};
  const std::function<uint32_t()> calls[] = {
      [mc] { return mc->McAdHocCmd("6001"); },       [mc] { return mc->McInviteTerCmd("6001"); },
      [&] { return mc->McDropConfTerCmd(&ter); },    [mc] { return mc->McEndConfCmd(); },
      [&] { return mc->McCreateConfCmd(infos, 1); }, [mc] { return mc->McMcPollBroadCastCmd(1, 10); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(calls[i](), 1u) << "command " << i;
  mc_->SetSessionInfo(tag, src, node, dst, key, &keyLen, keyType);
  ExpectNothingPosted();
  size_t refused = 0;
  for (const std::string& record : mtlogtest::Records(errors.Text()))
    if (record.find("PostMsgToDispatch() Check Failed") != std::string::npos) ++refused;
  EXPECT_EQ(refused, std::size(calls)) << errors.Text();
}

}  // namespace vc_mc_test
