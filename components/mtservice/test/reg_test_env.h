#pragma once
// The terminal service on the service fixture (data store, bus, virtual
// clock) with fake peers around registration control:
//   pa     the protocol side (the RTC service): Ev_Mtpa_ commands
//   aps    the address-server client: Ev_MT_ChangeGk_Ntf, the fall-back
//   agent  the NMS agent: server and network reports
//   ui     a desktop session: results, server states, relays
// Settings and run-time keys are written straight into the data store.

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>

#include "conf/mtreg.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structnet.pb.h"

namespace regtest {

using namespace std::chrono_literals;
using mtpbtest::Bool;
using mtpbtest::U32;
using svctest::Msg;
using svctest::ReadKey;
using svctest::WriteKey;

// 192.168.1.20 and 10.0.0.5, first octet in the lowest byte.
inline constexpr uint32_t kSvrIp = 0x1401A8C0;
inline constexpr uint32_t kLocalIp = 0x0500000A;
inline constexpr char kSvrIpText[] = "192.168.1.20";
// The platform's timer wheel turns in 100 ms slots and the test clock need not
// stand on a slot's edge: a 3 s timer fires after 3 s and within 3.1 s.
inline constexpr auto kRetryDue = 3100ms;

// A switched-off setting (the store keeps no empty value).
template <class T>
T Disabled() {
  T record;
  if constexpr (requires { record.set_enable(false); }) {
    record.set_enable(false);
  } else {
    record.set_is_enable(false);
  }
  return record;
}

inline mt::TMtRtcSvrAddr RtcSvr(bool enable, uint32_t ip = kSvrIp, uint32_t port = 0) {
  mt::TMtRtcSvrAddr svr;
  svr.set_is_enable(enable);
  svr.set_ip(ip);
  svr.set_port(port);
  svr.set_timetolive(0);
  return svr;
}

inline mt::TMtTerminalName Name(const std::string& e164, const std::string& alias) {
  mt::TMtTerminalName name;
  name.set_e164(e164);
  name.set_alias(alias);
  return name;
}

inline mt::TNetUsedInfo Net(uint32_t ip) {
  mt::TNetUsedInfo net;
  net.set_ip(ip);
  return net;
}

class RegEnv {
 public:
  // withSettings false: the data store holds none of the keys below.
  explicit RegEnv(bool withSettings = true)
      : fx_(mtservicetest::ServiceOptions{.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}),
        pa(fx_.Bus().Fake("rtcservice")),
        aps(fx_.Bus().Fake("apsclient")),
        agent(fx_.Bus().Fake("agent")),
        ui(fx_.Bus().Fake("ui")) {
    // A terminal that does not log in through the platform, RTC enabled.
    if (withSettings) WriteSettings();
    pa.Subscribe({ev::Ev_Mtpa_RegistReq_Cmd, ev::Ev_Mtpa_UnRegistReq_Cmd, ev::Ev_Mtpa_GetGkRegMtList_Req});
    aps.Subscribe({ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd});
    agent.Subscribe({ev::Ev_MT_Agent_Report_ConSrvs_Cmd, ev::Ev_MT_Agent_NetInfo_Cmd});
    ui.Subscribe({ev::Ev_MT_BLL_Conf_RegResult_Ntf, ev::Ev_MT_Svr_State_Ntf, ev::Ev_MT_BLL_Conf_AuthResult_Ntf,
                  ev::Ev_MT_BLL_Conf_GetGkRegMtList_Ntf, ev::Ev_MtIsv_Login_Cmd, ev::Ev_MtIsv_Logout_Cmd});
    Bus().RunUntilIdle();
  }

  static void WriteSettings() {
    WriteKey("emMt_Cfg_RtcSvr", RtcSvr(true));
    WriteKey("emMt_Cfg_TerminalName", Name("1234", "Desk"));
    WriteKey("emMt_Rt_NetUsedInfo", Net(kLocalIp));
    WriteKey("emMt_Cfg_NAT", Disabled<mt::TMTNat>());
    WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(false));
    WriteKey("emMt_Cfg_CSU", Disabled<mt::TMtCSUAddr>());
    WriteKey("emMt_Cfg_SipSvr", Disabled<mt::TMtSipSvrAddr>());
    WriteKey("emMt_Cfg_H323Pxy", Disabled<mt::TMtH323PxyCfg>());
    WriteKey("emMt_Cfg_QtSetting", Disabled<mt::TMtQtAddr>());
    WriteKey("emMt_Cfg_SipConnection", U32(mt::emSipUdpConnect));
    WriteKey("emMt_Rt_SupportConfProtocol", U32(1));
    WriteKey("emMt_Cfg_TEnableStrongAut", Bool(false));  // plain calls (on when unset)
  }

  mtbustest::BusHarness& Bus() { return fx_.Bus(); }
  mtservicetest::ServiceFixture& Fixture() { return fx_; }

  // The address-server client reports its login for RTC: the service
  // registers; the request is taken from the protocol side.
  mtbustest::Expectation Login() {
    aps.Send(ev::Ev_MT_ChangeGk_Ntf, U32(5));
    return pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).WithUserData("mtpa*0*0");
  }
  // The protocol side reports an RTC result (reason only after a failure).
  void Result(bool ok, uint32_t reason = 0) {
    if (ok) {
      pa.Send(Msg(ev::Ev_Mtpa_RegResult_Ntf, U32(5), Bool(true)));
    } else {
      pa.Send(Msg(ev::Ev_Mtpa_RegResult_Ntf, U32(5), Bool(false), U32(reason)));
    }
    Bus().RunUntilIdle();
  }
  // Logged in and registered; every peer's inbox emptied.
  void Registered() {
    Login();
    Result(true);
    ClearAll();
  }
  void ClearAll() {
    Bus().RunUntilIdle();
    pa.Clear();
    aps.Clear();
    agent.Clear();
    ui.Clear();
  }
  void ExpectQuiet() {
    Bus().RunUntilIdle();
    pa.ExpectNothingElse();
    aps.ExpectNothingElse();
    agent.ExpectNothingElse();
    ui.ExpectNothingElse();
  }
  static bool RtcRegistedInStore() { return ReadKey<mt::TBOOL32>("emMt_Rt_IsRtcRigisted").value(); }

 private:
  mtservicetest::ServiceFixture fx_;

 public:
  mtbustest::FakePeer pa;
  mtbustest::FakePeer aps;
  mtbustest::FakePeer agent;
  mtbustest::FakePeer ui;
};

}  // namespace regtest
