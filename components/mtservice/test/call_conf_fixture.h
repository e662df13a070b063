#pragma once
// The terminal service for the conference creation, join and list tests:
// the call fixture's peers (ui, mtpa, record, media) subscribed also to what
// a creation, a join and the list forwarders send, and an "isv" peer for the
// external join.
//
//   CallConfFixture f;
//   f.Ui().Send(ev::Ev_MT_BLL_Conf_CreateConf_Cmd, FromText<mt::TMtCreateConfParam>("conf_bitrate: 768"));
//   f.Pa().Expect(ev::Ev_Mtpa_RasCreateConf_Req);

#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "conf/mtcall.h"
#include "modules/mtservicesechandler.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "sec_test_util.h"
#include "service_test_util.h"
#include "structconf.pb.h"

namespace callconftest {

using namespace std::chrono_literals;
using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;
using svctest::FromText;
using svctest::WriteKey;

// Length of the wait for a creation's or a join's result (timers 29404, 29405).
inline constexpr std::chrono::milliseconds kCallConfWait{20000};

class CallConfFixture {
 public:
  CallConfFixture() {
    f_.Ui().Subscribe({ev::Ev_MT_BLL_Conf_PreCreateConfResult_Ntf, ev::Ev_MT_BLL_Conf_PreJoinConfResult_Ntf,
                       ev::Ev_MT_BLL_Conf_GetConfDetailInfo_Ntf, ev::Ev_MT_BLL_Conf_RoomNum_Ntf});
    f_.Pa().Subscribe({ev::Ev_Mtpa_RasCreateConf_Req, ev::Ev_Mtpa_RasJoinConf_Req, ev::Ev_Mtpa_RasClearCreateConf_Cmd,
                       ev::Ev_Mtpa_RasClearJoinConf_Cmd, ev::Ev_Mtpa_GetConfList_Req,
                       ev::Ev_Mtpa_GetConfDetailInfo_Req, ev::Ev_Mtpa_GetRoomNum_Req});
    isv_ = f_.Bus().Fake("isv");
    isv_.Subscribe({ev::Ev_MtIsv_JoinConf_Cmd});
    f_.Bus().RunUntilIdle();
  }
  ~CallConfFixture() {
    // The security module outlives the service's run in the test program:
    // its authentication and its QT fields go back to their start values,
    // their timers stopped, while the service still runs.
    sectest::SecAuthClear::Clear();
    sectest::SecQtClear::Clear();
  }
  CallConfFixture(const CallConfFixture&) = delete;
  CallConfFixture& operator=(const CallConfFixture&) = delete;

  mtbustest::BusHarness& Bus() { return f_.Bus(); }
  mtservicetest::ServiceFixture& Fixture() { return f_.Fixture(); }
  mtbustest::FakePeer& Ui() { return f_.Ui(); }
  mtbustest::FakePeer& Pa() { return f_.Pa(); }
  mtbustest::FakePeer& Record() { return f_.Record(); }
  mtbustest::FakePeer& Isv() { return isv_; }
  void AddTo(mtbustest::Scenario& scenario) {
    f_.AddTo(scenario);
    scenario.Add(isv_);
  }

  // The service's call state (read while the bus is idle).
  static mt::EmMtCallState State() { return callouttest::CallControl().GetCallState(); }

  // The link state the desktop side got next (an empty record when none).
  mt::TMtCallLinkSate NextLink() { return svctest::NextLinkRecord(f_.Ui()); }

  // The next link state at the desktop side is the end of the attempt with
  // `reason`.
  void ExpectEnded(mt::EmMtCallDisReason reason) {
    const mt::TMtCallLinkSate link = NextLink();
    EXPECT_EQ(link.call_state(), mt::emCallIdle);
    EXPECT_EQ(link.call_dis_reason(), reason);
  }

  // A creation sent and taken off the peers: emCallRasConfCreating.
  void Creating(const std::string& param = "conf_name: \"weekly\" conf_bitrate: 2048") {
    Ui().Send(ev::Ev_MT_BLL_Conf_CreateConf_Cmd, FromText<mt::TMtCreateConfParam>(param));
    Pa().Expect(ev::Ev_Mtpa_RasCreateConf_Req);
    Record().Expect(ev::Ev_MT_RecordInsert_Req);
    EXPECT_EQ(NextLink().call_state(), mt::emCallRasConfCreating);
    EXPECT_EQ(State(), mt::emCallRasConfCreating);
  }

  // A join over SIP (SIP registered and preferred) sent and taken off the
  // peers: emCallRasConfJoining.
  void Joining(const std::string& param = "conf_e164: \"0009\" call_rate: 1024 conf_type: emRestMeetingType_Mix") {
    PreferAndRegister(mt::emsip, false, true, false);
    Ui().Send(ev::Ev_MT_BLL_Conf_JoinConf_Cmd, FromText<mt::TMtJoinConfParam>(param));
    Pa().Expect(ev::Ev_Mtpa_RasJoinConf_Req);
    Record().Expect(ev::Ev_MT_RecordInsert_Req);
    EXPECT_EQ(NextLink().call_state(), mt::emCallRasConfJoining);
    EXPECT_EQ(State(), mt::emCallRasConfJoining);
  }

  // The preferred protocol and the three registration flags.
  static void PreferAndRegister(uint32_t preferred, bool gk, bool sip, bool rtc) {
    mt::TMTCallerProtocol pref;
    pref.set_protocol(static_cast<mt::EmConfProtocol>(preferred));
    WriteKey("emMt_Cfg_CallProtocol", pref);
    WriteKey("emMt_Rt_IsGkRigisted", Bool(gk));
    WriteKey("emMt_Rt_IsSipRigisted", Bool(sip));
    WriteKey("emMt_Rt_IsRtcRigisted", Bool(rtc));
  }

  // A create or join result from the protocol side.
  void Result(const char* name, uint32_t code, const std::string& number = "0009") {
    Pa().Send(svctest::Msg(name, U32(code), Str(number)));
  }

  // Nothing else came to the desktop side or the protocol side.
  void ExpectNothingElse() {
    Bus().RunUntilIdle();
    Ui().ExpectNothingElse();
    Pa().ExpectNothingElse();
  }

 private:
  callouttest::CallOutFixture f_;
  mtbustest::FakePeer isv_;
};

}  // namespace callconftest
