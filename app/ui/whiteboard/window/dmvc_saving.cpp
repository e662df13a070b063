#include "whiteboard/window/datameetingviewcontroller.h"

namespace orbui {

std::vector<uint8_t> DataMeetingViewController::getCurrentWhiteBoardImageData() const { return {}; }
std::vector<uint8_t> DataMeetingViewController::getWhiteBoardImageDataByTabId(const std::string& tabId) const { return {}; }
void DataMeetingViewController::updatefullScreenImageByTabId(const std::string& tabId) {}
bool DataMeetingViewController::isShowSaveWhiteBoardView() const { return {}; }
void DataMeetingViewController::saveWhiteBoardImageWithName(const QString& name, bool saveBoardButtonClicked, bool isQuitDataMeeting) {}
void DataMeetingViewController::saveAllWhiteBoardImageWithIsInMeetingView(bool inMeetingView, bool dataMeetingButtonClicked, bool closeDataMeeting, bool endMeeting) {}
QString DataMeetingViewController::whiteboardFileName(uint32_t anonyId, const QString& time) { return {}; }
QString DataMeetingViewController::currentTimeStamp() { return {}; }

}  // namespace orbui
