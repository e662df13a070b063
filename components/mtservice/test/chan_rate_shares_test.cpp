// The shares of the video send allocation among the open main and second
// video send channels, by strategy, single stream and multi-stream.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "chan_rate_fixture.h"
#include "conf/mtvidchan.h"

namespace {

using chantest::RateFixture;

using chantest::kRateAss;
using chantest::kRateMain;
constexpr uint32_t kOld = 7;  // a share no step gives: "not changed"

struct ShareCase {
  const char* name;
  mt::EmVidRationStrategy strategy;
  bool multi;
  uint16_t total;
  std::vector<bool> mainOpen;  // main 0, main 1
  bool assOpen;
  std::vector<uint32_t> mainShare;
  uint32_t assShare;
};

// Runs the share step of every case on a model with two main and one
// second video channel (main 1 added).
void RunShares(const std::vector<ShareCase>& cases) {
  RateFixture f;
  RateFixture::SetModel(mt::emRoomMtModel9);
  f.AddChan<CMtVidChan>(kRateMain, 1);
  for (const ShareCase& c : cases) {
    SCOPED_TRACE(c.name);
    RateFixture::SetRation(c.strategy);
    RateFixture::SetMultiStream(c.multi);
    for (uint32_t i = 0; i < 2; ++i) RateFixture::Vid(kRateMain, i, {.open = c.mainOpen[i], .ration = kOld});
    RateFixture::Vid(kRateAss, 0, {.open = c.assOpen, .ration = kOld});
    RateFixture::Mgr().m_wSndTotolBit = c.total;
    RateFixture::Mgr().AdjustVidRation();
    for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(RateFixture::Ration(kRateMain, i), c.mainShare[i]) << "main " << i;
    EXPECT_EQ(RateFixture::Ration(kRateAss, 0), c.assShare) << "second video";
  }
}

TEST(ChanRateShares, MainPriorityMultiStreamSpreadsTheUnopenedStream) {
  RunShares({
      // o = 60 / 2 = 30, add = 1 x 30 / 2 = 15
      {"T 512, both main open", mt::EmMainVidPri, true, 512, {true, true}, false, {55, 45}, kOld},
      // o = 30, add = 0
      {"T 512, all three open", mt::EmMainVidPri, true, 512, {true, true}, true, {40, 30}, 30},
      {"T 512, main 0 alone", mt::EmMainVidPri, true, 512, {true, false}, false, {100, kOld}, kOld},
      {"T 769, above the middle band", mt::EmMainVidPri, true, 769, {true, true}, true, {33, 33}, 33},
      {"T 768, top of the middle band", mt::EmMainVidPri, true, 768, {true, true}, false, {55, 45}, kOld},
      {"T 64, nothing shared", mt::EmMainVidPri, true, 64, {true, true}, true, {kOld, kOld}, kOld},
      {"main 0 closed, main 1 open", mt::EmMainVidPri, true, 512, {false, true}, true, {0, 50}, 50},
  });
}

TEST(ChanRateShares, PriorityStrategiesSingleStream) {
  RunShares({
      {"second video first, T 200", mt::EmAssVidPri, false, 200, {true, false}, true, {30, kOld}, 70},
      {"second video first, T 1024", mt::EmAssVidPri, false, 1024, {true, false}, true, {50, kOld}, 50},
      {"second video first, T 256", mt::EmAssVidPri, false, 256, {true, false}, true, {30, kOld}, 70},
      {"second video first, T 257", mt::EmAssVidPri, false, 257, {true, false}, true, {50, kOld}, 50},
      {"second video first, three open", mt::EmAssVidPri, false, 200, {true, true}, true, {15, 15}, 70},
      {"second video alone", mt::EmAssVidPri, false, 1024, {false, false}, true, {kOld, kOld}, 100},
      {"second video first, none open", mt::EmAssVidPri, false, 1024, {true, true}, false, {50, 50}, kOld},
      {"T 64, nothing shared", mt::EmAssVidPri, false, 64, {true, false}, true, {kOld, kOld}, kOld},
      {"main first, main 0 closed", mt::EmMainVidPri, false, 200, {false, true}, true, {0, 50}, 50},
      {"main first, only second video", mt::EmMainVidPri, false, 1024, {false, false}, true, {kOld, kOld}, 100},
  });
}

TEST(ChanRateShares, SecondVideoFirstAtTheLowEdgeChangesNothing) {
  RunShares({
      {"single stream, T 64", mt::EmAssVidPri, false, 64, {true, true}, true, {kOld, kOld}, kOld},
      {"multi-stream, T 64", mt::EmAssVidPri, true, 64, {true, true}, true, {kOld, kOld}, kOld},
      {"single stream, T 65", mt::EmAssVidPri, false, 65, {true, true}, true, {15, 15}, 70},
  });
}

TEST(ChanRateShares, NoOpenChannelChangesNothing) {
  RunShares({
      {"second video first", mt::EmAssVidPri, false, 1024, {false, false}, false, {kOld, kOld}, kOld},
      {"user defined", mt::EmUserDefined, false, 1024, {false, false}, false, {kOld, kOld}, kOld},
  });
}

// Each open channel gets its configured share plus an equal part of the
// shares of the channels that exist but are not open.
TEST(ChanRateShares, UserDefinedSharesOutTheIdleChannels) {
  RateFixture f;
  f.AddChan<CMtVidChan>(kRateMain, 1);
  const struct {
    const char* name;
    std::vector<bool> mainOpen;
    bool assOpen;
    std::vector<uint32_t> mainShare;
    uint32_t assShare;
  } cases[] = {
      {"main 1 idle", {true, false}, true, {80, kOld}, 70},
      {"all open", {true, true}, true, {60, 40}, 50},
      {"second video idle", {true, true}, false, {85, 65}, kOld},
  };
  RateFixture::SetRation(mt::EmUserDefined, {60, 40}, {50});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t i = 0; i < 2; ++i) RateFixture::Vid(kRateMain, i, {.open = c.mainOpen[i], .ration = kOld});
    RateFixture::Vid(kRateAss, 0, {.open = c.assOpen, .ration = kOld});
    RateFixture::Mgr().m_wSndTotolBit = 1024;
    RateFixture::Mgr().AdjustVidRation();
    for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(RateFixture::Ration(kRateMain, i), c.mainShare[i]) << "main " << i;
    EXPECT_EQ(RateFixture::Ration(kRateAss, 0), c.assShare);
  }

  // An open channel without a configured share keeps its own.
  RateFixture::SetRation(mt::EmUserDefined, {60}, {});
  for (uint32_t i = 0; i < 2; ++i) RateFixture::Vid(kRateMain, i, {.open = true, .ration = kOld});
  RateFixture::Vid(kRateAss, 0, {.open = true, .ration = kOld});
  RateFixture::Mgr().AdjustVidRation();
  EXPECT_EQ(RateFixture::Ration(kRateMain, 0), 60u);
  EXPECT_EQ(RateFixture::Ration(kRateMain, 1), kOld);
  EXPECT_EQ(RateFixture::Ration(kRateAss, 0), kOld);
}

// A model that configures fewer channels than are open (one main, one
// second video, here three open): nothing is left to spread, the rest is
// split among the open ones and the shares stay within 100.
TEST(ChanRateShares, MoreOpenThanConfiguredSpreadsNothing) {
  RateFixture f;
  RateFixture::SetModel(mt::emOrbWindows);
  f.AddChan<CMtVidChan>(kRateMain, 1);
  RateFixture::SetRation(mt::EmMainVidPri);
  RateFixture::SetMultiStream(true);
  for (uint32_t i = 0; i < 2; ++i) RateFixture::Vid(kRateMain, i, {.open = true, .ration = kOld});
  RateFixture::Vid(kRateAss, 0, {.open = true, .ration = kOld});
  RateFixture::Mgr().m_wSndTotolBit = 512;
  RateFixture::Mgr().AdjustVidRation();
  EXPECT_EQ(RateFixture::Ration(kRateMain, 0), 40u);
  EXPECT_EQ(RateFixture::Ration(kRateMain, 1), 30u);
  EXPECT_EQ(RateFixture::Ration(kRateAss, 0), 30u);
}

}  // namespace
