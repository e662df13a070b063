// The RTCP sender's packets: every send flag built by the sender and read
// back by the compound-packet parser (one table), block layouts checked
// byte for byte against examples written from RFC 3550, 4585, 5104 and the
// system's own RSQ form, and the limits of the 1300-byte buffer.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/trace_event.h"
#include "modules/rtp_rtcp/source/rtcp_receiver_help.h"
#include "modules/rtp_rtcp/source/rtcp_sender.h"
#include "modules/rtp_rtcp/source/rtcp_utility.h"
#include "rtcpsnd_test_util.h"
#include "rtpbase_trace_capture.h"

namespace rtcpsnd_build_test {

using namespace webrtc;
using namespace webrtc::RTCPUtility;
using rtcpsnd_util::Block;
using rtcpsnd_util::Blocks;
using rtcpsnd_util::Bytes;
using rtcpsnd_util::kOwnSsrc;
using rtcpsnd_util::kRemoteSsrc;
using rtcpsnd_util::SenderRig;
using rtcpsnd_util::U16;
using rtcpsnd_util::U32;

// Checks the RTCP sender at three levels. The table tests send through SendRTCP, catch the
// datagrams in the rig's transport and parse them back; the layout tests call single Build methods
// on a local buffer and compare bytes; the compound tests look at which blocks share a packet and
// when nothing is sent. SenderRig joins the sender to an owner whose fields supply statistics and
// mode, a transport that records, and a clock. The RTCP method has to be set before SendRTCP,
// which otherwise refuses.
struct Item {
  RTCPPacketType type;
  std::shared_ptr<RTCPPacket> packet;
};

// Works on its own copy of the datagram, which stays alive as long as the parser that points into
// it. In the round-trip tests the mode must match the one the sender used, since it is set on both
// sides from the same row.
std::vector<Item> Walk(Bytes bytes, bool standard_mode) {
  std::vector<Item> items;
  RTCPParser parser(bytes.data(), bytes.size(), true, standard_mode);
  EXPECT_TRUE(parser.IsValid());
  // EXPECT_TRUE records the failure but does not stop, so this return keeps an invalid parser out
  // of the loop.
  if (!parser.IsValid()) return items;
  for (RTCPPacketType t = parser.Begin(); t != kRtcpNotValidCode; t = parser.Iterate()) {
    // The packet is copied into its own object, so an item keeps its values after Iterate() has
    // moved the parser on.
    items.push_back({t, std::make_shared<RTCPPacket>(parser.Packet())});
  }
  // The walk can also end at something the parser does not accept. Zero bytes left shows that it
  // ended because the data was used up.
  EXPECT_EQ(0, parser.LengthLeft());
  return items;
}

std::vector<RTCPPacketType> Types(const std::vector<Item>& items) {
  std::vector<RTCPPacketType> t;
  for (const Item& i : items) t.push_back(i.type);
  return t;
}

std::string Names(const std::vector<RTCPPacketType>& types) {
  std::string s;
  for (RTCPPacketType t : types) s += std::string(RTCPPacketTypeName(t)) + " ";
  return s;
}

// The reference points into an object held by items, so it is valid only as long as that vector
// lives. When the type is missing, the test fails but gets a zeroed static packet, so the row's
// remaining checks can run without a null pointer.
const RTCPPacket& First(const std::vector<Item>& items, RTCPPacketType type) {
  for (const Item& i : items) {
    if (i.type == type) return *i.packet;
  }
  static const RTCPPacket none{};
  ADD_FAILURE() << "no " << RTCPPacketTypeName(type);
  return none;
}

// ---- build -> parse, one row per send flag ----

struct RoundTrip {
  const char* name;
  std::function<void(SenderRig&)> setup;
  uint32_t flags;
  // An empty list goes to SendRTCP as a null pointer with count 0.
  std::vector<uint16_t> nacks;
  uint64_t picture_id;
  // Applied to the owner before the send and to the parser after it. It decides whether a NACK
  // goes out as the generic form alone or with the system's own form in front.
  bool standard_mode;
  std::vector<RTCPPacketType> expected;
  std::function<void(const std::vector<Item>&)> check;
  // A row with more than one datagram has the items of all of them joined in sending order in
  // expected.
  int packets = 1;  // datagrams sent
};

void Sending(SenderRig& rig) {
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  rig.sender.SetSendingStatus(true);
}
// Sending status is left untouched, so the compound packets of these rows open with a receiver
// report where Sending() gives a sender report.
void Receiving(SenderRig& rig) { rig.sender.SetRTCPStatus(kRtcpMethodCompound); }

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of RoundTrip. Without it the raw bytes of the struct would be printed.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, ParsesBackWhatWasBuilt) {
  const RoundTrip& c = GetParam();
  // Declared before the rig, so that messages traced while the sender is constructed and set up
  // are captured too and count in the error check at the end.
  rtpbase_trace::TraceCapture trace;
  SenderRig rig;
  rig.owner.standard_mode = c.standard_mode;
  c.setup(rig);
  ASSERT_EQ(0, rig.sender.SendRTCP(c.flags, static_cast<int32_t>(c.nacks.size()),
                                   c.nacks.empty() ? nullptr : c.nacks.data(), false, c.picture_id));
  ASSERT_EQ(static_cast<size_t>(c.packets), rig.transport.packets.size());
  std::vector<Item> all;
  for (const Bytes& p : rig.transport.packets) {
    EXPECT_EQ(0u, p.size() % 4);
    EXPECT_EQ(rtcpsnd_util::kTraceId, rig.transport.channels[0]);
    std::vector<Item> items = Walk(p, c.standard_mode);
    all.insert(all.end(), items.begin(), items.end());
  }
  EXPECT_EQ(c.expected, Types(all)) << "parsed: " << Names(Types(all));
  if (c.check) c.check(all);
  EXPECT_EQ(0, trace.Count("", kTraceError)) << trace.All();
}

// A static inside a function is built on first use. The instantiation below asks for the table
// while GoogleTest registers its tests, and this way it does not depend on the order in which
// globals are initialized.
const std::vector<RoundTrip>& Cases() {
  static const std::vector<RoundTrip> cases = {
      {"ReportWhileSending",
       [](SenderRig& rig) {
         Sending(rig);
         rig.sender.SetCNAME("alice@example.org");
         // This switch makes the sender add its own report block. Without it the report carries
         // none, as the next row shows.
         rig.owner.has_statistics = true;
         rig.owner.fraction_lost_value = 64;
         rig.owner.cum_lost_value = 0x123456;
         rig.owner.ext_max_value = 0x00010010;
         rig.owner.jitter_value = 33;
         rig.owner.packets_sent = 500;
         rig.owner.bytes_sent = 600000;
       },
       kSendReport,
       {},
       0,
       false,
       {kRtcpSrCode, kRtcpReportBlockItemCode, kRtcpSdesCode, kRtcpSdesChunkCode},
       [](const std::vector<Item>& items) {
         const RTCPPacket& sr = First(items, kRtcpSrCode);
         EXPECT_EQ(kOwnSsrc, sr.SR.SenderSSRC);
         EXPECT_EQ(1, sr.SR.NumberOfReportBlocks);
         EXPECT_EQ(500u, sr.SR.SenderPacketCount);
         EXPECT_EQ(600000u, sr.SR.SenderOctetCount);
         const RTCPPacket& rb = First(items, kRtcpReportBlockItemCode);
         EXPECT_EQ(kRemoteSsrc, rb.ReportBlockItem.SSRC);
         EXPECT_EQ(64, rb.ReportBlockItem.FractionLost);
         EXPECT_EQ(0x123456u, rb.ReportBlockItem.CumulativeNumOfPacketsLost);
         EXPECT_EQ(0x00010010u, rb.ReportBlockItem.ExtendedHighestSequenceNumber);
         EXPECT_EQ(33u, rb.ReportBlockItem.Jitter);
         // The owner knows of no sender report from the remote, so both the last-SR stamp and its
         // delay are zero.
         EXPECT_EQ(0u, rb.ReportBlockItem.LastSR);
         EXPECT_EQ(0u, rb.ReportBlockItem.DelayLastSR);
         const RTCPPacket& sdes = First(items, kRtcpSdesChunkCode);
         EXPECT_EQ(kOwnSsrc, sdes.CName.SenderSSRC);
         EXPECT_STREQ("alice@example.org", sdes.CName.CName);
       }},
      {"ExplicitSrWithoutStatistics", Sending, kSendSr, {}, 0, false,
       {kRtcpSrCode, kRtcpSdesCode, kRtcpSdesChunkCode},
       [](const std::vector<Item>& items) {
         EXPECT_EQ(0, First(items, kRtcpSrCode).SR.NumberOfReportBlocks);
         // The sender report brings an SDES even with no CNAME set. The receiver report rows set
         // none either, and their expected lists hold no SDES.
         EXPECT_STREQ("", First(items, kRtcpSdesChunkCode).CName.CName);  // an empty CNAME goes out
       }},
      {"ReceiverReportWithLastSr",
       [](SenderRig& rig) {
         Receiving(rig);
         rig.owner.has_statistics = true;
         rig.owner.has_remote_sr = true;
         rig.owner.remote_sr_secs = 0x00ABCDEF;
         rig.owner.remote_sr_frac = 0x80000000;
       },
       kSendRr, {}, 0, false, {kRtcpRrCode, kRtcpReportBlockItemCode},
       [](const std::vector<Item>& items) {
         EXPECT_EQ(kOwnSsrc, First(items, kRtcpRrCode).RR.SenderSSRC);
         // LastSR is the middle 32 bits of the 64-bit NTP time: the low half of the seconds,
         // 0xCDEF, followed by the high half of the fraction, 0x8000.
         EXPECT_EQ(0xCDEF8000u, First(items, kRtcpReportBlockItemCode).ReportBlockItem.LastSR);
       }},
      {"Bye", Receiving, kSendBye, {}, 0, false, {kRtcpRrCode, kRtcpByeCode},
       [](const std::vector<Item>& items) { EXPECT_EQ(kOwnSsrc, First(items, kRtcpByeCode).BYE.SenderSSRC); }},
      {"Pli", Receiving, kSendPli, {}, 0, false, {kRtcpRrCode, kRtcpPsfbPliCode},
       [](const std::vector<Item>& items) {
         EXPECT_EQ(kOwnSsrc, First(items, kRtcpPsfbPliCode).PLI.SenderSSRC);
         EXPECT_EQ(kRemoteSsrc, First(items, kRtcpPsfbPliCode).PLI.MediaSSRC);
       }},
      {"Fir", Receiving, kSendFir, {}, 0, false, {kRtcpRrCode, kRtcpPsfbFirCode, kRtcpPsfbFirItemCode},
       [](const std::vector<Item>& items) {
         EXPECT_EQ(kRemoteSsrc, First(items, kRtcpPsfbFirItemCode).FIRItem.SSRC);
         // The first FIR of a new sender has number 1, not 0.
         EXPECT_EQ(1, First(items, kRtcpPsfbFirItemCode).FIRItem.CommandSequenceNumber);
       }},
      {"Sli", Receiving, kSendSli, {}, 0x1C5, false, {kRtcpRrCode, kRtcpPsfbSliCode, kRtcpPsfbSliItemCode},
       [](const std::vector<Item>& items) {
         const RTCPPacket& sli = First(items, kRtcpPsfbSliItemCode);
         EXPECT_EQ(0, sli.SLIItem.FirstMB);
         EXPECT_EQ(8191, sli.SLIItem.NumberOfMB);
         // The field is 6 bits wide: 0x1C5 & 0x3F = 0x05.
         EXPECT_EQ(0x05, sli.SLIItem.PictureId);
       }},
      {"Rpsi", [](SenderRig& rig) { Receiving(rig); rig.owner.payload_type = 100; }, kSendRpsi, {}, 128, false,
       {kRtcpRrCode, kRtcpPsfbRpsiCode, kRtcpPsfbRpsiCode},  // the packet, then its bit string
       [](const std::vector<Item>& items) {
         // The parser yields the same type twice, first for the packet and then for the bit
         // string. First() would return the former, so the string is read from the last item.
         const RTCPPacket& rpsi = *items.back().packet;
         EXPECT_EQ(100, rpsi.RPSI.PayloadType);
         EXPECT_EQ(16, rpsi.RPSI.NumberOfValidBits);
         // The picture id goes out in groups of 7 bits, highest first, with the top bit set on
         // every byte but the last. 128 = 1 x 128 + 0 gives 0x81, 0x00, which is 16 valid bits.
         EXPECT_EQ(0x81, rpsi.RPSI.NativeBitString[0]);
         EXPECT_EQ(0x00, rpsi.RPSI.NativeBitString[1]);
       }},
      {"Remb",
       [](SenderRig& rig) {
         Receiving(rig);
         const uint32_t ssrcs[2] = {kRemoteSsrc, 0xA0A0A0A0};
         rig.sender.SetREMBStatus(true);
         rig.sender.SetREMBData(1000000, 2, ssrcs);
       },
       kSendReport, {}, 0, false, {kRtcpRrCode, kRtcpPsfbAppCode, kRtcpPsfbRembCode, kRtcpPsfbRembItemCode},
       [](const std::vector<Item>& items) {
         const RTCPPacket& remb = First(items, kRtcpPsfbRembItemCode);
         EXPECT_EQ(1000000u, remb.REMBItem.BitRate);
         // Stops this check before SSRCs[1] is read from a list that may be shorter.
         ASSERT_EQ(2, remb.REMBItem.NumberOfSSRCs);
         EXPECT_EQ(0xA0A0A0A0u, remb.REMBItem.SSRCs[1]);
       }},
      {"Tmmbr",
       [](SenderRig& rig) {
         Sending(rig);
         rig.sender.SetTMMBRStatus(true);
         rig.sender.SetTmmbrBitrate(300999);
       },
       kSendReport, {}, 0, false,
       {kRtcpSrCode, kRtcpSdesCode, kRtcpSdesChunkCode, kRtcpTmmbrCode, kRtcpTmmbrItemCode},
       [](const std::vector<Item>& items) {
         const RTCPPacket& t = First(items, kRtcpTmmbrItemCode);
         EXPECT_EQ(kRemoteSsrc, t.TMMBRItem.SSRC);
         // 300999 bit/s is read back as 300 kbit/s: the part below one kilobit is lost, not
         // rounded up to 301.
         EXPECT_EQ(300u, t.TMMBRItem.MaxTotalMediaBitRate);
         EXPECT_EQ(0u, t.TMMBRItem.MeasuredOverhead);
       }},
      {"Tmmbn",
       [](SenderRig& rig) {
         Receiving(rig);
         // This set is local and gone by the time SendRTCP runs; the values checked below must
         // have been taken over inside SetTMMBN.
         TmmbrSet set;
         set.AllocateAndClear(3);
         set.AddEntry(500, 40, 0x01010101);
         set.AddEntry(0, 0, 0x02020202);  // an empty entry is not announced
         set.AddEntry(800, 20, 0x03030303);
         ASSERT_EQ(0, rig.sender.SetTMMBN(&set, 0));
       },
       kSendReport, {}, 0, false, {kRtcpRrCode, kRtcpTmmbnCode, kRtcpTmmbnItemCode, kRtcpTmmbnItemCode},
       [](const std::vector<Item>& items) {
         const RTCPPacket& t = First(items, kRtcpTmmbnItemCode);
         EXPECT_EQ(0x01010101u, t.TMMBNItem.SSRC);
         EXPECT_EQ(500u, t.TMMBNItem.MaxTotalMediaBitRate);
         EXPECT_EQ(40u, t.TMMBNItem.MeasuredOverhead);
         // The last item is the third entry. With exactly two TMMBN items expected, this shows
         // that the empty middle entry was skipped and did not end the list.
         EXPECT_EQ(0x03030303u, items.back().packet->TMMBNItem.SSRC);
       }},
      {"XrVoipMetrics",
       [](SenderRig& rig) {
         Receiving(rig);
         VoipMetricRecord m;
         m.lossRate = 1;
         // The two bytes differ, so a swapped byte order on either side would be noticed. The same
         // holds for JBabsMax.
         m.burstDuration = 0x0203;
         m.MOSCQ = 44;
         m.RXconfig = 0x55;
         m.JBabsMax = 0x0607;
         ASSERT_EQ(0, rig.sender.SetRTCPVoIPMetrics(&m));
       },
       kSendReport, {}, 0, false, {kRtcpRrCode, kRtcpXrVoipMetricCode},
       [](const std::vector<Item>& items) {
         const RTCPPacketXRVOIPMetricItem& x = First(items, kRtcpXrVoipMetricCode).XRVOIPMetricItem;
         EXPECT_EQ(kRemoteSsrc, x.SSRC);
         EXPECT_EQ(1, x.lossRate);
         EXPECT_EQ(0x0203, x.burstDuration);
         EXPECT_EQ(44, x.MOSCQ);
         EXPECT_EQ(0x55, x.RXconfig);
         EXPECT_EQ(0x0607, x.JBabsMax);
       }},
      {"AppEpid",
       [](SenderRig& rig) {
         Receiving(rig);
         const uint8_t data[8] = {0, 0, 0, 0, 0, 0, 0x12, 0x34};
         // 31 is the largest subtype, since the field has 5 bits.
         ASSERT_EQ(0, rig.sender.SetApplicationSpecificData(31, 0x65706964, data, 8));  // "epid"
       },
       kSendReport, {}, 0, false, {kRtcpRrCode, kRtcpAppCode, kRtcpAppItemCode},
       [](const std::vector<Item>& items) {
         const RTCPPacket& app = First(items, kRtcpAppItemCode);
         EXPECT_EQ(31, app.APPItem.SubType);
         EXPECT_EQ(0x65706964u, app.APPItem.Name);
         ASSERT_EQ(8, app.APPItem.Size);
         EXPECT_EQ(0x34, app.APPItem.Data[7]);
       }},
      {"ExtendedJitter",
       [](SenderRig& rig) {
         Receiving(rig);
         rig.sender.SetIJStatus(true);
         // The jitter item follows a report block, so statistics are needed here even though the
         // row is about jitter alone.
         rig.owner.has_statistics = true;
         rig.owner.jitter_tto_value = 4321;
       },
       kSendReport, {}, 0, false,
       {kRtcpRrCode, kRtcpReportBlockItemCode, kRtcpExtendedIjCode, kRtcpExtendedIjItemCode},
       [](const std::vector<Item>& items) {
         EXPECT_EQ(4321u, First(items, kRtcpExtendedIjItemCode).ExtendedJitterReportItem.Jitter);
       }},
      {"NackStandardMode", Receiving, kSendNack, {100, 101, 103, 120}, 0, true,
       {kRtcpNackCode, kRtcpNackItemCode, kRtcpNackItemCode},
       [](const std::vector<Item>& items) {
         EXPECT_EQ(kRemoteSsrc, items[0].packet->NACK.MediaSSRC);
         EXPECT_FALSE(items[0].packet->NACK.FromRSQ);
         EXPECT_EQ(100, items[1].packet->NACKItem.PacketID);
         // Bit n of the mask stands for PacketID + n + 1: 101 sets bit 0 and 103 sets bit 2, which
         // gives 0x0005. 120 is 20 past 100, beyond the 16 bits, and opens a second item.
         EXPECT_EQ(0x0005, items[1].packet->NACKItem.BitMask);
         EXPECT_EQ(120, items[2].packet->NACKItem.PacketID);
         EXPECT_EQ(0, items[2].packet->NACKItem.BitMask);
       }},
      {"NackOwnForm", Receiving, kSendNack, {100, 101, 103, 120}, 0, false,
       {kRtcpSdesCode, kRtcpNackCode, kRtcpNackItemCode, kRtcpNackItemCode, kRtcpNackCode, kRtcpNackItemCode,
        kRtcpNackItemCode},
       [](const std::vector<Item>& items) {
         // Without standard mode the same losses are announced twice in one datagram: first inside
         // an SDES packet, marked FromRSQ, then as the generic NACK. The parser turns both into
         // the same kind of item, so only the flag tells them apart.
         EXPECT_TRUE(items[1].packet->NACK.FromRSQ);
         EXPECT_EQ(kOwnSsrc, items[1].packet->NACK.SenderSSRC);
         EXPECT_EQ(100, items[2].packet->NACKItem.PacketID);
         EXPECT_EQ(0x0005, items[2].packet->NACKItem.BitMask);
         EXPECT_EQ(120, items[3].packet->NACKItem.PacketID);
         EXPECT_FALSE(items[4].packet->NACK.FromRSQ);  // then the generic NACK again
         EXPECT_EQ(100, items[5].packet->NACKItem.PacketID);
       }},
      {"RsqAlone", Receiving, kSendRsq, {10, 11, 40, 105, 106}, 0, false,
       {kRtcpSdesCode, kRtcpNackCode, kRtcpNackItemCode, kRtcpNackItemCode, kRtcpNackItemCode,
        kRtcpSdesCode, kRtcpNackCode, kRtcpNackItemCode},
       [](const std::vector<Item>& items) {
         // One request spans 96 numbers from its first one, here 10 to 105. 105 just fits and 106
         // needs a second request, which travels in a datagram of its own; its items start at
         // index 5.
         EXPECT_EQ(10, items[2].packet->NACKItem.PacketID);
         EXPECT_EQ(0x0001, items[2].packet->NACKItem.BitMask);
         EXPECT_EQ(40, items[3].packet->NACKItem.PacketID);
         EXPECT_EQ(105, items[4].packet->NACKItem.PacketID);
         EXPECT_EQ(106, items[7].packet->NACKItem.PacketID);
       },
       2},
  };
  return cases;
}

// The row name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(EveryFlag, RoundTripTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// ---- byte layouts ----

Bytes Build(SenderRig& rig, const std::function<int32_t(uint8_t*, int&)>& builder, int32_t expect = 0) {
  uint8_t buffer[IP_PACKET_SIZE] = {};
  int pos = 0;
  EXPECT_EQ(expect, builder(buffer, pos));
  // Only the bytes up to pos are returned. A builder that declines leaves pos at 0, so the result
  // is empty, which the TMMBR tests rely on.
  return Bytes(buffer, buffer + pos);
}

// Writes each word highest byte first, the network order, so the expected packets can be read as
// the word diagrams of the RFCs.
Bytes Hex(std::initializer_list<uint32_t> words) {
  Bytes b;
  for (uint32_t w : words) {
    b.push_back(static_cast<uint8_t>(w >> 24));
    b.push_back(static_cast<uint8_t>(w >> 16));
    b.push_back(static_cast<uint8_t>(w >> 8));
    b.push_back(static_cast<uint8_t>(w));
  }
  return b;
}

TEST(RtcpSenderLayout, FeedbackMessagesMatchTheRfcLayouts) {
  // The length in a first word is the number of 32-bit words minus one: the PLI has three words
  // and carries 2.
  SenderRig rig;
  // RFC 4585 6.3.1 PLI: FMT 1, PT 206, length 2, sender, media source.
  EXPECT_EQ(Hex({0x81CE0002, kOwnSsrc, kRemoteSsrc}), Build(rig, [&](uint8_t* b, int& p) {
              return rig.sender.BuildPLI(b, p);
            }));
  // RFC 5104 4.3.1 FIR: media source 0, FCI = target SSRC, seq nr, 3 reserved.
  EXPECT_EQ(Hex({0x84CE0004, kOwnSsrc, 0, kRemoteSsrc, 0x01000000}),
            Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildFIR(b, p, false); }));
  // RFC 4585 6.3.2 SLI: first 0, number 8191, picture id 6 bits.
  EXPECT_EQ(Hex({0x82CE0003, kOwnSsrc, kRemoteSsrc, (8191u << 6) | 0x3F}),
            Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildSLI(b, p, 0xFF); }));
  // RFC 4585 6.3.3 RPSI: 127 is one group with one padding byte.
  EXPECT_EQ(Hex({0x83CE0003, kOwnSsrc, kRemoteSsrc, 0x08607F00}),
            Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildRPSI(b, p, 127, 96); }));
  // 128 takes two groups, 0x81 and 0x00. With the padding count and the payload type they fill the
  // word, so the count is 0. The 2^21 case further down uses six bytes, and its 0x10 stands for
  // the 16 bits that complete the second word.
  EXPECT_EQ(Hex({0x83CE0003, kOwnSsrc, kRemoteSsrc, 0x00608100}),
            Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildRPSI(b, p, 128, 96); }));
  // RFC 5450 IJ: RC 1, PT 195, length 1, one jitter value.
  EXPECT_EQ(Hex({0x81C30001, 77}), Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildIJ(b, p, 77, 1); }));
  // 2^21: four groups, length 4.
  EXPECT_EQ(Hex({0x83CE0004, kOwnSsrc, kRemoteSsrc, 0x10608180, 0x80000000}),
            Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildRPSI(b, p, 1u << 21, 96); }));
}

TEST(RtcpSenderLayout, FirRepeatKeepsItsSequenceNumber) {
  SenderRig rig;
  // Byte 16 is where the sequence number sits: a 4-byte header, the sender, the zero media source
  // and the target SSRC come before it.
  auto seq = [&](bool repeat) {
    Bytes b = Build(rig, [&](uint8_t* buf, int& p) { return rig.sender.BuildFIR(buf, p, repeat); });
    return b[16];
  };
  for (int i = 0; i < 7; ++i) seq(false);
  // A repeat sends the last number again so that the receiver can tell it from a new request. Only
  // a non-repeat advances the counter, from 7 to 8 below.
  EXPECT_EQ(7, seq(true));
  EXPECT_EQ(7, seq(true));
  EXPECT_EQ(8, seq(false));
}

TEST(RtcpSenderLayout, RembAndTmmbrBitrates) {
  SenderRig rig;
  const uint32_t ssrc = 0xCAFEBABE;
  rig.sender.SetREMBData(1000000, 1, &ssrc);
  // exponent 2, mantissa 250000 = 0x3D090
  EXPECT_EQ(Hex({0x8FCE0005, kOwnSsrc, 0, 0x52454D42, 0x010BD090, ssrc}),
            Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildREMB(b, p); }));
  // 262143 = 2^18 - 1 is the largest rate that fits the 18-bit mantissa with exponent 0. With a
  // count of 0 the list pointer may be null.
  rig.sender.SetREMBData(262143, 0, nullptr);
  EXPECT_EQ(Hex({0x8FCE0004, kOwnSsrc, 0, 0x52454D42, 0x0003FFFF}),
            Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildREMB(b, p); }));
  // RFC 5104 4.2.1: 300 kbit/s = exponent 2, mantissa 75000, overhead 0.
  rig.sender.SetTmmbrBitrate(300000);
  // The TMMBR mantissa has 17 bits, one fewer than in REMB. 300000 and 150000 are above its
  // maximum of 131071, so it is halved twice to 75000; the 9 bits below it hold the overhead.
  EXPECT_EQ(Hex({0x83CD0004, kOwnSsrc, 0, kRemoteSsrc, 0x0A49F000}),
            Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildTMMBR(b, p); }));
}

TEST(RtcpSenderLayout, TmmbrDeclinesWhenTheBoundingSetHoldsItsLimit) {
  SenderRig rig;
  rig.sender.SetTmmbrBitrate(300000);
  // The owner's bounding set already limits the stream to 300 kbit/s. Asking for the same rate
  // again would change nothing, so the builder returns 0 and writes no byte, which is a refusal
  // and not an error.
  rig.owner.bounding = {{300, 0, 0x99}};
  EXPECT_TRUE(Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildTMMBR(b, p); }).empty());
  // A lower request would bound the set: it goes out.
  rig.sender.SetTmmbrBitrate(200000);
  // 20 bytes are five words: header, sender, media source, target SSRC and the packed rate.
  EXPECT_EQ(20u, Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildTMMBR(b, p); }).size());
  // A higher one with the same overhead would not: nothing written.
  rig.sender.SetTmmbrBitrate(900000);
  EXPECT_TRUE(Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildTMMBR(b, p); }).empty());
  // No request at all: nothing.
  rig.owner.bounding.clear();
  rig.sender.SetTmmbrBitrate(0);
  EXPECT_TRUE(Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildTMMBR(b, p); }).empty());
}

TEST(RtcpSenderLayout, SdesChunksEndWithOneToFourZeroBytes) {
  struct Case {
    const char* cname;
    // Counts the SSRC, the item's type and length bytes, the text and the zeros. At least one zero
    // must end the chunk: "ab" already fills 8 bytes and still needs a whole word more, so it
    // takes 12, while "abc" reaches 12 with three zeros.
    size_t chunk;  // own chunk size
  } cases[] = {{"abc", 12}, {"ab", 12}, {"abcd", 12}, {"abcdef", 16}, {"", 8}};
  for (const Case& c : cases) {
    SenderRig rig;
    rig.sender.SetCNAME(c.cname);
    Bytes b = Build(rig, [&](uint8_t* buf, int& p) { return rig.sender.BuildSDEC(buf, p); });
    ASSERT_EQ(4 + c.chunk, b.size()) << c.cname;
    EXPECT_EQ(0x81, b[0]);
    EXPECT_EQ(202, b[1]);
    // Four bytes of packet header come before the chunk: for "abc" (4 + 12) / 4 - 1 = 3.
    EXPECT_EQ((4 + c.chunk) / 4 - 1, U16(b, 2));
    EXPECT_EQ(kOwnSsrc, U32(b, 4));
    EXPECT_EQ(1, b[8]);
    EXPECT_EQ(std::strlen(c.cname), b[9]);
    EXPECT_EQ(0, b.back());
  }
  // "abc": 4 + 2 + 3 + 3 zero bytes.
  SenderRig rig;
  rig.sender.SetCNAME("abc");
  // Added as 0x30, then 0x20, but written in ascending SSRC order after the sender's own chunk.
  // "mixed" is the case that ends with a single zero byte: 4 + 2 + 5 + 1 = 12.
  rig.sender.AddMixedCNAME(0x30, "xy");
  rig.sender.AddMixedCNAME(0x20, "mixed");
  EXPECT_EQ(Hex({0x83CA0009, kOwnSsrc, 0x01036162, 0x63000000, 0x20, 0x01056D69, 0x78656400, 0x30, 0x01027879,
                 0x00000000}),
            Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildSDEC(b, p); }));
}

TEST(RtcpSenderLayout, ByeListsTheCsrcs) {
  SenderRig rig;
  uint32_t csrcs[15];
  for (int i = 0; i < 15; ++i) csrcs[i] = 0x1000 + i;
  ASSERT_EQ(0, rig.sender.SetCSRCs(csrcs, 15));
  Bytes b = Build(rig, [&](uint8_t* buf, int& p) { return rig.sender.BuildBYE(buf, p); });
  // The sender's SSRC and 15 CSRCs are 16 sources, so the size is 4 + 16 x 4 = 68. The last CSRC,
  // 0x1000 + 14, starts at byte 64.
  ASSERT_EQ(68u, b.size());
  EXPECT_EQ(0x90, b[0]);  // 16 sources
  EXPECT_EQ(203, b[1]);
  EXPECT_EQ(16, U16(b, 2));
  EXPECT_EQ(0x100Eu, U32(b, 64));
  // Switching the status off takes the CSRCs out of the BYE, so just the sender's own SSRC is
  // left.
  rig.sender.SetCSRCStatus(false);
  EXPECT_EQ(Hex({0x81CB0001, kOwnSsrc}), Build(rig, [&](uint8_t* buf, int& p) { return rig.sender.BuildBYE(buf, p); }));
}

TEST(RtcpSenderLayout, ReportBlocksInAscendingSsrcOrderAfterTheOwnBlock) {
  SenderRig rig;
  RTCPReportBlock block;
  // Blocks are added out of order, with the SSRC repeated as jitter, so the output shows both the
  // sorting and that the values stay with their key.
  for (uint32_t ssrc : {0x300u, 0x100u, 0x200u}) {
    block.jitter = ssrc;
    ASSERT_EQ(0, rig.sender.AddReportBlock(ssrc, &block));
  }
  RTCPReportBlock own;
  own.fractionLost = 255;
  rtpbase_trace::TraceCapture trace;
  // The last block argument is the sender's own reception report. It goes first whatever its SSRC
  // is and is addressed to the remote SSRC.
  Bytes b = Build(rig, [&](uint8_t* buf, int& p) { return rig.sender.BuildRR(buf, p, 1, 2, &own); });
  ASSERT_EQ(8u + 4 * 24, b.size());
  EXPECT_EQ(0x84, b[0]);
  EXPECT_EQ(201, b[1]);
  EXPECT_EQ(b.size() / 4 - 1, U16(b, 2));
  EXPECT_EQ(kRemoteSsrc, U32(b, 8));
  EXPECT_EQ(255, b[12]);
  // The header and sender take 8 bytes and a block takes 24, so the stored blocks start at 8 + 24
  // = 32, then at 56 and 80.
  EXPECT_EQ(0x100u, U32(b, 32));
  EXPECT_EQ(0x200u, U32(b, 56));
  EXPECT_EQ(0x300u, U32(b, 80));
  EXPECT_EQ(0x300u, U32(b, 80 + 12));  // the stored jitter
  EXPECT_EQ(1, trace.Count("loss(frac=255 fracRaw=100 cum=0)", kTraceStateInfo)) << trace.All();
}

TEST(RtcpSenderLayout, AReportNeverCarriesMoreThan31Blocks) {
  SenderRig rig;
  RTCPReportBlock block;
  // 31 is the most that the 5-bit count field of a report can state.
  for (uint32_t ssrc = 1; ssrc <= 31; ++ssrc) ASSERT_EQ(0, rig.sender.AddReportBlock(ssrc, &block));
  rtpbase_trace::TraceCapture trace;
  EXPECT_EQ(-1, rig.sender.AddReportBlock(1, &block));  // full, even for a stored SSRC
  EXPECT_EQ(-1, rig.sender.AddReportBlock(5, nullptr));
  EXPECT_EQ(2, trace.Count("AddReportBlock invalid argument", kTraceError));
  RTCPReportBlock own;
  // The own block takes one of the 31 places, so 30 stored blocks remain and SSRC 31 is left out.
  // Without an own block, as in the next build, all 31 go out.
  Bytes with_own = Build(rig, [&](uint8_t* buf, int& p) { return rig.sender.BuildRR(buf, p, 1, 2, &own); });
  EXPECT_EQ(0x80 + 31, with_own[0]);
  EXPECT_EQ(8u + 31 * 24, with_own.size());
  EXPECT_EQ(30u, U32(with_own, with_own.size() - 24));  // the highest SSRC stays out
  Bytes without = Build(rig, [&](uint8_t* buf, int& p) { return rig.sender.BuildRR(buf, p, 1, 2, nullptr); });
  EXPECT_EQ(0x80 + 31, without[0]);
  EXPECT_EQ(31u, U32(without, without.size() - 24));
  EXPECT_EQ(0, rig.sender.RemoveReportBlock(31));
  // Removing a block that is no longer stored is reported as a failure.
  EXPECT_EQ(-1, rig.sender.RemoveReportBlock(31));
}

TEST(RtcpSenderLayout, XrVoipMetricsBlock) {
  SenderRig rig;
  // The values count upwards byte by byte from 0x01 to 0x1B, so a field that is swapped, missing
  // or in the wrong byte order changes the expected words. The zero byte after 0x15 is the
  // reserved one.
  VoipMetricRecord m;
  m.lossRate = 1;
  m.discardRate = 2;
  m.burstDensity = 3;
  m.gapDensity = 4;
  m.burstDuration = 0x0506;
  m.gapDuration = 0x0708;
  m.roundTripDelay = 0x090A;
  m.endSystemDelay = 0x0B0C;
  m.signalLevel = 0x0D;
  m.noiseLevel = 0x0E;
  m.RERL = 0x0F;
  m.Gmin = 0x10;
  m.Rfactor = 0x11;
  m.extRfactor = 0x12;
  m.MOSLQ = 0x13;
  m.MOSCQ = 0x14;
  m.RXconfig = 0x15;
  m.JBnominal = 0x1617;
  m.JBmax = 0x1819;
  m.JBabsMax = 0x1A1B;
  rig.sender.SetRTCPVoIPMetrics(&m);
  // RFC 3611 4.7: BT 7, reserved, length 8, SSRC of source, then the metrics.
  EXPECT_EQ(Hex({0x80CF000A, kOwnSsrc, 0x07000008, kRemoteSsrc, 0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10,
                 0x11121314, 0x15001617, 0x18191A1B}),
            Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildVoIPMetric(b, p); }));
}

TEST(RtcpSenderLayout, GenericNackPacking) {
  SenderRig rig;
  rig.owner.standard_mode = true;
  std::string text;
  const std::vector<uint16_t> list = {100, 101, 103, 120};
  EXPECT_EQ(Hex({0x81CD0004, kOwnSsrc, kRemoteSsrc, 0x00640005, 0x00780000}),
            Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildNACK(b, p, 4, list.data(), &text); }));
  EXPECT_EQ("100-101,103,120", text);
  // A duplicate has distance 0 from the field's first number, and the mask starts at distance 1.
  // The second 100 therefore opens a new field, which then takes 101 as bit 0.
  const std::vector<uint16_t> dup = {100, 100, 101};
  EXPECT_EQ(Hex({0x81CD0004, kOwnSsrc, kRemoteSsrc, 0x00640000, 0x00640001}),
            Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildNACK(b, p, 3, dup.data(), &text); }));
  const std::vector<uint16_t> runs = {1, 2, 3, 5, 7, 8};
  Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildNACK(b, p, 6, runs.data(), &text); });
  EXPECT_EQ("1-3,5,7-8", text);
  // 300 consecutive numbers: 18 fields (a PID and 16 BLP bits each).
  std::vector<uint16_t> consecutive(300);
  // The numbers pass 65535 and go on from 0 at i = 36. The count of 18 fields holds only if
  // distances are taken in 16 bits, so that a field can reach across the wrap.
  for (int i = 0; i < 300; ++i) consecutive[i] = static_cast<uint16_t>(65500 + i);
  Bytes whole = Build(rig, [&](uint8_t* b, int& p) { return rig.sender.BuildNACK(b, p, 300, consecutive.data(), nullptr); });
  EXPECT_EQ(12u + 18 * 4, whole.size());
  EXPECT_EQ(0xFFFF, U16(whole, 14));
}

TEST(RtcpSenderLayout, NackListLongerThanOnePacket) {
  SenderRig rig;
  rig.owner.standard_mode = true;
  rtpbase_trace::TraceCapture trace;
  std::vector<uint16_t> spread(300);
  // Numbers 20 apart are beyond the 16 mask bits of each other, so each one needs a field of its
  // own.
  for (int i = 0; i < 300; ++i) spread[i] = static_cast<uint16_t>(i * 20);
  uint8_t buffer[IP_PACKET_SIZE] = {};
  int pos = 40;
  EXPECT_EQ(-2, rig.sender.BuildNACK(buffer, pos, 300, spread.data(), nullptr));
  // Starting at 40 shows that existing content is kept. The list is cut at 253 fields, where the
  // length is 3 + 253 - 1 = 255. Despite the -2, the shortened NACK is in the buffer and pos has
  // moved past it.
  EXPECT_EQ(40 + 12 + 253 * 4, pos);
  EXPECT_EQ(255, buffer[43]);
  EXPECT_EQ(0, buffer[42]);
  EXPECT_EQ(1, trace.Count("Nack list to large for one packet.", kTraceWarning));
  // Numbers two apart share fields: 9 in each.
  std::vector<uint16_t> two(27);
  // A field starting at 0 reaches number 16, which is its last mask bit, so it holds 0, 2, ... 16.
  // 27 numbers fill three fields.
  for (int i = 0; i < 27; ++i) two[i] = static_cast<uint16_t>(i * 2);
  pos = 0;
  EXPECT_EQ(0, rig.sender.BuildNACK(buffer, pos, 27, two.data(), nullptr));
  EXPECT_EQ(12 + 3 * 4, pos);
}

TEST(RtcpSenderLayout, RsqRequests) {
  SenderRig rig;
  const std::vector<uint16_t> list = {10, 11, 40, 105, 106};
  uint8_t buffer[IP_PACKET_SIZE] = {};
  int pos = 0;
  int32_t index = 0;
  // index is both input and output: the position in the list to start from, and afterwards the
  // first entry not yet requested. Calling again with the same index and pos continues where this
  // request stopped.
  ASSERT_EQ(0, rig.sender.BuildRSQQuestQuor(buffer, pos, 5, list.data(), &index));
  EXPECT_EQ(4, index);
  Bytes first(buffer, buffer + pos);
  // bits 0, 1, 30 and 95 (bit 31 of the third word), count 96.
  EXPECT_EQ(Hex({0x81CA0009, kOwnSsrc, 0x071E0000, 0, 0x00000060, 0x000A0000, 0, 0x40000003, 0, 0x80000000}),
            first);
  ASSERT_EQ(0, rig.sender.BuildRSQQuestQuor(buffer, pos, 5, list.data(), &index));
  EXPECT_EQ(5, index);
  // A request takes 40 bytes, so the second one starts there. It holds 106 (0x6A) alone: count 1
  // and bit 0.
  Bytes second(buffer + 40, buffer + pos);
  EXPECT_EQ(Hex({0x81CA0009, kOwnSsrc, 0x071E0000, 0, 0x00000001, 0x006A0000, 0, 1, 0, 0}), second);

  // Across the wrap: one request, count 3.
  const std::vector<uint16_t> wrap = {65534, 65535, 0};
  pos = 0;
  index = 0;
  ASSERT_EQ(0, rig.sender.BuildRSQQuestQuor(buffer, pos, 3, wrap.data(), &index));
  EXPECT_EQ(3, index);
  EXPECT_EQ(3, buffer[19]);
  EXPECT_EQ(0xFFFE, U16(Bytes(buffer, buffer + 40), 20));
  EXPECT_EQ(0x00000007u, U32(Bytes(buffer, buffer + 40), 28));
  // 10, 11, 40 alone: count 31, word 0 = 0x40000003.
  const std::vector<uint16_t> short_list = {10, 11, 40};
  pos = 0;
  // Has to be reset before a new list; the value left by the previous call would make the builder
  // start past the end.
  index = 0;
  ASSERT_EQ(0, rig.sender.BuildRSQQuestQuor(buffer, pos, 3, short_list.data(), &index));
  // The count is the distance between the first and last number plus one: 40 - 10 + 1 = 31.
  EXPECT_EQ(31, buffer[19]);
  // The extra values go out as set (the half-word big-endian).
  rig.sender.SetRSQExtra(0, 0x0102);
  pos = 0;
  index = 0;
  ASSERT_EQ(0, rig.sender.BuildRSQQuestQuor(buffer, pos, 3, short_list.data(), &index));
  EXPECT_EQ(0x01, buffer[16]);
  EXPECT_EQ(0x02, buffer[17]);
}

TEST(RtcpSenderLayout, RsqAloneSendsOnePacketPerRequestWithKind2) {
  SenderRig rig;
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  rig.sender.SetSendingStatus(true);
  std::vector<uint16_t> list(200);
  for (int i = 0; i < 200; ++i) list[i] = static_cast<uint16_t>(1000 + i);
  EXPECT_EQ(0, rig.sender.SendRTCP(kSendRsq, 200, list.data()));
  ASSERT_EQ(3u, rig.transport.packets.size());
  // 200 numbers in a row are cut into spans of 96, 96 and 8, which start at 1000, 1096 and 1192.
  // Although sending is on, the 40-byte size shows that no report travels along.
  const int counts[3] = {96, 96, 8};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(40u, rig.transport.packets[i].size());
    EXPECT_EQ(2, rig.transport.kinds[i]);
    EXPECT_EQ(counts[i], rig.transport.packets[i][19]);
    EXPECT_EQ(1000 + 96 * i, U16(rig.transport.packets[i], 20));
  }
  // Cleared so that the check below sees just the call with no numbers, which succeeds without
  // sending.
  rig.transport.packets.clear();
  EXPECT_EQ(0, rig.sender.SendRTCP(kSendRsq, 0, nullptr));
  EXPECT_TRUE(rig.transport.packets.empty());
}

TEST(RtcpSenderLayout, OwnNackFormWithTooSpreadAListKeepsTheRsqRequestsThatFit) {
  SenderRig rig;
  rtpbase_trace::TraceCapture trace;
  std::vector<uint16_t> spread(40);
  // Numbers 100 apart lie outside the 96-number span of one request, so all 40 would need a
  // request each.
  for (int i = 0; i < 40; ++i) spread[i] = static_cast<uint16_t>(i * 100);
  uint8_t buffer[IP_PACKET_SIZE] = {};
  int pos = 0;
  EXPECT_EQ(-2, rig.sender.BuildNACKQuor(buffer, pos, 40, spread.data(), nullptr));
  // 32 requests use 1280 of the 1300 bytes, and the 20 left are too few for another. The builder
  // gives up with -2 but leaves the finished requests in the buffer and pos behind them.
  EXPECT_EQ(32 * 40, pos);  // 32 requests, no generic NACK
  EXPECT_EQ(1, trace.Count("BuildRSQQuestQuor invalid argument", kTraceError));
}

// Every builder: -2 and nothing written one byte short of its room, 0 at it.
TEST(RtcpSenderLayout, BlocksThatDoNotFitWriteNothing) {
  struct Case {
    const char* name;
    // The free space the builder asks for, which can exceed what it then writes. SR is checked for
    // 28 + 24 bytes, with room for one report block though none is passed, and RPSI for 24
    // although picture id 1 takes 16.
    int room;
    std::function<int32_t(RTCPSender&, uint8_t*, int&)> build;
  };
  const uint16_t nacks[1] = {5};
  const Case cases[] = {
      {"SR", 52, [&](RTCPSender& s, uint8_t* b, int& p) { return s.BuildSR(b, p, 1, 2, nullptr); }},
      {"RR", 32, [&](RTCPSender& s, uint8_t* b, int& p) { return s.BuildRR(b, p, 1, 2, nullptr); }},
      {"SDES", 16, [](RTCPSender& s, uint8_t* b, int& p) { return s.BuildSDEC(b, p); }},
      {"BYE", 8, [](RTCPSender& s, uint8_t* b, int& p) { return s.BuildBYE(b, p); }},
      {"XR", 44, [](RTCPSender& s, uint8_t* b, int& p) { return s.BuildVoIPMetric(b, p); }},
      {"PLI", 12, [](RTCPSender& s, uint8_t* b, int& p) { return s.BuildPLI(b, p); }},
      {"FIR", 20, [](RTCPSender& s, uint8_t* b, int& p) { return s.BuildFIR(b, p, false); }},
      {"SLI", 16, [](RTCPSender& s, uint8_t* b, int& p) { return s.BuildSLI(b, p, 1); }},
      {"RPSI", 24, [](RTCPSender& s, uint8_t* b, int& p) { return s.BuildRPSI(b, p, 1, 96); }},
      {"REMB", 20, [](RTCPSender& s, uint8_t* b, int& p) { return s.BuildREMB(b, p); }},
      {"TMMBR", 20, [](RTCPSender& s, uint8_t* b, int& p) { return s.BuildTMMBR(b, p); }},
      {"TMMBN", 12, [](RTCPSender& s, uint8_t* b, int& p) { return s.BuildTMMBN(b, p); }},
      {"APP", 12 + 4, [](RTCPSender& s, uint8_t* b, int& p) { return s.BuildAPP(b, p); }},
      {"IJ", 8, [](RTCPSender& s, uint8_t* b, int& p) { return s.BuildIJ(b, p, 9, 1); }},
      {"RSQ", 40, [&](RTCPSender& s, uint8_t* b, int& p) {
         int32_t index = 0;
         return s.BuildRSQQuestQuor(b, p, 1, nacks, &index);
       }},
  };
  rtpbase_trace::TraceCapture trace;  // some of them trace an error when full
  for (const Case& c : cases) {
    // A new rig for each builder keeps counters and settings of one case away from the next.
    SenderRig rig;
    rig.sender.SetCNAME("abc");
    // Needed for the TMMBR case: with no rate requested its builder returns 0 without writing, and
    // the expected -2 would not appear.
    rig.sender.SetTmmbrBitrate(100000);
    const uint8_t data[4] = {1, 2, 3, 4};
    rig.sender.SetApplicationSpecificData(1, 2, data, 4);
    uint8_t buffer[IP_PACKET_SIZE] = {};
    // Leaves one 4-byte word too little. For the PLI, pos is 1300 - 12 + 4 = 1292, with 8 bytes
    // left.
    int pos = IP_PACKET_SIZE - c.room + 4;  // builders start on a word boundary
    EXPECT_EQ(-2, c.build(rig.sender, buffer, pos)) << c.name;
    EXPECT_EQ(IP_PACKET_SIZE - c.room + 4, pos) << c.name;
    // The buffer was zeroed, so a builder that wrote first and checked the room afterwards would
    // leave a mark here.
    for (int i = pos; i < IP_PACKET_SIZE; ++i) ASSERT_EQ(0, buffer[i]) << c.name;
    pos = IP_PACKET_SIZE - c.room;
    EXPECT_EQ(0, c.build(rig.sender, buffer, pos)) << c.name;
    // Not an equality, because some builders use less than the room they demand.
    EXPECT_LE(pos, IP_PACKET_SIZE) << c.name;
  }
  // The SR history moves only for an SR that was written.
  SenderRig rig;
  uint8_t buffer[IP_PACKET_SIZE] = {};
  // 48 bytes are below the 52 that the SR asks for.
  int pos = IP_PACKET_SIZE - 48;
  rig.sender.BuildSR(buffer, pos, 5, 6, nullptr);
  // Starts at 1 so that the zero checked below must have been written by LastSentReport.
  uint32_t ms = 1;
  EXPECT_EQ(0u, rig.sender.LastSentReport(&ms));
  EXPECT_EQ(0u, ms);
}

// ---- compound assembly ----

TEST(RtcpSenderCompound, SrSdesRembInOnePacket) {
  SenderRig rig;
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  rig.sender.SetSendingStatus(true);
  rig.sender.SetCNAME("abc");
  const uint32_t ssrc = 5;
  rig.sender.SetREMBStatus(true);
  rig.sender.SetREMBData(500000, 1, &ssrc);
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport));
  ASSERT_EQ(1u, rig.transport.packets.size());
  const std::vector<Block> blocks = Blocks(rig.transport.packets[0]);
  ASSERT_EQ(3u, blocks.size());
  EXPECT_EQ(200, blocks[0].pt);
  EXPECT_EQ(202, blocks[1].pt);
  EXPECT_EQ(206, blocks[2].pt);
  // 15 is the feedback format for application-layer messages, which REMB uses within packet type
  // 206.
  EXPECT_EQ(15, blocks[2].count);
  // REMB rides in every compound packet while it is on.
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport));
  EXPECT_EQ(3u, Blocks(rig.transport.packets[1]).size());
}

// A whole compound packet, RFC 3550 6.1 and RFC 4585 6.1: RR with one
// report block, SDES with the CNAME, then the PLI.
TEST(RtcpSenderCompound, ReceiverReportSdesPliBytes) {
  SenderRig rig;
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  rig.sender.SetCNAME("abc");
  rig.owner.has_statistics = true;
  rig.owner.fraction_lost_value = 0x40;
  rig.owner.cum_lost_value = 0x102;
  rig.owner.ext_max_value = 0x00010010;
  rig.owner.jitter_value = 0x21;
  // Only the PLI is requested. The compound method adds the receiver report and, because a CNAME
  // is set, the SDES in front of it.
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendPli));
  ASSERT_EQ(1u, rig.transport.packets.size());
  EXPECT_EQ(Hex({0x81C90007, kOwnSsrc,                                                  // RR, one block
                 kRemoteSsrc, 0x40000102, 0x00010010, 0x00000021, 0, 0,                 // the block
                 0x81CA0003, kOwnSsrc, 0x01036162, 0x63000000,                           // SDES "abc"
                 0x81CE0002, kOwnSsrc, kRemoteSsrc}),                                    // PLI
            rig.transport.packets[0]);
}

TEST(RtcpSenderCompound, NonCompoundReportIsTheSrAloneAndKeepsPendingBlocks) {
  SenderRig rig;
  // Here a report request gives the SR without an SDES or the waiting APP: 4 + 4 + 20 = 28 bytes
  // of header, SSRC and sender information.
  rig.sender.SetRTCPStatus(kRtcpMethodNonCompound);
  rig.sender.SetSendingStatus(true);
  rig.sender.SetCNAME("abc");
  const uint8_t data[4] = {'d', 'a', 't', 'a'};
  // The data stays pending through the two non-compound sends below and is used up by the first
  // compound packet.
  rig.sender.SetApplicationSpecificData(2, 0x41424344, data, 4);
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport));
  ASSERT_EQ(1u, rig.transport.packets.size());
  EXPECT_EQ(28u, rig.transport.packets[0].size());
  EXPECT_EQ(200, rig.transport.packets[0][1]);
  // Feedback alone in the non-compound method: the PLI without a report.
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendPli));
  EXPECT_EQ(Hex({0x81CE0002, kOwnSsrc, kRemoteSsrc}), rig.transport.packets[1]);
  // A compound request (override 1) still finds the pending APP.
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport, 0, nullptr, false, 0, kRtcpMethodCompound));
  const std::vector<Block> blocks = Blocks(rig.transport.packets[2]);
  ASSERT_EQ(3u, blocks.size());
  EXPECT_EQ(204, blocks[2].pt);
  // ... and only once.
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport, 0, nullptr, false, 0, kRtcpMethodCompound));
  EXPECT_EQ(2u, Blocks(rig.transport.packets[3]).size());
}

TEST(RtcpSenderCompound, NackCarriesPendingBlocksButNoReport) {
  SenderRig rig;
  rig.owner.standard_mode = true;
  rig.owner.has_statistics = true;
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  rig.sender.SetSendingStatus(true);
  rig.sender.SetTMMBRStatus(true);
  rig.sender.SetTmmbrBitrate(128000);
  const uint8_t data[4] = {};
  rig.sender.SetApplicationSpecificData(0, 1, data, 4);
  VoipMetricRecord m;
  rig.sender.SetRTCPVoIPMetrics(&m);
  // A null set still queues a TMMBN: the second 205 in the expected list is this empty one.
  rig.sender.SetTMMBN(nullptr, 0);
  const uint32_t ssrc = 5;
  rig.sender.SetREMBStatus(true);
  rig.sender.SetREMBData(500000, 1, &ssrc);
  const uint16_t nacks[2] = {7, 9};
  // Makes a report overdue, so its absence from the packet shows that a NACK request does not
  // trigger one.
  rig.clock.AdvanceTimeMilliseconds(5000);  // a report is due
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendNack, 2, nacks));
  std::vector<uint8_t> pts;
  for (const Block& b : Blocks(rig.transport.packets[0])) pts.push_back(b.pt);
  // REMB, APP, TMMBR, TMMBN, XR, then the NACK.
  EXPECT_EQ((std::vector<uint8_t>{206, 204, 205, 205, 207, 205}), pts);
  // No report went out, so no new report interval was started and the
  // schedule did not move.
  EXPECT_TRUE(rig.owner.resets.empty());
  EXPECT_TRUE(rig.sender.IsReportDue());
}

TEST(RtcpSenderCompound, ABlockThatDoesNotFitEndsThePacket) {
  SenderRig rig;
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  std::vector<uint32_t> ssrcs(255, 9);
  rig.sender.SetREMBStatus(true);
  rig.sender.SetREMBData(1000, 255, ssrcs.data());
  // RR and REMB already take 8 + 20 + 1020 = 1048 bytes. The APP would need 12 + 400 more, well
  // past 1300, so assembly stops there, and the packet built so far is still sent with result 0.
  std::vector<uint8_t> data(400, 1);
  rig.sender.SetApplicationSpecificData(0, 1, data.data(), 400);
  rtpbase_trace::TraceCapture trace;
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport));
  const std::vector<Block> blocks = Blocks(rig.transport.packets[0]);
  ASSERT_EQ(2u, blocks.size());  // RR and REMB; the APP did not fit
  EXPECT_EQ(8u + 20 + 1020, rig.transport.packets[0].size());
  EXPECT_EQ(1, trace.Count("BuildAPP invalid argument", kTraceError));
}

TEST(RtcpSenderCompound, FailuresSendNothing) {
  rtpbase_trace::TraceCapture trace;
  SenderRig rig;
  EXPECT_EQ(-1, rig.sender.SendRTCP(kSendReport));  // method off
  EXPECT_EQ(1, trace.Count("SendRTCP invalid state", kTraceWarning));
  // The non-compound method is needed for the next cases: a compound packet would also hold a
  // report, so a builder that declines would not leave it empty.
  rig.sender.SetRTCPStatus(kRtcpMethodNonCompound);
  EXPECT_EQ(-1, rig.sender.SendRTCP(kSendRpsi, 0, nullptr, false, 5));  // no send payload type
  EXPECT_EQ(-1, rig.sender.SendRTCP(kSendTmmbr));  // every builder declined: nothing built
  EXPECT_EQ(-1, rig.sender.SendRTCP(kSendNack, 3, nullptr));
  EXPECT_EQ(1, trace.Count("SendRTCP invalid argument", kTraceError));
  EXPECT_TRUE(rig.transport.packets.empty());
  rig.transport.result = -1;
  EXPECT_EQ(-1, rig.sender.SendRTCP(kSendPli));
  // Made to succeed again, so that the next -1 can come only from the missing transport.
  rig.transport.result = 0;
  rig.sender.SetTransport(nullptr);
  EXPECT_EQ(-1, rig.sender.SendRTCP(kSendPli));
}

TEST(RtcpSenderCompound, ExtendedJitterFollowsRfc5450) {
  rtpbase_trace::TraceCapture trace;
  SenderRig rig;
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  rig.sender.SetIJStatus(true);
  // No reception statistics: no own block, so no IJ.
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport));
  // The single block is the receiver report; with no CNAME set there is no SDES either.
  EXPECT_EQ(1u, Blocks(rig.transport.packets.back()).size());
  // A stored report block has no jitter of transmission offsets: no IJ
  // block at all, the rest of the packet goes out.
  rig.owner.has_statistics = true;
  RTCPReportBlock block;
  rig.sender.AddReportBlock(0x42, &block);
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport));
  const std::vector<Block> blocks = Blocks(rig.transport.packets.back());
  ASSERT_EQ(1u, blocks.size());
  // The two report blocks are the own one and the one stored for 0x42. The jitter block would need
  // a value for both, and the stored one has none, so it is left out with a warning while the
  // report is still sent.
  EXPECT_EQ(2, blocks[0].count);
  EXPECT_EQ(1, trace.Count("Not implemented.", kTraceWarning));
  // An IJ asked for without a report: nothing to follow, nothing built.
  rig.sender.SetRTCPStatus(kRtcpMethodNonCompound);
  EXPECT_EQ(-1, rig.sender.SendRTCP(kSendIj));
}

TEST(RtcpSenderCompound, TraceEventsCountFeedback) {
  struct Sink : TraceEventSink {
    // Enabling just this category keeps events of other categories out of the exact comparison at
    // the end.
    bool CategoryEnabled(const char* category) override { return std::string(category) == "webrtc_rtp"; }
    void OnTraceEvent(TraceEventPhase, const char*, const char* name, uint64_t id, const TraceEventArg* args,
                      int num_args) override {
      std::string line = name;
      line += "@" + std::to_string(id);
      for (int i = 0; i < num_args; ++i) {
        // An argument carries either a text or a number; the text is used when present.
        line += std::string(" ") + args[i].name + "=" + (args[i].text ? args[i].text : std::to_string(args[i].value));
      }
      events.push_back(line);
    }
    std::vector<std::string> events;
  } sink;
  // The sink is registered globally and lives on this stack frame, so it has to be taken out again
  // before the test returns. That is done ahead of the comparison.
  SetTraceEventSink(&sink);
  SenderRig rig;
  rig.sender.SetRTCPStatus(kRtcpMethodNonCompound);
  const uint16_t nacks[3] = {1, 2, 4};
  rig.owner.standard_mode = true;
  rig.sender.SendRTCP(kSendPli);
  rig.sender.SendRTCP(kSendNack, 3, nacks);
  SetTraceEventSink(nullptr);
  const std::string ssrc = std::to_string(kOwnSsrc);
  // The packet events have id 0, while the counters use the sender's SSRC as id, which keeps the
  // counts of several senders apart. A NACK for three numbers counts as one.
  EXPECT_EQ((std::vector<std::string>{"RTCPSender::PLI@0", "RTCP_PLICount@" + ssrc + " value=1",
                                      "RTCPSender::NACK@0 nacks=1-2,4", "RTCP_NACKCount@" + ssrc + " value=1"}),
            sink.events);
}

}  // namespace rtcpsnd_build_test
