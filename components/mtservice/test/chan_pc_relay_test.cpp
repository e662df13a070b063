// The relay of a PC assistant's stream against the real media RPC server:
// the rules the send channel adds on the data switch when it connects with
// label 20 and removes when it disconnects, the packets they switch between
// the PC's and the peer's sockets, and the notices that tell the PC how to
// encode and where to send.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chan_pc_fixture.h"
#include "mtpbtest/records.h"
#include "structmp.pb.h"

namespace {

using chantest::ChanFixture;
using chantest::ChanPcFixture;
using chantest::kPcPath;
using chantest::Loop;
using chantest::RtcpPacket;
using chantest::RtpPacket;
using chantest::UdpPortFree;
using mtpbtest::Bool;

struct RuleRow {
  bool add;
  uint64_t ruleType;
};

void ExpectRules(const std::vector<mtporttest::TRuleCall>& got, const std::vector<RuleRow>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("rule call " + std::to_string(i));
    EXPECT_EQ(got[i].add, want[i].add);
    EXPECT_TRUE(got[i].rtpRtcp);
    EXPECT_EQ(got[i].ruleType, want[i].ruleType);
    EXPECT_EQ(got[i].result, 1u) << "the data switch refused the rule";
  }
}

// Relay rules 1-3 (and 4 on one port) added at the connection, switching
// the PC's stream to the peer and the peer's RTCP back, and removed at the
// disconnection: every removal names what its addition named, so the data
// switch takes each one and the forward ports are free again.
TEST(ChanPcRelay, ARelayIsAddedWhenThePcStreamConnectsAndRemovedWhenItDisconnects) {
  struct Case {
    const char* name;
    bool samePort;
    std::vector<RuleRow> added;
    std::vector<RuleRow> removed;
  };
  const Case cases[] = {
      {"rtp and rtcp on two ports", false, {{true, 1}, {true, 258}, {true, 2}}, {{false, 5}, {false, 262}, {false, 2}}},
      {"rtp and rtcp on one port",
       true,
       {{true, 133}, {true, 390}, {true, 10}, {true, 133}},
       {{false, 133}, {false, 390}, {false, 10}, {false, 133}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChanPcFixture p;
    auto errors = p.A().Errors("chan_pc_relay.log");
    mtporttest::RuleCalls calls;
    const mt::TMtChanAddr addr = p.ChanAddr(c.samePort);
    const uint16_t fwRtp = static_cast<uint16_t>(addr.local_rtp().port());
    const uint16_t fwRtcp = static_cast<uint16_t>(addr.local_rtcp().port());
    p.OpenAndConnect(addr);
    ExpectRules(calls.Take(), c.added);
    EXPECT_EQ(p.A().Send().m_tFwRtpAddr.SerializeAsString(), addr.local_rtp().SerializeAsString());
    EXPECT_EQ(p.A().Send().m_tFwRtcpAddr.SerializeAsString(), addr.local_rtcp().SerializeAsString());
    EXPECT_TRUE(p.A().Send().IsConnected());
    // The store row shows the forward addresses and the PC's RTCP address,
    // never the key.
    const auto info = svctest::ReadKey<mt::TMutiChanDsInfo>("emMt_Rt_ChanInfo");
    ASSERT_GT(info.chan_info_size(), mt::emChanSendAssVideo);
    ASSERT_GT(info.chan_info(mt::emChanSendAssVideo).one_chan_info_size(), 0);
    const auto& row = info.chan_info(mt::emChanSendAssVideo).one_chan_info(0);
    EXPECT_EQ(row.forward_rtp().SerializeAsString(), addr.local_rtp().SerializeAsString());
    EXPECT_EQ(row.forward_rtcp().SerializeAsString(), addr.local_rtcp().SerializeAsString());
    EXPECT_EQ(row.pc_rtcp().SerializeAsString(), p.PcRtcpAddr().SerializeAsString());
    EXPECT_EQ(row.vid_label(), mt::emPcStreamVidLab);
    EXPECT_FALSE(row.has_encry_key());

    // The PC's RTP and RTCP reach the peer; the peer's RTCP reaches the PC.
    const auto rtp = RtpPacket(1);
    ASSERT_TRUE(p.PcRtp().SendTo(fwRtp, rtp));
    EXPECT_EQ(p.PeerRtp().Recv(), rtp);
    ASSERT_TRUE(p.PcRtcp().SendTo(fwRtcp, RtcpPacket()));
    EXPECT_EQ(p.PeerRtcp().Recv(), RtcpPacket());
    p.PcRtcp().Drain();
    ASSERT_TRUE(p.PeerRtcp().SendTo(fwRtcp, RtcpPacket()));
    EXPECT_EQ(p.PcRtcp().Recv(), RtcpPacket());
    if (c.samePort) {
      // On one port the peer's packets from its RTP address go to the PC's RTP.
      const auto back = RtpPacket(2);
      ASSERT_TRUE(p.PeerRtp().SendTo(fwRtp, back));
      EXPECT_EQ(p.PcRtp().Recv(), back);
    }

    p.A().Pc().Clear();
    p.A().Disconnect(mt::emChanSendAssVideo, 0, 41);
    ExpectRules(calls.Take(), c.removed);
    EXPECT_TRUE(UdpPortFree(fwRtp)) << "a rule is left on the forward RTP port";
    EXPECT_TRUE(UdpPortFree(fwRtcp)) << "a rule is left on the forward RTCP port";
    p.A().Pc().Expect(ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf).WithPath(kPcPath).WithBodyCount(0);
    EXPECT_FALSE(p.A().Send().IsConnected());
    EXPECT_EQ(p.A().Send().m_emVidLab, 0u);
    EXPECT_EQ(ChanFixture::Mgr().m_tPcAssSrc.ByteSizeLong(), 0u) << "the PC source is forgotten";
    EXPECT_EQ(errors.Text(), "");
  }
}

// With NAT on, the forward addresses are the terminal's own address in use,
// whatever the channel's addresses hold: the rules are made there and the PC
// is told to send there.
TEST(ChanPcRelay, WithNatTheForwardAddressesCarryTheLocalAddress) {
  ChanPcFixture p;
  auto errors = p.A().Errors("chan_pc_nat.log");
  mt::TMTNat nat;
  nat.set_enable(true);
  svctest::WriteKey("emMt_Cfg_NAT", nat);
  mt::TNetUsedInfo used;
  used.set_ip(callouttest::PeerIp("127.0.0.1"));
  svctest::WriteKey("emMt_Rt_NetUsedInfo", used);
  const mt::TMtChanAddr addr = p.ChanAddr(false, "192.168.1.10");
  const uint16_t fwRtp = static_cast<uint16_t>(addr.local_rtp().port());
  p.OpenAndConnect(addr);
  mt::TNetAddr wantRtp = Loop(fwRtp);
  wantRtp.set_ip_type(mt::emIpV4);
  mt::TNetAddr wantRtcp = Loop(static_cast<uint16_t>(addr.local_rtcp().port()));
  wantRtcp.set_ip_type(mt::emIpV4);
  EXPECT_EQ(p.A().Send().m_tFwRtpAddr.SerializeAsString(), wantRtp.SerializeAsString());
  p.A().Pc().Prepone(ev::Ev_MT_BLL_Conf_PcAssStream_ChanParam_Ntf).With(wantRtp).With(wantRtcp);
  const auto rtp = RtpPacket(3);
  ASSERT_TRUE(p.PcRtp().SendTo(fwRtp, rtp));
  EXPECT_EQ(p.PeerRtp().Recv(), rtp);
  p.A().Disconnect(mt::emChanSendAssVideo, 0, 41);
  EXPECT_TRUE(UdpPortFree(fwRtp));
  EXPECT_EQ(errors.Text(), "");
}

}  // namespace
