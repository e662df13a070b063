#pragma once
// Where a receive-side bitrate estimator reports its estimate: the SSRCs the
// estimate covers and the estimated bitrate in bits per second.

#include <cstdint>
#include <vector>

namespace webrtc {

class ReceiveBitrateObserver {
 public:
  virtual void OnBitrateEstimate(const std::vector<uint32_t>& ssrcs, uint32_t bitrate) = 0;
  virtual ~ReceiveBitrateObserver() = default;
};

}  // namespace webrtc
