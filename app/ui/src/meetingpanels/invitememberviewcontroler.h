#pragma once
// The invitation panel: the meeting's information, its copies and the
// contact picker that invites into the meeting.

#include <memory>
#include <vector>

#include "meetingpanels/meetingpanel.h"

namespace orb {
class MeetingDetailData;
}  // namespace orb

namespace orbui {

class MeetingViewController;

// The invitation panel (652 x 526, in the extension panel).
class InviteMemberViewControler : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(InviteMemberViewControler)

 public:
  InviteMemberViewControler();
  void setDelegate(MeetingViewController* delegate);
  void initInviteMemberViewWithMeetingDetailData(const std::shared_ptr<orb::MeetingDetailData>& meetingData,
                                                 const QString& loginUserName);
  void refreshMeetingTimeLabelWithEndTimeString(const QString& endTime);
  void clearInviteMemberViewData();
};

}  // namespace orbui
