#include "chat/historymanagerooms.h"

#include "orb/chat/chatroomsmodel.h"

namespace orbui {

std::shared_ptr<orb::ChatroomsModel> recordsChatroomsModel() { return nullptr; }

std::shared_ptr<orb::ChatroomsLookup> historyManageChatroomsModel() { return recordsChatroomsModel(); }

void recordsHistoryListSendMessage(const orb::HistoryData&) {}

void recordsHistoryListLeftMouseUpMonitor(bool) {}

}  // namespace orbui
