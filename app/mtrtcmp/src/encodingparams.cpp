// The bitrate plan of the send streams: three encodings of the main video,
// the single encoding of the second stream, and the bandwidth estimator's
// limits and start values of both send connections, from the meeting band.
//
// The products are computed in double precision exactly as written, (0.6 x B)
// x 1000 and so on, and truncated toward zero: a band of 1536 gives a high
// maximum of 921599, which the conference side sees and expects.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "webrtchelper.h"

namespace mtrtcmp {

namespace {

// Truncates toward zero into the bitrate range (negative bands give 0).
uint32_t EpBps(double value) {
  if (!(value > 0)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(value);
}

uint32_t EpClampU32(int64_t value) {
  if (value < 0) return 0;
  if (value > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(value);
}

}  // namespace

std::shared_ptr<RtcEncodingParametersData> RtcEncodingParametersData::initWithMeetingBand(int32_t meetingBand) {
  auto plan = std::make_shared<RtcEncodingParametersData>();
  plan->meetingBand = meetingBand;
  plan->calculateWithSecondStream(false, true);
  plan->maxEncodingParametersInitBitrate = plan->maxEncodingParametersMaxBitrate;
  plan->midEncodingParametersInitBitrate = plan->midEncodingParametersMaxBitrate;
  plan->minEncodingParametersInitBitrate = plan->minEncodingParametersMaxBitrate;

  const double x = 0.4 * meetingBand;
  plan->secondStreamSendPeerConnectionMaxBitrate = EpBps(std::max(400.0, x) * 1000);
  plan->secondStreamSendPeerConnectionMinBitrate = 300000;
  plan->secondStreamSendPeerConnectionCurrentBitrate =
      static_cast<uint32_t>((static_cast<uint64_t>(plan->secondStreamSendPeerConnectionMaxBitrate) + 300000) >> 1);
  plan->secondStreamEncodingParametersMaxBitrate = EpBps(std::max(400.0, std::min(x, 1600.0)) * 1000);
  plan->secondStreamEncodingParametersMinBitrate = 30000;
  return plan;
}

void RtcEncodingParametersData::calculateWithSecondStream(bool secondStream, bool camera) {
  if (!camera) {
    // A still image: small fixed encodings, the connection values stay.
    maxEncodingParametersMaxBitrate = 210000;
    maxEncodingParametersMinBitrate = 50000;
    midEncodingParametersMaxBitrate = 80000;
    midEncodingParametersMinBitrate = 30000;
    minEncodingParametersMaxBitrate = 50000;
    minEncodingParametersMinBitrate = 20000;
    maxEncodingParametersIsActive = true;
    midEncodingParametersIsActive = true;
    minEncodingParametersIsActive = true;
    return;
  }

  const int32_t band = meetingBand;
  maxEncodingParametersMaxBitrate = EpBps((0.6 * band) * 1000);
  midEncodingParametersMaxBitrate = EpBps(std::max(300.0, std::min(0.25 * band, 1200.0)) * 1000);
  minEncodingParametersMaxBitrate = EpBps(std::max(120.0, std::min(0.1 * band, 500.0)) * 1000);
  minEncodingParametersMinBitrate = 30000;
  minEncodingParametersIsActive = true;

  if (band >= 1024) {
    maxEncodingParametersMinBitrate = band < 2048 ? 200000 : 350000;
    midEncodingParametersMinBitrate = band < 2048 ? 90000 : 150000;
    maxEncodingParametersIsActive = true;
    midEncodingParametersIsActive = true;
  } else {
    maxEncodingParametersMaxBitrate = 0;
    maxEncodingParametersMinBitrate = 0;
    maxEncodingParametersIsActive = false;
    midEncodingParametersMinBitrate = 90000;
    midEncodingParametersIsActive = true;
  }

  // The estimator's values, in signed 64 bits and kept in order: minimum <=
  // current <= maximum, none below the minimum (with the second stream on a
  // band below 500 the subtractions below would otherwise leave the order or
  // wrap around).
  const int64_t e = static_cast<int64_t>(band) * 1000;
  int64_t minimum = 0;
  int64_t maximum = 0;
  int64_t current = 0;
  if (!secondStream) {
    minimum = static_cast<int64_t>(std::min<int32_t>(band, 200)) * 1000;
    maximum = e;
    current = (e + minimum) / 2;
  } else if (band >= 1024) {
    minimum = 100000;
    maximum = maxEncodingParametersMaxBitrate;
    current = (maximum + 100000) / 2;
  } else {
    minimum = 100000;
    maximum = e - 400000;
    current = (e - 300000) / 2;
  }
  minimum = std::max<int64_t>(minimum, 0);
  maximum = std::max(maximum, minimum);
  current = std::clamp(current, minimum, maximum);
  mainStreamSendPeerConnectionMinBitrate = EpClampU32(minimum);
  mainStreamSendPeerConnectionMaxBitrate = EpClampU32(maximum);
  mainStreamSendPeerConnectionCurrentBitrate = EpClampU32(current);
}

}  // namespace mtrtcmp
