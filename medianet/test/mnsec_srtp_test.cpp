// SRTP protection against a real peer: GStreamer's srtpdec takes our
// protected RTP (read from a pcap file) and sends what it decrypted to a
// socket of ours; GStreamer's srtpenc protects plain RTP and we unprotect
// what it sent, AES-CM-128 with HMAC-SHA1-80 both ways. A packet changed on
// the way is refused by the peer and by us, a packet received twice is
// dropped, and RTCP round-trips between two of our objects. The same
// profile also runs against bare libsrtp2.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <srtp2/srtp.h>

#include <thread>

#include "mnsec_test_util.h"
#include "rtpsend_pcap.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace mnsec_srtp_test {

using namespace mnsec_util;

const char* const kMasterKey = "e1f97a0d3e018be0d64fa32c06de41390ec675ad498afeebb6960b3aabe6";
constexpr u32 kSsrc = 0x0BADCAFE;

// A UDP socket on 127.0.0.1 at a port the kernel chose.
class UdpSink {
 public:
  UdpSink() {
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
  ~UdpSink() { ::close(fd_); }
  uint16_t port() const { return port_; }
  // The datagrams queued now (the peer has exited: all of them are here).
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
  uint16_t port_ = 0;
};

// One direction's SRTP configuration with `key` (master key and salt) and
// the cipher's tag: with `rtcp_record` RTCP gets a stream record of its
// own (the same), without it RTCP takes RTP's.
mnet_crypt_cfg_t SrtpCfg(BOOL32 send, u8 cip, Bytes* key, u16 tag_bits, bool rtcp_record) {
  mnet_crypt_cfg_t cfg{};
  cfg.send = send;
  cfg.rtp.pkt_type = MNET_CRYPT_PKT_SRTP;
  cfg.rtp.key.key_type = MNET_CRYPT_KEY_STATIC;
  cfg.rtp.key.key = key->data();
  cfg.rtp.key.key_len = static_cast<u16>(key->size());
  cfg.rtp.cip_algo.algo_type = cip;
  cfg.rtp.auth_algo.algo_type = cip == MNET_CRYPT_ALGORITHM_AES_GCM ? 0 : MNET_CRYPT_ALGORITHM_HMAC_SHA1;
  cfg.rtp.auth_tag_len = tag_bits;
  if (rtcp_record) cfg.rtcp = cfg.rtp;
  return cfg;
}

mnet_crypt_cfg_t Config(BOOL32 send, Bytes* key) {
  mnet_crypt_cfg_t cfg = SrtpCfg(send, MNET_CRYPT_ALGORITHM_AES_CM, key, 80, true);
  cfg.init = TRUE;
  cfg.rtp.cip_key_len = 16;
  cfg.rtp.auth_key_len = 20;
  cfg.rtcp = cfg.rtp;
  return cfg;
}

// One direction of our SRTP: its protection object and key.
struct Side {
  explicit Side(BOOL32 send) : key_bytes(Hex(kMasterKey)) {
    mnet_crypt_cfg_t cfg = Config(send, &key_bytes);
    sp = SecPkt(sec_pkt_create_instance(&cfg));
    key = StaticKey(key_bytes);
  }
  s32 Protect(mnet_pkt_t* p) { return sec_pkt_protect(sp.get(), key.get(), nullptr, nullptr, p); }
  s32 Unprotect(mnet_pkt_t* p) { return sec_pkt_unprotect(sp.get(), key.get(), nullptr, nullptr, p); }
  Bytes key_bytes;
  SecPkt sp;
  Key key;
};

std::vector<Bytes> PlainStream(int count, u16 first_seq) {
  std::vector<Bytes> out;
  for (int i = 0; i < count; ++i)
    out.push_back(Rtp(static_cast<u16>(first_seq + i), 160u * i, kSsrc, 160 + 37 * (i % 5), 0, 0, static_cast<u8>(i)));
  return out;
}

const char* const kSrtpCaps =
    "application/x-srtp,payload=96,ssrc=(uint)195939070,srtp-key=(buffer)e1f97a0d3e018be0d64fa32c06de41390ec675ad498af"
    "eebb6960b3aabe6,srtp-cipher=(string)aes-128-icm,srtp-auth=(string)hmac-sha1-80,srtcp-cipher=(string)aes-128-icm,"
    "srtcp-auth=(string)hmac-sha1-80";
const char* const kRtpCaps = "application/x-rtp,media=audio,clock-rate=8000,encoding-name=L8,payload=96";

// Runs gst-launch: the pcap through `element` to our socket. srtpdec takes
// pcapparse's buffers through identity: given them straight, it passes them
// on as they came.
std::vector<Bytes> ThroughGst(const rtpsend_pcap::PcapWriter& pcap, const std::string& caps,
                              const std::vector<std::string>& element) {
  zurtest::TempDir dir("mnsec_gst");
  const std::string path = dir.path() + "/in.pcap";
  const std::string log = dir.path() + "/log.txt";
  EXPECT_TRUE(pcap.Write(path));
  UdpSink sink;
  // Bounded, and a crash of the peer ends it rather than leaving it
  // waiting for a debugger.
  std::vector<std::string> argv = {"timeout", "120", "gst-launch-1.0", "-q", "--gst-disable-segtrap", "filesrc",
                                   "location=" + path, "!", "pcapparse", "caps=" + caps, "!"};
  argv.insert(argv.end(), element.begin(), element.end());
  argv.insert(argv.end(), {"!", "udpsink", "host=127.0.0.1", "port=" + std::to_string(sink.port()), "sync=false"});
  const zurtest::ProgramRun run = zurtest::RunProgram(argv, log, false);
  EXPECT_TRUE(run.ok()) << "gst-launch-1.0: " << run.spawnError << " " << run.exitCode << "\n"
                        << rtpsend_pcap::ReadWholeFile(log);
  return sink.Drain();
}

class MnsecSrtp : public Started {};

TEST_F(MnsecSrtp, SrtpdecDecryptsOurProtectedRtp) {
  Side ours(TRUE);
  ASSERT_TRUE(ours.sp && ours.key);
  const std::vector<Bytes> plain = PlainStream(40, 65520);  // across a sequence wrap
  rtpsend_pcap::PcapWriter pcap;
  for (const Bytes& b : plain) {
    Pkt p = MakePkt(b);
    ASSERT_EQ(ours.Protect(p.get()), 0);
    ASSERT_EQ(p->pktz.datalen, static_cast<s32>(b.size()) + 10);
    pcap.Add(p->pktz.data, static_cast<size_t>(p->pktz.datalen), 5004);
  }
  const std::vector<Bytes> theirs = ThroughGst(pcap, kSrtpCaps, {"identity", "!", "srtpdec"});
  ASSERT_EQ(theirs.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(theirs[i], plain[i]) << "packet " << i;
}

TEST_F(MnsecSrtp, SrtpdecRefusesOurPacketChangedOnTheWay) {
  Side ours(TRUE);
  const std::vector<Bytes> plain = PlainStream(6, 1);
  rtpsend_pcap::PcapWriter pcap;
  for (size_t i = 0; i < plain.size(); ++i) {
    Pkt p = MakePkt(plain[i]);
    ASSERT_EQ(ours.Protect(p.get()), 0);
    if (i == 3) p->pktz.data[40] ^= 0x04;
    pcap.Add(p->pktz.data, static_cast<size_t>(p->pktz.datalen), 5004);
  }
  const std::vector<Bytes> theirs = ThroughGst(pcap, kSrtpCaps, {"identity", "!", "srtpdec"});
  ASSERT_EQ(theirs.size(), plain.size() - 1);
  EXPECT_EQ(theirs[2], plain[2]);
  EXPECT_EQ(theirs[3], plain[4]);
}

TEST_F(MnsecSrtp, WeUnprotectSrtpencOutputAndRefuseChangesAndReplays) {
  const std::vector<Bytes> plain = PlainStream(30, 1000);
  rtpsend_pcap::PcapWriter pcap;
  for (const Bytes& b : plain) pcap.Add(b.data(), b.size(), 5004);
  const std::vector<Bytes> wire =
      ThroughGst(pcap, kRtpCaps,
                 {"srtpenc", std::string("key=") + kMasterKey, "rtp-cipher=aes-128-icm", "rtp-auth=hmac-sha1-80",
                  "rtcp-cipher=aes-128-icm", "rtcp-auth=hmac-sha1-80"});
  ASSERT_EQ(wire.size(), plain.size());
  Side ours(FALSE);
  ASSERT_TRUE(ours.sp && ours.key);
  for (size_t i = 0; i < wire.size(); ++i) {
    ASSERT_EQ(wire[i].size(), plain[i].size() + 10);
    if (i == 5) {  // one changed byte in the payload, one in the tag
      for (size_t at : {size_t{20}, wire[i].size() - 1}) {
        Bytes bad = wire[i];
        bad[at] ^= 0x10;
        Pkt q = MakePkt(bad);
        EXPECT_EQ(ours.Unprotect(q.get()), -1) << at;
      }
    }
    Pkt p = MakePkt(wire[i]);
    ASSERT_EQ(ours.Unprotect(p.get()), 0) << "packet " << i;
    EXPECT_EQ(View(p.get()), plain[i]) << "packet " << i;
  }
  // The last packet again, and an earlier one again:
  // dropped without a trace.
  for (size_t i : {wire.size() - 1, size_t{0}}) {
    Pkt again = MakePkt(wire[i]);
    EXPECT_EQ(ours.Unprotect(again.get()), -15) << i;
  }
}

// A retransmission goes out again as late as the sender's history reaches:
// thousands of packets after its first sending, the sender still protects
// the copy (the same bytes as the first time) and a receiver that never got
// the first one takes it, once.
TEST_F(MnsecSrtp, RetransmissionFarBehindTheNewestIsProtectedAndTakenOnce) {
  const std::vector<Bytes> plain = PlainStream(5200, 40000);
  Side out(TRUE), in(FALSE);
  ASSERT_TRUE(out.sp && out.key && in.sp && in.key);
  constexpr size_t kLost = 7;
  Bytes first_wire;
  for (size_t i = 0; i < plain.size(); ++i) {
    Pkt p = MakePkt(plain[i]);
    ASSERT_EQ(out.Protect(p.get()), 0) << i;
    if (i == kLost) {
      first_wire = View(p.get());
      continue;  // lost on the way
    }
    ASSERT_EQ(in.Unprotect(p.get()), 0) << i;
  }
  Pkt again = MakePkt(plain[kLost]);
  ASSERT_EQ(out.Protect(again.get()), 0);
  EXPECT_EQ(View(again.get()), first_wire);
  ASSERT_EQ(in.Unprotect(again.get()), 0);
  EXPECT_EQ(View(again.get()), plain[kLost]);
  Pkt twice = MakePkt(first_wire);
  EXPECT_EQ(in.Unprotect(twice.get()), -15);
}

TEST_F(MnsecSrtp, RtcpRoundTripsAndChangedRtcpIsRefused) {
  Side send(TRUE), recv(FALSE);
  const Bytes sr = Hex("80c800060badcafe0000000100000002000000030000000400000005");
  for (int n = 0; n < 3; ++n) {
    Pkt p = MakePkt(sr);
    ASSERT_EQ(sec_pkt_protect_rtcp(send.sp.get(), send.key.get(), nullptr, nullptr, p.get()), 0);
    EXPECT_EQ(p->pktz.datalen, static_cast<s32>(sr.size()) + 14) << "E flag, index and tag";
    Bytes wire = View(p.get());
    if (n == 1) {
      wire[10] ^= 1;
      Pkt q = MakePkt(wire);
      EXPECT_EQ(sec_pkt_unprotect_rtcp(recv.sp.get(), recv.key.get(), nullptr, nullptr, q.get()), -1);
      continue;
    }
    ASSERT_EQ(sec_pkt_unprotect_rtcp(recv.sp.get(), recv.key.get(), nullptr, nullptr, p.get()), 0);
    EXPECT_EQ(View(p.get()), sr);
  }
}

TEST_F(MnsecSrtp, ProfilesRoundTripAndAgreeWithBareLibsrtp) {
  struct Case {
    u8 cip;
    u16 key_len;
    u16 tag_bits;
    size_t tag;
    void (*policy)(srtp_crypto_policy_t*);
  };
  const Case cases[] = {
      {MNET_CRYPT_ALGORITHM_AES_CM, 30, 80, 10, srtp_crypto_policy_set_rtp_default},
      {MNET_CRYPT_ALGORITHM_AES_ICM, 30, 32, 4, srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32},
      {MNET_CRYPT_ALGORITHM_AES_CM, 46, 80, 10, srtp_crypto_policy_set_aes_cm_256_hmac_sha1_80},
      {MNET_CRYPT_ALGORITHM_AES_GCM, 28, 128, 16, srtp_crypto_policy_set_aes_gcm_128_16_auth},
      {MNET_CRYPT_ALGORITHM_AES_GCM, 44, 128, 16, srtp_crypto_policy_set_aes_gcm_256_16_auth},
  };
  for (const Case& c : cases) {
    Bytes key(c.key_len);
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<u8>(i * 13 + 1);
    mnet_crypt_cfg_t cfg = SrtpCfg(TRUE, c.cip, &key, c.tag_bits, true);
    SecPkt sp(sec_pkt_create_instance(&cfg));
    ASSERT_NE(sp, nullptr) << int(c.cip) << "/" << c.key_len;
    Key k = StaticKey(key);
    // Bare libsrtp2 as the receiver.
    srtp_policy_t pol{};
    c.policy(&pol.rtp);
    c.policy(&pol.rtcp);
    pol.ssrc.type = ssrc_any_inbound;
    pol.key = key.data();
    pol.window_size = 128;
    srtp_t bare = nullptr;
    ASSERT_EQ(srtp_create(&bare, &pol), srtp_err_status_ok);
    for (const Bytes& b : PlainStream(5, 7)) {
      Pkt p = MakePkt(b);
      ASSERT_EQ(sec_pkt_protect(sp.get(), k.get(), nullptr, nullptr, p.get()), 0);
      ASSERT_EQ(View(p.get()).size(), b.size() + c.tag);
      Bytes wire = View(p.get());
      wire.resize(wire.size() + 64);
      int len = p->pktz.datalen;
      ASSERT_EQ(srtp_unprotect(bare, wire.data(), &len), srtp_err_status_ok);
      EXPECT_EQ(Bytes(wire.begin(), wire.begin() + len), b);
    }
    srtp_dealloc(bare);
  }
}

// Every profile against bare libsrtp2 set up as a standard peer sets
// itself up (libsrtp2's own profiles where it has one; RFC 6188's for the
// 256-bit counter-mode suites): SRTCP takes the 80-bit tag whatever the
// suite's RTP tag, GCM keeps its own. RTP and RTCP both ways, with one
// stream record for both and with a record of RTCP's own.
TEST_F(MnsecSrtp, EveryProfileInteroperatesWithLibsrtp2BothWaysForRtpAndRtcp) {
  struct Case {
    const char* name;
    u8 cip;
    u16 key_len;  // master key and salt
    u16 tag_bits;
    void (*rtp)(srtp_crypto_policy_t*);
    void (*rtcp)(srtp_crypto_policy_t*);
    size_t rtp_tag;
    size_t rtcp_tag;
  };
  const Case cases[] = {
      {"AES_CM_128_HMAC_SHA1_80", MNET_CRYPT_ALGORITHM_AES_CM, 30, 80, srtp_crypto_policy_set_rtp_default,
       srtp_crypto_policy_set_rtcp_default, 10, 10},
      {"AES_CM_128_HMAC_SHA1_32", MNET_CRYPT_ALGORITHM_AES_CM, 30, 32,
       srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32, srtp_crypto_policy_set_rtcp_default, 4, 10},
      {"AES_ICM_128_HMAC_SHA1_32", MNET_CRYPT_ALGORITHM_AES_ICM, 30, 32,
       srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32, srtp_crypto_policy_set_rtcp_default, 4, 10},
      {"AES_CM_256_HMAC_SHA1_80", MNET_CRYPT_ALGORITHM_AES_CM, 46, 80, srtp_crypto_policy_set_aes_cm_256_hmac_sha1_80,
       srtp_crypto_policy_set_aes_cm_256_hmac_sha1_80, 10, 10},
      {"AES_CM_256_HMAC_SHA1_32", MNET_CRYPT_ALGORITHM_AES_CM, 46, 32, srtp_crypto_policy_set_aes_cm_256_hmac_sha1_32,
       srtp_crypto_policy_set_aes_cm_256_hmac_sha1_80, 4, 10},
      {"AEAD_AES_128_GCM", MNET_CRYPT_ALGORITHM_AES_GCM, 28, 128, srtp_crypto_policy_set_aes_gcm_128_16_auth,
       srtp_crypto_policy_set_aes_gcm_128_16_auth, 16, 16},
      {"AEAD_AES_128_GCM_8", MNET_CRYPT_ALGORITHM_AES_GCM, 28, 64, srtp_crypto_policy_set_aes_gcm_128_8_auth,
       srtp_crypto_policy_set_aes_gcm_128_8_auth, 8, 8},
      {"AEAD_AES_256_GCM", MNET_CRYPT_ALGORITHM_AES_GCM, 44, 128, srtp_crypto_policy_set_aes_gcm_256_16_auth,
       srtp_crypto_policy_set_aes_gcm_256_16_auth, 16, 16},
      {"AEAD_AES_256_GCM_8", MNET_CRYPT_ALGORITHM_AES_GCM, 44, 64, srtp_crypto_policy_set_aes_gcm_256_8_auth,
       srtp_crypto_policy_set_aes_gcm_256_8_auth, 8, 8},
  };
  // libsrtp2's own profile table agrees with the rows it has.
  for (srtp_profile_t prof : {srtp_profile_aes128_cm_sha1_80, srtp_profile_aes128_cm_sha1_32}) {
    srtp_crypto_policy_t rtp{}, rtcp{}, want{};
    ASSERT_EQ(srtp_crypto_policy_set_from_profile_for_rtp(&rtp, prof), srtp_err_status_ok);
    ASSERT_EQ(srtp_crypto_policy_set_from_profile_for_rtcp(&rtcp, prof), srtp_err_status_ok);
    srtp_crypto_policy_set_rtcp_default(&want);
    EXPECT_EQ(rtcp.auth_tag_len, want.auth_tag_len) << prof;
    EXPECT_EQ(rtp.auth_tag_len, prof == srtp_profile_aes128_cm_sha1_80 ? 10 : 4) << prof;
  }
  const Bytes sr = Hex("80c800060badcafe0000000100000002000000030000000400000005");
  const Bytes rr = Hex("81c900070badcafe0badbeef0000000300000004000000050000000600000007");
  for (const Case& c : cases) {
    for (bool own_rtcp_record : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (own_rtcp_record ? " (RTCP record of its own)" : " (one record)"));
      Bytes key(c.key_len);
      for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<u8>(i * 29 + 3);
      mnet_crypt_cfg_t out_cfg = SrtpCfg(TRUE, c.cip, &key, c.tag_bits, own_rtcp_record);
      mnet_crypt_cfg_t in_cfg = SrtpCfg(FALSE, c.cip, &key, c.tag_bits, own_rtcp_record);
      SecPkt out(sec_pkt_create_instance(&out_cfg));
      SecPkt in(sec_pkt_create_instance(&in_cfg));
      ASSERT_TRUE(out && in);
      Key k = StaticKey(key);
      auto bare = [&](bool inbound) {
        srtp_policy_t pol{};
        c.rtp(&pol.rtp);
        c.rtcp(&pol.rtcp);
        pol.ssrc.type = inbound ? ssrc_any_inbound : ssrc_any_outbound;
        pol.key = key.data();
        pol.window_size = 128;
        srtp_t s = nullptr;
        EXPECT_EQ(srtp_create(&s, &pol), srtp_err_status_ok);
        return s;
      };
      srtp_t peer_in = bare(true);
      srtp_t peer_out = bare(false);
      ASSERT_TRUE(peer_in && peer_out);
      const std::vector<Bytes> rtp = PlainStream(4, 300);
      for (size_t i = 0; i < rtp.size(); ++i) {
        const Bytes& rtcp = i % 2 == 0 ? sr : rr;
        // Ours to the peer.
        Pkt p = MakePkt(rtp[i]);
        ASSERT_EQ(sec_pkt_protect(out.get(), k.get(), nullptr, nullptr, p.get()), 0);
        EXPECT_EQ(View(p.get()).size(), rtp[i].size() + c.rtp_tag);
        Bytes wire = View(p.get());
        int len = static_cast<int>(wire.size());
        EXPECT_EQ(srtp_unprotect(peer_in, wire.data(), &len), srtp_err_status_ok) << "RTP " << i;
        EXPECT_EQ(Bytes(wire.begin(), wire.begin() + len), rtp[i]);
        Pkt q = MakePkt(rtcp);
        ASSERT_EQ(sec_pkt_protect_rtcp(out.get(), k.get(), nullptr, nullptr, q.get()), 0);
        EXPECT_EQ(View(q.get()).size(), rtcp.size() + 4 + c.rtcp_tag) << "E flag, index and tag";
        wire = View(q.get());
        len = static_cast<int>(wire.size());
        EXPECT_EQ(srtp_unprotect_rtcp(peer_in, wire.data(), &len), srtp_err_status_ok) << "RTCP " << i;
        EXPECT_EQ(Bytes(wire.begin(), wire.begin() + len), rtcp);
        // The peer's to ours.
        wire = rtp[i];
        wire.resize(wire.size() + SRTP_MAX_TRAILER_LEN);
        len = static_cast<int>(rtp[i].size());
        ASSERT_EQ(srtp_protect(peer_out, wire.data(), &len), srtp_err_status_ok);
        wire.resize(static_cast<size_t>(len));
        Pkt r = MakePkt(wire);
        EXPECT_EQ(sec_pkt_unprotect(in.get(), k.get(), nullptr, nullptr, r.get()), 0) << "RTP " << i;
        EXPECT_EQ(View(r.get()), rtp[i]);
        wire = rtcp;
        wire.resize(wire.size() + SRTP_MAX_TRAILER_LEN);
        len = static_cast<int>(rtcp.size());
        ASSERT_EQ(srtp_protect_rtcp(peer_out, wire.data(), &len), srtp_err_status_ok);
        wire.resize(static_cast<size_t>(len));
        Pkt t = MakePkt(wire);
        EXPECT_EQ(sec_pkt_unprotect_rtcp(in.get(), k.get(), nullptr, nullptr, t.get()), 0) << "RTCP " << i;
        EXPECT_EQ(View(t.get()), rtcp);
      }
      srtp_dealloc(peer_in);
      srtp_dealloc(peer_out);
    }
  }
}

TEST_F(MnsecSrtp, PacketsThatDoNotFitAreRefused) {
  Side send(TRUE), recv(FALSE);
  const Bytes b = Rtp(1, 2, kSsrc, 100);
  Pkt full = MakePkt(b, 0, static_cast<s32>(b.size()) + 9);  // one byte short of the tag
  EXPECT_EQ(send.Protect(full.get()), -3);
  EXPECT_EQ(View(full.get()), b);
  for (const Bytes& bad : {Bytes(11, 0x80), Bytes(21, 0x80), Rtp(1, 2, 3, 5)}) {
    Pkt p = MakePkt(bad);
    const s32 rc = recv.Unprotect(p.get());
    EXPECT_TRUE(rc == -3 || rc == -1) << rc;
    EXPECT_EQ(View(p.get()), bad);
  }
  // A key object whose bytes do not make the profile's master key and salt.
  Key short_key = StaticKey(Bytes(16, 1));
  Pkt p = MakePkt(b);
  EXPECT_EQ(sec_pkt_protect(send.sp.get(), short_key.get(), nullptr, nullptr, p.get()), -3);
}

TEST_F(MnsecSrtp, SeveralTasksProtectThroughOneObject) {
  // Protect takes the object's lock for reading only: three tasks, three
  // streams, one object; every packet comes through the receiver intact.
  Side send(TRUE), recv(FALSE);
  constexpr int kPerTask = 300;
  std::vector<std::vector<Bytes>> wire(3);
  std::vector<std::thread> tasks;
  for (u32 t = 0; t < 3; ++t) {
    tasks.emplace_back([&send, &wire, t] {
      for (int i = 0; i < kPerTask; ++i) {
        Pkt p = MakePkt(Rtp(static_cast<u16>(i), 0, 0x100 + t, 200, 0, 0, static_cast<u8>(t)));
        if (!p || send.Protect(p.get()) != 0) return;
        wire[t].push_back(View(p.get()));
      }
    });
  }
  for (std::thread& t : tasks) t.join();
  for (u32 t = 0; t < 3; ++t) {
    ASSERT_EQ(wire[t].size(), static_cast<size_t>(kPerTask));
    for (int i = 0; i < kPerTask; ++i) {
      Pkt p = MakePkt(wire[t][static_cast<size_t>(i)]);
      ASSERT_EQ(recv.Unprotect(p.get()), 0) << t << "/" << i;
      EXPECT_EQ(View(p.get()), Rtp(static_cast<u16>(i), 0, 0x100 + t, 200, 0, 0, static_cast<u8>(t)));
    }
  }
}

}  // namespace mnsec_srtp_test
