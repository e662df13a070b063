// Retransmission, RTX and padding of the RTP sender: NACK lists answered
// from the history within the budget of the target bitrate, both RTX forms,
// padding packets of the sizes the sender cuts, and sends on one thread
// meeting NACK resends on another.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "modules/rtp_rtcp/source/rtp_sender.h"
#include "rtpsend_test_util.h"

namespace rtpsend_retransmit_test {

using namespace webrtc;
using rtpsend_util::Bytes;
using rtpsend_util::CaptureTransport;
using rtpsend_util::TraceLines;

struct Rig {
  explicit Rig(int64_t now_ms = 1000000) : clock(now_ms * 1000), sender(3, false, &clock, &transport, nullptr, nullptr) {
    sender.SetSendingMediaStatus(true);
    sender.SetSSRC(0x01020304);
    sender.SetSequenceNumber(1000);
    sender.SetStorePacketsStatus(true, 600, 600);
  }
  // One media packet of `total` bytes (12-byte header); its bytes.
  Bytes SendMedia(int32_t total, PacketStorage storage = kStorageRetransmit, bool marker = true) {
    uint8_t buffer[IP_PACKET_SIZE];
    ++frames;
    const int32_t header = sender.BuildRTPheader(buffer, 96, marker, 3000 * frames, 40 * frames, true);
    EXPECT_EQ(12, header);
    for (int32_t i = header; i < total; ++i) buffer[i] = static_cast<uint8_t>(i * 7 + frames);
    EXPECT_EQ(0, sender.SendToNetwork(buffer, total - header, header, 40 * frames, storage, 2));
    return Bytes(buffer, buffer + total);
  }
  SimulatedClock clock;
  CaptureTransport transport;
  RTPSender sender;
  uint32_t frames = 0;
};

// 650 packets through a history of 600, five of them stored without resend
// rights: a NACK of 50 numbers resends exactly the ones still held and
// resendable, byte for byte and in list order, within the budget.
TEST(RtpSendNack, FiftyNumbersAgainstAHistoryOf600) {
  Rig rig;
  rig.sender.SetTargetSendBitrate(1000000);  // budget 12500 bytes per window
  std::map<uint16_t, Bytes> sent;
  std::set<uint16_t> no_retransmit;
  for (int i = 0; i < 650; ++i) {
    const bool protect = !(i >= 100 && i < 105);
    const uint16_t seq = rig.sender.SequenceNumber();
    sent[seq] = rig.SendMedia(200, protect ? kStorageRetransmit : kStorageNoRetransmit);
    if (!protect) no_retransmit.insert(seq);
  }
  ASSERT_EQ(650u, rig.transport.Count());
  rig.transport.Clear();

  std::vector<uint16_t> nack;
  std::vector<uint16_t> expected;
  for (uint16_t s = 1000; s < 1010; ++s) nack.push_back(s);  // no longer held
  for (uint16_t s : no_retransmit) nack.push_back(s);
  for (uint16_t s = 1300; s < 1335; ++s) {
    nack.push_back(s);
    expected.push_back(s);
  }
  ASSERT_EQ(50u, nack.size());
  rig.sender.OnReceivedNack(nack, 20);

  const std::vector<Bytes> resent = rig.transport.Packets();
  ASSERT_EQ(expected.size(), resent.size());
  for (size_t i = 0; i < resent.size(); ++i) {
    EXPECT_EQ(sent[expected[i]], resent[i]) << expected[i];
  }
  EXPECT_EQ(650u + 35u, rig.sender.PacketCountSent());
  EXPECT_EQ(650u * 188u, rig.sender.ByteCountSent());  // resends add no payload bytes

  // Within the resend interval (round trip + 5 ms) a packet is not resent
  // again; after it, it is.
  rig.transport.Clear();
  rig.sender.OnReceivedNack({1300}, 20);
  EXPECT_EQ(0u, rig.transport.Count());
  rig.clock.AdvanceTimeMilliseconds(25);
  rig.sender.OnReceivedNack({1300}, 20);
  EXPECT_EQ(1u, rig.transport.Count());
}

TEST(RtpSendNack, BudgetStopsAfterTheCrossingPacket) {
  TraceLines trace;
  Rig rig;
  rig.sender.SetTargetSendBitrate(1000000);
  std::vector<uint16_t> nack;
  for (int i = 0; i < 14; ++i) {
    nack.push_back(rig.sender.SequenceNumber());
    rig.SendMedia(1000);
  }
  rig.transport.Clear();
  rig.sender.OnReceivedNack(nack, 0);
  EXPECT_EQ(13u, rig.transport.Count());  // 13000 > 12500: the 13th crossed
  EXPECT_EQ(1u, trace.CountOf("RTP: Suppress RTX traffic"));
  rig.sender.OnReceivedNack(nack, 0);  // same window: ignored
  EXPECT_EQ(13u, rig.transport.Count());
  EXPECT_EQ(2u, trace.CountOf("RTP: Suppress RTX traffic"));
  // The next window opens after more than a second.
  rig.clock.AdvanceTimeMilliseconds(1001);
  rig.sender.OnReceivedNack({nack[0]}, 0);
  EXPECT_EQ(14u, rig.transport.Count());
  EXPECT_TRUE(trace.Has("RTP: Reset RTX traffic (target=1000000 rtx=104000)"));
}

TEST(RtpSendNack, WindowRenewsTheTargetFromTheCalculator) {
  TraceLines trace;
  Rig rig;
  rtpsend_util::FixedBitrate calculator(2000000);
  rig.sender.SetBitrateCalculator(&calculator);
  rig.sender.SetTargetSendBitrate(1000000);
  const uint16_t seq = rig.sender.SequenceNumber();
  rig.SendMedia(500);
  rig.sender.OnReceivedNack({seq}, 0);
  EXPECT_EQ(2000, rig.sender.TargetSendBitrateKbit());
  EXPECT_EQ(1, calculator.calls);
  EXPECT_TRUE(trace.Has("RTP: Update RTX traffic (new_target=2000000bits|2000kbits)"));
  rig.sender.OnReceivedNack({seq}, 0);  // same window: not asked again
  EXPECT_EQ(1, calculator.calls);
}

// Without a target bitrate the window still has a budget: the floor, or a
// quarter of a second of the measured media rate when that is more; the
// target is not renewed from the calculator. A number asked for twice goes
// out once.
TEST(RtpSendNack, NoTargetMeansTheFloorOrTheMeasuredRate) {
  TraceLines trace;
  Rig rig;
  rtpsend_util::FixedBitrate calculator(100000);
  rig.sender.SetBitrateCalculator(&calculator);
  rig.sender.ProcessBitrate();  // opens the meters' first interval
  std::vector<uint16_t> nack;
  for (int i = 0; i < 30; ++i) {
    nack.push_back(rig.sender.SequenceNumber());
    rig.SendMedia(1200);
  }
  nack.push_back(9999);  // never sent: skipped, the walk goes on
  rig.transport.Clear();
  rig.sender.OnReceivedNack(nack, 0);
  // 27 x 1200 bytes is the first sum past the floor of 32000.
  static_assert(webrtc::RTPSender::kRtxBudgetFloorBytes == 32000, "the counts below follow the floor");
  EXPECT_EQ(27u, rig.transport.Count());
  EXPECT_EQ(0, calculator.calls);
  EXPECT_EQ(0, rig.sender.TargetSendBitrateKbit());
  EXPECT_TRUE(trace.Has("RTP Sender: RTX: Receive NACK. Size 31, rtt 0"));
  EXPECT_EQ(1u, trace.CountOf("RTP: Suppress RTX traffic"));

  // Asked for twice in one NACK, or again within the interval: once.
  rig.clock.AdvanceTimeMilliseconds(1001);
  rig.transport.Clear();
  rig.sender.OnReceivedNack({nack[28], nack[28]}, 0);
  rig.sender.OnReceivedNack({nack[28]}, 0);
  EXPECT_EQ(1u, rig.transport.Count());

  // 200 packets of 1200 bytes in the last second: the budget is a quarter
  // of them, 60000 bytes, 51 packets with the crossing one. A second later
  // they no longer count: the floor again.
  Rig busy;
  std::vector<uint16_t> sent;
  for (int i = 0; i < 200; ++i) {
    sent.push_back(busy.sender.SequenceNumber());
    busy.SendMedia(1200);
    if (i % 40 == 39) busy.clock.AdvanceTimeMilliseconds(150);
  }
  busy.transport.Clear();
  busy.sender.OnReceivedNack(std::vector<uint16_t>(sent.begin(), sent.begin() + 100), 0);
  EXPECT_EQ(51u, busy.transport.Count());
  busy.clock.AdvanceTimeMilliseconds(1001);
  busy.transport.Clear();
  busy.sender.OnReceivedNack(std::vector<uint16_t>(sent.begin() + 100, sent.end()), 0);
  EXPECT_EQ(27u, busy.transport.Count());
}

TEST(RtpSendNack, FailedResendDoesNotStopTheWalk) {
  TraceLines trace;
  Rig rig;
  const uint16_t first = rig.sender.SequenceNumber();
  rig.SendMedia(300);
  rig.SendMedia(300);
  rig.transport.SetFail(true);
  EXPECT_EQ(-1, rig.sender.ReSendPacket(first, 0));
  EXPECT_TRUE(trace.Has("RTP Sender: RTX: Send to network failed. SN 1000"));
  rig.transport.SetFail(false);
  EXPECT_EQ(300, rig.sender.ReSendPacket(first + 1, 0));
  EXPECT_EQ(0, rig.sender.ReSendPacket(first + 7, 0));
  EXPECT_TRUE(trace.Has("RTP Sender: RTX: Packet history not found. SN 1007"));
}

// RTX in the standard form of RFC 4588 and in the system's own form.
TEST(RtpSendRtx, BothFormsOfAResentPacket) {
  struct Case {
    bool standard;
    size_t length;
  };
  for (const Case c : {Case{true, 502}, Case{false, 508}}) {
    Rig rig;
    rig.sender.SetRtxStatus(kRtxRetransmitted, true, 0x0A0B0C0D);
    rig.sender.SetRtxPayloadType(97);
    rig.sender.SetRtxStandardForm(c.standard);
    const uint16_t seq = rig.sender.SequenceNumber();
    const Bytes original = rig.SendMedia(500);
    rig.transport.Clear();
    rig.sender.OnReceivedNack({seq}, 0);
    ASSERT_EQ(1u, rig.transport.Count());
    const Bytes rtx = rig.transport.Packets()[0];
    ASSERT_EQ(c.length, rtx.size());
    const Bytes payload(original.begin() + 12, original.end());
    if (c.standard) {
      EXPECT_EQ(0x80 | 97, rtx[1]);  // the marker stays
      EXPECT_EQ(0x0A0B0C0Du, rtpsend_util::Ssrc(rtx));
      EXPECT_EQ(rtpsend_util::Ts(original), rtpsend_util::Ts(rtx));
      EXPECT_EQ(seq, ReadU16BigEndian(rtx.data() + 12));  // OSN
      EXPECT_EQ(payload, Bytes(rtx.begin() + 14, rtx.end()));
    } else {
      EXPECT_EQ(original[0] | 0x10, rtx[0]);
      EXPECT_EQ(original[1], rtx[1]);
      EXPECT_EQ(seq, rtpsend_util::Seq(rtx));
      EXPECT_EQ(0x01020304u, rtpsend_util::Ssrc(rtx));
      EXPECT_EQ(Bytes({0x10, 0x00, 0x00, 0x01, 100, 2}), Bytes(rtx.begin() + 12, rtx.begin() + 18));
      EXPECT_EQ(payload, Bytes(rtx.begin() + 20, rtx.end()));
      // The receiver's parser reads the tag back.
      RtpExtensionMap map;
      map.Register(kRtpExtensionRtx, 100);
      const RtpHeader header = rtpsend_util::Parse(rtx, &map);
      EXPECT_TRUE(header.extension.rtx.present);
      EXPECT_EQ(ReadU16BigEndian(rtx.data() + 18), header.extension.rtx.sequenceNumber);
    }
    // The next RTX packet (past the resend interval) takes the next RTX
    // sequence number.
    const uint16_t rtx_seq = c.standard ? rtpsend_util::Seq(rtx) : ReadU16BigEndian(rtx.data() + 18);
    rig.clock.AdvanceTimeMilliseconds(RTPSender::kMinResendIntervalMs + 5);
    rig.sender.OnReceivedNack({seq}, 0);
    const Bytes again = rig.transport.Packets()[1];
    EXPECT_EQ(static_cast<uint16_t>(rtx_seq + 1),
              c.standard ? rtpsend_util::Seq(again) : ReadU16BigEndian(again.data() + 18));
  }
}

TEST(RtpSendRtx, OwnFormKeepsTheStoredElements) {
  Rig rig;
  rig.sender.SetRtxStatus(kRtxRetransmitted, true, 0x0A0B0C0D);
  // A stored packet with a two-byte block of one word (an RTCP-less csum
  // placeholder element 77 of 2 bytes).
  Bytes packet = {0x90, 96, 0x00, 0x09, 0, 0, 0, 1, 0x01, 0x02, 0x03, 0x04,
                  0x10, 0x00, 0x00, 0x01, 77, 2, 0xCA, 0xFE, 0xD0, 0xD1, 0xD2};
  ASSERT_EQ(0, rig.sender.SendToNetwork(packet.data(), 3, 20, 0, kStorageRetransmit, 2));
  rig.transport.Clear();
  ASSERT_EQ(static_cast<int32_t>(packet.size() + 4), rig.sender.ReSendPacket(9, 0));
  const Bytes rtx = rig.transport.Packets()[0];
  EXPECT_EQ(Bytes({0x10, 0x00, 0x00, 0x02, 100, 2}), Bytes(rtx.begin() + 12, rtx.begin() + 18));
  EXPECT_EQ(Bytes({77, 2, 0xCA, 0xFE, 0xD0, 0xD1, 0xD2}), Bytes(rtx.begin() + 20, rtx.end()));
}

TEST(RtpSendRtx, ModeTwoSendsEveryStoredPacketTwice) {
  Rig rig;
  rig.sender.SetRtxStatus(kRtxAll, true, 0x0A0B0C0D);
  rig.sender.SetRtxStandardForm(true);
  rig.SendMedia(300);
  rig.SendMedia(300, kStorageNoRetransmit);
  const std::vector<Bytes> packets = rig.transport.Packets();
  ASSERT_EQ(3u, packets.size());
  EXPECT_EQ(0x0A0B0C0Du, rtpsend_util::Ssrc(packets[0]));  // the RTX copy goes first
  EXPECT_EQ(302u, packets[0].size());
  EXPECT_EQ(0x01020304u, rtpsend_util::Ssrc(packets[1]));
  EXPECT_EQ(0x01020304u, rtpsend_util::Ssrc(packets[2]));
  EXPECT_EQ(3u, rig.sender.PacketCountSent());
  EXPECT_EQ(3u * 288u, rig.sender.ByteCountSent());
}

TEST(RtpSendPadding, PacerRequestBeforeAndAfterAFrame) {
  Rig rig;
  ASSERT_EQ(0, rig.sender.RegisterPayload("I420", 96, 90000, 0, 0));
  RtpVideoCodecType type;
  ASSERT_EQ(0, rig.sender.CheckPayloadType(96, &type));
  EXPECT_EQ(0, rig.sender.TimeToSendPadding(100));  // no frame has ended
  rig.SendMedia(100, kStorageRetransmit, false);
  EXPECT_EQ(0, rig.sender.TimeToSendPadding(100));  // the last header did not end a frame
  const Bytes media = rig.SendMedia(100);
  rig.transport.Clear();
  EXPECT_EQ(224, rig.sender.TimeToSendPadding(100));
  ASSERT_EQ(1u, rig.transport.Count());
  const Bytes pad = rig.transport.Packets()[0];
  ASSERT_EQ(12u + 224u, pad.size());
  EXPECT_EQ(0xA0, pad[0]);  // version 2 and the padding bit
  EXPECT_EQ(96, pad[1]);    // no marker
  EXPECT_EQ(static_cast<uint16_t>(rtpsend_util::Seq(media) + 1), rtpsend_util::Seq(pad));
  EXPECT_EQ(rtpsend_util::Ts(media), rtpsend_util::Ts(pad));
  EXPECT_EQ(224, pad.back());
  EXPECT_EQ(224, rtpsend_util::Parse(pad).paddingLength);
  // Sent without storing: a NACK for it finds nothing.
  EXPECT_EQ(0, rig.sender.ReSendPacket(rtpsend_util::Seq(pad), 0));
}

TEST(RtpSendPadding, TargetBitrateDeficitOnAnEmptyFrame) {
  TraceLines trace;
  Rig rig;
  ASSERT_EQ(0, rig.sender.RegisterPayload("I420", 96, 90000, 0, 0));
  rig.sender.SetTargetSendBitrate(500000);
  rig.sender.ProcessBitrate();  // starts the meter's interval now
  for (int i = 0; i < 50; ++i) rig.SendMedia(1000);  // 400000 bit/s at once
  ASSERT_EQ(400u, rig.sender.ActualSendBitrateKbit());
  rig.transport.Clear();
  EXPECT_EQ(0, rig.sender.SendOutgoingData(kFrameEmpty, 96, 123456, 5, nullptr, 0, nullptr, nullptr, nullptr,
                                           nullptr));
  const std::vector<Bytes> pads = rig.transport.Packets();
  ASSERT_EQ(56u, pads.size());
  size_t total = 0;
  for (size_t i = 0; i < pads.size(); ++i) {
    const size_t padding = pads[i].size() - 12;
    EXPECT_EQ(i < 55 ? 224u : 192u, padding) << i;
    EXPECT_EQ(padding, pads[i].back());
    EXPECT_EQ(123456u, rtpsend_util::Ts(pads[i]));  // the capture timestamp as given
    total += padding;
  }
  EXPECT_EQ(12512u, total);
  EXPECT_TRUE(trace.Has("BWE: sender pad bitrate(current=400000 target=500000 diff=100000 byte=12500)"));
  // Stored without resend rights: never resent.
  const uint16_t pad_seq = rtpsend_util::Seq(pads[3]);
  rig.transport.Clear();
  rig.sender.OnReceivedNack({pad_seq}, 0);
  EXPECT_EQ(0u, rig.transport.Count());
  EXPECT_TRUE(trace.Has("RTP Sender: RTX: Skip resend. Length 236 type 1."));
  // No deficit: nothing is sent and the frame succeeds.
  rig.sender.SetTargetSendBitrate(0);
  EXPECT_EQ(0, rig.sender.SendOutgoingData(kFrameEmpty, 96, 1, 5, nullptr, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(0u, rig.transport.Count());
}

TEST(RtpSendPadding, PaddingUsesTheRtxStreamWhenRtxIsOn) {
  Rig rig;
  ASSERT_EQ(0, rig.sender.RegisterPayload("I420", 96, 90000, 0, 0));
  RtpVideoCodecType type;
  ASSERT_EQ(0, rig.sender.CheckPayloadType(96, &type));
  rig.sender.SetRtxStatus(kRtxRetransmitted, true, 0x0A0B0C0D);
  rig.sender.SetRtxPayloadType(97);
  rig.SendMedia(100);
  rig.transport.Clear();
  EXPECT_EQ(448, rig.sender.TimeToSendPadding(300));
  ASSERT_EQ(2u, rig.transport.Count());
  for (const Bytes& pad : rig.transport.Packets()) {
    EXPECT_EQ(0x0A0B0C0Du, rtpsend_util::Ssrc(pad));
    EXPECT_EQ(97, pad[1]);
  }
}

// Frames on one thread, NACK resends on another: every resent packet equals
// what was first sent under its number.
TEST(RtpSendThreads, SendsMeetNackResends) {
  Rig rig;
  rig.sender.SetTargetSendBitrate(2000000);
  std::atomic<bool> done{false};
  std::mutex sent_mutex;
  std::map<uint16_t, Bytes> sent;
  std::thread sender_thread([&] {
    for (int i = 0; i < 2000; ++i) {
      const uint16_t seq = rig.sender.SequenceNumber();
      Bytes bytes = rig.SendMedia(200 + (i % 50));
      std::lock_guard<std::mutex> lock(sent_mutex);
      sent[seq] = std::move(bytes);
    }
    done = true;
  });
  std::thread nack_thread([&] {
    // A round for each stretch the sender went on (a starved sender on a
    // busy machine gets no empty rounds), and 50 more once it is done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int rounds_after = 0;
    uint16_t last = rig.sender.SequenceNumber();
    while (rounds_after < 50 && std::chrono::steady_clock::now() < deadline) {
      const bool finished = done.load();
      const uint16_t newest = rig.sender.SequenceNumber();
      if (!finished && newest == last) {
        std::this_thread::yield();
        continue;
      }
      last = newest;
      std::vector<uint16_t> nack;
      for (uint16_t k = 1; k <= 20; ++k) nack.push_back(static_cast<uint16_t>(newest - k * 3));
      rig.sender.OnReceivedNack(nack, 0);
      rig.clock.AdvanceTimeMilliseconds(1001);
      if (finished) ++rounds_after;
    }
  });
  sender_thread.join();
  nack_thread.join();
  const std::vector<Bytes> packets = rig.transport.Packets();
  EXPECT_GT(packets.size(), 2000u);
  std::map<uint16_t, int> seen;
  for (const Bytes& p : packets) {
    const uint16_t seq = rtpsend_util::Seq(p);
    ASSERT_TRUE(sent.count(seq) == 1) << seq;
    EXPECT_EQ(sent[seq], p) << seq;
  }
  EXPECT_EQ(2000u, sent.size());
}

TEST(RtpSendPadding, EnabledPacerDrivesPaddingItself) {
  SimulatedClock clock(1000000 * 1000LL);
  CaptureTransport transport;
  rtpsend_util::ScriptedPacer pacer;
  RTPSender sender(4, false, &clock, &transport, nullptr, &pacer);
  ASSERT_EQ(0, sender.RegisterPayload("I420", 96, 90000, 0, 0));
  sender.SetSendingMediaStatus(true);
  sender.SetTargetSendBitrate(500000);
  uint8_t buffer[IP_PACKET_SIZE] = {};
  sender.SendToNetwork(buffer, 0, sender.BuildRTPheader(buffer, 96, true, 0, 0, true), 0, kStorageNone, 2);
  transport.Clear();
  EXPECT_EQ(0, sender.SendOutgoingData(kFrameEmpty, 96, 1, 5, nullptr, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(0u, transport.Count());
  EXPECT_TRUE(pacer.calls.empty());
  // Its own padding request goes out at once, unstored and unpaced.
  EXPECT_EQ(224, sender.TimeToSendPadding(1));
  EXPECT_EQ(1u, transport.Count());
  EXPECT_TRUE(pacer.calls.empty());
}

}  // namespace rtpsend_retransmit_test
