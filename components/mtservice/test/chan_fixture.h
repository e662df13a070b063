#pragma once
// The terminal service for the channel tests: the call fixture's peers (ui,
// mtpa, record, media) with a call connected, and a protocol side that
// connects and disconnects the call's channels the way a protocol stack
// reports logical channels (no component of this system does).
//
//   ChanFixture f;
//   f.InCall(mt::emsip);                             // emCallP2P, own-vendor peer
//   f.Media().Subscribe({ev::Ev_MT_CodecChanStart_Cmd});
//   f.Connect(mt::emChanSendVideo, 0, 7, chantest::ChanAddr(...), param);
//   f.Media().Expect(ev::Ev_MT_CodecChanStart_Cmd).With(...);
//   auto& video = f.Chan<CMtVidChan>(mt::emChanSendVideo, 0);
//
// Tests read or change the objects only while the bus is idle (between the
// harness's runs).

#include <cstdint>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "call_peers_fixture.h"
#include "conf/mtcall.h"
#include "conf/mtchan.h"
#include "conf/mtchanmgr.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "service_test_util.h"
#include "structconf.pb.h"

namespace chantest {

using mtpbtest::Bool;
using mtpbtest::U32;
using svctest::FromText;
using svctest::ReadKey;
using svctest::WriteKey;

// The protocol side's handle of a channel: its own `chan` and our app_chan.
inline mt::TMtConfHandle Handle(uint32_t type, uint32_t index, uint32_t chan) {
  mt::TMtConfHandle handle;
  handle.set_chan(chan);
  handle.set_app_chan(index << 16 | type);
  return handle;
}

// An IPv4 address as TNetAddr carries it (first octet in the lowest byte).
inline mt::TNetAddr Addr(const char* ip, uint32_t port) {
  mt::TNetAddr addr;
  addr.set_ip(callouttest::PeerIp(ip));
  addr.set_port(port);
  return addr;
}

// A channel's addresses: local RTP/RTCP on 192.168.1.10, the peer's on
// 10.0.0.9; the RTCP ports one above the RTP ports.
inline mt::TMtChanAddr ChanAddr(uint32_t localRtp = 60000, uint32_t peerRtp = 40000) {
  mt::TMtChanAddr addr;
  *addr.mutable_local_rtp() = Addr("192.168.1.10", localRtp);
  *addr.mutable_local_rtcp() = Addr("192.168.1.10", localRtp + 1);
  *addr.mutable_peer_rtp() = Addr("10.0.0.9", peerRtp);
  *addr.mutable_peer_rtcp() = Addr("10.0.0.9", peerRtp + 1);
  return addr;
}

class ChanFixture : public callouttest::CallPeersFixture {
 public:
  static CMtChanMgr& Mgr() { return *callouttest::CallControl().m_pcChanMgr; }
  // The channel object of [type][index] as its class (a test failure and a
  // throw when there is none).
  template <class T = CMtChan>
  static T& Chan(uint32_t type, uint32_t index) {
    CMtChan* chan = Mgr().GetChan(type, index);
    EXPECT_NE(chan, nullptr) << "type " << type << " index " << index;
    if (chan == nullptr) throw std::runtime_error("no such channel");
    return *static_cast<T*>(chan);
  }

  // A call over `protocol` (mt::emsip or em323 by address, mt::emrtc by
  // number) placed and connected to a terminal of vendor `vendor`: the call
  // is point to point (emCallP2P), at 1024 kbit/s. Every inbox is emptied.
  void InCall(uint32_t protocol = mt::emsip, uint32_t vendor = 2, bool peerAfter5p0 = true) {
    mt::TMtCallParam peer;
    peer.set_endpoint_type(mt::emEndpointTypeMT);
    peer.set_peer_vender_id(vendor);
    peer.set_callid("chan-call-1");
    peer.set_is_peerstack_5p0(peerAfter5p0);
    PlaceAndConnect(protocol, peer);
    ASSERT_EQ(Call().GetCallState(), mt::emCallP2P) << "the call did not connect";
    ClearAll();
  }

  // The protocol side reports channel [type][index] connected as its `chan`,
  // with the addresses and (for audio and video) the parameters.
  void Connect(uint32_t type, uint32_t index, uint32_t chan, const mt::TMtChanAddr& addr,
               const mt::TMtAVChanParam& param = {}) {
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_Mtpa_ChanConnected_Ntf);
    msg.AddBody(Handle(type, index, chan));
    msg.AddBody(addr);
    msg.AddBody(param);
    Pa().Send(msg);
    Bus().RunUntilIdle();
  }
  // The protocol side reports the channel closed.
  void Disconnect(uint32_t type, uint32_t index, uint32_t chan) {
    Pa().Send(ev::Ev_Mtpa_ChanDisConnected_Ntf, Handle(type, index, chan));
    Bus().RunUntilIdle();
  }
};

}  // namespace chantest
