// A terminal leaving the conference: the desktop side is told (with the
// reason when one came), the offline list asked, the terminal taken off the
// online and status lists; a phone that left normally is offered to the
// chair for a recall once (never one the chair dropped); the chair's polling
// stops once no polled terminal is left online, and the chair's view of the
// leaving terminal ends.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conf_ctrl_fixture.h"
#include "conf_lists_env.h"
#include "structconf.pb.h"

namespace {

using confctrltest::ConfCtrlFixture;
using confctrltest::Id;
using conflists::Rec;

constexpr char kConfListsPollStopLine[] =
    "[CMtConfCtrl::OnTerLeftNtf] all poll list mt are not in online list ,so stop the pollcmd";
constexpr char kConfListsViewLeftLine[] = "[CMtConfCtrl::OnTerLeftNtf] the viewed terminal <";

// In a SIP conference as 192/2, the chairman being this terminal or 192/9;
// online: the phone 192/5 ("80005") and the terminal 192/6, both with a
// status entry. Every inbox emptied.
void ConfListsLeaveConference(ConfCtrlFixture& f, bool chair) {
  conflists::Subscribe(f);
  f.InConference(mt::emsip);
  f.Label(192, 2);
  f.Pa().Send(ev::Ev_Mtpa_ChairPos_Rsp, chair ? Id(192, 2) : Id(192, 9));
  f.Pa().Send(ev::Ev_Mtpa_TerGetOhterTerName_Rsp, Rec(192, 5, "80005", "80005", mt::EmMt_Type_PHONE));
  f.Pa().Send(ev::Ev_Mtpa_TerGetOhterTerName_Rsp, Rec(192, 6, "t6", "2006"));
  f.ClearAll();
  CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
  for (const uint32_t ter : {5u, 6u}) {
    mt::TMtEntityStatus status;
    *status.mutable_label() = Id(192, ter);
    ctrl.SaveTerStatus(&status);
  }
  ASSERT_EQ(ctrl.IsChairman(), chair);
}

CMtMsg ConfListsLeft(uint32_t ter, std::optional<uint32_t> reason) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_Mtpa_TerLeft_Ntf);
  msg.AddBody(Id(192, ter));
  if (reason) msg.AddBody(mtpbtest::U32(*reason));
  return msg;
}

// Told, offline list asked, off both lists: the same for every leave.
void ConfListsExpectLeft(ConfCtrlFixture& f, uint32_t ter, std::optional<uint32_t> reason) {
  auto told = f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerLeft_Ntf);
  told.With(Id(192, ter));
  if (reason) told.With(mtpbtest::U32(*reason));
  told.WithBodyCount(reason ? 2 : 1);
  f.Pa().Expect(ev::Ev_Mtpa_OffLineTerList_Req).WithBodyCount(0).WithUserData(callouttest::kPaUserData);
  EXPECT_FALSE(ConfCtrlFixture::Ctrl().IsOnline(Id(192, ter)));
  EXPECT_EQ(ConfCtrlFixture::Ctrl().m_mapTerStatus.count({192, ter}), 0u);
}

TEST(ConfListsLeave, PhoneIsOfferedForRecallOnlyWhenEveryConditionHolds) {
  struct RecallCase {
    const char* name;
    bool chair;
    bool recallDial;
    uint32_t ter;  // 5 the phone, 6 not a phone
    int32_t leftBefore;
    std::optional<uint32_t> reason;
    bool offered;
  };
  const RecallCase cases[] = {
      {"phone, chair, recall on, no reason", true, true, 5, 0, std::nullopt, true},
      {"phone, chair, recall on, normal leave", true, true, 5, 0, 1u, true},
      {"reason 2 skips the recall", true, true, 5, 0, 2u, false},
      {"not chair", false, true, 5, 0, std::nullopt, false},
      {"recall off", true, false, 5, 0, 1u, false},
      {"not a phone", true, true, 6, 0, std::nullopt, false},
      {"dropped by the chair", true, true, 5, -1, 1u, false},
      {"offered before", true, true, 5, 1, std::nullopt, false},
  };
  for (const RecallCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    ConfListsLeaveConference(f, c.chair);
    ConfCtrlFixture::Call().m_bRecallDial = c.recallDial ? 1 : 0;
    if (c.leftBefore != 0) ConfCtrlFixture::Ctrl().SetTerLeftTimes(Id(192, c.ter), c.leftBefore);

    f.Pa().Send(ConfListsLeft(c.ter, c.reason));
    ConfListsExpectLeft(f, c.ter, c.reason);
    if (c.offered) f.Ui().Expect(ev::Ev_MT_BLL_Conf_IsRecallDial_Ntf).With(mtpbtest::Str("80005")).WithBodyCount(1);
    f.ExpectNothingElse();
    EXPECT_EQ(ConfCtrlFixture::Ctrl().QueryTerLeftTimes(Id(192, c.ter)), c.offered ? 1 : c.leftBefore);
    EXPECT_EQ(conflists::OnlineLabels(), c.ter == 5 ? "192/6" : "192/5");
  }
}

// A phone that leaves, comes back and leaves again is offered once.
TEST(ConfListsLeave, PhoneLeavingTwiceIsOfferedOnce) {
  ConfCtrlFixture f;
  ConfListsLeaveConference(f, true);
  f.Pa().Send(ConfListsLeft(5, std::nullopt));
  ConfListsExpectLeft(f, 5, std::nullopt);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_IsRecallDial_Ntf).With(mtpbtest::Str("80005"));
  f.ExpectNothingElse();

  f.Pa().Send(conflists::TerInfoMsg(false, mt::emList_Finished, {{Rec(192, 5, "80005", "80005", mt::EmMt_Type_PHONE)}}));
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerJoin_Ntf);
  f.Pa().Expect(ev::Ev_Mtpa_TerGetTerStatus_Req).With(Id(192, 5));
  f.Pa().Send(ConfListsLeft(5, 1u));
  ConfListsExpectLeft(f, 5, 1u);
  f.ExpectNothingElse();
}

// The leave stops the chair's polling once no polled terminal but the local
// one is left online: the desktop side hears the stopped state and the
// protocol side ends the polled view.
TEST(ConfListsLeave, PollingStopsWhenNoPolledTerminalIsLeftOnline) {
  struct PollCase {
    const char* name;
    bool chair;
    mt::EmAction action;
    std::vector<uint32_t> polled;  // ter_ids under mcu 192
    uint32_t leaving;
    bool stops;
  };
  const PollCase cases[] = {
      {"the last polled besides the local one", true, mt::emStart, {2, 5}, 5, true},
      {"another polled still online", true, mt::emStart, {5, 6}, 5, false},
      {"a terminal outside the poll list", true, mt::emStart, {6}, 5, false},
      {"an empty poll list", true, mt::emStart, {}, 6, true},
      {"paused polling", true, mt::emPause, {5}, 5, false},
      {"not chair", false, mt::emStart, {5}, 5, false},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    ConfListsLeaveConference(f, c.chair);
    ConfCtrlFixture::Call().m_bRecallDial = 0;  // the phone leaving is offered nothing
    f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_PollState_Ntf});
    f.Pa().Subscribe({ev::Ev_Mtpa_CancelSendThisTer_Cmd});
    f.ClearAll();
    CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
    ctrl.m_tPollInfo.set_action(c.action);
    ctrl.m_tPollInfo.set_keep_time(10);
    for (const uint32_t ter : c.polled) *ctrl.m_tPollInfo.add_mtlist() = Id(192, ter);
    svctest::ServiceLogCapture log(::testing::TempDir() + "conf_lists_leave_poll.log", log4cplus::INFO_LOG_LEVEL);
    f.Pa().Send(ConfListsLeft(c.leaving, 1u));
    ConfListsExpectLeft(f, c.leaving, 1u);
    if (c.stops) {
      f.Ui()
          .Expect(ev::Ev_MT_BLL_Conf_PollState_Ntf)
          .With(svctest::FromText<mt::TMtPollInfo>("action: emStop"))
          .WithBodyCount(1);
      f.Pa().Expect(ev::Ev_Mtpa_CancelSendThisTer_Cmd).WithBodyCount(0).WithUserData(callouttest::kPaUserData);
    }
    f.ExpectNothingElse();
    log.Stop();
    EXPECT_EQ(log.Text().find(kConfListsPollStopLine) != std::string::npos, c.stops) << log.Text();
    EXPECT_EQ(ctrl.m_tPollInfo.action(), c.stops ? mt::emStop : c.action);
    EXPECT_EQ(ctrl.m_tPollInfo.mtlist_size(), c.stops ? 0 : static_cast<int>(c.polled.size()));
  }
}

// The chair's view of the leaving terminal ends with it: the protocol side
// ends the view, emMt_Rt_IsSelectView is false and the desktop side hears
// it with an empty request.
TEST(ConfListsLeave, ChairsViewOfTheLeavingTerminalEnds) {
  struct ViewCase {
    const char* name;
    bool chair;
    uint32_t selectView;
    uint32_t viewed;
    uint32_t leaving;
    bool cancels;
  };
  const ViewCase cases[] = {
      {"the viewed terminal leaves", true, 1, 6, 6, true},
      {"another terminal leaves", true, 1, 6, 5, false},
      {"no view in force", true, 0, 6, 6, false},
      {"not chair", false, 1, 6, 6, false},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    ConfListsLeaveConference(f, c.chair);
    ConfCtrlFixture::Call().m_bRecallDial = 0;  // the phone leaving is offered nothing
    f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_SendThisTer_Ntf});
    f.Pa().Subscribe({ev::Ev_Mtpa_CancelSendThisTer_Cmd, ev::Ev_Mtpa_CacelSelecttViewChan_Cmd});
    f.ClearAll();
    svctest::WriteKey("emMt_Rt_IsSelectView", mtpbtest::Bool(c.selectView != 0));
    CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
    ctrl.m_bSelectView = c.selectView;
    *ctrl.m_tViewTerParam.mutable_mt() = Id(192, c.viewed);
    ctrl.m_tViewTerParam.set_is_see_all_chan(true);
    const mt::TViewTerParam viewBefore = ctrl.m_tViewTerParam;
    svctest::ServiceLogCapture log(::testing::TempDir() + "conf_lists_leave_view.log", log4cplus::INFO_LOG_LEVEL);
    f.Pa().Send(ConfListsLeft(c.leaving, std::nullopt));
    ConfListsExpectLeft(f, c.leaving, std::nullopt);
    if (c.cancels) {
      f.Pa().Expect(ev::Ev_Mtpa_CancelSendThisTer_Cmd).WithBodyCount(0).WithUserData(callouttest::kPaUserData);
      f.Ui()
          .Expect(ev::Ev_MT_BLL_Conf_SendThisTer_Ntf)
          .With(mtpbtest::Bool(false))
          .With(mt::TViewTerParam())
          .WithBodyCount(2);
    }
    f.ExpectNothingElse();
    log.Stop();
    EXPECT_EQ(log.Text().find(kConfListsViewLeftLine) != std::string::npos, c.cancels) << log.Text();
    EXPECT_EQ(ctrl.m_bSelectView, c.cancels ? 0u : c.selectView);
    EXPECT_EQ(svctest::ReadKey<mt::TBOOL32>("emMt_Rt_IsSelectView").value(), !c.cancels && c.selectView != 0);
    EXPECT_EQ(ctrl.m_tViewTerParam.SerializeAsString(),
              c.cancels ? std::string() : viewBefore.SerializeAsString());
  }
}

// A terminal the chair dropped is never offered for recall when it leaves,
// also when the protocol side refused the drop: the whole road over the bus.
TEST(ConfListsLeave, DroppedPhoneIsNotOfferedWhenItLeaves) {
  struct DropCase {
    const char* name;
    bool refused;
  };
  for (const DropCase& c : {DropCase{"dropped", false}, DropCase{"drop refused", true}}) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    ConfListsLeaveConference(f, true);
    ConfCtrlFixture::Call().m_bRecallDial = 1;
    f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_DropTerReject_Ntf});
    f.Pa().Subscribe({ev::Ev_Mtpa_DropTer_Cmd});
    f.ClearAll();

    f.Ui().Send(ev::Ev_MT_BLL_Conf_DropTer_Cmd, Id(192, 5));
    f.Pa().Expect(ev::Ev_Mtpa_DropTer_Cmd).With(Id(192, 5)).WithBodyCount(1);
    f.ExpectNothingElse();
    EXPECT_EQ(ConfCtrlFixture::Ctrl().QueryTerLeftTimes(Id(192, 5)), -1);
    if (c.refused) {
      f.Pa().Send(ev::Ev_Mtpa_DropTerRej_Ntf);
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_DropTerReject_Ntf).WithBodyCount(0);
      f.ExpectNothingElse();
    }

    f.Pa().Send(ConfListsLeft(5, 1u));
    ConfListsExpectLeft(f, 5, 1u);
    f.ExpectNothingElse();  // no Ev_MT_BLL_Conf_IsRecallDial_Ntf
    EXPECT_EQ(ConfCtrlFixture::Ctrl().QueryTerLeftTimes(Id(192, 5)), -1);
  }
}

// A leave of a terminal that is not listed still tells the desktop side and
// asks the offline list; a reason of another type counts as none.
TEST(ConfListsLeave, LeaveOfAnUnlistedTerminalIsStillTold) {
  ConfCtrlFixture f;
  ConfListsLeaveConference(f, true);
  CMtMsg msg = ConfListsLeft(7, std::nullopt);
  msg.AddBody(mtpbtest::Str("2"));
  f.Pa().Send(msg);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerLeft_Ntf).With(Id(192, 7)).WithBodyCount(1);
  f.Pa().Expect(ev::Ev_Mtpa_OffLineTerList_Req);
  f.ExpectNothingElse();
  EXPECT_EQ(conflists::OnlineLabels(), "192/5 192/6");
}

}  // namespace
