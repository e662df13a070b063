// Standard RTCP compounds, hand-made from RFC 3550, 4585, 5104 and 3611
// and the REMB layout, decoded by tshark as a foreign reader: none may
// carry a malformed or error mark, tshark must see the fields we wrote, and
// our parser must walk each one to its end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/rtp_rtcp/source/rtcp_utility.h"
#include "test/rtcpfmt_bytes.h"
#include "test/rtpsend_pcap.h"

namespace rtcpfmt_wire_test {

using rtcpfmt_bytes::Bytes;

// Builds a table of compounds byte by byte and gives each one to two readers. Every compound is
// walked twice by our parser, with the walk's flag on and off, and added to one capture; a single
// tshark run then decodes the whole capture. Frames and compounds are matched by index, so both
// must keep the same order. The port has to be the same in the capture and in the decode rule,
// which is what makes tshark read the payload as RTCP.
constexpr uint16_t kRtcpPort = 5005;

struct Compound {
  const char* name;
  Bytes bytes;
  size_t items;                    // items our parser reports, "end" not counted
  std::vector<std::string> shown;  // texts tshark's -V output must hold
};

// Leaves the packet open: the caller appends as many report blocks as it announced in blocks and
// then calls End().
Bytes& Sr(Bytes& b, uint8_t blocks) {
  return b.Begin(blocks, 200).U32(0x11111111).U32(0xE1234567).U32(0x80000000).U32(90000).U32(100).U32(12000);
}

std::vector<Compound> Compounds() {
  std::vector<Compound> out;
  {
    Bytes b;
    Sr(b, 1).ReportBlock(0x22222222, 26, 300, 70000, 50, 0xABCD1234, 65536).End();
    b.SdesCname(0x11111111, "alice@example.org");
    b.Begin(1, 203).U32(0x11111111).End();
    out.push_back({"sr_sdes_bye", b, 5, {"Sender SSRC: 0x11111111", "alice@example.org", "Goodbye"}});
  }
  {
    Bytes b;
    b.Begin(1, 201).U32(0x11111111).ReportBlock(0x22222222, 0, 0, 1000, 3, 0, 0).End();
    b.SdesCname(0x11111111, "bob");
    b.Begin(1, 205).U32(0x11111111).U32(0x22222222).U16(1000).U16(0x0005).U16(1020).U16(0).End();
    // The three bytes 0B D0 90 hold a 6-bit exponent of 2 and an 18-bit mantissa of 0x3D090 =
    // 250000, so the rate is 250000 x 4 = 1000000 bit/s, the text looked for below.
    b.Begin(15, 206).U32(0x11111111).U32(0).Str("REMB").U8(1).U8(0x0B).U8(0xD0).U8(0x90).U32(0x22222222).End();
    out.push_back({"rr_sdes_nack_remb", b, 10, {"Generic negative acknowledgement", "REMB", "1000000"}});
  }
  {
    Bytes b;
    b.Begin(0, 201).U32(0x11111111).End();
    b.SdesCname(0x11111111, "carol");
    // TMMBR 512 kbit/s with overhead 40; TMMBN with the same tuple.
    b.Begin(3, 205).U32(0x11111111).U32(0).U32(0x22222222).U8(0x0B).U8(0xE8).U8(0x00).U8(40).End();
    // 0B E8 00 28 splits into a 6-bit exponent of 2, a 17-bit mantissa of 128000 and a 9-bit
    // overhead of 40. 128000 x 4 gives the 512 kbit/s, and tshark prints the unmultiplied form.
    b.Begin(4, 205).U32(0x11111111).U32(0).U32(0x22222222).U8(0x0B).U8(0xE8).U8(0x00).U8(40).End();
    out.push_back({"rr_sdes_tmmbr_tmmbn", b, 7, {"Temporary Maximum Media Stream Bit Rate", "128000*2^2"}});
  }
  {
    Bytes b;
    b.Begin(0, 201).U32(0x11111111).End();
    b.SdesCname(0x11111111, "dave");
    b.Begin(1, 206).U32(0x11111111).U32(0x22222222).End();
    b.Begin(4, 206).U32(0x11111111).U32(0).U32(0x22222222).U8(3).Zero(3).End();
    b.Begin(2, 206).U32(0x11111111).U32(0x22222222).U32(8191u << 6 | 5).End();
    // The leading 8 counts padding bits: one byte of bit string (0x01) and one zero byte complete
    // the word. Our parser reports an RPSI as two items, which the total of 10 includes.
    b.Begin(3, 206).U32(0x11111111).U32(0x22222222).U8(8).U8(100).U8(0x01).U8(0).End();
    out.push_back({"rr_sdes_pli_fir_sli_rpsi", b, 10, {"Picture Loss Indication", "Full Intra Request"}});
  }
  {
    Bytes b;
    b.Begin(0, 201).U32(0x11111111).End();
    b.SdesCname(0x11111111, "erin");
    // The block length of 8 words covers the SSRC and the 28 metric bytes written by the next two
    // statements. The packet stays open until the End() there.
    b.Begin(0, 207).U32(0x11111111).U8(7).U8(0).U16(8).U32(0x22222222);
    b.U8(5).U8(6).U8(7).U8(8).U16(100).U16(200).U16(300).U16(400);
    b.U8(0xA0).U8(0xA1).U8(127).U8(16).U8(90).U8(91).U8(41).U8(42).U8(0x55).U8(0).U16(40).U16(120).U16(240).End();
    b.Begin(5, 204).U32(0x11111111).Str("test").U32(0x01020304).U32(0x05060708).End();
    out.push_back({"rr_sdes_xr_app", b, 6, {"VoIP Metrics", "Application specific"}});
  }
  {
    Bytes b;
    b.Begin(0, 201).U32(0x11111111).End();
    b.Begin(5, 205).U32(0x11111111).U32(0x22222222).End();
    out.push_back({"rr_sr_request", b, 2, {"Generic RTP Feedback"}});
  }
  return out;
}

TEST(RtcpFmtWireTest, TsharkDecodesStandardCompounds) {
  std::vector<Compound> compounds = Compounds();
  rtpsend_pcap::PcapWriter pcap;
  for (Compound& c : compounds) {
    pcap.Add(c.bytes.v.data(), c.bytes.v.size(), kRtcpPort);
    std::vector<uint8_t> copy = c.bytes.v;
    const std::vector<std::string> items = rtcpfmt_bytes::Walk(copy, true);
    // The walk adds a closing "end" entry to its list, hence the one extra.
    EXPECT_EQ(items.size(), c.items + 1) << c.name << ": " << ::testing::PrintToString(items);
    std::vector<uint8_t> own = c.bytes.v;
    EXPECT_EQ(rtcpfmt_bytes::Walk(own, false), items) << c.name;
  }
  const rtpsend_pcap::TsharkRun run =
      rtpsend_pcap::RunTshark(pcap, {"-d", "udp.port==" + std::to_string(kRtcpPort) + ",rtcp"});
  ASSERT_EQ(run.spawn_error, 0) << "tshark did not start";
  ASSERT_TRUE(run.ok()) << run.stderr_text;
  const std::vector<std::string> frames = run.Packets();
  // Must stop the test on a mismatch, because the loop below indexes compounds with the frame
  // number.
  ASSERT_EQ(frames.size(), compounds.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::string& text = frames[i];
    EXPECT_EQ(text.find("Malformed"), std::string::npos) << compounds[i].name << "\n" << text;
    EXPECT_EQ(text.find("Severity level: Error"), std::string::npos) << compounds[i].name << "\n" << text;
    EXPECT_EQ(text.find("[Expert Info (Error"), std::string::npos) << compounds[i].name << "\n" << text;
    EXPECT_EQ(text.find("Warning"), std::string::npos) << compounds[i].name << "\n" << text;
    for (const std::string& shown : compounds[i].shown)
      EXPECT_NE(text.find(shown), std::string::npos) << compounds[i].name << ": no \"" << shown << "\"\n" << text;
  }
}

}  // namespace rtcpfmt_wire_test
