// Forged media beside a real stream, into the receiving video channel over
// plain RTP: the latest real packet sent again with a random timestamp, and
// crafted FU-A and STAP-A packets with the stream's SSRC and payload type,
// their numbers and timestamps near the stream's or anywhere. Whatever the
// forger sends, a frame is handed on once and never after a newer one (no
// timestamp, and no real frame's bytes, come out twice or out of order);
// copies of the stream's packets take next to nothing from the stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "test/mnvic_test_util.h"

namespace mnvic_forgery_test {

using namespace mnvic_util;

enum class Forgery { kLatestWithRandomTimestamp, kCraftedFuA, kCraftedStapA };

struct Case {
  const char* name;
  Forgery forgery;
  int per_second;
  uint32_t seed;
};

// One NAL unit behind a 4-byte start code: its header, then bytes without
// zeros (no start code inside), unique to the seed.
void AppendUnit(Bytes* f, uint8_t header, size_t size, std::mt19937* rng) {
  f->insert(f->end(), {0, 0, 0, 1, header});
  for (size_t i = 1; i < size; ++i) f->push_back(static_cast<uint8_t>(1 + (*rng)() % 255));
}

// The NAL units of an Annex B byte stream (without their start codes).
std::vector<Bytes> Units(const Bytes& f) {
  std::vector<Bytes> units;
  size_t i = 0;
  auto start_code = [&](size_t k) { return k + 3 <= f.size() && f[k] == 0 && f[k + 1] == 0 && f[k + 2] == 1; };
  while (i < f.size() && !start_code(i)) ++i;
  while (i < f.size()) {
    i += 3;
    size_t end = i;
    while (end < f.size() && !start_code(end)) ++end;
    size_t stop = end;
    while (stop > i && end < f.size() && f[stop - 1] == 0) --stop;  // the zero of a 4-byte start code
    units.emplace_back(f.begin() + static_cast<long>(i), f.begin() + static_cast<long>(stop));
    i = end;
  }
  return units;
}

class MnvicForgery : public ::testing::TestWithParam<Case> {};

TEST_P(MnvicForgery, FramesAreHandedOnOnceAndNeverAfterANewerOne) {
  const Case& c = GetParam();
  SimPair pair;
  ASSERT_EQ(0, pair.sender->EnableNack(true, 0));
  ASSERT_EQ(0, pair.receiver->EnableNack(true, 2));
  std::mt19937 rng(c.seed);
  std::mt19937 content(c.seed + 1);

  // 15 s of forgeries beside 30 frames a second (a key frame every 2 s),
  // then 3 s of the stream alone.
  constexpr int kForgedFrames = 450;
  constexpr int kFrames = kForgedFrames + 90;
  constexpr int kFrameMs = 33;
  std::vector<Bytes> sent;
  std::vector<Bytes> got;
  std::vector<uint32_t> got_ts;
  int forged = 0;

  auto forge = [&] {
    const std::vector<Bytes>& wire = pair.to_receiver().rtp_packets;
    if (wire.empty()) return;
    const Bytes& latest = wire.back();
    Bytes p;
    if (c.forgery == Forgery::kLatestWithRandomTimestamp) {
      p = latest;
      webrtc::WriteU32BigEndian(p.data() + 4, static_cast<uint32_t>(rng()));
    } else {
      const uint16_t latest_seq = SeqOf(latest);
      const uint32_t latest_ts = webrtc::ReadU32BigEndian(latest.data() + 4);
      const uint16_t seq = rng() % 2 == 0 ? static_cast<uint16_t>(rng())
                                          : static_cast<uint16_t>(latest_seq + static_cast<int>(rng() % 41) - 20);
      const uint32_t ts = rng() % 2 == 0 ? static_cast<uint32_t>(rng())
                                         : latest_ts + 3000u * (rng() % 7) - 9000u;
      p = {0x80, static_cast<uint8_t>(kH264PayloadType | (rng() % 2 == 0 ? 0x80 : 0)), 0, 0, 0, 0, 0, 0,
           latest[8], latest[9], latest[10], latest[11]};
      webrtc::WriteU16BigEndian(p.data() + 2, seq);
      webrtc::WriteU32BigEndian(p.data() + 4, ts);
      const uint8_t type = rng() % 2 == 0 ? 5 : 1;
      if (c.forgery == Forgery::kCraftedFuA) {
        p.push_back(0x7C);  // NRI 3, FU-A
        p.push_back(static_cast<uint8_t>((rng() % 2 == 0 ? 0x80 : 0) | (rng() % 2 == 0 ? 0x40 : 0) | type));
        const size_t body = 50 + rng() % 1000;
        for (size_t i = 0; i < body; ++i) p.push_back(static_cast<uint8_t>(rng()));
      } else {
        p.push_back(0x78);  // NRI 3, STAP-A
        const int units = 1 + static_cast<int>(rng() % 3);
        for (int u = 0; u < units; ++u) {
          const uint16_t size = static_cast<uint16_t>(2 + rng() % 300);
          p.push_back(static_cast<uint8_t>(size >> 8));
          p.push_back(static_cast<uint8_t>(size));
          p.push_back(static_cast<uint8_t>(0x60 | type));
          for (uint16_t i = 1; i < size; ++i) p.push_back(static_cast<uint8_t>(rng()));
        }
      }
    }
    ++forged;
    pair.receiver->InsertRTPPacket(p.data(), static_cast<int32_t>(p.size()), nullptr, 0, 0, 0, nullptr);
  };

  const int forge_every_ms = 1000 / c.per_second;
  const int end_ms = kFrames * kFrameMs + 3000;
  for (int ms = 0; ms < end_ms; ++ms) {
    if (ms % kFrameMs == 0 && sent.size() < kFrames) {
      const bool key = sent.size() % 60 == 0;
      Bytes f;
      if (key) {
        f = {0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1F, 0x8C, 0x8D, 0x40, 0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80};
        AppendUnit(&f, 0x65, 4000, &content);
      } else {
        AppendUnit(&f, 0x41, 1500 + content() % 1500, &content);
      }
      ASSERT_EQ(0, pair.Send(f, key));
      sent.push_back(std::move(f));
    }
    if (ms >= 300 && ms < kForgedFrames * kFrameMs && ms % forge_every_ms == 0) forge();
    pair.Pump(1);
    int64_t render = 0;
    while (webrtc::VCMEncodedFrame* f = pair.receiver->ExtractFrame(0, render, false)) {
      got.emplace_back(f->PayloadData(), f->PayloadData() + f->SizeBytes());
      got_ts.push_back(f->TimeStamp());
      pair.receiver->ReleaseFrame(f);
    }
  }
  ASSERT_GT(forged, 14 * c.per_second);
  // Timestamps: each once, each newer than the one before.
  for (size_t k = 1; k < got_ts.size(); ++k) {
    EXPECT_TRUE(webrtc::IsNewerTimestamp(got_ts[k], got_ts[k - 1]))
        << "frame " << k << " ts " << got_ts[k] << " after " << got_ts[k - 1];
  }
  // Real content: which real frames each handed-out frame carries (whole,
  // or any unit of 64 bytes or more of it, or a piece of one); each real
  // frame in one handed-out frame at most, in the order they were sent.
  std::map<size_t, int> carried;
  std::set<size_t> whole;
  int last_index = -1;
  for (size_t k = 0; k < got.size(); ++k) {
    std::vector<int> indexes;
    const auto exact = std::find(sent.begin(), sent.end(), got[k]);
    if (exact != sent.end()) {
      indexes.push_back(static_cast<int>(exact - sent.begin()));
      whole.insert(static_cast<size_t>(exact - sent.begin()));
    } else {
      for (const Bytes& unit : Units(got[k])) {
        if (unit.size() < 64) continue;
        for (size_t i = 0; i < sent.size(); ++i) {
          if (std::search(sent[i].begin(), sent[i].end(), unit.begin(), unit.end()) != sent[i].end()) {
            indexes.push_back(static_cast<int>(i));
          }
        }
      }
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int i : indexes) {
      EXPECT_EQ(1, ++carried[static_cast<size_t>(i)]) << "real frame " << i << " handed on again in frame " << k;
      EXPECT_GT(i, last_index) << "real frame " << i << " handed on after real frame " << last_index;
      last_index = std::max(last_index, i);
    }
  }
  // Copies of the stream's packets (some of them ahead of the packet they
  // copy) take next to nothing from it. Crafted frames may spoil the
  // stream while they come (their timestamps reach the render timing);
  // the rule above holds for them all the same.
  if (c.forgery == Forgery::kLatestWithRandomTimestamp) {
    EXPECT_GE(whole.size() + 5, sent.size()) << whole.size() << " of " << sent.size() << " real frames came out whole";
  }
  EXPECT_EQ(sent.size(), static_cast<size_t>(kFrames));
}

INSTANTIATE_TEST_SUITE_P(
    Forged, MnvicForgery,
    ::testing::Values(Case{"LatestPacketWithARandomTimestamp", Forgery::kLatestWithRandomTimestamp, 50, 11},
                      Case{"LatestPacketWithARandomTimestampFast", Forgery::kLatestWithRandomTimestamp, 500, 12},
                      Case{"CraftedFuA", Forgery::kCraftedFuA, 50, 13},
                      Case{"CraftedFuAFast", Forgery::kCraftedFuA, 500, 14},
                      Case{"CraftedStapA", Forgery::kCraftedStapA, 50, 15},
                      Case{"CraftedStapAFast", Forgery::kCraftedStapA, 500, 16}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace mnvic_forgery_test
