// The chair, speak and chime-in applications' 30 s timers on the virtual
// clock (armed by the application, stopped by its answer or not), and what
// the chair and status handlers hand to the status and polling operations:
// every other terminal's status asked on a new chair, the next poll step,
// the local status for the MC, the poll command.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "conf_chair_env.h"
#include "conf_ctrl_fixture.h"
#include "zur/clock.h"

namespace {

using namespace std::chrono_literals;
using namespace mtbustest::rows;
using callouttest::kPaUserData;
using confchairtest::JoinAsLocal;
using confctrltest::ConfCtrlFixture;
using confctrltest::Id;
using confctrltest::Info;
using svctest::Msg;

struct TimerCase {
  const char* name;
  const char* apply;   // the desktop side's application
  const char* answer;  // the protocol side's answer, "" for none
  const char* answerBody;
  const char* timeout;  // the notice, "" when the answer stopped the timer
};

TEST(ConfChairTimers, ApplicationsTimeOutAfter30sUnlessAnswered) {
  const TimerCase cases[] = {
      {"chair, no answer", ev::Ev_MT_BLL_Conf_ApplyChair_Cmd, "", "", ev::Ev_MT_BLL_Conf_ApplyChairTimerOut_Ntf},
      {"chair refused", ev::Ev_MT_BLL_Conf_ApplyChair_Cmd, ev::Ev_Mtpa_MakeMeChair_Rsp, "value: false",
       ev::Ev_MT_BLL_Conf_ApplyChairTimerOut_Ntf},
      {"chair granted", ev::Ev_MT_BLL_Conf_ApplyChair_Cmd, ev::Ev_Mtpa_MakeMeChair_Rsp, "value: true", ""},
      {"speak, no answer", ev::Ev_MT_BLL_Conf_ApplySpeak_Cmd, "", "", ev::Ev_MT_BLL_Conf_ApplySpeakTimerOut_Ntf},
      {"speak, seen by all", ev::Ev_MT_BLL_Conf_ApplySpeak_Cmd, ev::Ev_Mtpa_SeenByAll_Ntf, "", ""},
      {"speak, another speaker", ev::Ev_MT_BLL_Conf_ApplySpeak_Cmd, ev::Ev_Mtpa_Speaker_Ntf,
       "mcu_id: 192 ter_id: 3", ev::Ev_MT_BLL_Conf_ApplySpeakTimerOut_Ntf},
      {"chime-in, no answer", ev::Ev_MT_BLL_Conf_ApplyChiemeIn_Cmd, "", "",
       ev::Ev_MT_BLL_Conf_ApplyChiemeTimerOut_Ntf},
      {"chime-in failed", ev::Ev_MT_BLL_Conf_ApplyChiemeIn_Cmd, ev::Ev_Mtpa_ChimeFailed_Ntf, "",
       ev::Ev_MT_BLL_Conf_ApplyChiemeTimerOut_Ntf},
      {"chime-in state", ev::Ev_MT_BLL_Conf_ApplyChiemeIn_Cmd, ev::Ev_Mtpa_ChimeInState_Ntf, "value: true", ""},
      {"chime-in state without result", ev::Ev_MT_BLL_Conf_ApplyChiemeIn_Cmd, ev::Ev_Mtpa_ChimeInState_Ntf, "",
       ""},
  };
  for (const TimerCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    JoinAsLocal(f);
    f.Ui().Send(c.apply);
    f.Bus().AdvanceBy(10s);
    if (*c.answer != '\0') {
      CMtMsg answer;
      answer.SetMsgId(c.answer);
      if (std::string(c.answer) == ev::Ev_Mtpa_Speaker_Ntf) {
        answer.AddBody(svctest::FromText<mt::TMtId>(c.answerBody));
      } else if (*c.answerBody != '\0') {
        answer.AddBody(svctest::FromText<mt::TBOOL32>(c.answerBody));
      }
      f.Pa().Send(answer);
    }
    f.ClearAll();
    f.Bus().AdvanceBy(19800ms);  // 29.8 s after the application
    f.ExpectNothingElse();
    f.Bus().AdvanceBy(callouttest::kTimerSlack + 200ms);
    if (*c.timeout != '\0') f.Ui().Expect(c.timeout).WithBodyCount(0);
    f.Bus().AdvanceBy(60s);  // once
    f.ExpectNothingElse();
  }
}

// A refused application is followed by its time-out 30 s after the
// application; a later grant stops nothing that is not running.
TEST(ConfChairTimers, RefusalThenTimeOutAsTheDesktopSeesIt) {
  ConfCtrlFixture f;
  JoinAsLocal(f);
  const mtbustest::Row table[] = {
      Send("mtpa", ev::Ev_Mtpa_ChairPos_Rsp, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_Chair_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}),
      Send("ui", ev::Ev_MT_BLL_Conf_ApplyChair_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_MakeMeChair_Req).UserData(kPaUserData),
      Advance(2s),
      Send("mtpa", ev::Ev_Mtpa_MakeMeChair_Rsp, {{"mt.TBOOL32", "value: false"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_GetChairToken_Ntf, {{"mt.TBOOL32", "value: false"}}),
      Advance(28200ms),
      Expect("ui", ev::Ev_MT_BLL_Conf_ApplyChairTimerOut_Ntf),
      Stored("ds", "emMt_Rt_TConfinfo", {"mt.TMtConfInfo", "chairman { mcu_id: 192 ter_id: 3 }"}),
  };
  ASSERT_TRUE(f.Run(table));
  f.ExpectNothingElse();
}

// A new chair asks every other online terminal's status when the peer is
// 5.0 or later: with 200 terminals online (listed by the protocol side out
// of order, over two MCUs) the 199 requests leave in list order, the first
// while the grant is handled (the handler does not wait on platform time:
// under the virtual clock a handler that waited would not end), each next
// one a 3 ms timer later (the platform's timers run in 100 ms steps). The
// chair already held, or an older peer, asks nothing.
TEST(ConfChairTimers, NewChairAsksEveryOtherTerminalsStatusInOrder) {
  struct AskCase {
    const char* name;
    bool peerAfter5p0;
    bool alreadyChair;
    bool asks;
  };
  const AskCase cases[] = {
      {"5.0 peer, another chairman before", true, false, true},
      {"5.0 peer, already chairman", true, true, false},
      {"older peer", false, false, false},
  };
  for (const AskCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    JoinAsLocal(f, c.peerAfter5p0);
    f.Pa().Send(ev::Ev_Mtpa_ChairPos_Rsp, c.alreadyChair ? Id(192, 2) : Id(192, 3));
    mt::TRpMtInfo online;
    for (uint32_t ter = 100; ter >= 1; --ter) *online.add_mt_info() = Info(193, ter);
    for (uint32_t ter = 100; ter >= 1; --ter) *online.add_mt_info() = Info(192, ter);
    f.Pa().Send(ev::Ev_Mtpa_TerGetAllTerName_Rsp, online);
    f.ClearAll();
    CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
    ASSERT_EQ(ctrl.m_mapTerList.size(), 200u);

    const uint64_t nowBefore = f.Bus().NowMs();
    const uint64_t clockMovesBefore = ZurClockGeneration();
    f.Pa().Send(ev::Ev_Mtpa_MakeMeChair_Rsp, mtpbtest::Bool(true));
    ASSERT_TRUE(f.Bus().RunUntilIdle());
    EXPECT_EQ(f.Bus().NowMs(), nowBefore);
    EXPECT_EQ(ZurClockGeneration(), clockMovesBefore);

    f.Ui().Expect(ev::Ev_MT_BLL_Conf_GetChairToken_Ntf).With(mtpbtest::Bool(true));
    if (c.asks) {
      std::vector<mt::TMtId> want;  // the online list's order: by mcu_id, then ter_id
      for (uint32_t mcu : {192u, 193u}) {
        for (uint32_t ter = 1; ter <= 100; ++ter) {
          if (!(mcu == 192 && ter == 2)) want.push_back(Id(mcu, ter));
        }
      }
      ASSERT_EQ(want.size(), 199u);
      for (const mt::TMtId& id : want) {
        auto req = f.Pa().Expect(ev::Ev_Mtpa_TerGetTerStatus_Req).With(id).WithBodyCount(1).WithUserData(kPaUserData);
        if (!req.Found()) break;
        f.ExpectNothingElse();  // never two back to back
        f.Bus().AdvanceBy(100ms);
      }
    }
    f.Bus().AdvanceBy(1s);
    f.ExpectNothingElse();
    EXPECT_TRUE(ctrl.IsChairman());
  }
}

// The polled terminal's status answer: without video the next terminal is
// asked at once; with video it is shown.
TEST(ConfChairTimers, StatusAnswerDrivesThePoll) {
  for (const bool hasVideo : {false, true}) {
    SCOPED_TRACE(hasVideo ? "with video" : "without video");
    ConfCtrlFixture f;
    f.Pa().Subscribe({ev::Ev_Mtpa_SendThisTer_Cmd});
    f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_PollingMt_Ntf});
    JoinAsLocal(f);
    f.Pa().Send(ev::Ev_Mtpa_ChairPos_Rsp, Id(192, 2));
    f.ClearAll();
    CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
    ctrl.AddTerInfo(Info(192, 3));
    ctrl.AddTerInfo(Info(192, 4));
    ctrl.m_tPollInfo.set_action(mt::emStart);
    ctrl.m_tPollInfo.set_media_type(mt::emMediaVideo);
    ctrl.m_tPollInfo.set_keep_time(5);
    *ctrl.m_tPollInfo.add_mtlist() = Id(192, 3);
    *ctrl.m_tPollInfo.add_mtlist() = Id(192, 4);
    ctrl.m_bPollingReq = 1;

    mt::TTerStatus status;
    status.add_videoinfo()->set_has_video(hasVideo);
    f.Pa().Send(Msg(ev::Ev_Mtpa_TerGetTerStatus_Rsp, Id(192, 3), status));
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf);
    if (hasVideo) {
      f.Pa().Expect(ev::Ev_Mtpa_SendThisTer_Cmd).With(Id(192, 3)).With(mtpbtest::U32(mt::emMediaVideo));
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_PollingMt_Ntf).With(Id(192, 3));
    } else {
      f.Pa().Expect(ev::Ev_Mtpa_TerGetTerStatus_Req).With(Id(192, 4));
    }
    f.ExpectNothingElse();
    EXPECT_EQ(ctrl.m_dwPollIdx, 1u);
    EXPECT_EQ(ctrl.m_bPollingReq, hasVideo ? 0u : 1u);
  }
}

// The MC asks the local status; the desktop side's poll command reaches
// the poll operation, which reports the poll state.
TEST(ConfChairTimers, StatusRequestAndPollCommandReachTheirOperations) {
  ConfCtrlFixture f;
  f.Pa().Subscribe({ev::Ev_Mtpa_McGetTerStatus_Rsp});
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_PollState_Ntf});
  JoinAsLocal(f);
  f.Pa().Send(ev::Ev_Mtpa_McGetTerStatus_Req);
  f.Pa().Expect(ev::Ev_Mtpa_McGetTerStatus_Rsp).WithUserData(kPaUserData);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf);
  f.ExpectNothingElse();

  mt::TMtPollInfo pause;
  pause.set_action(mt::emPause);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_Poll_Cmd, pause);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_PollState_Ntf);
  f.ExpectNothingElse();
}

}  // namespace
