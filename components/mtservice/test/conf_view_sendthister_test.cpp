// Send-this-terminal: the view request in its two forms (the whole terminal,
// one channel), its cancellation, the MC's view notification and the view
// result. After every change emMt_Rt_IsSelectView equals the object's flag
// and the desktop side has heard Ev_MT_BLL_Conf_SendThisTer_Ntf with it; a
// result changes neither.

#include <string>
#include <vector>

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "conf_ctrl_fixture.h"

namespace {

using confctrltest::Bool;
using confctrltest::ConfCtrlFixture;
using confctrltest::FromText;
using confctrltest::Id;
using confctrltest::U32;
using confctrltest::WriteKey;

constexpr char kConfViewSelectKey[] = "emMt_Rt_IsSelectView";
constexpr char kConfViewPaUserData[] = "mtpa*0*0";

// A conference over RTC with the local label 192/2, the desktop side and the
// protocol side listening to what the view handlers send.
class ConfViewEnv {
 public:
  ConfViewEnv() {
    f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_SendThisTer_Ntf, ev::Ev_MT_BLL_Conf_SendThisTerResult_Ntf});
    f.Pa().Subscribe({ev::Ev_Mtpa_SendThisTer_Cmd, ev::Ev_Mtpa_SelectViewChan_Cmd, ev::Ev_Mtpa_CancelSendThisTer_Cmd,
                      ev::Ev_Mtpa_CacelSelecttViewChan_Cmd});
    f.InConference(mt::emrtc);
    f.Label(192, 2);
  }

  // The protocol side got `name` with exactly these bodies, addressed to it.
  void ExpectToPa(const char* name, const std::vector<const google::protobuf::Message*>& bodies) {
    auto got = f.Pa().Expect(name);
    got.WithUserData(kConfViewPaUserData).WithBodyCount(static_cast<uint32_t>(bodies.size()));
    for (const google::protobuf::Message* body : bodies) got.With(*body);
  }

  // The view state after a change: the flag, the stored key, and the
  // desktop side's notification with the flag and the request in force.
  void ExpectView(bool selected, const mt::TViewTerParam& param) {
    EXPECT_EQ(ConfCtrlFixture::Ctrl().m_bSelectView, selected ? 1u : 0u);
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(ConfCtrlFixture::Ctrl().m_tViewTerParam, param))
        << ConfCtrlFixture::Ctrl().m_tViewTerParam.ShortDebugString();
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_SendThisTer_Ntf).WithBodyCount(2).With(Bool(selected)).With(param);
    mt::TBOOL32 stored;
    ASSERT_TRUE(svctest::ReadKey(kConfViewSelectKey, &stored));
    EXPECT_TRUE(stored.has_value());
    EXPECT_EQ(stored.value(), selected);
  }

  ConfCtrlFixture f;
};

mt::TViewTerParam ConfViewParam(const std::string& text) { return FromText<mt::TViewTerParam>(text); }

// Each form of request goes out in its own form and is cancelled in the
// matching one; the request (with an absent label made (0, 0)) is the view
// in force until the cancellation empties it.
TEST(ConfViewSendThisTer, RequestAndCancelInBothForms) {
  struct ViewCase {
    const char* name;
    const char* request;
    const char* kept;  // m_tViewTerParam afterwards
    const char* viewName;
    std::vector<mt::TU32> viewTail;  // after the label
    const char* cancelName;
    std::vector<mt::TU32> cancelBodies;
  };
  const ViewCase cases[] = {
      {"whole terminal", "mt { mcu_id: 192 ter_id: 3 } type: emMediaVideo is_see_all_chan: true",
       "mt { mcu_id: 192 ter_id: 3 } type: emMediaVideo is_see_all_chan: true", ev::Ev_Mtpa_SendThisTer_Cmd,
       {U32(mt::emMediaVideo)}, ev::Ev_Mtpa_CancelSendThisTer_Cmd, {}},
      {"one channel", "mt { mcu_id: 192 ter_id: 4 } type: emMediaAssVideo chan_idx: em3rd streamId: \"s-4\"",
       "mt { mcu_id: 192 ter_id: 4 } type: emMediaAssVideo chan_idx: em3rd streamId: \"s-4\"",
       ev::Ev_Mtpa_SelectViewChan_Cmd, {U32(mt::emMediaAssVideo), U32(mt::em3rd)},
       ev::Ev_Mtpa_CacelSelecttViewChan_Cmd, {U32(mt::emMediaAssVideo), U32(0)}},
      {"one channel, explicitly not all", "mt { mcu_id: 193 ter_id: 1 } type: emMediaAudio is_see_all_chan: false",
       "mt { mcu_id: 193 ter_id: 1 } type: emMediaAudio is_see_all_chan: false", ev::Ev_Mtpa_SelectViewChan_Cmd,
       {U32(mt::emMediaAudio), U32(mt::em1st)}, ev::Ev_Mtpa_CacelSelecttViewChan_Cmd, {U32(mt::emMediaAudio), U32(0)}},
      {"whole terminal without a label", "type: emMediaAV is_see_all_chan: true",
       "mt { } type: emMediaAV is_see_all_chan: true", ev::Ev_Mtpa_SendThisTer_Cmd, {U32(mt::emMediaAV)},
       ev::Ev_Mtpa_CancelSendThisTer_Cmd, {}},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfViewEnv env;
    const mt::TViewTerParam kept = ConfViewParam(c.kept);
    env.f.Ui().Send(ev::Ev_MT_BLL_Conf_SendThisTer_Cmd, ConfViewParam(c.request));
    env.f.Bus().RunUntilIdle();
    std::vector<const google::protobuf::Message*> view{&kept.mt()};
    for (const mt::TU32& u : c.viewTail) view.push_back(&u);
    env.ExpectToPa(c.viewName, view);
    env.ExpectView(true, kept);
    env.f.ExpectNothingElse();

    env.f.Ui().Send(ev::Ev_MT_BLL_Conf_CancelSendThisTer_Cmd);
    env.f.Bus().RunUntilIdle();
    std::vector<const google::protobuf::Message*> cancel;
    for (const mt::TU32& u : c.cancelBodies) cancel.push_back(&u);
    env.ExpectToPa(c.cancelName, cancel);
    env.ExpectView(false, mt::TViewTerParam());
    env.f.ExpectNothingElse();
  }
}

// A cancellation without a view in force cancels the channel form with
// media type 0, and still writes and announces the (unchanged) state.
TEST(ConfViewSendThisTer, CancelWithoutAViewCancelsChannelTypeZero) {
  ConfViewEnv env;
  WriteKey(kConfViewSelectKey, Bool(true));  // a key left from an earlier conference
  env.f.Ui().Send(ev::Ev_MT_BLL_Conf_CancelSendThisTer_Cmd);
  env.f.Bus().RunUntilIdle();
  const mt::TU32 zero = U32(0);
  env.ExpectToPa(ev::Ev_Mtpa_CacelSelecttViewChan_Cmd, {&zero, &zero});
  env.ExpectView(false, mt::TViewTerParam());
  env.f.ExpectNothingElse();
}

// The MC sets the view and ends it: stored as received, nothing goes back
// to the protocol side.
TEST(ConfViewSendThisTer, McNotificationSetsAndEndsTheView) {
  ConfViewEnv env;
  const mt::TViewTerParam seen =
      ConfViewParam("mt { mcu_id: 192 ter_id: 7 } type: emMediaVideo is_see_all_chan: true streamId: \"mix-1\"");
  env.f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_SendThisTer_Ntf, Bool(true), seen));
  env.f.Bus().RunUntilIdle();
  env.ExpectView(true, seen);
  env.f.ExpectNothingElse();

  const mt::TViewTerParam ended = ConfViewParam("mt { mcu_id: 192 ter_id: 8 } type: emMediaAudio");
  env.f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_SendThisTer_Ntf, Bool(false), ended));
  env.f.Bus().RunUntilIdle();
  env.ExpectView(false, ended);
  env.f.ExpectNothingElse();
}

// A result is reported with the label in force; it neither writes the key
// nor changes the flag or the request, a failure included.
TEST(ConfViewSendThisTer, ResultIsReportedAndChangesNothing) {
  ConfViewEnv env;
  const mt::TViewTerParam asked =
      ConfViewParam("mt { mcu_id: 192 ter_id: 3 } type: emMediaVideo is_see_all_chan: true");
  env.f.Ui().Send(ev::Ev_MT_BLL_Conf_SendThisTer_Cmd, asked);
  env.f.ClearAll();
  for (const bool result : {false, true}) {
    SCOPED_TRACE(result);
    WriteKey(kConfViewSelectKey, Bool(false));  // the opposite of the flag: a write would show
    env.f.Pa().Send(ev::Ev_Mtpa_SendThisTer_Rsp, Bool(result));
    env.f.Bus().RunUntilIdle();
    env.f.Ui().Expect(ev::Ev_MT_BLL_Conf_SendThisTerResult_Ntf).WithBodyCount(2).With(Bool(result)).With(Id(192, 3));
    env.f.ExpectNothingElse();
    EXPECT_EQ(ConfCtrlFixture::Ctrl().m_bSelectView, 1u);
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(ConfCtrlFixture::Ctrl().m_tViewTerParam, asked));
    EXPECT_FALSE(svctest::ReadKey<mt::TBOOL32>(kConfViewSelectKey).value());
  }
}

// Without a view the result carries an empty label.
TEST(ConfViewSendThisTer, ResultWithoutAViewCarriesAnEmptyLabel) {
  ConfViewEnv env;
  env.f.Pa().Send(ev::Ev_Mtpa_SendThisTer_Rsp, Bool(true));
  env.f.Bus().RunUntilIdle();
  env.f.Ui().Expect(ev::Ev_MT_BLL_Conf_SendThisTerResult_Ntf).WithBodyCount(2).With(Bool(true)).With(mt::TMtId());
  env.f.ExpectNothingElse();
  EXPECT_EQ(ConfCtrlFixture::Ctrl().m_bSelectView, 0u);
}

}  // namespace
