#pragma once
// The trace id of a video engine object: the engine id in the upper 16 bits
// and the channel (or provider) id in the lower; a channel id of -1 stands
// for the engine's own objects (0xFFFF).

#include <cstdint>

namespace webrtc {

inline int32_t ViETraceId(int32_t engine_id, int32_t channel_id) {
  return static_cast<int32_t>((static_cast<uint32_t>(engine_id) << 16) +
                              (channel_id == -1 ? 0xFFFFu : static_cast<uint32_t>(channel_id)));
}

}  // namespace webrtc
