#include "meetingpresenters/approvalpresenter.h"

#include <algorithm>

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

void ApprovalList::forgetGone(const std::vector<std::string>& modelKeys) {
  for (auto it = answered_.begin(); it != answered_.end();) {
    if (std::find(modelKeys.begin(), modelKeys.end(), *it) == modelKeys.end()) {
      it = answered_.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<size_t> ApprovalList::rows(const std::vector<std::string>& modelKeys) {
  forgetGone(modelKeys);
  std::vector<size_t> out;
  std::set<std::string> seen;
  for (size_t i = 0; i < modelKeys.size(); ++i) {
    const std::string& key = modelKeys[i];
    if (answered_.count(key) != 0) continue;
    // One row per requester, the first entry of a key.
    if (!seen.insert(key).second) continue;
    out.push_back(i);
  }
  return out;
}

std::optional<size_t> ApprovalList::modelIndexOfRow(const std::vector<std::string>& modelKeys, size_t row) {
  const std::vector<size_t> shown = rows(modelKeys);
  if (row >= shown.size()) return std::nullopt;
  return shown[row];
}

bool ApprovalList::answerRow(const std::vector<std::string>& modelKeys, size_t row) {
  const std::optional<size_t> index = modelIndexOfRow(modelKeys, row);
  if (!index) return false;
  answered_.insert(modelKeys[*index]);
  return true;
}

bool ApprovalList::hasAnsweredRows(const std::vector<std::string>& modelKeys) {
  forgetGone(modelKeys);
  return !answered_.empty();
}

void ApprovalList::settled() { answered_.clear(); }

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
