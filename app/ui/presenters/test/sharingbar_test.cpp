// The sharing toolbar's rules: device states and clicks, the areas by
// rights and the apply-to-speak widths, the device menus' offsets and
// frames, the timers' rules, the list's placement and the drags.
#include <gtest/gtest.h>

#include <string>

#include "meetingpresenters/sharingbarpresenter.h"

namespace sharingbarpresenter_test {

namespace mp = meetingpresenters;

// ---- the device buttons

struct SharingBarStateCase {
  const char* what;
  // Zero and negative counts both lead to microphone state 1 with mute false, so the mute flag
  // decides only from one input device up.
  int inputs;
  bool mute, quiet, cameraOff;
  // In this table 0 is a device that is on and 1 one that is off; speaker and camera below use the
  // same two values.
  int microphone;
  bool animated;
  int speaker, camera;
};

TEST(SharingBarPresenterTest, TheDeviceButtonsFollowTheFlagsAndTheInputDevices) {
  const SharingBarStateCase cases[] = {
      {"no input device: muted whatever the flag", 0, false, false, false, 1, false, 0, 0},
      {"input, not muted: on and animated", 2, false, false, false, 0, true, 0, 0},
      {"input, muted", 1, true, false, false, 1, false, 0, 0},
      {"quiet and camera off", 1, false, true, true, 0, true, 1, 1},
      {"a failed count counts as none", -1, false, false, false, 1, false, 0, 0},
  };
  for (const SharingBarStateCase& c : cases) {
    const mp::SharingDeviceStates s = mp::sharingDeviceStates(c.inputs, c.mute, c.quiet, c.cameraOff);
    EXPECT_EQ(s.microphone, c.microphone) << c.what;
    EXPECT_EQ(s.microphoneAnimated, c.animated) << c.what;
    EXPECT_EQ(s.speaker, c.speaker) << c.what;
    EXPECT_EQ(s.camera, c.camera) << c.what;
  }
}

// A click first flips the button and is then judged, so the function gets the new state and may
// have to undo it. Denied permission turns a flipped 0 back into 1 and a flipped 1 back into 0; a
// missing device ends at 1.
struct SharingBarClickCase {
  const char* what;
  int flipped;
  bool exists, granted;
  int state;
  // The three flags follow different inputs: hover needs both a device and permission, forced goes
  // with a missing device, and report depends on the device alone, so a denied click is still
  // reported.
  bool hover, forced, report;
};

TEST(SharingBarPresenterTest, ADeviceClickKeepsItsStateOnlyWithADeviceAndPermission) {
  const SharingBarClickCase cases[] = {
      {"granted, to muted", 1, true, true, 1, true, false, true},
      {"granted, to unmuted", 0, true, true, 0, true, false, true},
      {"denied: taken back, still reported", 0, true, false, 1, false, false, true},
      {"denied the other way", 1, true, false, 0, false, false, true},
      {"no device: forced off, nothing reported", 0, false, true, 1, false, true, false},
  };
  for (const SharingBarClickCase& c : cases) {
    const mp::SharingDeviceClick r = mp::sharingDeviceClick(c.flipped, c.exists, c.granted);
    EXPECT_EQ(r.state, c.state) << c.what;
    EXPECT_EQ(r.hoverImageOfState, c.hover) << c.what;
    EXPECT_EQ(r.forcedOffHover, c.forced) << c.what;
    EXPECT_EQ(r.report, c.report) << c.what;
  }
}

// ---- the areas

struct SharingBarAreasCase {
  // The record button needs manager and mayRecord together, and the data button follows data by
  // itself. Each row's centre depends on how many of the two are shown: 42 with none, -5 with one,
  // -45 with both.
  bool manager, mayRecord, data;
  bool recordShown;
  // 85 makes room for the record button, and it falls to 0 in the rows where that button is
  // hidden.
  double shareLeading;
  bool dataShown;
  double centreX;
};

TEST(SharingBarPresenterTest, TheAreasFollowTheRights) {
  const SharingBarAreasCase cases[] = {
      {true, true, true, true, 85, true, -45},    {true, true, false, true, 85, false, -5},
      {true, false, true, false, 0, true, -5},    {false, true, true, false, 0, true, -5},
      {false, true, false, false, 0, false, 42},  {true, false, false, false, 0, false, 42},
      {false, false, false, false, 0, false, 42},
  };
  for (const SharingBarAreasCase& c : cases) {
    const mp::SharingBarAreas a = mp::sharingBarAreas(c.manager, c.mayRecord, c.data);
    // The three flags printed as digits name the failing row: manager and data without the right
    // to record reads 101.
    const std::string what = std::to_string(c.manager) + std::to_string(c.mayRecord) + std::to_string(c.data);
    EXPECT_EQ(a.recordShown, c.recordShown) << what;
    EXPECT_EQ(a.shareLeading, c.shareLeading) << what;
    EXPECT_EQ(a.dataShown, c.dataShown) << what;
    EXPECT_EQ(a.memberCenterX, c.centreX) << what;
  }
}

// All eight combinations are listed because the centre is not a sum of fixed steps: the apply area
// moves it by 50 with both other buttons (-45 to 5), by 53 with one (-5 to 48) and by 47 with none
// (43 to 90). The width grows from 710 to 780 only when all three are shown.
struct SharingBarApplyCase {
  bool apply, data, record;
  double width;
  double centreX;
};

TEST(SharingBarPresenterTest, TheApplyAreaSetsTheWidthsAndTheParticipantCentre) {
  const SharingBarApplyCase cases[] = {
      {true, true, true, 780, 5},     {false, true, true, 710, -45}, {true, false, false, 710, 90},
      {false, false, false, 710, 43}, {true, true, false, 710, 48},  {true, false, true, 710, 48},
      {false, true, false, 710, -5},  {false, false, true, 710, -5},
  };
  for (const SharingBarApplyCase& c : cases) {
    // With no button shown this function centres at 43 where sharingBarAreas gives 42, so the two
    // results cannot stand in for each other.
    const mp::SharingApplyLayout l = mp::sharingApplyLayout(c.apply, c.data, c.record);
    const std::string what = std::to_string(c.apply) + std::to_string(c.data) + std::to_string(c.record);
    EXPECT_EQ(l.tabbarWidth, c.width) << what;
    EXPECT_EQ(l.titleWidth, c.width) << what;
    EXPECT_EQ(l.memberCenterX, c.centreX) << what;
  }
}

// The popup's height and its button have to change together: 80 with the apply button, 50 without
// it.
TEST(SharingBarPresenterTest, TheManagerGetsTheShortPopupWithoutTheApplyButton) {
  EXPECT_EQ(mp::sharingManagePopup(true).height, 50);
  EXPECT_FALSE(mp::sharingManagePopup(true).applyManagerShown);
  EXPECT_EQ(mp::sharingManagePopup(false).height, 80);
  EXPECT_TRUE(mp::sharingManagePopup(false).applyManagerShown);
}

// ---- the device menus

struct SharingBarMenuCase {
  // Types 0, 1 and 2 have offsets of their own; anything else, here 3 and -1, gives 0 whether or
  // not the apply area is shown.
  int32_t type;
  bool apply;
  // The apply area moves type 0 by 50 (-100 to -50) but types 1 and 2 by 60 (-10 to 50, 70 to
  // 130), so one common shift would not do.
  double offset;
};

TEST(SharingBarPresenterTest, TheMenusOpenAtTheirOffsetsFromTheBar) {
  const SharingBarMenuCase cases[] = {
      {0, false, -100}, {0, true, -50}, {1, false, -10}, {1, true, 50},
      {2, false, 70},   {2, true, 130}, {3, false, 0},   {-1, true, 0},
  };
  for (const SharingBarMenuCase& c : cases) {
    EXPECT_EQ(mp::sharingMenuOffset(c.type, c.apply), c.offset) << c.type << " " << c.apply;
    // The bar stands at x 605 and is 60 high, the screen is 1080 high and the menu 290. Type 0
    // without the apply area therefore opens at 605 - 100 = 505.
    const mp::SharingMenuFrame f = mp::sharingMenuFrame(c.type, c.apply, 605, 60, 1080, 290);
    EXPECT_EQ(f.x, 605 + c.offset);
    // The bottom-left rule: screen height - menu height - bar height - 15;
    // from the top that is 15 below the bar's height.
    EXPECT_EQ(f.yFromBottom, 1080 - 290 - 60 - 15);
    // The bottom rule gives 715, and 1080 - 715 - 290 = 75: the menu's height cancels out, so a
    // taller menu keeps its top edge.
    EXPECT_EQ(f.y, 75);
  }
}

struct SharingBarArrowCase {
  const char* what;
  int32_t arrow;
  bool open;
  int32_t openType;
  bool close, openMenu;
};

TEST(SharingBarPresenterTest, ASecondClickOnAnArrowClosesItsMenuAnotherSwitches) {
  const SharingBarArrowCase cases[] = {
      {"closed: opens", 0, false, -1, false, true},
      {"its own open: closes only", 0, true, 0, true, false},
      {"another open: closes it and opens", 1, true, 0, true, true},
      {"camera over speaker", 2, true, 1, true, true},
  };
  for (const SharingBarArrowCase& c : cases) {
    // The two answers are independent flags. Arrow 1 over open menu 0 sets both, while arrow 0
    // over its own menu sets the close flag alone; otherwise the menu would open again at once.
    const mp::SharingArrowClick r = mp::sharingArrowClick(c.arrow, c.open, c.openType);
    EXPECT_EQ(r.closeOpenMenu, c.close) << c.what;
    EXPECT_EQ(r.openMenu, c.openMenu) << c.what;
  }
}

// ---- the timers

TEST(SharingBarPresenterTest, TheTimersRules) {
  // The argument says whether a timer reference is held, not whether the timer still runs, so a
  // tick starts no second timer while the old reference is there.
  EXPECT_TRUE(mp::sharingTickStartsAutoHide(false));
  EXPECT_FALSE(mp::sharingTickStartsAutoHide(true)) << "a fired timer's reference stays";
  EXPECT_TRUE(mp::sharingAutoHideHides(false));
  EXPECT_FALSE(mp::sharingAutoHideHides(true)) << "never while the device menu is open";
  EXPECT_TRUE(mp::sharingPointerBringsBack(false, false, true));
  EXPECT_FALSE(mp::sharingPointerBringsBack(true, false, true)) << "inside the list";
  EXPECT_FALSE(mp::sharingPointerBringsBack(false, true, true)) << "inside the collapsed bar";
  EXPECT_FALSE(mp::sharingPointerBringsBack(false, false, false)) << "no timer";
  // Hiding needs all three conditions: a timer, a hidden list and a pointer outside the bar. The
  // rows below break them one at a time.
  EXPECT_TRUE(mp::sharingExpandButtonHides(true, true, false));
  EXPECT_FALSE(mp::sharingExpandButtonHides(true, true, true)) << "the pointer is in the bar";
  EXPECT_FALSE(mp::sharingExpandButtonHides(true, false, false)) << "the list shows";
  EXPECT_FALSE(mp::sharingExpandButtonHides(false, true, false)) << "no timer";
}

// ---- the list

TEST(SharingBarPresenterTest, TheListStandsAtTheRightAboveTheMiddleAndTheBarOnItsCorner) {
  const mp::SharingListPlacement p = mp::sharingListPlacement(1920, 1080, 1080, 191, 400);
  EXPECT_EQ(p.x, 1920 - 16 - 191);
  // Half the free height plus 100: (1080 - 400) / 2 + 100 = 440 from the bottom, which is 1080 -
  // 440 - 400 = 240 from the top.
  EXPECT_EQ(p.yFromBottom, (1080 - 400) / 2.0 + 100);
  EXPECT_EQ(p.y, 1080 - p.yFromBottom - 400);
  EXPECT_EQ(p.y, 240);
  EXPECT_EQ(p.barTop, p.y) << "the bar's top on the list's top";
  EXPECT_EQ(p.barTrailing, 16);
  // A tall list can stand partly above the screen.
  EXPECT_LT(mp::sharingListPlacement(1280, 800, 800, 191, 900).y, 0);
  // 1713 and 240 are the x and y of the placement above, so going from the list to the bar and
  // back does not move the list.
  const mp::SharingPoint o = mp::sharingListOriginFromBar(1713, 240);
  EXPECT_EQ(o.x, 1713);
  EXPECT_EQ(o.y, 240);
}

TEST(SharingBarPresenterTest, DragsFollowThePointerWithoutLimits) {
  // The origin moves by the pointer's way since the press: 100 + (40 - 150) = -10 and 200 + (-30 -
  // 250) = -80. Negative results stay as they are.
  const mp::SharingPoint origin = mp::sharingDraggedOrigin({100, 200}, {150, 250}, {40, -30});
  EXPECT_EQ(origin.x, -10);
  EXPECT_EQ(origin.y, -80);
  // Trailing is measured from the right edge, so its sign is reversed: top is 240 + (300 - 250) =
  // 290, trailing is 16 - (130 - 150) = 36.
  const mp::SharingBarConstants bar = mp::sharingDraggedBar({240, 16}, {150, 250}, {130, 300});
  EXPECT_EQ(bar.top, 290) << "the bar moves down with the pointer";
  EXPECT_EQ(bar.trailing, 36) << "and left: a larger trailing";
}

TEST(SharingBarPresenterTest, APressDragsThePanelsOrTheList) {
  EXPECT_FALSE(mp::sharingDragStart(false, false, false).drag);
  const mp::SharingDragStart panel = mp::sharingDragStart(true, false, false);
  EXPECT_TRUE(panel.drag);
  EXPECT_FALSE(panel.videoList) << "inside a panel, outside the list: only the panels";
  // Either of the last two flags is enough to take the list along, even when the first one is
  // false.
  EXPECT_TRUE(mp::sharingDragStart(false, true, false).videoList);
  EXPECT_TRUE(mp::sharingDragStart(false, false, true).videoList);
}

}  // namespace sharingbarpresenter_test
