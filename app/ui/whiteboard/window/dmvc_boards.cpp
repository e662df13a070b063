#include "whiteboard/window/datameetingviewcontroller.h"

namespace orbui {

void DataMeetingViewController::reloadTabList() {}
int DataMeetingViewController::numberOfItems() const { return {}; }
QSize DataMeetingViewController::tabItemSize() const { return {}; }
int DataMeetingViewController::tabWidth(double viewWidth, size_t boards) { return {}; }
void DataMeetingViewController::didSelectItemAtIndex(int64_t index) {}
void DataMeetingViewController::createWhiteBoardButtonClicked() {}
void DataMeetingViewController::deleteWhiteBoardByIndex(int64_t tag) {}
void DataMeetingViewController::deleteAllBoardButtonClicked() {}
void DataMeetingViewController::saveBoardButtonClicked() {}
void DataMeetingViewController::operationerButtonClicked() {}
std::optional<uint64_t> DataMeetingViewController::deleteIndexNow() const { return {}; }
void DataMeetingViewController::loadTopBar() {}

}  // namespace orbui
