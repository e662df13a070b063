// The rates an outgoing call settles on: what the protocol side is asked for
// (call_rate of Ev_Mtpa_MakeCall_Cmd) and what the link state shows as the
// call rate and the up and down limits.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

using mtpbtest::Bool;
using callouttest::ByAddress;
using callouttest::CallOutFixture;
using svctest::FromText;
using svctest::WriteKey;

void SetAsym(uint32_t up, uint32_t down) {
  mt::TMtAsymmetricNetInfo asym;
  asym.set_is_enable(true);
  asym.set_up_link_rate(up);
  asym.set_down_link_rate(down);
  WriteKey("emMt_Cfg_AsymmetricNet", asym);
}

void SetMeasured(uint32_t up, uint32_t down, uint32_t rateLv) {
  WriteKey("emMt_Cfg_BandWidthTest", Bool(true));
  mt::TMTNetStatus band;
  band.mutable_up_bandwidth_info()->set_band_width(up);
  band.mutable_down_bandwidth_info()->set_band_width(down);
  WriteKey("emMt_Rt_BandWidth", band);
  mt::TU32 lv;
  lv.set_value(rateLv);
  WriteKey("emMt_Cfg_CallRateLv", lv);
}

// A call to 10.0.0.9 by address (admitted without registration) or, for
// RTC, by number with RTC registered.
std::string Call(const char* protocol, uint32_t rate) {
  if (std::string(protocol) == "emrtc") {
    WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
    return "conf_protocol: emrtc call_addr_type: emAddrE164 call_rate: " + std::to_string(rate) +
           " called_alias { alias { type: emE164 alias: \"5678\" } }";
  }
  return ByAddress(protocol, "10.0.0.9", rate);
}

struct RateCase {
  const char* name;
  const char* protocol;
  uint32_t rate;  // call_rate of the make-call command
  std::function<void()> setup;
  uint32_t sent;      // call_rate of Ev_Mtpa_MakeCall_Cmd (the down limit)
  uint32_t callRate;  // call_rate of the link state
  uint32_t up;
  uint32_t down;
  bool hint;  // Ev_MT_BLL_SysHint_Ntf 16 (up rate of 64 or less)
};

TEST(CallOut, OutgoingCallSettlesItsRates) {
  const RateCase cases[] = {
      {"h323 at 8192 goes out with 8128", "em323", 8192, [] {}, 8128, 8128, 8128, 8128, false},
      {"sip at 8192 keeps 8192", "emsip", 8192, [] {}, 8192, 8192, 8192, 8192, false},
      {"rate 0 takes the default", "emrtc", 0, [] {}, 8192, 8192, 8192, 8192, false},
      {"entry-level model is capped at 4096", "emrtc", 0, [] { mtservicetest::ServiceFixture::SetModel(47); },
       4096, 8192, 4096, 4096, false},
      // 70000 kbit/s does not wrap to 4464: the rate saturates, the ceiling applies.
      {"rate above 65535 saturates", "emrtc", 70000, [] {}, 8192, 65535, 8192, 8192, false},
      {"asymmetric network limits", "emrtc", 2048, [] { SetAsym(512, 1024); }, 1024, 2048, 512, 1024, false},
      {"measured zero lets the rate level apply", "emrtc", 4096, [] { SetMeasured(0, 0, 768); }, 768, 4096, 768,
       768, false},
      {"a measured value skips the rate level", "emrtc", 4096, [] { SetMeasured(300, 0, 768); }, 4096, 4096, 300,
       4096, false},
      {"up 64 and down 128: a hint, still video", "emrtc", 2048, [] { SetAsym(64, 128); }, 128, 2048, 64, 128, true},
      {"up and down at most 64: an audio call at 64", "emrtc", 2048, [] { SetAsym(32, 48); }, 64, 2048, 64, 64,
       true},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f;
    c.setup();
    f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(Call(c.protocol, c.rate)));

    auto sent = f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
    ASSERT_TRUE(sent.Found());
    const auto* param = sent.Msg().GetBody<mt::TMtCallParam>(0);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->call_rate(), c.sent);

    if (c.hint) {
      mt::TSysHint hint;
      hint.set_hint_code(mt::emH323UpLoadBitrateLessThan64Ind);
      f.Ui().Expect(ev::Ev_MT_BLL_SysHint_Ntf).With(hint);
    }
    auto link = f.Ui().Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
    ASSERT_TRUE(link.Found());
    const auto* state = link.Msg().GetBody<mt::TMtCallLinkSate>(0);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->call_state(), mt::emCallOuting);
    EXPECT_EQ(state->call_rate(), c.callRate);
    EXPECT_EQ(state->call_avial_up_rate(), c.up);
    EXPECT_EQ(state->call_avail_down_rate(), c.down);
    f.Ui().ExpectNothingElse();
  }
}

}  // namespace
