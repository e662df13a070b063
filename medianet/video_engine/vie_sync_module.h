#pragma once
// AvSyncModule: lip synchronisation of one video channel and the voice
// channel bound to it. Once a second it reads both streams' newest RTP
// timestamps and sender reports, the voice engine's current audio delay and
// the video coding module's current video delay, lets an AvSyncCalculator
// choose new delay targets and applies them as the minimum playout delays
// of the voice channel and of the video coding module.

#include <cstdint>
#include <memory>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "modules/remote_bitrate_estimator/rtp_to_ntp.h"
#include "modules/utility/source/module.h"
#include "video_engine/stream_synchronization.h"

namespace webrtc {

class ModuleRtpRtcpImpl;
class VideoCodingModule;

// What the module uses of the voice engine's synchronisation interface; the
// voice engine that binds to the module supplies it.
class VoiceSyncInterface {
 public:
  // -1 on failure.
  virtual int SetMinimumPlayoutDelay(int channel, int delay_ms) = 0;
  virtual int SetStartPlayoutDelay(int channel, int delay_ms) = 0;
  // 0 when both delays were written.
  virtual int GetDelayEstimate(int channel, int* jitter_buffer_delay_ms, int* playout_buffer_delay_ms) = 0;
  // 0 when the channel's RTP/RTCP module was written.
  virtual int GetVoiceRtpModule(int channel, ModuleRtpRtcpImpl** rtp_rtcp) = 0;

 protected:
  virtual ~VoiceSyncInterface() = default;
};

class AvSyncModule : public Module {
 public:
  static constexpr int64_t kSyncIntervalMs = 1000;

  // The video channel's id is the trace id and the calculator's video
  // channel id. Times come from the clock (the kit's real-time clock when
  // null).
  AvSyncModule(VideoCodingModule* vcm, int32_t video_channel_id, Clock* clock = nullptr);
  ~AvSyncModule() override;
  AvSyncModule(const AvSyncModule&) = delete;
  AvSyncModule& operator=(const AvSyncModule&) = delete;

  // Binds the voice channel (or none: -1) and the video stream's RTP/RTCP
  // module, and starts a fresh calculator. -1 when a voice channel is named
  // without an interface to reach it (the module stays unbound).
  int32_t ConfigureSync(int32_t voice_channel_id, VoiceSyncInterface* voice_sync_interface,
                        ModuleRtpRtcpImpl* video_rtcp_module);
  int32_t VoiceChannel();

  // A base delay (ms) under both streams; -1 without a voice interface.
  int32_t SetBaseTargetDelay(int32_t target_delay_ms);

  int32_t TimeUntilNextProcess() override;
  int32_t Process() override;

 private:
  int64_t NowTicks() const { return clock_->TimeInMicroseconds() * 1000; }

  std::unique_ptr<CriticalSectionWrapper> data_cs_;
  VideoCodingModule* const vcm_;
  const int32_t video_channel_id_;
  Clock* const clock_;
  ModuleRtpRtcpImpl* video_rtp_rtcp_ = nullptr;
  int32_t voe_channel_id_ = -1;
  VoiceSyncInterface* voe_sync_interface_ = nullptr;
  int64_t last_sync_ticks_;
  std::unique_ptr<AvSyncCalculator> sync_;
  SyncMeasurements audio_measurement_;
  SyncMeasurements video_measurement_;
};

}  // namespace webrtc
