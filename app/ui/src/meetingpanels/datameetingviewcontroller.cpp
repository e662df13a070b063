/*
 * Logs the calls of the data-conference view and window by method name; beyond that, only
 * orderBack acts, lowering its window beneath the others.
 */
#include "meetingpanels/datameetingviewcontroller.h"

namespace orbui {

DataMeetingViewController::DataMeetingViewController() : MeetingPanel() {}
void DataMeetingViewController::initDataMeetingView() { logCall("initDataMeetingView"); }
void DataMeetingViewController::clearViewController() { logCall("clearViewController"); }

DataMeeingWindowController::DataMeeingWindowController() : MeetingPanelWindow() {}
void DataMeeingWindowController::orderBack() {
  logCall("orderBack");
  lower();
}

}  // namespace orbui
