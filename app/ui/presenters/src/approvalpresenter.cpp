#include "meetingpresenters/approvalpresenter.h"

namespace meetingpresenters {

ApprovalRect approvalPanelFrame(const ApprovalRect& window, const ApprovalRect& screen, bool fullScreen, bool sharing) {
  ApprovalRect frame;
  frame.width = kApprovalPanelWidth;
  frame.height = kApprovalPanelHeight;
  if (fullScreen || sharing) {
    frame.x = screen.x + (screen.width - kApprovalPanelWidth) / 2;
    frame.y = screen.y + (screen.height - kApprovalPanelHeight) / 2;
  } else {
    frame.x = window.x + (window.width - kApprovalPanelWidth) / 2;
    // 30 above the middle (y grows downwards).
    frame.y = window.y + (window.height - kApprovalPanelHeight) / 2 - 30;
  }
  return frame;
}

void ApprovalList::requestArrived(int64_t nowMs) {
  if (!hasTimeout()) return;
  deadlineMs_ = nowMs + kApprovalTimeoutMs;
}

ApplySpeakerControlSteps applySpeakerControlSteps(int32_t mixType, bool isSpeaker, bool ownRequestPending,
                                                  bool isMute) {
  ApplySpeakerControlSteps steps;
  if (mixType != 0) return steps;
  steps.showApplyControl = true;
  if (!ownRequestPending) return steps;
  steps.ownRequestEnds = true;
  steps.granted = isSpeaker;
  steps.unmute = isSpeaker && isMute;
  return steps;
}

ApplySpeakerTimeoutSteps applySpeakerTimeoutSteps(bool isAudience, bool isSpeaker) {
  ApplySpeakerTimeoutSteps steps;
  steps.toolbarButtonNormal = isAudience || !isSpeaker;
  steps.sharingBarButtonNormal = !isSpeaker;
  // An audience member who is not the speaker passes both answers: the
  // refusal shows once.
  steps.refusalNotice = isAudience || !isSpeaker;
  return steps;
}

}  // namespace meetingpresenters
