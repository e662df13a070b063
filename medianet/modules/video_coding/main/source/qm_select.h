#pragma once
// Quality-mode selection: at a low bit rate the sender trades frame size
// (3/4 x 3/4 or 1/2 x 1/2) or frame rate (2/3 or 1/2) for quality, and
// undoes the latest reduction when the rate allows it again. The inputs
// are the target rate and the rate the encoder produced, the size of each
// encoded frame and the long-term content metrics (motion and spatial
// detail). The content classification base also serves the FEC
// robustness advisor of the loss protection. Rates are kbit/s. No lock:
// the owner serialises the calls.

#include <cstdint>

#include "modules/video_coding/main/source/content_metrics_processing.h"

namespace webrtc {

enum QmLevel : int32_t { kQmLow = 0, kQmHigh = 1, kQmDefault = 2 };

// Image types by pixel count.
enum QmImageType : int32_t {
  kImage176x144 = 0,
  kImage264x216 = 1,
  kImage320x240 = 2,
  kImage352x288 = 3,
  kImage480x360 = 4,
  kImage640x480 = 5,
  kImage960x540 = 6,
  kImage1280x720 = 7,
  kImage1920x1080 = 8,
};
constexpr int32_t kQmImageTypeCount = 9;
constexpr uint32_t kQmImagePixels[kQmImageTypeCount] = {25344,  57024,  76800,  101376, 172800,
                                                        307200, 518400, 921600, 2073600};

enum QmFrameRateClass : int32_t {
  kFpsClassLow = 0,   // at most 10 fps
  kFpsClassMid1 = 1,  // at most 15 fps
  kFpsClassMid2 = 2,  // at most 25 fps
  kFpsClassHigh = 3,
};

enum QmEncoderState : int32_t { kEncoderStable = 0, kEncoderStressed = 1, kEncoderEasy = 2 };

enum QmSpatialAction : int32_t {
  kNoChangeSpatial = 0,
  kSpatialThreeQuarter = 1,  // width and height x 3/4
  kSpatialHalf = 2,          // width and height x 1/2
};
enum QmTemporalAction : int32_t {
  kNoChangeTemporal = 0,
  kTemporalTwoThirds = 1,
  kTemporalHalf = 2,
};
enum QmDirection : int32_t { kQmUp = 0, kQmDown = 1 };

constexpr float kMaxSpatialDown = 8.0f;
constexpr float kMaxTempDown = 3.0f;
constexpr float kMaxTotalDown = 9.0f;

// By image type, kbit/s.
constexpr float kQmMaxRate[kQmImageTypeCount] = {0, 50, 125, 200, 280, 400, 700, 1000, 1500};
// By frame-rate class.
constexpr float kQmFrameRateFactor[4] = {0.5f, 0.7f, 0.85f, 1.0f};
// By image class (type above 640x480: 1) x 9 + content class.
constexpr float kQmTransitionScale[18] = {0.4f, 0.5f, 0.4f, 0.6f, 0.6f, 0.6f, 0.5f, 0.5f, 0.5f,
                                          0.4f, 0.5f, 0.4f, 0.6f, 0.6f, 0.6f, 0.5f, 0.5f, 0.5f};
// By content class + 9 x rate class. Spatial codes: 1 none, 2 three
// quarters, 4 half. Temporal codes: 1 none, 2 half, 3 two thirds.
constexpr uint8_t kQmSpatialAction[27] = {1, 1, 1, 4, 1, 4, 4, 1, 2, 1, 1, 1, 2, 1,
                                          2, 2, 1, 2, 1, 1, 1, 2, 1, 2, 2, 1, 2};
constexpr uint8_t kQmTemporalAction[27] = {3, 2, 2, 1, 3, 1, 1, 2, 1, 3, 3, 3, 1, 3,
                                           1, 1, 3, 1, 1, 3, 3, 1, 3, 1, 1, 3, 1};

// Result of a selection: the new encoded size and frame rate.
struct QmScaleResult {
  uint16_t codec_width = 640;
  uint16_t codec_height = 480;
  float frame_rate = 30.0f;
  float width_factor = 1.0f;
  float height_factor = 1.0f;
  float temporal_factor = 1.0f;
  bool spatial_changed = false;
  bool temporal_changed = false;
};

struct QmAction {
  QmSpatialAction spatial = kNoChangeSpatial;
  QmTemporalAction temporal = kNoChangeTemporal;
};

struct QmLevelValue {
  float value = 0.0f;
  QmLevel level = kQmDefault;
};

// Content classification shared by the selector and the FEC advisor.
class QmContentBase {
 public:
  QmContentBase() = default;
  virtual ~QmContentBase() = default;
  virtual void Reset() = 0;

  // Motion and spatial := (0, default); content class := 0.
  void ClearContentState();
  // Borrowed; none is allowed.
  void SetContentMetrics(const ContentMetrics* metrics) { content_metrics_ = metrics; }
  void SetCodecFormat(float frame_rate, uint16_t width, uint16_t height);

  // Classifies motion and spatial detail; returns 3 x motion + spatial.
  uint8_t ClassifyContent();
  void ClassifyMotion();
  void ClassifySpatial();

  // The image type of exactly w x h pixels, else the nearest one.
  static int32_t ImageTypeOf(uint16_t width, uint16_t height);
  static int32_t NearestImageType(uint32_t pixels);
  static int32_t FrameRateClass(float frame_rate);

  QmLevelValue Motion() const { return motion_; }
  QmLevelValue Spatial() const { return spatial_; }
  uint8_t ContentClass() const { return content_class_; }
  int32_t ImageType() const { return image_type_; }
  uint16_t Width() const { return width_; }
  uint16_t Height() const { return height_; }
  float UserFrameRate() const { return user_frame_rate_; }
  bool Initialized() const { return init_; }

 protected:
  const ContentMetrics* content_metrics_ = nullptr;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  float user_frame_rate_ = 0.0f;
  uint16_t native_width_ = 0;
  uint16_t native_height_ = 0;
  float native_frame_rate_ = 0.0f;
  int32_t image_type_ = kImage640x480;
  int32_t framerate_level_ = kFpsClassHigh;
  QmLevelValue motion_;
  QmLevelValue spatial_;
  uint8_t content_class_ = 0;
  bool init_ = false;
};

constexpr int32_t kQmHistorySize = 10;
// QmResolutionSelector::Init: a frame rate, width or height of 0.
constexpr int32_t kQmInitBadArgument = -4;
// SelectResolution before a successful Init.
constexpr int32_t kQmNotInitialized = -7;

class QmResolutionSelector : public QmContentBase {
 public:
  QmResolutionSelector();
  ~QmResolutionSelector() override = default;

  // -4 for a zero frame rate, width or height (nothing changes), else 0.
  int32_t Init(float target_kbps, float user_frame_rate, uint16_t width, uint16_t height,
               int32_t layer_count);
  // Rates, averages and history cleared; the initialised flag and the
  // native format stay.
  void Reset() override;
  void ClearRateSums();
  void ClearDownsamplingState();

  // Once per channel update; the loss influences no decision.
  void OnRateUpdate(float target_kbps, float encoder_rate_kbps, float incoming_frame_rate,
                    uint8_t fraction_lost);
  void OnEncodedSize(int32_t encoded_bytes);

  // 0 (with *result pointing at the selector's own result record) or -7
  // before initialisation.
  int32_t SelectResolution(QmScaleResult** result);

  // Read-only views of the state.
  float StateDecFactorSpatial() const { return state_dec_factor_spatial_; }
  float StateDecFactorTemporal() const { return state_dec_factor_temporal_; }
  QmEncoderState EncoderState() const { return encoder_state_; }
  QmAction Action() const { return action_; }
  QmAction HistoryEntry(int32_t index) const { return history_[index]; }
  float AvgTargetRate() const { return avg_target_rate_; }
  float BufferLevelKbit() const { return buffer_level_; }
  const QmScaleResult& Result() const { return qm_; }

 private:
  void ComputeRatesForSelection();
  void ClassifyEncoderState();
  void ClearAction();
  float TransitionRateKbps(float fw, float fh, float ft, float scale) const;
  int32_t RateClassOf(float rate) const;
  bool GoingDownResolution();
  void RefineDownAction();
  bool HalvesStayEven(QmSpatialAction action) const;
  bool TryGoingUp();
  bool UpTransitionAllowed(float fw, float fh, float ft, float scale) const;
  void PickUpAction();
  void UpdateDownsamplingState(QmDirection direction);
  void ConstrainAmountOfDownSampling();
  void MergeThreeQuarterSteps();
  void UpdateCodecResolution();
  void PushDownAction();
  void PopDownAction();

  QmScaleResult qm_;
  float target_rate_ = 0.0f;
  float incoming_frame_rate_ = 0.0f;
  float per_frame_bandwidth_ = 0.0f;
  float buffer_level_ = 0.0f;
  float sum_target_rate_ = 0.0f;
  float sum_incoming_frame_rate_ = 0.0f;
  float sum_rate_mismatch_ = 0.0f;
  float sum_rate_mismatch_sign_ = 0.0f;
  uint32_t frame_count_ = 0;
  uint32_t update_count_ = 0;
  uint32_t low_buffer_count_ = 0;
  float state_dec_factor_spatial_ = 1.0f;
  float state_dec_factor_temporal_ = 1.0f;
  float avg_target_rate_ = 0.0f;
  float avg_incoming_frame_rate_ = 0.0f;
  float avg_ratio_buffer_low_ = 0.0f;
  float avg_rate_mismatch_ = 0.0f;
  float avg_rate_mismatch_sign_ = 0.0f;
  QmEncoderState encoder_state_ = kEncoderStable;
  QmAction action_;
  QmAction history_[kQmHistorySize];
  int32_t num_layers_ = 1;
};

// FEC robustness advisor: neutral (factor 1, no unequal protection).
class QmFecRobustness : public QmContentBase {
 public:
  QmFecRobustness() = default;
  ~QmFecRobustness() override = default;
  void Reset() override;

  // Always 1.0; refreshes the motion and spatial classes when content
  // metrics are present.
  float FecAdjustFactor(uint8_t code_rate_delta, float total_rate_kbps, float frame_rate,
                        int32_t rtt_ms, uint8_t packet_loss);
  // Always false.
  bool UseUep(uint8_t code_rate, float total_rate_kbps, uint8_t packet_loss, bool key_frame);

 private:
  float prev_total_rate_ = 0.0f;
  int32_t prev_rtt_ms_ = 0;
  uint8_t prev_packet_loss_ = 0;
  uint8_t prev_code_rate_delta_ = 0;
};

}  // namespace webrtc
