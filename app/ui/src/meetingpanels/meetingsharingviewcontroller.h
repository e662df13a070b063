#pragma once
// The sharing toolbar (MeetingSharingViewController): it stands in for the
// meeting window while this terminal shares; its windows are in
// meetingsharingwindows.h.
//
// The toolbar keeps what the meeting view told it (read back by tests); its
// buttons report tags 200 to 210 to the delegate.

#include <QLabel>
#include <QPointer>
#include <QString>
#include <cstdint>

#include "meetingpanels/meetingpanel.h"

namespace orbui {

class MeetingViewController;

class MeetingSharingViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(MeetingSharingViewController)

 public:
  // The toolbar's button tags.
  static constexpr int64_t kTagMicrophone = 200;
  static constexpr int64_t kTagSpeaker = 201;
  static constexpr int64_t kTagCamera = 202;
  static constexpr int64_t kTagMeetingMember = 203;
  static constexpr int64_t kTagInvite = 204;
  static constexpr int64_t kTagStopShare = 205;
  static constexpr int64_t kTagQualityMonitor = 206;
  static constexpr int64_t kTagApplySpeaker = 207;
  static constexpr int64_t kTagApplyManager = 208;
  static constexpr int64_t kTagRecord = 209;
  static constexpr int64_t kTagDataMeeting = 210;

  MeetingSharingViewController();
  void setDelegate(MeetingViewController* delegate);
  MeetingViewController* delegate() const;

  // Stops the running share as the stop button does: the toolbar hides, the
  // meeting window comes back at 944 x 646 where it stood, then tag 205.
  void stopSharingAction();
  // A button of the toolbar (the user's click, or a test's).
  void buttonClickedWithTag(int64_t tag);

  // ---- state setters
  void initTabbarWithIsMute(bool mute, bool quiet, bool cameraOff);
  void setExistCamera(bool exists);
  void initVideoListTableView();
  void reloadSharingViewVideoListTableView();
  void hideVideoListTableView();
  void showVideoMeetingTabBarWithManager(bool manager, int64_t memberCount);
  void showVideoTabbarByRecordAndDataMeetingRight();
  void meetingSharingViewShowApplySpeakerView(bool show, bool isSpeaker);
  void meetingSharingViewShowApplyButtonStateIsNormal(bool normal);
  void meetingSharingViewSetApplyButtonStateIsApplying();
  void setSharingViewLoaclStreamCanBeHeard(bool heard);
  void showMeetingName(const QString& name, int64_t timeCount);
  void changeMeetingName(const QString& name);
  void refreshRecordButtonStateWithIsRecording(bool recording);
  void showVideoMeetingTabBarWithIsInDataMeeting(bool inDataMeeting);
  void revertAllSettingHoverButton();

  // ---- what the toolbar shows (read back)
  bool isMute() const { return isMute_; }
  bool isQuiet() const { return isQuiet_; }
  bool isCameraOff() const { return isCameraOff_; }
  bool existCamera() const { return existCamera_; }
  bool isApplySpeakerShown() const { return applySpeakerShown_; }
  bool isRecording() const { return isRecording_; }
  bool isInDataMeeting() const { return isInDataMeeting_; }
  QString meetingName() const { return meetingName_; }

  QLabel* speakerLabel = nullptr;
  QLabel* meetingNameLabel = nullptr;
  QLabel* meetingMemberLabel = nullptr;
  QLabel* applySpeakerLabel = nullptr;
  QLabel* recordLabel = nullptr;

 private:
  QPointer<MeetingViewController> delegate_;
  bool isMute_ = false;
  bool isQuiet_ = false;
  bool isCameraOff_ = false;
  bool existCamera_ = true;
  bool applySpeakerShown_ = false;
  bool isRecording_ = false;
  bool isInDataMeeting_ = false;
  QString meetingName_;
};

}  // namespace orbui
