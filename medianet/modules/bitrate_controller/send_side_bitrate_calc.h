#pragma once
// The bitrate arithmetic of the loss-based send-side control: measures the
// bitrate the video channel actually sends, averages it, tracks by how much
// the encoder overshoots the bitrate it was given, and turns a decision of
// the loss-based state machine into a target bitrate (the averaged bitrate
// plus an increase step or minus a decrease step derived from the loss,
// kept between the minimum and the ceiling and corrected for overshoot).
//
// One calculator belongs to each video channel. The channel reports its
// frames and resets it, the send controller gives it the bitrate range and
// the state machine asks it for targets, and the RTP sender reads the
// averaged bitrate: three callers under three different locks of their own,
// so the calculator guards itself with a lock of its own as well (it calls
// nothing outside while holding it).
//
// State types are the ids of the state machine's states: 1 confirmed
// increase, 2 trial increase, 3 none, 4 decrease.

#include <cstdint>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "modules/rtp_rtcp/source/rtp_sender_defines.h"

namespace webrtc {

// The RTP sender reads the averaged bitrate through SendSideBitrateCalc
// (CurrentBitrate), so the calculator the channel owns can be handed to its
// RTP/RTCP module as it is.
class SendSideBitrateCalcBase : public SendSideBitrateCalc {
 public:
  explicit SendSideBitrateCalcBase(int32_t trace_id, Clock* clock = nullptr);
  ~SendSideBitrateCalcBase() override = default;
  SendSideBitrateCalcBase(const SendSideBitrateCalcBase&) = delete;
  SendSideBitrateCalcBase& operator=(const SendSideBitrateCalcBase&) = delete;

  // The RTP sender's read: the averaged sent bitrate.
  uint32_t CurrentBitrate() final { return GetCurrentBitrate(); }

  // One sent frame of bytes at time_ms.
  virtual void UpdateBitrate(uint32_t bytes, uint64_t time_ms) = 0;
  // Records the state type and returns the step that goes with it.
  virtual uint32_t CalcBitrate(int32_t state_type, uint8_t loss) = 0;
  virtual void ResetBitrate(int32_t level) = 0;
  virtual uint32_t GetTargetBitrate();

  void SetCodecBitrate(uint32_t codec_bitrate);
  // The codec bitrate becomes the start bitrate as well.
  void SetBitrateRange(uint32_t start_bitrate, uint32_t max_bitrate, uint32_t min_bitrate);

  uint32_t GetCurrentBitrate() const;
  uint32_t GetMinBitrate() const;
  uint32_t GetMaxBitrate() const;
  uint32_t GetStartBitrate() const;
  uint32_t GetCodecBitrate() const;

 protected:
  mutable CriticalSectionWrapper lock_;
  Clock* const clock_;
  uint32_t start_bitrate_ = 0;
  uint32_t min_bitrate_ = 0;
  uint32_t max_bitrate_ = 0;
  uint32_t target_bitrate_ = 0;
  uint32_t codec_bitrate_ = 0;
  uint32_t current_bitrate_ = 0;
  const int32_t trace_id_;
};

class SendSideBitrateCalcImpl : public SendSideBitrateCalcBase {
 public:
  explicit SendSideBitrateCalcImpl(int32_t trace_id, Clock* clock = nullptr);
  ~SendSideBitrateCalcImpl() override = default;

  void UpdateBitrate(uint32_t bytes, uint64_t time_ms) override;
  // Type 4: a decrease step from the loss; type 2: a new increase step;
  // type 1: the stored increase step; any other type: 0.
  uint32_t CalcBitrate(int32_t state_type, uint8_t loss) override;
  // kBweResetFull (3): the measurement and the steps start again.
  // kBweResetRestart (2): both averages run at their fast weights for the
  // next 8000 ms.
  void ResetBitrate(int32_t level) override;
  uint32_t GetTargetBitrate() override;

  virtual void CalcAvg(uint64_t now_ms);
  // 10 % of the codec bitrate, bounded to 102400..512000. A codec bitrate
  // of 0 gives the lower bound.
  virtual uint32_t CalcIncreaseBitrate();
  // current x min(255, loss x 1.12) / 255, bounded to 102400..4096000.
  virtual uint32_t CalcDecreaseBitrate(uint8_t loss);

  uint32_t MeasuredBitrate() const;
  double OvershootRatio() const;
  int32_t StateType() const;

 private:
  uint64_t average_start_ms_ = 0;
  uint64_t ratio_start_ms_ = 0;
  uint32_t bits_ = 0;
  uint64_t window_start_ms_ = 0;
  uint32_t measured_bitrate_ = 0;
  double overshoot_ratio_ = 1.0;
  int32_t state_type_ = 0;
  uint32_t increase_step_ = 0;
  uint32_t decrease_step_ = 0;
};

}  // namespace webrtc
