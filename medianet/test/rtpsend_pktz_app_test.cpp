// The webrtc_rtp packetizer's application send path: RTP and RTCP built by
// the application, the sender report with the CNAME carried in the RTP
// header extension (element 101) once more than a second has passed since
// the last report, the bytes of that element checked against hand-made
// expectations and read back by tshark, the counters, and the refusals.

#include <gtest/gtest.h>

#include <sys/time.h>

#include <string>
#include <vector>

#include "kit/clock.h"
#include "rtpsend_pcap.h"
#include "rtpsend_pktz_util.h"

namespace rtpsend_pktz_app_test {

using rtpsend_pktz_util::Bytes;
using rtpsend_pktz_util::Rd16;
using rtpsend_pktz_util::Rd32;
using rtpsend_pktz_util::ReceiverReport;
using rtpsend_pktz_util::RtpPacket;
using rtpsend_pktz_util::SenderReport;
using rtpsend_pktz_util::SendRig;

constexpr u32 kSsrc = 0x1A2B3C4D;
constexpr u64 kT0 = 10'000'000;  // packet times, µs of the library clock

// The NTP seconds of the wall clock now.
u32 WallNtpSeconds() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<u32>(tv.tv_sec) + webrtc::kNtpJan1970;
}

// The element a sender report block should be, with the NTP words taken
// from `got` (the clock's reading cannot be known in advance).
Bytes ExpectedElement(const std::string& cname, u32 ssrc, u32 rtp_ts, u32 packets, u32 octets, const Bytes& got,
                      size_t at) {
  const size_t sdes = ((10 + cname.size()) / 4 + 1) * 4;
  Bytes e;
  e.push_back(101);
  e.push_back(static_cast<u8>(28 + sdes));
  const Bytes sr_head{0x80, 200, 0, 6};
  e.insert(e.end(), sr_head.begin(), sr_head.end());
  for (u32 v : {ssrc, Rd32(got, at + 2 + 8), Rd32(got, at + 2 + 12), rtp_ts, packets, octets})
    for (int i = 3; i >= 0; --i) e.push_back(static_cast<u8>(v >> (8 * i)));
  e.push_back(0x81);
  e.push_back(202);
  e.push_back(0);
  e.push_back(static_cast<u8>(sdes / 4 - 1));
  for (int i = 3; i >= 0; --i) e.push_back(static_cast<u8>(ssrc >> (8 * i)));
  e.push_back(1);
  e.push_back(static_cast<u8>(cname.size()));
  e.insert(e.end(), cname.begin(), cname.end());
  while (e.size() < 2 + 28 + sdes) e.push_back(0);
  e.push_back(0);
  e.push_back(0);
  return e;
}

class RtpsendPktzApp : public ::testing::Test {};

TEST_F(RtpsendPktzApp, AReportGoesIntoTheFirstRtpPacketMoreThanOneSecondAfterTheLast) {
  SendRig rig(0);
  ASSERT_NE(rig.ins(), nullptr);
  ASSERT_EQ(packetizer_set_avsync_id(rig.pk(), const_cast<char*>("alice"), 5), 0);
  const Bytes sr = SenderReport(kSsrc);
  // The application's own report: flag word 8, the timer restarts, nothing added.
  ASSERT_EQ(rig.AppSend(sr, kT0), 28);
  struct Step {
    u64 time;
    bool block;
  };
  const Step steps[] = {
      {kT0 + 999'000, false},              // 999 ms after the report
      {kT0 + 1'001'000, true},             // 1001 ms after it
      {kT0 + 1'001'000 + 999'000, false},  // 999 ms after the embedded one
      {kT0 + 2'001'001, true},             // just over a second after it
  };
  u64 payload = 0;
  u16 sn = 100;
  for (const Step& s : steps) {
    const Bytes p = RtpPacket(0, sn, 1600u * sn, kSsrc, 160);
    ++sn;
    payload += 160;
    // The result is the length sent, the report included.
    const s32 r = rig.AppSend(p, s.time);
    const Bytes out = rig.sent().back().bytes;
    EXPECT_EQ(r, static_cast<s32>(out.size())) << s.time;
    if (s.block) {
      EXPECT_EQ(out.size(), p.size() + 52) << s.time;  // 4 extension head + 48 element ("alice")
      EXPECT_EQ(out[0] & 0x10, 0x10);
      EXPECT_EQ(out[16], 101);
    } else {
      EXPECT_EQ(out, p) << s.time;
    }
  }
  const std::vector<rtpsend_pktz_util::Sent> sent = rig.sent();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].bytes, sr);
  EXPECT_EQ(sent[0].flags, MNET_PKT_FLAG_RTCP_PKT);
  for (size_t i = 1; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].flags, MNET_PKT_FLAG_MEDIA_RTP);
    EXPECT_EQ(sent[i].type_tag, MNET_PKT_TYPE_PACKETIZER);
    EXPECT_FALSE(sent[i].write_locked) << "the application path runs under the read lock only";
  }
  // RTP is counted with its payload as handed in; RTCP is not counted.
  EXPECT_EQ(rig.pk()->send_data_statis.count, 4u);
  EXPECT_EQ(rig.pk()->send_data_statis.bytes, payload);
  EXPECT_EQ(rig.pk()->send_fb_statis.last_time, kT0 + 2'001'001);
  u64 wire = 0;
  for (const auto& s : sent) wire += s.bytes.size();
  EXPECT_EQ(rig.pk()->send_data_statis.period_bits, 8 * wire);
}

TEST_F(RtpsendPktzApp, TheElementHoldsTheSenderReportAndTheCnameFirstInTheExtension) {
  // Element sizes: "alice" gives SDES 16 (15 + 1 zero), element 48;
  // "bobbyx" gives SDES 20 (16 + 4 zero bytes), element 52. A packet
  // without an extension also gets the 4-byte extension head; one with a
  // two-byte-form extension keeps its elements after the new one.
  const Bytes old_element{7, 2, 0xAA, 0xBB};
  struct Case {
    const char* cname;
    size_t element;
    bool has_ext;
  };
  const Case cases[] = {{"alice", 48, false}, {"alice", 48, true}, {"bobbyx", 52, false}, {"bobbyx", 52, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cname) + (c.has_ext ? " with extension" : " without extension"));
    SendRig rig(106);
    ASSERT_EQ(packetizer_set_avsync_id(rig.pk(), const_cast<char*>(c.cname), static_cast<s32>(strlen(c.cname))), 0);
    // Two packets to count (the first one carries a report too), then the
    // one whose report is checked.
    ASSERT_GT(rig.AppSend(RtpPacket(106, 1, 9000, kSsrc, 300), kT0), 0);
    ASSERT_GT(rig.AppSend(RtpPacket(106, 2, 9000, kSsrc, 200, true), kT0 + 40'000), 0);
    const Bytes p = c.has_ext ? RtpPacket(106, 3, 12600, kSsrc, 500, false, 0x1000, old_element)
                              : RtpPacket(106, 3, 12600, kSsrc, 500);
    const u32 before = WallNtpSeconds();
    const s32 r = rig.AppSend(p, kT0 + 1'500'000);
    const u32 after = WallNtpSeconds();
    const Bytes out = rig.sent().back().bytes;
    EXPECT_EQ(r, static_cast<s32>(out.size()));
    ASSERT_EQ(out.size(), p.size() + c.element + (c.has_ext ? 0 : 4));
    EXPECT_EQ(rig.last_app_bytes(), out) << "the report is added to the application's packet itself";

    // Header: X set, everything else as given; profile 0x1000 and the new length.
    EXPECT_EQ(out[0], 0x90);
    EXPECT_TRUE(std::equal(p.begin() + 1, p.begin() + 12, out.begin() + 1));
    EXPECT_EQ(Rd16(out, 12), 0x1000);
    EXPECT_EQ(Rd16(out, 14), (c.has_ext ? 1 : 0) + c.element / 4);
    const Bytes element(out.begin() + 16, out.begin() + 16 + static_cast<long>(c.element));
    EXPECT_EQ(rtpsend_pktz_util::Hex(element),
              rtpsend_pktz_util::Hex(ExpectedElement(c.cname, kSsrc, 12600, 2, 500, out, 16)));
    const u32 ntp = Rd32(out, 16 + 2 + 8);
    EXPECT_GE(ntp, before);
    EXPECT_LE(ntp, after);
    // The old element and the payload follow unchanged.
    const size_t rest = 16 + c.element;
    if (c.has_ext) {
      EXPECT_TRUE(std::equal(old_element.begin(), old_element.end(), out.begin() + rest));
    }
    EXPECT_TRUE(std::equal(p.end() - 500, p.end(), out.end() - 500));
  }
}

TEST_F(RtpsendPktzApp, TsharkReadsTheRtpPacketAndTheReportInsideIt) {
  SendRig rig(0);
  ASSERT_EQ(packetizer_set_avsync_id(rig.pk(), const_cast<char*>("carol@example"), 13), 0);
  ASSERT_GT(rig.AppSend(RtpPacket(0, 7, 160, kSsrc, 160), kT0), 0);
  ASSERT_GT(rig.AppSend(RtpPacket(0, 8, 320, kSsrc, 160), kT0 + 20'000), 0);
  ASSERT_GT(rig.AppSend(RtpPacket(0, 9, 480, kSsrc, 160, true), kT0 + 1'200'000), 0);
  const Bytes rtp = rig.sent().back().bytes;
  const size_t sdes = ((10 + 13) / 4 + 1) * 4;  // 24
  ASSERT_EQ(rtp[17], 28 + sdes);
  const Bytes inner(rtp.begin() + 18, rtp.begin() + 18 + 28 + static_cast<long>(sdes));

  rtpsend_pcap::PcapWriter pcap;
  pcap.Add(rtp.data(), rtp.size(), 5004);
  pcap.Add(inner.data(), inner.size(), 5005);
  const rtpsend_pcap::TsharkRun run =
      rtpsend_pcap::RunTshark(pcap, {"-d", "udp.port==5004,rtp", "-d", "udp.port==5005,rtcp"});
  ASSERT_TRUE(run.ok()) << run.stderr_text;
  const std::vector<std::string> frames = run.Packets();
  ASSERT_EQ(frames.size(), 2u);
  const std::string& r = frames[0];
  EXPECT_NE(r.find("Payload type: ITU-T G.711 PCMU (0)"), std::string::npos) << r;
  EXPECT_NE(r.find("Sequence number: 9"), std::string::npos) << r;
  EXPECT_NE(r.find("Synchronization Source identifier: 0x1a2b3c4d"), std::string::npos) << r;
  EXPECT_NE(r.find("Two-Byte Header"), std::string::npos) << r;
  EXPECT_NE(r.find("Identifier: 101"), std::string::npos) << r;
  EXPECT_NE(r.find("Length: 52"), std::string::npos) << r;
  const std::string& c = frames[1];
  EXPECT_NE(c.find("Sender Report (200)"), std::string::npos) << c;
  EXPECT_NE(c.find("Sender SSRC: 0x1a2b3c4d"), std::string::npos) << c;
  EXPECT_NE(c.find("RTP timestamp: 480"), std::string::npos) << c;
  EXPECT_NE(c.find("Sender's packet count: 2"), std::string::npos) << c;
  EXPECT_NE(c.find("Sender's octet count: 320"), std::string::npos) << c;
  EXPECT_NE(c.find("Source description (202)"), std::string::npos) << c;
  EXPECT_NE(c.find("Text: carol@example"), std::string::npos) << c;
  EXPECT_EQ(c.find("Malformed"), std::string::npos) << c;
  EXPECT_EQ(r.find("Malformed"), std::string::npos) << r;
}

TEST_F(RtpsendPktzApp, NoReportWhereTheBlockDoesNotFitOrCannotBeRead) {
  SendRig rig(106);
  ASSERT_EQ(packetizer_set_avsync_id(rig.pk(), const_cast<char*>("alice"), 5), 0);
  struct Case {
    const char* what;
    Bytes packet;
  };
  const Case cases[] = {
      // 1448 + 52 = 1500 still fits; one byte more does not.
      {"too long by one byte", RtpPacket(106, 1, 0, kSsrc, 1449 - 12)},
      // A one-byte-form extension would turn unreadable under profile 0x1000.
      {"one-byte-form extension", RtpPacket(106, 2, 0, kSsrc, 100, false, 0xBEDE, {0x10, 0xAA, 0, 0})},
      // The extension's length word runs past the packet.
      {"extension past the end", [] {
         Bytes b = RtpPacket(106, 3, 0, kSsrc, 0, false, 0x1000, {1, 1, 1, 0});
         b[15] = 9;
         return b;
       }()},
  };
  u64 t = kT0;
  for (const Case& c : cases) {
    t += 2'000'000;
    ASSERT_EQ(rig.AppSend(c.packet, t), static_cast<s32>(c.packet.size())) << c.what;
    EXPECT_EQ(rig.sent().back().bytes, c.packet) << c.what;
    EXPECT_NE(rig.pk()->send_fb_statis.last_time, t) << c.what << ": the report time is kept";
  }
  // The longest packet that takes the block.
  t += 2'000'000;
  const Bytes fits = RtpPacket(106, 4, 0, kSsrc, 1448 - 12);
  ASSERT_EQ(rig.AppSend(fits, t), 1500);
  EXPECT_EQ(rig.sent().back().bytes.size(), 1500u);
  EXPECT_EQ(rig.pk()->send_fb_statis.last_time, t);

  // A CNAME too long for the element's length byte: no block either.
  const std::string longname(230, 'n');
  ASSERT_EQ(packetizer_set_avsync_id(rig.pk(), const_cast<char*>(longname.c_str()), 230), 0);
  t += 2'000'000;
  const Bytes p = RtpPacket(106, 5, 0, kSsrc, 100);
  ASSERT_EQ(rig.AppSend(p, t), static_cast<s32>(p.size()));
  EXPECT_EQ(rig.sent().back().bytes, p);
}

TEST_F(RtpsendPktzApp, ApplicationRtcpIsTaggedAndRestartsTheReportTimer) {
  SendRig rig(0);
  rig.entry().fb_epid = 0x0102030405060708ull;
  const Bytes rr = ReceiverReport(kSsrc);
  ASSERT_EQ(rig.AppSend(rr, kT0), 8);
  const Bytes out = rig.sent().back().bytes;
  // "epid" in front (20), the receiver report (8), "quor" after it (20).
  ASSERT_EQ(out.size(), 48u);
  EXPECT_EQ(out[0], 0x9F);
  EXPECT_EQ(out[1], 204);
  EXPECT_EQ(std::string(out.begin() + 8, out.begin() + 12), "epid");
  EXPECT_TRUE(std::equal(rr.begin(), rr.end(), out.begin() + 20));
  EXPECT_EQ(out[28], 0x9D);
  EXPECT_EQ(std::string(out.begin() + 36, out.begin() + 40), "quor");
  EXPECT_EQ(Rd32(out, 40), 0x80000000u) << "the audio capability word";
  EXPECT_EQ(Rd32(out, 44), 0u);
  EXPECT_EQ(rig.pk()->send_fb_statis.last_time, kT0);
  EXPECT_EQ(rig.pk()->send_data_statis.count, 0u);
  // 999 ms later: no report in the RTP packet.
  const Bytes p = RtpPacket(0, 1, 0, kSsrc, 160);
  ASSERT_EQ(rig.AppSend(p, kT0 + 999'000), static_cast<s32>(p.size()));
  EXPECT_EQ(rig.sent().back().bytes, p);
}

TEST_F(RtpsendPktzApp, RefusalsComeBeforeAnythingIsSent) {
  SendRig rig(0);
  const Bytes p = RtpPacket(0, 1, 0, kSsrc, 100);
  EXPECT_EQ(webrtc_rtp_app_send(nullptr, nullptr, 0), -3);
  EXPECT_EQ(webrtc_rtp_app_send(rig.pk(), nullptr, 0), -3);
  struct Case {
    const char* what;
    s32 expect;
    void (*spoil)(mnet_pkt_t*);
  };
  const Case cases[] = {
      {"1501 bytes", -3, [](mnet_pkt_t* x) { x->pktz.datalen = 1501; }},
      {"no room in the buffer", -3, [](mnet_pkt_t* x) { x->headroom = 1500; }},
      {"built by a packetizer", -6, [](mnet_pkt_t* x) { x->injected_at = MNET_PKT_TYPE_PACKETIZER; }},
      {"version 1, 20 bytes", -6, [](mnet_pkt_t* x) {
         x->pktz.data[0] = 0x40;
         x->pktz.datalen = 20;
       }},
  };
  for (const Case& c : cases) {
    mnet_pkt_t* x = rig.AppPacket(p);
    x->pktz = x->media;
    x->pktz.layer_ts = kT0;
    c.spoil(x);
    EXPECT_EQ(webrtc_rtp_app_send(rig.pk(), x, 0), c.expect) << c.what;
    alfec_pkt_drop(x);
  }
  // No instance record.
  void* impl = rig.pk()->impl;
  rig.pk()->impl = nullptr;
  EXPECT_EQ(rig.AppSend(p, kT0), -2);
  rig.pk()->impl = impl;
  EXPECT_TRUE(rig.sent().empty());
  EXPECT_EQ(rig.pk()->send_data_statis.count, 0u);
  // A short packet of another version passes the gate and goes out as it is.
  const Bytes tiny{0x00, 0x01, 0x02};
  EXPECT_EQ(rig.AppSend(tiny, kT0), 3);
  ASSERT_EQ(rig.sent().size(), 1u);
  EXPECT_EQ(rig.sent()[0].bytes, tiny);
}

}  // namespace rtpsend_pktz_app_test
