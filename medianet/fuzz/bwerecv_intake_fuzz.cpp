// The receive-side bitrate estimator's intake of received packets: the
// per-SSRC delay detectors (frame grouping, reordering, timestamp wraps,
// the Kalman filter and the usage decision), the incoming-bitrate meter
// and the estimate updates that an over-use triggers, with periodic
// passes, stream removals, round-trip times and polls in between.
//
// Input: records of 12 bytes (a short last record is dropped):
//   byte 0: operation in bits 0-1 (0, 1: a packet; 2: a periodic pass after
//           moving the clock by bytes 2-3 ms; 3: RemoveSsrc of the stream,
//           a round-trip time of bytes 2-3 ms and a poll), bit 5 an
//           absolute RTP timestamp (else bytes 2-3 step the stream's last
//           one forward), bit 6 a negative payload size, bit 7 a size 16
//           times as large;
//   byte 1: the SSRC (0x100 + the byte, so that streams recur);
//   bytes 2-5: RTP timestamp (big-endian);
//   bytes 6-7: arrival step in ms, signed (arrival times may go backwards);
//   bytes 8-9: payload size;
//   bytes 10-11: transmission time offset, signed.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "kit/clock.h"
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"
#include "zurtest/task_stack.h"

// The receive task that runs the RTP receive path.
MT_FUZZ_TASK_STACK(0x80000);

namespace bwerecv_intake_fuzz {

class Observer : public webrtc::ReceiveBitrateObserver {
 public:
  void OnBitrateEstimate(const std::vector<uint32_t>&, uint32_t) override {}
};

inline uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

}  // namespace bwerecv_intake_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bwerecv_intake_fuzz;
  constexpr size_t kRecord = 12;
  webrtc::SimulatedClock clock(1'000'000'000);
  Observer observer;
  webrtc::RemoteBitrateEstimatorSingleStream estimator(0, 1, &observer, &clock);
  std::map<uint32_t, uint32_t> last_timestamp;
  int64_t arrival = clock.TimeInMilliseconds();
  for (size_t at = 0; at + kRecord <= size; at += kRecord) {
    const uint8_t* r = data + at;
    const uint8_t op = r[0];
    const uint32_t ssrc = 0x100u + r[1];
    switch (op & 0x03) {
      case 0:
      case 1: {
        uint32_t& last = last_timestamp[ssrc];
        last = (op & 0x20) ? Be32(r + 2) : last + Be16(r + 2);
        arrival += static_cast<int16_t>(Be16(r + 6));
        int32_t payload = Be16(r + 8);
        if (op & 0x80) payload *= 16;
        if (op & 0x40) payload = -payload;
        webrtc::RtpHeader header;
        header.ssrc = ssrc;
        header.timestamp = last;
        header.extension.transmissionTimeOffset = static_cast<int16_t>(Be16(r + 10));
        estimator.IncomingPacket(arrival, payload, header);
        break;
      }
      case 2:
        clock.AdvanceTimeMilliseconds(Be16(r + 2));
        estimator.Process();
        estimator.TimeUntilNextProcess();
        break;
      case 3: {
        estimator.RemoveSsrc(ssrc);
        estimator.OnRoundTripTime(Be16(r + 2));
        std::vector<uint32_t> ssrcs;
        uint32_t bitrate = 0;
        estimator.LatestEstimate(&ssrcs, &bitrate);
        break;
      }
    }
  }
  return 0;
}
