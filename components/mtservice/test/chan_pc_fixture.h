#pragma once
// The PC assistant relay against the real media RPC server started in the
// test process (MediaRpc: the port pool and the data switch behind it), UDP
// sockets on loopback that play the PC and the peer, and the data switch's
// answers to every rule call as the server saw them (mtporttest).
//
//   ChanPcFixture p;                          // call up, RPC server up
//   p.A().Command(p.A().Send(), ...open with p.PcRtcpAddr()...);
//   p.A().Connect(mt::emChanSendAssVideo, 0, 41, p.ChanAddr(false));
//   mtporttest::RuleCalls calls;              // from here on
//   ... calls.Take() ...                      // the rule calls made

#include <cstdint>
#include <memory>
#include <vector>

#include "chan_ass_fixture.h"
#include "chan_rpc_fixture.h"
#include "mtporttest/rule_calls.h"
#include "mtporttest/udp.h"

namespace chantest {

using mtporttest::FreeUdpPorts;
using mtporttest::RtcpPacket;
using mtporttest::RtpPacket;
using mtporttest::UdpPortFree;
using mtporttest::UdpSocket;

inline mt::TNetAddr Loop(uint16_t port) { return Addr("127.0.0.1", port); }

class ChanPcFixture {
 public:
  explicit ChanPcFixture(uint32_t protocol = mt::emsip, uint32_t vendor = 2) : a_(protocol, vendor) {
    EXPECT_TRUE(rpc_.Started());
    // The PC's RTP and RTCP sockets on two neighbouring ports.
    for (int tries = 0; tries < 50 && !pcRtp_; ++tries) {
      auto rtcp = std::make_unique<UdpSocket>();
      if (!rtcp->ok() || rtcp->port() < 2) continue;
      auto rtp = std::make_unique<UdpSocket>(static_cast<uint16_t>(rtcp->port() - 1));
      if (!rtp->ok()) continue;
      pcRtcp_ = std::move(rtcp);
      pcRtp_ = std::move(rtp);
    }
    EXPECT_TRUE(pcRtp_ != nullptr) << "no neighbouring UDP ports for the PC";
  }
  ChanPcFixture(const ChanPcFixture&) = delete;
  ChanPcFixture& operator=(const ChanPcFixture&) = delete;

  ChanAssFixture& A() { return a_; }
  const UdpSocket& PcRtp() const { return *pcRtp_; }
  const UdpSocket& PcRtcp() const { return *pcRtcp_; }
  const UdpSocket& PeerRtp() const { return peerRtp_; }
  const UdpSocket& PeerRtcp() const { return peerRtcp_; }
  mt::TNetAddr PcRtcpAddr() const { return Loop(pcRtcp_->port()); }

  // The send channel's addresses: the terminal's on two free ports (one
  // port for both when samePort), the peer's on its sockets.
  mt::TMtChanAddr ChanAddr(bool samePort, const char* localIp = "127.0.0.1") {
    if (fwRtp_ == 0) {
      const std::vector<uint16_t> ports = FreeUdpPorts(2);
      EXPECT_EQ(ports.size(), 2u) << "no two free UDP ports for the forward addresses";
      if (ports.size() == 2) {
        fwRtp_ = ports[0];
        fwRtcp_ = ports[1];
      }
    }
    mt::TMtChanAddr addr;
    *addr.mutable_local_rtp() = Addr(localIp, fwRtp_);
    *addr.mutable_local_rtcp() = Addr(localIp, samePort ? fwRtp_ : fwRtcp_);
    *addr.mutable_peer_rtp() = Loop(peerRtp_.port());
    *addr.mutable_peer_rtcp() = Loop(peerRtcp_.port());
    return addr;
  }

  // The PC opens its stream (label 20) and the protocol side connects the
  // send channel; the PC's notices are taken off.
  void OpenAndConnect(const mt::TMtChanAddr& addr, const mt::TMtAVChanParam& param = AssParam()) {
    a_.Command(a_.Send(), ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, "pc-session", mtpbtest::Bool(true), PcRtcpAddr());
    a_.Pa().Expect(ev::Ev_Mtpa_OpenAssStream_Cmd);
    a_.Connect(mt::emChanSendAssVideo, 0, 41, addr, param);
  }

 private:
  ChanAssFixture a_;
  MediaRpc rpc_;  // after the call fixture: the data store runs
  std::unique_ptr<UdpSocket> pcRtp_, pcRtcp_;
  UdpSocket peerRtp_, peerRtcp_;
  uint16_t fwRtp_ = 0, fwRtcp_ = 0;
};

}  // namespace chantest
