// The frame's packet session: insertion order and payload placement (with
// Annex B start codes), duplicates, aggregation units sharing one sequence
// number, completeness and the edge marks, the sequence-number range with
// padding, the H.264/H.265 key-frame start tests, undecodable-unit removal,
// the retransmission arrival spread, the frame-checksum summary, the VP8
// partition table and the buffer-capacity bound.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "modules/video_coding/main/source/session_info.h"
#include "rtpbase_trace_capture.h"
#include "vcmframe_test_util.h"

namespace vcmframe_session_test {

using namespace webrtc;
using vcmframe_test_util::Bytes;
using vcmframe_test_util::Empty;
using vcmframe_test_util::H264;
using vcmframe_test_util::H265;
using vcmframe_test_util::Nal;
using vcmframe_test_util::Plain;

// Feeds packets to one VCMFrameSession, which copies their payloads into a buffer the fixture
// owns, then compares the session's list, bytes and answers with values worked out by hand. Stored
// packets point into `buffer_`, so a packet's position in the list and the position of its bytes
// must move together; the fixture's helpers read both sides of that. Tests that loop over cases
// reuse the session and call Clear() before each one. The closing test repeats the layout checks
// on generated streams, with a content rule that needs only the list entry to recompute the bytes.
class VcmFrameSession : public ::testing::Test {
 protected:
  // Returns what AddPacket returns: the bytes added, start code included, or a negative code when
  // nothing is stored (-2 for a duplicate, -1 for no room). The whole buffer is the capacity here;
  // tests of a tighter bound call AddPacket themselves.
  int32_t Add(const VCMVideoPacket& p) {
    return session_.AddPacket(p, buffer_.data(), false, 0, static_cast<uint32_t>(buffer_.size()));
  }
  std::vector<uint8_t> Content() const {
    return std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + session_.TotalLength());
  }
  // Gives the numbers in list order, not arrival order; units sharing a number repeat it.
  std::vector<uint16_t> Order() const {
    std::vector<uint16_t> sns;
    for (const auto& p : session_.Packets()) sns.push_back(p.sn);
    return sns;
  }
  // Every packet's payload lies at the sum of the sizes before it.
  void ExpectLayout() const {
    uint32_t offset = 0;
    for (const auto& p : session_.Packets()) {
      // Only a null pointer is skipped. An empty packet may hold a position as well, and must then
      // agree with the running offset, which its size of 0 leaves unchanged.
      if (p.payload != nullptr) {
        EXPECT_EQ(buffer_.data() + offset, p.payload);
      }
      offset += p.size;
    }
  }

  // The session keeps raw pointers into this vector, so it must not be resized while packets are
  // held. The 0xEE fill makes untouched bytes recognisable.
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(4096, 0xEE);
  VCMFrameSession session_{VCMTraceId(1, 2)};
};

TEST_F(VcmFrameSession, InOrderUnitsGetStartCodesAndComplete) {
  const auto a = Bytes(5, 0xA1), b = Bytes(6, 0xB2), c = Bytes(7, 0xC3);
  // 5 payload bytes plus a 4-byte start code give 9. The packet is flagged first but has no
  // marker, so the frame stays open.
  EXPECT_EQ(9, Add(H264(a, 100, Nal::kWhole, true, false, kVideoFrameKey)));
  EXPECT_FALSE(session_.IsComplete());
  EXPECT_EQ(10, Add(H264(b, 101, Nal::kWhole)));
  EXPECT_FALSE(session_.IsComplete());
  EXPECT_EQ(11, Add(H264(c, 102, Nal::kWhole, false, true)));
  EXPECT_TRUE(session_.IsComplete());
  // Completeness does not imply the decodable state: it remains false on a frame that has every
  // packet.
  EXPECT_FALSE(session_.IsDecodable());
  // Just the first of the three packets is a key packet; that is enough for the whole frame.
  EXPECT_EQ(kFrameKindKey, session_.FrameType());
  std::vector<uint8_t> expected = {0, 0, 0, 1};
  expected.insert(expected.end(), a.begin(), a.end());
  expected.insert(expected.end(), {0, 0, 0, 1});
  expected.insert(expected.end(), b.begin(), b.end());
  expected.insert(expected.end(), {0, 0, 0, 1});
  expected.insert(expected.end(), c.begin(), c.end());
  EXPECT_EQ(expected, Content());
  EXPECT_EQ(30u, session_.TotalLength());
  EXPECT_EQ(100, session_.FirstSeqNum());
  EXPECT_EQ(102, session_.LastSeqNum());
  // The set starts with foreign numbers to show that CollectSeqNums replaces the contents instead
  // of adding to them.
  std::set<uint16_t> sns = {1, 2};
  session_.CollectSeqNums(&sns);
  EXPECT_EQ((std::set<uint16_t>{100, 101, 102}), sns);
}

TEST_F(VcmFrameSession, ReorderedPacketsAreOrderedAndTheirBytesMoved) {
  struct Case {
    std::vector<uint16_t> arrival;
  };
  // These orders make a packet go in at the front, in the middle and at the end of a list that
  // already holds bytes.
  const Case cases[] = {{{102, 100, 101}}, {{101, 102, 100}}, {{100, 102, 101}}, {{102, 101, 100}}};
  for (const auto& c : cases) {
    session_.Clear();
    std::vector<std::vector<uint8_t>> payloads;
    for (uint16_t sn : c.arrival) {
      const uint16_t i = static_cast<uint16_t>(sn - 100);
      // Sizes 3, 4 and 5 differ so that a shift by the wrong length shows. For arrival 102, 100,
      // 101 the bytes of 102 start at 0, move to 3 when 100 arrives, then to 7 when 101 does.
      payloads.push_back(Bytes(3 + i, static_cast<uint8_t>(0x10 * (i + 1))));
      EXPECT_EQ(3 + i, Add(Plain(payloads.back(), sn, sn == 100, sn == 102)));
      ExpectLayout();
    }
    EXPECT_EQ((std::vector<uint16_t>{100, 101, 102}), Order());
    EXPECT_EQ((std::vector<uint8_t>{0x10, 0x10, 0x10, 0x20, 0x20, 0x20, 0x20, 0x30, 0x30, 0x30,
                                    0x30, 0x30}),
              Content());
    EXPECT_TRUE(session_.IsComplete());
  }
}

TEST_F(VcmFrameSession, OrderedAcrossTheSequenceWrap) {
  const auto a = Bytes(2, 1), b = Bytes(2, 2), c = Bytes(2, 3);
  // Number 0 comes first but is newer than 65534 and 65535 under wrapping comparison, so both must
  // be placed in front of it. A plain numeric sort would leave it at the head.
  Add(Plain(c, 0, false, true));
  Add(Plain(a, 65534, true));
  EXPECT_FALSE(session_.IsComplete());
  Add(Plain(b, 65535));
  EXPECT_EQ((std::vector<uint16_t>{65534, 65535, 0}), Order());
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 2, 2, 3, 3}), Content());
  EXPECT_TRUE(session_.IsComplete());
  EXPECT_EQ(65534, session_.FirstSeqNum());
  EXPECT_EQ(0, session_.LastSeqNum());
}

TEST_F(VcmFrameSession, DuplicatesAreRefusedPaddingCopiesToo) {
  rtpbase_trace::TraceCapture trace;
  const auto a = Bytes(4, 1), b = Bytes(4, 2);
  Add(Plain(a, 100, true));
  Add(Plain(a, 101));
  // The copy carries different bytes, yet is refused by its number alone; the content check below
  // shows that the bytes already held win.
  EXPECT_EQ(-2, Add(Plain(b, 101)));
  EXPECT_EQ(1, trace.Count("FB insert packet fail: duplicate packet. SN 101", kTraceStream));
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1}), Content());
  EXPECT_EQ(2u, session_.PacketCount());
  // A payload-less copy is a duplicate too (its size being 0 once let every
  // copy in: a frame's list grew without bound).
  EXPECT_EQ(0, Add(Empty(102)));
  EXPECT_EQ(-2, Add(Empty(102)));
  // Number 101 is held by a packet with payload, and an empty copy of it is refused just the same.
  EXPECT_EQ(-2, Add(Empty(101)));
  EXPECT_EQ(3u, session_.PacketCount());
  EXPECT_EQ(3, trace.Count("duplicate packet"));
  // A packet with payload may still follow a payload-less one of its number.
  EXPECT_EQ(4, Add(Plain(b, 102)));
  EXPECT_EQ(4u, session_.PacketCount());
  // Number 102 now has a packet with payload, so the allowance for following an empty one is used
  // up.
  EXPECT_EQ(-2, Add(Plain(a, 102)));
  ExpectLayout();
}

TEST_F(VcmFrameSession, AggregationUnitsShareOneSequenceNumber) {
  const auto a = Bytes(3, 1), b = Bytes(3, 2), c = Bytes(3, 3), d = Bytes(3, 4);
  // Each unit becomes its own list entry with its own start code: 3 + 4 = 7 bytes.
  EXPECT_EQ(7, Add(H264(a, 50, Nal::kAggFirst, true)));
  EXPECT_EQ(7, Add(H264(b, 50, Nal::kAggMiddle)));
  EXPECT_EQ(7, Add(H264(c, 50, Nal::kAggLast)));
  // The last unit of an aggregation packet does not end the frame; that takes the marker, which
  // comes with 51.
  EXPECT_FALSE(session_.IsComplete());
  EXPECT_EQ(7, Add(H264(d, 51, Nal::kWhole, false, true)));
  EXPECT_TRUE(session_.IsComplete());
  // Arrival order is kept among equal numbers.
  std::vector<uint8_t> firsts;
  // Index 4 is the first payload byte behind the 4-byte start code.
  for (const auto& p : session_.Packets()) firsts.push_back(p.payload[4]);
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), firsts);
  // A second copy of the aggregation packet: each unit is the unit with its
  // place already held (the copy once went in unit by unit after the last).
  rtpbase_trace::TraceCapture trace;
  EXPECT_EQ(-2, Add(H264(a, 50, Nal::kAggFirst, true)));
  EXPECT_EQ(-2, Add(H264(b, 50, Nal::kAggMiddle)));
  EXPECT_EQ(-2, Add(H264(c, 50, Nal::kAggLast)));
  EXPECT_EQ(3, trace.Count("FB insert packet fail: duplicate packet. SN 50", kTraceStream));
  // Several middle units: each place once.
  const auto e = Bytes(2, 5);
  // The places 0 to 3 are passed explicitly because the helper's default gives every middle unit
  // place 1, and the second one would then count as a duplicate. Number 49 also arrives after 50
  // and 51, so these units go in ahead of them.
  EXPECT_EQ(6, Add(H264(e, 49, Nal::kAggFirst, false, false, kVideoFrameDelta, 3000, 0)));
  EXPECT_EQ(6, Add(H264(e, 49, Nal::kAggMiddle, false, false, kVideoFrameDelta, 3000, 1)));
  EXPECT_EQ(6, Add(H264(e, 49, Nal::kAggMiddle, false, false, kVideoFrameDelta, 3000, 2)));
  EXPECT_EQ(-2, Add(H264(e, 49, Nal::kAggMiddle, false, false, kVideoFrameDelta, 3000, 2)));
  EXPECT_EQ(6, Add(H264(e, 49, Nal::kAggLast, false, false, kVideoFrameDelta, 3000, 3)));
  EXPECT_EQ(8u, session_.PacketCount());
  // A whole unit with a held number is a duplicate.
  EXPECT_EQ(-2, Add(H264(d, 51, Nal::kWhole)));
  EXPECT_EQ(std::vector<uint16_t>({49, 49, 49, 49, 50, 50, 50, 51}), Order());
  ExpectLayout();
}

TEST_F(VcmFrameSession, ThreeByteStartCodeFromTheChecksumElement) {
  const auto bytes = Bytes(5, 9);
  auto p = H264(bytes, 10, Nal::kWhole, true, true);
  // A length given by the packet replaces the default of 4, so 5 payload bytes take 8. The stored
  // size counts the code too, as the last check shows.
  p.hasStartCodeLength = true;
  p.startCodeLength = 3;
  EXPECT_EQ(8, Add(p));
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 1, 9, 9, 9, 9, 9}), Content());
  EXPECT_EQ(8u, session_.Packets().front().size);
}

TEST_F(VcmFrameSession, H265UnitsGetStartCodesOnTheirHeadOnly) {
  // The payload is a temporary that dies with this statement, so the later content check relies on
  // AddPacket having copied the bytes. The head gives 2 + 4 = 6, while the tail continues the same
  // unit and adds just its 2.
  EXPECT_EQ(6, Add(H265(Bytes(2, 1), 1, Nal::kHead, true)));
  EXPECT_EQ(2, Add(H265(Bytes(2, 2), 2, Nal::kTail, false, true)));
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 1, 1, 1, 2, 2}), Content());
  EXPECT_TRUE(session_.IsComplete());
}

TEST_F(VcmFrameSession, PaddingWidensTheSequenceRange) {
  // -1 means that nothing is held. It lies outside the 16-bit range, so it cannot be confused with
  // a real number such as 0.
  EXPECT_EQ(-1, session_.FirstSeqNum());
  EXPECT_EQ(-1, session_.LastSeqNum());
  Add(Empty(205));
  Add(Empty(204));
  EXPECT_EQ(204, session_.FirstSeqNum());
  EXPECT_EQ(205, session_.LastSeqNum());
  session_.Clear();
  Add(Plain(Bytes(2, 1), 199, true));
  Add(Plain(Bytes(2, 1), 200, false, true));
  // The marker is on 200, but the padding behind it still belongs to the range, so the last number
  // becomes 203. The frame kind stays that of the media.
  for (uint16_t sn = 201; sn <= 203; ++sn) Add(Empty(sn));
  EXPECT_EQ(199, session_.FirstSeqNum());
  EXPECT_EQ(203, session_.LastSeqNum());
  EXPECT_EQ(kFrameKindDelta, session_.FrameType());
}

TEST_F(VcmFrameSession, FrameKindFollowsThePackets) {
  // An empty packet leaves the delta kind; one flagged first sets empty,
  // and then the first media kind takes its place.
  Add(Empty(9));
  EXPECT_EQ(kFrameKindDelta, session_.FrameType());
  auto first = Empty(10);
  first.isFirst = true;
  Add(first);
  EXPECT_EQ(kFrameKindEmpty, session_.FrameType());
  const auto one = Bytes(1, 1);
  Add(Plain(one, 11));
  EXPECT_EQ(kFrameKindDelta, session_.FrameType());
  // One key packet makes the frame a key frame.
  auto key = Plain(one, 12);
  key.type = kFrameKindKey;
  Add(key);
  EXPECT_EQ(kFrameKindKey, session_.FrameType());
}

TEST_F(VcmFrameSession, EdgeMarksCompleteAGapFreeList) {
  session_.MarkFirstPacket();  // nothing held: nothing happens
  session_.MarkLastPacket();
  EXPECT_FALSE(session_.IsComplete());
  Add(Plain(Bytes(1, 1), 7, true));
  Add(Plain(Bytes(1, 1), 8));
  EXPECT_FALSE(session_.LastPacketPresent());
  // The mark does the work of a marker bit that no packet carried: 7 is flagged first, 8 follows
  // without a gap, and the frame becomes complete.
  session_.MarkLastPacket();
  EXPECT_TRUE(session_.IsComplete());

  session_.Clear();
  Add(Plain(Bytes(1, 1), 7));
  Add(Plain(Bytes(1, 1), 9, false, true));
  // The mark is set while 8 is still absent. It has to survive the later insertion, because no
  // packet of this case is flagged first.
  session_.MarkFirstPacket();
  EXPECT_TRUE(session_.FirstPacketPresent());
  EXPECT_FALSE(session_.IsComplete());  // 8 is missing
  Add(Plain(Bytes(1, 1), 8));
  EXPECT_TRUE(session_.IsComplete());
}

TEST_F(VcmFrameSession, KeyFrameStartTests) {
  struct Case {
    const char* name;
    bool h265;
    FrameType type;
    std::vector<Nal> nals;
    bool first_flag;
    bool expected;
  };
  // The rows fix the rule from both sides. Without a first flag, H.264 needs a key frame of three
  // packets and H.265 one of four; the last of these must begin a unit, so a body or tail there
  // fails. A flagged first packet is enough by itself, even for a delta frame.
  const Case cases[] = {
      {"h264 whole whole head", false, kVideoFrameKey, {Nal::kWhole, Nal::kWhole, Nal::kHead},
       false, true},
      {"h264 agg agg agg", false, kVideoFrameKey,
       {Nal::kAggFirst, Nal::kAggLast, Nal::kAggMiddle}, false, true},
      {"h264 two packets", false, kVideoFrameKey, {Nal::kWhole, Nal::kWhole}, false, false},
      {"h264 delta frame", false, kVideoFrameDelta, {Nal::kWhole, Nal::kWhole, Nal::kHead}, false,
       false},
      {"h264 third a body", false, kVideoFrameKey, {Nal::kWhole, Nal::kWhole, Nal::kBody}, false,
       false},
      {"h264 head first", false, kVideoFrameKey, {Nal::kHead, Nal::kWhole, Nal::kWhole}, false,
       false},
      {"h264 first flagged", false, kVideoFrameDelta, {Nal::kBody}, true, true},
      {"h265 whole x3 head", true, kVideoFrameKey,
       {Nal::kWhole, Nal::kWhole, Nal::kWhole, Nal::kHead}, false, true},
      {"h265 three packets", true, kVideoFrameKey, {Nal::kWhole, Nal::kWhole, Nal::kWhole}, false,
       false},
      {"h265 aggregation packet then head", true, kVideoFrameKey,
       {Nal::kAggFirst, Nal::kAggMiddle, Nal::kAggLast, Nal::kHead}, false, true},
      {"h265 aggregation packet then body", true, kVideoFrameKey,
       {Nal::kAggFirst, Nal::kAggMiddle, Nal::kAggLast, Nal::kBody}, false, false},
      {"h265 fourth tail", true, kVideoFrameKey,
       {Nal::kWhole, Nal::kWhole, Nal::kWhole, Nal::kTail}, false, false},
      {"h265 delta", true, kVideoFrameDelta, {Nal::kWhole, Nal::kWhole, Nal::kWhole, Nal::kWhole},
       false, false},
  };
  EXPECT_FALSE(session_.H264MayHaveFirstPacket());
  EXPECT_FALSE(session_.H265MayHaveFirstPacket());
  const auto bytes = Bytes(2, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session_.Clear();
    uint16_t sn = 300;
    for (Nal nal : c.nals) {
      // The flag goes to the lowest number only, 300, which is the head of the list.
      const bool first = c.first_flag && sn == 300;
      Add(c.h265 ? H265(bytes, sn, nal, first, false, c.type)
                 : H264(bytes, sn, nal, first, false, c.type));
      ++sn;
    }
    EXPECT_EQ(c.expected, c.h265 ? session_.H265MayHaveFirstPacket()
                                 : session_.H264MayHaveFirstPacket());
  }
}

TEST_F(VcmFrameSession, DropUndecodableUnits) {
  // body, tail, head, (gap) body, tail
  Add(H264(Bytes(3, 1), 10, Nal::kBody));
  Add(H264(Bytes(3, 2), 11, Nal::kTail));
  Add(H264(Bytes(3, 3), 12, Nal::kHead));
  Add(H264(Bytes(3, 4), 14, Nal::kBody));
  Add(H264(Bytes(3, 5), 15, Nal::kTail, false, true));
  // Only the head at 12 carries a start code: 3 + 3 + 7 + 3 + 3 = 19.
  EXPECT_EQ(19u, session_.TotalLength());
  // Units 10 and 11 have no head, and 14 and 15 are cut off from theirs by the gap at 13, so four
  // packets of 3 bytes go. The bytes of 12 then move down to the buffer's start.
  EXPECT_EQ(12, session_.DropUndecodablePackets());
  EXPECT_EQ(4, session_.DroppedPacketCount());
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 1, 3, 3, 3}), Content());
  // Dropped packets stay in the list without bytes, so their numbers remain held.
  EXPECT_EQ(5u, session_.PacketCount());
  ExpectLayout();
  EXPECT_EQ(0, session_.DropUndecodablePackets());

  // A whole list is untouched; an empty one gives 0.
  session_.Clear();
  EXPECT_EQ(0, session_.DropUndecodablePackets());
  Add(H264(Bytes(3, 1), 20, Nal::kHead, true));
  Add(H264(Bytes(3, 2), 21, Nal::kTail));
  Add(H264(Bytes(3, 3), 22, Nal::kWhole, false, true));
  EXPECT_EQ(0, session_.DropUndecodablePackets());
  // Clear() has also reset the count of 4 from the first part.
  EXPECT_EQ(0, session_.DroppedPacketCount());

  // A gap inside a fragmented unit cuts from the gap to the unit's tail;
  // the next unit stays.
  session_.Clear();
  Add(H264(Bytes(2, 1), 30, Nal::kHead, true));
  Add(H264(Bytes(2, 2), 32, Nal::kBody));
  Add(H264(Bytes(2, 3), 33, Nal::kTail));
  Add(H264(Bytes(2, 4), 34, Nal::kWhole, false, true));
  // The body and tail, 2 bytes each, are removed, and the whole unit at 34 moves from offset 10 to
  // 6.
  EXPECT_EQ(4, session_.DropUndecodablePackets());
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 4, 4}), Content());
  ExpectLayout();
}

TEST_F(VcmFrameSession, RetransmitArrivalSpread) {
  struct Case {
    std::vector<int64_t> arrivals;
    bool result;
    uint16_t min;
    uint16_t max;
  };
  // Results are distances from the earliest arrival, wherever it stands in the list. Distances of
  // 2, 4 and 5 ms are ignored while 10 ms counts, so the second row gives 40 and 90, not 5 and 90.
  const Case cases[] = {
      {{1000}, false, 7, 7},
      {{1000, 1005, 1040, 1090}, true, 40, 90},
      {{1000, 1004, 1010, 1002}, true, 10, 10},
      {{1090, 1000, 1011}, true, 11, 90},
  };
  rtpbase_trace::TraceCapture trace;
  const auto one = Bytes(1, 1);
  for (const auto& c : cases) {
    session_.Clear();
    uint16_t sn = 0;
    for (int64_t at : c.arrivals) {
      auto p = Plain(one, sn++);
      p.arrivalMs = at;
      Add(p);
    }
    // The value 7 shows that the outputs are left alone when the result is false.
    uint16_t lo = 7, hi = 7;
    EXPECT_EQ(c.result, session_.RetransmitArrivalSpread(&lo, &hi));
    EXPECT_EQ(c.min, lo);
    EXPECT_EQ(c.max, hi);
  }
  EXPECT_EQ(1, trace.Count("Current RTX RTT: min 40 max 90", kTraceDebug));
}

TEST_F(VcmFrameSession, FrameChecksumSummary) {
  struct Pkt {
    bool first;
    bool has;
    uint16_t csum;
  };
  struct Case {
    const char* name;
    std::vector<Pkt> pkts;
    bool valid;
    bool present;
    uint16_t csum;
  };
  // `valid` means that no packet behind the head carries a checksum, so a frame with none at all
  // is valid. If a later packet has one as well, the result is invalid but still reports the later
  // value; if the flagged first packet lacks one, nothing is reported.
  const Case cases[] = {
      {"none at all", {{false, false, 0}, {false, false, 0}}, true, false, 0},
      {"on the first-flagged only", {{true, true, 0x1111}, {false, false, 0}}, true, true, 0x1111},
      {"also on a later one", {{true, true, 0x1111}, {false, true, 0x2222}}, false, true, 0x2222},
      {"first-flagged lacks it", {{true, false, 0}, {false, true, 0x2222}}, false, false, 0},
      {"unflagged head carries it", {{false, true, 0x3333}, {false, false, 0}}, true, true, 0x3333},
      {"unflagged head then later", {{false, true, 0x3333}, {false, true, 0x4444}}, false, true,
       0x4444},
  };
  const auto one = Bytes(1, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session_.Clear();
    uint16_t sn = 40;
    for (const auto& k : c.pkts) {
      auto p = Plain(one, sn++, k.first);
      p.hasFrameCsum = k.has;
      p.frameCsum = k.csum;
      Add(p);
    }
    // No row expects 99, so the checksum has to be written in each case, even when none is
    // present.
    bool valid = false, present = true;
    uint16_t csum = 99;
    session_.FrameChecksum(&valid, &present, &csum);
    EXPECT_EQ(c.valid, valid);
    EXPECT_EQ(c.present, present);
    EXPECT_EQ(c.csum, csum);
  }
}

TEST_F(VcmFrameSession, Vp8AccessorsAndPartitionTable) {
  EXPECT_EQ(-1, session_.VP8PictureId());
  EXPECT_EQ(-1, session_.VP8TemporalIndex());
  EXPECT_FALSE(session_.VP8LayerSync());
  // All three packets get the same picture fields, so the accessor checks do not depend on which
  // packet is read. Only the partition fields and the edge flags vary.
  auto vp8 = [](const std::vector<uint8_t>& bytes, uint16_t sn, int part, bool begins,
                bool first, bool marker) {
    RtpPacketInfo info;
    info.header.sequenceNumber = sn;
    info.header.markerBit = marker;
    info.frameType = kVideoFrameDelta;
    info.video.firstPacketOfFrame = first;
    info.video.codec = kRtpVp8Video;
    info.video.codecHeader.VP8.pictureId = 300;
    info.video.codecHeader.VP8.layerZeroPicIdx = 7;
    info.video.codecHeader.VP8.tid = 2;
    info.video.codecHeader.VP8.layerSync = true;
    info.video.codecHeader.VP8.nonReference = true;
    info.video.codecHeader.VP8.partitionId = part;
    info.video.codecHeader.VP8.beginningOfPartition = begins;
    return VCMVideoPacket(bytes.data(), static_cast<uint32_t>(bytes.size()), info, 0);
  };
  const auto a = Bytes(10, 1), b = Bytes(5, 2), c = Bytes(8, 3);
  Add(vp8(a, 1, 0, true, true, false));
  Add(vp8(b, 2, 0, false, false, false));
  Add(vp8(c, 3, 2, true, false, true));
  EXPECT_EQ(300, session_.VP8PictureId());
  EXPECT_EQ(7, session_.VP8Tl0PicIndex());
  EXPECT_EQ(2, session_.VP8TemporalIndex());
  EXPECT_TRUE(session_.VP8LayerSync());
  EXPECT_TRUE(session_.VP8NonReference());

  RTPFragmentationHeader frag;
  EXPECT_EQ(23, session_.BuildVP8FragmentationHeader(buffer_.data(), 23, &frag));
  // The table runs to the highest partition id, 2, and so has three entries. This is an ASSERT
  // because the lines below index into it.
  ASSERT_EQ(3, frag.fragmentationVectorSize);
  EXPECT_EQ(0u, frag.fragmentationOffset[0]);
  EXPECT_EQ(15u, frag.fragmentationLength[0]);
  // No packet belongs to partition 1. It still gets an entry, with length 0 at the point where
  // partition 0 ends (10 + 5 = 15).
  EXPECT_EQ(15u, frag.fragmentationOffset[1]);
  EXPECT_EQ(0u, frag.fragmentationLength[1]);
  EXPECT_EQ(15u, frag.fragmentationOffset[2]);
  EXPECT_EQ(8u, frag.fragmentationLength[2]);
  // A buffer length shorter than the packets' bytes is refused.
  EXPECT_EQ(-1, session_.BuildVP8FragmentationHeader(buffer_.data(), 10, &frag));
}

TEST_F(VcmFrameSession, InsertionIsBoundedByTheBufferCapacity) {
  const auto a = Bytes(8, 1);
  EXPECT_EQ(12, session_.AddPacket(H264(a, 1, Nal::kWhole, true), buffer_.data(), false, 0, 20));
  // 12 + 8 + 4 > 20: nothing stored.
  EXPECT_EQ(-1, session_.AddPacket(H264(a, 2, Nal::kWhole), buffer_.data(), false, 0, 20));
  EXPECT_EQ(1u, session_.PacketCount());
  // A plain packet takes no start code, so 12 + 8 = 20 fits exactly: the bound is inclusive.
  // Number 2 is accepted because the refused attempt did not leave it in the list.
  EXPECT_EQ(8, session_.AddPacket(Plain(a, 2), buffer_.data(), false, 0, 20));
}

TEST_F(VcmFrameSession, UpdateDataPointersRebases) {
  Add(Plain(Bytes(4, 1), 1, true));
  Add(Empty(2));
  Add(Plain(Bytes(4, 2), 3, false, true));
  // The test copies the 8 bytes itself and then has the pointers rebased. Each packet keeps its
  // offset: 0, then 4 for the empty packet, then 4 again because the empty one takes no room.
  std::vector<uint8_t> moved(buffer_.begin(), buffer_.begin() + 8);
  session_.UpdateDataPointers(buffer_.data(), moved.data());
  auto it = session_.Packets().begin();
  EXPECT_EQ(moved.data(), it->payload);
  EXPECT_EQ(moved.data() + 4, (++it)->payload);
  EXPECT_EQ(moved.data() + 4, (++it)->payload);
  EXPECT_EQ(2, it->payload[0]);
}

// Seeded random packet streams (reordered, duplicated, padded, with and
// without start codes, near the buffer's capacity): after every step the
// bytes lie back to back in list order, each packet holds its own bytes,
// and nothing is written past the capacity.
TEST_F(VcmFrameSession, RandomStreamsKeepTheLayout) {
  // Derives the fill byte from fields that the stored packet keeps, so the check needs no record
  // of what was sent. Number 3 with completeness 0 gives 3 * 7 + 0 + 1 = 22; larger results wrap
  // to 8 bits.
  auto fill = [](uint16_t sn, int32_t completeness) {
    return static_cast<uint8_t>(sn * 7 + completeness + 1);
  };
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    session_.Clear();
    // An earlier seed may have had a larger capacity and written further, which would spoil the
    // check of the byte at this seed's capacity.
    std::fill(buffer_.begin(), buffer_.end(), 0xEE);
    // From 200 to 1699, well below the buffer's 4096 bytes, so `buffer_[capacity]` is a valid
    // element to inspect.
    const uint32_t capacity = 200 + rng() % 1500;
    // Bases above 65535 wrap to small numbers, and many of the others wrap within the 30 numbers
    // drawn from. With 60 steps over 30 numbers, repeats are certain.
    const uint16_t base = static_cast<uint16_t>(65500 + rng() % 60);
    std::vector<std::vector<uint8_t>> sources;
    sources.reserve(64);
    for (int step = 0; step < 60; ++step) {
      const uint16_t sn = static_cast<uint16_t>(base + rng() % 30);
      // The 7 is the number of Nal enumerators; one added there would not be drawn until this
      // changes.
      const Nal nal = static_cast<Nal>(rng() % 7);
      const bool empty = rng() % 8 == 0;
      VCMVideoPacket p = Empty(sn);
      if (!empty) {
        // A throwaway packet yields the completeness that goes with this unit class, which the
        // fill byte needs before the real payload can be made.
        const int32_t completeness = H264({}, sn, nal).naluCompleteness;
        sources.push_back(Bytes(1 + rng() % 90, fill(sn, completeness)));
        p = H264(sources.back(), sn, nal, rng() % 5 == 0, rng() % 5 == 0);
        if (rng() % 3 == 0) {
          p.hasStartCodeLength = true;
          p.startCodeLength = 3;
        }
      }
      const uint32_t before = session_.TotalLength();
      const int32_t added =
          session_.AddPacket(p, buffer_.data(), false, 0, capacity);
      ASSERT_GE(added, -2);
      // A stored packet must grow the total by exactly the returned amount, and a refused one must
      // leave it unchanged.
      if (added >= 0) {
        EXPECT_EQ(before + static_cast<uint32_t>(added), session_.TotalLength());
      } else {
        EXPECT_EQ(before, session_.TotalLength());
      }
      ASSERT_LE(session_.TotalLength(), capacity);
      // Dropping midway makes the remaining 14 insertions work on a list that may contain packets
      // stripped of their bytes.
      if (step == 45) session_.DropUndecodablePackets();
      uint32_t offset = 0;
      uint16_t prev_sn = 0;
      bool first = true;
      for (const auto& q : session_.Packets()) {
        // Equal neighbours are allowed, since aggregation units and an empty packet's successor
        // share a number; only a step backwards fails.
        if (!first) {
          EXPECT_FALSE(rtp_seq_newer(prev_sn, q.sn));
        }
        first = false;
        prev_sn = q.sn;
        if (q.payload == nullptr) {
          EXPECT_EQ(0u, q.size);
          continue;
        }
        ASSERT_EQ(buffer_.data() + offset, q.payload);
        // The size test matters after the drop: a stripped packet may still ask for a start code
        // but has no bytes, and reading one would land in its neighbour's.
        const uint32_t code = q.addStartCode && q.size > 0 ? (q.hasStartCodeLength ? 3u : 4u) : 0u;
        for (uint32_t i = code; i < q.size; ++i) {
          ASSERT_EQ(fill(q.sn, q.naluCompleteness), q.payload[i]) << "sn " << q.sn;
        }
        if (code > 0) {
          // Both forms, 0 0 1 and 0 0 0 1, end in 1, so checking the last byte covers either
          // length.
          EXPECT_EQ(1, q.payload[code - 1]);
        }
        offset += q.size;
      }
      // The first byte past the capacity must still hold the fill.
      EXPECT_EQ(0xEE, buffer_[capacity]);
    }
  }
}

}  // namespace vcmframe_session_test
