// The desktop side's make-call command: the call placed with the protocol
// side (settled rates, the local side filled in, the call record), the link
// state, and the calls that are refused before anything is sent.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structnet.pb.h"

namespace {

using namespace std::chrono_literals;
using namespace mtbustest::rows;
using mtpbtest::Bool;
using callouttest::CallOutFixture;
using callouttest::kPaUserData;
using svctest::FromText;
using svctest::WriteKey;

const char kRtcE164Call[] =
    "conf_protocol: emrtc call_addr_type: emAddrE164 call_rate: 2048 "
    "called_alias { alias { type: emE164 alias: \"5678\" } }";

void RegisterRtc(CallOutFixture& f) {
  mt::TMtRtcSvrAddr rtc;
  rtc.set_is_enable(true);
  rtc.set_number("1234");
  WriteKey("emMt_Cfg_RtcSvr", rtc);
  mt::TMtTerminalName name;
  name.set_alias("desk");
  WriteKey("emMt_Cfg_TerminalName", name);
  WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
}

// The main road: an RTC call by number becomes Ev_Mtpa_MakeCall_Cmd with the
// settled rates and no capabilities, the call is outing and says so.
TEST(CallOut, RtcCallByNumberIsPlacedWithSettledRatesAndAnnounced) {
  CallOutFixture f;
  RegisterRtc(f);
  mtbustest::Scenario s(f.Bus());
  f.AddTo(s);
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {{"mt.TMtCallParam", kRtcE164Call}}),
      Expect("record", ev::Ev_MT_RecordInsert_Req,
             {{"mt.TMTCallRecord",
               "callrecordtype: emCallOut confmode: emP2PConf calltype: emVideo addrtype: emAddrE164 "
               "e164: \"5678\" describe: \"5678\" rate: 2048 ip: \"0.0.0.0\""}}),
      Expect("mtpa", ev::Ev_Mtpa_MakeCall_Cmd,
             {{"mt.TMtCallParam",
               "conf_protocol: emrtc call_rate: 2048 call_addr_type: emAddrE164 "
               "called_alias { alias { type: emE164 alias: \"5678\" } } "
               "calling_alias { alias { type: emAlias alias: \"desk\" } alias { type: emE164 alias: \"1234\" } }"},
              {"mt.TRpMtCap", ""}})
          .UserData(kPaUserData),
      Expect("ui", ev::Ev_MT_BLL_Conf_CallLinkState_Ntf,
             {{"mt.TMtCallLinkSate",
               "call_state: emCallOuting conf_protocol: emrtc is_caller: true call_rate: 2048 "
               "call_avial_up_rate: 2048 call_avail_down_rate: 2048 call_dis_reason: emDisconnect_End "
               "calling_type: emOutCall peer_alias { alias { type: emE164 alias: \"5678\" } }"}}),
      Stored("ds", "emMt_Rt_CallInfo", {"mt.TMtCallLinkSate", "call_state: emCallOuting conf_protocol: emrtc"}),
  };
  ASSERT_TRUE(s.Run(table));
  f.Pa().ExpectNothingElse();
}

// The capability list of an RTC call is sent empty.
TEST(CallOut, RtcCallCarriesAnEmptyCapabilityList) {
  CallOutFixture f;
  RegisterRtc(f);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(kRtcE164Call));
  f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd).WithBodyCount(2).WithBody(1, mt::TRpMtCap()).WithUserData(kPaUserData);
}

}  // namespace
