#pragma once
// VieRemb: turns a channel group's receive-side bandwidth estimate into REMB
// feedback. It keeps the receive modules (one per video channel with
// bandwidth estimation on) and the modules named to carry REMB; on a new
// estimate it decides whether a REMB is due (once a second, or at once when
// the estimate fell by more than 3 % since the last REMB) and hands the
// bitrate and the SSRCs to one module, whose RTCP sender puts the REMB into
// its next compound packet.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "modules/remote_bitrate_estimator/receive_bitrate_observer.h"

namespace webrtc {

class ModuleRtpRtcpImpl;

class VieRemb : public ReceiveBitrateObserver {
 public:
  static constexpr int64_t kRembSendIntervalMs = 1000;
  // A REMB goes out at once when the estimate falls below this share (%) of
  // the last REMB.
  static constexpr uint32_t kSendThresholdPercent = 97;
  // Floor of the reference the fall is measured against.
  static constexpr uint32_t kMinReferenceBitrate = 50;
  // A REMB carries at most this many SSRCs (its count field is 8 bits).
  static constexpr size_t kMaxRembSsrcs = 255;

  // Times come from the clock (the kit's real-time clock when null).
  VieRemb(int32_t engine_id, int32_t channel_id, Clock* clock = nullptr);
  ~VieRemb() override;
  VieRemb(const VieRemb&) = delete;
  VieRemb& operator=(const VieRemb&) = delete;

  // Null modules are ignored; a module is kept once; removing an absent one
  // changes nothing. The modules are not owned.
  void AddReceiveChannel(ModuleRtpRtcpImpl* rtp_rtcp);
  void RemoveReceiveChannel(ModuleRtpRtcpImpl* rtp_rtcp);
  void AddRembSender(ModuleRtpRtcpImpl* rtp_rtcp);
  void RemoveRembSender(ModuleRtpRtcpImpl* rtp_rtcp);
  bool InUse() const;

  void OnBitrateEstimate(const std::vector<uint32_t>& ssrcs, uint32_t bitrate) override;

 private:
  const int32_t engine_id_;
  const int32_t channel_id_;
  Clock* const clock_;
  std::unique_ptr<CriticalSectionWrapper> lock_;
  int64_t last_remb_ms_;
  uint32_t last_send_bitrate_ = 0;
  std::list<ModuleRtpRtcpImpl*> receive_modules_;
  std::list<ModuleRtpRtcpImpl*> remb_senders_;
  uint32_t bitrate_ = 0;
};

}  // namespace webrtc
