// Protection on the webrtc_rtp send path with the packetizer's send crypt
// channel (SRTP, AES-CM-128 with HMAC-SHA1-80): GStreamer's srtpdec decrypts
// the RTP we send into exactly the packets an unprotected packetizer sends,
// our own receive object unprotects the RTP and the tagged RTCP, the sent
// bits count the protected length, and a packet that cannot be protected or
// copied is dropped with the protection's or the pool's code.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtpsend_pcap.h"
#include "rtpsend_pktz_util.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace rtpsend_pktz_srtp_test {

using rtpsend_pktz_util::Bytes;
using rtpsend_pktz_util::ReceiverReport;
using rtpsend_pktz_util::RtpPacket;
using rtpsend_pktz_util::SendRig;

constexpr u32 kSsrc = 0x0BADCAFE;  // 195939070
const char* const kKeyHex = rtpsend_pktz_util::kSrtpKeyHex;

mnet_crypt_stream_cfg_t Stream(Bytes* key) { return rtpsend_pktz_util::SrtpStream(key, 406); }

// The send crypt channel: RTP and RTCP protected, no feedback object.
void EnableSrtp(SendRig& rig, Bytes* key) {
  mnet_crypt_channel_cfg_t cfg{};
  cfg.init = TRUE;
  cfg.send = TRUE;
  cfg.rtp = Stream(key);
  cfg.rtcp = cfg.rtp;
  ASSERT_EQ(packetizer_enable_send_crypt(rig.pk(), TRUE, &cfg), 0);
  ASSERT_NE(rig.pk()->sec_out, nullptr);
}

// A UDP socket on 127.0.0.1 at a port the kernel chose.
class Sink {
 public:
  Sink() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int size = 4 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Sink() { ::close(fd_); }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  u16 port() const { return port_; }
  // What is queued now (the peer has exited).
  std::vector<Bytes> Drain() {
    std::vector<Bytes> out;
    u8 buf[2048];
    for (;;) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0) break;
      out.emplace_back(buf, buf + n);
    }
    return out;
  }

 private:
  int fd_ = -1;
  u16 port_ = 0;
};

// srtpdec over the datagrams of a pcap file, its output to our socket.
std::vector<Bytes> ThroughSrtpdec(const rtpsend_pcap::PcapWriter& pcap) {
  zurtest::TempDir dir("rtpsend_srtpdec");
  const std::string path = dir.path() + "/in.pcap";
  const std::string log = dir.path() + "/log.txt";
  EXPECT_TRUE(pcap.Write(path));
  Sink sink;
  const std::string caps = "application/x-srtp,payload=0,ssrc=(uint)195939070,srtp-key=(buffer)" + std::string(kKeyHex) +
                           ",srtp-cipher=(string)aes-128-icm,srtp-auth=(string)hmac-sha1-80,"
                           "srtcp-cipher=(string)aes-128-icm,srtcp-auth=(string)hmac-sha1-80";
  // pcapparse's buffers go through identity: given them straight, srtpdec
  // would pass them on as they came.
  const std::vector<std::string> argv = {
      "timeout", "120", "gst-launch-1.0", "-q", "--gst-disable-segtrap", "filesrc", "location=" + path, "!",
      "pcapparse", "caps=" + caps, "!", "identity", "!", "srtpdec", "!", "udpsink", "host=127.0.0.1",
      "port=" + std::to_string(sink.port()), "sync=false"};
  const zurtest::ProgramRun run = zurtest::RunProgram(argv, log, false);
  EXPECT_TRUE(run.ok()) << "gst-launch-1.0: " << run.spawnError << " " << run.exitCode << "\n"
                        << rtpsend_pcap::ReadWholeFile(log);
  return sink.Drain();
}

// Module RTP and, every 10th packet, an application packet that carries the
// report block. Returns the bytes each packet had before protection (no
// tags, maps or CSRCs are set up: the module's bytes, or the application's
// packet with its report).
std::vector<Bytes> SendStream(SendRig& rig, int count) {
  std::vector<Bytes> plain;
  for (int i = 0; i < count; ++i) {
    const u16 sn = static_cast<u16>(65530 + i);  // across the wrap
    const Bytes p = RtpPacket(0, sn, 160u * sn, kSsrc, 120 + 31 * (i % 7), i % 5 == 0);
    if (i % 10 == 0) {
      EXPECT_GT(rig.AppSend(p, 20'000'000ull + 1'100'000ull * i), 0);
      EXPECT_GT(rig.last_app_bytes().size(), p.size()) << "a report in packet " << i;
      plain.push_back(rig.last_app_bytes());
    } else {
      EXPECT_EQ(rig.ins()->send_rtp_packet(p.data(), static_cast<s32>(p.size())), static_cast<s32>(p.size()));
      plain.push_back(p);
    }
  }
  return plain;
}

class RtpsendPktzSrtp : public ::testing::Test {
 protected:
  Bytes key_ = rtpsend_pktz_util::Unhex(kKeyHex);
};

TEST_F(RtpsendPktzSrtp, SrtpdecDecryptsWhatWeSendIntoThePlainPackets) {
  SendRig ours(0, 407);
  ASSERT_EQ(packetizer_set_avsync_id(ours.pk(), const_cast<char*>("srtp-peer"), 9), 0);
  EnableSrtp(ours, &key_);
  const std::vector<Bytes> expect = SendStream(ours, 30);
  const auto sent = ours.sent();
  ASSERT_EQ(sent.size(), expect.size());
  rtpsend_pcap::PcapWriter pcap;
  u64 bits = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].bytes.size(), expect[i].size() + 10) << "an 80-bit tag on packet " << i;
    EXPECT_EQ(sent[i].flags, MNET_PKT_FLAG_MEDIA_RTP);
    EXPECT_EQ(sent[i].type_tag, MNET_PKT_TYPE_PACKETIZER);
    bits += 8 * sent[i].bytes.size();
    pcap.Add(sent[i].bytes.data(), sent[i].bytes.size(), 5004);
  }
  EXPECT_EQ(ours.pk()->send_data_statis.period_bits, bits) << "the protected length goes on the wire";
  const std::vector<Bytes> theirs = ThroughSrtpdec(pcap);
  ASSERT_EQ(theirs.size(), expect.size());
  for (size_t i = 0; i < theirs.size(); ++i) EXPECT_EQ(theirs[i], expect[i]) << "packet " << i;
}

TEST_F(RtpsendPktzSrtp, OurReceiveObjectUnprotectsTheRtpAndTheTaggedRtcp) {
  SendRig plain(0, 408);
  SendRig ours(0, 409);
  EnableSrtp(ours, &key_);
  for (SendRig* rig : {&plain, &ours}) {
    rig->entry().fb_epid = 0x7777000011112222ull;
    rig->ins()->SendParam.ssrc = kSsrc;
    const Bytes rr = ReceiverReport(kSsrc);
    ASSERT_EQ(rig->ins()->send_rtcp_packet(rr.data(), 8), 8);
    const Bytes p = RtpPacket(0, 1, 160, kSsrc, 160);
    ASSERT_EQ(rig->ins()->send_rtp_packet(p.data(), static_cast<s32>(p.size())), static_cast<s32>(p.size()));
  }
  mnet_crypt_cfg_t rx{};
  rx.init = TRUE;
  rx.send = FALSE;
  rx.rtp = Stream(&key_);
  rx.rtcp = rx.rtp;
  mnet_sec_t* in = sec_create_instance(&rx);
  ASSERT_NE(in, nullptr);
  const auto expect = plain.sent();
  const auto sent = ours.sent();
  ASSERT_EQ(sent.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    mnet_pkt_t* p = ours.AppPacket(sent[i].bytes);
    p->pktz = p->media;
    const s32 r = i == 0 ? sec_unprotect_rtcp(in, p) : sec_unprotect(in, p);
    EXPECT_EQ(r, 0) << i;
    EXPECT_EQ(Bytes(p->pktz.data, p->pktz.data + p->pktz.datalen), expect[i].bytes) << i;
    alfec_pkt_drop(p);
  }
  // The RTCP was tagged before it was protected: "epid", RR, "quor".
  EXPECT_EQ(expect[0].bytes.size(), 48u);
  // A changed byte is refused.
  Bytes spoiled = sent[1].bytes;
  spoiled[20] ^= 0x01;
  mnet_pkt_t* p = ours.AppPacket(spoiled);
  p->pktz = p->media;
  EXPECT_NE(sec_unprotect(in, p), 0);
  alfec_pkt_drop(p);
  sec_destroy_instance(in);
}

TEST_F(RtpsendPktzSrtp, APacketThatCannotBeProtectedOrCopiedIsDropped) {
  SendRig rig(0, 410, 8);
  EnableSrtp(rig, &key_);
  // 1495 + 10 bytes of tag do not fit a pool packet: the protection's code.
  const Bytes big = RtpPacket(0, 1, 0, kSsrc, 1495 - 12);
  const s32 r = rig.ins()->send_rtp_packet(big.data(), static_cast<s32>(big.size()));
  EXPECT_LT(r, 0);
  EXPECT_NE(r, -1);
  EXPECT_TRUE(rig.sent().empty());
  EXPECT_EQ(rig.UsedBlocks(), 0u);
  // One packet left in the pool: the packet is built, its copy is not.
  std::vector<mnet_pkt_t*> held;
  while (mnet_pkt_t* x = mnet_alloc_pkt(rig.pool(), MNET_PKT_MAX_CAPACITY)) held.push_back(x);
  ASSERT_FALSE(held.empty());
  mnet_free_pkt(held.back());
  held.pop_back();
  const Bytes p = RtpPacket(0, 2, 0, kSsrc, 100);
  EXPECT_EQ(rig.ins()->send_rtp_packet(p.data(), static_cast<s32>(p.size())), -4);
  EXPECT_TRUE(rig.sent().empty());
  for (mnet_pkt_t* x : held) mnet_free_pkt(x);
  EXPECT_EQ(rig.UsedBlocks(), 0u);
  // And with room again it goes out.
  EXPECT_EQ(rig.ins()->send_rtp_packet(p.data(), static_cast<s32>(p.size())), static_cast<s32>(p.size()));
  EXPECT_EQ(rig.sent().size(), 1u);
}

}  // namespace rtpsend_pktz_srtp_test
