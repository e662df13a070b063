#pragma once
// MeetingInformationViewController: the selected meeting of the meetings
// tab in detail, in the main window's right column.

#include <QWidget>
#include <memory>

#include "master/masterstandinpage.h"

namespace orb {
class MeetingData;
}  // namespace orb

namespace orbui {

// The meeting information view beside the meetings tab.
class MeetingInformationViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit MeetingInformationViewController(QWidget* parent = nullptr);
  QWidget* meetingInfoView = nullptr;
  void hideExtenView();
  void updateBackToMeetingButton();
  // Shows the meeting selected in the list.
  void updateMeetingInformationViewWithMeetingData(const std::shared_ptr<orb::MeetingData>& meeting);
};

}  // namespace orbui
