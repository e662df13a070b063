/*
 * Channel reports, captured frames and encoder completions meet here. Completions feed a queue of
 * recent samples, from which the sent bit rate and frame rate come, and the packet averages in the
 * loss manager; captured frames feed an arrival history. SetChannelRate draws on these: it
 * refreshes the selected protection method, passes its FEC rates to the sink, takes the protection
 * share off the target and gives the rest to the frame dropper and the quality-mode selector.
 * ConfigureEncoding supplies the maximum rate, frame size and layer count for those steps, so it
 * belongs before the first channel report.
 */
#include "modules/video_coding/main/source/media_optimization.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/trace.h"
#include "modules/video_coding/main/source/video_coding_types.h"

namespace webrtc {

namespace media_optimization {

// Brings a rate into 32 bits, because casting an out-of-range double to an integer is undefined in
// C++. The fraction is cut off, so callers that want rounding add 0.5 first: 2.7 gives 2, 2.7 +
// 0.5 gives 3.
uint32_t SaturateU32(double v) {
  // The negated test also catches NaN, for which v > 0.0 is false; v <= 0.0 would let it through
  // to the cast.
  if (!(v > 0.0)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
    return std::numeric_limits<uint32_t>::max();
  }
  return static_cast<uint32_t>(v);
}

}  // namespace media_optimization

VCMSendOptimizer::VCMSendOptimizer(int32_t id, Clock* clock)
    : id_(id),
      clock_(clock),
      frame_dropper_(std::make_unique<EncoderFrameDropper>()),
      loss_prot_(std::make_unique<VCMLossProtectionManager>(clock->TimeInMilliseconds())),
      content_(std::make_unique<ContentMetricsAverager>()),
      qm_selector_(std::make_unique<QmResolutionSelector>()) {
  // -1 marks an unused slot; ComputeIncomingFrameRate stops counting at the first slot that is not
  // positive.
  std::fill(std::begin(incoming_frame_times_), std::end(incoming_frame_times_), -1);
}

VCMSendOptimizer::~VCMSendOptimizer() = default;

int32_t VCMSendOptimizer::Reset() {
  const int64_t now = clock_->TimeInMilliseconds();
  std::fill(std::begin(incoming_frame_times_), std::end(incoming_frame_times_), -1);
  incoming_frame_rate_ = 0.0f;
  frame_dropper_->Reset();
  loss_prot_->Reset(now);
  frame_dropper_->SetBudget(0.0f, 0.0f);
  content_->Clear();
  qm_selector_->Reset();
  loss_prot_->SetFrameRate(0.0f);
  loss_prot_->Reset(now);
  target_bit_rate_ = 0;
  codec_width_ = 0;
  codec_height_ = 0;
  user_frame_rate_ = 0.0f;
  key_frame_count_ = 0;
  delta_frame_count_ = 0;
  last_qm_update_time_ms_ = 0;
  last_change_time_ms_ = 0;
  encoded_frame_samples_.clear();
  avg_sent_bit_rate_bps_ = 0;
  num_layers_ = 1;
  return 0;
}

int32_t VCMSendOptimizer::ConfigureEncoding(int32_t codec_type, int32_t max_bit_rate_bps,
                                            uint32_t frame_rate, uint32_t start_bit_rate_bps,
                                            uint16_t width, uint16_t height, int32_t layer_count) {
  // Starts the waiting time tested in QmCheckDue, so a new configuration stands for
  // kQmMinIntervalMs before the selector may change it.
  last_change_time_ms_ = clock_->TimeInMilliseconds();
  content_->Clear();
  content_->SetFrameRate(frame_rate);
  max_bit_rate_ = max_bit_rate_bps;
  send_codec_type_ = codec_type;
  target_bit_rate_ = start_bit_rate_bps;
  const float kbps = static_cast<float>(start_bit_rate_bps) / 1000.0f;
  loss_prot_->SetBitRate(kbps);
  loss_prot_->SetFrameRate(static_cast<float>(frame_rate));
  loss_prot_->SetFrameSize(width, height);
  loss_prot_->SetLayerCount(layer_count);
  frame_dropper_->Reset();
  frame_dropper_->SetBudget(kbps, static_cast<float>(frame_rate));
  user_frame_rate_ = static_cast<float>(frame_rate);
  codec_width_ = width;
  codec_height_ = height;
  num_layers_ = std::max(layer_count, 1);
  return qm_selector_->Init(kbps, user_frame_rate_, width, height, num_layers_);
}

// The order matters: the loss manager first gets the rate, RTT, sent frame rate and filtered loss,
// RefreshSelected then computes the FEC rates from them, and ReportProtection reads those rates.
// The quality-mode step comes last because it works on the rate left for the encoder.
uint32_t VCMSendOptimizer::SetChannelRate(uint32_t target_bit_rate_bps,
                                          const uint8_t& fraction_lost, uint32_t rtt_ms) {
  uint32_t target = target_bit_rate_bps;
  // A maximum of zero or less means no cap. The sign test must precede the cast, which would turn
  // a negative maximum into a huge unsigned one.
  if (max_bit_rate_ > 0 && target > static_cast<uint32_t>(max_bit_rate_)) {
    target = static_cast<uint32_t>(max_bit_rate_);
  }
  VCMProtectionBase* method = loss_prot_->Selected();
  const float target_kbps = static_cast<float>(target) / 1000.0f;
  loss_prot_->SetBitRate(target_kbps);
  loss_prot_->SetRtt(static_cast<int32_t>(std::min<uint32_t>(rtt_ms, INT32_MAX)));
  float sent_frame_rate = static_cast<float>(SentFramesPerSecond());
  // With no sample in the window the measured rate is 0; the floor of 1 keeps that zero out of the
  // per-frame figures of the protection methods.
  if (sent_frame_rate < 1.0f) sent_frame_rate = 1.0f;
  loss_prot_->SetFrameRate(sent_frame_rate);
  // The raw loss is kept for the quality-mode selector, while protection works on the filtered
  // value.
  fraction_lost_ = fraction_lost;
  const int64_t now = clock_->TimeInMilliseconds();
  const uint8_t filtered = loss_prot_->FilterLoss(now, kLossFilterMax, fraction_lost);
  loss_prot_->SetFilteredLoss(filtered);

  uint32_t overhead_bps = 0;
  float sent_video_kbps = 0.0f;
  if (method != nullptr) {
    method->SetContentMetrics(content_->ShortTermAverage());
    loss_prot_->RefreshSelected();
    // These stay 0 without a sink. The total is then 0 too, the split is skipped and the encoder
    // gets the whole target.
    uint32_t video_bps = 0;
    uint32_t nack_bps = 0;
    uint32_t fec_bps = 0;
    ReportProtection(method, &video_bps, &nack_bps, &fec_bps);
    // Summed in 64 bits so that 32-bit rates cannot wrap. If 600 kbps of video, 50 of NACK and 150
    // of FEC were sent, protection is 200 of 800, so a target of 1,000,000 bps gives up 250,000
    // and leaves 750,000.
    const uint64_t protection = static_cast<uint64_t>(nack_bps) + fec_bps;
    const uint64_t total = protection + video_bps;
    if (total > 0) {
      // The share of the last sent rates that went to protection, applied
      // to the new target.
      overhead_bps = media_optimization::SaturateU32(
          static_cast<double>(target) * static_cast<double>(protection) /
              static_cast<double>(total) +
          0.5);
    }
    // The encoder keeps at least half of the target, even when nearly all that was sent last was
    // protection.
    overhead_bps = std::min(overhead_bps, target / 2);
    sent_video_kbps = static_cast<float>(video_bps) / 1000.0f;
  }
  target_bit_rate_ = target - overhead_bps;
  frame_dropper_->SetBudget(static_cast<float>(target_bit_rate_) / 1000.0f, incoming_frame_rate_);
  if (enable_qm_) {
    qm_selector_->OnRateUpdate(static_cast<float>(target_bit_rate_) / 1000.0f, sent_video_kbps,
                               incoming_frame_rate_, fraction_lost_);
    if (QmCheckDue()) RunQmSelection();  // a selector error is retried next time
    content_->ClearShortTerm();
  }
  return target_bit_rate_;
}

// Without a sink the outputs are left as the caller set them, so they must be initialised before
// the call. The sink takes delta before key, the reverse of the order built here; both have the
// same type, so the compiler would not notice a swap.
void VCMSendOptimizer::ReportProtection(VCMProtectionBase* method, uint32_t* video_rate_bps,
                                        uint32_t* nack_rate_bps, uint32_t* fec_rate_bps) {
  if (protection_sink_ == nullptr) return;
  FecRequest key;
  key.rate = method->KeyFecRate();
  key.unequal_protection = method->KeyUep();
  key.max_fec_frames = method->MaxFecFrames();
  key.mask_type = 0;
  FecRequest delta;
  delta.rate = method->DeltaFecRate();
  delta.unequal_protection = method->DeltaUep();
  delta.max_fec_frames = method->MaxFecFrames();
  delta.mask_type = 0;
  protection_sink_->RequestProtection(delta, key, video_rate_bps, nack_rate_bps, fec_rate_bps);
}

// A newly selected method is refreshed at once from the inputs the loss manager already holds, so
// its rates do not wait for the next channel report. Selecting the current kind again skips the
// refresh, and disabling a kind that is not selected leaves the selection alone.
void VCMSendOptimizer::EnableProtection(bool enable, LossProtectionKind kind) {
  bool updated = false;
  if (enable) {
    updated = loss_prot_->SelectKind(kind);
  } else {
    loss_prot_->RemoveKind(kind);
  }
  if (updated) loss_prot_->RefreshSelected();
}

int32_t VCMSendOptimizer::SetProtectionSink(ProtectionSink* sink) {
  protection_sink_ = sink;
  return 0;
}

int32_t VCMSendOptimizer::SetQmSink(QmSettingsSink* sink) {
  qm_sink_ = sink;
  // SetContentMetrics can clear this flag while the sink stays registered; after that, only
  // another call here with a sink sets it again.
  enable_qm_ = sink != nullptr;
  return 0;
}

LossProtectionKind VCMSendOptimizer::SelectedProtection() const {
  const VCMProtectionBase* method = loss_prot_->Selected();
  return method == nullptr ? kLossProtNone : method->Kind();
}

void VCMSendOptimizer::NoteIncomingFrame() {
  const int64_t now = clock_->TimeInMilliseconds();
  if (incoming_frame_times_[0] != 0) {
    // Runs from the oldest slot down so that each time is copied before its slot is overwritten.
    // Slot 0 is then free for the newest arrival.
    for (int32_t i = kFrameCountHistorySize - 1; i > 0; --i) {
      incoming_frame_times_[i] = incoming_frame_times_[i - 1];
    }
  }
  incoming_frame_times_[0] = now;
  ComputeIncomingFrameRate(now);
}

// Counts the arrivals inside the window and divides the intervals between them by the time since
// the oldest. With arrivals 100 ms apart and the newest one now, slots 0 to 20 count, n is 21, and
// 20 intervals in 2000 ms give 10 frames per second.
void VCMSendOptimizer::ComputeIncomingFrameRate(int64_t now_ms) {
  int32_t n = kFrameCountHistorySize - 1;
  for (int32_t i = 1; i < kFrameCountHistorySize - 1; ++i) {
    if (incoming_frame_times_[i] <= 0 || now_ms - incoming_frame_times_[i] > kFrameHistoryWindowMs) {
      n = i;
      break;
    }
  }
  // A single arrival has no interval to measure, so the previous rate stays. Several arrivals
  // within one millisecond have a span of 0 and give a rate of 1 instead of a division by zero.
  if (n > 1) {
    incoming_frame_rate_ = 1.0f;
    const int64_t span = now_ms - incoming_frame_times_[n - 1];
    if (span > 0) {
      incoming_frame_rate_ = static_cast<float>(n - 1) * 1000.0f / static_cast<float>(span);
    }
  }
}

float VCMSendOptimizer::IncomingFrameRate() {
  ComputeIncomingFrameRate(clock_->TimeInMilliseconds());
  return std::floor(incoming_frame_rate_ + 0.5f);
}

// Each call leaks the dropper's budget before asking for its verdict, so asking twice about one
// picture would leak twice.
bool VCMSendOptimizer::ShouldDropFrame() {
  const uint32_t fps = media_optimization::SaturateU32(IncomingFrameRate() + 0.5f);
  frame_dropper_->LeakFrameBudget(fps);
  return frame_dropper_->ShouldDrop();
}

void VCMSendOptimizer::SetContentMetrics(const ContentMetrics* metrics) {
  if (metrics == nullptr) {
    enable_qm_ = false;
    qm_selector_->Reset();
    return;
  }
  content_->AddMetrics(metrics);
}

// A zero-length frame still becomes a sample and counts towards the sent frame rate, but the
// dropper, packet averages and frame counters take only output with bytes. Old samples are dropped
// first, so a part can join only a sample that is still in the window.
int32_t VCMSendOptimizer::OnEncodedFrame(int32_t encoded_length, uint32_t rtp_timestamp,
                                         int32_t frame_type) {
  const int64_t now = clock_->TimeInMilliseconds();
  DropOldSamples(now);
  if (!encoded_frame_samples_.empty() &&
      encoded_frame_samples_.back().rtp_timestamp == rtp_timestamp) {
    // Another part of the same input frame.
    encoded_frame_samples_.back().size_bytes += encoded_length;
    // The later time keeps the whole frame in the window until its last part has aged out.
    encoded_frame_samples_.back().completion_time_ms = now;
  } else {
    encoded_frame_samples_.push_back({encoded_length, rtp_timestamp, now});
  }
  RecomputeSentBitrate(now);
  RecomputeSentFrameRate();
  if (encoded_length > 0) {
    const bool is_delta = frame_type != kFrameKindKey && frame_type != kFrameKindGolden;
    frame_dropper_->AddFrame(static_cast<uint32_t>(encoded_length), is_delta);
    if (max_payload_size_ > 0) {
      // Kept as a fraction, not rounded up: 3650 bytes with a payload size of 1460 count as 2.5
      // packets.
      const float packets =
          static_cast<float>(encoded_length) / static_cast<float>(max_payload_size_);
      if (is_delta) {
        loss_prot_->AddDeltaPacketsPerFrame(packets, clock_->TimeInMilliseconds());
      } else {
        loss_prot_->AddKeyPacketsPerFrame(packets, clock_->TimeInMilliseconds());
      }
      if (enable_qm_) qm_selector_->OnEncodedSize(encoded_length);
    }
    if (is_delta) {
      ++delta_frame_count_;
    } else {
      ++key_frame_count_;
    }
  }
  return 0;
}

int32_t VCMSendOptimizer::RecordEncoded(uint32_t encoded_bytes, uint32_t rtp_timestamp,
                                        FrameKind kind) {
  // Capped because the receiving parameter is signed; a larger size could arrive there as a
  // negative length.
  const int32_t length = static_cast<int32_t>(std::min<uint32_t>(encoded_bytes, INT32_MAX));
  return OnEncodedFrame(length, rtp_timestamp, kind);
}

// Samples are queued in completion order, so the scan can stop at the first recent one. A sample
// exactly kBitrateAverageWindowMs old stays.
void VCMSendOptimizer::DropOldSamples(int64_t now_ms) {
  while (!encoded_frame_samples_.empty() &&
         now_ms - encoded_frame_samples_.front().completion_time_ms > kBitrateAverageWindowMs) {
    encoded_frame_samples_.pop_front();
  }
}

void VCMSendOptimizer::RecomputeSentBitrate(int64_t now_ms) {
  if (encoded_frame_samples_.empty()) {
    avg_sent_bit_rate_bps_ = 0;
    return;
  }
  int64_t bytes = 0;
  for (const EncodedFrameSample& s : encoded_frame_samples_) bytes += s.size_bytes;
  const float span_ms =
      static_cast<float>(now_ms - encoded_frame_samples_.front().completion_time_ms);
  // Bytes x 8000 / ms gives bps: 12,500 bytes with the oldest sample 500 ms back are 200,000 bps.
  // Below 1 ms there is no usable span, and the bytes count as if spread over a whole second.
  if (span_ms >= 1.0f) {
    avg_sent_bit_rate_bps_ = media_optimization::SaturateU32(
        static_cast<double>(bytes * 8000) / static_cast<double>(span_ms) + 0.5);
  } else {
    avg_sent_bit_rate_bps_ = media_optimization::SaturateU32(static_cast<double>(bytes * 8));
  }
}

void VCMSendOptimizer::RecomputeSentFrameRate() {
  const int64_t n = static_cast<int64_t>(encoded_frame_samples_.size());
  if (n <= 1) {
    avg_sent_framerate_ = static_cast<uint32_t>(n);
    return;
  }
  // Unsigned subtraction read as signed gives the right distance even when the RTP timestamp wraps
  // between the two samples.
  const int32_t ticks = static_cast<int32_t>(encoded_frame_samples_.back().rtp_timestamp -
                                             encoded_frame_samples_.front().rtp_timestamp);
  if (ticks > 0) {
    // n samples span n - 1 intervals, and ticks / 2 rounds to nearest: 31 samples across 90000
    // ticks give 30. Timestamps that do not advance fall back to the sample count.
    avg_sent_framerate_ = static_cast<uint32_t>((90000 * (n - 1) + ticks / 2) / ticks);
  } else {
    avg_sent_framerate_ = static_cast<uint32_t>(n);
  }
}

// Measures anew at the time of the call, so the result falls to 0 once the samples age out, even
// if no further frame completes.
uint32_t VCMSendOptimizer::SentBitrateBps() {
  const int64_t now = clock_->TimeInMilliseconds();
  DropOldSamples(now);
  RecomputeSentBitrate(now);
  return avg_sent_bit_rate_bps_;
}

uint32_t VCMSendOptimizer::SentFramesPerSecond() {
  DropOldSamples(clock_->TimeInMilliseconds());
  RecomputeSentFrameRate();
  return avg_sent_framerate_;
}

int32_t VCMSendOptimizer::SentFrameCounts(webrtc::SentFrameCounts* counts) const {
  counts->key_frames = key_frame_count_;
  counts->delta_frames = delta_frame_count_;
  return 0;
}

bool VCMSendOptimizer::QmCheckDue() const {
  const int64_t now = clock_->TimeInMilliseconds();
  return !(now - last_qm_update_time_ms_ < kQmMinIntervalMs ||
           now - last_change_time_ms_ < kQmMinIntervalMs);
}

// A selector error returns before the rate sums, content averages and update time are touched, so
// QmCheckDue stays true and the next channel report tries again with the data kept. A success
// restarts the interval even when the result changes nothing.
int32_t VCMSendOptimizer::RunQmSelection() {
  qm_selector_->ClearContentState();
  qm_selector_->SetContentMetrics(content_->LongTermAverage());
  QmScaleResult* result = nullptr;
  const int32_t ret = qm_selector_->SelectResolution(&result);
  if (ret < 0) return ret;
  ApplyQmResult(*result);
  qm_selector_->ClearRateSums();
  last_qm_update_time_ms_ = clock_->TimeInMilliseconds();
  content_->Clear();
  return 0;
}

bool VCMSendOptimizer::ApplyQmResult(const QmScaleResult& result) {
  if (!result.spatial_changed && !result.temporal_changed) return false;
  if (result.temporal_changed) {
    incoming_frame_rate_ = result.frame_rate;
    // The old arrivals were spaced at the former rate and would bring it back. With the history
    // empty, the selected rate holds until two new frames have arrived.
    std::fill(std::begin(incoming_frame_times_), std::end(incoming_frame_times_), -1);
  }
  if (result.spatial_changed) {
    codec_width_ = result.codec_width;
    codec_height_ = result.codec_height;
  }
  Trace::Add(kTraceDebug, kTraceVideoCoding, VCMTraceId(id_, 0),
             "Resolution change from QM select: W = %d, H = %d, FR = %f", result.codec_width,
             result.codec_height, static_cast<double>(result.frame_rate));
  const uint32_t frame_rate = media_optimization::SaturateU32(result.frame_rate);
  // The sink gets the full format even if only one part changed; an unchanged size comes from the
  // stored codec width and height.
  if (qm_sink_ != nullptr) qm_sink_->ApplyQmSettings(frame_rate, codec_width_, codec_height_);
  content_->SetFrameRate(frame_rate);
  qm_selector_->SetCodecFormat(result.frame_rate, codec_width_, codec_height_);
  return true;
}

}  // namespace webrtc
