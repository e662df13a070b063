// The meeting model's blocks: installed once by setModelCallback; each copies
// its arguments and hops to the main queue, holding the view weakly, where
// the view answers.
#include <QLabel>
#include <QPushButton>

#include "base/ndshowmessagewindowcontroller.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingneighbours.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/ndwatermarkviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "meeting/devicecalls.h"
#include "orb/configfile.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace meetingview_bindings_detail {

// An absent text becomes a null QString, which also reads as empty. A caller that must tell absent
// from empty has to look at the optional itself before converting.
QString textOf(const std::optional<std::string>& text) {
  return text ? QString::fromStdString(*text) : QString();
}

}  // namespace meetingview_bindings_detail

using meetingview_bindings_detail::textOf;

// The base class registers first, then this class adds its own blocks to the same model. The
// blocks capture onMain by value and none of them holds the local model reference, so they stay
// usable after this function returns.
void MeetingViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  orb::MeetingModel& model = *meetingModel_;
  // Two handles track the view's life: the token expires once alive_ is released, and the QPointer
  // turns null when the object is destroyed. Either one is enough to drop a queued step.
  std::weak_ptr<int> alive = alive_;
  QPointer<MeetingViewController> self(this);
  // Runs the step on the main queue while the view lives.
  auto onMain = [alive, self](std::function<void(MeetingViewController&)> step) {
    // The life check sits inside the queued closure because the view can go away between queuing
    // and running. Testing it only when the model calls would leave that gap open.
    mtc::platform::MainQueue::async([alive, self, step = std::move(step)] {
      if (alive.expired() || self == nullptr) return;
      // The view is loaded before the step because the handlers use widgets such as
      // systemMessageLabel and viewStyleChangeButton without a null check. Child controllers are
      // different: a handler tests those pointers itself before using them.
      self->loadViewIfNeeded();
      step(*self);
    });
  };
  using View = MeetingViewController;

  model.setMeetingInfoUpdateBlock([onMain](bool waterMark, bool memberCount, bool allMute, bool mixType) {
    onMain([=](View& v) { v.handleMeetingInfoUpdate(waterMark, memberCount, allMute, mixType); });
  });
  // The meeting type argument is dropped on purpose: the handler reads the current type from the
  // configuration when it runs on the main queue.
  model.setMeetingDetailDataChangeBlock([onMain](int32_t /*meetingType*/, int32_t kind, bool value) {
    onMain([=](View& v) { v.handleMeetingDetailDataChange(kind, value); });
  });
  model.setReceiveApplyBlock([onMain](int32_t kind, std::optional<std::string> name, bool added) {
    // Presence is recorded before the conversion, since textOf gives an empty string both for a
    // missing name and for an empty one.
    const bool hasName = name.has_value();
    const QString text = textOf(name);
    onMain([=](View& v) { v.handleReceiveApply(kind, text, added, hasName); });
  });
  model.setMeetingMessageBlock([onMain](int32_t kind, std::optional<std::string> text) {
    const QString message = textOf(text);
    onMain([=](View& v) { v.handleMeetingMessage(kind, message); });
  });
  model.setDataMeetingStateBlock([onMain](int32_t state, bool success, int64_t errorId) {
    onMain([=](View& v) { v.dataMeetingShowMessageWithState(state, success, errorId); });
  });
  model.setGetConfTypeBlock([onMain] { onMain([](View&) {}); });
  model.setGetMeetingMembersBlock([onMain] { onMain([](View&) {}); });
  model.setSystemMessageBlock([onMain](std::string text) {
    const QString message = QString::fromStdString(text);
    onMain([=](View& v) { v.handleSystemMessage(message); });
  });
  model.setRecordStateChangeBlock([onMain](int32_t action, bool success) {
    onMain([=](View& v) { v.handleRecordState(action, success); });
  });
  model.setRecordInfomationChangeBlock([onMain](bool isRecording) {
    onMain([=](View& v) { v.handleRecordInfomationChange(isRecording); });
  });
  model.setStartRecordErrorBlock([onMain](int64_t errorId) {
    onMain([=](View& v) {
      if (v.recStatusViewController != nullptr) v.recStatusViewController->startRecordFailedWithErrorId(errorId);
    });
  });
  model.setGetAudienceMeetingTypeBlock([onMain] { onMain([](View& v) { v.handleAudienceMeetingType(); }); });
  model.setPlayedRtcStreamsUpdateBlock([onMain] { onMain([](View& v) { v.handlePlayedRtcStreamsUpdate(); }); });
  model.setRefreshBigVideoViewBlock([onMain](bool isFirstStream) {
    onMain([=](View& v) { v.handleRefreshBigVideoView(isFirstStream); });
  });
  model.setUpdateAssistantStreamBlock([onMain] {
    onMain([](View& v) {
      // The scale is stored first because the adjusting call takes no argument and depends on
      // state already held by the view.
      v.setAssistantScaleValue(0);
      v.adjustAssistantViewWithScale();
    });
  });
  model.setPlayedRtcStreamsTurnOffCameraBlock(
      [onMain] { onMain([](View& v) { v.reloadRtcVideoViewBaseLocalCameraState(); }); });
  model.setPlayedRtcStreamsBeHeardUpdateBlock([onMain] {
    onMain([](View& v) {
      const std::shared_ptr<orb::MeetingDetailData> detail = v.meetingModel()->meetingDetailData();
      // The heard-state reload applies only when there is no forced broadcast and no VMP mode. In
      // either of those cases the streams stay as they are and only a log line is written.
      // handleAudioHeardChanged uses the same gate.
      if (!detail->isForceBroadcast() && detail->isVmpModeNone()) {
        v.reloadRtcVideoViewBeHeard();
      } else {
        meetingLog(QStringLiteral("_meetingModel.playedRtcStreamsBeHeardUpdateBlock isShowVmpData"));
      }
    });
  });
  model.setPlayedLocalStreamHeardChangedBlock([onMain] { onMain([](View& v) { v.reloadLoaclCanBeHeard(); }); });
  // A remote video whose frames stopped (or came back): its tile shows the
  // waiting look over the last picture (or the video again), and the
  // speaker line no longer names a member whose media stopped.
  model.setPlayedRtcStreamsHasFrameBlock([onMain] {
    onMain([](View& v) {
      v.reloadRtcVideoViewHasFrame();
      v.updateSpeakerLabelName();
    });
  });
  model.setPlayedRtcIsAssisantStreamBlock([onMain](bool isReceiving) {
    onMain([=](View& v) { v.handleAssistantStreamReceived(isReceiving); });
  });
  model.setRtcMeetingStateChangedBlock([onMain](int32_t state) {
    onMain([=](View& v) {
      // State 1 alone ends the meeting view; other values are ignored here.
      if (state == 1) v.closeMeetingAndShowIdleView();
    });
  });
  model.setPlayedRtcStreamsAudioHeardChangedBlock([onMain] { onMain([](View& v) { v.handleAudioHeardChanged(); }); });
  model.setForceBroadcastBlock([onMain](bool showNotice) {
    onMain([=](View& v) { v.handleForceBroadcast(showNotice); });
  });
  model.setRefreshMeetingSpeakerBlock([onMain] { onMain([](View& v) { v.meetingHistoryViewUpdate(); }); });
  model.setStatsDataUpdateBlock([onMain](std::vector<orb::RtcStatsDetailDataPtr> rows, int32_t dataType) {
    // The block owns its by-value vector, so it moves the rows into the step instead of copying
    // them again. The step keeps them until it has run on the main queue.
    onMain([rows = std::move(rows), dataType](View& v) {
      if (v.qualityMonitorViewController != nullptr) v.qualityMonitorViewController->updateViewWithDataArray(rows, dataType);
    });
  });
  model.setInviteMembersInMeetingBlock([onMain](std::optional<std::string> firstName, uint64_t count) {
    const QString name = textOf(firstName);
    onMain([=](View& v) { v.handleInviteMembers(name, count); });
  });
  model.setMeetingTypeRjkBlock([onMain] { onMain([](View& v) { v.applySpeakerTimeout(); }); });
  model.setGetMemberAudioStatusBlock([onMain] {
    onMain([](View& v) {
      meetingLog(QStringLiteral("getMemberAudioStatusBlock"));
      const std::vector<orb::MeetingMemberDataPtr> members = v.meetingModel()->meetingMemberArray();
      if (v.meetingMemberViewController != nullptr) {
        // The total passed here is the length of the list itself, whatever the kind of meeting,
        // whereas refreshMemberPanelList may pass a separate total.
        v.meetingMemberViewController->refreshMeetingMemberListWithMemberArray(members,
                                                                               static_cast<int32_t>(members.size()));
      }
    });
  });
  model.setMeetingChairInviteFailedBlock([onMain](bool failed) {
    onMain([=](View& v) { v.updateNotMeetingMemberStatusByIsExistData(failed); });
  });
  model.setPoorNetworkBlock([onMain](bool flag) { onMain([=](View& v) { v.handlePoorNetwork(flag); }); });
  model.setMicrophoneStateChangeBlock([onMain](bool muted) {
    onMain([=](View& v) { v.handleMicrophoneStateChange(muted); });
  });
}

// ---------------------------------------------------------------- the handlers

void MeetingViewController::refreshMemberPanelList() {
  if (meetingMemberViewController == nullptr) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  const std::vector<orb::MeetingMemberDataPtr> members = meetingModel_->meetingMemberArray();
  meetingMemberViewController->refreshMeetingMemberListWithMemberArray(
      members, detail->isbEnableAudience() ? detail->totalMemberNum() : static_cast<int32_t>(members.size()));
}

// The four flags are independent and several may be set in one call; each refreshes its own part
// of the view. Nothing happens unless the register protocol is 2.
void MeetingViewController::handleMeetingInfoUpdate(bool waterMark, bool memberCount, bool allMute, bool mixType) {
  if (orb::OrbModel::getRegisterProtocol() != 2) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (waterMark) displayWaterMarkState();
  if (memberCount) {
    refreshMemberPanelList();
    if (detail->isbEnableAudience()) {
      setSuperLargeWaitingViewByMemberCount();
      // A changed member count reloads the video only for a viewer who is not audience, and only
      // while the big picture's name label is still empty. Once a name is shown, later count
      // changes leave the streams alone, so people coming and going do not restart the layout each
      // time.
      if (!detail->isAudience() && bigVideoLogoNameLabel->text().isEmpty()) {
        meetingLog(QStringLiteral("meetingInfoUpdateBlock isAudienceNumChanged [self reloadRtcVideoView]"));
        reloadRtcVideoView();
      }
    }
    showTabbarMeetingMemberViewState();
    displayMeetingName();
  }
  if (allMute && meetingMemberViewController != nullptr) meetingMemberViewController->showIsAllMuteState(detail->isAllMute());
  if (mixType) displayApplySpeakerViewState();
}

// The meaning of value depends on kind, and some kinds, such as 1 and 5, ignore it because they
// redraw from the model. Kinds without a case are ignored.
void MeetingViewController::handleMeetingDetailDataChange(int32_t kind, bool value) {
  const std::shared_ptr<orb::MeetingConfigData> config = meetingModel_->meetingConfigData();
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  auto closeOperatorApproval = [this] {
    // The approval view may exist without being on screen, so it is closed only while attached to
    // a parent.
    if (approveOperaterViewController != nullptr && approveOperaterViewController->isViewInSuperview()) {
      approveOperaterViewController->closeApproveOperaterView();
    }
  };
  // A type 1 meeting handles only kinds 0, 3 and 4 and returns before the switch. For example,
  // kind 3 with true stores the mute flag in the configuration, but handleMuteChange is not run,
  // so the tab bar and the speaker window are not touched.
  if (config->currentMeetingType() == 1) {
    if (kind == 4) config->setIsQuiet(value);
    if (kind == 3) config->setIsMute(value);
    if (kind == 0) closeOperatorApproval();
    return;
  }
  switch (kind) {
    case 0:
      videoDetailDataChangeIsManagerChange(value);
      closeOperatorApproval();
      break;
    case 1:
      displayApplySpeakerViewState();
      break;
    case 3:
      handleMuteChange(value);
      break;
    case 4:
      config->setIsQuiet(value);
      if (meetingTabbarViewController != nullptr) meetingTabbarViewController->showMeetingTabBarWithQuiet(value);
      break;
    case 5:
      displayMeetingName();
      break;
    case 10:
      isSendingAssistantStream(value);
      break;
    case 11:
      // For a view member the change is discarded and the stored setting stays as it was.
      if (!detail->isViewMember()) detail->setIsMulitImage(value);
      break;
    case 13:
      meetingModel_->getMemberAudioStatus();
      meetingneighbours::joinPasswordMeetingSuccess();
      showSpeakerWindowAction();
      break;
    case 14:
      meetingMemberStateChange();
      break;
    case 15:
      videoMeetingConfinfoChanged();
      break;
    default:
      break;
  }
}

// Spreads one mute change over the places that show it: configuration, tab bar, speaker window,
// hover tip and sharing toolbar. The configuration is written first because the hover tip test
// below reads it back.
void MeetingViewController::handleMuteChange(bool value) {
  const std::shared_ptr<orb::MeetingConfigData> config = meetingModel_->meetingConfigData();
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  config->setIsMute(value);
  if (meetingTabbarViewController != nullptr) meetingTabbarViewController->showMeetingTabBarWithMute(value);
  if (meetingSpeakerViewController != nullptr) meetingSpeakerViewController->setSpeakerMicrophoneStateWithIsMute(value);
  // The tip goes away only on unmuting; muting leaves it as it is.
  if (!config->isMute() && microphoneHoverTipWindow != nullptr) microphoneHoverTipWindow->hide();
  if (detail->isSharing() && meetingSharingViewController != nullptr) {
    // The sharing toolbar takes mute and quiet from the detail data, not from the value passed in,
    // so it shows whatever that data holds at this moment.
    meetingSharingViewController->initTabbarWithIsMute(detail->isMute(), detail->isQuiet(), isCameraOff);
  }
}

// Kinds 0, 1 and 3 pass on a request with the name of the applicant, and added goes along
// unchanged. Kind 2 uses neither: it asks whether to extend the meeting, building the question
// from the model's end time.
void MeetingViewController::handleReceiveApply(int32_t kind, const QString& name, bool added, bool hasName) {
  switch (kind) {
    case 0:
      receiveApplyChairWithName(hasName ? name : QString(), added);
      break;
    case 1:
      receiveApplySpeakWithName(hasName ? name : QString(), added);
      break;
    case 3:
      receiveApplyCooperationWithName(hasName ? name : QString(), added);
      break;
    case 2: {
      const QString endTime = QString::fromStdString(meetingModel_->meetingDetailData()->meetingEndTimeText());
      const QString text = QStringLiteral("当前会议将在%1结束，是否延长会议？").arg(endTime);
      if (meetingMessageViewController != nullptr) meetingMessageViewController->initMessageViewIsDelayMeeting(true, text);
      break;
    }
    default:
      break;
  }
}

// What text carries depends on kind: a member's name for 0 and 1, a marker for 2, the new end time
// for 3 and the minutes left for 4. Kind 10 does not use it. Kind 2 returns early; the others go
// on to the notice check at the end, where only 0 and 1 have something to show.
void MeetingViewController::handleMeetingMessage(int32_t kind, const QString& text) {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  switch (kind) {
    case 0:
    case 1:
      if (isMeetingMemberViewShow) {
        if (detail->isbEnableAudience()) {
          // In an audience meeting the refresh waits one second. The list and the total are read
          // inside the delayed step, so they show the state at that later time, and the panel
          // pointer is tested again because it may have changed meanwhile. Each message schedules
          // its own refresh.
          afterDelay(1000, [this] {
            const std::vector<orb::MeetingMemberDataPtr> members = meetingModel_->meetingMemberArray();
            if (meetingMemberViewController != nullptr) {
              meetingMemberViewController->refreshMeetingMemberListWithMemberArray(
                  members, meetingModel_->meetingDetailData()->totalMemberNum());
            }
          });
        } else {
          refreshMemberPanelList();
          showTabbarMeetingMemberViewState();
        }
        if (meetingMemberViewController != nullptr) meetingMemberViewController->clearTipWindowView();
      }
      meetingHistoryViewUpdate();
      break;
    case 2:
      if (meetingMemberViewController != nullptr && meetingMemberViewController->isViewInSuperview()) {
        refreshMemberPanelList();
      }
      // The text is compared with a fixed marker here and is not shown to the user; any other text
      // means the change is not the local one.
      reloadMeetingMemberState(text == QStringLiteral("IsLocal"));
      return;
    case 3:
      showMeetingMessageString(QStringLiteral("会议已被延长至%1").arg(text));
      if (inviteMemberViewController != nullptr) inviteMemberViewController->refreshMeetingTimeLabelWithEndTimeString(text);
      break;
    case 4:
      // Both values go through a single arg call, which fills the two places in one pass. With an
      // end time of 15:30 and a text of 5, the notice names 15:30 as the end and 5 minutes as the
      // time left.
      showMeetingMessageString(QStringLiteral("当前会议将在%1结束，还剩余%2分钟。")
                                   .arg(QString::fromStdString(detail->meetingEndTimeText()), text));
      break;
    case 10:
      showVmpModeChangeMessage();
      break;
    default:
      break;
  }
  // The join and leave notices, once the meeting has run a few seconds.
  if (meetingTimeCount >= 4 && !detail->isbEnableAudience()) {
    // With meetingTimeCount at 3 nothing appears; at 4 the notice is shown. This spares the user a
    // row of notices for members reported right at the start. Audience meetings show none at any
    // time.
    if (kind == 0) showAlertView(QStringLiteral("%1 加入会议").arg(text));
    if (kind == 1) showAlertView(QStringLiteral("%1 退出会议").arg(text));
  }
}

// Sorts a system message three ways: a polling warning is shown as a meeting message, an empty
// text clears the system message area, and anything else is queued there. The history view is
// refreshed in all three.
void MeetingViewController::handleSystemMessage(const QString& text) {
  // The warning is recognised by this phrase anywhere in the text, so the phrase must stay equal
  // to the wording that arrives. The branch returns, which keeps the warning out of the system
  // message queue.
  if (text.contains(QStringLiteral("您即将被轮询"))) {
    const std::optional<orb::PlistValue> poll = orb::ConfigFileController::getSystemSettingPathValueWithKey("MeetingPoll");
    // The tone needs the setting to be present and true; a missing entry means silence, while the
    // message itself is shown either way.
    if (poll && poll->boolValue()) plyaSmsAudioTone();
    showMeetingMessageString(text);
    meetingHistoryViewUpdate();
    return;
  }
  meetingHistoryViewUpdate();
  if (text.isEmpty()) {
    meetingLog(QStringLiteral("message == null"));
    // The queue emptied: a running cycle ends nothing of a later one.
    clearSystemMessages();
    systemMessageLabel->setGeometry(794, 11, 100, 20);
    systemMessageView->hide();
    return;
  }
  systemMessageView->show();
  systemMessageView->raise();
  // While the member panel is attached, the centre moves 150 to the left; otherwise it is back at
  // 0. Setting the constant comes before layoutNoticesViews so that the layout works with the new
  // offset.
  systemMessageCenterXConstraint.constant =
      meetingMemberViewController != nullptr && meetingMemberViewController->isViewInSuperview() ? -150 : 0;
  layoutNoticesViews();
  addSystemMessageWithString(QStringLiteral("系统消息: %1").arg(text));
}

// Passes the outcome of a recording command to the status controller: 0 start, 1 stop, 2 pause, 3
// continue. Success and failure take the same route, with the flag telling them apart.
void MeetingViewController::handleRecordState(int32_t action, bool success) {
  if (recStatusViewController == nullptr) return;
  switch (action) {
    case 0:
      recStatusViewController->startRecordWithResult(success);
      break;
    case 1:
      recStatusViewController->stopRecordWithResult(success);
      break;
    case 2:
      recStatusViewController->pauseRecordWithResult(success);
      break;
    case 3:
      recStatusViewController->continueRecordWithResult(success);
      break;
    default:
      break;
  }
}

// Brings the status view, its time counter and the record button in line with the model. The
// button lives on the sharing toolbar while sharing and on the tab bar otherwise, so refreshButton
// picks the target on each call.
void MeetingViewController::handleRecordInfomationChange(bool isRecording) {
  if (recStatusViewController == nullptr) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  auto refreshButton = [this, &detail](bool recording) {
    if (detail->isSharing()) {
      if (meetingSharingViewController != nullptr) meetingSharingViewController->refreshRecordButtonStateWithIsRecording(recording);
    } else if (meetingTabbarViewController != nullptr) {
      meetingTabbarViewController->refreshRecordButtonStateWithIsRecording(recording);
    }
  };
  // When recording is off, only the working flag and the button change. The return skips the rest,
  // so the counter and the placement of the status view are not touched here.
  if (!isRecording) {
    recStatusViewController->setRecordIsWorking(false);
    refreshButton(recStatusViewController->recordIsWorking());
    return;
  }
  // A progress of 0 leaves the running counter alone instead of resetting it; a progress of 95
  // sets it to 95.
  if (detail->recordCurrentProgress() != 0) recStatusViewController->setRecTimeCount(detail->recordCurrentProgress());
  // The record type decides what is displayed, even though isRecording was true: type 0 removes
  // the status view and shows the button as not recording.
  const bool recording = detail->recordType() != 0;
  if (!detail->isSharing()) {
    if (recording) {
      if (!recStatusViewController->isViewInSuperview()) {
        recStatusViewController->addToView(videoView);
        // Placed 2 pixels to the right of focusView, on the same top edge: with focusView at x 10
        // and 60 wide, the left edge is at 72. This runs only when the view is newly attached, so
        // repeated updates do not move it.
        recStatusViewController->setGeometry(focusView->x() + focusView->width() + 2, focusView->y(), 155, 24);
      }
    } else {
      recStatusViewController->removeFromSuperview();
    }
  } else {
    // The view is detached first in both cases, so it leaves its old parent before going onto the
    // toolbar. With record type 0 it simply stays detached.
    recStatusViewController->removeFromSuperview();
    if (recording && meetingSharingViewController != nullptr) placeRecStatusViewOnSharingToolbar();
  }
  refreshButton(recording);
  recStatusViewController->recordInfomationChange();
}

// Applies the local user's audience role to the view, the tab bar and the camera, then reloads the
// video last so that the new layout is built on the updated role.
void MeetingViewController::handleAudienceMeetingType() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  isJoinMeetingByAudience(detail->isAudience());
  if (meetingTabbarViewController != nullptr) {
    meetingTabbarViewController->setCurrentMeetingIsAudience(detail->isAudience(), detail->isStaticPicture());
    meetingTabbarViewController->setCurrentMeetingSpeakerState(detail->isQuiet());
    // An audience user is always presented as a non-manager, whatever isManager says.
    meetingTabbarViewController->showVideoMeetingTabBarWithManager(detail->isAudience() ? false : detail->isManager(),
                                                                   detail->totalMemberNum());
  }
  if (detail->isAudience() && !detail->isStaticPicture()) {
    meetingLog(QStringLiteral("getAudienceMeetingTypeBlock isAudience==YES turn on camera"));
    DeviceCalls& calls = DeviceCalls::shared();
    // The camera is started only for an audience user without a static picture, and only if it is
    // not already running, so a repeated call does not start it twice.
    if (!calls.cameraCapturerRunning()) calls.setCameraCapturerRunning(true);
  }
  meetingLog(QStringLiteral("getAudienceMeetingTypeBlock [self reloadRtcVideoView]"));
  reloadRtcVideoView();
}

// Reloads the video unless one of two states forbids it: a type 0 meeting with isAudioConvertVideo
// set, or a model that is clearing all video tracks. Each skipped reload leaves a log line naming
// the cause.
void MeetingViewController::handlePlayedRtcStreamsUpdate() {
  if (meetingModel_->meetingConfigData()->currentMeetingType() == 0 && isAudioConvertVideo) {
    meetingLog(QStringLiteral(
        "_meetingModel.playedRtcStreamsUpdateBlock currentMeetingType == Video&&isAudioConvertVideo == YES"));
    return;
  }
  if (meetingModel_->isClearAllVideoTrack()) {
    meetingLog(QStringLiteral("_meetingModel.playedRtcStreamsUpdateBlock isClearAllVideoTrack"));
    return;
  }
  meetingLog(QStringLiteral("_meetingModel.playedRtcStreamsUpdateBlock [weakSelf reloadRtcVideoView]"));
  reloadRtcVideoView();
}

// Has the same two exclusions as handlePlayedRtcStreamsUpdate, plus a third: under forced
// broadcast or a VMP mode, a change in who is heard does not alter the layout.
void MeetingViewController::handleAudioHeardChanged() {
  if (meetingModel_->meetingConfigData()->currentMeetingType() == 0 && isAudioConvertVideo) {
    meetingLog(QStringLiteral(
        "_meetingModel.playedRtcStreamsAudioHeardChangedBlock currentMeetingType == Video&&isAudioConvertVideo == YES"));
    return;
  }
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (meetingModel_->isClearAllVideoTrack()) {
    meetingLog(QStringLiteral("_meetingModel.playedRtcStreamsAudioHeardChangedBlock isClearAllVideoTrack"));
  } else if (!detail->isForceBroadcast() && detail->isVmpModeNone()) {
    meetingLog(QStringLiteral("_meetingModel.playedRtcStreamsAudioHeardChangedBlock reloadRtcVideoView"));
    reloadRtcVideoViewWithAudioHeardChanged();
  } else {
    meetingLog(QStringLiteral("_meetingModel.playedRtcStreamsAudioHeardChangedBlock isShowVmpData"));
  }
}

// Picks the one area that needs a redraw. Sharing, or speaker style with a stream that is not the
// first, reloads the small video list. Speaker style with the first stream updates the big
// picture. Any other style reloads the current gallery page. Sharing is tested first, so it wins
// over the view style.
void MeetingViewController::handleRefreshBigVideoView(bool isFirstStream) {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isSharing() || (detail->isSpeakerViewStyle() && !isFirstStream)) {
    if (smallVideoListViewController != nullptr) {
      smallVideoListViewController->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
    }
    return;
  }
  if (detail->isSpeakerViewStyle()) {
    // The big picture shows entry 0 of the forced broadcast streams while a broadcast is on, and
    // entry 0 of the played streams otherwise.
    const orb::RtcStreamDataPtr stream = detail->isForceBroadcast() ? meetingModel_->selectForceBroadCastStreamData(0)
                                                                    : meetingModel_->selectPlayedRtcStreamData(0);
    meetingLog(QStringLiteral("refreshBigVideoViewBlock setRtcBigEaglVideoViewByStreamData:"));
    // A null stream counts as not local, because there are no ids to compare. It is still passed
    // on to the setter below.
    const bool isLocal = stream != nullptr && meetingModel_->isLocalTerMinalByMcuId(stream->mcuId(), stream->terminalId());
    setRtcBigEaglVideoViewByStreamData(stream, isLocal);
    return;
  }
  if (galleryStyleViewController != nullptr) {
    galleryStyleViewController->reloadGalleryViewControllerWithCurrentPage(galleryViewCurrentPage);
  }
}

// In speaker style the current page is requested again before the view is rebuilt for the
// assistant stream starting or ending.
void MeetingViewController::handleAssistantStreamReceived(bool isReceiving) {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isSpeakerViewStyle()) meetingModel_->rtcPlayCurrentPage(speakerViewCurrentPage);
  reloadRtcViewByIsAssisantStream(isReceiving);
  meetingHistoryViewUpdate();
  // The watermark follows the assistant stream only while the meeting's own watermark is off. With
  // it on, the end of the stream must not hide it, so nothing is done.
  if (!detail->isWaterMarkOn()) {
    if (isReceiving) {
      showWaterMarkViewWithName(false);
    } else {
      hideWaterMarkView();
    }
  }
}

// Reloads the video and member state first, then locks or unlocks the choice of view style to
// match the broadcast state. When the broadcast ends, only the button is enabled again; the style
// is not switched back here.
void MeetingViewController::handleForceBroadcast(bool showNotice) {
  meetingLog(QStringLiteral("forceBroadcastBlock [weakSelf reloadRtcVideoView]"));
  reloadRtcVideoView();
  meetingMemberStateChange();
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isForceBroadcast()) {
    viewStyleChangeButton->setEnabled(false);
    selectViewStyleView->hide();
    // Called directly, so it works although the button has just been disabled. The test skips the
    // switch when speaker style is already in use.
    if (!detail->isSpeakerViewStyle()) changeSpeakerStyleButtonClicked();
    if (!detail->isViewMt() && showNotice) showAlertView(QStringLiteral("正在接受统一会控，您将无法选看画面"));
  } else {
    viewStyleChangeButton->setEnabled(true);
  }
}

// Shows at most one notice per 30 seconds. Reports at 0, 10 and 31 seconds give notices at 0 and
// 31. A report with flag false counts only in speaker style, and one that is filtered out does not
// start the pause.
void MeetingViewController::handlePoorNetwork(bool flag) {
  if (!flag && !meetingModel_->meetingDetailData()->isSpeakerViewStyle()) return;
  if (isPoorNetworkSleepingTime) return;
  showAlertView(QStringLiteral("当前网络状态不佳"));
  isPoorNetworkSleepingTime = true;
  afterDelay(30000, [this] { isPoorNetworkSleepingTime = false; });
}

// The count includes the member who is named: a count of 3 names the first and gives 3 as the
// total, not 2 others. A count of 0 shows nothing.
void MeetingViewController::handleInviteMembers(const QString& firstName, uint64_t count) {
  if (count == 0) return;
  if (count == 1) {
    showAlertView(QStringLiteral("正在邀请%1入会").arg(firstName));
  } else {
    // Name and number are filled in one pass, so a name that happens to contain a percent sign and
    // a digit is not taken for a placeholder.
    showAlertView(QStringLiteral("正在邀请%1等%2人入会").arg(firstName, QString::number(count)));
  }
}

// Tells a member that a manager muted or unmuted them. A manager gets no notice, as the wording
// speaks of an act done by the manager.
void MeetingViewController::handleMicrophoneStateChange(bool muted) {
  if (meetingModel_->meetingDetailData()->isManager()) return;
  showAlertView(muted ? QStringLiteral("管理员已将您静音") : QStringLiteral("管理员已为您解除静音 "));
}

}  // namespace orbui
