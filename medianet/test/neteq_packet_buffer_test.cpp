// The audio packet buffer: playout order across the sequence-number and
// timestamp wraps, duplicates, the capacity flushes, the front and discard
// queries, payload-type changes of a list and the incoming-rate status.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/audio_coding/neteq4/packet_buffer.h"
#include "neteq_test_util.h"
#include "rtpbase_trace_capture.h"

namespace neteq_packet_buffer_test {

using neteq_test_util::Drain;
using neteq_test_util::Held;
using neteq_test_util::MakePacket;
using neteq_test_util::PacketSpec;
using webrtc::PacketBuffer;

// Room for 640 packets and 302080 payload bytes, the two bounds that the capacity test fills
// exactly and then exceeds by one.
PacketBuffer MakeVoiceBuffer() {
  return PacketBuffer(PacketBuffer::kVoiceChannelMaxPackets, PacketBuffer::kVoiceChannelMaxMemoryBytes, 0x10002);
}

// results runs parallel to arrivals, one InsertPacket code for each packet in arrival order.
// expected lists the same packets in playout order, so the two lists differ wherever a packet
// arrives late.
struct OrderCase {
  const char* name;
  std::vector<PacketSpec> arrivals;
  std::vector<int> results;
  std::vector<Held> expected;
};

// A primary packet finds its place by sequence number, compared across the wrap: 65535 goes before
// 0 although its value is larger. A redundant copy finds its place by timestamp unless its last
// flag is set, which is why the copy with sequence number 0 can land between 3 and 5.
TEST(NeteqPacketBuffer, PlayoutOrderAcrossWraps) {
  const OrderCase cases[] = {
      {"in order across the sequence wrap",
       {{65534, 100}, {65535, 260}, {0, 420}, {1, 580}},
       {0, 0, 0, 0},
       {{65534, 100}, {65535, 260}, {0, 420}, {1, 580}}},
      {"late packet lands before the wrapped ones",
       {{65534, 100}, {0, 420}, {1, 580}, {65535, 260}},
       {0, 0, 0, 0},
       {{65534, 100}, {65535, 260}, {0, 420}, {1, 580}}},
      {"a packet older than all goes to the front",
       {{10, 1600}, {11, 1760}, {9, 1440}},
       {0, 0, 0},
       {{9, 1440}, {10, 1600}, {11, 1760}}},
      // Redundant copies without the extension's flag go by timestamp,
      // across the timestamp wrap.
      {"redundant copy placed by timestamp across the wrap",
       {{3, 0xFFFFFF00}, {5, 0x40}, {0, 0xFFFFFFA0, neteq_test_util::kPtPcmu, 80, false}},
       {0, 0, 0},
       {{3, 0xFFFFFF00}, {0, 0xFFFFFFA0}, {5, 0x40}}},
      // With the flag the copy goes by its sequence number instead.
      {"rebuilt redundant copy placed by sequence number",
       {{3, 480}, {5, 800}, {4, 640, neteq_test_util::kPtPcmu, 80, false, true}},
       {0, 0, 0},
       {{3, 480}, {4, 640}, {5, 800}}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    PacketBuffer buffer = MakeVoiceBuffer();
    std::vector<int> results;
    // The buffer takes over the raw pointer whatever it returns, so no test deletes a packet after
    // handing it in.
    for (const PacketSpec& spec : c.arrivals) results.push_back(buffer.InsertPacket(MakePacket(spec)));
    EXPECT_EQ(results, c.results);
    // The count has to be checked before Drain, which takes the packets out. The zero count and
    // zero bytes afterwards show that extraction gives back what each insertion added.
    EXPECT_EQ(buffer.PacketCount(), static_cast<int>(c.arrivals.size()));
    EXPECT_EQ(Drain(&buffer), c.expected);
    EXPECT_EQ(buffer.PacketCount(), 0);
    EXPECT_EQ(buffer.MemoryBytes(), 0);
  }
}

TEST(NeteqPacketBuffer, DuplicatesAreDroppedAndCountedInTheStatusLine) {
  rtpbase_trace::TraceCapture trace;
  PacketBuffer buffer = MakeVoiceBuffer();
  // Three primary packets with timestamps 0, 160 and 320 and 100 bytes each. The two duplicates
  // below are aimed at sequence number 1 and at timestamp 320.
  for (uint16_t seq = 0; seq < 3; ++seq) ASSERT_EQ(buffer.InsertPacket(MakePacket({seq, seq * 160u, 0, 100})), 0);
  // A primary packet whose sequence number is held (its timestamp does not
  // matter), and a redundant copy whose timestamp is held.
  EXPECT_EQ(buffer.InsertPacket(MakePacket({1, 9999, 0, 100})), PacketBuffer::Duplicate);
  // Sequence number 40 is not held. The copy is refused because packet 2 already carries timestamp
  // 320.
  EXPECT_EQ(buffer.InsertPacket(MakePacket({40, 320, 0, 50, false})), PacketBuffer::Duplicate);
  EXPECT_EQ(trace.Count("InsertPacket: Duplicate packet sn=1"), 1);
  EXPECT_EQ(trace.Count("InsertPacket: Duplicate packet sn=40"), 1);
  EXPECT_EQ(buffer.PacketCount(), 3);
  // Still 3 x 100 bytes: a refused duplicate adds nothing to the memory count, though the incoming
  // statistics below do record it.
  EXPECT_EQ(buffer.MemoryBytes(), 300);

  int packet_rate = -1;
  int byte_rate = -1;
  buffer.IncomingRateStatistics(&packet_rate, &byte_rate, 1000);
  // 3 packets in 1000 ms: 3.5 truncated to 3, averaged with the previous 0.
  EXPECT_EQ(packet_rate, 1);
  EXPECT_EQ(byte_rate, 300);
  // The number in parentheses is the raw count of the window, equal to the rate here because the
  // window is exactly 1000 ms. The refused primary packet appears as 100 under bps_dup and the
  // refused redundant copy as 50 under bps_red; bps holds only the 300 accepted bytes.
  EXPECT_EQ(trace.Count("Audio incoming status: fps=3(3) bps=300(300) bps_red=50(50) bps_dup=100(100)",
                        webrtc::kTraceStateInfo),
            1)
      << trace.All();
}

// Reaching a limit exactly is allowed. Exceeding it empties the buffer first and then stores the
// new packet, so Flushed still means that the packet was accepted. Only a packet that could not
// fit even in an empty buffer is refused.
TEST(NeteqPacketBuffer, CapacityFlushes) {
  rtpbase_trace::TraceCapture trace;
  {
    SCOPED_TRACE("packet count");
    PacketBuffer buffer = MakeVoiceBuffer();
    for (int i = 0; i < 640; ++i) {
      ASSERT_EQ(buffer.InsertPacket(MakePacket({static_cast<uint16_t>(i), i * 160u})), 0);
    }
    // The 641st packet throws out the 640 held ones and remains alone, hence a count of 1 and 160
    // bytes, the default payload length.
    EXPECT_EQ(buffer.InsertPacket(MakePacket({640, 640 * 160u})), PacketBuffer::Flushed);
    EXPECT_EQ(buffer.PacketCount(), 1);
    EXPECT_EQ(buffer.MemoryBytes(), 160);
    EXPECT_EQ(buffer.InsertPacket(MakePacket({641, 641 * 160u})), 0);
    // Counted inside this block because the trace is shared by the whole test and the blocks below
    // overflow their buffers too.
    EXPECT_EQ(trace.Count("Packet buffer full", webrtc::kTraceError), 1);
  }
  {
    SCOPED_TRACE("payload bytes");
    PacketBuffer buffer(640, 1000, 1);
    ASSERT_EQ(buffer.InsertPacket(MakePacket({1, 160, 0, 600})), 0);
    ASSERT_EQ(buffer.InsertPacket(MakePacket({2, 320, 0, 400})), 0);  // exactly full
    // 600 + 400 bytes fill the limit of 1000, so a single further byte is enough to flush both
    // packets.
    EXPECT_EQ(buffer.InsertPacket(MakePacket({3, 480, 0, 1})), PacketBuffer::Flushed);
    EXPECT_EQ(buffer.PacketCount(), 1);
    EXPECT_EQ(buffer.MemoryBytes(), 1);
  }
  {
    SCOPED_TRACE("larger than the whole buffer");
    PacketBuffer buffer = MakeVoiceBuffer();
    ASSERT_EQ(buffer.InsertPacket(MakePacket({1, 160})), 0);
    // One byte above the limit. The flush comes before the refusal, so packet 1 is lost as well
    // and the buffer ends up empty.
    EXPECT_EQ(buffer.InsertPacket(MakePacket({2, 320, 0, 302081})), PacketBuffer::DoesNotFit);
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(buffer.MemoryBytes(), 0);
    EXPECT_EQ(buffer.InsertPacket(MakePacket({3, 480, 0, 302080})), 0);
  }
}

TEST(NeteqPacketBuffer, BadPacketsAreRefusedAndDeleted) {
  rtpbase_trace::TraceCapture trace;
  PacketBuffer buffer = MakeVoiceBuffer();
  EXPECT_EQ(buffer.InsertPacket(nullptr), PacketBuffer::BadPacket);
  webrtc::Packet* no_payload = MakePacket({1, 160});
  // The packet object stays valid and only its payload pointer becomes null, which is a different
  // check from the null packet above.
  no_payload->payload.reset();
  EXPECT_EQ(buffer.InsertPacket(no_payload), PacketBuffer::BadPacket);
  // A negative length would take the byte count below zero.
  EXPECT_EQ(buffer.InsertPacket(MakePacket({2, 320, 0, -5})), PacketBuffer::BadPacket);
  EXPECT_EQ(trace.Count("InsertPacket: Invalid packet", webrtc::kTraceError), 3);
  EXPECT_TRUE(buffer.IsEmpty());
  EXPECT_EQ(buffer.MemoryBytes(), 0);
}

TEST(NeteqPacketBuffer, FrontQueriesAndExtraction) {
  PacketBuffer buffer = MakeVoiceBuffer();
  // A marker value: the check for 7 below shows that queries on an empty buffer leave the output
  // alone.
  uint32_t ts = 7;
  EXPECT_EQ(buffer.FrontTimestamp(&ts), PacketBuffer::Empty);
  EXPECT_EQ(buffer.FirstTimestampAtOrAbove(0, &ts), PacketBuffer::Empty);
  EXPECT_EQ(buffer.FrontHeader(), nullptr);
  EXPECT_EQ(buffer.GetNextPacket(nullptr), nullptr);
  EXPECT_EQ(buffer.DiscardNextPacket(), PacketBuffer::Empty);
  EXPECT_EQ(buffer.TimestampSpan(), 0);
  EXPECT_EQ(ts, 7u);

  // Timestamps across the wrap; two packets share 0x40 (two frames of one
  // timestamp: the second is discarded with the first's extraction).
  ASSERT_EQ(buffer.InsertPacket(MakePacket({1, 0xFFFFFF80, 0, 10})), 0);
  ASSERT_EQ(buffer.InsertPacket(MakePacket({2, 0x40, 0, 20})), 0);
  ASSERT_EQ(buffer.InsertPacket(MakePacket({3, 0x40, 0, 30})), 0);
  ASSERT_EQ(buffer.InsertPacket(MakePacket({4, 0x100, 0, 40})), 0);
  EXPECT_EQ(buffer.FrontTimestamp(nullptr), PacketBuffer::NullOutput);
  EXPECT_EQ(buffer.FrontTimestamp(&ts), 0);
  EXPECT_EQ(ts, 0xFFFFFF80u);
  // Last timestamp minus first, modulo 2^32: 0x100 - 0xFFFFFF80 = 0x180, or 384. The duration of
  // the last packet itself is not included.
  EXPECT_EQ(buffer.TimestampSpan(), 0x180);
  ASSERT_NE(buffer.FrontHeader(), nullptr);
  EXPECT_EQ(buffer.FrontHeader()->sequenceNumber, 1);
  // Plain unsigned order: nothing wrapped lies at or above 0xFFFFFF00 but
  // the first packet; above it nothing at all.
  EXPECT_EQ(buffer.FirstTimestampAtOrAbove(0xFFFFFF00, &ts), 0);
  EXPECT_EQ(ts, 0xFFFFFF80u);
  EXPECT_EQ(buffer.FirstTimestampAtOrAbove(0xFFFFFF81, &ts), PacketBuffer::NoMatch);
  // The search runs in playout order and stops at the first match, so it gives 0xFFFFFF80 and not
  // 0x100, which is numerically closer to 0x41.
  EXPECT_EQ(buffer.FirstTimestampAtOrAbove(0x41, &ts), 0);
  EXPECT_EQ(ts, 0xFFFFFF80u);
  EXPECT_EQ(buffer.FirstTimestampAtOrAbove(0x41, nullptr), PacketBuffer::NullOutput);

  // Waiting times add up while a packet is held: 3 + 2 gives the 5 read from the extracted packet.
  buffer.AddWaitingTime(3);
  buffer.AddWaitingTime(2);
  int discarded = -1;
  // GetNextPacket hands ownership to the caller, hence the deletes. discarded counts only the
  // further packets dropped for sharing the extracted timestamp, not the extracted one.
  webrtc::Packet* first = buffer.GetNextPacket(&discarded);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->header.sequenceNumber, 1);
  EXPECT_EQ(first->waiting_time, 5);
  EXPECT_EQ(discarded, 0);
  delete first;
  webrtc::Packet* second = buffer.GetNextPacket(&discarded);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->header.sequenceNumber, 2);
  EXPECT_EQ(discarded, 1);
  delete second;
  EXPECT_EQ(buffer.PacketCount(), 1);
  // Of the 100 bytes inserted, 10 and 20 were extracted and 30 were dropped along with packet 2,
  // which leaves the 40 of packet 4.
  EXPECT_EQ(buffer.MemoryBytes(), 40);
  EXPECT_EQ(buffer.DiscardNextPacket(), 0);
  EXPECT_TRUE(buffer.IsEmpty());
  EXPECT_EQ(buffer.MemoryBytes(), 0);
}

// A packet is old when limit - timestamp, modulo 2^32, lies between 1 and 0x7FFFFFFE. Discarding
// works from the front and ends at the first packet that is not old: in the 0x7FFFFFFF case the
// second packet is 160 behind the limit, yet it stays because the first one stops the loop.
TEST(NeteqPacketBuffer, DiscardOldPacketsStopsAtTheLimitOrAhead) {
  struct Case {
    const char* name;
    std::vector<uint32_t> held;
    uint32_t limit;
    int discarded;
    size_t left;
  };
  const uint32_t limit = 0x90000000u;
  const Case cases[] = {
      {"first packet at the limit", {limit, limit + 160}, limit, 0, 2},
      {"older ones go, the one at the limit stays", {limit - 320, limit - 160, limit, limit + 160}, limit, 2, 2},
      {"0x7FFFFFFE behind goes", {limit - 0x7FFFFFFEu, limit + 160}, limit, 1, 1},
      {"0x7FFFFFFF behind stays and stops", {limit - 0x7FFFFFFFu, limit - 160}, limit, 0, 2},
      {"everything older", {limit - 480, limit - 320}, limit, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PacketBuffer buffer = MakeVoiceBuffer();
    uint16_t seq = 100;
    // Rising sequence numbers keep the packets in the listed order, whatever the distance between
    // their timestamps.
    for (uint32_t ts : c.held) ASSERT_EQ(buffer.InsertPacket(MakePacket({seq++, ts})), 0);
    EXPECT_EQ(buffer.DiscardOldPackets(c.limit), c.discarded);
    EXPECT_EQ(buffer.PacketCount(), static_cast<int>(c.left));
    EXPECT_EQ(buffer.MemoryBytes(), static_cast<int>(c.left) * 160);
  }
}

TEST(NeteqPacketBuffer, InsertPacketListFollowsPayloadTypeChanges) {
  using neteq_test_util::kPtCn;
  using neteq_test_util::kPtCnWide;
  using neteq_test_util::kPtDtmf;
  using neteq_test_util::kPtPcma;
  using neteq_test_util::kPtPcmu;
  using neteq_test_util::kPtRed;
  rtpbase_trace::TraceCapture trace;
  webrtc::DecoderDatabase db;
  neteq_test_util::RegisterTestDecoders(&db);

  struct Case {
    const char* name;
    std::vector<PacketSpec> list;
    // 0 if nothing was lost, 1 if a type change flushed the buffer, 6 if a duplicate was dropped
    // and no flush took place.
    int result;
    uint8_t speech_pt;
    uint8_t cng_pt;
    // Packets in the buffer afterwards, counting the one it held beforehand unless a flush removed
    // it.
    int held;
  };
  // Each list goes into a buffer that already holds one PCMU packet, with
  // current speech type 0 and no comfort-noise type yet.
  const Case cases[] = {
      {"telephone event and RED between PCMU",
       {{2, 320, kPtPcmu}, {3, 320, kPtDtmf, 4}, {4, 480, kPtRed, 40}, {5, 640, kPtPcmu}},
       0,
       kPtPcmu,
       255,
       5},
      {"speech type change flushes", {{2, 320, kPtPcmu}, {3, 480, kPtPcma}}, 1, kPtPcma, 255, 1},
      {"first comfort noise sets its type", {{2, 320, kPtCn, 1}, {3, 480, kPtPcmu}}, 0, kPtPcmu, kPtCn, 3},
      {"comfort-noise type change flushes and forgets the speech type",
       {{2, 320, kPtCn, 1}, {3, 480, kPtCnWide, 1}},
       1,
       255,
       kPtCnWide,
       1},
      {"duplicate", {{2, 320}, {2, 320}, {3, 480}}, 6, kPtPcmu, 255, 3},
      {"flush wins over duplicate", {{1, 160}, {3, 480, kPtPcma}}, 1, kPtPcma, 255, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PacketBuffer buffer = MakeVoiceBuffer();
    ASSERT_EQ(buffer.InsertPacket(MakePacket({1, 160})), 0);
    webrtc::PacketList list;
    for (const PacketSpec& spec : c.list) list.push_back(MakePacket(spec));
    // Both types are read and written by the call, and 255 stands for none.
    uint8_t speech_pt = kPtPcmu;
    uint8_t cng_pt = 255;
    // A flush also removes packets stored earlier from the same list: with PCMU 2 followed by PCMA
    // 3, packets 1 and 2 both go and only 3 is held. A duplicate does not end the loop, so packet
    // 3 behind it is still stored.
    EXPECT_EQ(buffer.InsertPacketList(&list, db, &speech_pt, &cng_pt), c.result);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(speech_pt, c.speech_pt);
    EXPECT_EQ(cng_pt, c.cng_pt);
    EXPECT_EQ(buffer.PacketCount(), c.held);
  }
  // Two of the cases switch from PCMU to PCMA, the plain change and the one that follows a
  // duplicate.
  EXPECT_EQ(trace.Count("PT changed: cur=0 packet=8", webrtc::kTraceError), 2);
  EXPECT_EQ(trace.Count("CN PT changed: cur=13 packet=98", webrtc::kTraceError), 1);
}

// Unlike a duplicate or a flush, a hard error ends the list at once. In both halves the caller
// gets back an empty list and owns none of its packets.
TEST(NeteqPacketBuffer, InsertPacketListErrorDeletesTheRest) {
  rtpbase_trace::TraceCapture trace;
  webrtc::DecoderDatabase db;
  neteq_test_util::RegisterTestDecoders(&db);
  PacketBuffer buffer = MakeVoiceBuffer();
  webrtc::PacketList list;
  list.push_back(MakePacket({1, 160}));
  list.push_back(nullptr);
  list.push_back(MakePacket({3, 480}));
  uint8_t speech_pt = 255;
  uint8_t cng_pt = 255;
  EXPECT_EQ(buffer.InsertPacketList(&list, db, &speech_pt, &cng_pt), PacketBuffer::BadPacket);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(buffer.PacketCount(), 1);  // the packet before the error stays
  EXPECT_EQ(speech_pt, neteq_test_util::kPtPcmu);

  // Too large for the whole buffer: the held packets are flushed on the
  // way, the rest of the list deleted.
  list.push_back(MakePacket({4, 640, 0, 302081}));
  list.push_back(MakePacket({5, 800}));
  EXPECT_EQ(buffer.InsertPacketList(&list, db, &speech_pt, &cng_pt), PacketBuffer::DoesNotFit);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(buffer.IsEmpty());
}

TEST(NeteqPacketBuffer, SampleCountAsksTheDecoders) {
  webrtc::DecoderDatabase db;
  neteq_test_util::RegisterTestDecoders(&db);
  PacketBuffer buffer = MakeVoiceBuffer();
  EXPECT_EQ(buffer.SampleCount(db, 480), 0);
  ASSERT_EQ(buffer.InsertPacket(MakePacket({1, 160, neteq_test_util::kPtPcmu, 160})), 0);  // 160 samples
  ASSERT_EQ(buffer.InsertPacket(MakePacket({2, 320, neteq_test_util::kPtPcma, 160})), 0);  // cannot tell
  ASSERT_EQ(buffer.InsertPacket(MakePacket({3, 480, 77, 160})), 0);                        // not registered
  // The second argument is the sample count assumed for a packet whose length no decoder can give.
  // PCMU has one byte per sample, so its 160 bytes count as 160, and the other two packets count
  // as 480 each.
  EXPECT_EQ(buffer.SampleCount(db, 480), 160 + 480 + 480);
}

TEST(NeteqPacketBuffer, IncomingRateStatisticsWindows) {
  rtpbase_trace::TraceCapture trace;
  PacketBuffer buffer = MakeVoiceBuffer();
  int packet_rate = -1;
  int byte_rate = -1;
  uint16_t seq = 0;
  // seq is captured by reference and carries on from step to step. Starting again at a used number
  // could turn new packets into duplicates.
  auto insert = [&](int n) {
    for (int i = 0; i < n; ++i, ++seq) ASSERT_EQ(buffer.InsertPacket(MakePacket({seq, seq * 160u, 0, 200})), 0);
  };

  struct Step {
    int packets;  // inserted before the call
    int64_t now_ms;
    int packet_rate;
    int byte_rate;
  };
  // Window 1 (0..1000): 50 packets of 200 bytes: 50.5 -> 50, averaged with
  // 0 -> 25; 10000 bytes/s. Within 1000 ms the stored rates come back (50,
  // not the averaged 25). Window 2 (1000..5000): 1 packet: 0.75 raised to 1,
  // (50 + 1) / 2 = 25; (200 * 100 / 4000) * 10 = 50 bytes/s. Window 3 is
  // empty: zeros.
  const Step steps[] = {
      {50, 1000, 25, 10000}, {0, 1500, 50, 10000}, {1, 5000, 25, 50},
      {0, 5200, 1, 50},      {0, 7000, 0, 0},      {0, 7100, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.now_ms);
    insert(step.packets);
    buffer.IncomingRateStatistics(&packet_rate, &byte_rate, step.now_ms);
    EXPECT_EQ(packet_rate, step.packet_rate);
    EXPECT_EQ(byte_rate, step.byte_rate);
  }
  EXPECT_EQ(trace.Count("Audio incoming status: fps=50(50) bps=10000(10000) bps_red=0(0) bps_dup=0(0)"), 1);
  // 200 bytes over the 4000 ms window make 50 bytes per second, so here the rate and the raw count
  // in parentheses differ.
  EXPECT_EQ(trace.Count("Audio incoming status: fps=1(1) bps=50(200) bps_red=0(0) bps_dup=0(0)"), 1);
  EXPECT_EQ(trace.Count("Audio incoming status: fps=0"), 2);

  // A flush starts the window at clock time zero again.
  insert(2);
  buffer.Flush();
  insert(1);
  // The two packets before the flush are not counted: 200 bytes over 10000 ms give 20 bytes per
  // second. A window still starting at 7000 would give (200 * 100 / 3000) * 10 = 60.
  buffer.IncomingRateStatistics(&packet_rate, &byte_rate, 10000);
  EXPECT_EQ(packet_rate, 0);  // 1 packet in 10 s: 0.6 raised to 1, averaged with 0
  EXPECT_EQ(byte_rate, 20);
}

}  // namespace neteq_packet_buffer_test
