#pragma once
// The send side's media optimisation. Between the channel (target bit
// rate, fraction lost, round-trip time) and the encoder it decides how
// much of the channel rate goes to protection (NACK and FEC) and how much
// is left for source coding, tells the encoder frame by frame whether to
// skip the next input frame, measures the incoming frame rate and the
// rate and frame rate actually sent and, while a quality-mode sink is
// registered, runs the quality-mode selection at most every 10 s.
//
// The video coding module owns one optimiser and calls it under its send
// lock, the encode completion included (it runs inside the module's
// encode call); the optimiser has no lock of its own. Sinks are borrowed.

#include <cstdint>
#include <deque>
#include <memory>

#include "kit/clock.h"
#include "modules/video_coding/main/source/content_metrics_processing.h"
#include "modules/video_coding/main/source/frame_dropper.h"
#include "modules/video_coding/main/source/generic_encoder.h"
#include "modules/video_coding/main/source/media_opt_util.h"
#include "modules/video_coding/main/source/qm_select.h"

namespace webrtc {

// One FEC request, for key or for delta frames.
struct FecRequest {
  int32_t rate = 0;  // FEC packets per source packet x 255
  bool unequal_protection = false;
  int32_t max_fec_frames = 1;
  int32_t mask_type = 0;
};

struct SentFrameCounts {
  uint32_t key_frames = 0;
  uint32_t delta_frames = 0;
};

// Receives the FEC requests and reports, in bps, the video, NACK and FEC
// rates that were sent.
class ProtectionSink {
 public:
  virtual ~ProtectionSink() = default;
  virtual int32_t RequestProtection(const FecRequest& delta, const FecRequest& key,
                                    uint32_t* sent_video_rate_bps, uint32_t* sent_nack_rate_bps,
                                    uint32_t* sent_fec_rate_bps) = 0;
};

// Receives the quality-mode decisions.
class QmSettingsSink {
 public:
  virtual ~QmSettingsSink() = default;
  virtual int32_t ApplyQmSettings(uint32_t frame_rate, uint32_t width, uint32_t height) = 0;
};

struct EncodedFrameSample {
  int32_t size_bytes = 0;
  uint32_t rtp_timestamp = 0;  // 90 kHz
  int64_t completion_time_ms = 0;
};

constexpr int32_t kFrameCountHistorySize = 90;
constexpr int64_t kFrameHistoryWindowMs = 2000;
constexpr int64_t kBitrateAverageWindowMs = 1000;
constexpr int64_t kQmMinIntervalMs = 10000;

class VCMSendOptimizer : public SendRateOptimizer {
 public:
  // clock is borrowed and must outlive the optimiser.
  VCMSendOptimizer(int32_t id, Clock* clock);
  ~VCMSendOptimizer() override;
  VCMSendOptimizer(const VCMSendOptimizer&) = delete;
  VCMSendOptimizer& operator=(const VCMSendOptimizer&) = delete;

  // Back to the unconfigured state; drops the protection method. The
  // fraction lost, maximum bit rate, codec type, sinks, QM flag and
  // maximum payload size stay. 0.
  int32_t Reset();
  // New encoder configuration (rates in bps). Returns the quality-mode
  // selector's answer: 0, or -4 for a zero frame rate, width or height
  // (the rest is applied anyway).
  int32_t ConfigureEncoding(int32_t codec_type, int32_t max_bit_rate_bps, uint32_t frame_rate,
                            uint32_t start_bit_rate_bps, uint16_t width, uint16_t height,
                            int32_t layer_count);
  // Splits the channel target (bps) between source coding and protection;
  // returns the source-coding rate in bps.
  uint32_t SetChannelRate(uint32_t target_bit_rate_bps, const uint8_t& fraction_lost,
                          uint32_t rtt_ms);
  void EnableProtection(bool enable, LossProtectionKind kind);
  void SetMaxPayloadSize(int32_t bytes) { max_payload_size_ = bytes; }
  int32_t SetProtectionSink(ProtectionSink* sink);
  // A sink enables the quality-mode selection, none disables it.
  int32_t SetQmSink(QmSettingsSink* sink);
  void EnableDropper(bool enable) { frame_dropper_->Enable(enable); }

  // Once per captured frame, before encoding.
  void NoteIncomingFrame();
  // The incoming frame rate, rounded half up.
  float IncomingFrameRate();
  // True when the next captured frame is not to be encoded.
  bool ShouldDropFrame();
  // None disables the quality-mode selection and resets the selector.
  void SetContentMetrics(const ContentMetrics* metrics);
  // One encoded frame (or part of one: parts share the RTP timestamp).
  // frame_type 3 (key) and 5 (golden) count as key frames. 0.
  int32_t OnEncodedFrame(int32_t encoded_length, uint32_t rtp_timestamp, int32_t frame_type);

  // Over the last second.
  uint32_t SentBitrateBps();
  uint32_t SentFramesPerSecond();
  int32_t SentFrameCounts(webrtc::SentFrameCounts* counts) const;

  // SendRateOptimizer: what the encode completion reports.
  int32_t RecordEncoded(uint32_t encoded_bytes, uint32_t rtp_timestamp, FrameKind kind) override;
  bool DropNextPicture() override { return ShouldDropFrame(); }

  // Read-only views of the state.
  uint32_t TargetBitRateBps() const { return target_bit_rate_; }
  uint8_t FractionLost() const { return fraction_lost_; }
  bool QmEnabled() const { return enable_qm_; }
  uint16_t CodecWidth() const { return codec_width_; }
  uint16_t CodecHeight() const { return codec_height_; }
  int32_t LayerCount() const { return num_layers_; }
  LossProtectionKind SelectedProtection() const;
  const VCMLossProtectionManager& LossProtection() const { return *loss_prot_; }
  const EncoderFrameDropper& FrameDropper() const { return *frame_dropper_; }
  const QmResolutionSelector& QmSelector() const { return *qm_selector_; }

 private:
  void ReportProtection(VCMProtectionBase* method, uint32_t* video_rate_bps,
                        uint32_t* nack_rate_bps, uint32_t* fec_rate_bps);
  void DropOldSamples(int64_t now_ms);
  void RecomputeSentBitrate(int64_t now_ms);
  void RecomputeSentFrameRate();
  void ComputeIncomingFrameRate(int64_t now_ms);
  bool QmCheckDue() const;
  int32_t RunQmSelection();
  bool ApplyQmResult(const QmScaleResult& result);

  int32_t id_;
  Clock* clock_;
  int32_t max_bit_rate_ = 0;
  int32_t send_codec_type_ = kVideoCodecNone;
  uint16_t codec_width_ = 0;
  uint16_t codec_height_ = 0;
  float user_frame_rate_ = 0.0f;
  std::unique_ptr<EncoderFrameDropper> frame_dropper_;
  std::unique_ptr<VCMLossProtectionManager> loss_prot_;
  uint8_t fraction_lost_ = 0;
  int32_t max_payload_size_ = 1460;
  uint32_t target_bit_rate_ = 0;
  float incoming_frame_rate_ = 0.0f;
  int64_t incoming_frame_times_[kFrameCountHistorySize];
  bool enable_qm_ = false;
  ProtectionSink* protection_sink_ = nullptr;
  QmSettingsSink* qm_sink_ = nullptr;
  std::deque<EncodedFrameSample> encoded_frame_samples_;
  uint32_t avg_sent_bit_rate_bps_ = 0;
  uint32_t avg_sent_framerate_ = 0;
  uint32_t key_frame_count_ = 0;
  uint32_t delta_frame_count_ = 0;
  std::unique_ptr<ContentMetricsAverager> content_;
  std::unique_ptr<QmResolutionSelector> qm_selector_;
  int64_t last_qm_update_time_ms_ = 0;
  int64_t last_change_time_ms_ = 0;
  int32_t num_layers_ = 0;
};

}  // namespace webrtc
