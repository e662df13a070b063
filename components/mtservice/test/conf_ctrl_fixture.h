#pragma once
// The terminal service for the conference-control tests: the call fixture's
// peers (ui, mtpa, record, media) with a call placed and connected to an MCU
// in a conference, and the conference control object to look at.
//
//   ConfCtrlFixture f;                       // service up, no call
//   f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_TerLabel_Ntf});
//   f.Pa().Subscribe({ev::Ev_Mtpa_OffLineTerList_Req});
//   f.InConference(mt::emsip);               // emCallMCC, every inbox emptied
//   f.Label(192, 2);                         // the local label from the MCU
//   f.Pa().Send(ev::Ev_Mtpa_TerJoin_Ntf, Id(192, 3));
//
// Tests read or change the object only while the bus is idle (between the
// harness's runs), as they do call control.

#include <cstdint>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "conf/mtcall.h"
#include "conf/mtconfctrl.h"
#include "mtbustest/bus_harness.h"
#include "mtbustest/scenario.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "service_test_util.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace confctrltest {

using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;
using svctest::FromText;
using svctest::WriteKey;

// A terminal label.
inline mt::TMtId Id(uint32_t mcu, uint32_t ter) {
  mt::TMtId id;
  id.set_mcu_id(mcu);
  id.set_ter_id(ter);
  return id;
}

// A terminal record: label, alias and E164 (absent when empty), type.
inline mt::TMtInfo Info(uint32_t mcu, uint32_t ter, const std::string& alias = "", const std::string& e164 = "",
                        mt::EmMtType type = mt::EmMt_Type_Mt) {
  mt::TMtInfo info;
  *info.mutable_label() = Id(mcu, ter);
  if (!alias.empty()) info.set_alias(alias);
  if (!e164.empty()) info.set_e164(e164);
  info.set_type(type);
  return info;
}

class ConfCtrlFixture {
 public:
  ConfCtrlFixture() = default;
  ConfCtrlFixture(const ConfCtrlFixture&) = delete;
  ConfCtrlFixture& operator=(const ConfCtrlFixture&) = delete;

  mtbustest::BusHarness& Bus() { return f_.Bus(); }
  mtbustest::FakePeer& Ui() { return f_.Ui(); }
  mtbustest::FakePeer& Pa() { return f_.Pa(); }
  mtbustest::FakePeer& Record() { return f_.Record(); }
  mtbustest::FakePeer& Media() { return f_.Media(); }
  void AddTo(mtbustest::Scenario& scenario) { f_.AddTo(scenario); }
  // A scenario table over the peers and the data store ("ds").
  bool Run(std::span<const mtbustest::Row> table) {
    mtbustest::Scenario scenario(Bus());
    AddTo(scenario);
    return scenario.Run(table);
  }

  static CMtCall& Call() { return callouttest::CallControl(); }
  static CMtConfCtrl& Ctrl() { return *callouttest::CallControl().m_pcConfCtrl; }

  // A call over `protocol` (mt::emrtc, emsip or em323) placed and connected
  // to an MCU: the conference runs (emCallMCC; over SIP and H.323 after the
  // MCU's start). `peerAfter5p0` is the peer stack's version flag,
  // `peerConfSub` its support of the terminal-list subscription. Every inbox
  // is emptied afterwards.
  void InConference(uint32_t protocol = mt::emrtc, bool peerAfter5p0 = true, bool peerConfSub = false) {
    if (protocol == mt::emrtc) {
      callouttest::PlaceRtcCall(f_);
    } else {
      f_.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
                   FromText<mt::TMtCallParam>(callouttest::ByAddress(protocol == mt::em323 ? "em323" : "emsip",
                                                                     "10.0.0.9", 1024)));
    }
    mt::TMtCallParam peer;
    peer.set_conf_protocol(static_cast<mt::EmConfProtocol>(protocol));
    peer.set_call_rate(1024);
    peer.set_endpoint_type(mt::emEndpointTypeMCU);
    peer.set_peer_vender_id(2);
    peer.set_callid("conf-call-1");
    peer.set_is_peerstack_5p0(peerAfter5p0);
    peer.set_is_peer_support_confsub(peerConfSub);
    f_.Pa().Send(ev::Ev_Mtpa_CallConnected_Ntf, peer);
    Bus().RunUntilIdle();
    if (protocol != mt::emrtc) f_.Pa().Send(ev::Ev_Mtpa_MccStart_Ntf);
    Bus().RunUntilIdle();
    ASSERT_EQ(Call().GetCallState(), mt::emCallMCC) << "the conference did not start";
    ASSERT_EQ(Call().m_bPeerStackAfter5p0, peerAfter5p0 ? 1u : 0u);
    ClearAll();
  }

  // The MCU assigns the local label; every inbox is emptied afterwards.
  void Label(uint32_t mcu, uint32_t ter) {
    f_.Pa().Send(ev::Ev_Mtpa_AssignTerId_Ntf, Id(mcu, ter));
    ClearAll();
  }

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

 private:
  callouttest::CallOutFixture f_;
};

}  // namespace confctrltest
