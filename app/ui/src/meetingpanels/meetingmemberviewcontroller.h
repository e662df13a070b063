#pragma once
// Stand-ins of the participants, invitation, call-statistics and meeting
// password panels (their screens come later). Each operation the meeting
// window calls logs itself ("<Class> <method> <arguments>") and keeps the
// little state the window reads back.

#include <memory>
#include <vector>

#include "meetingpanels/standinpanel.h"

namespace orb {
class MeetingDetailData;
class MeetingMemberData;
class RtcStatsDetailData;
}  // namespace orb

namespace orbui {

class MeetingViewController;

// The participants panel: a 300-wide column at the meeting view's right
// edge, or the content of the floating panel window during a share.
class MeetingMemberViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(MeetingMemberViewController)

 public:
  MeetingMemberViewController();
  void setDelegate(MeetingViewController* delegate);
  // Fills the list (logs the member count).
  void initMemberViewWithMemberArray(const std::vector<std::shared_ptr<orb::MeetingMemberData>>& members,
                                     const std::shared_ptr<orb::MeetingDetailData>& meetingData);
  void refreshMeetingMemberListWithMemberArray(const std::vector<std::shared_ptr<orb::MeetingMemberData>>& members,
                                               int32_t audienceNum);
  void refreshMemberListWithIsManager(bool manager);
  void setApplyManagerButtonIsEnable(bool enable);
  bool applyManagerButtonIsEnable() const { return applyManagerButtonIsEnable_; }
  void showIsAllMuteState(bool allMute);
  void resetAllMuteState();
  void isShowingWaterMark();
  // The close button shows only while the panel floats.
  void setIsShowCloseButton(bool show);
  bool isShowCloseButton() const { return isShowCloseButton_; }
  void clearSearchResult();
  void refreshTrackingArea();
  void clearTipWindowView();
  // Index of the composite-picture pseudo-member in the list, -1 when none.
  int64_t getVmpMeetingMemberIndex() const;
  void updateNotMeetingMemberStatus();
  void updateNotMeetingMemberTableView();

 private:
  bool applyManagerButtonIsEnable_ = true;
  bool isShowCloseButton_ = false;
};

// The invitation panel (652 x 526, in the extension panel).
class InviteMemberViewControler : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(InviteMemberViewControler)

 public:
  InviteMemberViewControler();
  void setDelegate(MeetingViewController* delegate);
  void initInviteMemberViewWithMeetingDetailData(const std::shared_ptr<orb::MeetingDetailData>& meetingData,
                                                 const QString& loginUserName);
  void refreshMeetingTimeLabelWithEndTimeString(const QString& endTime);
  void clearInviteMemberViewData();
};

// The call-statistics panel (984 wide, in the extension panel).
class QualityMonitorViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(QualityMonitorViewController)

 public:
  QualityMonitorViewController();
  void setDelegate(MeetingViewController* delegate);
  void initQualityMonitorViewWithMeetingData(const std::shared_ptr<orb::MeetingDetailData>& meetingData);
  void setWindowHeight(int32_t height);
  int32_t windowHeight() const { return windowHeight_; }
  void updateViewWithDataArray(const std::vector<std::shared_ptr<orb::RtcStatsDetailData>>& rows, int32_t type);
  void clearQualityMonitorData();

 private:
  int32_t windowHeight_ = 544;
};

class MeetingPasswordViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(MeetingPasswordViewController)

 public:
  MeetingPasswordViewController();
};

}  // namespace orbui
