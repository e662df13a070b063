#pragma once
// The paced sender as the RTP sender sees it: it is told the identity and
// size of each packet and answers whether the packet may go now; a packet
// it queues is asked for later through the sender's own callback.

#include <cstdint>

namespace webrtc {

class PacedSender {
 public:
  enum Priority {
    kHighPriority = 0,    // retransmissions, audio
    kNormalPriority = 2,  // media
    kLowPriority = 3,     // padding
  };

  virtual ~PacedSender() = default;
  // True: send the packet now. False: the pacer queued it.
  virtual bool SendPacket(Priority priority, uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms,
                          int bytes) = 0;
  // Whether pacing is on (the pacer then also drives padding).
  virtual bool Enabled() const = 0;
};

}  // namespace webrtc
