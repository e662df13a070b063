/*
 * Pins the decisions taken when audio and video devices come and go: noticing a changed count,
 * finding the kept device again by name, falling back to the first device, and choosing the look
 * of the microphone and camera buttons. The functions return what should change and leave applying
 * it to the caller; an empty optional in a look means that part has no new value. The poll is the
 * exception, as it also updates the counts passed to it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "meetingpresenters/devicepresenter.h"

namespace devicepresenter_test {

using meetingpresenters::CameraLook;
using meetingpresenters::DeviceCountChanges;
using meetingpresenters::DeviceCounts;
using meetingpresenters::MicrophoneLook;

// The polls build on each other, because kept carries the stored counts from one call to the next;
// reordering them changes the expected results. The three numbers are inputs, outputs and cameras.
TEST(DevicePresenter, ThePollStoresEachChangedCountOnce) {
  DeviceCounts kept{2, 1, 1};
  DeviceCountChanges changes = meetingpresenters::pollDeviceCounts(kept, {1, 1, 1});
  EXPECT_TRUE(changes.inputs);
  EXPECT_FALSE(changes.outputs);
  EXPECT_FALSE(changes.cameras);
  EXPECT_EQ(kept.inputs, 1);
  // A second poll inside the delay sees the stored count: nothing more.
  changes = meetingpresenters::pollDeviceCounts(kept, {1, 1, 1});
  // Storing the count at once is what stops a change from being reported again: the same {1, 1, 1}
  // now equals what is kept.
  EXPECT_FALSE(changes.any());
  changes = meetingpresenters::pollDeviceCounts(kept, {1, 3, 0});
  EXPECT_TRUE(changes.outputs);
  EXPECT_TRUE(changes.cameras);
  EXPECT_FALSE(changes.inputs);
  EXPECT_EQ(kept.outputs, 3);
  EXPECT_EQ(kept.cameras, 0);
  // A failed count (negative) is a count like another.
  changes = meetingpresenters::pollDeviceCounts(kept, {-1, 3, 0});
  // The stored input count was 1, so -1 differs and is reported and kept, with no special path for
  // an error.
  EXPECT_TRUE(changes.inputs);
  EXPECT_EQ(kept.inputs, -1);
}

TEST(DevicePresenter, TheKeptDeviceIsFoundByItsExactName) {
  // The unnamed entry at index 1 and the two equal names at 3 and 4 are deliberate; the rows below
  // depend on these positions.
  const std::vector<std::string> names{"USB Mic", "", "Built-in", "Camera", "Camera"};
  struct Row {
    const char* what;
    std::string kept;
    int64_t limit;
    std::optional<int> index;
  };
  // The limit bounds the search without being trusted as a size: 3 covers indexes 0 to 2 and
  // misses "Camera" at 3, 0 and -1 search nothing, and 40 stops at the end of the five names. An
  // empty kept name must not match index 1, or an unset choice would select an unnamed device.
  const Row rows[] = {
      {"at its new index", "Built-in", 5, 2},
      {"two of one name: the first", "Camera", 5, 3},
      {"not present", "Headset", 5, std::nullopt},
      {"case counts", "built-in", 5, std::nullopt},
      {"no kept name matches no unnamed device", "", 5, std::nullopt},
      {"beyond the count", "Camera", 3, std::nullopt},
      {"count of 0", "USB Mic", 0, std::nullopt},
      {"negative count", "USB Mic", -1, std::nullopt},
      {"count beyond the list", "Camera", 40, 3},
      {"None after the last input went", "None", 5, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(meetingpresenters::indexOfKeptDevice(names, row.kept, row.limit), row.index);
  }
}

// On a failed switch the old name stays, so the kept name does not claim a device that was not
// taken.
TEST(DevicePresenter, TheNameFollowsOnlyASwitchThatSucceeded) {
  EXPECT_EQ(meetingpresenters::nameAfterFirstDeviceFallback("Gone", true, "First"), "First");
  EXPECT_EQ(meetingpresenters::nameAfterFirstDeviceFallback("Gone", false, "First"), "Gone");
}

// Acting needs an open menu and equal kinds. Kind 0 is an ordinary kind, as the first check shows,
// so it can't serve as a mark for no menu.
TEST(DevicePresenter, TheMenuRefreshActsOnlyOnItsOwnOpenKind) {
  EXPECT_TRUE(meetingpresenters::menuRefreshActs(true, 0, 0));
  EXPECT_TRUE(meetingpresenters::menuRefreshActs(true, 2, 2));
  EXPECT_FALSE(meetingpresenters::menuRefreshActs(false, 0, 0));
  EXPECT_FALSE(meetingpresenters::menuRefreshActs(true, 1, 0));
  EXPECT_FALSE(meetingpresenters::menuRefreshActs(true, 0, 2));
}

TEST(DevicePresenter, TheMicrophoneAfterADefaultInputChange) {
  struct Row {
    bool pointer;
    bool input;
    int state;
    const char* image;
    std::optional<int> newState;
    std::optional<bool> animation;
    bool none;
  };
  // In the image names 开启 and 关闭 say whether mute is on, so state 1 goes with 开启. Without an input
  // the result is muted whatever the state was, and state 1 is set. With an input the state is
  // kept and picks the image, and the animation shows just for state 0. The pointer chooses
  // between hover and normal, and the kept name becomes None only in the rows with neither pointer
  // nor input.
  const Row rows[] = {
      {true, false, 0, "静音-开启-hover", 1, false, false},
      {true, false, 1, "静音-开启-hover", 1, false, false},
      {true, true, 1, "静音-开启-hover", std::nullopt, false, false},
      {true, true, 0, "静音-关闭-hover", std::nullopt, true, false},
      {false, false, 0, "静音-开启-normal", 1, false, true},
      {false, false, 1, "静音-开启-normal", 1, false, true},
      {false, true, 1, "静音-开启-normal", std::nullopt, false, false},
      {false, true, 0, "静音-关闭-normal", std::nullopt, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.pointer << row.input << row.state);
    const MicrophoneLook look =
        meetingpresenters::microphoneLookAfterDefaultInputChange(row.pointer, row.input, row.state);
    EXPECT_EQ(look.image, row.image);
    EXPECT_EQ(look.state, row.newState);
    EXPECT_EQ(look.animationShown, row.animation);
    EXPECT_EQ(look.keptNameToNone, row.none);
  }
}

TEST(DevicePresenter, TheCameraButtonAfterACountChange) {
  struct Row {
    bool exists;
    int state;
    bool pointer;
    std::optional<std::string> image;
    std::optional<int> newState;
    std::optional<bool> told;
    bool sharing;
  };
  // Here state 0 is the camera on, and its image says 开启, the reverse of the microphone's naming.
  // With no camera left the result is always the off image and state 1, even if the state was 1
  // before. The sharing toolbar flag equals exists in each row.
  const Row rows[] = {
      {true, 0, false, std::string("摄像头-开启-normal"), std::nullopt, true, true},
      {true, 0, true, std::string("摄像头-开启-hover"), std::nullopt, true, true},
      // Camera off: the meeting view is not told, only the sharing toolbar.
      {true, 1, false, std::nullopt, std::nullopt, std::nullopt, true},
      {false, 0, false, std::string("摄像头-关闭-normal"), 1, false, false},
      {false, 1, true, std::string("摄像头-关闭-hover"), 1, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.exists << row.state << row.pointer);
    const CameraLook look = meetingpresenters::cameraLookAfterCountChange(row.exists, row.state, row.pointer);
    // Comparing the optionals as a whole also catches a value set where none is expected, such as
    // an image for a camera that is off.
    EXPECT_EQ(look.image, row.image);
    EXPECT_EQ(look.state, row.newState);
    EXPECT_EQ(look.tellMeetingView, row.told);
    EXPECT_EQ(look.tellSharingToolbar, row.sharing);
  }
}

}  // namespace devicepresenter_test
