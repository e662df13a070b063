// The automatic call (timer 29458): the first attempt 30 s after the start,
// the called name as an address, number or alias, a refused attempt redialled
// every 10 s, and a name that is no IPv4 address placing no call.

#include <arpa/inet.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "conf/mtcall.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

using namespace std::chrono_literals;
using mtpbtest::Bool;
using callouttest::CallOutFixture;
using callouttest::Idle;
using callouttest::kTimerSlack;
using svctest::SetAutoCall;
using svctest::WriteKey;

struct AutoCase {
  const char* name;
  const char* called;
  uint32_t protocol;
  uint32_t port;  // port of called_addr for an address; 0: dialled by alias
  uint32_t addrType;
  uint32_t aliasType;
};

TEST(CallOut, AutomaticCallDialsTheConfiguredNameAfterThirtySeconds) {
  const AutoCase cases[] = {
      {"address over sip", "10.1.2.3", mt::emsip, 5060, mt::emAddrIP, 0},
      {"address over h323", "10.1.2.3", mt::em323, 1720, mt::emAddrIP, 0},
      {"number over rtc", "5678", mt::emrtc, 0, mt::emAddrE164, mt::emE164},
  };
  for (const AutoCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f([&] {
      SetAutoCall(true, c.called, 1024, c.protocol);
      WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
    });
    f.Bus().AdvanceBy(29900ms);
    f.Pa().ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
    f.Bus().AdvanceBy(kTimerSlack);
    auto sent = f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
    ASSERT_TRUE(sent.Found());
    const auto* param = sent.Msg().GetBody<mt::TMtCallParam>(0);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->conf_protocol(), static_cast<int>(c.protocol));
    EXPECT_EQ(param->call_type(), mt::emCreate);
    EXPECT_EQ(param->call_addr_type(), static_cast<int>(c.addrType));
    EXPECT_EQ(param->call_rate(), 1024u);
    if (c.addrType == mt::emAddrIP) {
      EXPECT_EQ(param->called_addr().ip(), callouttest::PeerIp(c.called));  // network byte order
      EXPECT_EQ(param->called_addr().port(), c.port);
    } else {
      ASSERT_EQ(param->called_alias().alias_size(), 1);
      EXPECT_EQ(param->called_alias().alias(0).type(), static_cast<int>(c.aliasType));
      EXPECT_EQ(param->called_alias().alias(0).alias(), c.called);
    }
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  }
}

// inet_addr would turn "300.1.2.3" into some address (or 255.255.255.255);
// a name that is no IPv4 address places no call at all.
TEST(CallOut, AutomaticCallToAnAddressThatDoesNotParsePlacesNoCall) {
  for (const char* called : {"300.1.2.3", "10.1.2.256"}) {
    SCOPED_TRACE(called);
    CallOutFixture f([&] { SetAutoCall(true, called, 1024, mt::emsip); });
    f.Bus().AdvanceBy(60s);
    f.Pa().ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
    f.Record().ExpectNone(ev::Ev_MT_RecordInsert_Req);
    f.Ui().ExpectNothingElse();
  }
}

TEST(CallOut, DisabledAutomaticCallNeverDials) {
  CallOutFixture f([] { SetAutoCall(false, "10.1.2.3", 1024, mt::emsip); });
  f.Bus().AdvanceBy(60s);
  f.Pa().ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
  f.Ui().ExpectNothingElse();
}

// An attempt that cannot be placed (RTC not registered) is tried again every
// 10 s; once registered, the next attempt goes out.
TEST(CallOut, RefusedAutomaticCallIsRedialledEveryTenSeconds) {
  CallOutFixture f([] { SetAutoCall(true, "5678", 1024, mt::emrtc); });
  const mt::TMtCallLinkSate refused = Idle(mt::emDisConnect_NotRegedToCallFailed);
  // Each refusal re-arms the redial from the moment it went out.
  ASSERT_TRUE(callouttest::AdvanceUntilArrived(f.Bus(), f.Ui(), ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, 30s + kTimerSlack));
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf).With(refused);
  f.Bus().AdvanceBy(9800ms);
  f.Ui().ExpectNone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  ASSERT_TRUE(callouttest::AdvanceUntilArrived(f.Bus(), f.Ui(), ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, 2 * kTimerSlack));
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf).With(refused);
  WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
  f.Bus().AdvanceBy(10s + kTimerSlack);
  f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
  auto outing = f.Ui().Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  ASSERT_TRUE(outing.Found());
  EXPECT_EQ(outing.Msg().GetBody<mt::TMtCallLinkSate>(0)->call_state(), mt::emCallOuting);
  f.Pa().ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
}

// A change of the setting restarts the timer with the 10 s interval.
TEST(CallOut, ChangedAutomaticCallSettingDialsAfterTheInterval) {
  CallOutFixture f;
  WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
  SetAutoCall(true, "5678", 1024, mt::emrtc);
  // What the configuration module does after storing the setting; the
  // service's task is idle while the test thread runs this.
  callouttest::CallControl().AutoCallParamChanged();
  f.Bus().AdvanceBy(9900ms);
  f.Pa().ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
  f.Bus().AdvanceBy(kTimerSlack);
  f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
}

}  // namespace
