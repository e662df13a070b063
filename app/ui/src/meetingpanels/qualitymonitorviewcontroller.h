#pragma once
// The call quality monitor: the send and receive statistics of the call and
// the machine's load.

#include <memory>
#include <vector>

#include "meetingpanels/meetingpanel.h"

namespace orb {
class MeetingDetailData;
class RtcStatsDetailData;
}  // namespace orb

namespace orbui {

class MeetingViewController;

// The call-statistics panel (984 wide, in the extension panel).
class QualityMonitorViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(QualityMonitorViewController)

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

}  // namespace orbui
