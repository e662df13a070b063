// Floor and chair in a conference: the plain forwards, the broadcast's
// cancellation (chairman or speaker only), who is seen by all and who speaks
// (as the data store's conference information holds it), and the chair
// named, granted, refused and withdrawn. The local terminal is 192/2; the
// chairman test always compares labels.

#include <string>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "conf_chair_env.h"
#include "conf_ctrl_fixture.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtservicelog.h"

namespace {

using namespace mtbustest::rows;
using callouttest::kPaUserData;
using confchairtest::JoinAsLocal;
using confchairtest::StoredConfInfo;
using confctrltest::ConfCtrlFixture;
using confctrltest::Id;

constexpr char kOther[] = "mcu_id: 192 ter_id: 3";

// Handlers without a decision of their own: each message goes out under its
// new name with its body.
TEST(ConfChairFloor, PlainForwardsKeepTheirBodies) {
  ConfCtrlFixture f;
  JoinAsLocal(f);
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_ApplySpeak_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_ApplyMcSpeak_Req).UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_ChairAgreeSpeak_Cmd, {{"mt.TMtId", kOther}}),
      Expect("mtpa", ev::Ev_Mtpa_Broadcast_Cmd, {{"mt.TMtId", kOther}}).UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, {{"mt.TMtId", kOther}}),
      Expect("mtpa", ev::Ev_Mtpa_Broadcast_Req, {{"mt.TMtId", kOther}}).UserData(kPaUserData),
      Send("mtpa", ev::Ev_Mtpa_TerApplySpeak_Ntf, {{"mt.TMtId", kOther}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ApplySpeak_Ntf, {{"mt.TMtId", kOther}}),
      Send("mtpa", ev::Ev_Mtpa_Broadcast_Rsp, {{"mt.TBOOL32", "value: true"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ChairAssignSpeakRes_Ntf, {{"mt.TBOOL32", "value: true"}}),
      Send("mtpa", ev::Ev_Mtpa_Broadcast_Rsp, {{"mt.TBOOL32", "value: false"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ChairAssignSpeakRes_Ntf, {{"mt.TBOOL32", "value: false"}}),
      Send("ui", ev::Ev_MT_BLL_Conf_ApplyChair_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_MakeMeChair_Req).UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_WithdrawChair_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_WithdrawChair_Cmd).UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_WhoIsChair_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_WhoIsChair_Req).UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_ChairTransfer_Cmd, {{"mt.TMtId", kOther}}),
      Expect("mtpa", ev::Ev_Mtpa_ChairTransfer_Req, {{"mt.TMtId", kOther}}).UserData(kPaUserData),
      Send("mtpa", ev::Ev_Mtpa_ChairApply_Ntf, {{"mt.TMtId", kOther}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ApplyChairInd_Ntf, {{"mt.TMtId", kOther}}),
      Send("ui", ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd, {{"mt.TU32", "value: 4"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_SyncApplyerList_Ntf, {{"mt.TU32", "value: 4"}}),
      Send("ui", ev::Ev_MT_BLL_Conf_ApplyChiemeIn_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_ApplyChiemeIn_Cmd).UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_ChiemeIn_Cmd, {{"mt.TMtId", kOther}}),
      Expect("mtpa", ev::Ev_Mtpa_ChiemeIn_Cmd, {{"mt.TMtId", kOther}}).UserData(kPaUserData),
      Send("mtpa", ev::Ev_Mtpa_ApplyChimeIn_Ntf, {{"mt.TMtId", kOther}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ApplyChimeIn_Ntf, {{"mt.TMtId", kOther}}),
      Send("mtpa", ev::Ev_Mtpa_ChimeInState_Ntf, {{"mt.TBOOL32", "value: true"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_ChimeInState_Ntf, {{"mt.TBOOL32", "value: true"}}),
      Send("mtpa", ev::Ev_Mtpa_ChimeFailed_Ntf),
      Expect("ui", ev::Ev_MT_BLL_Conf_ChimeInFailed_Ntf),
  };
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "conf_chair_floor.log", {{kMdlMtConf, "mtservice"}},
                                 [&f] { f.Bus().RunUntilIdle(); });
  ASSERT_TRUE(f.Run(table));
  f.ExpectNothingElse();
  log.Stop();
  EXPECT_NE(log.Text().find("[CMtConfCtrl::OnBroadcastRsp] bGranted =1"), std::string::npos) << log.Text();
  EXPECT_NE(log.Text().find("[CMtConfCtrl::OnChairApply_Ntf] ter_id=3, mcu_id=192"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// The messages without a body go out without one.
TEST(ConfChairFloor, RequestsWithoutBodyCarryNone) {
  ConfCtrlFixture f;
  JoinAsLocal(f);
  for (const auto& [in, out] : {std::pair{ev::Ev_MT_BLL_Conf_ApplySpeak_Cmd, ev::Ev_Mtpa_ApplyMcSpeak_Req},
                                std::pair{ev::Ev_MT_BLL_Conf_ApplyChair_Cmd, ev::Ev_Mtpa_MakeMeChair_Req},
                                std::pair{ev::Ev_MT_BLL_Conf_WithdrawChair_Cmd, ev::Ev_Mtpa_WithdrawChair_Cmd},
                                std::pair{ev::Ev_MT_BLL_Conf_WhoIsChair_Cmd, ev::Ev_Mtpa_WhoIsChair_Req},
                                std::pair{ev::Ev_MT_BLL_Conf_ApplyChiemeIn_Cmd, ev::Ev_Mtpa_ApplyChiemeIn_Cmd}}) {
    SCOPED_TRACE(in);
    f.Ui().Send(in, mtpbtest::U32(1));  // a stray body is not passed on
    f.Pa().Expect(out).WithBodyCount(0);
  }
  f.Pa().Send(ev::Ev_Mtpa_ChimeFailed_Ntf);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_ChimeInFailed_Ntf).WithBodyCount(0);
  f.ExpectNothingElse();
}

// Only the chairman or the speaker cancels the broadcast; the chairman test
// compares labels, whatever the chair flag says.
TEST(ConfChairFloor, CancelBroadcastOnlyByChairOrSpeaker) {
  struct CancelCase {
    const char* name;
    const char* chairman;  // named by the MC, "" for none
    const char* speaker;   // "" for none
    uint32_t chairFlag;
    bool sent;
  };
  const CancelCase cases[] = {
      {"local is chairman", "mcu_id: 192 ter_id: 2", "", 0, true},
      {"local is speaker", kOther, "mcu_id: 192 ter_id: 2", 0, true},
      {"neither, the chair flag set", kOther, "mcu_id: 192 ter_id: 4", 1, false},
      {"neither, no speaker", kOther, "", 0, false},
      {"other chairman on another mcu", "mcu_id: 193 ter_id: 2", "mcu_id: 192 ter_id: 5", 0, false},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    JoinAsLocal(f);
    if (*c.chairman != '\0') f.Pa().Send(ev::Ev_Mtpa_ChairPos_Rsp, svctest::FromText<mt::TMtId>(c.chairman));
    if (*c.speaker != '\0') f.Pa().Send(ev::Ev_Mtpa_Speaker_Ntf, svctest::FromText<mt::TMtId>(c.speaker));
    f.ClearAll();
    ConfCtrlFixture::Ctrl().m_bIsChair = c.chairFlag;
    f.Ui().Send(ev::Ev_MT_BLL_Conf_CancelBroadcast_Cmd);
    if (c.sent) f.Pa().Expect(ev::Ev_Mtpa_CancelBroadcast_Cmd).WithBodyCount(0).WithUserData(kPaUserData);
    f.ExpectNothingElse();
  }
}

// Seen by all makes the local terminal the speaker; its end leaves an empty
// speaker in the stored conference information. A speaker named by the MC,
// even the local one, leaves the seen-by-all flag alone.
TEST(ConfChairFloor, SeenByAllAndSpeakerInTheConferenceInformation) {
  ConfCtrlFixture f;
  JoinAsLocal(f);
  CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
  const mtbustest::Row table[] = {
      Send("mtpa", ev::Ev_Mtpa_SeenByAll_Ntf),
      Expect("ui", ev::Ev_MT_BLL_Conf_SeenByAll_Ntf),
      Stored("ds", "emMt_Rt_TConfinfo", {"mt.TMtConfInfo", "speaker { mcu_id: 192 ter_id: 2 }"}),
      Step("seen by all", [&] {
        EXPECT_EQ(ctrl.m_bSeenByAll, 1u);
        EXPECT_TRUE(ctrl.IsSpeaker());
      }),
      Send("mtpa", ev::Ev_Mtpa_CancelSeenByAll_Ntf),
      Expect("ui", ev::Ev_MT_BLL_Conf_CancelSeenByAll_Ntf),
      Step("no longer seen by all", [&] {
        EXPECT_EQ(ctrl.m_bSeenByAll, 0u);
        const mt::TMtConfInfo stored = StoredConfInfo();
        EXPECT_TRUE(stored.has_speaker());
        EXPECT_EQ(stored.speaker().mcu_id(), 0u);
        EXPECT_EQ(stored.speaker().ter_id(), 0u);
        EXPECT_FALSE(ctrl.IsSpeaker());
      }),
      Send("mtpa", ev::Ev_Mtpa_Speaker_Ntf, {{"mt.TMtId", kOther}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_SpeakerPos_Ntf, {{"mt.TMtId", kOther}}),
      Stored("ds", "emMt_Rt_TConfinfo", {"mt.TMtConfInfo", "speaker { mcu_id: 192 ter_id: 3 }"}),
      Send("mtpa", ev::Ev_Mtpa_Speaker_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_SpeakerPos_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}}),
      Stored("ds", "emMt_Rt_TConfinfo", {"mt.TMtConfInfo", "speaker { mcu_id: 192 ter_id: 2 }"}),
      Step("the speaker named", [&] {
        EXPECT_EQ(ctrl.m_bSeenByAll, 0u);
        EXPECT_TRUE(ctrl.IsSpeaker());
      }),
  };
  ASSERT_TRUE(f.Run(table));
  f.ExpectNothingElse();
}

// The MC names the chairman: stored and notified, the chair flag untouched.
TEST(ConfChairFloor, ChairmanNamedByTheMcIsStoredNotFlagged) {
  ConfCtrlFixture f;
  JoinAsLocal(f);
  CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
  const mtbustest::Row table[] = {
      Send("mtpa", ev::Ev_Mtpa_ChairPos_Rsp, {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_Chair_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}}),
      Stored("ds", "emMt_Rt_TConfinfo", {"mt.TMtConfInfo", "chairman { mcu_id: 192 ter_id: 2 }"}),
      Step("local chairman, no flag", [&] {
        EXPECT_TRUE(ctrl.IsChairman());
        EXPECT_EQ(ctrl.m_bIsChair, 0u);
        ctrl.m_bIsChair = 1;
      }),
      Send("mtpa", ev::Ev_Mtpa_ChairPos_Rsp, {{"mt.TMtId", kOther}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_Chair_Ntf, {{"mt.TMtId", kOther}}),
      Stored("ds", "emMt_Rt_TConfinfo", {"mt.TMtConfInfo", "chairman { mcu_id: 192 ter_id: 3 }"}),
      Step("another chairman, the flag kept", [&] {
        EXPECT_FALSE(ctrl.IsChairman());
        EXPECT_EQ(ctrl.m_bIsChair, 1u);
      }),
  };
  ASSERT_TRUE(f.Run(table));
  f.ExpectNothingElse();
}

// The answer to the chair application, from each starting chairman.
TEST(ConfChairFloor, ChairGrantAndRefusal) {
  struct GrantCase {
    const char* name;
    const char* chairman;  // before the answer, "" for none named
    uint32_t chairFlag;    // before the answer
    bool granted;
    const char* chairmanAfter;
    uint32_t chairFlagAfter;
  };
  const GrantCase cases[] = {
      {"granted while another is chairman", kOther, 0, true, "mcu_id: 192 ter_id: 2", 1},
      {"granted while already chairman", "mcu_id: 192 ter_id: 2", 1, true, "mcu_id: 192 ter_id: 2", 1},
      {"refused while another is chairman", kOther, 1, false, kOther, 1},
      {"refused while chairman", "mcu_id: 192 ter_id: 2", 1, false, "mcu_id: 192 ter_id: 2", 0},
  };
  for (const GrantCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    JoinAsLocal(f);
    if (*c.chairman != '\0') f.Pa().Send(ev::Ev_Mtpa_ChairPos_Rsp, svctest::FromText<mt::TMtId>(c.chairman));
    f.ClearAll();
    CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
    ctrl.m_bIsChair = c.chairFlag;
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "conf_chair_grant.log", {{kMdlMtConf, "mtservice"}},
                                   [&f] { f.Bus().RunUntilIdle(); });
    f.Pa().Send(ev::Ev_Mtpa_MakeMeChair_Rsp, mtpbtest::Bool(c.granted));
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_GetChairToken_Ntf).With(mtpbtest::Bool(c.granted));
    f.ExpectNothingElse();
    log.Stop();
    EXPECT_EQ(log.Errors(), "");
    EXPECT_EQ(ctrl.m_bIsChair, c.chairFlagAfter);
    const mt::TMtId after = svctest::FromText<mt::TMtId>(c.chairmanAfter);
    EXPECT_TRUE(CMtConfCtrl::SameLabel(ctrl.m_tConfInfo.chairman(), after));
    EXPECT_TRUE(CMtConfCtrl::SameLabel(StoredConfInfo().chairman(), after));
  }
}

// The chair withdrawn: an empty chairman with both parts present, stored
// and notified, and the flag cleared, whoever held the chair.
TEST(ConfChairFloor, ChairWithdrawnLeavesAnEmptyChairman) {
  for (const char* holder : {"mcu_id: 192 ter_id: 2", kOther}) {
    SCOPED_TRACE(holder);
    ConfCtrlFixture f;
    JoinAsLocal(f);
    f.Pa().Send(ev::Ev_Mtpa_ChairPos_Rsp, svctest::FromText<mt::TMtId>(holder));
    f.ClearAll();
    CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
    ctrl.m_bIsChair = 1;
    f.Pa().Send(ev::Ev_Mtpa_WithdrawChair_Ntf);
    auto chair = f.Ui().Expect(ev::Ev_MT_BLL_Conf_Chair_Ntf).With(Id(0, 0));
    ASSERT_TRUE(chair.Found());
    const auto* sent = chair.Msg().GetBody<mt::TMtId>(0);
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(sent->has_mcu_id() && sent->has_ter_id());
    f.ExpectNothingElse();
    EXPECT_EQ(ctrl.m_bIsChair, 0u);
    EXPECT_FALSE(ctrl.IsChairman());
    const mt::TMtConfInfo stored = StoredConfInfo();
    EXPECT_TRUE(stored.chairman().has_mcu_id() && stored.chairman().has_ter_id());
    EXPECT_TRUE(CMtConfCtrl::SameLabel(stored.chairman(), Id(0, 0)));
  }
}

}  // namespace
