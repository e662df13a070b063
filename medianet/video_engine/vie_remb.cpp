#include "video_engine/vie_remb.h"

#include <algorithm>

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"

namespace webrtc {

namespace vie_remb {

bool Contains(const std::list<ModuleRtpRtcpImpl*>& modules, const ModuleRtpRtcpImpl* module) {
  return std::find(modules.begin(), modules.end(), module) != modules.end();
}

}  // namespace vie_remb

VieRemb::VieRemb(int32_t engine_id, int32_t channel_id, Clock* clock)
    : engine_id_(engine_id),
      channel_id_(channel_id),
      clock_(clock ? clock : Clock::GetRealTimeClock()),
      lock_(CriticalSectionWrapper::CreateCriticalSection()),
      last_remb_ms_(clock_->TimeInMilliseconds()) {}

VieRemb::~VieRemb() = default;

void VieRemb::AddReceiveChannel(ModuleRtpRtcpImpl* rtp_rtcp) {
  if (rtp_rtcp == nullptr) return;
  Trace::Add(kTraceStateInfo, kTraceVideo, -1, "VieRemb::AddReceiveChannel(%p)", static_cast<void*>(rtp_rtcp));
  CriticalSectionScoped cs(lock_.get());
  if (vie_remb::Contains(receive_modules_, rtp_rtcp)) return;
  Trace::Add(kTraceDebugInfo, kTraceVideo, -1, "AddRembChannel");
  receive_modules_.push_back(rtp_rtcp);
}

void VieRemb::RemoveReceiveChannel(ModuleRtpRtcpImpl* rtp_rtcp) {
  if (rtp_rtcp == nullptr) return;
  Trace::Add(kTraceStateInfo, kTraceVideo, -1, "VieRemb::RemoveReceiveChannel(%p)", static_cast<void*>(rtp_rtcp));
  CriticalSectionScoped cs(lock_.get());
  auto it = std::find(receive_modules_.begin(), receive_modules_.end(), rtp_rtcp);
  if (it != receive_modules_.end()) receive_modules_.erase(it);
}

void VieRemb::AddRembSender(ModuleRtpRtcpImpl* rtp_rtcp) {
  if (rtp_rtcp == nullptr) return;
  Trace::Add(kTraceStateInfo, kTraceVideo, -1, "VieRemb::AddRembSender(%p)", static_cast<void*>(rtp_rtcp));
  CriticalSectionScoped cs(lock_.get());
  if (!vie_remb::Contains(remb_senders_, rtp_rtcp)) remb_senders_.push_back(rtp_rtcp);
}

void VieRemb::RemoveRembSender(ModuleRtpRtcpImpl* rtp_rtcp) {
  if (rtp_rtcp == nullptr) return;
  Trace::Add(kTraceStateInfo, kTraceVideo, -1, "VieRemb::RemoveRembSender(%p)", static_cast<void*>(rtp_rtcp));
  CriticalSectionScoped cs(lock_.get());
  auto it = std::find(remb_senders_.begin(), remb_senders_.end(), rtp_rtcp);
  if (it != remb_senders_.end()) remb_senders_.erase(it);
}

bool VieRemb::InUse() const {
  CriticalSectionScoped cs(lock_.get());
  return !receive_modules_.empty() || !remb_senders_.empty();
}

void VieRemb::OnBitrateEstimate(const std::vector<uint32_t>& ssrcs, uint32_t bitrate) {
  const int32_t trace_id = (engine_id_ << 16) + channel_id_;
  Trace::Add(kTraceStream, kTraceVideo, trace_id, "BWE: recv remb(cb=%lu)", static_cast<unsigned long>(bitrate));

  ModuleRtpRtcpImpl* sender = nullptr;
  uint32_t estimate = 0;
  {
    CriticalSectionScoped cs(lock_.get());
    if (last_send_bitrate_ > 0) {
      // The fall since the previous estimate, applied to the last REMB. In
      // signed 64 bits: a fall after a rise would wrap in 32 and hide.
      const int64_t total = static_cast<int64_t>(last_send_bitrate_) - bitrate_ + bitrate;
      const int64_t threshold = static_cast<int64_t>(last_send_bitrate_) * kSendThresholdPercent / 100;
      if (total < threshold) last_remb_ms_ = clock_->TimeInMilliseconds() - kRembSendIntervalMs;
    }
    bitrate_ = bitrate;
    const int64_t now = clock_->TimeInMilliseconds();
    if (now - last_remb_ms_ < kRembSendIntervalMs) return;
    last_remb_ms_ = now;
    if (ssrcs.empty() || receive_modules_.empty()) return;
    sender = !remb_senders_.empty() ? remb_senders_.front() : receive_modules_.front();
    last_send_bitrate_ = std::max(bitrate_, kMinReferenceBitrate);
    estimate = bitrate_;
  }
  if (sender == nullptr) return;
  Trace::Add(kTraceStream, kTraceVideo, trace_id, "BWE: recv remb(set=%lu)", static_cast<unsigned long>(estimate));
  const size_t count = std::min(ssrcs.size(), kMaxRembSsrcs);
  sender->SetREMBData(estimate, static_cast<uint8_t>(count), ssrcs.data());
}

}  // namespace webrtc
