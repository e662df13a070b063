#pragma once
// First-order exponential smoother. The weight of the old value can be
// raised to a power, so a caller can weight a sample by the time elapsed
// since the previous one (alpha close to 1, exponent = elapsed ms). The
// output can be capped. No lock: the owner serialises the calls.

namespace webrtc {

class ExpAvgFilter {
 public:
  // A cap of -1 means no cap.
  explicit ExpAvgFilter(float alpha, float cap = -1.0f);

  // alpha := alpha, value := -1 (no sample yet); the cap stays.
  void Reset(float alpha);
  // The first sample becomes the value; later ones are mixed in with the
  // weight alpha^exponent on the old value. Returns the new value.
  float Apply(float exponent, float sample);
  void SetAlpha(float alpha) { alpha_ = alpha; }
  // -1 until the first sample.
  float Value() const { return filtered_; }

 private:
  float alpha_;
  float filtered_;
  float cap_;
};

}  // namespace webrtc
