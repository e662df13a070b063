/*
 * Chooses when a video encoder should run at a smaller frame size or lower frame rate, and when to
 * take such a step back. OnRateUpdate and OnEncodedSize gather sums between selections;
 * SelectResolution averages them, classifies content and encoder load, first tries to undo the
 * newest reduction and otherwise considers a further one. Every step taken goes through
 * UpdateDownsamplingState, which keeps the history, the accumulated factors and the result in
 * agreement. The selection does not clear the sums, and the chosen size reaches the current format
 * only when SetCodecFormat is called with it. The FEC part shares the content classification but
 * returns fixed, neutral answers.
 */
#include "modules/video_coding/main/source/qm_select.h"

#include <cassert>
#include <cmath>
#include <cstdlib>

namespace webrtc {

namespace qm_select {

// Width and height factor of a spatial action, frame-rate factor of a
// temporal action.
constexpr float kSpatialFactor[3] = {1.0f, 4.0f / 3.0f, 2.0f};
constexpr float kTemporalFactor[3] = {1.0f, 1.5f, 2.0f};
// The first of the two up steps that undo a 1/2 reduction: 2 / (4/3).
constexpr float kHalfUndoFirstStep = 1.5f;
// Inverse of the 1.5 above, used as a divisor of the size. A width of 640 halved to 320 comes back
// as 320 / 0.6667 = 480, and the next step of 4/3 restores 640.
constexpr float kHalfUndoFactor = 0.6666667f;

constexpr float kLowMotion = 0.03f;
constexpr float kHighMotion = 0.075f;
constexpr float kLowSpatial = 0.02f;
constexpr float kHighSpatial = 0.035f;

constexpr float kLowBufferRatioStressed = 0.3f;
constexpr float kMismatchLarge = 0.5f;
constexpr float kMismatchSignOver = -0.75f;
constexpr float kMismatchSignUnder = 0.75f;
constexpr float kLowBufferShare = 0.05f;
// Going up needs 25 percent more than the transition rate of the larger format, so a reduction is
// not undone at the very rate that caused it.
constexpr float kUpScale = 1.25f;
constexpr float kMinFrameRateForTemporalDown = 8.0f;

// The spatial and temporal tables use different codes: 2 means three quarters here but one half
// for the frame rate. Any code not listed means no change.
QmSpatialAction SpatialFromCode(uint8_t code) {
  switch (code) {
    case 2: return kSpatialThreeQuarter;
    case 4: return kSpatialHalf;
    default: return kNoChangeSpatial;
  }
}

QmTemporalAction TemporalFromCode(uint8_t code) {
  switch (code) {
    case 2: return kTemporalHalf;
    case 3: return kTemporalTwoThirds;
    default: return kNoChangeTemporal;
  }
}

// float -> uint16 without leaving the type's range.
uint16_t ToU16(float v) {
  // Written as a negated comparison so that NaN also ends up as 0.
  if (!(v > 0.0f)) return 0;
  if (v >= 65535.0f) return 65535;
  return static_cast<uint16_t>(v);
}

// The even size nearest v from below, at most the native size.
uint16_t EvenAtMost(uint16_t v, uint16_t native) {
  if (v > native) v = native;
  return static_cast<uint16_t>(v & ~1u);
}

}  // namespace qm_select

// ---- QmContentBase ----

void QmContentBase::ClearContentState() {
  motion_ = QmLevelValue();
  spatial_ = QmLevelValue();
  content_class_ = 0;
}

// Sets the format the encoder runs at now. The native format that reductions are measured against
// is set by Init and is not touched here.
void QmContentBase::SetCodecFormat(float frame_rate, uint16_t width, uint16_t height) {
  width_ = width;
  height_ = height;
  user_frame_rate_ = frame_rate;
  image_type_ = ImageTypeOf(width, height);
}

uint8_t QmContentBase::ClassifyContent() {
  ClassifyMotion();
  ClassifySpatial();
  // The class indexes blocks of nine table entries, so both levels have to stay within 0 to 2; a
  // larger one would read from the next block.
  content_class_ = static_cast<uint8_t>(3 * motion_.level + spatial_.level);
  return content_class_;
}

void QmContentBase::ClassifyMotion() {
  // Without metrics the previous motion value stays in force, whereas ClassifySpatial falls back
  // to 0 and therefore to the low level. Values exactly on a threshold count as default.
  if (content_metrics_ != nullptr) motion_.value = content_metrics_->m0;
  if (motion_.value < qm_select::kLowMotion) {
    motion_.level = kQmLow;
  } else if (motion_.value > qm_select::kHighMotion) {
    motion_.level = kQmHigh;
  } else {
    motion_.level = kQmDefault;
  }
}

void QmContentBase::ClassifySpatial() {
  float spatial = 0.0f;
  float horizontal = 0.0f;
  float vertical = 0.0f;
  if (content_metrics_ != nullptr) {
    spatial = content_metrics_->m1;
    horizontal = content_metrics_->m2;
    vertical = content_metrics_->m3;
  }
  spatial_.value = (spatial + horizontal + vertical) / 3.0f;
  // Larger images show less prediction error for the same detail.
  const float scale = image_type_ > kImage640x480 ? 0.9f : 1.0f;
  // A mean of 0.033 is default detail up to 640x480, where the limit is 0.035, but high detail
  // above that size, where it is 0.0315.
  if (spatial_.value > scale * qm_select::kHighSpatial) {
    spatial_.level = kQmHigh;
  } else if (spatial_.value < scale * qm_select::kLowSpatial) {
    spatial_.level = kQmLow;
  } else {
    spatial_.level = kQmDefault;
  }
}

int32_t QmContentBase::ImageTypeOf(uint16_t width, uint16_t height) {
  // The cast comes before the multiplication because two 16-bit values are promoted to int, which
  // 65535 * 65535 would overflow. Only the pixel count matters, so 480x640 gets the same type as
  // 640x480.
  const uint32_t pixels = static_cast<uint32_t>(width) * height;
  for (int32_t i = 0; i < kQmImageTypeCount; ++i) {
    if (kQmImagePixels[i] == pixels) return i;
  }
  return NearestImageType(pixels);
}

int32_t QmContentBase::NearestImageType(uint32_t pixels) {
  // The starting distance is that to an image of no pixels, so a size of at most half the smallest
  // table entry keeps type 0. On a tie the earlier entry wins.
  int64_t min_distance = pixels;
  int32_t choice = 0;
  for (int32_t i = 0; i < kQmImageTypeCount; ++i) {
    const int64_t distance = std::llabs(static_cast<int64_t>(pixels) - kQmImagePixels[i]);
    if (distance < min_distance) {
      min_distance = distance;
      choice = i;
    }
  }
  return choice;
}

// The upper bounds are inclusive: 15 fps is still kFpsClassMid1, 15.1 is kFpsClassMid2.
int32_t QmContentBase::FrameRateClass(float frame_rate) {
  if (frame_rate <= 10.0f) return kFpsClassLow;
  if (frame_rate <= 15.0f) return kFpsClassMid1;
  if (frame_rate <= 25.0f) return kFpsClassMid2;
  return kFpsClassHigh;
}

// ---- QmResolutionSelector ----

QmResolutionSelector::QmResolutionSelector() { Reset(); }

int32_t QmResolutionSelector::Init(float target_kbps, float user_frame_rate, uint16_t width,
                                   uint16_t height, int32_t layer_count) {
  // Checked before anything is changed, so a refused call keeps the earlier state. The negated
  // comparison also refuses NaN.
  if (!(user_frame_rate > 0.0f) || width == 0 || height == 0) return kQmInitBadArgument;
  Reset();
  target_rate_ = target_kbps;
  incoming_frame_rate_ = user_frame_rate;
  SetCodecFormat(user_frame_rate, width, height);
  native_width_ = width;
  native_height_ = height;
  native_frame_rate_ = user_frame_rate;
  num_layers_ = layer_count;
  // Has to follow Reset, which leaves the level at 0. The virtual buffer starts half a second
  // full: 250 kbit at 500 kbps.
  buffer_level_ = 0.5f * target_kbps;
  per_frame_bandwidth_ = target_kbps / user_frame_rate;
  init_ = true;
  return 0;
}

void QmResolutionSelector::Reset() {
  target_rate_ = 0.0f;
  incoming_frame_rate_ = 0.0f;
  per_frame_bandwidth_ = 0.0f;
  buffer_level_ = 0.0f;
  avg_target_rate_ = 0.0f;
  avg_incoming_frame_rate_ = 0.0f;
  avg_ratio_buffer_low_ = 0.0f;
  avg_rate_mismatch_ = 0.0f;
  avg_rate_mismatch_sign_ = 0.0f;
  encoder_state_ = kEncoderStable;
  num_layers_ = 1;
  // The target rate is already 0 at this point, and ClearRateSums derives the buffer level from
  // it. The init flag, the native format and the codec format survive a reset.
  ClearRateSums();
  ClearDownsamplingState();
  ClearContentState();
}

// Starts a new averaging interval and puts the buffer back to half a second of the current target;
// the history and the reduction factors stay.
void QmResolutionSelector::ClearRateSums() {
  sum_target_rate_ = 0.0f;
  sum_incoming_frame_rate_ = 0.0f;
  sum_rate_mismatch_ = 0.0f;
  sum_rate_mismatch_sign_ = 0.0f;
  frame_count_ = 0;
  update_count_ = 0;
  low_buffer_count_ = 0;
  buffer_level_ = 0.5f * target_rate_;
}

void QmResolutionSelector::ClearDownsamplingState() {
  state_dec_factor_spatial_ = 1.0f;
  state_dec_factor_temporal_ = 1.0f;
  for (auto& entry : history_) entry = QmAction();
}

void QmResolutionSelector::OnRateUpdate(float target_kbps, float encoder_rate_kbps,
                                        float incoming_frame_rate, uint8_t /*fraction_lost*/) {
  // The encoder's rate was produced under the old target, so it is compared with that one before
  // the new target is stored. For a target of 500 and an encoder rate of 800 the mismatch grows by
  // 0.6 and the sign sum drops by 1.
  const float previous = target_rate_;
  sum_target_rate_ += previous;
  ++update_count_;
  const float diff = previous - encoder_rate_kbps;
  if (previous > 0.0f) sum_rate_mismatch_ += std::fabs(diff) / previous;
  if (diff > 0.0f) {
    sum_rate_mismatch_sign_ += 1.0f;
  } else if (diff < 0.0f) {
    sum_rate_mismatch_sign_ -= 1.0f;
  }
  target_rate_ = target_kbps;
  incoming_frame_rate_ = incoming_frame_rate;
  sum_incoming_frame_rate_ += incoming_frame_rate;
  per_frame_bandwidth_ = incoming_frame_rate > 0.0f ? target_kbps / incoming_frame_rate : 0.0f;
}

void QmResolutionSelector::OnEncodedSize(int32_t encoded_bytes) {
  ++frame_count_;
  // Each frame earns its share of the target and pays its own size in kbit. At 500 kbps and 25 fps
  // a frame of 5000 bytes earns 20 and pays 40, so the level falls by 20; at 25 kbit or less the
  // frame counts as a low-buffer one.
  buffer_level_ += per_frame_bandwidth_ - static_cast<float>(encoded_bytes) * 8.0f / 1000.0f;
  if (buffer_level_ <= qm_select::kLowBufferShare * target_rate_) ++low_buffer_count_;
}

int32_t QmResolutionSelector::SelectResolution(QmScaleResult** result) {
  if (!init_) return kQmNotInitialized;
  if (content_metrics_ == nullptr) {
    Reset();
    *result = &qm_;
    return 0;
  }
  assert(state_dec_factor_spatial_ >= 1.0f);
  assert(state_dec_factor_temporal_ >= 1.0f);
  assert(state_dec_factor_spatial_ <= kMaxSpatialDown);
  assert(state_dec_factor_temporal_ <= kMaxTempDown);
  assert(state_dec_factor_temporal_ * state_dec_factor_spatial_ <= kMaxTotalDown);

  // The order matters: the encoder state is judged from the averages, and the transition rates
  // need both the content class and those averages.
  ClassifyContent();
  ComputeRatesForSelection();
  ClassifyEncoderState();
  ClearAction();
  *result = &qm_;
  // Undoing is tried only while a reduction is in force. A successful step up ends the call, so
  // one selection never goes both up and down.
  const QmAction& newest = history_[0];
  if (newest.spatial != kNoChangeSpatial || newest.temporal != kNoChangeTemporal) {
    if (TryGoingUp()) return 0;
  }
  GoingDownResolution();
  return 0;
}

void QmResolutionSelector::ComputeRatesForSelection() {
  avg_target_rate_ = 0.0f;
  avg_incoming_frame_rate_ = 0.0f;
  avg_ratio_buffer_low_ = 0.0f;
  avg_rate_mismatch_ = 0.0f;
  avg_rate_mismatch_sign_ = 0.0f;
  if (frame_count_ > 0) {
    avg_ratio_buffer_low_ =
        static_cast<float>(low_buffer_count_) / static_cast<float>(frame_count_);
  }
  if (update_count_ > 0) {
    const float n = static_cast<float>(update_count_);
    avg_rate_mismatch_ = sum_rate_mismatch_ / n;
    avg_rate_mismatch_sign_ = sum_rate_mismatch_sign_ / n;
    avg_target_rate_ = sum_target_rate_ / n;
    avg_incoming_frame_rate_ = sum_incoming_frame_rate_ / n;
  }
  // The latest value gets 30 percent of the weight, so a fresh change shows before the interval
  // ends: a mean of 400 and a current target of 600 give 460.
  avg_target_rate_ = 0.7f * avg_target_rate_ + 0.3f * target_rate_;
  avg_incoming_frame_rate_ = 0.7f * avg_incoming_frame_rate_ + 0.3f * incoming_frame_rate_;
  assert(num_layers_ > 0);
  // Judges the lowest temporal layer, with each further layer doubling the rate: 30 fps in three
  // layers is 7.5 fps and falls in the low class.
  framerate_level_ = FrameRateClass(
      avg_incoming_frame_rate_ / std::pow(2.0f, static_cast<float>(num_layers_ - 1)));
}

void QmResolutionSelector::ClassifyEncoderState() {
  encoder_state_ = kEncoderStable;
  // Stressed means that over 30 percent of the frames found the buffer low, or that the encoder
  // missed the target by more than half on average and overshot it nearly always. A mean sign
  // below -0.75 takes more than seven overshoots in eight updates if none is exact.
  if (avg_ratio_buffer_low_ > qm_select::kLowBufferRatioStressed ||
      (avg_rate_mismatch_ > qm_select::kMismatchLarge &&
       avg_rate_mismatch_sign_ < qm_select::kMismatchSignOver)) {
    encoder_state_ = kEncoderStressed;
  }
  // Checked last, so clear undershoot wins even when the buffer share alone had marked the encoder
  // as stressed.
  if (avg_rate_mismatch_ > qm_select::kMismatchLarge &&
      avg_rate_mismatch_sign_ > qm_select::kMismatchSignUnder) {
    encoder_state_ = kEncoderEasy;
  }
}

void QmResolutionSelector::ClearAction() {
  qm_.codec_width = width_;
  qm_.codec_height = height_;
  qm_.frame_rate = user_frame_rate_;
  qm_.width_factor = 1.0f;
  qm_.height_factor = 1.0f;
  qm_.temporal_factor = 1.0f;
  qm_.spatial_changed = false;
  qm_.temporal_changed = false;
  action_ = QmAction();
}

// Gives the rate at which a format becomes affordable for the current content. fw, fh and ft
// multiply the current format, and all 1 asks about the current one; at 480x360, factors of 4/3
// look up the 640x480 entry.
float QmResolutionSelector::TransitionRateKbps(float fw, float fh, float ft, float scale) const {
  const int32_t type = ImageTypeOf(qm_select::ToU16(fw * width_), qm_select::ToU16(fh * height_));
  int32_t fps_class = FrameRateClass(ft * avg_incoming_frame_rate_);
  // Undoing the last frame-rate reduction goes back to the native rate.
  if (history_[1].temporal == kNoChangeTemporal && ft > 1.0f) {
    fps_class = FrameRateClass(native_frame_rate_);
  }
  const int32_t index = (type > kImage640x480 ? 9 : 0) + content_class_;
  return scale * kQmTransitionScale[index] * kQmFrameRateFactor[fps_class] * kQmMaxRate[type];
}

// For a transition rate of 400, an average target of 150 gives class 0, 300 gives 1 and 400 gives
// 2. On the way down class 2 arises only for a stressed encoder, as otherwise the target is below
// the rate.
int32_t QmResolutionSelector::RateClassOf(float rate) const {
  if (avg_target_rate_ < 0.5f * rate) return 0;
  if (avg_target_rate_ >= rate) return 2;
  return 1;
}

bool QmResolutionSelector::GoingDownResolution() {
  const float rate = TransitionRateKbps(1.0f, 1.0f, 1.0f, 1.0f);
  // The limit leaves out the content scale. A stressed encoder may step down above its transition
  // rate, but not once the target reaches this limit.
  const float limit = kQmFrameRateFactor[framerate_level_] * kQmMaxRate[image_type_];
  if (!(avg_target_rate_ < rate ||
        (encoder_state_ == kEncoderStressed && avg_target_rate_ < limit))) {
    return false;
  }
  const int32_t index = content_class_ + 9 * RateClassOf(rate);
  action_.spatial = qm_select::SpatialFromCode(kQmSpatialAction[index]);
  action_.temporal = qm_select::TemporalFromCode(kQmTemporalAction[index]);
  assert(action_.temporal == kNoChangeTemporal || action_.spatial == kNoChangeSpatial);
  // Both this call and the update below can still cancel the action, so a table entry only
  // proposes a step.
  RefineDownAction();
  if (action_.spatial == kNoChangeSpatial && action_.temporal == kNoChangeTemporal) return false;
  UpdateDownsamplingState(kQmDown);
  return true;
}

// The rules run in order and each sees what the previous ones left. The even-size check is last,
// so its switch to a lower frame rate stands even with more than two temporal layers.
void QmResolutionSelector::RefineDownAction() {
  // Default detail and no high motion at a high frame rate: the frame
  // rate goes first.
  if (spatial_.level == kQmDefault && motion_.level != kQmHigh &&
      action_.spatial != kNoChangeSpatial && framerate_level_ == kFpsClassHigh) {
    action_ = {kNoChangeSpatial, kTemporalTwoThirds};
  }
  // Little motion and detail at a low frame rate: the size goes first.
  if (motion_.level == kQmLow && spatial_.level == kQmLow && framerate_level_ <= kFpsClassMid1 &&
      action_.temporal != kNoChangeTemporal) {
    action_ = {kSpatialThreeQuarter, kNoChangeTemporal};
  }
  // Already at half size: the frame rate goes next.
  if (action_.spatial != kNoChangeSpatial && history_[0].spatial == kSpatialHalf &&
      framerate_level_ != kFpsClassLow) {
    action_ = {kNoChangeSpatial, kTemporalTwoThirds};
  }
  // The temporal layers already divide the frame rate.
  if (num_layers_ > 2) {
    if (action_.temporal != kNoChangeTemporal) action_.spatial = kSpatialThreeQuarter;
    action_.temporal = kNoChangeTemporal;
  }
  if (action_.spatial != kNoChangeSpatial && !HalvesStayEven(action_.spatial)) {
    action_ = {kNoChangeSpatial, kTemporalTwoThirds};
  }
}

bool QmResolutionSelector::HalvesStayEven(QmSpatialAction action) const {
  if (action == kSpatialThreeQuarter) {
    // 320x180 fails because three quarters of 180 is 135, while one half gives 160x90 and passes.
    return ((width_ * 3 / 4) % 2 == 0) && ((height_ * 3 / 4) % 2 == 0);
  }
  if (action == kSpatialHalf) return ((width_ / 2) % 2 == 0) && ((height_ / 2) % 2 == 0);
  return true;
}

bool QmResolutionSelector::TryGoingUp() {
  const QmAction newest = history_[0];
  float fw = qm_select::kSpatialFactor[newest.spatial];
  float fh = fw;
  const float ft = qm_select::kTemporalFactor[newest.temporal];
  // A half-size step is undone in two moves, 1.5 and later 4/3, so the rate needed is that of the
  // intermediate size and not of the full one.
  if (newest.spatial == kSpatialHalf) fw = fh = qm_select::kHalfUndoFirstStep;

  // Undoing both at once is the most demanding check and comes first; only when it fails is each
  // dimension tried alone.
  if (newest.spatial != kNoChangeSpatial && newest.temporal != kNoChangeTemporal &&
      UpTransitionAllowed(fw, fh, ft, qm_select::kUpScale)) {
    action_ = newest;
    UpdateDownsamplingState(kQmUp);
    return true;
  }
  const bool up_spatial = newest.spatial != kNoChangeSpatial &&
                          UpTransitionAllowed(fw, fh, 1.0f, qm_select::kUpScale);
  const bool up_temporal = newest.temporal != kNoChangeTemporal &&
                           UpTransitionAllowed(1.0f, 1.0f, ft, qm_select::kUpScale);
  if (up_spatial && !up_temporal) {
    action_ = {newest.spatial, kNoChangeTemporal};
  } else if (!up_spatial && up_temporal) {
    action_ = {kNoChangeSpatial, newest.temporal};
  } else if (up_spatial && up_temporal) {
    PickUpAction();
  } else {
    return false;
  }
  UpdateDownsamplingState(kQmUp);
  return true;
}

// An easy encoder may go up whatever the rate, a stable one only above the scaled transition rate,
// and a stressed one not at all.
bool QmResolutionSelector::UpTransitionAllowed(float fw, float fh, float ft, float scale) const {
  return (avg_target_rate_ > TransitionRateKbps(fw, fh, ft, scale) &&
          encoder_state_ == kEncoderStable) ||
         encoder_state_ == kEncoderEasy;
}

void QmResolutionSelector::PickUpAction() {
  // Undoes the dimension that has lost more. The spatial factor counts pixels, so one 3/4 step
  // weighs 16/9, about 1.78, and goes before a frame-rate step of 1.5; a tie goes to the frame
  // rate.
  if (state_dec_factor_spatial_ > state_dec_factor_temporal_) {
    action_ = {history_[0].spatial, kNoChangeTemporal};
  } else {
    action_ = {kNoChangeSpatial, history_[0].temporal};
  }
}

void QmResolutionSelector::UpdateDownsamplingState(QmDirection direction) {
  if (direction == kQmUp) {
    if (action_.spatial == kSpatialHalf) {
      // Factors below 1 enlarge, as sizes are divided by them. After a half step the pixel factor
      // is 4, and 4 * (2/3) * (2/3) leaves 1.78, exactly the 3/4 step that PopDownAction keeps in
      // the history.
      qm_.width_factor = qm_.height_factor = qm_select::kHalfUndoFactor;
    } else {
      qm_.width_factor = qm_.height_factor = 1.0f / qm_select::kSpatialFactor[action_.spatial];
    }
    qm_.temporal_factor = 1.0f / qm_select::kTemporalFactor[action_.temporal];
    PopDownAction();
  } else {
    // Both calls may change or cancel the action, so the factors are read from it only afterwards.
    // A cancelled action gives factors of 1 and leaves the state as it was.
    ConstrainAmountOfDownSampling();
    MergeThreeQuarterSteps();
    qm_.width_factor = qm_.height_factor = qm_select::kSpatialFactor[action_.spatial];
    qm_.temporal_factor = qm_select::kTemporalFactor[action_.temporal];
    PushDownAction();
  }
  // The history has to be updated by now, because UpdateCodecResolution takes an empty newest
  // entry to mean that the native format returns; run before the push, a first reduction would be
  // answered with the native size.
  UpdateCodecResolution();
  state_dec_factor_spatial_ *= qm_.width_factor * qm_.height_factor;
  state_dec_factor_temporal_ *= qm_.temporal_factor;
}

void QmResolutionSelector::ConstrainAmountOfDownSampling() {
  const float fs = qm_select::kSpatialFactor[action_.spatial];
  float new_spatial = state_dec_factor_spatial_ * fs * fs;
  float new_temporal = state_dec_factor_temporal_ * qm_select::kTemporalFactor[action_.temporal];
  // Images of 176x144 pixels or fewer are not shrunk further. Dropping a step also restores its
  // factor, so the check of the total below counts only what is still planned.
  if (static_cast<uint32_t>(width_) * height_ <= kQmImagePixels[kImage176x144] ||
      new_spatial > kMaxSpatialDown) {
    action_.spatial = kNoChangeSpatial;
    new_spatial = state_dec_factor_spatial_;
  }
  if (avg_incoming_frame_rate_ <= qm_select::kMinFrameRateForTemporalDown ||
      new_temporal > kMaxTempDown) {
    action_.temporal = kNoChangeTemporal;
    new_temporal = state_dec_factor_temporal_;
  }
  if (new_spatial * new_temporal > kMaxTotalDown) {
    if (action_.spatial != kNoChangeSpatial) {
      action_.spatial = kNoChangeSpatial;
    } else {
      action_.temporal = kNoChangeTemporal;
    }
  }
}

// Turns a second 3/4 step into a single 1/2 step from the size before the first: 640x480 reduced
// to 480x360 goes on to 320x240 instead of 360x270.
void QmResolutionSelector::MergeThreeQuarterSteps() {
  if (action_.spatial != kSpatialThreeQuarter) return;
  int32_t found = -1;
  for (int32_t i = 0; i < kQmHistorySize; ++i) {
    if (history_[i].spatial == kSpatialThreeQuarter) {
      found = i;
      break;
    }
  }
  if (found < 0) return;
  const float three_quarter_pixels =
      qm_select::kSpatialFactor[kSpatialThreeQuarter] * qm_select::kSpatialFactor[kSpatialThreeQuarter];
  action_.spatial = kSpatialHalf;
  // The earlier step is taken out of the factor first, so the limits are tested against 4 for the
  // half step alone and not 4 * 16/9.
  state_dec_factor_spatial_ /= three_quarter_pixels;
  ConstrainAmountOfDownSampling();
  if (action_.spatial == kSpatialHalf) {
    // The earlier 3/4 step is folded into this 1/2 step, which applies to
    // the size before it.
    for (int32_t i = found; i < kQmHistorySize - 1; ++i) {
      history_[i].spatial = history_[i + 1].spatial;
    }
    // The half step is divided out of width_ and height_ later, so they must go back to the size
    // before the folded step, as from 480 to 640.
    width_ = qm_select::ToU16(width_ * qm_select::kSpatialFactor[kSpatialThreeQuarter]);
    height_ = qm_select::ToU16(height_ * qm_select::kSpatialFactor[kSpatialThreeQuarter]);
  } else {
    // The half step broke a limit, so the plain 3/4 step, which had passed the limits before, is
    // put back along with its factor.
    action_.spatial = kSpatialThreeQuarter;
    state_dec_factor_spatial_ *= three_quarter_pixels;
  }
}

void QmResolutionSelector::UpdateCodecResolution() {
  if (action_.spatial != kNoChangeSpatial) {
    qm_.spatial_changed = true;
    // Adding 0.5 rounds to the nearest integer. For a native width of 644, halved to 322, the
    // first step up gives 483, and the encoder gets 482.
    const uint16_t w = qm_select::ToU16(width_ / qm_.width_factor + 0.5f);
    const uint16_t h = qm_select::ToU16(height_ / qm_.height_factor + 0.5f);
    // Undoing a 1/2 step by 1.5 can give an odd size when a native side is
    // 4 modulo 8; the encoder then gets the even size just below it.
    qm_.codec_width = qm_select::EvenAtMost(w, native_width_);
    qm_.codec_height = qm_select::EvenAtMost(h, native_height_);
    assert(qm_.codec_width <= native_width_);
    assert(qm_.codec_height <= native_height_);
    assert(qm_.codec_width % 2 == 0);
    assert(qm_.codec_height % 2 == 0);
    // With no size reduction left in force the native size comes back.
    if (history_[0].spatial == kNoChangeSpatial) {
      qm_.codec_width = native_width_;
      qm_.codec_height = native_height_;
    }
  }
  if (action_.temporal != kNoChangeTemporal) {
    qm_.temporal_changed = true;
    // Based on the measured average input rate, not on the nominal one, so the step takes effect
    // even when the source delivers fewer frames than configured.
    qm_.frame_rate = avg_incoming_frame_rate_ / qm_.temporal_factor + 0.5f;
    if (history_[0].temporal == kNoChangeTemporal) qm_.frame_rate = native_frame_rate_;
  }
}

// The two columns shift independently, so a spatial and a temporal entry at the same index need
// not come from the same decision. When a column is full its oldest step is forgotten.
void QmResolutionSelector::PushDownAction() {
  if (action_.spatial != kNoChangeSpatial) {
    for (int32_t i = kQmHistorySize - 1; i > 0; --i) history_[i].spatial = history_[i - 1].spatial;
    history_[0].spatial = action_.spatial;
  }
  if (action_.temporal != kNoChangeTemporal) {
    for (int32_t i = kQmHistorySize - 1; i > 0; --i) {
      history_[i].temporal = history_[i - 1].temporal;
    }
    history_[0].temporal = action_.temporal;
  }
}

void QmResolutionSelector::PopDownAction() {
  if (action_.spatial == kSpatialHalf) {
    // The first move up from half size leaves a 3/4 reduction in force, so the entry is rewritten
    // in place and the older ones do not shift.
    history_[0].spatial = kSpatialThreeQuarter;
  } else if (action_.spatial == kSpatialThreeQuarter) {
    for (int32_t i = 0; i < kQmHistorySize - 1; ++i) history_[i].spatial = history_[i + 1].spatial;
    history_[kQmHistorySize - 1].spatial = kNoChangeSpatial;
  }
  if (action_.temporal != kNoChangeTemporal) {
    for (int32_t i = 0; i < kQmHistorySize - 1; ++i) {
      history_[i].temporal = history_[i + 1].temporal;
    }
    history_[kQmHistorySize - 1].temporal = kNoChangeTemporal;
  }
}

// ---- QmFecRobustness ----

void QmFecRobustness::Reset() {
  prev_total_rate_ = 0.0f;
  prev_rtt_ms_ = 0;
  prev_packet_loss_ = 0;
  prev_code_rate_delta_ = 0;
  ClearContentState();
}

// Records the inputs and refreshes the content levels, but the factor is 1 for any input, so
// protection computed elsewhere is left unscaled.
float QmFecRobustness::FecAdjustFactor(uint8_t code_rate_delta, float total_rate_kbps,
                                       float /*frame_rate*/, int32_t rtt_ms, uint8_t packet_loss) {
  if (content_metrics_ != nullptr) {
    ClassifyMotion();
    ClassifySpatial();
  }
  prev_total_rate_ = total_rate_kbps;
  prev_rtt_ms_ = rtt_ms;
  prev_packet_loss_ = packet_loss;
  prev_code_rate_delta_ = code_rate_delta;
  return 1.0f;
}

// Answers no whatever the rates, loss or frame kind.
bool QmFecRobustness::UseUep(uint8_t /*code_rate*/, float /*total_rate_kbps*/,
                             uint8_t /*packet_loss*/, bool /*key_frame*/) {
  return false;
}

}  // namespace webrtc
