#include "chat/historymanagerooms.h"

#include "chat/chatroomsviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/store/records.h"

namespace orbui {

std::shared_ptr<orb::ChatroomsModel> recordsChatroomsModel() {
  return OrbViewController::shareInstance<ChatroomsViewController>()->chatroomsModel();
}

std::shared_ptr<orb::ChatroomsLookup> historyManageChatroomsModel() { return recordsChatroomsModel(); }

void recordsHistoryListSendMessage(const orb::HistoryData& history) {
  OrbViewController::shareInstance<HistoryViewController>()->updateHistoryWhenSendMessage(history);
}

void recordsHistoryListLeftMouseUpMonitor(bool on) {
  if (auto* list = OrbViewController::registeredInstance<HistoryViewController>()) list->leftMouseUpMonitor(on);
}

}  // namespace orbui
