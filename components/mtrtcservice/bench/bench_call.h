#pragma once
// The benchmarks' way into a meeting: the service on the fake adapter makes
// an RTC call, the fake connects it and assigns this terminal its number
// (1, 3), each step run until the bus is idle.

#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "rtcadapter/rtcbodies.h"
#include "rtcadapter/rtcwire.h"
#include "rtcsvctest/fake_adapter.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace rtcsvcbench {

// The adapter's call handle of the connected call; -1 when no setup was sent.
inline int ConnectedCall(rtcsvctest::FakeAdapter& adp, mtbustest::FakePeer& svc, mtbustest::BusHarness& bus) {
  mt::TMtCallParam param;
  param.set_conf_protocol(mt::emrtc);
  param.set_call_rate(2048);
  mt::TMtAlias* called = param.mutable_called_alias()->add_alias();
  called->set_type(mt::emE164);
  called->set_alias("7654321");
  svc.Send(ev::Ev_Mtpa_MakeCall_Cmd, param);
  (void)bus.RunUntilIdle();
  const auto setup = adp.Sends(rtcsvctest::kCall, emRtcCallSetup);
  if (setup.empty()) return -1;
  const int hCall = setup.back().handle;
  (void)adp.UpCall(0, hCall, emRtcCallConnect, setup.back().As<TRtcCallParam>());
  (void)bus.RunUntilIdle();
  TRtcTermNumber number{};
  number.m_wMcu = 1;
  number.m_wMt = 3;
  constexpr uint16_t kTermNumberAssign = 3;  // termnumber_assign
  (void)adp.UpConf(0, hCall, kTermNumberAssign, number);
  (void)bus.RunUntilIdle();
  return hCall;
}

}  // namespace rtcsvcbench
