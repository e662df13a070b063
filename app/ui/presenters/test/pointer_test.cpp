/*
 * Checks the decisions behind the space key, Escape, double clicks and dragging, each as a
 * function from a few inputs to a result. Most inputs are structs filled with designated
 * initializers, so a field left out keeps its default and a case names just what sets it apart. A
 * hold of the space key spans two decisions: the press says whether to unmute and show the
 * indicator, and the release uses the state of both to say whether to mute and hide again.
 */
#include <gtest/gtest.h>

#include "meetingpresenters/pointerpresenter.h"

namespace pointerpresenter_test {

using meetingpresenters::SpaceDownInputs;
using meetingpresenters::SpaceUpInputs;

TEST(PointerPresenterSpace, PressIgnoredOutsideTheMeetingsKeyWindow) {
  struct Case {
    SpaceDownInputs in;
    const char* why;
  };
  // Every case is muted, the state in which a press would otherwise unmute. A false unmute is
  // therefore owed to the one condition that makes the press ignored.
  const Case cases[] = {
      {{.meetingOpen = false, .muted = true}, "no meeting"},
      {{.audience = true, .muted = true}, "audience"},
      {{.keyWindowIsOthers = true, .muted = true}, "another window is key"},
  };
  for (const Case& c : cases) {
    const auto d = meetingpresenters::decideSpaceDown(c.in);
    EXPECT_TRUE(d.ignored) << c.why;
    EXPECT_FALSE(d.keyHeld) << c.why;
    EXPECT_FALSE(d.unmute) << c.why;
  }
}

TEST(PointerPresenterSpace, FloorFirstAsksForIt) {
  // The press still counts as held although the user may not talk yet. It asks for the floor and
  // leaves the microphone and the indicator as they are.
  const auto d = meetingpresenters::decideSpaceDown({.canTalk = false, .muted = true});
  EXPECT_TRUE(d.keyHeld);
  EXPECT_TRUE(d.askForTheFloor);
  EXPECT_FALSE(d.unmute);
  EXPECT_FALSE(d.showIndicator);
}

TEST(PointerPresenterSpace, HoldUnmutesOnceAndShowsTheIndicator) {
  const auto first = meetingpresenters::decideSpaceDown({.muted = true, .volume = 60});
  EXPECT_TRUE(first.unmute);
  EXPECT_TRUE(first.showIndicator);
  EXPECT_TRUE(first.indicatorFlagSet);
  EXPECT_TRUE(first.closeExtendPanel);
  EXPECT_FALSE(first.raiseVolume);
  // The repeats: unmuted now, nothing more.
  const auto repeat = meetingpresenters::decideSpaceDown({.muted = false, .indicatorShown = true});
  EXPECT_TRUE(repeat.keyHeld);
  EXPECT_FALSE(repeat.unmute);
  EXPECT_FALSE(repeat.showIndicator);
}

TEST(PointerPresenterSpace, VolumeZeroIsRaisedAndSharingShowsEveryTime) {
  EXPECT_TRUE(meetingpresenters::decideSpaceDown({.muted = true, .volume = 0}).raiseVolume);
  // While sharing, the indicator is asked for although it is already up, but its flag is not set
  // and the extend panel is not closed.
  const auto sharing = meetingpresenters::decideSpaceDown({.muted = true, .sharing = true, .indicatorShown = true});
  EXPECT_TRUE(sharing.unmute);
  EXPECT_TRUE(sharing.showIndicator);
  EXPECT_FALSE(sharing.indicatorFlagSet);
  EXPECT_FALSE(sharing.closeExtendPanel);
  // Muted, the indicator already up (an earlier hold): unmute, no second show.
  const auto up = meetingpresenters::decideSpaceDown({.muted = true, .indicatorShown = true});
  EXPECT_TRUE(up.unmute);
  EXPECT_FALSE(up.showIndicator);
}

TEST(PointerPresenterSpace, Releases) {
  struct Case {
    SpaceUpInputs in;
    // The expected results stand in the order in which the rows list them: released, mute, hide,
    // clear.
    bool released, mute, hide, clear;
    const char* why;
  };
  // Outside sharing, the indicator is the sign that the space key opened the microphone. With no
  // indicator the release mutes nothing, so a user who unmuted by the toolbar keeps talking. While
  // sharing, hiding and clearing happen in both rows whatever the flag, and muting depends on the
  // microphone alone. An audience member's release is not counted but still clears the text.
  const Case cases[] = {
      {{.muted = false, .indicatorShown = true}, true, true, true, false, "talking: mute and hide"},
      {{.muted = true, .indicatorShown = true}, true, false, true, false, "muted meanwhile: hide only"},
      {{.muted = true, .indicatorShown = false}, true, false, false, false, "nothing shown"},
      {{.muted = false, .indicatorShown = false}, true, false, false, false, "unmuted by the toolbar"},
      {{.sharing = true, .muted = false}, true, true, true, true, "sharing: mute and hide"},
      {{.sharing = true, .muted = true}, true, false, true, true, "sharing, muted: hide"},
      {{.audience = true, .muted = false, .indicatorShown = true}, false, false, false, true, "audience"},
      {{.meetingOpen = false, .muted = false, .indicatorShown = true}, false, false, false, false, "no meeting"},
  };
  for (const Case& c : cases) {
    const auto d = meetingpresenters::decideSpaceUp(c.in);
    EXPECT_EQ(d.keyReleased, c.released) << c.why;
    EXPECT_EQ(d.mute, c.mute) << c.why;
    EXPECT_EQ(d.hideIndicator, c.hide) << c.why;
    EXPECT_EQ(d.clearText, c.clear) << c.why;
  }
}

TEST(PointerPresenterKeys, EscapeOnlyInFullScreen) {
  EXPECT_TRUE(meetingpresenters::escapeTogglesFullScreen(true));
  EXPECT_FALSE(meetingpresenters::escapeTogglesFullScreen(false));
}

TEST(PointerPresenterClicks, DoubleClick) {
  using meetingpresenters::DoubleClickAction;
  EXPECT_EQ(meetingpresenters::decideDoubleClick({}), DoubleClickAction::kToggleFullScreen);
  // The checks have a rank. Sharing wins over an alert, and an end prompt wins over the password
  // box, which by itself still lets a drag start.
  EXPECT_EQ(meetingpresenters::decideDoubleClick({.sharing = true, .alertShown = true}), DoubleClickAction::kNothing);
  EXPECT_EQ(meetingpresenters::decideDoubleClick({.alertShown = true}), DoubleClickAction::kIgnore);
  EXPECT_EQ(meetingpresenters::decideDoubleClick({.endPromptShown = true, .passwordShown = true}),
            DoubleClickAction::kIgnore);
  EXPECT_EQ(meetingpresenters::decideDoubleClick({.passwordShown = true}), DoubleClickAction::kDragStartOnly);
}

TEST(PointerPresenterDrag, ListFollowsThePointerInFullScreenOnly) {
  // All three conditions must hold; each of the next three lines drops a different one.
  EXPECT_TRUE(meetingpresenters::listDragApplies(true, true, true));
  EXPECT_FALSE(meetingpresenters::listDragApplies(false, true, true));
  EXPECT_FALSE(meetingpresenters::listDragApplies(true, true, false));
  EXPECT_FALSE(meetingpresenters::listDragApplies(true, false, true));
  // The pointer moved by (30, -20), so the origin goes from (1078, 150) to (1108, 130). The top
  // constant follows to 150 - 20 = 130, while the trailing one runs the other way: 16 - 30 = -14.
  const auto f = meetingpresenters::listDragFrame({100, 200}, {130, 180}, {1078, 150}, 150, 16);
  EXPECT_EQ(f.origin, (meetingpresenters::PointerPoint{1108, 130}));
  EXPECT_DOUBLE_EQ(f.topConstant, 130);
  EXPECT_DOUBLE_EQ(f.trailingConstant, -14);
}

TEST(PointerPresenterDrag, PanStepsAreThreeAgainstThePointer) {
  using meetingpresenters::PanStep;
  struct Case {
    int x, y, bx, by;
    PanStep expected;
  };
  // Each axis yields -3, 0 or 3 by the direction of the move alone: 1 to the right and 490 to the
  // right both give -3.
  const Case cases[] = {
      {10, 10, 10, 10, {0, 0}},    {11, 10, 10, 10, {-3, 0}},  {500, 10, 10, 10, {-3, 0}},
      {9, 10, 10, 10, {3, 0}},     {10, 30, 10, 10, {0, -3}},  {10, 2, 10, 10, {0, 3}},
      {0, 0, 400, 400, {3, 3}},    {401, 401, 400, 400, {-3, -3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(meetingpresenters::panStep(c.x, c.y, c.bx, c.by), c.expected) << c.x << "," << c.y;
  }
  EXPECT_FALSE(meetingpresenters::panStep(5, 5, 5, 5).moves());
  // The cut goes toward zero, so -2.7 becomes -2, where rounding down would give -3.
  EXPECT_EQ(meetingpresenters::truncatedPointer(10.9), 10);
  EXPECT_EQ(meetingpresenters::truncatedPointer(-2.7), -2);
}

}  // namespace pointerpresenter_test
