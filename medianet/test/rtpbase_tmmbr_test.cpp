// TMMBR tuple sets and the bounding set of RFC 5104 section 3.5.4.2.

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "modules/rtp_rtcp/source/tmmbr_help.h"

namespace rtpbase_tmmbr_test {

using namespace webrtc;

struct Tuple {
  uint32_t bitrate;
  uint32_t overhead;
  bool operator==(const Tuple& o) const { return bitrate == o.bitrate && overhead == o.overhead; }
};

std::vector<Tuple> Entries(const TmmbrSet& set) {
  std::vector<Tuple> out;
  for (uint32_t i = 0; i < set.lengthOfSet(); ++i) out.push_back({set.BitrateAt(i), set.PacketOH(i)});
  return out;
}

// Fills the candidate set (SSRC = 1000 + index) and searches.
int32_t Search(TmmbrHelper* helper, const std::vector<Tuple>& candidates, TmmbrSet** bounding,
               uint32_t capacity = 0) {
  TmmbrSet* set = helper->AllocateCandidateSet(capacity != 0 ? capacity : static_cast<uint32_t>(candidates.size()));
  for (size_t i = 0; i < candidates.size(); ++i) {
    set->SetEntry(static_cast<uint32_t>(i), candidates[i].bitrate, candidates[i].overhead,
                  1000 + static_cast<uint32_t>(i));
  }
  return helper->FindTMMBRBoundingSet(*bounding);
}

TEST(RtpBaseTmmbrTest, BoundingSets) {
  const struct {
    const char* what;
    std::vector<Tuple> candidates;
    std::vector<Tuple> bounding;
  } cases[] = {
      {"one candidate", {{200, 40}}, {{200, 40}}},
      {"beyond the first line's maximum", {{100, 10}, {200, 30}, {300, 20}}, {{100, 10}, {200, 30}}},
      {"a later tuple removes an earlier one", {{100, 10}, {150, 20}, {120, 30}}, {{100, 10}, {120, 30}}},
      {"same overhead", {{100, 10}, {200, 10}}, {{100, 10}}},
      {"lowest bitrate with the higher overhead first", {{100, 10}, {100, 20}}, {{100, 20}}},
      {"first tuple without overhead", {{100, 0}, {5000, 40}}, {{100, 0}, {5000, 40}}},
      {"removal from the top twice", {{100, 10}, {110, 20}, {130, 30}, {120, 100}}, {{100, 10}, {120, 100}}},
      {"unsorted input", {{210, 30}, {100, 10}, {150, 20}}, {{100, 10}, {150, 20}, {210, 30}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmmbrHelper helper;
    TmmbrSet* bounding = nullptr;
    const int32_t n = Search(&helper, c.candidates, &bounding);
    ASSERT_EQ(static_cast<int32_t>(c.bounding.size()), n);
    ASSERT_EQ(helper.GetBoundingSet(), bounding);
    EXPECT_EQ(c.bounding, Entries(*bounding));
  }
}

TEST(RtpBaseTmmbrTest, OwnersAndEmptySets) {
  TmmbrHelper helper;
  TmmbrSet* bounding = nullptr;
  helper.AllocateCandidateSet(4);
  EXPECT_EQ(0, helper.FindTMMBRBoundingSet(bounding));
  EXPECT_EQ(nullptr, bounding);

  // Empty slots between candidates count for nothing.
  TmmbrSet* set = helper.AllocateCandidateSet(4);
  set->SetEntry(1, 100, 10, 7);
  set->SetEntry(3, 200, 30, 8);
  ASSERT_EQ(2, helper.FindTMMBRBoundingSet(bounding));
  EXPECT_TRUE(helper.IsOwner(7, 2));
  EXPECT_TRUE(helper.IsOwner(8, 2));
  EXPECT_FALSE(helper.IsOwner(8, 1));
  EXPECT_FALSE(helper.IsOwner(7, 0));
  EXPECT_FALSE(helper.IsOwner(9, 2));
  // The candidate set itself is left as it was.
  EXPECT_EQ(100u, helper.GetCandidateSet()->BitrateAt(1));
  EXPECT_EQ(4u, helper.GetCandidateSet()->lengthOfSet());
}

TEST(RtpBaseTmmbrTest, MinimumBitrate) {
  TmmbrHelper helper;
  uint32_t min = 0;
  EXPECT_FALSE(helper.CalcMinBitrate(&min));
  TmmbrSet* set = helper.AllocateCandidateSet(2);
  set->SetEntry(0, 500, 40, 1);
  set->SetEntry(1, 20, 40, 2);
  ASSERT_TRUE(helper.CalcMinBitrate(&min));
  EXPECT_EQ(30u, min);
  set->SetEntry(1, 450, 40, 2);
  ASSERT_TRUE(helper.CalcMinBitrate(&min));
  EXPECT_EQ(450u, min);
}

TEST(RtpBaseTmmbrTest, SetToSend) {
  TmmbrHelper helper;
  TmmbrSet source;
  source.AllocateAndClear(2);
  source.AddEntry(300, 40, 1);
  source.AddEntry(800, 60, 2);
  EXPECT_EQ(0, helper.SetBoundingSetToSend(&source, 500));
  EXPECT_EQ((std::vector<Tuple>{{300, 40}, {500, 60}}), Entries(*helper.GetBoundingSetToSend()));
  EXPECT_EQ(0, helper.SetBoundingSetToSend(&source, 0));
  EXPECT_EQ((std::vector<Tuple>{{300, 40}, {800, 60}}), Entries(*helper.GetBoundingSetToSend()));
  EXPECT_EQ(0, helper.SetBoundingSetToSend(nullptr, 0));
  EXPECT_EQ(0u, helper.GetBoundingSetToSend()->lengthOfSet());
}

TEST(RtpBaseTmmbrTest, SetOperations) {
  TmmbrSet set;
  EXPECT_EQ(0u, set.sizeOfSet());
  set.AllocateAndClear(4);
  set.AddEntry(1, 10, 100);
  set.AddEntry(2, 20, 200);
  set.AddEntry(3, 30, 300);
  set.RemoveEntry(1);
  EXPECT_EQ(2u, set.lengthOfSet());
  EXPECT_EQ(4u, set.sizeOfSet());
  EXPECT_EQ((std::vector<Tuple>{{1, 10}, {3, 30}}), Entries(set));
  EXPECT_EQ(0u, set.BitrateAt(3));
  EXPECT_EQ(300u, set.SsrcAt(1));

  set.SwapEntries(0, 1);
  EXPECT_EQ(3u, set.BitrateAt(0));
  set.AllocateKeepingData(8);
  EXPECT_EQ(8u, set.sizeOfSet());
  EXPECT_EQ(2u, set.lengthOfSet());
  set.ClearEntry(5);
  EXPECT_EQ(6u, set.lengthOfSet());
  set.ClearSet();
  EXPECT_EQ(0u, set.lengthOfSet());
  EXPECT_EQ(3u, set.BitrateAt(0));
  set.AllocateAndClear(2);
  EXPECT_EQ(8u, set.sizeOfSet());
  EXPECT_EQ(0u, set.BitrateAt(0));
  EXPECT_THROW(set.BitrateAt(8), std::out_of_range);
}

}  // namespace rtpbase_tmmbr_test
