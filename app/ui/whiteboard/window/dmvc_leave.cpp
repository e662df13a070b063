#include "whiteboard/window/datameetingviewcontroller.h"

namespace orbui {

void DataMeetingViewController::showExitDataMeetingAlertView() {}
void DataMeetingViewController::quitDataMeetingWithQuitConf(bool quitConf) {}
void DataMeetingViewController::updateDataMeetingMemberDcsOperatorStateChaged(const std::string& e164, bool isOperator) {}

}  // namespace orbui
