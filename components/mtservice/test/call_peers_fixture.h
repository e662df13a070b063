#pragma once
// The base of the fixtures that wrap the call fixture (CallOutFixture) for
// a call that is up: its peers (ui, mtpa, record, media) and the data store
// ("ds") under their names, a scenario table over them, the bus run out with
// every inbox emptied or with nothing else come, and the call placed and
// reported connected by the protocol side.
//
//   class ChanFixture : public callouttest::CallPeersFixture { ... };
//   ChanFixture f;
//   f.Run(table);
//   f.ClearAll();

#include <cstdint>
#include <span>

#include "call_out_fixture.h"
#include "conf/mtcall.h"
#include "mtbustest/bus_harness.h"
#include "mtbustest/scenario.h"
#include "mtmsg/msgnames.h"
#include "structconf.pb.h"

namespace callouttest {

class CallPeersFixture {
 public:
  CallPeersFixture() = default;
  CallPeersFixture(const CallPeersFixture&) = delete;
  CallPeersFixture& operator=(const CallPeersFixture&) = delete;

  mtbustest::BusHarness& Bus() { return f_.Bus(); }
  mtbustest::FakePeer& Ui() { return f_.Ui(); }
  mtbustest::FakePeer& Pa() { return f_.Pa(); }
  mtbustest::FakePeer& Record() { return f_.Record(); }
  mtbustest::FakePeer& Media() { return f_.Media(); }
  CallOutFixture& Calls() { return f_; }
  void AddTo(mtbustest::Scenario& scenario) { f_.AddTo(scenario); }
  // A scenario table over the peers and the data store ("ds").
  bool Run(std::span<const mtbustest::Row> table) {
    mtbustest::Scenario scenario(Bus());
    AddTo(scenario);
    return scenario.Run(table);
  }

  static CMtCall& Call() { return CallControl(); }

  // The bus run to its end and every peer's inbox emptied.
  void ClearAll() {
    Bus().RunUntilIdle();
    for (mtbustest::FakePeer* peer : {&f_.Ui(), &f_.Pa(), &f_.Record(), &f_.Media()}) peer->Clear();
  }
  // Nothing else came to the desktop side, the protocol side or the media
  // side.
  void ExpectNothingElse() {
    Bus().RunUntilIdle();
    f_.Ui().ExpectNothingElse();
    f_.Pa().ExpectNothingElse();
    f_.Media().ExpectNothingElse();
  }

 protected:
  // A call over `protocol` placed (mt::emrtc: to number 5678 at 2048
  // kbit/s, registered first; mt::emsip or em323: by address to 10.0.0.9 at
  // 1024 kbit/s), and the protocol side's report of it connected to `peer`
  // (given the protocol and the rate 1024 here); the bus run to its end.
  void PlaceAndConnect(uint32_t protocol, mt::TMtCallParam peer) {
    if (protocol == mt::emrtc) {
      PlaceRtcCall(f_);
    } else {
      f_.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
                   FromText<mt::TMtCallParam>(ByAddress(protocol == mt::em323 ? "em323" : "emsip", "10.0.0.9", 1024)));
    }
    peer.set_conf_protocol(static_cast<mt::EmConfProtocol>(protocol));
    peer.set_call_rate(1024);
    f_.Pa().Send(ev::Ev_Mtpa_CallConnected_Ntf, peer);
    Bus().RunUntilIdle();
  }

 private:
  CallOutFixture f_;
};

}  // namespace callouttest
