// The chat-room converters of the relay come with the chat-room work; until
// then their notifications are dropped with a debug line.

#include "im_relay.h"
#include "mtlog/mtlog.h"

void ImRelayRooms(uint32_t id, uint32_t /*hApp*/, const void* /*data*/, uint32_t len) {
  MT_LOG_DEBUG(kImModule, "[ImRelayRooms] room notification %u (%u bytes) not relayed", id, len);
}
