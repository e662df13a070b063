#pragma once
// The PC assistant relay against the real media RPC server started in the
// test process (MediaRpc: the port pool and the data switch behind it), UDP
// sockets on loopback that play the PC and the peer, and the data switch's
// answers to every rule call as the server saw them.
//
//   ChanPcFixture p;                          // call up, RPC server up
//   p.A().Command(p.A().Send(), ...open with p.PcRtcpAddr()...);
//   p.A().F().Connect(mt::emChanSendAssVideo, 0, 41, p.ChanAddr(false));
//   chantest::RuleCalls calls;                // from here on
//   ... calls.Take() ...                      // the rule calls made

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chan_ass_fixture.h"
#include "chan_rpc_fixture.h"
#include "mtrpcserver/mtrpcclient.h"
#include "rtp_switch_mgr.h"

namespace chantest {

using Bytes = std::vector<uint8_t>;

// A UDP socket on 127.0.0.1 (the kernel's port unless one is given).
class Udp {
 public:
  explicit Udp(uint16_t port = 0) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    socklen_t len = sizeof a;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) port_ = ntohs(a.sin_port);
  }
  ~Udp() {
    if (fd_ >= 0) ::close(fd_);
  }
  Udp(const Udp&) = delete;
  Udp& operator=(const Udp&) = delete;
  bool ok() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  bool SendTo(uint16_t port, const Bytes& data) const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
           static_cast<ssize_t>(data.size());
  }
  // The next datagram within limitMs (the switch runs on its own thread).
  std::optional<Bytes> Recv(int limitMs = 5000) const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, limitMs) != 1) return std::nullopt;
    Bytes buf(2048);
    const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    if (n < 0) return std::nullopt;
    buf.resize(static_cast<size_t>(n));
    return buf;
  }
  // Drops what is queued.
  void Drain() const {
    while (Recv(0)) {
    }
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A UDP port of 127.0.0.1 that was free a moment ago.
inline uint16_t FreeUdpPort() {
  Udp probe;
  return probe.port();
}
inline bool UdpPortFree(uint16_t port) {
  Udp probe(port);
  return probe.ok();
}

// An RTP packet (version 2, payload type 96, the sequence number) and an
// RTCP receiver report.
inline Bytes Rtp(uint16_t seq) {
  return {0x80, 0x60, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0, 0, 1, 0x11, 0x22, 0x33, 0x44,
          static_cast<uint8_t>(seq), 0xAB};
}
inline Bytes Rtcp() { return {0x80, 201, 0x00, 0x01, 0x11, 0x22, 0x33, 0x44}; }

inline mt::TNetAddr Loop(uint16_t port) { return Addr("127.0.0.1", port); }

// The rule calls the server's switch table made (data switch answers).
class RuleCalls {
 public:
  RuleCalls() {
    CRtpSwitchMgr::Instance().SetRuleCallObserver([this](const CRtpSwitchMgr::TRuleCall& c) {
      std::lock_guard lock(mu_);
      calls_.push_back(c);
    });
  }
  ~RuleCalls() { CRtpSwitchMgr::Instance().SetRuleCallObserver(nullptr); }
  RuleCalls(const RuleCalls&) = delete;
  RuleCalls& operator=(const RuleCalls&) = delete;
  std::vector<CRtpSwitchMgr::TRuleCall> Take() {
    std::lock_guard lock(mu_);
    return std::exchange(calls_, {});
  }

 private:
  std::mutex mu_;
  std::vector<CRtpSwitchMgr::TRuleCall> calls_;
};

class ChanPcFixture {
 public:
  explicit ChanPcFixture(uint32_t protocol = mt::emsip, uint32_t vendor = 2) : a_(protocol, vendor) {
    EXPECT_TRUE(rpc_.Started());
    // The PC's RTP and RTCP sockets on two neighbouring ports.
    for (int tries = 0; tries < 50 && !pcRtp_; ++tries) {
      auto rtcp = std::make_unique<Udp>();
      if (!rtcp->ok() || rtcp->port() < 2) continue;
      auto rtp = std::make_unique<Udp>(static_cast<uint16_t>(rtcp->port() - 1));
      if (!rtp->ok()) continue;
      pcRtcp_ = std::move(rtcp);
      pcRtp_ = std::move(rtp);
    }
    EXPECT_TRUE(pcRtp_ != nullptr) << "no neighbouring UDP ports for the PC";
  }
  ~ChanPcFixture() { CRtpSwitchMgr::Instance().SetRuleCallObserver(nullptr); }
  ChanPcFixture(const ChanPcFixture&) = delete;
  ChanPcFixture& operator=(const ChanPcFixture&) = delete;

  ChanAssFixture& A() { return a_; }
  const Udp& PcRtp() const { return *pcRtp_; }
  const Udp& PcRtcp() const { return *pcRtcp_; }
  const Udp& PeerRtp() const { return peerRtp_; }
  const Udp& PeerRtcp() const { return peerRtcp_; }
  mt::TNetAddr PcRtcpAddr() const { return Loop(pcRtcp_->port()); }

  // The send channel's addresses: the terminal's on two free ports (one
  // port for both when samePort), the peer's on its sockets.
  mt::TMtChanAddr ChanAddr(bool samePort, const char* localIp = "127.0.0.1") {
    if (fwRtp_ == 0) {
      fwRtp_ = FreeUdpPort();
      fwRtcp_ = FreeUdpPort();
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
    a_.F().Pa().Expect(ev::Ev_Mtpa_OpenAssStream_Cmd);
    a_.F().Connect(mt::emChanSendAssVideo, 0, 41, addr, param);
  }

 private:
  ChanAssFixture a_;
  MediaRpc rpc_;  // after the call fixture: the data store runs
  std::unique_ptr<Udp> pcRtp_, pcRtcp_;
  Udp peerRtp_, peerRtcp_;
  uint16_t fwRtp_ = 0, fwRtcp_ = 0;
};

}  // namespace chantest
