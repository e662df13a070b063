#pragma once
// The application's chat-room model as the record screens reach it (the
// shared chat-room list's).

#include <memory>

namespace orb {
class ChatroomsLookup;
class ChatroomsModel;
}  // namespace orb

namespace orbui {

std::shared_ptr<orb::ChatroomsLookup> historyManageChatroomsModel();
std::shared_ptr<orb::ChatroomsModel> recordsChatroomsModel();

}  // namespace orbui
