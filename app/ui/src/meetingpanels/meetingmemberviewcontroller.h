#pragma once
// Stand-ins of the participants, invitation, call-statistics and meeting
// password panels (their screens come later).

#include <memory>
#include <vector>

#include "meetingpanels/standinpanel.h"

namespace orb {
class MeetingMemberData;
class RtcStatsDetailData;
}  // namespace orb

namespace orbui {

class MeetingViewController;

class MeetingMemberViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(MeetingMemberViewController)

 public:
  MeetingMemberViewController();
  void setDelegate(MeetingViewController* delegate);
  void refreshMeetingMemberListWithMemberArray(const std::vector<std::shared_ptr<orb::MeetingMemberData>>& members,
                                               int32_t audienceNum);
  void refreshMemberListWithIsManager(bool manager);
  void setApplyManagerButtonIsEnable(bool enable);
  void showIsAllMuteState(bool allMute);
  void resetAllMuteState();
  void isShowingWaterMark();
  void clearTipWindowView();
  void updateNotMeetingMemberStatus();
  void updateNotMeetingMemberTableView();
};

class InviteMemberViewControler : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(InviteMemberViewControler)

 public:
  InviteMemberViewControler();
  void refreshMeetingTimeLabelWithEndTimeString(const QString& endTime);
  void clearInviteMemberViewData();
};

class QualityMonitorViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(QualityMonitorViewController)

 public:
  QualityMonitorViewController();
  void setDelegate(MeetingViewController* delegate);
  void updateViewWithDataArray(const std::vector<std::shared_ptr<orb::RtcStatsDetailData>>& rows, int32_t type);
};

class MeetingPasswordViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(MeetingPasswordViewController)

 public:
  MeetingPasswordViewController();
};

}  // namespace orbui
