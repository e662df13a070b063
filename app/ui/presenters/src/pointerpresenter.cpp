/*
 * Makes the decisions behind push-to-talk on the space key, double clicks and dragging, without
 * touching any window or device. Each decision function reads a snapshot of the state and fills in
 * flags for the caller to carry out. The early returns set the priority, so the order of the tests
 * matters. The press and release functions belong together: what one shows and unmutes, the other
 * hides and mutes.
 */
#include "meetingpresenters/pointerpresenter.h"

namespace meetingpresenters {

SpaceDownDecision decideSpaceDown(const SpaceDownInputs& in) {
  SpaceDownDecision out;
  if (!in.meetingOpen || in.audience || in.keyWindowIsOthers) {
    out.ignored = true;
    return out;
  }
  // Set even when the user may not talk, but not for an ignored press.
  out.keyHeld = true;
  if (!in.canTalk) {
    out.askForTheFloor = true;
    return out;
  }
  // A held key repeats its press: only the first, while muted, acts.
  if (!in.muted) return out;
  out.unmute = true;
  // While sharing, the indicator is requested without setting its flag or closing the panel.
  if (in.sharing) {
    out.showIndicator = true;
  } else if (!in.indicatorShown) {
    out.showIndicator = true;
    out.indicatorFlagSet = true;
    out.closeExtendPanel = true;
  }
  // Reached only when this press unmutes, so a repeated press leaves the volume alone.
  out.raiseVolume = in.volume == 0;
  return out;
}

SpaceUpDecision decideSpaceUp(const SpaceUpInputs& in) {
  SpaceUpDecision out;
  if (!in.meetingOpen) {
    out.ignored = true;
    return out;
  }
  if (in.audience) {
    out.clearText = true;
    return out;
  }
  out.keyReleased = true;
  if (in.sharing) {
    out.clearText = true;
    // Mutes only if the microphone is still open, so a mute made in the meantime is not requested
    // twice.
    out.mute = !in.muted;
    out.hideIndicator = true;
    return out;
  }
  // No indicator means no press to undo, so only the key release is reported.
  if (!in.indicatorShown) return out;
  // Muted meanwhile by something else: the indicator goes all the same.
  out.mute = !in.muted;
  out.hideIndicator = true;
  return out;
}

bool escapeTogglesFullScreen(bool fullScreen) { return fullScreen; }

DoubleClickAction decideDoubleClick(const DoubleClickInputs& in) {
  // Sharing outranks an alert or end prompt, and those outrank the password prompt.
  if (in.sharing) return DoubleClickAction::kNothing;
  if (in.alertShown || in.endPromptShown) return DoubleClickAction::kIgnore;
  if (in.passwordShown) return DoubleClickAction::kDragStartOnly;
  return DoubleClickAction::kToggleFullScreen;
}

bool listDragApplies(bool fullScreen, bool dragging, bool draggingList) {
  return fullScreen && dragging && draggingList;
}

ListDragFrame listDragFrame(const PointerPoint& pointerAtDown, const PointerPoint& pointer,
                            const PointerPoint& listOriginAtDown, double topAtDown, double trailingAtDown) {
  // Offsets are measured from the press, not from the last move, so errors do not add up. A
  // pointer going from (100, 100) to (130, 80) shifts the origin by (30, -20) and takes 30 off the
  // trailing constant.
  const double dx = pointer.x - pointerAtDown.x;
  const double dy = pointer.y - pointerAtDown.y;
  ListDragFrame out;
  out.origin = {listOriginAtDown.x + dx, listOriginAtDown.y + dy};
  // The top rule grows as the list goes down; the trailing one shrinks as
  // it goes right.
  out.topConstant = topAtDown + dy;
  out.trailingConstant = trailingAtDown - dx;
  return out;
}

PanStep panStep(int x, int y, int beforeX, int beforeY) {
  PanStep out;
  // The step has a fixed size whatever the distance, and its sign is opposite to the pointer's
  // movement.
  out.dx = x < beforeX ? kPointerPanStep : (x > beforeX ? -kPointerPanStep : 0);
  out.dy = y < beforeY ? kPointerPanStep : (y > beforeY ? -kPointerPanStep : 0);
  return out;
}

// Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2. The value must fit an int.
int truncatedPointer(double value) { return static_cast<int>(value); }

}  // namespace meetingpresenters
