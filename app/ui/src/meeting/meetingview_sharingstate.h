#pragma once
// The sharing area's own state of the meeting view (screen sharing,
// recording, requests and approvals): the approval lists and their panels'
// windows, the permission alert, the capture's start.

#include <QPointer>
#include <QWidget>

#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpresenters/approvalpresenter.h"

namespace orbui {

struct MeetingViewController::SharingAreaState {
  meetingpresenters::ApprovalList speak{meetingpresenters::ApprovalKind::kSpeak};
  meetingpresenters::ApprovalList chair{meetingpresenters::ApprovalKind::kChair};
  meetingpresenters::ApprovalList cooperation{meetingpresenters::ApprovalKind::kCooperation};
  QPointer<MeetingExtendWindowController> speakWindow;
  QPointer<MeetingExtendWindowController> chairWindow;
  QPointer<MeetingExtendWindowController> cooperationWindow;
  QPointer<QWidget> privacyAlert;
  bool desktopCaptureStarted = false;
  // The share whose capture start waits for the bridge's answer (0: none).
  uint64_t desktopCaptureAsked = 0;
  // A request for the content stream waits for the conference's answer
  // (its number, so that a later time-out knows its own).
  bool shareRequested = false;
  uint64_t shareRequest = 0;
  // The layout the request found (a share runs in the speaker layout).
  bool galleryBeforeShare = false;
  // The participants' column was open when the share began: it opens again
  // when the share ends.
  bool membersBeforeShare = false;
  // The request was given up unanswered: a late yes is taken back.
  bool requestGivenUp = false;
  // The user's stop has its "no" from the conference still to come.
  bool stopAnswerPending = false;
  // The start of a share, and the last one taken back as failed.
  uint64_t shareStart = 0;
  uint64_t undoneShareStart = 0;

  meetingpresenters::ApprovalList& list(int32_t kind) {
    switch (static_cast<meetingpresenters::ApprovalKind>(kind)) {
      case meetingpresenters::ApprovalKind::kChair:
        return chair;
      case meetingpresenters::ApprovalKind::kCooperation:
        return cooperation;
      case meetingpresenters::ApprovalKind::kSpeak:
        break;
    }
    return speak;
  }
  QPointer<MeetingExtendWindowController>& window(int32_t kind) {
    switch (static_cast<meetingpresenters::ApprovalKind>(kind)) {
      case meetingpresenters::ApprovalKind::kChair:
        return chairWindow;
      case meetingpresenters::ApprovalKind::kCooperation:
        return cooperationWindow;
      case meetingpresenters::ApprovalKind::kSpeak:
        break;
    }
    return speakWindow;
  }
};

}  // namespace orbui
