/*
 * Builds and tears down the bandwidth-estimation objects that the channels of one group share, and
 * forwards bitrate calls to single channels. The group passes its REMB collector to the estimator
 * wrapper as observer, subscribes the wrapper to the call statistics for round-trip times, and
 * puts the statistics, the bitrate controller and the wrapped estimator on one process thread.
 * Teardown first undoes the subscription and the registrations, then frees the objects. The
 * wrapper takes its own lock around the calls it forwards, while the group's channel set has no
 * lock and relies on its caller.
 */
#include "mnet_engine/mnet_vie_group.h"

#include <cassert>

#include "kit/remote_bitrate_estimator_factory.h"
#include "kit/trace.h"
#include "mnet_engine/mnet_vie.h"
#include "video_engine/vie_trace_id.h"

namespace webrtc {

// ---- WrappingBitrateEstimator ------------------------------------------------

WrappingBitrateEstimator::WrappingBitrateEstimator(int32_t engine_id, int32_t group_id,
                                                   ReceiveBitrateObserver* observer, Clock* clock,
                                                   ProcessThread* process_thread)
    : engine_id_(engine_id),
      group_id_(group_id),
      observer_(observer),
      clock_(clock),
      process_thread_(process_thread),
      lock_(CriticalSectionWrapper::CreateCriticalSection()) {
  SingleStreamEstimatorFactory factory;
  estimator_.reset(factory.Create(engine_id_, group_id_, observer_, clock_));
  assert(process_thread_ != nullptr && "process_thread_ != NULL");
  // Without an estimator the wrapper still works as an empty shell: the forwarding methods test
  // for null and do nothing, and LatestEstimate returns false.
  if (estimator_ == nullptr) {
    Trace::Add(kTraceError, kTraceVideo, ViETraceId(engine_id_, group_id_),
               "WrappingBitrateEstimator: no receive-side estimator could be made");
    return;
  }
  // The thread gets the inner estimator itself, so its periodic calls do not pass through this
  // wrapper and do not take lock_.
  if (process_thread_ != nullptr) process_thread_->RegisterModule(estimator_.get());
}

WrappingBitrateEstimator::~WrappingBitrateEstimator() {
  // The thread must let go of the estimator before it is freed, or its next pass would call a
  // destroyed module.
  if (estimator_ != nullptr && process_thread_ != nullptr) process_thread_->DeRegisterModule(estimator_.get());
  estimator_.reset();
  lock_.reset();
}

void WrappingBitrateEstimator::OnRoundTripTime(uint32_t rtt_ms) {
  CriticalSectionScoped hold(lock_.get());
  if (estimator_ != nullptr) estimator_->OnRoundTripTime(rtt_ms);
}

void WrappingBitrateEstimator::IncomingPacketInfo(int32_t a, int32_t b, int32_t c, int32_t d) {
  CriticalSectionScoped hold(lock_.get());
  if (estimator_ != nullptr) estimator_->IncomingPacketInfo(a, b, c, d);
}

void WrappingBitrateEstimator::IncomingPacket(int64_t arrival_time_ms, int32_t payload_size,
                                              const RtpHeader& header) {
  CriticalSectionScoped hold(lock_.get());
  if (estimator_ != nullptr) estimator_->IncomingPacket(arrival_time_ms, payload_size, header);
}

void WrappingBitrateEstimator::RemoveSsrc(uint32_t ssrc) {
  CriticalSectionScoped hold(lock_.get());
  if (estimator_ != nullptr) estimator_->RemoveSsrc(ssrc);
}

bool WrappingBitrateEstimator::LatestEstimate(std::vector<uint32_t>* ssrcs, uint32_t* bitrate_bps) {
  CriticalSectionScoped hold(lock_.get());
  // On this path neither output is written, so a caller must test the result before reading ssrcs
  // or bitrate_bps.
  if (estimator_ == nullptr) return false;
  return estimator_->LatestEstimate(ssrcs, bitrate_bps);
}

int32_t WrappingBitrateEstimator::TimeUntilNextProcess() {
  assert(false && "Not supposed to register the WrappingBitrateEstimator!");
  // Without assertions: a thread that was handed the wrapper anyway waits
  // as long as it can and never runs it.
  return INT32_MAX;
}

int32_t WrappingBitrateEstimator::Process() {
  assert(false && "Not supposed to register the WrappingBitrateEstimator!");
  return 0;
}

// ---- VigIntraFrameObserver ---------------------------------------------------

VigIntraFrameObserver::VigIntraFrameObserver() : lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

VigIntraFrameObserver::~VigIntraFrameObserver() = default;

void VigIntraFrameObserver::OnReceivedIntraFrameRequest(uint32_t /*ssrc*/) {
  CriticalSectionScoped hold(lock_.get());
  Trace::Add(kTraceDebug, kTraceVideo, 0, "OnReceivedIntraFrameRequest");
}

void VigIntraFrameObserver::OnReceivedSLI(uint32_t /*ssrc*/, uint8_t /*picture_id*/) {
  CriticalSectionScoped hold(lock_.get());
  Trace::Add(kTraceDebug, kTraceVideo, 0, "OnReceivedSLI");
}

void VigIntraFrameObserver::OnReceivedRPSI(uint32_t /*ssrc*/, uint64_t /*picture_id*/) {
  CriticalSectionScoped hold(lock_.get());
  Trace::Add(kTraceDebug, kTraceVideo, 0, "OnReceivedRPSI");
}

void VigIntraFrameObserver::OnLocalSsrcChanged(uint32_t /*old_ssrc*/, uint32_t /*new_ssrc*/) {
  CriticalSectionScoped hold(lock_.get());
  Trace::Add(kTraceDebug, kTraceVideo, 0, "OnLocalSsrcChanged");
}

// ---- MnetVig -----------------------------------------------------------------

MnetVig::MnetVig(int32_t engine_id, int32_t group_id, ProcessThread* process_thread, Clock* clock)
    : engine_id_(engine_id),
      group_id_(group_id),
      remb_(new VieRemb(engine_id, group_id, clock)),
      bitrate_controller_(BweSendController::Create(static_cast<uint32_t>(engine_id),
                                                    static_cast<uint32_t>(group_id), clock)),
      call_stats_(new CallStats(clock)),
      remote_bitrate_estimator_(new WrappingBitrateEstimator(engine_id, group_id, remb_.get(), clock,
                                                             process_thread)),
      intra_frame_observer_(new VigIntraFrameObserver()),
      process_thread_(process_thread) {
  // The initialiser list depends on the declaration order: remb_ is declared ahead of the wrapper,
  // so remb_.get() is already valid there. process_thread_ is declared last, which is why the
  // wrapper is given the constructor's parameter and not the member.
  call_stats_->RegisterObserver(remote_bitrate_estimator_.get());
  process_thread_->RegisterModule(call_stats_.get());
  process_thread_->RegisterModule(bitrate_controller_.get());
}

MnetVig::~MnetVig() {
  // The call statistics hold a plain pointer to the wrapper, so the subscription ends while both
  // objects still exist.
  call_stats_->DeregisterObserver(remote_bitrate_estimator_.get());
  process_thread_->DeRegisterModule(call_stats_.get());
  process_thread_->DeRegisterModule(bitrate_controller_.get());
  // Both conditions are checked only in builds with assertions; the owner has to remove the
  // channels first in either case.
  assert(channels_.empty() && "channels_.empty()");
  assert(!remb_->InUse() && "!remb_->InUse()");
  // Members go in reverse order of construction; the estimator wrapper takes
  // its estimator off the thread.
  intra_frame_observer_.reset();
  remote_bitrate_estimator_.reset();
  call_stats_.reset();
  bitrate_controller_.reset();
  // The collector goes last of these because the estimator was given it as its observer.
  remb_.reset();
}

void MnetVig::AddChannel(int32_t channel_id) { channels_.insert(channel_id); }

// Erasing an id that is not in the set does nothing, but the SSRC is still dropped from the
// estimator.
void MnetVig::RemoveChannel(int32_t channel_id, uint32_t ssrc) {
  channels_.erase(channel_id);
  remote_bitrate_estimator_->RemoveSsrc(ssrc);
}

bool MnetVig::HasChannel(int32_t channel_id) const { return channels_.count(channel_id) != 0; }

bool MnetVig::IsEmpty() const { return channels_.empty(); }

int32_t MnetVig::SetBweStatus(MnetVic* channel, bool enable) {
  // A null channel, such as the result of a failed lookup, gives -1 here and in the forwarding
  // methods below.
  if (channel == nullptr) return -1;
  return channel->SetBweStatus(enable);
}

int32_t MnetVig::SetBweSendBitrate(MnetVic* channel, uint32_t max_bitrate, uint32_t min_bitrate,
                                   uint32_t start_bitrate) {
  if (channel == nullptr) return -1;
  return channel->SetBweSendBitrate(max_bitrate, min_bitrate, start_bitrate);
}

int32_t MnetVig::SetBweSendBitrate(MnetVic* channel, uint32_t bitrate) {
  if (channel == nullptr) return -1;
  return channel->SetBweSendBitrate(bitrate);
}

int32_t MnetVig::GetBweSendStatus(MnetVic* channel, std::list<ReceiverBweStatus>* list) {
  if (channel == nullptr) return -1;
  return channel->GetBweSendStatus(list);
}

}  // namespace webrtc
