// One road from a sending webrtc_rtp packetizer to a receiving one over
// loopback: the application's RTP (with the sender report and CNAME carried
// in the first packet's header extension) is protected with SRTP, leaves
// through a UDP transport of the library to a socket with a kernel-chosen
// port, is read by tshark as RTP with element 101, and is handed to the
// receiving packetizer, which unprotects it and gives it to its voice
// channel; the receiving module learns the sender's CNAME from the report.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "rtpsend_pcap.h"
#include "rtpsend_pktz_util.h"
#include "rtprecv_pktz_util.h"
#include "transport_test_util.h"

namespace rtpsend_pktz_road_test {

using rtpsend_pktz_util::Bytes;
using rtpsend_pktz_util::RtpPacket;

constexpr u32 kSsrc = 0x0A0A5EED;

// The sender's way out: every packet through the library's UDP transport to
// one remote.
struct Wire {
  mnet_transport_t* transport = nullptr;
  mnet_netaddr_t to{};
  std::atomic<int> sent{0};
  static s32 Send(void* ctx, mnet_pkt_t* pkt, s32) {
    auto* self = static_cast<Wire*>(ctx);
    pkt->remote_addr = &self->to;
    pkt->nadp = pkt->pktz;
    const s32 r = transport_datagram_send(self->transport, pkt, 0);
    self->sent++;
    return r;
  }
};

class RtpsendPktzRoad : public rtprecv_pktz_util::RecvTest {
 protected:
  transport_test_util::SharedPool shared_;
};

TEST_F(RtpsendPktzRoad, ProtectedApplicationRtpReachesTheReceivingChannelWithTheSendersCname) {
  Bytes key = rtpsend_pktz_util::Unhex(rtpsend_pktz_util::kSrtpKeyHex);
  // The sender.
  mnet_packetizer_t* tx = Make(421, 0, true);
  ASSERT_NE(tx, nullptr);
  ASSERT_EQ(packetizer_set_avsync_id(tx, const_cast<char*>("road-sender"), 11), 0);
  mnet_crypt_channel_cfg_t out{};
  out.init = TRUE;
  out.send = TRUE;
  out.rtp = rtpsend_pktz_util::SrtpStream(&key, 421);
  out.rtcp = out.rtp;
  ASSERT_EQ(packetizer_enable_send_crypt(tx, TRUE, &out), 0);
  trans_create_option_t opt = transport_test_util::Option("127.0.0.1", 0);
  Wire wire;
  wire.transport = transport_create_instance(&opt);
  ASSERT_FALSE(transport_is_err(wire.transport));
  transport_test_util::Peer socket;
  wire.to = socket.addr();
  ASSERT_EQ(packetizer_set_sendto_cb(tx, &Wire::Send, &wire), 0);

  // The receiver, with the same key.
  mnet_packetizer_t* rx = Receiver(422, 0);
  ASSERT_NE(rx, nullptr);
  mnet_crypt_channel_cfg_t in{};
  in.init = TRUE;
  in.send = FALSE;
  in.rtp = rtpsend_pktz_util::SrtpStream(&key, 422);
  in.rtcp = in.rtp;
  ASSERT_EQ(packetizer_enable_recv_crypt(rx, TRUE, &in), 0);

  // The application's packets through the front end (the library clock gives
  // their time; the first one carries the report).
  constexpr int kCount = 6;
  std::vector<Bytes> plain;
  for (int i = 0; i < kCount; ++i) {
    const u16 sn = static_cast<u16>(3000 + i);
    const Bytes p = RtpPacket(0, sn, 160u * i, kSsrc, 160, i == 0);
    mnet_pkt_t* pkt = mnet_entry_alloc_pkt(tx->owner, 1500);
    ASSERT_NE(pkt, nullptr);
    alfec_pkt_set_data(pkt, static_cast<s32>(p.size()), 0);
    std::memcpy(pkt->media.data, p.data(), p.size());
    const s32 r = packetizer_app_send(tx, pkt, 0);
    plain.emplace_back(pkt->pktz.data, pkt->pktz.data + pkt->pktz.datalen);
    alfec_pkt_drop(pkt);
    ASSERT_EQ(r, static_cast<s32>(plain.back().size())) << i;
  }
  ASSERT_GT(plain[0].size(), 12u + 160) << "the first packet carries the report";
  EXPECT_EQ(wire.sent.load(), kCount);

  // What arrived at the socket: read by tshark, then received.
  rtpsend_pcap::PcapWriter pcap;
  u64 at = kStartUs;
  for (int i = 0; i < kCount; ++i) {
    const Bytes got = socket.Recv();
    ASSERT_EQ(got.size(), plain[i].size() + 10) << i;
    pcap.Add(got.data(), got.size(), 5004);
    EXPECT_EQ(Recv(rx, got, at), 0) << i;
    EXPECT_EQ(last_bytes_, plain[i]) << "the channel gets the clear packet " << i;
    at += 20'000;
  }
  EXPECT_EQ(ModulePackets(rx), static_cast<u32>(kCount));
  char cname[256] = {};
  s32 len = sizeof cname;
  ASSERT_EQ(packetizer_get_remote_avsync_id(rx, cname, &len), 0);
  EXPECT_EQ(std::string(cname, static_cast<size_t>(len)), "road-sender");

  const rtpsend_pcap::TsharkRun run = rtpsend_pcap::RunTshark(pcap, {"-d", "udp.port==5004,rtp"});
  ASSERT_TRUE(run.ok()) << run.stderr_text;
  const std::vector<std::string> frames = run.Packets();
  ASSERT_EQ(frames.size(), static_cast<size_t>(kCount));
  EXPECT_NE(frames[0].find("Identifier: 101"), std::string::npos) << frames[0];
  for (int i = 0; i < kCount; ++i) {
    EXPECT_NE(frames[i].find("Synchronization Source identifier: 0x0a0a5eed"), std::string::npos) << frames[i];
    EXPECT_NE(frames[i].find("Sequence number: " + std::to_string(3000 + i)), std::string::npos) << frames[i];
    EXPECT_NE(frames[i].find("Payload type: ITU-T G.711 PCMU (0)"), std::string::npos) << frames[i];
  }
  EXPECT_EQ(transport_put_instance(wire.transport), 0);
}

}  // namespace rtpsend_pktz_road_test
