#include "chat/historymanagerooms.h"

#include "orb/chat/chatroomsmodel.h"

namespace orbui {

std::shared_ptr<orb::ChatroomsModel> recordsChatroomsModel() { return nullptr; }

std::shared_ptr<orb::ChatroomsLookup> historyManageChatroomsModel() { return recordsChatroomsModel(); }

}  // namespace orbui
