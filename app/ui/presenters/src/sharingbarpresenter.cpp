/*
 * Works out the sharing bar's device states, area positions, menu and list placement, and drag
 * results. The functions keep no state: the caller passes in the current facts and applies the
 * returned struct. Vertical places are first found from the bottom edge and then turned over to a
 * distance from the top. A drag needs the origin or constraints saved at the press, which are
 * passed again with each pointer position.
 */
#include "meetingpresenters/sharingbarpresenter.h"

namespace meetingpresenters {

namespace sharingbar_local {

// The menus' offsets from the bar's x, without and with the apply-to-speak
// area: microphone, speaker, camera.
constexpr double kSharingMenuOffsets[3][2] = {{-100, -50}, {-10, 50}, {70, 130}};
constexpr double kSharingMenuGap = 15;
constexpr double kSharingListEdge = 16;
constexpr double kSharingListRaise = 100;

}  // namespace sharingbar_local

// With no input device the microphone reads as off even when mute is false, and it is animated
// only while on.
SharingDeviceStates sharingDeviceStates(int inputDevices, bool mute, bool quiet, bool cameraOff) {
  SharingDeviceStates s;
  if (inputDevices <= 0 || mute) {
    s.microphone = kSharingStateOff;
    s.microphoneAnimated = false;
  } else {
    s.microphone = kSharingStateOn;
    s.microphoneAnimated = true;
  }
  s.speaker = quiet ? kSharingStateOff : kSharingStateOn;
  s.camera = cameraOff ? kSharingStateOff : kSharingStateOn;
  return s;
}

// flippedState is the state the click would lead to. Without permission it is turned back, so a
// flip to on returns off, yet the click is still reported. A missing device is forced off and
// returns before report is set.
SharingDeviceClick sharingDeviceClick(int flippedState, bool deviceExists, bool permissionGranted) {
  SharingDeviceClick c;
  if (!deviceExists) {
    c.state = kSharingStateOff;
    c.forcedOffHover = true;
    return c;
  }
  c.report = true;
  if (permissionGranted) {
    c.state = flippedState;
    c.hoverImageOfState = true;
  } else {
    // Taken back: the image stays as it was.
    c.state = flippedState == kSharingStateOn ? kSharingStateOff : kSharingStateOn;
  }
  return c;
}

SharingBarAreas sharingBarAreas(bool manager, bool mayRecord, bool dataAllowed) {
  SharingBarAreas a;
  a.recordShown = manager && mayRecord;
  a.shareLeading = a.recordShown ? 85 : 0;
  a.dataShown = dataAllowed;
  if (a.recordShown) {
    a.memberCenterX = dataAllowed ? -45 : -5;
  } else {
    a.memberCenterX = dataAllowed ? -5 : 42;
  }
  return a;
}

SharingApplyLayout sharingApplyLayout(bool applyShown, bool dataShown, bool recordShown) {
  SharingApplyLayout l;
  // The widths are set only when both areas and the apply area show; otherwise they keep the
  // struct's defaults.
  if (dataShown && recordShown) {
    if (applyShown) {
      l.tabbarWidth = 780;
      l.titleWidth = 780;
      l.memberCenterX = 5;
    } else {
      l.memberCenterX = -45;
    }
  } else if (!dataShown && !recordShown) {
    l.memberCenterX = applyShown ? 90 : 43;
  } else {
    l.memberCenterX = applyShown ? 48 : -5;
  }
  return l;
}

SharingManagePopup sharingManagePopup(bool manager) {
  SharingManagePopup p;
  p.height = manager ? 50 : 80;
  p.applyManagerShown = !manager;
  return p;
}

double sharingMenuOffset(int32_t type, bool applyShown) {
  // The type indexes the offset table, so a value outside 0 to 2 must leave here.
  if (type < 0 || type > 2) return 0;
  return sharingbar_local::kSharingMenuOffsets[type][applyShown ? 1 : 0];
}

SharingMenuFrame sharingMenuFrame(int32_t type, bool applyShown, double barX, double barHeight, double screenHeight,
                                  double menuHeight) {
  SharingMenuFrame f;
  f.x = barX + sharingMenuOffset(type, applyShown);
  f.yFromBottom = screenHeight - menuHeight - barHeight - sharingbar_local::kSharingMenuGap;
  // The screen and menu heights cancel out, leaving the bar height plus the gap. With screen 900,
  // menu 200 and bar 60, yFromBottom is 625 and y is 75.
  f.y = screenHeight - f.yFromBottom - menuHeight;
  return f;
}

SharingArrowClick sharingArrowClick(int32_t arrowType, bool menuOpen, int32_t openType) {
  SharingArrowClick c;
  if (menuOpen) {
    c.closeOpenMenu = true;
    // The open menu's own arrow only closes it; another arrow closes it and opens its own.
    c.openMenu = openType != arrowType;
  } else {
    c.openMenu = true;
  }
  return c;
}

SharingListPlacement sharingListPlacement(double screenWidth, double screenHeight, double viewHeight, double listWidth,
                                          double listHeight) {
  SharingListPlacement p;
  p.x = screenWidth - sharingbar_local::kSharingListEdge - listWidth;
  // Centred in the view, then raised. With view 800, list 400 and screen 900, yFromBottom is 300,
  // y is 100 and barTop is 200.
  p.yFromBottom = (viewHeight - listHeight) / 2 + sharingbar_local::kSharingListRaise;
  p.y = viewHeight - p.yFromBottom - listHeight;
  p.barTop = screenHeight - p.yFromBottom - listHeight;
  p.barTrailing = sharingbar_local::kSharingListEdge;
  return p;
}

SharingPoint sharingListOriginFromBar(double barX, double barTop) { return {barX, barTop}; }

// Measured from the press rather than the last move, so steps do not add up errors.
SharingPoint sharingDraggedOrigin(SharingPoint origin, SharingPoint press, SharingPoint now) {
  return {origin.x + (now.x - press.x), origin.y + (now.y - press.y)};
}

SharingBarConstants sharingDraggedBar(SharingBarConstants atPress, SharingPoint press, SharingPoint now) {
  // Trailing counts from the right edge, so it shrinks as the pointer moves right: 16 becomes 6
  // after 10.
  return {atPress.top + (now.y - press.y), atPress.trailing - (now.x - press.x)};
}

SharingDragStart sharingDragStart(bool insidePanel, bool insideList, bool insideBar) {
  SharingDragStart s;
  s.drag = insidePanel || insideList || insideBar;
  s.videoList = insideList || insideBar;
  return s;
}

}  // namespace meetingpresenters
