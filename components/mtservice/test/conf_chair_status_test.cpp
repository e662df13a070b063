// What each decoder channel shows (you-are-seeing: the local or the remote
// view, the name of an unknown terminal, channels past the ninth refused),
// the desktop side's status query (from the status list only while chair
// with a 5.0 peer), the status answers with their one polling step, and the
// missing or mistyped bodies of every handler of the chair and floor.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "conf/mtchanmgr.h"
#include "conf_chair_env.h"
#include "conf_ctrl_fixture.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtservicelog.h"

namespace {

using callouttest::kPaUserData;
using confchairtest::JoinAsLocal;
using confctrltest::ConfCtrlFixture;
using confctrltest::Id;
using confctrltest::Info;
using mtpbtest::Bool;
using mtpbtest::U32;
using svctest::Msg;

mt::TTerStatus ConfChairStatus(bool hasVideo, uint32_t encVol = 5) {
  mt::TTerStatus status;
  status.set_enc_vol(encVol);
  mt::TVideoInfo* video = status.add_videoinfo();
  video->set_id(0);
  video->set_has_video(hasVideo);
  return status;
}

mt::TMtEntityStatus ConfChairEntry(const mt::TMtId& id, const mt::TTerStatus& status) {
  mt::TMtEntityStatus entry;
  *entry.mutable_label() = id;
  *entry.mutable_ter_status() = status;
  return entry;
}

struct SeeingCase {
  const char* name;
  mt::TMtId seen;
  uint32_t chan;
  bool remoteLoop;
  bool askName;   // Ev_Mtpa_TerGetOhterTerName_Req
  bool viewLocal; // else the remote view
};

TEST(ConfChairSeeing, EachChannelShowsTheLocalOrTheRemoteView) {
  const SeeingCase cases[] = {
      {"the local terminal on the first channel", Id(192, 2), 0, false, false, true},
      {"the local terminal with the remote loop on", Id(192, 2), 0, true, false, false},
      {"an online terminal", Id(192, 3), 1, false, false, false},
      {"a terminal not yet listed", Id(192, 9), 1, false, true, false},
      {"a terminal not yet listed, last channel", Id(193, 1), 8, false, true, false},
      {"an incomplete label", Id(192, 0), 2, false, false, false},
      {"no terminal", Id(0, 0), 2, false, false, false},
  };
  for (const SeeingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    JoinAsLocal(f);
    CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
    ctrl.AddTerInfo(Info(192, 3, "three"));
    ConfCtrlFixture::Call().m_pcChanMgr->m_bRemoteLoop = c.remoteLoop ? 1 : 0;

    f.Pa().Send(Msg(ev::Ev_Mtpa_YouAreSeeing_Ntf, c.seen, U32(c.chan)));
    mt::TRpMtSeeing all;  // the whole map, the local label on the first channel since the label came
    mt::TMtSeeing* first = all.add_mt_see();
    first->set_chan_idx(mt::em1st);
    *first->mutable_mt_id() = c.chan == 0 ? c.seen : Id(192, 2);
    if (c.chan != 0) {
      mt::TMtSeeing* seeing = all.add_mt_see();
      seeing->set_chan_idx(static_cast<mt::EmCodecComponentIndex>(c.chan));
      *seeing->mutable_mt_id() = c.seen;
    }
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_YouAreSeeing_Ntf).With(all);
    if (c.askName) f.Pa().Expect(ev::Ev_Mtpa_TerGetOhterTerName_Req).With(c.seen).WithUserData(kPaUserData);
    f.Media().Expect(c.viewLocal ? ev::Ev_MT_CodecViewLocal_Cmd : ev::Ev_MT_CodecViewOther_Cmd).With(U32(c.chan));
    f.ExpectNothingElse();
    ASSERT_EQ(ctrl.m_mapYouAreSeeing.count(c.chan), 1u);
    EXPECT_TRUE(CMtConfCtrl::SameLabel(ctrl.m_mapYouAreSeeing[c.chan], c.seen));
  }
}

// A channel index past the decoder channels (em9th) is refused and logged:
// nothing stored, nothing sent.
TEST(ConfChairSeeing, ChannelPastTheNinthIsRefused) {
  for (const uint32_t chan : {9u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(chan);
    ConfCtrlFixture f;
    JoinAsLocal(f);
    CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
    const auto before = ctrl.m_mapYouAreSeeing;
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "conf_chair_seeing.log", {{kMdlMtConf, "mtservice"}},
                                   [&f] { f.Bus().RunUntilIdle(); });
    f.Pa().Send(Msg(ev::Ev_Mtpa_YouAreSeeing_Ntf, Id(192, 9), U32(chan)));
    f.ExpectNothingElse();
    log.Stop();
    EXPECT_EQ(ctrl.m_mapYouAreSeeing.size(), before.size());
    EXPECT_EQ(ctrl.m_mapYouAreSeeing.count(chan), 0u);
    EXPECT_NE(log.Text().find("is no decoder channel, ignored"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Errors(), "");
  }
}

struct QueryCase {
  const char* name;
  bool peerAfter5p0;
  const char* chairman;  // who the MC named
  uint32_t chairFlag;
  mt::TMtId asked;
  bool listed;      // the asked terminal's entry is in the status list
  bool fromList;    // answered from the list (else asked of the protocol side)
};

// The desktop side's status query: the local entry at once; another
// terminal's from the list only while chairman with a 5.0 peer.
TEST(ConfChairStatus, QueryAnsweredFromTheListOnlyWhileChairWithA5p0Peer) {
  const QueryCase cases[] = {
      {"chair, 5.0, listed", true, "mcu_id: 192 ter_id: 2", 0, Id(192, 3), true, true},
      {"chair, 5.0, not listed", true, "mcu_id: 192 ter_id: 2", 0, Id(192, 3), false, false},
      {"chair, older peer, listed", false, "mcu_id: 192 ter_id: 2", 0, Id(192, 3), true, false},
      {"not chair (the flag set), 5.0, listed", true, "mcu_id: 192 ter_id: 3", 1, Id(192, 3), true, false},
      {"chair, 5.0, an entry without ter_id", true, "mcu_id: 192 ter_id: 2", 0, Id(192, 0), true, false},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    confchairtest::SubscribeChairPeers(f);
    f.InConference(mt::emrtc, c.peerAfter5p0);
    f.Label(192, 2);
    f.Pa().Send(ev::Ev_Mtpa_ChairPos_Rsp, svctest::FromText<mt::TMtId>(c.chairman));
    f.ClearAll();
    CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
    ctrl.m_bIsChair = c.chairFlag;
    const mt::TMtEntityStatus entry = ConfChairEntry(c.asked, ConfChairStatus(true, 7));
    if (c.listed) ctrl.SaveTerStatus(&entry);

    f.Ui().Send(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Cmd, c.asked);
    if (c.fromList) {
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf).With(entry);
    } else {
      f.Pa().Expect(ev::Ev_Mtpa_TerGetTerStatus_Req).With(c.asked).WithUserData(kPaUserData);
    }
    f.ExpectNothingElse();
  }
}

TEST(ConfChairStatus, QueryForTheLocalTerminalIsAnsweredAtOnce) {
  ConfCtrlFixture f;
  JoinAsLocal(f);
  CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
  const mt::TMtEntityStatus local = ConfChairEntry(Id(192, 2), ConfChairStatus(true, 9));
  ctrl.SaveTerStatus(&local);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Cmd, Id(192, 2));
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf).With(local);
  f.ExpectNothingElse();

  // No local entry: an empty status goes out (the miss is logged).
  ctrl.m_mapTerStatus.clear();
  f.Ui().Send(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Cmd, Id(192, 2));
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf).With(mt::TMtEntityStatus());
  f.ExpectNothingElse();
}

// Every answer is notified; the local terminal's is not stored.
TEST(ConfChairStatus, AnswerIsNotifiedAndStoredUnlessLocal) {
  ConfCtrlFixture f;
  JoinAsLocal(f);
  CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
  const mt::TMtEntityStatus localBefore = ctrl.m_mapTerStatus[CMtConfCtrl::KeyOf(Id(192, 2))];

  f.Pa().Send(Msg(ev::Ev_Mtpa_TerGetTerStatus_Rsp, Id(192, 2), ConfChairStatus(false, 3)));
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf).With(ConfChairEntry(Id(192, 2), ConfChairStatus(false, 3)));
  f.ExpectNothingElse();
  EXPECT_EQ(ctrl.m_mapTerStatus[CMtConfCtrl::KeyOf(Id(192, 2))].SerializeAsString(), localBefore.SerializeAsString());

  f.Pa().Send(Msg(ev::Ev_Mtpa_TerGetTerStatus_Rsp, Id(192, 3), ConfChairStatus(true, 4)));
  const mt::TMtEntityStatus other = ConfChairEntry(Id(192, 3), ConfChairStatus(true, 4));
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf).With(other);
  f.ExpectNothingElse();
  ASSERT_EQ(ctrl.m_mapTerStatus.count(CMtConfCtrl::KeyOf(Id(192, 3))), 1u);
  EXPECT_EQ(ctrl.m_mapTerStatus[CMtConfCtrl::KeyOf(Id(192, 3))].SerializeAsString(), other.SerializeAsString());
}

struct PollStepCase {
  const char* name;
  mt::EmAction action;
  uint32_t pollIdx;
  uint32_t pollingReq;
  mt::TMtId answering;
  bool hasVideo;
  bool stepTaken;      // the outstanding request is answered (flag cleared)
  uint32_t idxAfter;   // when no step is taken, or the terminal has no video
};

// The polling step of a status answer: only for the polled terminal's
// outstanding request while polling runs; without video the index moves on
// at once. (Showing a terminal with video is the polling's own step.)
TEST(ConfChairStatus, StatusAnswerTakesOnePollingStep) {
  const PollStepCase cases[] = {
      {"polled terminal without video", mt::emStart, 0, 1, Id(192, 3), false, true, 1},
      {"polled terminal, no video record", mt::emStart, 1, 1, Id(192, 4), false, true, 2},
      {"polled terminal with video", mt::emStart, 0, 1, Id(192, 3), true, true, 0},
      {"another terminal answers", mt::emStart, 0, 1, Id(192, 4), false, false, 0},
      {"no request outstanding", mt::emStart, 0, 0, Id(192, 3), false, false, 0},
      {"polling paused", mt::emPause, 0, 1, Id(192, 3), false, false, 0},
      {"index past the list", mt::emStart, 3, 1, Id(192, 3), false, false, 3},
  };
  for (const PollStepCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    JoinAsLocal(f);
    f.Pa().Send(ev::Ev_Mtpa_ChairPos_Rsp, Id(192, 2));
    f.ClearAll();
    CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
    ctrl.AddTerInfo(Info(192, 3));
    ctrl.AddTerInfo(Info(192, 4));
    ctrl.m_tPollInfo.set_action(c.action);
    ctrl.m_tPollInfo.set_keep_time(5);
    *ctrl.m_tPollInfo.add_mtlist() = Id(192, 3);
    *ctrl.m_tPollInfo.add_mtlist() = Id(192, 4);
    *ctrl.m_tPollInfo.add_mtlist() = Id(192, 5);
    ctrl.m_dwPollIdx = c.pollIdx;
    ctrl.m_bPollingReq = c.pollingReq;

    mt::TTerStatus status = ConfChairStatus(c.hasVideo);
    if (std::string(c.name).find("no video record") != std::string::npos) status.clear_videoinfo();
    f.Pa().Send(Msg(ev::Ev_Mtpa_TerGetTerStatus_Rsp, c.answering, status));
    f.Bus().RunUntilIdle();
    if (!c.stepTaken) {
      EXPECT_EQ(ctrl.m_bPollingReq, c.pollingReq);
      EXPECT_EQ(ctrl.m_dwPollIdx, c.idxAfter);
    } else if (c.hasVideo) {
      EXPECT_EQ(ctrl.m_bPollingReq, 0u);  // the terminal is shown, no request outstanding
    } else {
      EXPECT_EQ(ctrl.m_dwPollIdx, c.idxAfter);
    }
    f.Ui().Clear();
    f.Pa().Clear();
  }
}

struct BadBodyCase {
  const char* name;
  std::function<CMtMsg()> msg;
  uint32_t result;
};

// A required body missing or of another type: nothing happens; the applier
// count alone is passed on (0).
TEST(ConfChairStatus, MissingOrMistypedBodiesChangeNothing) {
  const mt::TMtId other = Id(192, 3);
  const std::vector<BadBodyCase> cases = {
      {"agree speak, none", [&] { return Msg(ev::Ev_MT_BLL_Conf_ChairAgreeSpeak_Cmd); }, 1},
      {"agree speak, a TU32", [&] { return Msg(ev::Ev_MT_BLL_Conf_ChairAgreeSpeak_Cmd, U32(3)); }, 1},
      {"assign speak, a TBOOL32", [&] { return Msg(ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, Bool(true)); }, 1},
      {"applies to speak, none", [&] { return Msg(ev::Ev_Mtpa_TerApplySpeak_Ntf); }, 1},
      {"broadcast answer, a TMtId", [&] { return Msg(ev::Ev_Mtpa_Broadcast_Rsp, other); }, 1},
      {"speaker, none", [&] { return Msg(ev::Ev_Mtpa_Speaker_Ntf); }, 1},
      {"speaker, a TU32", [&] { return Msg(ev::Ev_Mtpa_Speaker_Ntf, U32(3)); }, 1},
      {"you are seeing, no channel", [&] { return Msg(ev::Ev_Mtpa_YouAreSeeing_Ntf, other); }, 1},
      {"you are seeing, a TBOOL32 channel", [&] { return Msg(ev::Ev_Mtpa_YouAreSeeing_Ntf, other, Bool(true)); }, 1},
      {"you are seeing, bodies swapped", [&] { return Msg(ev::Ev_Mtpa_YouAreSeeing_Ntf, U32(1), other); }, 1},
      {"chair transfer, none", [&] { return Msg(ev::Ev_MT_BLL_Conf_ChairTransfer_Cmd); }, 1},
      {"chairman named, none", [&] { return Msg(ev::Ev_Mtpa_ChairPos_Rsp); }, 1},
      {"chairman named, a TU32", [&] { return Msg(ev::Ev_Mtpa_ChairPos_Rsp, U32(2)); }, 1},
      {"chair answer, none", [&] { return Msg(ev::Ev_Mtpa_MakeMeChair_Rsp); }, 1},
      {"chair answer, a TU32", [&] { return Msg(ev::Ev_Mtpa_MakeMeChair_Rsp, U32(1)); }, 1},
      {"chair applied, none", [&] { return Msg(ev::Ev_Mtpa_ChairApply_Ntf); }, 1},
      {"applier count, none", [&] { return Msg(ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd); }, 0},
      {"applier count, a TBOOL32", [&] { return Msg(ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd, Bool(true)); }, 0},
      {"chime in, none", [&] { return Msg(ev::Ev_MT_BLL_Conf_ChiemeIn_Cmd); }, 1},
      {"applies to chime in, a TU32", [&] { return Msg(ev::Ev_Mtpa_ApplyChimeIn_Ntf, U32(3)); }, 1},
      {"chime-in state, none", [&] { return Msg(ev::Ev_Mtpa_ChimeInState_Ntf); }, 1},
      {"chime-in state, a TMtId", [&] { return Msg(ev::Ev_Mtpa_ChimeInState_Ntf, other); }, 1},
      {"poll, none", [&] { return Msg(ev::Ev_MT_BLL_Conf_Poll_Cmd); }, 1},
      {"poll, a TMtId", [&] { return Msg(ev::Ev_MT_BLL_Conf_Poll_Cmd, other); }, 1},
      {"status query, none", [&] { return Msg(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Cmd); }, 1},
      {"status query, a TU32", [&] { return Msg(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Cmd, U32(3)); }, 1},
      {"status answer, no status", [&] { return Msg(ev::Ev_Mtpa_TerGetTerStatus_Rsp, other); }, 1},
      {"status answer, a TU32 status", [&] { return Msg(ev::Ev_Mtpa_TerGetTerStatus_Rsp, other, U32(3)); }, 1},
      {"status answer, bodies swapped", [&] { return Msg(ev::Ev_Mtpa_TerGetTerStatus_Rsp, ConfChairStatus(true), other); }, 1},
  };
  ConfCtrlFixture f;
  JoinAsLocal(f);
  CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
  f.Pa().Send(ev::Ev_Mtpa_ChairPos_Rsp, other);
  f.ClearAll();
  ctrl.m_tPollInfo.set_action(mt::emStart);
  *ctrl.m_tPollInfo.add_mtlist() = other;
  ctrl.m_bPollingReq = 1;
  const std::string before = ctrl.m_tConfInfo.SerializeAsString() + ctrl.m_tPollInfo.SerializeAsString();
  const auto seeing = ctrl.m_mapYouAreSeeing.size();
  const auto statuses = ctrl.m_mapTerStatus.size();
  for (const BadBodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg msg = c.msg();
    EXPECT_EQ(ctrl.HandleMsg(&msg, 0, 0), c.result);
    f.ExpectNothingElse();
    EXPECT_EQ(ctrl.m_tConfInfo.SerializeAsString() + ctrl.m_tPollInfo.SerializeAsString(), before);
    EXPECT_EQ(ctrl.m_mapYouAreSeeing.size(), seeing);
    EXPECT_EQ(ctrl.m_mapTerStatus.size(), statuses);
    EXPECT_EQ(ctrl.m_bPollingReq, 1u);
    EXPECT_EQ(ctrl.m_bIsChair, 0u);
  }
}

}  // namespace
