#pragma once
// The participants panel: the meeting's participants and the not-joined
// invitees, the counts, the audience line, the search, and the chair's
// commands on a row.

#include <memory>
#include <vector>

#include "meetingpanels/meetingpanel.h"

namespace orb {
class MeetingDetailData;
class MeetingMemberData;
class RtcStatsDetailData;
}  // namespace orb

namespace orbui {

class MeetingViewController;

// The participants panel: a 300-wide column at the meeting view's right
// edge, or the content of the floating panel window during a share.
class MeetingMemberViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(MeetingMemberViewController)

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

}  // namespace orbui
