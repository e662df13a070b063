#include "modules/utility/source/rtt_probe.h"

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

RttProbe::RttProbe(Clock* clock, ModuleRtpRtcpImpl* module, int32_t engine_id, int32_t channel_id)
    : clock_(clock),
      module_(module),
      engine_id_(engine_id),
      channel_id_(channel_id),
      trace_id_((engine_id << 16) + channel_id),
      lock_(CriticalSectionWrapper::CreateCriticalSection()),
      last_ack_time_(static_cast<uint64_t>(clock->TimeInMilliseconds())) {}

RttProbe::~RttProbe() { delete lock_; }

void RttProbe::ClearRequests() {
  // The records go back to the pool with their entries, so that none is
  // lost to a cleared table.
  for (auto& entry : requests_) entry.second->free = true;
  requests_.clear();
}

bool RttProbe::SendProbe(uint64_t now) {
  if (now == 0) now = static_cast<uint64_t>(clock_->TimeInMilliseconds());
  CriticalSectionScoped hold(lock_);
  if (last_probe_time_ == 0) {
    ClearRequests();
  } else if (now - last_probe_time_ < interval_) {
    return false;
  }
  if (last_probed_ == candidate_) {
    Trace::Add(kTraceDebug, kTraceUtility, trace_id_, "Probe: no sample");
    return false;
  }
  for (auto it = requests_.begin(); it != requests_.end();) {
    ProbeSample* sample = it->second;
    if (now - sample->sendTime > kSampleTimeoutMs) {
      Trace::Add(kTraceDebug, kTraceUtility, trace_id_, "Probe: timeout sample time=%llu sn=%u",
                 static_cast<unsigned long long>(sample->sendTime), static_cast<unsigned>(it->first));
      sample->free = true;
      it = requests_.erase(it);
    } else {
      Trace::Add(kTraceDebug, kTraceUtility, trace_id_, "Probe: unfinished sample time=%llu sn=%u",
                 static_cast<unsigned long long>(sample->sendTime), static_cast<unsigned>(it->first));
      ++it;
    }
  }
  sleeping_ = now - last_ack_time_ >= kSleepAfterMs;
  if (sleeping_) {
    if (now - last_ack_time_ <= kWakeAfterMs) {
      Trace::Add(kTraceDebug, kTraceUtility, trace_id_, "Probe: stop probe now=%llu ms=%llu",
                 static_cast<unsigned long long>(now), static_cast<unsigned long long>(last_ack_time_));
      return false;
    }
    sleeping_ = false;
    last_ack_time_ = now;
    Trace::Add(kTraceDebug, kTraceUtility, trace_id_, "Probe: finish sleep start probe");
  }
  last_probe_time_ = now;
  ProbeSample* sample = nullptr;
  for (ProbeSample& s : samples_) {
    if (s.free) {
      sample = &s;
      break;
    }
  }
  if (sample == nullptr) {
    Trace::Add(kTraceDebug, kTraceUtility, trace_id_, "Probe: no memory sample time=%llu sn=%u",
               static_cast<unsigned long long>(now), static_cast<unsigned>(last_probed_));
    return false;
  }
  sample->sendTime = now;
  sample->free = false;
  // At most one request per number: an older one for the same number gives
  // its record back.
  auto [it, inserted] = requests_.emplace(candidate_, sample);
  if (!inserted) {
    it->second->free = true;
    it->second = sample;
  }
  Trace::Add(kTraceDebug, kTraceUtility, trace_id_, "Probe: send sample time=%llu sn=%u",
             static_cast<unsigned long long>(now), static_cast<unsigned>(candidate_));
  const uint16_t list[1] = {candidate_};
  module_->SendNACK(list, 1, 0);
  requests_sent_.fetch_add(1, std::memory_order_relaxed);
  last_probed_ = candidate_;
  return true;
}

bool RttProbe::OnReceivedSequence(uint16_t sequence_number) {
  if (first_received_) {
    highest_received_ = sequence_number;
    first_received_ = false;
  } else if (IsNewerSequenceNumber(sequence_number, highest_received_)) {
    highest_received_ = sequence_number;
  } else {
    return false;
  }
  if (sequence_number % 10 != 0) return false;
  CriticalSectionScoped hold(lock_);
  if (first_candidate_) {
    candidate_ = sequence_number;
    first_candidate_ = false;
  }
  if (sequence_number < candidate_ && candidate_ - sequence_number > 32768) ResetLocked();
  if (IsNewerSequenceNumber(sequence_number, candidate_)) candidate_ = sequence_number;
  return true;
}

int32_t RttProbe::OnReceivedAck(uint16_t sequence_number, uint64_t arrival_time) {
  if (sequence_number % 10 != 0) return 0;
  CriticalSectionScoped hold(lock_);
  if (last_probe_time_ == 0) return 0;
  const auto it = requests_.find(sequence_number);
  if (it == requests_.end()) return 0;
  last_ack_time_ = arrival_time;
  if (sleeping_) {
    Trace::Add(kTraceDebug, kTraceUtility, trace_id_, "Probe: stop probe by receive ack");
    sleeping_ = false;
  }
  ProbeSample* sample = it->second;
  if (arrival_time < sample->sendTime) {
    Trace::Add(kTraceDebug, kTraceUtility, trace_id_, "Probe: drop ack sample sn=%u probe=%llu ack=%llu",
               static_cast<unsigned>(sequence_number), static_cast<unsigned long long>(sample->sendTime),
               static_cast<unsigned long long>(arrival_time));
    sample->free = true;
    requests_.erase(it);
    return 0;
  }
  int32_t rtt = static_cast<int32_t>(arrival_time - sample->sendTime);
  if (rtt == 0) rtt = 1;
  Trace::Add(kTraceDebug, kTraceUtility, trace_id_, "Probe: receive sample sn=%u rtt=%u ",
             static_cast<unsigned>(sequence_number), static_cast<unsigned>(rtt));
  sample->free = true;
  requests_.erase(it);
  return rtt;
}

bool RttProbe::Reset() {
  CriticalSectionScoped hold(lock_);
  ResetLocked();
  return true;
}

void RttProbe::ResetLocked() {
  last_probe_time_ = 0;
  interval_ = kIntervalMs;
  requests_.clear();
  candidate_ = 0;
  last_probed_ = 0;
  first_candidate_ = true;
  for (ProbeSample& s : samples_) s.free = true;
}

}  // namespace webrtc
