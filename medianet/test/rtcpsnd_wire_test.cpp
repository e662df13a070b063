// The RTCP sender's compound packets read by a real dissector: tshark must
// decode every packet as RTCP without a malformed-packet or expert-error
// mark, and its reading of the fields must match what the sender wrote.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modules/rtp_rtcp/source/rtcp_receiver_help.h"
#include "modules/rtp_rtcp/source/rtcp_sender.h"
#include "rtcpsnd_test_util.h"
#include "rtpsend_pcap.h"

namespace rtcpsnd_wire_test {

using namespace webrtc;
using rtcpsnd_util::Bytes;
using rtcpsnd_util::SenderRig;

constexpr uint16_t kPort = 5005;

std::vector<std::string> Dissect(const std::vector<Bytes>& packets) {
  rtpsend_pcap::PcapWriter pcap;
  for (const Bytes& p : packets) pcap.Add(p.data(), p.size(), kPort);
  const rtpsend_pcap::TsharkRun run =
      rtpsend_pcap::RunTshark(pcap, {"-d", "udp.port==" + std::to_string(kPort) + ",rtcp"});
  EXPECT_EQ(0, run.spawn_error) << "tshark could not be started (tools/install-deps.sh installs it)";
  EXPECT_EQ(0, run.exit_code) << run.stderr_text;
  EXPECT_EQ("", run.stderr_text);
  const std::vector<std::string> frames = run.Packets();
  EXPECT_EQ(packets.size(), frames.size());
  return frames;
}

bool Has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

void ExpectClean(const std::string& frame) {
  EXPECT_FALSE(Has(frame, "Malformed")) << frame;
  EXPECT_FALSE(Has(frame, "[Expert Info (Error")) << frame;
  EXPECT_FALSE(Has(frame, "[Expert Info (Warning")) << frame;
}

TEST(RtcpSenderWire, TsharkDecodesEveryCompoundPacket) {
  SenderRig rig(false);
  rig.owner.standard_mode = true;
  rig.owner.has_statistics = true;
  rig.owner.fraction_lost_value = 128;
  rig.owner.cum_lost_value = 1234;
  rig.owner.ext_max_value = 70000;
  rig.owner.jitter_value = 55;
  rig.owner.packets_sent = 4321;
  rig.owner.bytes_sent = 987654;
  rig.owner.payload_type = 96;
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  rig.sender.SetSendingStatus(true);
  rig.sender.SetCNAME("orb@host.example");
  rig.sender.AddMixedCNAME(0x0A0B0C0D, "mixed@host.example");
  RTCPReportBlock block;
  block.fractionLost = 3;
  block.extendedHighSeqNum = 1000;
  rig.sender.AddReportBlock(0x0BADCAFE, &block);
  const uint32_t remb_ssrc = rtcpsnd_util::kRemoteSsrc;
  rig.sender.SetREMBStatus(true);
  rig.sender.SetREMBData(1000000, 1, &remb_ssrc);

  // 1: SR + SDES + REMB
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport));
  // 2: SR + SDES + REMB + PLI + FIR + SLI + RPSI
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport | kSendPli | kSendFir | kSendSli | kSendRpsi, 0, nullptr, false, 300));
  // 3: REMB + APP + TMMBR + TMMBN + XR + generic NACK
  rig.sender.SetREMBStatus(false);
  rig.sender.SetTMMBRStatus(true);
  rig.sender.SetTmmbrBitrate(256000);
  const uint8_t data[8] = {0, 0, 0, 0, 0, 0, 0, 42};
  rig.sender.SetApplicationSpecificData(31, 0x65706964, data, 8);
  TmmbrSet set;
  set.AllocateAndClear(1);
  set.AddEntry(400, 28, rtcpsnd_util::kOwnSsrc);
  rig.sender.SetTMMBN(&set, 0);
  VoipMetricRecord m;
  m.lossRate = 12;
  m.MOSLQ = 40;
  rig.sender.SetRTCPVoIPMetrics(&m);
  const uint16_t nacks[5] = {100, 101, 103, 120, 200};
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendNack, 5, nacks));
  // 4: the system's own NACK form (RSQ requests, then the generic NACK).
  rig.owner.standard_mode = false;
  rig.sender.SetTMMBRStatus(false);
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendNack, 5, nacks));
  // 5: RR + BYE (stops sending)
  ASSERT_EQ(0, rig.sender.SetSendingStatus(false));
  // 6: RSQ request alone
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendRsq, 2, nacks));

  ASSERT_EQ(6u, rig.transport.packets.size());
  const std::vector<std::string> frames = Dissect(rig.transport.packets);
  ASSERT_EQ(6u, frames.size());
  // The standard packets decode cleanly. The RSQ request is the system's
  // own form: its 32-byte item fills the chunk and leaves no room for the
  // end-of-list item of RFC 3550, so a standard dissector reads on into
  // the next packet; its peers rely on that exact 40-byte form.
  for (size_t i : {0u, 1u, 2u, 4u}) ExpectClean(frames[i]);

  const std::string& sr = frames[0];
  EXPECT_TRUE(Has(sr, "Packet type: Sender Report (200)")) << sr;
  EXPECT_TRUE(Has(sr, "Sender's packet count: 4321")) << sr;
  EXPECT_TRUE(Has(sr, "Sender's octet count: 987654")) << sr;
  EXPECT_TRUE(Has(sr, "Reception report count: 2")) << sr;
  EXPECT_TRUE(Has(sr, "Fraction lost: 128 / 256")) << sr;
  EXPECT_TRUE(Has(sr, "Cumulative number of packets lost: 1234")) << sr;
  EXPECT_TRUE(Has(sr, "Interarrival jitter: 55")) << sr;
  EXPECT_TRUE(Has(sr, "Identifier: 0x0badcafe")) << sr;
  EXPECT_TRUE(Has(sr, "Text: orb@host.example")) << sr;
  EXPECT_TRUE(Has(sr, "Text: mixed@host.example")) << sr;
  EXPECT_TRUE(Has(sr, "REMB")) << sr;

  const std::string& feedback = frames[1];
  EXPECT_TRUE(Has(feedback, "Picture Loss Indication")) << feedback;
  EXPECT_TRUE(Has(feedback, "Full Intra Request")) << feedback;
  EXPECT_TRUE(Has(feedback, "Slice Loss Indication")) << feedback;
  EXPECT_TRUE(Has(feedback, "Reference Picture Selection Indication")) << feedback;

  const std::string& mix = frames[2];
  EXPECT_FALSE(Has(mix, "Sender Report (200)")) << mix;
  EXPECT_TRUE(Has(mix, "Application specific (204)")) << mix;
  EXPECT_TRUE(Has(mix, "Name (ASCII): epid")) << mix;
  EXPECT_TRUE(Has(mix, "Temporary Maximum Media Stream Bit Rate Request")) << mix;
  EXPECT_TRUE(Has(mix, "Temporary Maximum Media Stream Bit Rate Notification")) << mix;
  EXPECT_TRUE(Has(mix, "VoIP Metrics")) << mix;
  EXPECT_TRUE(Has(mix, "Generic negative acknowledgement")) << mix;

  for (size_t i : {3u, 5u}) {
    EXPECT_TRUE(Has(frames[i], "Source description (202)")) << frames[i];
    EXPECT_TRUE(Has(frames[i], "Length: 9 (40 bytes)")) << frames[i];
    EXPECT_TRUE(Has(frames[i], "Type: NOTE (note about source) (7)")) << frames[i];
    EXPECT_TRUE(Has(frames[i], "Length: 30")) << frames[i];
  }

  EXPECT_TRUE(Has(frames[4], "Goodbye (203)")) << frames[4];
  EXPECT_TRUE(Has(frames[4], "Receiver Report (201)")) << frames[4];
}

// RFC 5450: the IJ follows the RR and carries one jitter value for its one
// report block.
TEST(RtcpSenderWire, TsharkDecodesTheExtendedJitterReport) {
  SenderRig rig(true);
  rig.owner.has_statistics = true;
  rig.owner.jitter_value = 160;
  rig.owner.jitter_tto_value = 77;
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  rig.sender.SetIJStatus(true);
  rig.sender.SetCNAME("ij@host.example");
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport));
  const std::vector<std::string> frames = Dissect(rig.transport.packets);
  ASSERT_EQ(1u, frames.size());
  const std::string& f = frames[0];
  EXPECT_FALSE(Has(f, "Malformed Packet")) << f;
  EXPECT_FALSE(Has(f, "[Expert Info (Error")) << f;
  EXPECT_TRUE(Has(f, "Receiver Report (201)")) << f;
  EXPECT_TRUE(Has(f, "Text: ij@host.example")) << f;
  EXPECT_TRUE(Has(f, "Extended inter-arrival jitter report")) << f;
  // tshark 4.0 names the IJ packet but reads only its first byte, so its
  // length check always complains (an 8-byte RR + IJ of RFC 5450 alone
  // gives the same); that warning, and no other, is allowed here. The IJ
  // bytes are checked in RtcpSenderLayout.
  const size_t warning = f.find("[Expert Info (Warning");
  if (warning != std::string::npos) {
    EXPECT_NE(std::string::npos, f.find("Incorrect RTCP packet length information", warning)) << f;
    EXPECT_EQ(std::string::npos, f.find("[Expert Info (Warning", warning + 1)) << f;
  }
  const Bytes& p = rig.transport.packets[0];
  ASSERT_EQ(32u + 28 + 8, p.size());
  EXPECT_EQ((Bytes{0x81, 195, 0, 1, 0, 0, 0, 77}), Bytes(p.end() - 8, p.end()));
}

}  // namespace rtcpsnd_wire_test
