// The header-extension map: registration rules, lengths and offsets in id
// order, iteration and copying.

#include <gtest/gtest.h>

#include <vector>

#include "modules/rtp_rtcp/source/rtp_header_extension.h"

namespace rtpbase_extension_map_test {

using namespace webrtc;

TEST(RtpBaseExtensionMapTest, EmptyMap) {
  RtpExtensionMap map;
  EXPECT_EQ(0, map.TotalLength());
  EXPECT_EQ(kRtpExtensionNone, map.FirstType());
  EXPECT_EQ(0, map.Size());
  // The eight kinds have the values 1 to 8; for a kind that is not registered the offset is -1,
  // not 0.
  for (int t = 1; t <= 8; ++t) EXPECT_EQ(-1, map.LengthUntilBlockStart(static_cast<RtpExtensionType>(t)));
  RtpExtensionType type;
  EXPECT_EQ(-1, map.GetType(1, &type));
  uint8_t id;
  EXPECT_EQ(-1, map.GetId(kRtpExtensionRtx, &id));
}

TEST(RtpBaseExtensionMapTest, ElementLengths) {
  const struct {
    RtpExtensionType type;
    uint8_t length;
  } table[] = {{kRtpExtensionTransmissionTimeOffset, 4}, {kRtpExtensionAudioLevel, 0}, {kRtpExtensionAbsoluteSendTime, 4},
               {kRtpExtensionRed, 0},  {kRtpExtensionRtx, 0}, {kRtpExtensionRtcp, 0}, {kRtpExtensionCsum, 6},
               {kRtpExtensionKeyframe, 2}};
  for (const auto& row : table) {
    EXPECT_EQ(row.length, HeaderExtension(row.type).length) << row.type;
    RtpExtensionMap map;
    ASSERT_EQ(0, map.Register(row.type, 9));
    // A kind with a length brings the 4-byte block header with it, so 4 becomes 8 in total. A kind
    // of length 0 adds nothing, not even the header.
    EXPECT_EQ(row.length == 0 ? 0 : row.length + 4, map.TotalLength());
    // The offset is 4 for kinds of length 0 as well: it tells where the element would start, right
    // after the block header, and does not tell whether the kind takes up room.
    EXPECT_EQ(4, map.LengthUntilBlockStart(row.type));
  }
}

TEST(RtpBaseExtensionMapTest, OffsetsFollowIdOrder) {
  RtpExtensionMap map;
  ASSERT_EQ(0, map.Register(kRtpExtensionTransmissionTimeOffset, 3));
  ASSERT_EQ(0, map.Register(kRtpExtensionAbsoluteSendTime, 5));
  // 4 bytes of block header and two elements of 4 bytes each.
  EXPECT_EQ(12, map.TotalLength());
  EXPECT_EQ(4, map.LengthUntilBlockStart(kRtpExtensionTransmissionTimeOffset));
  EXPECT_EQ(8, map.LengthUntilBlockStart(kRtpExtensionAbsoluteSendTime));

  // The kinds are registered in the same sequence as above but with the ids the other way round.
  // The offsets swap, which shows that the id decides the layout and the order of registration
  // does not.
  RtpExtensionMap swapped;
  ASSERT_EQ(0, swapped.Register(kRtpExtensionTransmissionTimeOffset, 5));
  ASSERT_EQ(0, swapped.Register(kRtpExtensionAbsoluteSendTime, 3));
  EXPECT_EQ(8, swapped.LengthUntilBlockStart(kRtpExtensionTransmissionTimeOffset));
  EXPECT_EQ(4, swapped.LengthUntilBlockStart(kRtpExtensionAbsoluteSendTime));
  EXPECT_EQ(kRtpExtensionAbsoluteSendTime, swapped.FirstType());
  EXPECT_EQ(kRtpExtensionTransmissionTimeOffset, swapped.NextType(kRtpExtensionAbsoluteSendTime));
  EXPECT_EQ(kRtpExtensionNone, swapped.NextType(kRtpExtensionTransmissionTimeOffset));
  // Asking for the successor of a kind that is not in the map ends an iteration just as the last
  // kind does.
  EXPECT_EQ(kRtpExtensionNone, swapped.NextType(kRtpExtensionRtx));

  RtpExtensionMap level_only;
  ASSERT_EQ(0, level_only.Register(kRtpExtensionAudioLevel, 1));
  EXPECT_EQ(0, level_only.TotalLength());
}

TEST(RtpBaseExtensionMapTest, RegistrationRules) {
  RtpExtensionMap map;
  // Id 0 is refused, while ids well above the 14 of the one-byte form, such as 200, are accepted.
  EXPECT_EQ(-1, map.Register(kRtpExtensionRtx, 0));
  EXPECT_EQ(0, map.Register(kRtpExtensionCsum, 200));
  EXPECT_EQ(0, map.Register(kRtpExtensionRtx, 100));
  // Repeating the same kind under the same id succeeds and adds no entry, so the size below stays
  // 2. A different kind on that id is refused and the first owner keeps it.
  EXPECT_EQ(0, map.Register(kRtpExtensionRtx, 100));
  EXPECT_EQ(-1, map.Register(kRtpExtensionRtcp, 100));
  EXPECT_EQ(-1, map.Register(static_cast<RtpExtensionType>(9), 7));
  EXPECT_EQ(-1, map.Register(kRtpExtensionNone, 7));
  RtpExtensionType type = kRtpExtensionNone;
  ASSERT_EQ(0, map.GetType(100, &type));
  EXPECT_EQ(kRtpExtensionRtx, type);
  EXPECT_EQ(2, map.Size());

  // One kind under two ids: look-ups and removal take the lower.
  EXPECT_EQ(0, map.Register(kRtpExtensionRtx, 50));
  uint8_t id = 0;
  ASSERT_EQ(0, map.GetId(kRtpExtensionRtx, &id));
  EXPECT_EQ(50, id);
  // Only the entry with id 50 goes; the same kind is then still found under id 100.
  EXPECT_EQ(0, map.Deregister(kRtpExtensionRtx));
  ASSERT_EQ(0, map.GetId(kRtpExtensionRtx, &id));
  EXPECT_EQ(100, id);

  // Removing a kind that was never registered counts as success and changes nothing.
  EXPECT_EQ(0, map.Deregister(kRtpExtensionKeyframe));
  EXPECT_EQ(2, map.Size());
  map.Erase();
  EXPECT_EQ(0, map.Size());
}

TEST(RtpBaseExtensionMapTest, IterationVisitsEachKindOnce) {
  RtpExtensionMap map;
  // Ids are registered out of order on purpose: the walk must come back as 99, 100, 102, 103.
  map.Register(kRtpExtensionKeyframe, 103);
  map.Register(kRtpExtensionRed, 99);
  map.Register(kRtpExtensionCsum, 102);
  map.Register(kRtpExtensionRtx, 100);
  std::vector<RtpExtensionType> seen;
  for (RtpExtensionType t = map.FirstType(); t != kRtpExtensionNone; t = map.NextType(t)) seen.push_back(t);
  EXPECT_EQ((std::vector<RtpExtensionType>{kRtpExtensionRed, kRtpExtensionRtx, kRtpExtensionCsum, kRtpExtensionKeyframe}),
            seen);
  // Of the kinds with lower ids only the checksum has a length, 6, so the keyframe starts at 4 +
  // 6. RED and RTX add nothing, which is why the checksum itself starts at 4.
  EXPECT_EQ(4 + 6, map.LengthUntilBlockStart(kRtpExtensionKeyframe));
  EXPECT_EQ(4, map.LengthUntilBlockStart(kRtpExtensionCsum));
}

TEST(RtpBaseExtensionMapTest, CopySkipsTakenIds) {
  RtpExtensionMap source;
  source.Register(kRtpExtensionRed, 99);
  source.Register(kRtpExtensionRtx, 100);
  source.Register(kRtpExtensionRtcp, 101);
  source.Register(kRtpExtensionCsum, 102);
  RtpExtensionMap dest;
  dest.Register(kRtpExtensionKeyframe, 101);
  source.GetCopy(&dest);
  // The copy merges into what the destination already holds: its own entry on 101 stays, three of
  // the four source entries join it, and the RTCP kind, whose id is taken, is left out.
  EXPECT_EQ(4, dest.Size());
  RtpExtensionType type;
  ASSERT_EQ(0, dest.GetType(101, &type));
  EXPECT_EQ(kRtpExtensionKeyframe, type);
  ASSERT_EQ(0, dest.GetType(102, &type));
  EXPECT_EQ(kRtpExtensionCsum, type);
  uint8_t id;
  EXPECT_EQ(-1, dest.GetId(kRtpExtensionRtcp, &id));
}

}  // namespace rtpbase_extension_map_test
