// The personal-information popover on a desktop with a window manager
// (openbox) and no compositor: opened from the side bar's portrait, it is a
// white card laid over the home page, its action tiles beneath its lower
// part. On the real X screen the card paints its own white where the tiles
// lie under it, and its shadow rings it where the page beneath is as white
// as the card; closed again, card and shadow are gone.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "orb_meeting_road_fixture.h"

namespace orbbb {
namespace orbmeetingroad {
namespace orbpersonalpopoverroad {

// The card's size and where its portrait sits in it (centred, 24 from the top, 56 square).
constexpr int kCardWidth = 248;
constexpr int kCardHeight = 285;
constexpr int kPortraitTop = 24;
constexpr int kPortraitSide = 56;
// The shadow's reach beyond the card, and the ring a shot reads it on.
constexpr int kShadowBlur = 10;
constexpr int kRingOffset = 2;

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

bool White(uint32_t p) { return ((p >> 16) & 0xff) >= 245 && ((p >> 8) & 0xff) >= 245 && (p & 0xff) >= 245; }

// A grey of the shadow: darker than the white page, far from black.
bool Shade(uint32_t p) {
  const uint32_t r = (p >> 16) & 0xff;
  const uint32_t g = (p >> 8) & 0xff;
  const uint32_t b = p & 0xff;
  return r < 245 && r > 120 && (r > g ? r - g : g - r) < 8 && (r > b ? r - b : b - r) < 8;
}

// The shot (the card grown by the blur) read: the pixels of the card's
// bottom band that are not its white, and those of its left and top rings
// (just outside its edge, over the white page) that are not the shadow's grey.
struct Reading {
  int bandNotWhite = 0;
  int bandPixels = 0;
  int ringNotShade = 0;
  int ringPixels = 0;
};

Reading Read(const Shot& s) {
  Reading r;
  if (s.empty()) return r;
  const auto at = [&](int x, int y) { return s.pixels[static_cast<size_t>(y) * s.width + x]; };
  const int left = kShadowBlur;
  const int top = kShadowBlur;
  // The bottom band: under the buttons, over the tiles of the page.
  for (int y = top + kCardHeight - 12; y < top + kCardHeight - 2; ++y) {
    for (int x = left + 4; x < left + kCardWidth - 4; ++x) {
      ++r.bandPixels;
      if (!White(at(x, y))) ++r.bandNotWhite;
    }
  }
  // The left ring (the page's white margin) and the top ring, corners left out.
  for (int y = top + 8; y < top + kCardHeight - 8; ++y) {
    ++r.ringPixels;
    if (!Shade(at(left - kRingOffset, y))) ++r.ringNotShade;
  }
  for (int x = left + 8; x < left + kCardWidth - 8; ++x) {
    ++r.ringPixels;
    if (!Shade(at(x, top - kRingOffset))) ++r.ringNotShade;
  }
  return r;
}

std::string Describe(const Reading& r) {
  return std::to_string(r.bandNotWhite) + " of " + std::to_string(r.bandPixels) +
         " pixels of the card's bottom band are not its white, " + std::to_string(r.ringNotShade) + " of " +
         std::to_string(r.ringPixels) + " pixels just outside its edge are not its shadow";
}

class OrbPersonalPopoverRoad : public OrbMeetingRoad {
 protected:
  OrbPersonalPopoverRoad() { demoArgs_.clear(); }

  Shot ShotAround(const Box& card, const std::function<bool(const Shot&)>& done) {
    return GrabUntil(session_.DisplayName(), card.x - kShadowBlur, card.y - kShadowBlur, card.width + 2 * kShadowBlur,
                     card.height + 2 * kShadowBlur, done, 10s);
  }
};

TEST_F(OrbPersonalPopoverRoad, TheCardPaintsItsWhiteAndItsShadowOverThePage) {
  ASSERT_TRUE(session_.StartWindowManager());
  ASSERT_TRUE(StartOrb());
  LogIn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(driver_.Click({{"name", "个人信息"}, {"role", "push button"}}));
  const Json::Value portrait = driver_.Wait({{"name", "头像"}}, kMeetingRoadStep);
  ASSERT_FALSE(portrait.isNull()) << "no personal-information popover:\n" << Texts();
  const Json::Value& e = portrait["extents"];
  ASSERT_EQ(e.size(), 4u) << portrait;
  ASSERT_EQ(e[2].asInt(), kPortraitSide) << portrait;
  const Box card{e[0].asInt() - (kCardWidth - kPortraitSide) / 2, e[1].asInt() - kPortraitTop, kCardWidth,
                 kCardHeight};
  const auto cardShown = [](const Shot& s) {
    const Reading r = Read(s);
    return r.bandPixels > 0 && r.bandNotWhite == 0 && r.ringNotShade == 0;
  };
  const Reading open = Read(ShotAround(card, cardShown));
  ASSERT_GT(open.bandPixels, 0) << "no shot of the card";
  EXPECT_EQ(open.bandNotWhite, 0) << Describe(open);
  EXPECT_EQ(open.ringNotShade, 0) << Describe(open);

  // Closed by its button: the card and its shadow leave the page white.
  ASSERT_TRUE(driver_.Click({{"name", "个人信息"}, {"role", "push button"}}));
  ASSERT_TRUE(driver_.Gone({{"name", "头像"}}, kMeetingRoadStep)) << Texts();
  const auto ringGone = [](const Shot& s) {
    const Reading r = Read(s);
    return r.ringPixels > 0 && r.ringNotShade == r.ringPixels;
  };
  const Reading closed = Read(ShotAround(card, ringGone));
  EXPECT_EQ(closed.ringNotShade, closed.ringPixels) << "the shadow stays after the card: " << Describe(closed);
}

}  // namespace orbpersonalpopoverroad
}  // namespace orbmeetingroad
}  // namespace orbbb
