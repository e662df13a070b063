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
#include <string>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "call_peers_fixture.h"
#include "conf/mtcall.h"
#include "conf/mtconfctrl.h"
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

class ConfCtrlFixture : public callouttest::CallPeersFixture {
 public:
  static CMtConfCtrl& Ctrl() { return *callouttest::CallControl().m_pcConfCtrl; }

  // A call over `protocol` (mt::emrtc, emsip or em323) placed and connected
  // to an MCU: the conference runs (emCallMCC; over SIP and H.323 after the
  // MCU's start). `peerAfter5p0` is the peer stack's version flag,
  // `peerConfSub` its support of the terminal-list subscription. Every inbox
  // is emptied afterwards.
  void InConference(uint32_t protocol = mt::emrtc, bool peerAfter5p0 = true, bool peerConfSub = false) {
    mt::TMtCallParam peer;
    peer.set_endpoint_type(mt::emEndpointTypeMCU);
    peer.set_peer_vender_id(2);
    peer.set_callid("conf-call-1");
    peer.set_is_peerstack_5p0(peerAfter5p0);
    peer.set_is_peer_support_confsub(peerConfSub);
    PlaceAndConnect(protocol, peer);
    if (protocol != mt::emrtc) Pa().Send(ev::Ev_Mtpa_MccStart_Ntf);
    Bus().RunUntilIdle();
    ASSERT_EQ(Call().GetCallState(), mt::emCallMCC) << "the conference did not start";
    ASSERT_EQ(Call().m_bPeerStackAfter5p0, peerAfter5p0 ? 1u : 0u);
    ClearAll();
  }

  // The MCU assigns the local label; every inbox is emptied afterwards.
  void Label(uint32_t mcu, uint32_t ter) {
    Pa().Send(ev::Ev_Mtpa_AssignTerId_Ntf, Id(mcu, ter));
    ClearAll();
  }
};

}  // namespace confctrltest
