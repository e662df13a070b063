#pragma once
// The application's chat-room model as the record screens reach it (the
// shared chat-room list's).

#include <memory>

namespace orb {
class ChatroomsLookup;
class ChatroomsModel;
struct HistoryData;
}  // namespace orb

namespace orbui {

std::shared_ptr<orb::ChatroomsLookup> historyManageChatroomsModel();
std::shared_ptr<orb::ChatroomsModel> recordsChatroomsModel();
// The conversation goes to the top of the shared conversation list.
void recordsHistoryListSendMessage(const orb::HistoryData& history);
// The shared conversation list's own mouse-up handling on or off.
void recordsHistoryListLeftMouseUpMonitor(bool on);

}  // namespace orbui
