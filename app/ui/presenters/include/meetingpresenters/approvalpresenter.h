#pragma once
// The chair's approval lists and their time-outs, the requesting side's
// apply-to-speak rules, and where the approval panel stands. Plain values:
// the window passes the model's lists as keys and the clock's time in ms.
//
// Requests to speak and for the chair are held by the meeting model, one
// entry per terminal, in arrival order. The chair's panel lists them; a row
// the chair refuses on its own leaves the panel at once while the model's
// list keeps it until the whole list is settled (the model empties it on an
// accept, on a refusal of all, or here when the last row went). An
// ApprovalList is that difference: the rows are the model's keys without the
// ones answered one by one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace meetingpresenters {

// The request kinds as the model reports them.
enum class ApprovalKind : int32_t { kChair = 0, kSpeak = 1, kCooperation = 3 };

// An unanswered request to speak or for the chair is dropped this long after
// the latest request of its kind.
inline constexpr int64_t kApprovalTimeoutMs = 60000;
// The approval panel's window.
inline constexpr int kApprovalPanelWidth = 462;
inline constexpr int kApprovalPanelHeight = 300;

struct ApprovalRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ApprovalRect&) const = default;
};

// The panel's frame (origin top left, y downwards): centred over the meeting
// window and 30 above its middle in a window; centred on the screen in full
// screen or while this terminal shares.
ApprovalRect approvalPanelFrame(const ApprovalRect& window, const ApprovalRect& screen, bool fullScreen, bool sharing);

// One kind's pending requests as the chair's panel shows them.
class ApprovalList {
 public:
  explicit ApprovalList(ApprovalKind kind) : kind_(kind) {}

  ApprovalKind kind() const { return kind_; }
  // Requests to speak and for the chair time out; cooperation ones wait.
  bool hasTimeout() const { return kind_ != ApprovalKind::kCooperation; }

  // The model's indices of the rows, in the model's order (the answered
  // keys no longer in the model's list are forgotten).
  std::vector<size_t> rows(const std::vector<std::string>& modelKeys);
  size_t rowCount(const std::vector<std::string>& modelKeys) { return rows(modelKeys).size(); }
  // The model's index of row `row` (none past the rows).
  std::optional<size_t> modelIndexOfRow(const std::vector<std::string>& modelKeys, size_t row);
  // Row `row` was answered on its own: it leaves the rows. False past them.
  bool answerRow(const std::vector<std::string>& modelKeys, size_t row);
  // Whether some entry of the model's list is answered already (then the
  // model's list is longer than the rows).
  bool hasAnsweredRows(const std::vector<std::string>& modelKeys);
  // The model's list was emptied: nothing is answered any more.
  void settled();

  // ---- the time-out (speak and chair)
  // A request arrived at now: the time-out starts again (none for
  // cooperation).
  void requestArrived(int64_t nowMs);
  // The time-out stops (the list was settled).
  void stopTimeout() { deadlineMs_.reset(); }
  bool timeoutRunning() const { return deadlineMs_.has_value(); }
  // When the time-out falls due (none when it does not run).
  std::optional<int64_t> deadlineMs() const { return deadlineMs_; }
  // Whether the time-out fell due at now.
  bool isDue(int64_t nowMs) const { return deadlineMs_.has_value() && nowMs >= *deadlineMs_; }

 private:
  void forgetGone(const std::vector<std::string>& modelKeys);

  ApprovalKind kind_;
  std::set<std::string> answered_;
  std::optional<int64_t> deadlineMs_;
};

// ---- the requesting side

// What the apply-to-speak controls do when the mix type or this terminal's
// speaker state changes.
struct ApplySpeakerControlSteps {
  bool showApplyControl = false;  // the toolbar's and the sharing bar's control
  bool ownRequestEnds = false;    // the pending request's timer goes
  bool granted = false;           // "发言申请成功", the request no longer pending
  bool unmute = false;            // the granted floor starts unmuted
};
ApplySpeakerControlSteps applySpeakerControlSteps(int32_t mixType, bool isSpeaker, bool ownRequestPending, bool isMute);

// What this terminal's own refused or timed-out request to speak does.
struct ApplySpeakerTimeoutSteps {
  bool toolbarButtonNormal = false;     // the toolbar's apply button back to normal
  bool sharingBarButtonNormal = false;  // the sharing bar's one too
  bool refusalNotice = false;           // "管理方拒绝了您的发言申请", at most once
};
ApplySpeakerTimeoutSteps applySpeakerTimeoutSteps(bool isAudience, bool isSpeaker);

// The chair request's time-out: the failure notice only while still not the
// manager.
inline bool applyManagerTimeoutShowsFailure(bool isManager) { return !isManager; }

}  // namespace meetingpresenters
