#pragma once
// Stand-ins of the sharing toolbar and the windows of a running screen share.

#include <QLabel>

#include "meetingpanels/standinpanel.h"

namespace orbui {

class MeetingViewController;

class MeetingSharingViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(MeetingSharingViewController)

 public:
  MeetingSharingViewController();
  void setDelegate(MeetingViewController* delegate);
  void stopSharingAction();
  void initTabbarWithIsMute(bool mute, bool quiet, bool cameraOff);
  void refreshRecordButtonStateWithIsRecording(bool recording);
  void showVideoMeetingTabBarWithIsInDataMeeting(bool inDataMeeting);
  void initVideoListTableView();
  void reloadSharingViewVideoListTableView();
  void setExistCamera(bool exists);
  void revertAllSettingHoverButton();
  void meetingSharingViewSetApplyButtonStateIsApplying();

  QLabel* speakerLabel = nullptr;
};

class MeetingSharingNSPanel : public StandInWindow {
  Q_OBJECT
  ORBUI_STANDIN_WINDOW_SHARED(MeetingSharingNSPanel)

 public:
  MeetingSharingNSPanel();
};

class MeetingSharingWindowController : public StandInWindow {
  Q_OBJECT
  ORBUI_STANDIN_WINDOW_SHARED(MeetingSharingWindowController)

 public:
  MeetingSharingWindowController();
};

class MeetingSharingExtendNsPanel : public StandInWindow {
  Q_OBJECT
  ORBUI_STANDIN_WINDOW_SHARED(MeetingSharingExtendNsPanel)

 public:
  MeetingSharingExtendNsPanel();
};

}  // namespace orbui
