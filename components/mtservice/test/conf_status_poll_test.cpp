// Conference control's chair polling over the bus (the desktop side's poll
// command, the protocol side's status answers) with its timer on the virtual
// clock, the reaction to a change of chair, the status requests on becoming
// chair and the current polled terminal.

#include <chrono>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "conf_ctrl_fixture.h"
#include "service_test_util.h"

namespace {

using namespace std::chrono_literals;
using namespace mtbustest::rows;
using confctrltest::ConfCtrlFixture;
using confctrltest::Id;
using confctrltest::Info;

constexpr char kConfStatusPaUser[] = "mtpa*0*0";

// A poll command record.
mt::TMtPollInfo ConfStatusPoll(mt::EmAction action, uint32_t keepTime = 0,
                               std::initializer_list<std::pair<uint32_t, uint32_t>> ids = {},
                               mt::EmMtMediaType media = mt::emMediaVideo) {
  mt::TMtPollInfo info;
  info.set_action(action);
  info.set_keep_time(keepTime);
  info.set_media_type(media);
  for (const auto& [mcu, ter] : ids) *info.add_mtlist() = Id(mcu, ter);
  return info;
}

// A terminal's status answer from the protocol side, with or without video.
CMtMsg ConfStatusAnswer(uint32_t ter, bool hasVideo) {
  mt::TTerStatus status;
  status.add_videoinfo()->set_has_video(hasVideo);
  return svctest::Msg(ev::Ev_Mtpa_TerGetTerStatus_Rsp, Id(192, ter), status);
}

// A conference as 192/2 over RTC with 192/3 and 192/4 online (the protocol
// side's list answer); the chair granted to this terminal (`chair`) or held
// by 192/3; the poll, chair and status traffic subscribed; every inbox
// emptied.
void ConfStatusChairedConference(ConfCtrlFixture& f, bool chair = true) {
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_PollState_Ntf, ev::Ev_MT_BLL_Conf_PollingMt_Ntf,
                    ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, ev::Ev_MT_BLL_Conf_GetChairToken_Ntf,
                    ev::Ev_MT_BLL_Conf_Chair_Ntf});
  f.Pa().Subscribe({ev::Ev_Mtpa_TerGetTerStatus_Req, ev::Ev_Mtpa_SendThisTer_Cmd, ev::Ev_Mtpa_CancelSendThisTer_Cmd,
                    ev::Ev_Mtpa_ChairInviteTer_Req});
  f.InConference(mt::emrtc);
  f.Label(192, 2);
  mt::TRpMtInfo online;
  for (const uint32_t ter : {2u, 3u, 4u}) *online.add_mt_info() = Info(192, ter, "t" + std::to_string(ter));
  f.Pa().Send(ev::Ev_Mtpa_TerGetAllTerName_Rsp, online);
  if (chair) {
    f.Pa().Send(ev::Ev_Mtpa_MakeMeChair_Rsp, mtpbtest::Bool(true));
    f.Bus().RunUntilIdle();
    f.Bus().AdvanceBy(300ms);  // the status requests of the new chair, a timer apart
  } else {
    f.Pa().Send(ev::Ev_Mtpa_ChairPos_Rsp, Id(192, 3));
  }
  f.ClearAll();
  ASSERT_EQ(ConfCtrlFixture::Ctrl().IsChairman(), chair);
}

// The desktop side's poll command.
void ConfStatusCmd(ConfCtrlFixture& f, const mt::TMtPollInfo& info) {
  f.Ui().Send(ev::Ev_MT_BLL_Conf_Poll_Cmd, info);
  f.Bus().RunUntilIdle();
}

// Where polling stands before the command under test, reached over the bus.
enum class ConfStatusState { kNever, kRunning, kPaused, kStopped };

// kRunning: polling 192/3 and 192/4 for 7 s, 192/3 skipped for want of
// video, 192/4 asked (poll index 1); paused or stopped after that.
void ConfStatusReach(ConfCtrlFixture& f, ConfStatusState state) {
  if (state == ConfStatusState::kNever) return;
  ConfStatusCmd(f, ConfStatusPoll(mt::emStart, 7, {{192, 3}, {192, 4}}));
  f.Pa().Send(ConfStatusAnswer(3, false));
  if (state == ConfStatusState::kPaused) ConfStatusCmd(f, ConfStatusPoll(mt::emPause));
  if (state == ConfStatusState::kStopped) ConfStatusCmd(f, ConfStatusPoll(mt::emStop));
  f.ClearAll();
  const bool midRound = state == ConfStatusState::kRunning || state == ConfStatusState::kPaused;
  ASSERT_EQ(ConfCtrlFixture::Ctrl().m_dwPollIdx, midRound ? 1u : 0u);
}

// Polling's whole round over the bus: shown with video, skipped without
// video at once, skipped offline until the timer, an answer nobody awaits
// taking no step, around again, paused, resumed, a second start refused,
// stopped, a late answer after the stop.
TEST(ConfStatusPoll, RoundSkipsPausesResumesAndStops) {
  ConfCtrlFixture f;
  ConfStatusChairedConference(f);
  CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
  svctest::ServiceLogCapture errors(::testing::TempDir() + "conf_status_round.log", log4cplus::ERROR_LOG_LEVEL);
  uint64_t answeredAt = 0;
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_Poll_Cmd,
           {{"mt.TMtPollInfo", "action: emStart keep_time: 10 media_type: emMediaVideo "
                               "mtlist { mcu_id: 192 ter_id: 3 } mtlist { mcu_id: 192 ter_id: 4 } "
                               "mtlist { mcu_id: 192 ter_id: 9 }"}}),  // 192/9 is not online
      Expect("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Req, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}})
          .UserData(kConfStatusPaUser),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emStart keep_time: 10"}}),
      // No timer while the request is outstanding.
      Advance(60s),
      Step("nothing while 192/3 has not answered", [&] { f.ExpectNothingElse(); }),
      Send("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Rsp,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TTerStatus", "videoinfo { has_video: true }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf,
             {{"mt.TMtEntityStatus", "label { mcu_id: 192 ter_id: 3 } ter_status { videoinfo { has_video: true } }"}}),
      Expect("mtpa", ev::Ev_Mtpa_SendThisTer_Cmd,
             {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TU32", "value: 1"}}),  // emMediaVideo
      Expect("ui", ev::Ev_MT_BLL_Conf_PollingMt_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}),
      Advance(9900ms),
      Step("192/3 is shown for its 10 s", [&] { f.ExpectNothingElse(); }),
      Advance(200ms),
      Expect("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Req, {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}}),
      Step("the answer's time", [&] { answeredAt = f.Bus().NowMs(); }),
      Send("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Rsp,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}, {"mt.TTerStatus", "videoinfo { has_video: false }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {{"mt.TMtEntityStatus", "label { mcu_id: 192 ter_id: 4 }"}}),
      Expect("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Req, {{"mt.TMtId", "mcu_id: 192 ter_id: 9"}}),
      Step("192/4 skipped at once", [&] { EXPECT_EQ(f.Bus().NowMs(), answeredAt); }),
      Send("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Rsp,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 9"}, {"mt.TTerStatus", "videoinfo { has_video: true }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {{"mt.TMtEntityStatus", "label { mcu_id: 192 ter_id: 9 }"}}),
      Step("192/9 is not online: nothing shown, around again on the timer", [&] {
        f.ExpectNothingElse();
        EXPECT_EQ(c.m_dwPollIdx, 0u);
        EXPECT_TRUE(CMtConfCtrl::SameLabel(c.m_tPollingMt, Id(192, 3)));
      }),
      Advance(9900ms),
      Step("the offline terminal's turn passes", [&] { f.ExpectNothingElse(); }),
      Advance(200ms),
      Expect("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Req, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}),
      Send("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Rsp,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}, {"mt.TTerStatus", "videoinfo { has_video: true }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {{"mt.TMtEntityStatus", "label { mcu_id: 192 ter_id: 4 }"}}),
      Step("192/4 was not asked: no poll step", [&] { f.ExpectNothingElse(); }),
      Send("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Rsp,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TTerStatus", "videoinfo { has_video: true }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {{"mt.TMtEntityStatus", "label { mcu_id: 192 ter_id: 3 }"}}),
      Expect("mtpa", ev::Ev_Mtpa_SendThisTer_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollingMt_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}),
      // Pause: the running timer is stopped.
      Send("ui", ev::Ev_MT_BLL_Conf_Poll_Cmd, {{"mt.TMtPollInfo", "action: emPause"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emPause keep_time: 10"}}),
      Advance(60s),
      Step("nothing while paused", [&] { f.ExpectNothingElse(); }),
      Send("ui", ev::Ev_MT_BLL_Conf_Poll_Cmd,
           {{"mt.TMtPollInfo", "action: emStart keep_time: 5 mtlist { mcu_id: 192 ter_id: 4 }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emPause keep_time: 10"}}),
      Send("ui", ev::Ev_MT_BLL_Conf_Poll_Cmd, {{"mt.TMtPollInfo", "action: emResume"}}),
      Expect("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Req, {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emStart keep_time: 10"}}),
      Send("ui", ev::Ev_MT_BLL_Conf_Poll_Cmd,
           {{"mt.TMtPollInfo", "action: emStart keep_time: 5 mtlist { mcu_id: 192 ter_id: 4 }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emStart keep_time: 10"}}),
      Send("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Rsp,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}, {"mt.TTerStatus", "videoinfo { has_video: true }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {{"mt.TMtEntityStatus", "label { mcu_id: 192 ter_id: 4 }"}}),
      Expect("mtpa", ev::Ev_Mtpa_SendThisTer_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollingMt_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}}),
      // Stop: the running timer is stopped and the view cancelled.
      Send("ui", ev::Ev_MT_BLL_Conf_Poll_Cmd, {{"mt.TMtPollInfo", "action: emStop"}}),
      Expect("mtpa", ev::Ev_Mtpa_CancelSendThisTer_Cmd).UserData(kConfStatusPaUser),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emStop"}}),
      Advance(60s),
      Send("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Rsp,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TTerStatus", "videoinfo { has_video: true }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {{"mt.TMtEntityStatus", "label { mcu_id: 192 ter_id: 3 }"}}),
  };
  ASSERT_TRUE(f.Run(table));
  f.ExpectNothingElse();
  errors.Stop();
  // The two refused starts, nothing else.
  EXPECT_EQ(errors.Text(),
            "MDL_MTCONF [CMtConfCtrl::PollCmd] param is error,  bChair=1\n"
            "MDL_MTCONF [CMtConfCtrl::PollCmd] param is error,  bChair=1\n");
  EXPECT_EQ(c.m_tPollInfo.action(), mt::emStop);
  EXPECT_EQ(c.m_tPollInfo.mtlist_size(), 0);
  EXPECT_EQ(c.m_tPollInfo.keep_time(), 0u);
  EXPECT_EQ(c.m_dwPollIdx, 0u);
  EXPECT_TRUE(CMtConfCtrl::SameLabel(c.m_tViewTerParam.mt(), Id(192, 4)));
}

// A start is carried out only from a resting state, by the chairman, with
// a list and a keep time; a refused one still reports the unchanged state.
TEST(ConfStatusPoll, StartsAreRefusedUnlessRestingChairWithListAndKeepTime) {
  struct StartCase {
    const char* name;
    ConfStatusState before;
    bool chair;
    mt::TMtPollInfo start;
    bool accepted;
  };
  const StartCase cases[] = {
      {"never polled", ConfStatusState::kNever, true, ConfStatusPoll(mt::emStart, 5, {{192, 3}}), true},
      {"stopped", ConfStatusState::kStopped, true, ConfStatusPoll(mt::emStart, 5, {{192, 3}}), true},
      {"running", ConfStatusState::kRunning, true, ConfStatusPoll(mt::emStart, 5, {{192, 3}}), false},
      {"paused", ConfStatusState::kPaused, true, ConfStatusPoll(mt::emStart, 5, {{192, 3}}), false},
      {"not the chairman", ConfStatusState::kNever, false, ConfStatusPoll(mt::emStart, 5, {{192, 3}}), false},
      {"empty list", ConfStatusState::kNever, true, ConfStatusPoll(mt::emStart, 5), false},
      {"keep time 0", ConfStatusState::kNever, true, ConfStatusPoll(mt::emStart, 0, {{192, 3}}), false},
  };
  for (const StartCase& sc : cases) {
    SCOPED_TRACE(sc.name);
    ConfCtrlFixture f;
    ConfStatusChairedConference(f, sc.chair);
    ConfStatusReach(f, sc.before);
    CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
    const mt::TMtPollInfo before = c.m_tPollInfo;
    svctest::ServiceLogCapture errors(::testing::TempDir() + "conf_status_start.log", log4cplus::ERROR_LOG_LEVEL);
    ConfStatusCmd(f, sc.start);
    errors.Stop();
    const std::string refusal = std::string("[CMtConfCtrl::PollCmd] param is error,  bChair=") + (sc.chair ? "1" : "0");
    EXPECT_EQ(errors.Text().find(refusal) != std::string::npos, !sc.accepted) << errors.Text();
    const mt::TMtPollInfo& want = sc.accepted ? sc.start : before;
    if (sc.accepted) {
      f.Pa().Expect(ev::Ev_Mtpa_TerGetTerStatus_Req).With(Id(192, 3)).WithUserData(kConfStatusPaUser);
      EXPECT_EQ(c.m_bPollingReq, 1u);
      EXPECT_EQ(c.m_dwPollIdx, 0u);
    }
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_PollState_Ntf).With(want).WithBodyCount(1);
    f.ExpectNothingElse();
    EXPECT_EQ(c.m_tPollInfo.SerializeAsString(), want.SerializeAsString());
  }
}

// A stop is carried out from every state but a stop, also before polling
// ever ran; no poll timer fires after it. Actions that do not fit the state
// change nothing.
TEST(ConfStatusPoll, StopFromEveryStateButStopAndOtherActionsRefused) {
  struct StopCase {
    const char* name;
    ConfStatusState before;
    mt::EmAction command;
    bool cancels;
    mt::EmAction after;
  };
  const StopCase cases[] = {
      {"stop before any poll", ConfStatusState::kNever, mt::emStop, true, mt::emStop},
      {"stop while running", ConfStatusState::kRunning, mt::emStop, true, mt::emStop},
      {"stop while paused", ConfStatusState::kPaused, mt::emStop, true, mt::emStop},
      {"stop when stopped", ConfStatusState::kStopped, mt::emStop, false, mt::emStop},
      {"pause when not running", ConfStatusState::kStopped, mt::emPause, false, mt::emStop},
      {"resume when not paused", ConfStatusState::kRunning, mt::emResume, false, mt::emStart},
      {"an action that is no command", ConfStatusState::kRunning, mt::emActionBegin, false, mt::emStart},
  };
  for (const StopCase& sc : cases) {
    SCOPED_TRACE(sc.name);
    ConfCtrlFixture f;
    ConfStatusChairedConference(f);
    ConfStatusReach(f, sc.before);
    CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
    const int listBefore = c.m_tPollInfo.mtlist_size();
    const uint32_t indexBefore = c.m_dwPollIdx;
    ConfStatusCmd(f, ConfStatusPoll(sc.command));
    if (sc.cancels) f.Pa().Expect(ev::Ev_Mtpa_CancelSendThisTer_Cmd).WithBodyCount(0).WithUserData(kConfStatusPaUser);
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_PollState_Ntf).With(c.m_tPollInfo).WithBodyCount(1);
    f.ExpectNothingElse();
    EXPECT_EQ(c.m_tPollInfo.action(), sc.after);
    EXPECT_EQ(c.m_tPollInfo.mtlist_size(), sc.cancels ? 0 : listBefore);
    EXPECT_EQ(c.m_dwPollIdx, sc.cancels ? 0u : indexBefore);
    if (sc.after == mt::emStop) {
      f.Bus().AdvanceBy(60s);  // no poll timer left
      f.ExpectNothingElse();
    }
  }
}

// A missing poll record changes nothing, whether it comes over the bus
// (the handler drops the message) or reaches the operation itself.
TEST(ConfStatusPoll, MissingPollRecordChangesNothing) {
  ConfCtrlFixture f;
  ConfStatusChairedConference(f);
  ConfStatusReach(f, ConfStatusState::kRunning);
  CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
  const std::string before = c.m_tPollInfo.SerializeAsString();
  f.Ui().Send(ev::Ev_MT_BLL_Conf_Poll_Cmd);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_Poll_Cmd, Id(192, 3));
  f.ExpectNothingElse();
  c.PollCmd(nullptr);
  f.ExpectNothingElse();
  EXPECT_EQ(c.m_tPollInfo.SerializeAsString(), before);
}

// Losing the chair (withdrawn, or a refusal while chairman) stops a poll
// that runs or is paused, and nothing else; gaining it in a conference this
// terminal created invites the call's terminals once.
TEST(ConfStatusPoll, ChairChangeStopsPollingOrInvitesOnce) {
  struct LossCase {
    const char* name;
    ConfStatusState before;
    bool withdrawn;  // else refused
    bool stops;
  };
  const LossCase cases[] = {
      {"withdrawn, never polled", ConfStatusState::kNever, true, false},
      {"withdrawn while running", ConfStatusState::kRunning, true, true},
      {"withdrawn while paused", ConfStatusState::kPaused, true, true},
      {"withdrawn when stopped", ConfStatusState::kStopped, true, false},
      {"refused while running", ConfStatusState::kRunning, false, true},
  };
  for (const LossCase& lc : cases) {
    SCOPED_TRACE(lc.name);
    ConfCtrlFixture f;
    ConfStatusChairedConference(f);
    ConfStatusReach(f, lc.before);
    CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
    const mt::EmAction before = c.m_tPollInfo.action();
    if (lc.withdrawn) {
      f.Pa().Send(ev::Ev_Mtpa_WithdrawChair_Ntf);
    } else {
      f.Pa().Send(ev::Ev_Mtpa_MakeMeChair_Rsp, mtpbtest::Bool(false));
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_GetChairToken_Ntf).With(mtpbtest::Bool(false));
    }
    if (lc.stops) {
      f.Pa().Expect(ev::Ev_Mtpa_CancelSendThisTer_Cmd);
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_PollState_Ntf).With(svctest::FromText<mt::TMtPollInfo>("action: emStop"));
    }
    if (lc.withdrawn) f.Ui().Expect(ev::Ev_MT_BLL_Conf_Chair_Ntf).With(Id(0, 0));
    f.ExpectNothingElse();
    EXPECT_EQ(c.m_tPollInfo.action(), lc.stops ? mt::emStop : before);
    f.Bus().AdvanceBy(60s);  // no poll timer left running
    f.ExpectNothingElse();
  }

  ConfCtrlFixture f;
  ConfStatusChairedConference(f, false);
  CMtCall& call = ConfCtrlFixture::Call();
  call.m_bCreateConf = 1;
  call.m_tMtList = svctest::FromText<mt::TRpMtAddr>(
      "mt_addr { type: emDialNum alias: \"80001\" } mt_addr { type: emAddrE164 alias: \"80002\" }");
  f.Pa().Send(ev::Ev_Mtpa_MakeMeChair_Rsp, mtpbtest::Bool(true));
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_GetChairToken_Ntf).With(mtpbtest::Bool(true));
  f.Pa().Expect(ev::Ev_Mtpa_TerGetTerStatus_Req).With(Id(192, 3));
  f.Pa().Expect(ev::Ev_Mtpa_ChairInviteTer_Req).With(call.m_tMtList.mt_addr(0)).WithUserData(kConfStatusPaUser);
  f.Pa().Expect(ev::Ev_Mtpa_ChairInviteTer_Req).With(call.m_tMtList.mt_addr(1));
  f.ExpectNothingElse();
  f.Bus().AdvanceBy(100ms);  // the next status request, a timer after the first
  f.Pa().Expect(ev::Ev_Mtpa_TerGetTerStatus_Req).With(Id(192, 4));
  f.ExpectNothingElse();
  f.Bus().AdvanceBy(100ms);
  EXPECT_EQ(call.m_bCreateConf, 0u);
  EXPECT_EQ(call.m_tMtList.mt_addr_size(), 2);
  f.Pa().Send(ev::Ev_Mtpa_MakeMeChair_Rsp, mtpbtest::Bool(true));  // created once: invited once
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_GetChairToken_Ntf).With(mtpbtest::Bool(true));
  f.ExpectNothingElse();
}

// Only the local terminal online: no request, but the change is logged; a
// peer stack before 5.0 is not asked at all.
TEST(ConfStatusPoll, GetAllTerStatusAsksNothingOfNoOtherOrAnOldPeer) {
  for (const bool after5p0 : {true, false}) {
    SCOPED_TRACE(after5p0);
    ConfCtrlFixture f;
    f.Pa().Subscribe({ev::Ev_Mtpa_TerGetTerStatus_Req});
    f.InConference(mt::emrtc, after5p0);
    f.Label(192, 2);
    CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
    c.AddTerInfo(Info(192, 2));
    if (!after5p0) c.AddTerInfo(Info(192, 3));
    svctest::ServiceLogCapture log(::testing::TempDir() + "conf_status_all.log", log4cplus::INFO_LOG_LEVEL);
    c.GetAllTerStatus();
    f.ExpectNothingElse();
    log.Stop();
    EXPECT_EQ(log.Text().find("[CMtConfCtrl::GetAllTerStatus] become chair, get all ter status") != std::string::npos,
              after5p0)
        << log.Text();
  }
}

// On becoming chair every other online terminal is asked for its status,
// in list order, one request after another with a 3 ms timer between them
// on the service's clock (the platform's timers run in 100 ms steps), never
// back to back; the line follows the last request's gap. A call's end stops
// the round.
TEST(ConfStatusPoll, GetAllTerStatusSpacesTheRequestsByATimer) {
  ConfCtrlFixture f;
  f.Pa().Subscribe({ev::Ev_Mtpa_TerGetTerStatus_Req});
  f.InConference(mt::emrtc, true);
  f.Label(192, 2);
  CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
  for (const uint32_t ter : {2u, 3u, 4u, 5u}) c.AddTerInfo(Info(192, ter));
  svctest::ServiceLogCapture log(::testing::TempDir() + "conf_status_gap.log", log4cplus::INFO_LOG_LEVEL);
  const std::string line = "[CMtConfCtrl::GetAllTerStatus] become chair, get all ter status";
  c.GetAllTerStatus();
  f.Bus().RunUntilIdle();
  for (const uint32_t ter : {3u, 4u, 5u}) {
    SCOPED_TRACE(ter);
    f.Pa().Expect(ev::Ev_Mtpa_TerGetTerStatus_Req).With(Id(192, ter));
    f.ExpectNothingElse();  // the next one waits for the timer
    EXPECT_EQ(log.Text().find(line), std::string::npos);
    f.Bus().AdvanceBy(100ms);
  }
  f.ExpectNothingElse();
  log.Stop();
  EXPECT_NE(log.Text().find(line), std::string::npos) << log.Text();

  c.GetAllTerStatus();
  f.Bus().RunUntilIdle();
  f.Pa().Expect(ev::Ev_Mtpa_TerGetTerStatus_Req).With(Id(192, 3));
  c.Reset();
  f.Bus().AdvanceBy(1s);
  f.ExpectNothingElse();
}

// The current polled terminal is answered to the asker.
TEST(ConfStatusPoll, CurrentPolledTerminalAnsweredToTheAsker) {
  ConfCtrlFixture f;
  ConfStatusChairedConference(f);
  ConfCtrlFixture::Ctrl().m_tPollingMt = Id(192, 4);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_GetCurPollMt_Req);
  f.Bus().RunUntilIdle();
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_GetCurPollMt_Rsp).With(Id(192, 4)).WithBodyCount(1);
  f.ExpectNothingElse();
}

}  // namespace
