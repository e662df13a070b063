#pragma once
// The meeting window's pointer and key rules: the space bar held to talk
// while muted, Escape out of full screen, the double click, dragging the
// small-video list in full screen and panning the big video.
//
// Plain values; positions are device-independent pixels, origin top left,
// y downwards.

#include <cstdint>

namespace meetingpresenters {

// ---- the keys
inline constexpr int kPointerSpaceKeyCode = 49;
inline constexpr int kPointerEscapeKeyCode = 53;
inline constexpr int64_t kPointerTalkVolume = 128;

// The space bar pressed (auto-repeat comes as further presses).
struct SpaceDownInputs {
  bool meetingOpen = true;
  bool audience = false;
  // The key window is the main window, the extension panel or the settings
  // window: the key is theirs.
  bool keyWindowIsOthers = false;
  // The terminal may talk without asking for the floor first.
  bool canTalk = true;
  bool muted = false;
  bool sharing = false;
  bool indicatorShown = false;
  int64_t volume = 0;
};
struct SpaceDownDecision {
  bool ignored = false;          // nothing at all, not even the held state
  bool keyHeld = false;          // the key counts as held
  bool askForTheFloor = false;   // the notice "请申请发言", nothing more
  bool unmute = false;           // the model's unmute (once per hold)
  bool showIndicator = false;    // the talk indicator shown and placed
  bool indicatorFlagSet = false; // the indicator counts as shown (not while sharing)
  bool closeExtendPanel = false; // the extension panel closes (unless it holds the statistics or invitation)
  bool raiseVolume = false;      // a volume of 0 goes to 128
};
SpaceDownDecision decideSpaceDown(const SpaceDownInputs& in);

// The space bar released.
struct SpaceUpInputs {
  bool meetingOpen = true;
  bool audience = false;
  bool sharing = false;
  bool muted = false;
  bool indicatorShown = false;
};
struct SpaceUpDecision {
  bool ignored = false;
  bool clearText = false;      // the indicator's text field emptied
  bool keyReleased = false;    // the key no longer counts as held
  bool mute = false;           // the model's mute
  bool hideIndicator = false;  // the indicator goes
};
// Every release hides an indicator that is up, also when something else
// muted the terminal meanwhile (then without a second mute).
SpaceUpDecision decideSpaceUp(const SpaceUpInputs& in);

// Escape leaves full screen, and only there.
bool escapeTogglesFullScreen(bool fullScreen);

// ---- the double click
struct DoubleClickInputs {
  bool sharing = false;
  bool alertShown = false;
  bool endPromptShown = false;
  bool passwordShown = false;
};
enum class DoubleClickAction {
  kNothing,           // sharing: no pointer handling at all
  kIgnore,            // an alert or a prompt is up: the click is dropped
  kDragStartOnly,     // the password prompt is up: only the drag start
  kToggleFullScreen,  // full screen on or off, then the drag start
};
DoubleClickAction decideDoubleClick(const DoubleClickInputs& in);

// ---- dragging
struct PointerPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const PointerPoint&, const PointerPoint&) = default;
};

// Dragging the small-video list in full screen: its new origin and the
// constants of its top and trailing rules, from the values at mouse-down
// and the pointer's travel since.
struct ListDragFrame {
  PointerPoint origin;
  double topConstant = 0;
  double trailingConstant = 0;
  friend bool operator==(const ListDragFrame&, const ListDragFrame&) = default;
};
bool listDragApplies(bool fullScreen, bool dragging, bool draggingList);
ListDragFrame listDragFrame(const PointerPoint& pointerAtDown, const PointerPoint& pointer,
                            const PointerPoint& listOriginAtDown, double topAtDown, double trailingAtDown);

// Panning the big video: a fixed 3 points a drag event on each axis,
// against the pointer's travel since the previous step (positions
// truncated to whole points), whatever the distance.
struct PanStep {
  int dx = 0;
  int dy = 0;
  bool moves() const { return dx != 0 || dy != 0; }
  friend bool operator==(const PanStep&, const PanStep&) = default;
};
inline constexpr int kPointerPanStep = 3;
PanStep panStep(int x, int y, int beforeX, int beforeY);
// The positions the pan steps compare: truncated toward zero.
int truncatedPointer(double value);

}  // namespace meetingpresenters
