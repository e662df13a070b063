// The RTCP compound-packet parser over hand-made datagrams: every packet
// and item type (RFC 3550, 4585, 5104, 5450, 3611, REMB and the system's
// RSQ request), short and truncated packets, unknown types, and counts that
// announce more than a packet holds.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "modules/rtp_rtcp/source/rtcp_utility.h"
#include "test/rtcpfmt_bytes.h"

namespace rtcpfmt_parser_test {

using namespace webrtc;
using namespace webrtc::RTCPUtility;
using rtcpfmt_bytes::Bytes;
using rtcpfmt_bytes::Walk;
using Lines = std::vector<std::string>;

constexpr uint32_t kA = 0x11111111;
constexpr uint32_t kB = 0x22222222;

// A TMMBR/TMMBN item written field by field: exponent, mantissa, overhead.
Bytes& TmmbItem(Bytes& b, uint32_t ssrc, uint8_t exponent, uint32_t mantissa, uint32_t overhead) {
  return b.U32(ssrc)
      .U8(static_cast<uint32_t>(exponent) << 2 | (mantissa >> 15 & 0x3))
      .U8(mantissa >> 7)
      .U8((mantissa & 0x7F) << 1 | (overhead >> 8 & 1))
      .U8(overhead);
}

Bytes Rr(uint32_t ssrc) {
  Bytes b;
  b.Begin(0, 201).U32(ssrc).End();
  return b;
}

Bytes Bye(uint32_t ssrc) {
  Bytes b;
  b.Begin(1, 203).U32(ssrc).End();
  return b;
}

// The 36-byte VoIP metrics block (RFC 3611 section 4.7).
Bytes& VoipBlock(Bytes& b, uint32_t source) {
  b.U8(7).U8(0).U16(8).U32(source);
  b.U8(5).U8(6).U8(7).U8(8);                     // loss, discard, burst and gap density
  b.U16(100).U16(200).U16(300).U16(400);         // burst, gap duration, RTD, ESD
  b.U8(0xA0).U8(0xA1).U8(0xA2).U8(16).U8(90).U8(91).U8(41).U8(42).U8(0x55).U8(0);
  b.U16(40).U16(120).U16(240);                   // JB nominal, maximum, absolute maximum
  return b;
}

struct WalkCase {
  const char* name;
  std::function<Bytes()> make;
  bool standard_mode;
  Lines expected;
};

const std::string kRb1 = "RB 22222222 fl=10 cl=300 ehsn=70000 j=50 lsr=abcd1234 dlsr=65536";
const std::string kRb2 = "RB 33333333 fl=255 cl=16777215 ehsn=1 j=2 lsr=3 dlsr=4";

Bytes& Rb1(Bytes& b) { return b.ReportBlock(kB, 10, 300, 70000, 50, 0xabcd1234, 65536); }
Bytes& Rb2(Bytes& b) { return b.ReportBlock(0x33333333, 255, 0xFFFFFF, 1, 2, 3, 4); }

// SR with no report block; NTP 1.2, RTP 3, 4 packets, 5 octets.
Bytes SrBare(uint32_t ssrc) {
  Bytes b;
  b.Begin(0, 200).U32(ssrc).U32(1).U32(2).U32(3).U32(4).U32(5).End();
  return b;
}

const std::vector<WalkCase>& Cases() {
  static const std::vector<WalkCase> cases = {
      {"rr_two_blocks_then_sdes",
       [] {
         Bytes b;
         b.Begin(2, 201).U32(kA);
         Rb1(b);
         Rb2(b).End();
         return b.SdesCname(kA, "alice@host");
       },
       false,
       {"RR 11111111 n=2", kRb1, kRb2, "SDES", "CNAME 11111111 alice@host", "end"}},
      {"rr_count_3_holds_1",
       [] {
         Bytes b;
         b.Begin(3, 201).U32(kA);
         Rb1(b).End();
         return b.Append(Bye(0x44));
       },
       false,
       {"RR 11111111 n=1", kRb1, "BYE 44", "end"}},
      {"sr_with_block",
       [] {
         Bytes b;
         b.Begin(1, 200).U32(0x55).U32(0xe1000000).U32(0x80000000).U32(90000).U32(100).U32(12000);
         Rb1(b).End();
         return b;
       },
       false,
       {"SR 55 n=1 ntp=e1000000.80000000 rtp=90000 pc=100 oc=12000", kRb1, "end"}},
      {"sr_count_31_holds_2",
       [] {
         Bytes b;
         b.Begin(31, 200).U32(0x55).Zero(20);
         Rb1(b);
         Rb2(b).End();
         return b;
       },
       false,
       {"SR 55 n=2 ntp=0.0 rtp=0 pc=0 oc=0", kRb1, kRb2, "end"}},
      {"sr_of_24_bytes_ends_walk",
       [] {
         Bytes b;
         b.Begin(0, 200).U32(0x55).Zero(16).End();
         return b.Append(Bye(0x44));
       },
       false,
       {"end"}},
      {"rsq_lone_own_mode", [] { return Bytes().Rsq(0x66, 1000, 21, 0x00100003); }, false,
       {"SDES", "NACK 66 0 rsq=1", "NACKItem 1000 0001", "NACKItem 1020 0000", "end"}},
      {"rsq_lone_standard_mode", [] { return Bytes().Rsq(0x66, 1000, 21, 0x00100003); }, true, {"SDES", "end"}},
      {"own_nack_form_own_mode",
       [] {
         Bytes b = SrBare(0x77);
         b.SdesCname(0x77, "me").Rsq(0x77, 1000, 21, 0x00100003);
         return b.Begin(1, 205).U32(0x77).U32(0x88).U16(1000).U16(1).U16(1020).U16(0).End();
       },
       false,
       {"SR 77 n=0 ntp=1.2 rtp=3 pc=4 oc=5", "SDES", "CNAME 77 me", "SDES", "NACK 77 0 rsq=1", "NACKItem 1000 0001",
        "NACKItem 1020 0000", "NACK 77 88 rsq=0", "NACKItem 1000 0001", "NACKItem 1020 0000", "end"}},
      {"own_nack_form_standard_mode",
       [] {
         Bytes b = SrBare(0x77);
         b.SdesCname(0x77, "me").Rsq(0x77, 1000, 21, 0x00100003);
         return b.Begin(1, 205).U32(0x77).U32(0x88).U16(1000).U16(1).U16(1020).U16(0).End();
       },
       true,
       {"SR 77 n=0 ntp=1.2 rtp=3 pc=4 oc=5", "SDES", "CNAME 77 me", "SDES", "NACK 77 88 rsq=0", "NACKItem 1000 0001",
        "NACKItem 1020 0000", "end"}},
      {"rsq_count_97", [] { return Bytes().Rsq(0x66, 1000, 97, 1); }, false, {"SDES", "end"}},
      {"rsq_count_0", [] { return Bytes().Rsq(0x66, 1000, 0, 1); }, false, {"SDES", "end"}},
      {"rsq_byte10_set", [] { return Bytes().Rsq(0x66, 1000, 21, 0x00100003, 0, 0, 1); }, false, {"SDES", "end"}},
      {"rsq_last_bit_clear", [] { return Bytes().Rsq(0x66, 1000, 21, 0x3); }, false, {"SDES", "end"}},
      {"rsq_base_bit_clear", [] { return Bytes().Rsq(0x66, 1000, 21, 0x00100002); }, false, {"SDES", "end"}},
      {"rsq_wraps", [] { return Bytes().Rsq(0x66, 65530, 10, 0x201); }, false,
       {"SDES", "NACK 66 0 rsq=1", "NACKItem 65530 0100", "end"}},
      {"rsq_count_96_six_items", [] { return Bytes().Rsq(0x66, 1000, 96, 0x00020001, 0x00080004, 0x00200010); },
       false,
       {"SDES", "NACK 66 0 rsq=1", "NACKItem 1000 0000", "NACKItem 1017 0000", "NACKItem 1034 0000",
        "NACKItem 1051 0000", "NACKItem 1068 0000", "NACKItem 1085 0000", "end"}},
      {"rsq_full_16_bits", [] { return Bytes().Rsq(0x66, 7, 17, 0x0001FFFF); }, false,
       {"SDES", "NACK 66 0 rsq=1", "NACKItem 7 ffff", "end"}},
      {"cname_percent_then_bye",
       [] {
         Bytes b;
         b.SdesCname(kA, "a%b");
         return b.Append(Bye(2));
       },
       false,
       {"SDES", "BYE 2", "end"}},
      {"cname_control_char_then_bye",
       [] {
         Bytes b;
         b.SdesCname(kA, std::string("a\x01") + "b");
         return b.Append(Bye(2));
       },
       false,
       {"SDES", "BYE 2", "end"}},
      {"sdes_chunk_without_cname",
       [] {
         Bytes b;
         b.Begin(2, 202).U32(0xA).U8(2).U8(3).Str("bob").Zero(3);
         return b.U32(0xB).U8(1).U8(1).Str("x").Zero(1).End();
       },
       false,
       {"SDES", "CNAME b x", "end"}},
      {"sdes_count_31_one_chunk",
       [] {
         Bytes b;
         b.Begin(31, 202).U32(0xB).U8(1).U8(1).Str("x").Zero(1).End();
         return b.Append(Bye(2));
       },
       false,
       {"SDES", "CNAME b x", "BYE 2", "end"}},
      {"sdes_cname_past_block_end",
       [] {
         Bytes b;
         b.Begin(1, 202).U32(0xC).U8(1).U8(10).Str("abcdef").End();
         return b.Append(Bye(2));
       },
       false,
       {"SDES", "BYE 2", "end"}},
      {"sdes_chunk_ends_at_block_end",
       [] {
         // The SSRC is the last word of the packet: no item to read.
         Bytes b;
         b.Begin(1, 202).U32(0xC).End();
         return b.Append(Bye(2));
       },
       false,
       {"SDES", "BYE 2", "end"}},
      {"sdes_short_skipped",
       [] {
         Bytes b = Rr(1);
         b.Begin(0, 202).End();
         return b.Append(Bye(2));
       },
       false,
       {"RR 1 n=0", "BYE 2", "end"}},
      {"cname_of_255",
       [] {
         Bytes b;
         b.Begin(1, 202).U32(0xD).U8(1).U8(255).Str(std::string(255, 'z')).Zero(3).End();
         return b;
       },
       false,
       {"SDES", "CNAME d " + std::string(255, 'z'), "end"}},
      {"app_300_bytes",
       [] {
         Bytes b;
         return b.Begin(5, 204).U32(0x99).Str("test").Zero(300).End();
       },
       false,
       {"APP 99 st=5 74657374", "APPItem 99 st=5 74657374 size=128", "APPItem 99 st=5 74657374 size=128",
        "APPItem 99 st=5 74657374 size=44", "end"}},
      {"app_epid",
       [] {
         Bytes b;
         return b.Begin(31, 204).U32(0x99).Str("epid").U32(0x01020304).U32(0x05060708).End();
       },
       false,
       {"APP 99 st=31 65706964", "APPItem 99 st=31 65706964 size=8", "end"}},
      {"app_short_skipped",
       [] {
         Bytes b = Rr(1);
         b.Begin(0, 204).U32(0x99).End();
         return b.Append(Bye(2));
       },
       false,
       {"RR 1 n=0", "BYE 2", "end"}},
      {"rpsi_fci_12",
       [] {
         Bytes b;
         return b.Begin(3, 206).U32(1).U32(2).U8(8).U8(96).U32(0x81828384).U32(0x05060708).U16(0).End();
       },
       false,
       {"RPSI 1 2 pt=0 bits=0", "RPSI 1 2 pt=96 bits=72", "end"}},
      {"rpsi_padding_beyond_bits",
       [] {
         Bytes b;
         return b.Begin(3, 206).U32(1).U32(2).U8(200).U8(96).U16(0x8101).End();
       },
       false,
       {"RPSI 1 2 pt=0 bits=0", "RPSI 1 2 pt=96 bits=0", "end"}},
      {"rpsi_fci_36_skipped",
       [] {
         Bytes b;
         b.Begin(3, 206).U32(1).U32(2).U8(0).U8(96).Zero(34).End();
         return b.Append(Bye(3));
       },
       false,
       {"RPSI 1 2 pt=0 bits=0", "BYE 3", "end"}},
      {"psfb_app_not_remb",
       [] {
         Bytes b;
         b.Begin(15, 206).U32(1).U32(0).Str("ABCD").U32(0).End();
         return b.Append(Bye(3));
       },
       false,
       {"PSFBAPP 1 0", "BYE 3", "end"}},
      {"remb_1000000",
       [] {
         Bytes b;
         return b.Begin(15, 206).U32(1).U32(0).Str("REMB").U8(2).U8(0x0B).U8(0xD0).U8(0x90).U32(0xA1).U32(0xA2).End();
       },
       false,
       {"PSFBAPP 1 0", "REMB", "REMBItem 1 br=1000000 n=2 a1 a2", "end"}},
      {"remb_ssrcs_beyond_block",
       [] {
         Bytes b;
         b.Begin(15, 206).U32(1).U32(0).Str("REMB").U8(3).U8(0x0B).U8(0xD0).U8(0x90).U32(0xA1).U32(0xA2).End();
         return b.Append(Bye(3));
       },
       false,
       {"PSFBAPP 1 0", "REMB", "BYE 3", "end"}},
      {"remb_exponent_63_saturates",
       [] {
         Bytes b;
         return b.Begin(15, 206).U32(1).U32(0).Str("REMB").U8(0).U8(0xFC).U8(0).U8(1).End();
       },
       false,
       {"PSFBAPP 1 0", "REMB", "REMBItem 1 br=4294967295 n=0", "end"}},
      {"tmmbr_512_kbps",
       [] {
         Bytes b;
         // 512000 = 128000 << 2: bytes 0x0B 0xE8 0x00, overhead 40.
         return b.Begin(3, 205).U32(1).U32(0).U32(0xB1).U8(0x0B).U8(0xE8).U8(0x00).U8(40).End();
       },
       false,
       {"TMMBR 1 0", "TMMBRItem b1 512 oh=40", "end"}},
      {"tmmbn_two_items",
       [] {
         Bytes b;
         b.Begin(4, 205).U32(1).U32(0);
         TmmbItem(b, 0xC1, 1, 128000, 30);  // 256 kbit/s
         TmmbItem(b, 0xC2, 3, 125000, 300);  // 1000 kbit/s, 9-bit overhead
         return b.End();
       },
       false,
       {"TMMBN 1 0", "TMMBNItem c1 256 oh=30", "TMMBNItem c2 1000 oh=300", "end"}},
      {"tmmbr_exponent_40_saturates",
       [] {
         Bytes b;
         b.Begin(3, 205).U32(1).U32(0);
         TmmbItem(b, 0xB1, 40, 1, 0);
         return b.End();
       },
       false,
       {"TMMBR 1 0", "TMMBRItem b1 4294967 oh=0", "end"}},
      {"sr_request",
       [] {
         Bytes b;
         b.Begin(5, 205).U32(1).U32(2).End();
         return b.Append(Bye(3));
       },
       false,
       {"SRREQ", "BYE 3", "end"}},
      {"pli_then_fir",
       [] {
         Bytes b;
         b.Begin(1, 206).U32(1).U32(2).End();
         return b.Begin(4, 206).U32(1).U32(0).U32(0xD1).U8(7).Zero(3).U32(0xD2).U8(8).Zero(3).End();
       },
       false,
       {"PLI 1 2", "FIR 1 0", "FIRItem d1 7", "FIRItem d2 8", "end"}},
      {"sli",
       [] {
         Bytes b;
         return b.Begin(2, 206).U32(1).U32(2).U32(8191u << 6 | 5).U32(17u << 19 | 3u << 6 | 63).End();
       },
       false,
       {"SLI 1 2", "SLIItem 0 8191 5", "SLIItem 17 3 63", "end"}},
      {"generic_nack_items",
       [] {
         Bytes b;
         return b.Begin(1, 205).U32(1).U32(2).U16(100).U16(0).U16(100).U16(1).End();
       },
       false,
       {"NACK 1 2 rsq=0", "NACKItem 100 0000", "NACKItem 100 0001", "end"}},
      {"ij_two_values",
       [] {
         Bytes b;
         return b.Begin(2, 195).U32(10).U32(20).End();
       },
       false,
       {"IJ", "IJItem 10", "IJItem 20", "end"}},
      {"ij_count_beyond",
       [] {
         Bytes b;
         b.Begin(3, 195).U32(10).End();
         return b.Append(Bye(3));
       },
       false,
       {"IJ", "IJItem 10", "BYE 3", "end"}},
      {"xr_voip",
       [] {
         Bytes b;
         b.Begin(0, 207).U32(1);
         return VoipBlock(b, 0xE1).End();
       },
       false,
       {"XR e1 loss=5 jbabs=240", "end"}},
      {"xr_other_block_skipped",
       [] {
         Bytes b;
         b.Begin(0, 207).U32(1).U8(4).U8(0).U16(2).U32(1).U32(2).End();
         return b.Append(Bye(3));
       },
       false,
       {"BYE 3", "end"}},
      {"xr_voip_then_further_block",
       [] {
         Bytes b;
         b.Begin(0, 207).U32(1);
         VoipBlock(b, 0xE1).U8(4).U8(0).U16(2).U32(1).U32(2).End();
         return b.Append(Bye(3));
       },
       false,
       {"XR e1 loss=5 jbabs=240", "BYE 3", "end"}},
      {"unknown_type_skipped",
       [] {
         Bytes b = Rr(1);
         b.Begin(0, 210).U32(0).U32(0).End();
         b.Begin(0, 192).U32(0).End();
         return b.Append(Bye(3));
       },
       false,
       {"RR 1 n=0", "BYE 3", "end"}},
      {"unknown_feedback_format_skipped",
       [] {
         Bytes b = Rr(1);
         b.Begin(7, 205).U32(1).U32(2).End();
         b.Begin(9, 206).U32(1).U32(2).U32(0).End();
         return b.Append(Bye(3));
       },
       false,
       {"RR 1 n=0", "BYE 3", "end"}},
      {"feedback_short_skipped",
       [] {
         Bytes b = Rr(1);
         b.Begin(1, 206).U32(1).End();
         return b.Append(Bye(3));
       },
       false,
       {"RR 1 n=0", "BYE 3", "end"}},
      {"length_past_datagram",
       [] {
         Bytes b = Rr(1);
         b.Begin(1, 203).U32(3).Length(5);
         return b;
       },
       false,
       {"RR 1 n=0", "end"}},
      {"ends_mid_report_block",
       [] {
         Bytes b;
         b.Begin(1, 200).U32(0x55).Zero(20);
         Rb1(b).End();
         b.Begin(1, 201).U32(kA);
         Rb2(b).End();
         b.v.resize(b.v.size() - 12);  // the datagram stops inside the RR's block
         return b;
       },
       false,
       {"SR 55 n=1 ntp=0.0 rtp=0 pc=0 oc=0", kRb1, "end"}},
      {"ends_mid_header",
       [] {
         Bytes b = Rr(1);
         b.U8(0x81).U8(203);
         return b;
       },
       false,
       {"RR 1 n=0", "end"}},
      {"length_16383_gives_0_octets",
       [] {
         Bytes b = Rr(1);
         b.U8(0x81).U8(203).U16(16383).U32(3);
         return b;
       },
       false,
       {"RR 1 n=0", "end"}},
      {"bad_version_later",
       [] {
         Bytes b = Rr(1);
         b.U8(0x41).U8(203).U16(1).U32(3);
         return b;
       },
       false,
       {"RR 1 n=0", "end"}},
      {"bye_two_sources_and_reason",
       [] {
         Bytes b;
         b.Begin(2, 203).U32(0xF1).U32(0xF2).U8(3).Str("bye").End();
         return b.Begin(1, 206).U32(1).U32(2).End();
       },
       false,
       {"BYE f1", "PLI 1 2", "end"}},
      {"bye_count_beyond",
       [] {
         Bytes b;
         b.Begin(3, 203).U32(0xF1).End();
         return b.Begin(1, 206).U32(1).U32(2).End();
       },
       false,
       {"BYE f1", "PLI 1 2", "end"}},
      {"bye_count_0_skipped",
       [] {
         Bytes b;
         b.Begin(0, 203).End();
         return b.Begin(1, 206).U32(1).U32(2).End();
       },
       false,
       {"PLI 1 2", "end"}},
      {"padding_bit_ignored",
       [] {
         Bytes b = Rr(1);
         b.v[0] |= 0x20;
         return b.Append(Bye(3));
       },
       false,
       {"RR 1 n=0", "BYE 3", "end"}},
  };
  return cases;
}

class RtcpFmtParserWalkTest : public ::testing::TestWithParam<size_t> {};

TEST_P(RtcpFmtParserWalkTest, ItemsInOrder) {
  const WalkCase& c = Cases()[GetParam()];
  std::vector<uint8_t> bytes = c.make().v;
  EXPECT_EQ(Walk(bytes, c.standard_mode), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RtcpFmtParserWalkTest, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(Cases()[info.param].name);
                         });

TEST(RtcpFmtParserTest, Validation) {
  std::vector<uint8_t> bye = Bye(3).v;
  {
    RTCPParser reduced(bye.data(), bye.size(), true, false);
    EXPECT_TRUE(reduced.IsValid());
  }
  {
    RTCPParser full(bye.data(), bye.size(), false, false);
    EXPECT_FALSE(full.IsValid());
    EXPECT_EQ(full.Begin(), kRtcpNotValidCode);
    EXPECT_EQ(full.Iterate(), kRtcpNotValidCode);
  }
  std::vector<uint8_t> rr = Rr(1).v;
  EXPECT_TRUE(RTCPParser(rr.data(), rr.size(), false, false).IsValid());
  std::vector<uint8_t> sr = SrBare(1).v;
  EXPECT_TRUE(RTCPParser(sr.data(), sr.size(), false, false).IsValid());

  EXPECT_FALSE(RTCPParser(nullptr, 0, true, false).IsValid());
  EXPECT_FALSE(RTCPParser(rr.data(), 3, true, false).IsValid());
  std::vector<uint8_t> zero_octets = {0x80, 201, 0x3F, 0xFF, 0, 0, 0, 1};
  EXPECT_FALSE(RTCPParser(zero_octets.data(), zero_octets.size(), true, false).IsValid());
  std::vector<uint8_t> version1 = {0x40, 201, 0, 1, 0, 0, 0, 1};
  EXPECT_FALSE(RTCPParser(version1.data(), version1.size(), true, false).IsValid());
}

// The converted request's items stand over the last bytes of its chunk,
// where the parser reads them from; the rest of the datagram is untouched.
TEST(RtcpFmtParserTest, RsqItemsWrittenIntoDatagram) {
  Bytes b;
  b.Rsq(0x66, 1000, 21, 0x00100003);
  std::vector<uint8_t> bytes = b.v;
  const std::vector<uint8_t> before = bytes;
  RTCPParser parser(bytes.data(), bytes.size(), true, false);
  ASSERT_EQ(parser.Begin(), kRtcpSdesCode);
  ASSERT_EQ(parser.Iterate(), kRtcpNackCode);
  EXPECT_EQ(parser.LengthLeft(), 8);
  const std::vector<uint8_t> items = {0x03, 0xE8, 0x00, 0x01, 0x03, 0xFC, 0x00, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 8, bytes.end()), items);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end() - 8), std::vector<uint8_t>(before.begin(), before.end() - 8));
}

TEST(RtcpFmtParserTest, RecordFields) {
  Bytes b = SrBare(0x55);
  b.Begin(0, 207).U32(1);
  VoipBlock(b, 0xE1).End();
  std::vector<uint8_t> bytes = b.v;
  RTCPParser parser(bytes.data(), bytes.size(), true, false);
  ASSERT_EQ(parser.Begin(), kRtcpSrCode);
  EXPECT_EQ(parser.LengthLeft(), 44);
  ASSERT_EQ(parser.Iterate(), kRtcpXrVoipMetricCode);
  const RTCPPacketXRVOIPMetricItem& m = parser.Packet().XRVOIPMetricItem;
  EXPECT_EQ(m.SSRC, 0xE1u);
  EXPECT_EQ(std::vector<int>({m.lossRate, m.discardRate, m.burstDensity, m.gapDensity}),
            std::vector<int>({5, 6, 7, 8}));
  EXPECT_EQ(std::vector<int>({m.burstDuration, m.gapDuration, m.roundTripDelay, m.endSystemDelay}),
            std::vector<int>({100, 200, 300, 400}));
  EXPECT_EQ(std::vector<int>({m.signalLevel, m.noiseLevel, m.RERL, m.Gmin, m.Rfactor, m.extRfactor, m.MOSLQ, m.MOSCQ,
                              m.RXconfig}),
            std::vector<int>({0xA0, 0xA1, 0xA2, 16, 90, 91, 41, 42, 0x55}));
  EXPECT_EQ(std::vector<int>({m.JBnominal, m.JBmax, m.JBabsMax}), std::vector<int>({40, 120, 240}));
  EXPECT_EQ(parser.Iterate(), kRtcpNotValidCode);
  EXPECT_EQ(parser.LengthLeft(), 0);

  // APP data and the RPSI bit string as sent.
  Bytes app;
  app.Begin(29, 204).U32(0x99).Str("quor").U32(0x01020304).U32(0x05060708).End();
  app.Begin(3, 206).U32(1).U32(2).U8(8).U8(96).U32(0x81828384).U32(0x05060708).U16(0).End();
  bytes = app.v;
  RTCPParser second(bytes.data(), bytes.size(), true, false);
  ASSERT_EQ(second.Begin(), kRtcpAppCode);
  ASSERT_EQ(second.Iterate(), kRtcpAppItemCode);
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(second.Packet().APPItem.Data, data, 8), 0);
  EXPECT_EQ(second.Packet().APPItem.Name, kRtcpAppNameQuor);
  ASSERT_EQ(second.Iterate(), kRtcpPsfbRpsiCode);
  ASSERT_EQ(second.Iterate(), kRtcpPsfbRpsiCode);
  const uint8_t bits[10] = {0x81, 0x82, 0x83, 0x84, 0x05, 0x06, 0x07, 0x08, 0, 0};
  EXPECT_EQ(std::memcmp(second.Packet().RPSI.NativeBitString, bits, 10), 0);
}

// A CNAME of printable characters up to '{' without '%' and '\\' is kept;
// any other byte, wherever it stands in the name (within its first eight
// characters, a later eight or the last few), refuses the chunk.
TEST(RtcpFmtParserTest, CnameCharactersCheckedAtEveryPlace) {
  const std::string allowed_edges = " {$&[]z0";
  for (size_t length : {1u, 7u, 8u, 9u, 16u, 17u, 20u, 255u}) {
    std::string name(length, 'a');
    for (size_t i = 0; i < length; ++i) name[i] = allowed_edges[i % allowed_edges.size()];
    Bytes ok;
    ok.SdesCname(kA, name).Append(Bye(2));
    EXPECT_EQ(Walk(ok.v, false), (Lines{"SDES", "CNAME 11111111 " + name, "BYE 2", "end"})) << length;
  }
  for (const int refused : {0x00, 0x1F, 0x7C, 0x7F, 0x80, 0xFF, int{'%'}, int{'\\'}}) {
    for (size_t at : {0u, 3u, 7u, 8u, 12u, 15u, 16u, 18u, 19u}) {
      std::string name(20, 'b');
      name[at] = static_cast<char>(refused);
      Bytes b;
      b.SdesCname(kA, name).Append(Bye(2));
      EXPECT_EQ(Walk(b.v, false), (Lines{"SDES", "BYE 2", "end"})) << "byte " << refused << " at " << at;
    }
  }
}

TEST(RtcpFmtParserTest, PacketIteratorWalksHeaders) {
  Bytes b = Rr(1);
  b.Append(Bye(2)).Begin(1, 206).U32(1).U32(2).End();
  RTCPPacketIterator it(b.v.data(), b.v.size());
  EXPECT_EQ(it.Current(), nullptr);
  std::vector<int> types;
  for (RTCPCommonHeader* h = it.Begin(); h != nullptr; h = it.Iterate()) {
    types.push_back(h->PT);
    EXPECT_EQ(it.Current(), h);
  }
  EXPECT_EQ(types, std::vector<int>({201, 203, 206}));
  EXPECT_EQ(it.Current(), nullptr);

  // A packet running past the end stops the walk.
  b.Begin(1, 203).U32(3).Length(9);
  RTCPPacketIterator cut(b.v.data(), b.v.size());
  int count = 0;
  for (RTCPCommonHeader* h = cut.Begin(); h != nullptr; h = cut.Iterate()) ++count;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(cut.Current(), nullptr);
}

TEST(RtcpFmtParserTest, CommonHeader) {
  const uint8_t bytes[] = {0xA5, 206, 0x00, 0x02};
  RTCPCommonHeader h;
  ASSERT_TRUE(RTCPParseCommonHeader(bytes, bytes + 4, h));
  EXPECT_EQ(h.V, 2);
  EXPECT_TRUE(h.PR);
  EXPECT_EQ(h.IC, 5);
  EXPECT_EQ(h.PT, 206);
  EXPECT_EQ(h.LengthInOctets, 12);
  EXPECT_FALSE(RTCPParseCommonHeader(bytes, bytes + 3, h));
  EXPECT_STREQ(RTCPPacketTypeName(kRtcpPsfbRembItemCode), "REMBItem");
  EXPECT_STREQ(RTCPPacketTypeName(static_cast<RTCPPacketType>(99)), "unknown");
}

TEST(RtcpFmtParserTest, ExponentAndMantissa) {
  const struct {
    uint32_t bitrate;
    uint32_t max_mantissa;
    uint8_t exponent;
    uint32_t mantissa;
  } cases[] = {
      {1000000, 262143, 2, 250000}, {262143, 262143, 0, 262143}, {262144, 262143, 1, 131072},
      {0, 262143, 0, 0},           {512000, 131071, 2, 128000},  {0xFFFFFFFFu, 131071, 16, 65535},
  };
  for (const auto& c : cases) {
    uint8_t exponent = 99;
    uint32_t mantissa = 99;
    RtcpBitrateToExpMantissa(c.bitrate, c.max_mantissa, &exponent, &mantissa);
    EXPECT_EQ(exponent, c.exponent) << c.bitrate;
    EXPECT_EQ(mantissa, c.mantissa) << c.bitrate;
    EXPECT_EQ(RtcpExpMantissaToBitrate(exponent, mantissa), c.bitrate >> exponent << exponent);
  }
  EXPECT_EQ(RtcpExpMantissaToBitrate(32, 1), 0xFFFFFFFFu);
  EXPECT_EQ(RtcpExpMantissaToBitrate(63, 0), 0u);
  EXPECT_EQ(RtcpExpMantissaToBitrate(15, 262143), 0xFFFFFFFFu);
  EXPECT_EQ(kRtcpRembIdentifier, 0x52454D42u);
}

}  // namespace rtcpfmt_parser_test
