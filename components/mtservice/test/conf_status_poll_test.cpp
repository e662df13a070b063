// Conference control's chair polling with its timer on the virtual clock,
// the reaction to a change of chair, the status requests on becoming chair
// and the current polled terminal.

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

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

// A conference this terminal (192/2) chairs, with 192/3 and 192/4 online;
// the poll traffic subscribed.
void ConfStatusChairedConference(ConfCtrlFixture& f) {
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_PollState_Ntf, ev::Ev_MT_BLL_Conf_PollingMt_Ntf});
  f.Pa().Subscribe({ev::Ev_Mtpa_TerGetTerStatus_Req, ev::Ev_Mtpa_SendThisTer_Cmd, ev::Ev_Mtpa_CancelSendThisTer_Cmd});
  f.InConference(mt::emrtc);
  f.Label(192, 2);
  CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
  *c.m_tConfInfo.mutable_chairman() = Id(192, 2);
  c.AddTerInfo(Info(192, 2, "local"));
  c.AddTerInfo(Info(192, 3, "three"));
  c.AddTerInfo(Info(192, 4, "four"));
}

void ConfStatusCmd(mt::TMtPollInfo info) { ConfCtrlFixture::Ctrl().PollCmd(&info); }

// What the terminal-status response does with the answer of a terminal while
// polling runs: the awaited terminal with video is shown, one without video
// is skipped and the next one asked at once.
void ConfStatusPollAnswer(const mt::TMtId& from, bool hasVideo) {
  CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
  const auto size = static_cast<uint32_t>(c.m_tPollInfo.mtlist_size());
  if (c.m_dwPollIdx >= size || c.m_tPollInfo.action() != mt::emStart) return;
  if (c.m_bPollingReq == 0 || !CMtConfCtrl::SameLabel(from, c.m_tPollInfo.mtlist(static_cast<int>(c.m_dwPollIdx)))) {
    return;
  }
  c.m_bPollingReq = 0;
  if (hasVideo) {
    c.OnPolling();
  } else {
    ++c.m_dwPollIdx;
    c.OnPollReq();
  }
}

// Polling's whole round: shown with video, skipped without video at once,
// skipped offline until the timer, around again, paused, resumed, a second
// start refused, stopped.
TEST(ConfStatusPoll, RoundSkipsPausesResumesAndStops) {
  ConfCtrlFixture f;
  ConfStatusChairedConference(f);
  CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
  svctest::ServiceLogCapture errors(::testing::TempDir() + "conf_status_round.log", log4cplus::ERROR_LOG_LEVEL);
  uint64_t answeredAt = 0;
  mtbustest::Scenario s(f.Bus());
  f.AddTo(s);
  const mtbustest::Row table[] = {
      Step("start: 192/3, 192/4, 192/9 (offline), 10 s each",
           [] { ConfStatusCmd(ConfStatusPoll(mt::emStart, 10, {{192, 3}, {192, 4}, {192, 9}})); }),
      Expect("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Req, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}})
          .UserData(kConfStatusPaUser),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emStart keep_time: 10"}}),
      // No timer while the request is outstanding.
      Advance(60s),
      Step("nothing while 192/3 has not answered", [&] { f.ExpectNothingElse(); }),
      Step("192/3 answers with video", [] { ConfStatusPollAnswer(Id(192, 3), true); }),
      Expect("mtpa", ev::Ev_Mtpa_SendThisTer_Cmd,
             {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TU32", "value: 1"}}),  // emMediaVideo
      Expect("ui", ev::Ev_MT_BLL_Conf_PollingMt_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}),
      Advance(9900ms),
      Step("192/3 is shown for its 10 s", [&] { f.ExpectNothingElse(); }),
      Advance(200ms),
      Expect("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Req, {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}}),
      Step("192/4 answers without video", [&] {
        answeredAt = f.Bus().NowMs();
        ConfStatusPollAnswer(Id(192, 4), false);
      }),
      Expect("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Req, {{"mt.TMtId", "mcu_id: 192 ter_id: 9"}}),
      Step("skipped at once", [&] { EXPECT_EQ(f.Bus().NowMs(), answeredAt); }),
      Step("192/9 answers with video but is not online", [] { ConfStatusPollAnswer(Id(192, 9), true); }),
      Step("nothing shown; around again on the timer", [&] {
        f.ExpectNothingElse();
        EXPECT_EQ(c.m_dwPollIdx, 0u);
        EXPECT_TRUE(CMtConfCtrl::SameLabel(c.m_tPollingMt, Id(192, 3)));
      }),
      Advance(9900ms),
      Step("the skipped terminal's turn passes", [&] { f.ExpectNothingElse(); }),
      Advance(200ms),
      Expect("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Req, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}),
      Step("192/3 answers with video", [] { ConfStatusPollAnswer(Id(192, 3), true); }),
      Expect("mtpa", ev::Ev_Mtpa_SendThisTer_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollingMt_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}),
      // Pause: the running timer is stopped.
      Step("pause", [] { ConfStatusCmd(ConfStatusPoll(mt::emPause)); }),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emPause keep_time: 10"}}),
      Advance(60s),
      Step("nothing while paused", [&] { f.ExpectNothingElse(); }),
      Step("a start while paused", [] {
        ConfStatusCmd(ConfStatusPoll(mt::emStart, 5, {{192, 4}}));
      }),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emPause keep_time: 10"}}),
      Step("resume", [] { ConfStatusCmd(ConfStatusPoll(mt::emResume)); }),
      Expect("mtpa", ev::Ev_Mtpa_TerGetTerStatus_Req, {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emStart keep_time: 10"}}),
      Step("a start while running", [] {
        ConfStatusCmd(ConfStatusPoll(mt::emStart, 5, {{192, 4}}));
      }),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emStart keep_time: 10"}}),
      Step("192/4 answers with video", [] { ConfStatusPollAnswer(Id(192, 4), true); }),
      Expect("mtpa", ev::Ev_Mtpa_SendThisTer_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollingMt_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}}),
      // Stop: the running timer is stopped and the view cancelled.
      Step("stop", [] { ConfStatusCmd(ConfStatusPoll(mt::emStop)); }),
      Expect("mtpa", ev::Ev_Mtpa_CancelSendThisTer_Cmd),
      Expect("ui", ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emStop"}}),
      Advance(60s),
  };
  ASSERT_TRUE(s.Run(table));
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
    mt::EmAction before;  // the poll state at the start
    bool chair;
    mt::TMtPollInfo start;
    bool accepted;
  };
  const StartCase cases[] = {
      {"never polled", mt::emActionBegin, true, ConfStatusPoll(mt::emStart, 5, {{192, 3}}), true},
      {"stopped", mt::emStop, true, ConfStatusPoll(mt::emStart, 5, {{192, 3}}), true},
      {"running", mt::emStart, true, ConfStatusPoll(mt::emStart, 5, {{192, 3}}), false},
      {"paused", mt::emPause, true, ConfStatusPoll(mt::emStart, 5, {{192, 3}}), false},
      {"not the chairman", mt::emActionBegin, false, ConfStatusPoll(mt::emStart, 5, {{192, 3}}), false},
      {"empty list", mt::emActionBegin, true, ConfStatusPoll(mt::emStart, 5), false},
      {"keep time 0", mt::emActionBegin, true, ConfStatusPoll(mt::emStart, 0, {{192, 3}}), false},
  };
  for (const StartCase& sc : cases) {
    SCOPED_TRACE(sc.name);
    ConfCtrlFixture f;
    ConfStatusChairedConference(f);
    CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
    if (!sc.chair) *c.m_tConfInfo.mutable_chairman() = Id(192, 3);
    c.m_tPollInfo = ConfStatusPoll(sc.before, 7, {{192, 4}});
    const mt::TMtPollInfo before = c.m_tPollInfo;
    svctest::ServiceLogCapture errors(::testing::TempDir() + "conf_status_start.log", log4cplus::ERROR_LOG_LEVEL);
    c.PollCmd(&sc.start);
    f.Bus().RunUntilIdle();
    errors.Stop();
    const std::string refusal = std::string("[CMtConfCtrl::PollCmd] param is error,  bChair=") + (sc.chair ? "1" : "0");
    EXPECT_EQ(errors.Text().find(refusal) != std::string::npos, !sc.accepted) << errors.Text();
    const mt::TMtPollInfo& want = sc.accepted ? sc.start : before;
    if (sc.accepted) {
      f.Pa().Expect(ev::Ev_Mtpa_TerGetTerStatus_Req).With(Id(192, 3));
      EXPECT_EQ(c.m_bPollingReq, 1u);
    }
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_PollState_Ntf).With(want).WithBodyCount(1);
    f.ExpectNothingElse();
    EXPECT_EQ(c.m_tPollInfo.SerializeAsString(), want.SerializeAsString());
  }
}

// A stop is carried out from every state but a stop, also before polling
// ever ran; an unknown action and a missing record change nothing.
TEST(ConfStatusPoll, StopFromEveryStateButStopAndOtherActionsRefused) {
  struct StopCase {
    const char* name;
    mt::EmAction before;
    mt::EmAction command;
    bool cancels;
    mt::EmAction after;
  };
  const StopCase cases[] = {
      {"stop before any poll", mt::emActionBegin, mt::emStop, true, mt::emStop},
      {"stop while paused", mt::emPause, mt::emStop, true, mt::emStop},
      {"stop when stopped", mt::emStop, mt::emStop, false, mt::emStop},
      {"pause when not running", mt::emStop, mt::emPause, false, mt::emStop},
      {"resume when not paused", mt::emStart, mt::emResume, false, mt::emStart},
      {"an action that is no command", mt::emStart, mt::emActionBegin, false, mt::emStart},
  };
  for (const StopCase& sc : cases) {
    SCOPED_TRACE(sc.name);
    ConfCtrlFixture f;
    ConfStatusChairedConference(f);
    CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
    c.m_tPollInfo = ConfStatusPoll(sc.before, 7, {{192, 4}});
    c.m_dwPollIdx = 1;
    ConfStatusCmd(ConfStatusPoll(sc.command));
    f.Bus().RunUntilIdle();
    if (sc.cancels) f.Pa().Expect(ev::Ev_Mtpa_CancelSendThisTer_Cmd).WithBodyCount(0).WithUserData(kConfStatusPaUser);
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_PollState_Ntf).With(c.m_tPollInfo);
    f.ExpectNothingElse();
    EXPECT_EQ(c.m_tPollInfo.action(), sc.after);
    EXPECT_EQ(c.m_tPollInfo.mtlist_size(), sc.cancels ? 0 : 1);
    EXPECT_EQ(c.m_dwPollIdx, sc.cancels ? 0u : 1u);
  }
  ConfCtrlFixture f;
  ConfStatusChairedConference(f);
  ConfCtrlFixture::Ctrl().PollCmd(nullptr);
  f.ExpectNothingElse();
}

// Losing the chair stops a poll that runs or is paused, and nothing else;
// gaining it in a conference this terminal created invites the call's
// terminals once.
TEST(ConfStatusPoll, ChairChangeStopsPollingOrInvitesOnce) {
  struct LossCase {
    mt::EmAction before;
    bool stops;
  };
  for (const LossCase lc : {LossCase{mt::emActionBegin, false}, LossCase{mt::emStart, true},
                            LossCase{mt::emPause, true}, LossCase{mt::emStop, false}}) {
    SCOPED_TRACE(lc.before);
    ConfCtrlFixture f;
    ConfStatusChairedConference(f);
    CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
    c.m_tPollInfo = ConfStatusPoll(lc.before, 7, {{192, 4}});
    c.OnChairChanged(false);
    f.Bus().RunUntilIdle();
    if (lc.stops) {
      f.Pa().Expect(ev::Ev_Mtpa_CancelSendThisTer_Cmd);
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_PollState_Ntf).With(svctest::FromText<mt::TMtPollInfo>("action: emStop"));
    }
    f.ExpectNothingElse();
    EXPECT_EQ(c.m_tPollInfo.action(), lc.stops ? mt::emStop : lc.before);
  }

  ConfCtrlFixture f;
  ConfStatusChairedConference(f);
  CMtCall& call = ConfCtrlFixture::Call();
  call.m_bCreateConf = 1;
  call.m_tMtList = svctest::FromText<mt::TRpMtAddr>(
      "mt_addr { type: emDialNum alias: \"80001\" } mt_addr { type: emAddrE164 alias: \"80002\" }");
  ConfCtrlFixture::Ctrl().OnChairChanged(true);
  f.Bus().RunUntilIdle();
  f.Pa().Expect(ev::Ev_Mtpa_ChairInviteTer_Req).With(call.m_tMtList.mt_addr(0)).WithUserData(kConfStatusPaUser);
  f.Pa().Expect(ev::Ev_Mtpa_ChairInviteTer_Req).With(call.m_tMtList.mt_addr(1));
  f.ExpectNothingElse();
  EXPECT_EQ(call.m_bCreateConf, 0u);
  EXPECT_EQ(call.m_tMtList.mt_addr_size(), 2);
  ConfCtrlFixture::Ctrl().OnChairChanged(true);  // created once: invited once
  f.ExpectNothingElse();
}

// Chair granted with 200 online terminals: one status request for each of
// the 199 others, in list order, and the service task does not wait.
TEST(ConfStatusPoll, ChairGrantedWith200TerminalsAsksAllInListOrderAtOnce) {
  ConfCtrlFixture f;
  f.Pa().Subscribe({ev::Ev_Mtpa_TerGetTerStatus_Req});
  f.InConference(mt::emrtc, true);
  f.Label(192, 50);
  CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
  std::vector<std::pair<uint32_t, uint32_t>> want;
  for (uint32_t i = 0; i < 200; ++i) {
    // Inserted out of order: 193 before 192, terminals backwards.
    const uint32_t mcu = i < 100 ? 193 : 192;
    const uint32_t ter = 100 - (i % 100);
    c.AddTerInfo(Info(mcu, ter));
    if (!(mcu == 192 && ter == 50)) want.emplace_back(mcu, ter);
  }
  std::sort(want.begin(), want.end());
  ASSERT_EQ(want.size(), 199u);
  const uint64_t before = f.Bus().NowMs();
  c.GetAllTerStatus();
  ASSERT_TRUE(f.Bus().RunUntilIdle());
  EXPECT_EQ(f.Bus().NowMs(), before);
  for (const auto& [mcu, ter] : want) {
    auto req = f.Pa().Expect(ev::Ev_Mtpa_TerGetTerStatus_Req).With(Id(mcu, ter)).WithBodyCount(1);
    if (!req.Found()) break;
  }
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
