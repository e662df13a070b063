/*
 * Pins the arithmetic that places the meeting window and its views, mainly how a side column 300
 * wide changes them in a window and in full screen. The functions take sizes and flags and return
 * rectangles, offsets or an optional size, with no window involved. The same numbers recur across
 * the tests: 944 x 646 as the standard minimum, 77 for the toolbar and 110 between the window's
 * height and that of its video area. A change to one of them therefore has to be carried through
 * several tests.
 */
#include <gtest/gtest.h>

#include "meetingpresenters/framepresenter.h"

namespace framepresenter_test {

using meetingpresenters::FrameRect;
using meetingpresenters::FrameSize;

// Opening and closing the column must cancel out, so the second check feeds the widened frame back
// in. The origin stays put and the width alone changes. A zero frame stays zero when the column
// closes, where plain subtraction would give a width of -300.
TEST(FramePresenterColumn, WindowGrowsAndShrinksBy300) {
  const FrameRect window{100, 80, 944, 646};
  const FrameRect wider = meetingpresenters::windowFrameForColumn(window, true);
  EXPECT_EQ(wider, (FrameRect{100, 80, 1244, 646}));
  EXPECT_EQ(meetingpresenters::windowFrameForColumn(wider, false), window);
  EXPECT_EQ(meetingpresenters::windowFrameForColumn(FrameRect{}, false), FrameRect{});
}

TEST(FramePresenterColumn, MinimumSizes) {
  struct Case {
    bool column, fullScreen;
    FrameSize expected;
  };
  // The wider minimum, 944 + 300 = 1244, applies in just one of the four combinations: column
  // shown and not in full screen.
  const Case cases[] = {
      {false, false, {944, 646}},
      {true, false, {1244, 646}},
      {true, true, {944, 646}},
      {false, true, {944, 646}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(meetingpresenters::minimumContentSize(c.column, c.fullScreen), c.expected)
        << c.column << " " << c.fullScreen;
  }
}

// The frame is first narrowed to the area if it is too wide, then moved left until its right edge
// fits. For x = 500 the right edge is 500 + 1244 = 1744, beyond 1600, so x becomes 1600 - 1244 =
// 356. On the area that starts at x = 1 the width drops to 1022 and x to 1, not 0. An empty area
// means unknown and leaves the frame alone.
TEST(FramePresenterColumn, WidenedFrameStaysOnTheArea) {
  struct Case {
    const char* what;
    FrameRect frame, area, expected;
    FrameSize minimum;
  };
  const Case cases[] = {
      {"fits where it stands", {100, 80, 1244, 646}, {0, 0, 1600, 960}, {100, 80, 1244, 646}, {1244, 646}},
      {"moved left to the area's edge", {500, 80, 1244, 646}, {0, 0, 1600, 960}, {356, 80, 1244, 646}, {1244, 646}},
      {"moved left, never past the area", {40, 31, 1244, 646}, {0, 0, 1280, 770}, {36, 31, 1244, 646}, {1244, 646}},
      {"narrowed on a small screen", {1, 31, 1244, 646}, {1, 0, 1022, 738}, {1, 31, 1022, 646}, {1022, 646}},
      {"narrowed from further right", {200, 31, 1244, 646}, {1, 0, 1022, 738}, {1, 31, 1022, 646}, {1022, 646}},
      {"no area known", {500, 80, 1244, 646}, {}, {500, 80, 1244, 646}, {1244, 646}},
      {"never below the standard minimum", {0, 0, 1244, 646}, {0, 0, 800, 600}, {0, 0, 800, 646}, {944, 646}},
  };
  for (const Case& c : cases) {
    // The height is never adjusted, not even in the row where the area is 600 high and the frame
    // 646.
    EXPECT_EQ(meetingpresenters::columnFrameOnArea(c.frame, c.area), c.expected) << c.what;
    // With the column the minimum width is the area's width held between 944 and 1244, so 1022
    // stays 1022 and 800 becomes 944. An area width of 0 gives the full 1244, in line with leaving
    // the frame alone when no area is known. In the last row the frame itself still narrows to
    // 800; the floor applies to the minimum.
    EXPECT_EQ(meetingpresenters::minimumContentSizeOnArea(true, false, c.area.width), c.minimum) << c.what;
    // Without the column, or in full screen, the minimum stays the standard one.
    EXPECT_EQ(meetingpresenters::minimumContentSizeOnArea(false, false, c.area.width), (FrameSize{944, 646}))
        << c.what;
    EXPECT_EQ(meetingpresenters::minimumContentSizeOnArea(true, true, c.area.width), (FrameSize{944, 646})) << c.what;
  }
}

TEST(FramePresenterColumn, FullScreenViewsMove300) {
  const FrameSize screen{1280, 800};
  const auto with = meetingpresenters::fullScreenColumnLayout(screen, true);
  const auto without = meetingpresenters::fullScreenColumnLayout(screen, false);
  // The toolbar sits at 800 - 77 = 723 and gives up 300 of its width: 1280 - 300 = 980.
  EXPECT_EQ(with.toolbar, (FrameRect{0, 723, 980, 77}));
  EXPECT_EQ(without.toolbar, (FrameRect{0, 723, 1280, 77}));
  EXPECT_EQ(with.smallVideoListX, 1280 - 186 - 16 - 300);
  EXPECT_EQ(without.smallVideoListX - with.smallVideoListX, 300);
  EXPECT_EQ(with.showVideoListViewTrailing, 316);
  EXPECT_EQ(without.showVideoListViewTrailing, 16);
  EXPECT_EQ(with.gallery, (FrameRect{0, 0, 980, 800}));
  EXPECT_EQ(without.gallery, (FrameRect{0, 0, 1280, 800}));
  EXPECT_EQ(with.meetingTopViewTrailing, 300);
  EXPECT_EQ(without.meetingTopViewTrailing, 0);
  // The big video view keeps the full screen width although the column is shown, unlike the
  // toolbar and the gallery.
  EXPECT_EQ(with.bigVideoViewWidth, 1280);
  // This distance does not follow the plain rule of adding 300: it goes from 8 to 310, a step of
  // 302.
  EXPECT_EQ(with.galleryRightPageTrailing, 310);
  EXPECT_EQ(without.galleryRightPageTrailing, 8);
  // The message is centred, so it moves by half the column, 300 / 2 = 150, to stay in the middle
  // of what remains.
  EXPECT_EQ(with.systemMessageCenterX, -150);
  EXPECT_EQ(without.systemMessageCenterX, 0);
}

// The window sizes already include the column, so 1244 with it and 944 without it give the same
// toolbar, 944 wide at 646 - 77 = 569. The gallery keeps the whole 1244 here, while in full screen
// its width is reduced by the column.
TEST(FramePresenterColumn, WindowLayout) {
  const auto with = meetingpresenters::windowColumnLayout(FrameSize{1244, 646}, true);
  EXPECT_EQ(with.toolbar, (FrameRect{0, 569, 944, 77}));
  EXPECT_EQ(with.superLargeStaticViewTrailing, -300);
  EXPECT_EQ(with.gallery, (FrameRect{0, 0, 1244, 536}));
  const auto without = meetingpresenters::windowColumnLayout(FrameSize{944, 646}, false);
  EXPECT_EQ(without.toolbar, (FrameRect{0, 569, 944, 77}));
  EXPECT_EQ(without.superLargeStaticViewTrailing, 0);
  EXPECT_EQ(without.galleryRightPageTrailing, 8);
}

TEST(FramePresenterVideo, AreaAndPictures) {
  // 646 - 110 = 536. A height of 50 would give -60 and is held at 0.
  EXPECT_EQ(meetingpresenters::videoAreaHeight(646), 536);
  EXPECT_EQ(meetingpresenters::videoAreaHeight(50), 0);
  const FrameSize screen{1280, 800};
  // In full screen the picture covers the whole screen even with the column flag set; in a window
  // the column's 300 come off the width.
  EXPECT_EQ(meetingpresenters::localPictureRect(true, screen, {944, 646}, true), (FrameRect{0, 0, 1280, 800}));
  EXPECT_EQ(meetingpresenters::localPictureRect(false, screen, {1244, 646}, true), (FrameRect{0, 0, 944, 536}));
  EXPECT_EQ(meetingpresenters::localPictureRect(false, screen, {944, 646}, false), (FrameRect{0, 0, 944, 536}));
  // Full screen ignores the last two flags. In a window with both set the width is 1244 - 300 -
  // 191 = 753, and with neither it is the full 944.
  EXPECT_EQ(meetingpresenters::bigVideoRect(true, screen, {944, 646}, true, true), (FrameRect{0, 0, 1280, 800}));
  EXPECT_EQ(meetingpresenters::bigVideoRect(false, screen, {1244, 646}, true, true),
            (FrameRect{0, 0, 1244 - 300 - 191, 536}));
  EXPECT_EQ(meetingpresenters::bigVideoRect(false, screen, {944, 646}, false, false), (FrameRect{0, 0, 944, 536}));
  // A missing window gives the zero rectangle, never a negative one.
  EXPECT_EQ(meetingpresenters::bigVideoRect(false, {}, {}, true, true), FrameRect{});
}

TEST(FramePresenterVideo, SmallVideoColumnAndContent) {
  // The first flag selects which number counts. When it is set the first number decides, and 1 is
  // too few even beside 5; when it is not, the second one decides.
  EXPECT_FALSE(meetingpresenters::smallVideoColumnShown(false, 0, 1));
  EXPECT_TRUE(meetingpresenters::smallVideoColumnShown(false, 0, 3));
  EXPECT_FALSE(meetingpresenters::smallVideoColumnShown(true, 1, 5));
  EXPECT_TRUE(meetingpresenters::smallVideoColumnShown(true, 2, 1));

  using In = meetingpresenters::SmallVideoListInputs;
  struct Case {
    In in;
    bool expected;
  };
  // The modes replace the member count instead of adding to it. A forced broadcast needs two
  // entries whatever the members, an audience needs one played stream even among nine members, and
  // an active vmp mode asks only whether the assistant stream plays. Outside those modes two
  // members are enough and one is not.
  const Case cases[] = {
      {{.forceBroadcast = true, .forceBroadcastCount = 1, .memberCount = 4}, false},
      {{.forceBroadcast = true, .forceBroadcastCount = 2, .memberCount = 1}, true},
      {{.audience = true, .playedCount = 0, .memberCount = 9}, false},
      {{.audience = true, .playedCount = 1}, true},
      {{.vmpPublish = true, .vmpModeNone = false, .playsAssistantStream = false, .memberCount = 5}, false},
      {{.vmpPublish = true, .vmpModeNone = false, .playsAssistantStream = true, .memberCount = 1}, true},
      {{.vmpPublish = true, .vmpModeNone = true, .memberCount = 1}, false},
      {{.memberCount = 1}, false},
      {{.memberCount = 2}, true},
  };
  int row = 0;
  for (const Case& c : cases) EXPECT_EQ(meetingpresenters::smallVideoListHasContent(c.in), c.expected) << row++;
}

TEST(FramePresenterFullScreen, RecoverAndExitSizes) {
  EXPECT_FALSE(meetingpresenters::sizeToRecoverBeforeFullScreen(false, {1244, 700}).has_value());
  const auto recover = meetingpresenters::sizeToRecoverBeforeFullScreen(true, {1244, 700});
  // ASSERT ends the test here when there is no value, as dereferencing an empty optional is
  // undefined behaviour.
  ASSERT_TRUE(recover.has_value());
  EXPECT_EQ(*recover, (FrameSize{1244, 700}));
  // The column's 300 come back off the window.
  EXPECT_EQ(meetingpresenters::sizeAfterFullScreen(false, recover), (FrameSize{944, 700}));
  // With no stored size and the view still open there is nothing to restore, so no size is
  // returned instead of a default.
  EXPECT_FALSE(meetingpresenters::sizeAfterFullScreen(false, std::nullopt).has_value());
  // A closed view goes back to the minimum, never below it.
  EXPECT_EQ(meetingpresenters::sizeAfterFullScreen(true, std::nullopt), (FrameSize{944, 646}));
  EXPECT_EQ(meetingpresenters::sizeAfterFullScreen(true, recover), (FrameSize{944, 646}));
  // Each dimension has its own floor: 1000 - 300 = 700 rises to 944, and 600 rises to 646.
  EXPECT_EQ(meetingpresenters::sizeAfterFullScreen(false, FrameSize{1000, 600}), (FrameSize{944, 646}));
}

// The width alone decides. At 944 there is no result although the height of 800 is above 646, so a
// window that is merely tall keeps its size.
TEST(FramePresenterFullScreen, StandardSize) {
  EXPECT_EQ(meetingpresenters::standardSize(false, true, {1300, 800}), (FrameSize{944, 646}));
  EXPECT_FALSE(meetingpresenters::standardSize(false, true, {944, 800}).has_value());
  EXPECT_FALSE(meetingpresenters::standardSize(false, true, {900, 646}).has_value());
  EXPECT_FALSE(meetingpresenters::standardSize(true, true, {1300, 800}).has_value());
  EXPECT_FALSE(meetingpresenters::standardSize(false, false, {1300, 800}).has_value());
}

// Each of the four open items is tried by itself in full screen, so dropping one of them from the
// condition fails its own check.
TEST(FramePresenterBars, HideOnlyInFullScreenWithNothingOpen) {
  using In = meetingpresenters::BarsHideInputs;
  EXPECT_TRUE(meetingpresenters::barsMayHide(In{.fullScreen = true}));
  EXPECT_FALSE(meetingpresenters::barsMayHide(In{}));
  EXPECT_FALSE(meetingpresenters::barsMayHide(In{.fullScreen = true, .manageMenuShown = true}));
  EXPECT_FALSE(meetingpresenters::barsMayHide(In{.fullScreen = true, .assistantScaleShown = true}));
  EXPECT_FALSE(meetingpresenters::barsMayHide(In{.fullScreen = true, .viewStyleChooserShown = true}));
  EXPECT_FALSE(meetingpresenters::barsMayHide(In{.fullScreen = true, .deviceMenuShown = true}));
}

TEST(FramePresenterBars, PlacesUnderAndOverTheBars) {
  // The offset of 26 needs both flags; with either one missing the place is the very top.
  EXPECT_EQ(meetingpresenters::underTitleBarTop(true, true), 26);
  EXPECT_EQ(meetingpresenters::underTitleBarTop(true, false), 0);
  EXPECT_EQ(meetingpresenters::underTitleBarTop(false, true), 0);
  // The logo's own 28 always comes off the height. The toolbar's 77 comes off too only when both
  // flags are set, which keeps the logo above the bar: 800 - 28 - 77 = 695.
  EXPECT_EQ(meetingpresenters::bigVideoLogoTop(800, 28, true, true), 800 - 28 - 77);
  EXPECT_EQ(meetingpresenters::bigVideoLogoTop(800, 28, true, false), 772);
  EXPECT_EQ(meetingpresenters::bigVideoLogoTop(536, 28, false, true), 508);
  EXPECT_EQ(meetingpresenters::recStatusTop(24, true, true), 26);
  EXPECT_EQ(meetingpresenters::recStatusTop(24, true, false), 0);
  EXPECT_EQ(meetingpresenters::recStatusTop(24, false, true), 0);
}

}  // namespace framepresenter_test
