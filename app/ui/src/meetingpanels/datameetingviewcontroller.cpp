#include "meetingpanels/datameetingviewcontroller.h"

namespace orbui {

DataMeetingViewController::DataMeetingViewController() : StandInPanel() {}
void DataMeetingViewController::initDataMeetingView() { logCall("initDataMeetingView"); }
void DataMeetingViewController::clearViewController() { logCall("clearViewController"); }

DataMeeingWindowController::DataMeeingWindowController() : StandInWindow() {}
void DataMeeingWindowController::orderBack() {
  logCall("orderBack");
  lower();
}

}  // namespace orbui
