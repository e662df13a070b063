#pragma once
// The sharing toolbar's rules: the device buttons' states and clicks, the
// areas by rights and the bar's widths, the device menus' offsets and
// frames, the auto-hide and expand-button timers' rules, and the placement,
// expansion and drags of the small-video list and its collapsed bar.
//
// Plain values. Positions are device-independent points of the toolbar's
// view, which covers the main screen from its origin: origin top left, y
// downwards. (Where a rule is first a bottom-left one, the function gives
// both.)

#include <cstdint>

namespace meetingpresenters {

// ---- the button states (1: the function is off)
inline constexpr int kSharingStateOn = 0;
inline constexpr int kSharingStateOff = 1;

struct SharingDeviceStates {
  int microphone = kSharingStateOff;
  bool microphoneAnimated = false;  // the voice-activity image shows and moves
  int speaker = kSharingStateOn;
  int camera = kSharingStateOn;
};
// The three device buttons from the meeting's flags and the number of audio
// input devices.
SharingDeviceStates sharingDeviceStates(int inputDevices, bool mute, bool quiet, bool cameraOff);

// A click on the microphone or the camera: the button has flipped to
// flippedState already.
struct SharingDeviceClick {
  int state = kSharingStateOff;    // the button's state afterwards
  bool hoverImageOfState = false;  // the hover image of that state is shown
  bool forcedOffHover = false;     // the state-1 hover image is forced (no device)
  bool report = false;             // the tag goes to the delegate
};
SharingDeviceClick sharingDeviceClick(int flippedState, bool deviceExists, bool permissionGranted);

// ---- the areas by rights and the bar's widths
struct SharingBarAreas {
  bool recordShown = false;
  double shareLeading = 0;
  bool dataShown = false;
  double memberCenterX = 0;
};
SharingBarAreas sharingBarAreas(bool manager, bool mayRecord, bool dataAllowed);

struct SharingApplyLayout {
  double tabbarWidth = 710;
  double titleWidth = 710;
  double memberCenterX = 0;
};
SharingApplyLayout sharingApplyLayout(bool applyShown, bool dataShown, bool recordShown);

// The pop-up under the participant button: 50 for a manager (no
// apply-for-management button), 80 otherwise.
struct SharingManagePopup {
  double height = 80;
  bool applyManagerShown = true;
};
SharingManagePopup sharingManagePopup(bool manager);

// ---- the device menus (type 0 microphone, 1 speaker, 2 camera)
// The menu's x offset from the bar's x.
double sharingMenuOffset(int32_t type, bool applyShown);
struct SharingMenuFrame {
  double x = 0;
  double y = 0;            // top, from the view's top
  double yFromBottom = 0;  // the bottom-left rule's y: screen height - menu - bar - 15
};
SharingMenuFrame sharingMenuFrame(int32_t type, bool applyShown, double barX, double barHeight, double screenHeight,
                                  double menuHeight);

// An arrow clicked while a menu of openType is open (or none, openType -1).
struct SharingArrowClick {
  bool closeOpenMenu = false;  // the open menu closes; this arrow "三角箭头-下-hover"
  bool openMenu = false;       // this arrow's menu opens (placed later)
};
SharingArrowClick sharingArrowClick(int32_t arrowType, bool menuOpen, int32_t openType);

// ---- the timers' rules
// Each tick: a new 5 s auto-hide timer when none is referenced.
inline bool sharingTickStartsAutoHide(bool hasAutoHideTimer) { return !hasAutoHideTimer; }
// The auto-hide timer fired: the bar hides unless the device menu is open.
inline bool sharingAutoHideHides(bool deviceMenuOpen) { return !deviceMenuOpen; }
// A pointer move brings the bar back (and drops the timer) only outside
// the small-video list, outside the collapsed bar, and with a timer
// referenced.
inline bool sharingPointerBringsBack(bool insideList, bool inCollapsedBar, bool hasAutoHideTimer) {
  return !insideList && !inCollapsedBar && hasAutoHideTimer;
}
// The 4 s timer fired: the expand button hides while the list is hidden and
// the pointer is not in the bar (the timer is dropped either way when it is
// referenced).
inline bool sharingExpandButtonHides(bool hasTimer, bool listHidden, bool pointerInBar) {
  return hasTimer && listHidden && !pointerInBar;
}
inline constexpr double kSharingBarHeightWithButton = 56;
inline constexpr double kSharingBarHeight = 32;

// ---- the small-video list
struct SharingListPlacement {
  double x = 0;
  double y = 0;             // top
  double yFromBottom = 0;   // the bottom-left rule: (view height - list height) / 2 + 100
  double barTop = 0;        // the collapsed bar's distance from the view's top
  double barTrailing = 16;  // from the view's right edge
};
SharingListPlacement sharingListPlacement(double screenWidth, double screenHeight, double viewHeight, double listWidth,
                                          double listHeight);

// The list expanded from the bar: its top left corner on the bar's.
struct SharingPoint {
  double x = 0;
  double y = 0;
};
SharingPoint sharingListOriginFromBar(double barX, double barTop);

// A drag: the press point and the panel's (or the list's) origin at the
// press, the pointer now.
SharingPoint sharingDraggedOrigin(SharingPoint origin, SharingPoint press, SharingPoint now);
// The collapsed bar following a list drag: its constants at the press and
// the offset (top: the bar moves down with the pointer; trailing: right).
struct SharingBarConstants {
  double top = 0;
  double trailing = 0;
};
SharingBarConstants sharingDraggedBar(SharingBarConstants atPress, SharingPoint press, SharingPoint now);

// What a mouse-down starts.
struct SharingDragStart {
  bool drag = false;       // isDraged
  bool videoList = false;  // isDragVideoList
};
SharingDragStart sharingDragStart(bool insidePanel, bool insideList, bool insideBar);

}  // namespace meetingpresenters
