#include "whiteboard/window/datameetingviewcontroller.h"

namespace orbui {

void DataMeetingViewController::handleDataOperate(const orb::OperationPtr& op) {}
void DataMeetingViewController::handleBoardOperationsUpdate(bool full) {}
void DataMeetingViewController::handleCurrentBoardInfoUpdate(const orb::BoardPtr& board) {}
void DataMeetingViewController::handleDownloadFileFailed() {}
void DataMeetingViewController::handleBoardsArrayUpdate(bool all, bool added, const std::string& tabId) {}
void DataMeetingViewController::handleApplyOperationResult(int code) {}
void DataMeetingViewController::handleSwitchBoardSaveImage(const std::string& tabId) {}
void DataMeetingViewController::handleDcsOperatorStateChaged(const std::string& e164, bool isOperator) {}
void DataMeetingViewController::handleDownloadElementOperFinish(const std::string& tabId) {}
QString DataMeetingViewController::applyOperationHint(int code) { return {}; }

}  // namespace orbui
