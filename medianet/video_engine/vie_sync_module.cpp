#include "video_engine/vie_sync_module.h"

#include <cassert>

#include "kit/trace.h"
#include "kit/trace_event.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "modules/video_coding/main/source/video_coding.h"

namespace webrtc {

namespace vie_sync_module {

const TraceEventCategory* Category() {
  static const TraceEventCategory* const category = TraceEventGetCategory("webrtc");
  return category;
}

}  // namespace vie_sync_module

AvSyncModule::AvSyncModule(VideoCodingModule* vcm, int32_t video_channel_id, Clock* clock)
    : data_cs_(CriticalSectionWrapper::CreateCriticalSection()),
      vcm_(vcm),
      video_channel_id_(video_channel_id),
      clock_(clock ? clock : Clock::GetRealTimeClock()),
      last_sync_ticks_(NowTicks()) {}

AvSyncModule::~AvSyncModule() = default;

int32_t AvSyncModule::ConfigureSync(int32_t voice_channel_id, VoiceSyncInterface* voice_sync_interface,
                                    ModuleRtpRtcpImpl* video_rtcp_module) {
  CriticalSectionScoped cs(data_cs_.get());
  voe_channel_id_ = voice_channel_id;
  voe_sync_interface_ = voice_sync_interface;
  video_rtp_rtcp_ = video_rtcp_module;
  // A fresh calculator: delays, average and base start again from 0.
  sync_ = std::make_unique<AvSyncCalculator>(voe_channel_id_, video_channel_id_);
  if (voice_sync_interface == nullptr) {
    voe_channel_id_ = -1;
    return voice_channel_id >= 0 ? -1 : 0;
  }
  return 0;
}

int32_t AvSyncModule::VoiceChannel() {
  CriticalSectionScoped cs(data_cs_.get());
  return voe_channel_id_;
}

int32_t AvSyncModule::TimeUntilNextProcess() {
  CriticalSectionScoped cs(data_cs_.get());
  return static_cast<int32_t>(kSyncIntervalMs - (NowTicks() - last_sync_ticks_) / 1000000);
}

int32_t AvSyncModule::Process() {
  CriticalSectionScoped cs(data_cs_.get());
  last_sync_ticks_ = NowTicks();

  const int32_t video_delay_ms = vcm_->TargetDelayMs();
  Trace::Add(kTraceDebugInfo, kTraceVideo, video_channel_id_, "Video delay (JB + decoder) is %d ms",
             video_delay_ms);
  if (voe_channel_id_ == -1) return 0;
  assert(video_rtp_rtcp_ && voe_sync_interface_ && "video_rtp_rtcp_ && voe_sync_interface_");
  assert(sync_.get() && "sync_.get()");
  // Bound without a video stream module: nothing to measure against.
  if (video_rtp_rtcp_ == nullptr || voe_sync_interface_ == nullptr || !sync_) return 0;

  int audio_jitter_buffer_delay_ms = 0;
  int playout_buffer_delay_ms = 0;
  if (voe_sync_interface_->GetDelayEstimate(voe_channel_id_, &audio_jitter_buffer_delay_ms,
                                            &playout_buffer_delay_ms) != 0) {
    Trace::Add(kTraceStream, kTraceVideo, video_channel_id_, "%s: VE_GetDelayEstimate error for voice_channel %d",
               "Process", voe_channel_id_);
    return 0;
  }
  const int current_audio_delay_ms = audio_jitter_buffer_delay_ms + playout_buffer_delay_ms;

  ModuleRtpRtcpImpl* voice_rtp_rtcp = nullptr;
  if (voe_sync_interface_->GetVoiceRtpModule(voe_channel_id_, &voice_rtp_rtcp) != 0) return 0;
  assert(voice_rtp_rtcp && "voice_rtp_rtcp");
  if (voice_rtp_rtcp == nullptr) return 0;

  if (SyncReadSenderReport(&video_measurement_, video_rtp_rtcp_, -1) != 0) return 0;
  if (SyncReadSenderReport(&audio_measurement_, voice_rtp_rtcp, -1) != 0) return 0;

  int32_t relative_delay_ms = 0;
  if (!sync_->ComputeRelativeDelay(audio_measurement_, video_measurement_, &relative_delay_ms)) return 0;

  const TraceEventCategory* category = vie_sync_module::Category();
  if (category->enabled()) {
    TraceEventCounter(category, "SyncCurrentVideoDelay", video_delay_ms);
    TraceEventCounter(category, "SyncCurrentAudioDelay", current_audio_delay_ms);
    TraceEventCounter(category, "SyncRelativeDelay", relative_delay_ms);
  }

  int32_t target_audio_delay_ms = 0;
  int32_t target_video_delay_ms = video_delay_ms;
  if (!sync_->ComputeDelays(relative_delay_ms, current_audio_delay_ms, &target_audio_delay_ms,
                            &target_video_delay_ms)) {
    return 0;
  }
  Trace::Add(kTraceDebugInfo, kTraceVideo, video_channel_id_, "Set delay current(a=%d v=%d rel=%d) target(a=%d v=%d)",
             current_audio_delay_ms, video_delay_ms, relative_delay_ms, target_audio_delay_ms, target_video_delay_ms);
  if (voe_sync_interface_->SetMinimumPlayoutDelay(voe_channel_id_, target_audio_delay_ms) == -1) {
    Trace::Add(kTraceDebug, kTraceVideo, video_channel_id_, "Error setting voice delay");
  }
  vcm_->SetMinimumPlayoutDelay(static_cast<uint32_t>(target_video_delay_ms));
  return 0;
}

int32_t AvSyncModule::SetBaseTargetDelay(int32_t target_delay_ms) {
  CriticalSectionScoped cs(data_cs_.get());
  if (voe_sync_interface_ == nullptr) {
    Trace::Add(kTraceDebugInfo, kTraceVideo, video_channel_id_, "voe_sync_interface_ NULL, can't set playout delay.");
    return -1;
  }
  sync_->SetBaseTargetDelay(target_delay_ms);
  voe_sync_interface_->SetStartPlayoutDelay(voe_channel_id_, target_delay_ms);
  return 0;
}

}  // namespace webrtc
