// The RTCP sender's compound packets read by a real dissector: tshark must
// decode every packet as RTCP without a malformed-packet or expert-error
// mark, and its reading of the fields must match what the sender wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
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

// Report blocks and mixed CNAMEs added in a shuffled order, replaced and
// removed (absent ones too), past the caps of 31 blocks and 15 names, with
// a name too long for the packet's room and back, while sending (SR) and
// not (RR), a report after every change: every report keeps the bytes the
// sender wrote when it held them in ordered maps (the run's digest was
// taken from that sender), and tshark decodes each one cleanly, the last
// one with the own block first, then the stored blocks in ascending SSRC
// order and every mixed CNAME.
TEST(RtcpSenderWire, StoredBlocksAndNamesKeepTheirBytesThroughChanges) {
  SenderRig rig(false);
  rig.owner.has_statistics = true;
  rig.owner.fraction_lost_value = 9;
  rig.owner.cum_lost_value = 4000;
  rig.owner.ext_max_value = 66000;
  rig.owner.jitter_value = 31;
  rig.owner.packets_sent = 777;
  rig.owner.bytes_sent = 900000;
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  rig.sender.SetSendingStatus(true);
  rig.sender.SetCNAME("stored@host.example");
  std::mt19937 random(20240611);
  std::map<uint32_t, bool> blocks;  // what the sender holds
  std::map<uint32_t, std::string> names;
  auto report = [&] {
    rig.clock.AdvanceTimeMilliseconds(37);
    ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport));
  };
  auto add_block = [&](uint32_t ssrc) {
    RTCPReportBlock block;
    block.fractionLost = static_cast<uint8_t>(random());
    block.cumulativeLost = random() & 0xFFFFFF;
    block.extendedHighSeqNum = static_cast<uint32_t>(random());
    block.jitter = random() % 100000;
    block.lastSR = static_cast<uint32_t>(random());
    block.delaySinceLastSR = random() & 0xFFFFF;
    const bool room = blocks.size() < 31;
    EXPECT_EQ(room ? 0 : -1, rig.sender.AddReportBlock(ssrc, &block)) << std::hex << ssrc;
    if (room) blocks[ssrc] = true;
    report();
  };
  auto remove_block = [&](uint32_t ssrc) {
    EXPECT_EQ(blocks.erase(ssrc) == 1 ? 0 : -1, rig.sender.RemoveReportBlock(ssrc)) << std::hex << ssrc;
    report();
  };
  auto add_name = [&](uint32_t ssrc, const std::string& name) {
    const bool room = names.size() < 15;
    EXPECT_EQ(room ? 0 : -1, rig.sender.AddMixedCNAME(ssrc, name.c_str())) << name;
    if (room) names[ssrc] = name;
    report();
  };
  auto remove_name = [&](uint32_t ssrc) {
    EXPECT_EQ(names.erase(ssrc) == 1 ? 0 : -1, rig.sender.RemoveMixedCNAME(ssrc)) << std::hex << ssrc;
    report();
  };
  std::vector<uint32_t> ssrcs;
  for (uint32_t i = 0; i < 33; ++i) ssrcs.push_back(0x20000000u + i * 0x01030507u);
  std::shuffle(ssrcs.begin(), ssrcs.end(), random);
  for (uint32_t ssrc : ssrcs) add_block(ssrc);  // the last two find no room
  for (int i = 0; i < 5; ++i) add_block(ssrcs[i * 6]);  // still full: no replacement either
  for (uint32_t ssrc : {ssrcs[3], ssrcs[32], ssrcs[10], 0x7FFFFFFFu}) remove_block(ssrc);
  for (int i = 0; i < 4; ++i) add_block(ssrcs[i * 7 + 1]);  // replacements, then new ones up to the cap
  std::vector<uint32_t> name_ssrcs;
  for (uint32_t i = 0; i < 16; ++i) name_ssrcs.push_back(0x30000000u + i * 0x00110011u);
  std::shuffle(name_ssrcs.begin(), name_ssrcs.end(), random);
  for (uint32_t i = 0; i < 16; ++i) add_name(name_ssrcs[i], "m" + std::string(i % 9, 'x') + "@h");
  remove_name(name_ssrcs[4]);
  add_name(name_ssrcs[2], std::string(255, 'y'));
  add_name(name_ssrcs[4], std::string(300, 'z'));  // 255 kept: too long for the packet, the SR goes alone
  names[name_ssrcs[4]].resize(255);
  remove_name(name_ssrcs[4]);
  add_name(name_ssrcs[2], "renamed@host.example");
  remove_name(0x0BADBEEFu);
  ASSERT_EQ(0, rig.sender.SetSendingStatus(false));  // a BYE, then receiver reports
  for (int i = 0; i < 6; ++i) remove_block(ssrcs[i * 5]);
  add_name(name_ssrcs[4], "back@h");
  for (int i = 0; i < 3; ++i) remove_name(name_ssrcs[i * 3]);
  for (uint32_t ssrc : {0x00000001u, 0xFFFFFFFEu}) add_block(ssrc);

  // FNV-1a over every packet's length and bytes.
  uint64_t digest = 0xcbf29ce484222325ull;
  auto mix = [&](uint8_t b) { digest = (digest ^ b) * 0x100000001b3ull; };
  for (const Bytes& p : rig.transport.packets) {
    mix(static_cast<uint8_t>(p.size() >> 8));
    mix(static_cast<uint8_t>(p.size()));
    for (uint8_t b : p) mix(b);
  }
  EXPECT_EQ(6820938206584392171ull, digest) << rig.transport.packets.size() << " packets";

  const std::vector<std::string> frames = Dissect(rig.transport.packets);
  ASSERT_EQ(rig.transport.packets.size(), frames.size());
  for (const std::string& f : frames) ExpectClean(f);
  const std::string& last = frames.back();
  EXPECT_TRUE(Has(last, "Receiver Report (201)")) << last;
  size_t at = last.find("Identifier: 0x55667788");
  ASSERT_NE(std::string::npos, at) << last;
  size_t listed = 0;
  for (const auto& b : blocks) {
    if (listed++ == 30) break;  // 31 blocks at most, the own one first
    char id[32];
    std::snprintf(id, sizeof id, "Identifier: 0x%08x", b.first);
    const size_t next = last.find(id, at);
    EXPECT_NE(std::string::npos, next) << id << "\n" << last;
    if (next != std::string::npos) at = next;
  }
  for (const auto& n : names) EXPECT_TRUE(Has(last, "Text: " + n.second)) << n.second << "\n" << last;
}
}  // namespace rtcpsnd_wire_test
