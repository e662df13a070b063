/*
 * Smooths a series of samples into one running value, with -1 marking both no sample yet and no
 * cap.
 */
#include "modules/video_coding/main/source/exp_filter.h"

#include <cmath>

namespace webrtc {

ExpAvgFilter::ExpAvgFilter(float alpha, float cap) : alpha_(alpha), filtered_(-1.0f), cap_(cap) {}

void ExpAvgFilter::Reset(float alpha) {
  alpha_ = alpha;
  filtered_ = -1.0f;
}

float ExpAvgFilter::Apply(float exponent, float sample) {
  if (filtered_ == -1.0f) {
    filtered_ = sample;
  } else {
    const float w = exponent == 1.0f ? alpha_ : std::pow(alpha_, exponent);
    filtered_ = w * filtered_ + (1.0f - w) * sample;
  }
  // The capped value is stored, so the next sample mixes with the cap and not with the overshoot.
  if (cap_ != -1.0f && filtered_ > cap_) filtered_ = cap_;
  return filtered_;
}

}  // namespace webrtc
