#pragma once
// What the loss-based send-side control tells the video channel. The channel
// implements both; the state machine calls them with the send controller's
// lock held, so an implementation must not take a lock of the channel.

#include <cstdint>

namespace webrtc {

// A confirmed increase or a needed decrease of the send bitrate.
class BweObserver {
 public:
  virtual ~BweObserver() = default;
  // time_ms is the time of the report that caused the change.
  virtual void OnIncreaseBitrate(uint64_t time_ms, uint32_t ssrc, uint32_t bitrate) = 0;
  virtual void OnDecreaseBitrate(uint64_t time_ms, uint32_t ssrc, uint32_t bitrate) = 0;
};

// The start and the end of a trial increase.
class BweTryObserver {
 public:
  virtual ~BweTryObserver() = default;
  virtual void OnTryIncrease(uint32_t delta, uint32_t current, uint32_t codec, uint32_t min_bitrate,
                             uint32_t max_bitrate, uint32_t start_bitrate) = 0;
  virtual void OnStopTryIncrease() = 0;
};

}  // namespace webrtc
