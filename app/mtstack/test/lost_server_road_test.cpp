// The RTC server lost during a meeting, over the whole stack. The server's
// process ends while the terminal is in a meeting: the signalling adapter
// drops the connection, the registration is sent again at once on a new
// connection, and when that connection cannot be made (three reconnects a
// second apart) the registration fails as unreachable. The desktop session
// is told then: the registration result (RTC, not registered, unreachable)
// and the server table with the RTC server in error. The adapter does not
// end a connected call when its connection goes; the call stays in the
// meeting until the call keep-alive ends it (the service's tests drive that
// on the platform clock: this road runs in real time).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

using namespace std::chrono_literals;
using mtbustest::Expectation;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

constexpr uint32_t kLostSrvRtc = 5;           // emrtc
constexpr uint32_t kLostSrvUnreachable = 72;  // emRtcRegistrarUnReachable
// The adapter gives a connection up after three reconnects a second apart:
// the notice comes well before the registration's own 20-s wait.
constexpr std::chrono::milliseconds kLostSrvNotice = 10000ms;

// The session's server tables until one shows the RTC server in `state`.
bool LostSrvRtcState(mtapitest::ApiSession& session, mt::EmServerState state) {
  while (true) {
    Expectation got = session.Await(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf, kWait);
    const auto* table = got.Found() ? got.Msg().GetBody<mt::TMtSvrStateTable>(0) : nullptr;
    if (table == nullptr) return false;
    for (const mt::TMtSvrState& item : table->state_items()) {
      if (item.svr_type() == mt::emWebRtc && item.svr_state() == state) return true;
    }
  }
}

TEST(LostServerRoad, ServerGoneInAMeetingIsShownAsUnreachableAndTheCallStaysInTheMeeting) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  stack.LogInAndRegister();
  if (HasFatalFailure()) return;

  session.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam());
  ASSERT_EQ(stack.LinkStatesUntil(mt::emCallMCC).back(), static_cast<uint32_t>(mt::emCallMCC)) << stack.Rtc().Log();
  stack.Bus().RunUntilIdle();
  session.Clear();
  stack.Watch().Clear();

  const auto lost = std::chrono::steady_clock::now();
  stack.Rtc().Stop();

  Expectation reg = session.Await(ev::Ev_MT_BLL_Conf_RegResult_Ntf, kWait);
  ASSERT_TRUE(reg.Found()) << "the desktop was not told of the lost server";
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lost);
  EXPECT_LT(after, kLostSrvNotice) << "told " << after.count() << " ms after the server went";
  reg.WithBody(0, mtpbtest::U32(kLostSrvRtc))
      .WithBody(1, mtpbtest::Bool(false))
      .WithBody(2, mtpbtest::U32(kLostSrvUnreachable));
  EXPECT_TRUE(LostSrvRtcState(session, mt::emLogin_Err));
  EXPECT_FALSE(mtstacktest::RtcRegistered());

  stack.Bus().RunUntilIdle();
  stack.Watch().ExpectNone(ev::Ev_Mtpa_CallDisconnected_Ntf);
  // The call is still in the meeting: no link state came, the stored one is
  // the meeting's.
  session.ExpectNone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  mt::TMtCallLinkSate stored;
  ASSERT_TRUE(mtstacktest::Stored("emMt_Rt_CallInfo", &stored));
  EXPECT_EQ(stored.call_state(), mt::emCallMCC);
  // A lost server is no fault of the terminal's: no ERROR line for it.
  stack.ExpectNoErrorLines();
}

}  // namespace
