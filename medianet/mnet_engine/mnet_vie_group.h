#pragma once
// A video channel group (MnetVig) and the receive-side estimator wrapper it
// owns. The channels of one group share the pieces of bandwidth estimation:
// the REMB collector, the send-side bitrate controller, the call statistics
// (round-trip times) and the receive-side bitrate estimator. The group's
// periodic modules (call statistics, bitrate controller, the wrapped
// estimator) run on the process thread of its first channel.
//
// The group has no lock: the video engine uses it only under its own lock.

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <vector>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "mnet_engine/mnet_engine_types.h"
#include "modules/bitrate_controller/bwe_send_controller.h"
#include "modules/remote_bitrate_estimator/receive_bitrate_observer.h"
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator.h"
#include "modules/rtp_rtcp/source/rtcp_receiver.h"
#include "modules/utility/source/process_thread.h"
#include "video_engine/call_stats.h"
#include "video_engine/vie_remb.h"

namespace webrtc {

class MnetVic;

// Wraps one single-stream receive-side estimator (made through the kit's
// SingleStreamEstimatorFactory) and serialises every call to it: the
// channels' receive paths, the call statistics' round-trip updates and
// stream removal may come from different threads. The wrapped estimator is
// registered on the process thread in its own right; the wrapper itself
// must never be.
class WrappingBitrateEstimator : public RemoteBitrateEstimator {
 public:
  // process_thread is required.
  WrappingBitrateEstimator(int32_t engine_id, int32_t group_id, ReceiveBitrateObserver* observer, Clock* clock,
                           ProcessThread* process_thread);
  ~WrappingBitrateEstimator() override;
  WrappingBitrateEstimator(const WrappingBitrateEstimator&) = delete;
  WrappingBitrateEstimator& operator=(const WrappingBitrateEstimator&) = delete;

  void OnRoundTripTime(uint32_t rtt_ms) override;
  void IncomingPacketInfo(int32_t a, int32_t b, int32_t c, int32_t d) override;
  void IncomingPacket(int64_t arrival_time_ms, int32_t payload_size, const RtpHeader& header) override;
  void RemoveSsrc(uint32_t ssrc) override;
  bool LatestEstimate(std::vector<uint32_t>* ssrcs, uint32_t* bitrate_bps) override;

  // Not to be registered on a process thread: programming errors.
  int32_t TimeUntilNextProcess() override;
  int32_t Process() override;

  // The wrapped estimator (for inspection).
  RemoteBitrateEstimator* Wrapped() const { return estimator_.get(); }

 private:
  const int32_t engine_id_;
  const int32_t group_id_;
  ReceiveBitrateObserver* const observer_;
  Clock* const clock_;
  ProcessThread* const process_thread_;
  std::unique_ptr<CriticalSectionWrapper> lock_;
  std::unique_ptr<RemoteBitrateEstimator> estimator_;
};

// The group's intra-frame observer: it only traces what it is told.
class VigIntraFrameObserver : public IntraFrameObserver {
 public:
  VigIntraFrameObserver();
  ~VigIntraFrameObserver() override;
  void OnReceivedIntraFrameRequest(uint32_t ssrc) override;
  void OnReceivedSLI(uint32_t ssrc, uint8_t picture_id) override;
  void OnReceivedRPSI(uint32_t ssrc, uint64_t picture_id) override;
  void OnLocalSsrcChanged(uint32_t old_ssrc, uint32_t new_ssrc) override;

 private:
  std::unique_ptr<CriticalSectionWrapper> lock_;
};

class MnetVig {
 public:
  // Registers the call statistics and the bitrate controller (and, through
  // the wrapper, the receive-side estimator) on process_thread.
  MnetVig(int32_t engine_id, int32_t group_id, ProcessThread* process_thread, Clock* clock);
  // De-registers them; every channel must have left and the REMB collector
  // must be unused.
  ~MnetVig();
  MnetVig(const MnetVig&) = delete;
  MnetVig& operator=(const MnetVig&) = delete;

  void AddChannel(int32_t channel_id);
  // Also forgets the channel's remote SSRC in the receive-side estimator.
  void RemoveChannel(int32_t channel_id, uint32_t ssrc);
  bool HasChannel(int32_t channel_id) const;
  bool IsEmpty() const;
  int32_t GroupId() const { return group_id_; }
  std::set<int32_t> Channels() const { return channels_; }

  VieRemb* GetRemb() const { return remb_.get(); }
  BweSendController* GetBitrateController() const { return bitrate_controller_.get(); }
  CallStats* GetCallStats() const { return call_stats_.get(); }
  WrappingBitrateEstimator* GetRemoteBitrateEstimator() const { return remote_bitrate_estimator_.get(); }
  IntraFrameObserver* GetIntraFrameObserver() const { return intra_frame_observer_.get(); }
  ProcessThread* GetProcessThread() const { return process_thread_; }

  // Forwarded to the channel's operation of the same name.
  int32_t SetBweStatus(MnetVic* channel, bool enable);
  int32_t SetBweSendBitrate(MnetVic* channel, uint32_t max_bitrate, uint32_t min_bitrate, uint32_t start_bitrate);
  int32_t SetBweSendBitrate(MnetVic* channel, uint32_t bitrate);
  int32_t GetBweSendStatus(MnetVic* channel, std::list<ReceiverBweStatus>* list);

 private:
  const int32_t engine_id_;
  const int32_t group_id_;
  std::unique_ptr<VieRemb> remb_;
  std::unique_ptr<BweSendController> bitrate_controller_;
  std::unique_ptr<CallStats> call_stats_;
  std::unique_ptr<WrappingBitrateEstimator> remote_bitrate_estimator_;
  std::unique_ptr<VigIntraFrameObserver> intra_frame_observer_;
  std::set<int32_t> channels_;
  ProcessThread* const process_thread_;
};

}  // namespace webrtc
