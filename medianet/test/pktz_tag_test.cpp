// Packet tagging against hand-made packets (the endpoint id as RTCP APP
// "epid" and as RTP header-extension element 110, the "quor" capability
// report), the stripping of received extensions, a tshark dissection of
// the tagged packets, and the switch limiter on a driven clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mnet_log_capture_fixture.h"
#include "mnsec_test_util.h"
#include "pktz_test_util.h"
#include "rtpsend_pcap.h"
#include "source/packetizer/mnet_pktz_tag.h"

namespace pktz_tag_test {

using mnsec_util::Bytes;
using mnsec_util::Hex;
using mnsec_util::MakePkt;
using mnsec_util::View;

constexpr u64 kId = 0x0102030405060708ull;
const char* const kIdHex = "0102030405060708";

// An RTP header with the given first byte (CC and X bits), then `rest`.
Bytes RtpBytes(u8 b0, const std::string& rest_hex) {
  Bytes b = {b0, 0x60, 0x00, 0x01, 0x00, 0x00, 0x0b, 0xb8, 0x11, 0x22, 0x33, 0x44};
  const Bytes rest = Hex(rest_hex);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

Bytes Payload(size_t n, u8 seed = 0x30) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(seed + i);
  return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PktzTagEpid, RtpPacketsGetElement110) {
  ASSERT_NE(mnsec_util::Pool(), nullptr);
  const std::string elem = std::string("6e0a0000") + kIdHex;
  struct Row {
    const char* name;
    Bytes in;
    s32 expect;
    Bytes out;  // empty: unchanged
  };
  const Bytes pay = Payload(20);
  const std::vector<Row> rows = {
      {"no extension: a new one after the header", Cat(RtpBytes(0x80, ""), pay), 0,
       Cat(RtpBytes(0x90, "10000003" + elem), pay)},
      {"two CSRCs and a two-word extension: the element appended", Cat(RtpBytes(0x92, "00000001 00000002 10000002 "
                                                                                      "0a01aa00 0b01bb00"),
                                                                       pay),
       0, Cat(RtpBytes(0x92, "00000001 00000002 10000005 0a01aa00 0b01bb00" + elem), pay)},
      {"header only", RtpBytes(0x80, ""), 0, RtpBytes(0x90, "10000003" + elem)},
      {"extension length past the end", RtpBytes(0x90, "10000009 00000000"), -3, {}},
      {"CSRC list past the end", RtpBytes(0x83, "00000001"), -3, {}},
      {"shorter than a header", Hex("8060"), -3, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    mnsec_util::Pkt p = MakePkt(row.in);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(packetizer_add_epid(p.get(), kId, FALSE, 0), row.expect);
    EXPECT_EQ(View(p.get()), row.out.empty() ? row.in : row.out);
  }
  // The element of a packet with CC = 2 and a two-word extension starts 32
  // bytes in.
  mnsec_util::Pkt p = MakePkt(rows[1].in);
  ASSERT_EQ(packetizer_add_epid(p.get(), kId, FALSE, 0), 0);
  EXPECT_EQ(p->pktz.data[32], 110);
  EXPECT_EQ(p->pktz.data[33], 10);
}

TEST(PktzTagEpid, SizeLimit) {
  ASSERT_NE(mnsec_util::Pool(), nullptr);
  const struct {
    size_t len;
    BOOL32 rtcp;
    u8 b0;
    s32 expect;
    size_t out_len;
  } rows[] = {
      {1485, FALSE, 0x80, -1, 1485}, {1484, FALSE, 0x80, 0, 1500}, {1489, FALSE, 0x90, -1, 1489},
      {1481, TRUE, 0x81, -1, 1481},  {1480, TRUE, 0x81, 0, 1500},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.len);
    Bytes b = Payload(row.len);
    b[0] = row.b0;
    if (row.b0 & 0x10) {  // a one-word extension right after the header
      b[12] = 0x10;
      b[13] = 0;
      b[14] = 0;
      b[15] = 1;
    }
    mnsec_util::Pkt p = MakePkt(b);
    EXPECT_EQ(packetizer_add_epid(p.get(), kId, row.rtcp, 0x55), row.expect);
    EXPECT_EQ(static_cast<size_t>(p->pktz.datalen), row.out_len);
    if (row.expect == 0 && !row.rtcp) {
      EXPECT_EQ(p->pktz.data[0], 0x90);
      EXPECT_EQ(p->pktz.data[12], 0x10);
      EXPECT_EQ(p->pktz.data[16], 110);
    }
    if (row.expect != 0) EXPECT_EQ(View(p.get()), b);
  }
  // A view close to the end of its data area cannot grow past it.
  Bytes small = RtpBytes(0x80, "aabb");
  mnsec_util::Pkt tight = MakePkt(small, 0, 20);
  EXPECT_EQ(packetizer_add_epid(tight.get(), kId, FALSE, 0), -1);
  EXPECT_EQ(View(tight.get()), small);
  EXPECT_EQ(packetizer_add_epid(nullptr, kId, FALSE, 0), -3);
}

TEST(PktzTagEpid, RtcpGetsTheAppPacketInFront) {
  ASSERT_NE(mnsec_util::Pool(), nullptr);
  const Bytes rr = Hex("80c90001 aabbccdd");
  mnsec_util::Pkt p = MakePkt(rr);
  ASSERT_EQ(packetizer_add_epid(p.get(), kId, TRUE, 0xA1B2C3D4), 0);
  EXPECT_EQ(View(p.get()), Cat(Hex(std::string("9fcc0004 a1b2c3d4 65706964") + kIdHex), rr));
  // The extra mark selects subtype 30.
  mnsec_util::Pkt q = MakePkt(rr);
  q->flags = MNET_PKT_FLAG_EXTRA_RTCP;
  ASSERT_EQ(packetizer_add_epid(q.get(), kId, TRUE, 1), 0);
  EXPECT_EQ(q->pktz.data[0], 0x9E);
}

TEST(PktzTagApp, CapabilityReportOnReceiverReportsEveryFourSeconds) {
  ASSERT_TRUE(pktz_util::Started());
  pktz_util::Ins ins = pktz_util::Make(pktz_util::kKindProbe, 106, FALSE);
  ASSERT_NE(ins, nullptr);
  const Bytes rr = Hex("81c90007 11111111 22222222 00000000 00000000 00000000 00000000 00000000");
  const Bytes sr = Hex("80c80006 11111111 00000000 00000000 00000000 00000000 00000000");
  const Bytes report = Hex("9dcc0004 cafebabe 71756f72 00000020 00000007");
  struct Row {
    u64 at_us;
    bool receiver;
    s32 expect;
  };
  const Row rows[] = {
      {5000000, false, -1},   // a sender report never carries it
      {5000000, true, 0},     // the first receiver report does
      {8999999, true, -1},    // less than 4 s later
      {9000000, true, 0},     // 4 s later
      {9500000, true, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.at_us);
    const Bytes& in = row.receiver ? rr : sr;
    mnsec_util::Pkt p = MakePkt(in);
    p->pktz.layer_ts = row.at_us;
    EXPECT_EQ(packetizer_add_rtcp_app(ins.get(), p.get(), 0xCAFEBABE, 0x20, 7), row.expect);
    EXPECT_EQ(View(p.get()), row.expect == 0 ? Cat(in, report) : in);
  }
  EXPECT_EQ(ins->cfg.app_time, 9000000u);
  // A receive reset starts over: the next report carries it again.
  EXPECT_EQ(packetizer_reset_recv(ins.get()), 0);
  mnsec_util::Pkt p = MakePkt(rr);
  p->pktz.layer_ts = 9500000;
  EXPECT_EQ(packetizer_add_rtcp_app(ins.get(), p.get(), 1, 2, 3), 0);
  // Too long to take 20 more bytes.
  Bytes big = Payload(1481);
  big[1] = 201;
  mnsec_util::Pkt b = MakePkt(big);
  b->pktz.layer_ts = 99000000;
  EXPECT_EQ(packetizer_add_rtcp_app(ins.get(), b.get(), 1, 2, 3), -1);
  EXPECT_EQ(packetizer_add_rtcp_app(nullptr, b.get(), 1, 2, 3), -3);
}

TEST(PktzTagStrip, RemovesTheExtension) {
  ASSERT_NE(mnsec_util::Pool(), nullptr);
  const Bytes pay = Payload(9);
  struct Row {
    const char* name;
    Bytes in;
    s32 expect;
    Bytes out;
  };
  const std::vector<Row> rows = {
      {"three words: 16 bytes go", Cat(RtpBytes(0x90, "10000003 6e0a0000 01020304 05060708"), pay), 0,
       Cat(RtpBytes(0x80, ""), pay)},
      {"after two CSRCs", Cat(RtpBytes(0x92, "00000001 00000002 bede0001 10aa0000"), pay), 0,
       Cat(RtpBytes(0x82, "00000001 00000002"), pay)},
      {"no extension: unchanged", Cat(RtpBytes(0x80, ""), pay), 0, Cat(RtpBytes(0x80, ""), pay)},
      {"extension past the end", RtpBytes(0x90, "10000004 00000000"), -3, RtpBytes(0x90, "10000004 00000000")},
      {"extension head cut", RtpBytes(0x90, "1000"), -3, RtpBytes(0x90, "1000")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    mnsec_util::Pkt p = MakePkt(row.in);
    EXPECT_EQ(packetizer_strip_rtp_ext(p.get()), row.expect);
    EXPECT_EQ(View(p.get()), row.out);
  }
  EXPECT_EQ(packetizer_strip_rtp_ext(nullptr), -3);
  // Tagging and stripping give the packet back.
  const Bytes plain = Cat(RtpBytes(0x81, "00000009"), pay);
  mnsec_util::Pkt p = MakePkt(plain);
  ASSERT_EQ(packetizer_add_epid(p.get(), kId, FALSE, 0), 0);
  ASSERT_EQ(packetizer_strip_rtp_ext(p.get()), 0);
  EXPECT_EQ(View(p.get()), plain);
}

// tshark reads the tags as peers do.
TEST(PktzTagWire, TsharkDissectsTheTags) {
  ASSERT_TRUE(pktz_util::Started());
  pktz_util::Ins ins = pktz_util::Make(pktz_util::kKindProbe, 106, FALSE);
  ASSERT_NE(ins, nullptr);
  rtpsend_pcap::PcapWriter pcap;
  mnsec_util::Pkt rtp = MakePkt(Cat(RtpBytes(0x80, ""), Payload(40)));
  ASSERT_EQ(packetizer_add_epid(rtp.get(), kId, FALSE, 0), 0);
  pcap.Add(rtp->pktz.data, static_cast<size_t>(rtp->pktz.datalen), 5004);
  mnsec_util::Pkt rr = MakePkt(Hex("81c90007 11111111 22222222 00000000 00000000 00000000 00000000 00000000"));
  rr->pktz.layer_ts = 10000000;
  ASSERT_EQ(packetizer_add_rtcp_app(ins.get(), rr.get(), 0x11111111, 0x20, 7), 0);
  ASSERT_EQ(packetizer_add_epid(rr.get(), kId, TRUE, 0x11111111), 0);
  pcap.Add(rr->pktz.data, static_cast<size_t>(rr->pktz.datalen), 5005);
  const rtpsend_pcap::TsharkRun run =
      rtpsend_pcap::RunTshark(pcap, {"-d", "udp.port==5004,rtp", "-d", "udp.port==5005,rtcp"});
  ASSERT_TRUE(run.ok()) << run.stderr_text;
  const std::vector<std::string> frames = run.Packets();
  ASSERT_EQ(frames.size(), 2u);
  // The RTP packet: a two-byte-header extension with element 110 of 10 bytes.
  EXPECT_NE(frames[0].find("Extension: True"), std::string::npos) << frames[0];
  EXPECT_NE(frames[0].find("0x1000"), std::string::npos) << frames[0];
  EXPECT_NE(frames[0].find("Identifier: 110"), std::string::npos) << frames[0];
  EXPECT_NE(frames[0].find("Length: 10"), std::string::npos) << frames[0];
  EXPECT_NE(frames[0].find("Payload type: "), std::string::npos);
  // The RTCP compound: "epid" in front, the receiver report, "quor" after it.
  const std::string& c = frames[1];
  const size_t epid = c.find("Name (ASCII): epid");
  const size_t rrpos = c.find("Receiver Report");
  const size_t quor = c.find("Name (ASCII): quor");
  ASSERT_NE(epid, std::string::npos) << c;
  ASSERT_NE(rrpos, std::string::npos) << c;
  ASSERT_NE(quor, std::string::npos) << c;
  EXPECT_LT(epid, rrpos);
  EXPECT_LT(rrpos, quor);
  EXPECT_NE(c.find("Subtype: 31"), std::string::npos) << c;
  EXPECT_NE(c.find("Subtype: 29"), std::string::npos) << c;
  EXPECT_EQ(c.find("Malformed"), std::string::npos) << c;
}

// ---- the switch limiter ----

TEST(PktzSwitchLimit, FivePerSecond) {
  ASSERT_TRUE(pktz_util::Started());
  pktz_util::Ins ins = pktz_util::Make(pktz_util::kKindProbe, 255, FALSE);
  ASSERT_NE(ins, nullptr);
  mnettest::LogCapture log("pktz_switch");
  mnet_set_kf_output_dst(MNET_LOG_DST_WEBRTC);
  const u64 t0 = 7000000;
  const struct {
    u64 at;
    s32 expect;
  } rows[] = {
      {t0, 0},
      {t0 + 100000, 0},
      {t0 + 200000, 0},
      {t0 + 300000, 0},
      {t0 + 999999, 0},       // the fifth in the window
      {t0 + 999999, -14},     // the sixth is refused
      {t0 + 1000000, -14},    // exactly one second after the first: same window
      {t0 + 1000001, 0},      // a new window
      {t0 + 1000002, 0},
      {t0 + 1000003, 0},
      {t0 + 1000004, 0},
      {t0 + 1000005, 0},
      {t0 + 1000006, -14},
  };
  for (const auto& row : rows) EXPECT_EQ(packetizer_check_switch_limit(ins.get(), row.at, 0xABCD, 356), row.expect) << row.at;
  EXPECT_EQ(ins->cfg.switch_cnt, 5);
  EXPECT_EQ(ins->cfg.switch_time, t0 + 1000001);
  const std::string text = log.Take();
  EXPECT_NE(text.find("[h=5] Switch channel limited (ssrc=0xabcd pt=100)!"), std::string::npos) << text;
  mnet_set_kf_output_dst(MNET_LOG_PRINT_DEFAULT_DST);
  EXPECT_EQ(packetizer_check_switch_limit(ins.get(), 0, 1, 1), -3);
  EXPECT_EQ(packetizer_check_switch_limit(nullptr, 5, 1, 1), -3);
}

}  // namespace pktz_tag_test
