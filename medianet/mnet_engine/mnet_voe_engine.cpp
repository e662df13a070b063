/*
 * Keeps a map from channel id to MnetVoc and a table of free ids, both changed under engine_cs_,
 * and ties each new channel to a process thread picked by its id. Creation takes an id, builds the
 * channel and enters it in the map under one hold of the lock; deletion undoes the map entry and
 * the id under the lock, then destroys the channel outside it. The bandwidth calls run the channel
 * with the lock held, whereas the synchronisation calls look it up through ChannelPtr and run it
 * after the lock is released. Teardown depends on order: channels first, then threads, then the
 * lock.
 */
#include "mnet_engine/mnet_voe_engine.h"

#include <algorithm>
#include <cassert>

#include "kit/trace.h"
#include "video_engine/vie_trace_id.h"

namespace webrtc {

MnetVoe::MnetVoe(int32_t engine_id, const MnetEngineEnv& env)
    : engine_id_(engine_id),
      env_(env),
      engine_cs_(CriticalSectionWrapper::CreateCriticalSection()),
      free_channel_ids_(new uint8_t[kVoiceEngineMaxNumChannels]),
      free_channel_ids_size_(kVoiceEngineMaxNumChannels) {
  Trace::Add(kTraceMemory, kTraceVoice, TraceId(), "MnetVoe::MnetVoe(engine_id: %d)", engine_id_);
  // In this table 1 means free and 0 means in use.
  std::fill(free_channel_ids_.get(), free_channel_ids_.get() + free_channel_ids_size_, 1);
  // The smaller of the two constants keeps the loop inside process_threads_; the destructor
  // computes the same bound, so it stops exactly the threads started here.
  const int32_t count = std::min(kChannelProcessThreadCount, kMaxChannelProcessThreads);
  for (int32_t i = 0; i < count; ++i) {
    process_threads_[i] = env_.MakeThread(engine_id_, i);
    // Index and pooled flag are set before Start, so the thread already has them when it begins to
    // run.
    process_threads_[i]->SetThreadIndex(i);
    process_threads_[i]->SetPooled(true);
    process_threads_[i]->Start();
  }
}

MnetVoe::~MnetVoe() {
  Trace::Add(kTraceMemory, kTraceVoice, TraceId(), "MnetVoe Destructor, engine_id: %d", engine_id_);
  // Each pass picks the lowest id under the lock and lets go of the lock before DeleteChannel,
  // which must destroy the channel without it. Every pass removes one entry, so the loop ends.
  for (;;) {
    int32_t first = -1;
    {
      CriticalSectionScoped hold(engine_cs_.get());
      if (voc_map_.empty()) break;
      first = voc_map_.begin()->first;
    }
    DeleteChannel(first);
  }
  assert(voc_map_.empty() && "voc_map_.empty()");
  const int32_t count = std::min(kChannelProcessThreadCount, kMaxChannelProcessThreads);
  // The threads must outlive the channels, because a channel's destructor takes it off its thread.
  for (int32_t i = 0; i < count; ++i) {
    process_threads_[i]->Stop();
    DestroyProcessThread(process_threads_[i]);
    process_threads_[i] = nullptr;
  }
  free_channel_ids_.reset();
  free_channel_ids_size_ = 0;
  // The lock goes last, since the DeleteChannel calls above still needed it.
  engine_cs_.reset();
}

int32_t MnetVoe::TraceId() const { return ViETraceId(engine_id_, -1); }

ProcessThread* MnetVoe::PoolThread(int32_t index) const {
  if (index < 0 || index >= kChannelProcessThreadCount) return nullptr;
  return process_threads_[index];
}

int32_t MnetVoe::NumberOfChannels() {
  CriticalSectionScoped hold(engine_cs_.get());
  return static_cast<int32_t>(voc_map_.size());
}

int32_t MnetVoe::TakeFreeChannelId() {
  // Scanning from 0 reuses gaps: with 0, 1 and 2 in use and 1 given back, the next channel gets 1
  // and not 3.
  for (int32_t i = 0; i < free_channel_ids_size_; ++i) {
    if (free_channel_ids_[i] == 1) {
      free_channel_ids_[i] = 0;
      return i + kVoEChannelIdBase;
    }
  }
  Trace::Add(kTraceError, kTraceVoice, TraceId(), "Max number of channels reached: %d",
             static_cast<int>(voc_map_.size()));
  return -1;
}

void MnetVoe::ReturnChannelId(int32_t channel_id) {
  assert(channel_id >= kVoEChannelIdBase && channel_id < kVoEChannelIdBase + kVoiceEngineMaxNumChannels &&
         "channel_id < kVoiceEngineMaxNumChannels + kVoEChannelIdBase && channel_id >= kVoEChannelIdBase");
  // With asserts compiled out, an id outside the table is ignored instead of writing past the
  // array.
  if (channel_id < kVoEChannelIdBase || channel_id >= kVoEChannelIdBase + kVoiceEngineMaxNumChannels) return;
  free_channel_ids_[channel_id - kVoEChannelIdBase] = 1;
}

int32_t MnetVoe::CreateChannel(int32_t* channel_id) {
  if (channel_id == nullptr) return -1;
  CriticalSectionScoped hold(engine_cs_.get());
  const int32_t id = TakeFreeChannelId();
  // On failure *channel_id keeps the caller's value and the map is unchanged.
  if (id == -1) return -1;
  // The remainder spreads consecutive ids over the pool and ties an id to one slot: were the count
  // 4, ids 2 and 6 would share slot 2.
  ProcessThread* thread = process_threads_[id % kChannelProcessThreadCount];
  // The channel puts itself and its module on the thread.
  MnetVoc* channel = new MnetVoc(id, engine_id_, thread, env_.ClockOrRealTime());
  // The map holds a raw pointer that the engine owns; DeleteChannel is where it is freed.
  voc_map_[id] = channel;
  *channel_id = id;
  return 0;
}

int32_t MnetVoe::DeleteChannel(int32_t channel_id) {
  MnetVoc* channel = nullptr;
  {
    CriticalSectionScoped hold(engine_cs_.get());
    auto it = voc_map_.find(channel_id);
    if (it == voc_map_.end()) {
      Trace::Add(kTraceError, kTraceVoice, TraceId(), "%s Channel doesn't exist: %d", "DeleteChannel", channel_id);
      return -1;
    }
    channel = it->second;
    // Once the entry is gone no lookup can find the channel, and of two calls racing to delete one
    // id only the first gets the pointer; the other returns -1.
    voc_map_.erase(it);
    ReturnChannelId(channel_id);
  }
  // Outside the engine lock: the destructor takes the channel off its thread.
  delete channel;
  Trace::Add(kTraceDebugInfo, kTraceVoice, TraceId(), "%s Channel %d deleted", "DeleteChannel", channel_id);
  return 0;
}

MnetVoc* MnetVoe::ChannelPtr(int32_t channel_id) {
  // The lock covers the lookup only, so the caller must make sure that the channel is not deleted
  // while it uses the pointer.
  CriticalSectionScoped hold(engine_cs_.get());
  auto it = voc_map_.find(channel_id);
  if (it == voc_map_.end()) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "%s Channel doesn't exist: %d", "ChannelPtr", channel_id);
    return nullptr;
  }
  return it->second;
}

int32_t MnetVoe::SetBweStatus(int32_t channel_id, bool enable) {
  // Held until the channel returns, so DeleteChannel cannot remove and destroy it halfway through
  // the call. An unknown id gives -1 without a trace line, unlike ChannelPtr.
  CriticalSectionScoped hold(engine_cs_.get());
  auto it = voc_map_.find(channel_id);
  if (it == voc_map_.end()) return -1;
  return it->second->SetBweStatus(enable);
}

int32_t MnetVoe::SetBweSendBitrate(int32_t channel_id, uint32_t max_bitrate, uint32_t min_bitrate,
                                   uint32_t start_bitrate) {
  CriticalSectionScoped hold(engine_cs_.get());
  auto it = voc_map_.find(channel_id);
  if (it == voc_map_.end()) return -1;
  return it->second->SetBweSendBitrate(max_bitrate, min_bitrate, start_bitrate);
}

int32_t MnetVoe::SetBweSendBitrate(int32_t channel_id, uint32_t bitrate) {
  CriticalSectionScoped hold(engine_cs_.get());
  auto it = voc_map_.find(channel_id);
  if (it == voc_map_.end()) return -1;
  return it->second->SetBweSendBitrate(bitrate);
}

int32_t MnetVoe::GetBweSendStatus(int32_t channel_id, std::list<ReceiverBweStatus>* list) {
  CriticalSectionScoped hold(engine_cs_.get());
  auto it = voc_map_.find(channel_id);
  if (it == voc_map_.end()) return -1;
  return it->second->GetBweSendStatus(list);
}

int32_t MnetVoe::PlayoutBufferSize(int32_t* ms) {
  if (ms != nullptr) *ms = 0;
  return 0;
}

int MnetVoe::SetMinimumPlayoutDelay(int channel, int delay_ms) {
  // ChannelPtr has released engine_cs_ by the time it returns, so the channel's work below does
  // not block other engine calls.
  MnetVoc* voc = ChannelPtr(channel);
  if (voc == nullptr) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "SetMinimumPlayoutDelay() failed to locate channel");
    return -1;
  }
  return voc->SetMinimumDelay(delay_ms);
}

int MnetVoe::SetStartPlayoutDelay(int channel, int delay_ms) {
  MnetVoc* voc = ChannelPtr(channel);
  if (voc == nullptr) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "SetPlayoutDelayTarget() failed to locate channel");
    return -1;
  }
  return voc->SetPlayoutDelayTarget(delay_ms);
}

int MnetVoe::GetDelayEstimate(int channel, int* jitter_buffer_delay_ms, int* playout_buffer_delay_ms) {
  MnetVoc* voc = ChannelPtr(channel);
  if (voc == nullptr) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "GetDelayEstimate() failed to locate channel");
    return -1;
  }
  // Both outputs are optional. They start from zero and are written even if the channel reports an
  // error, but stay untouched when the channel is unknown.
  int32_t jitter = 0;
  int32_t playout = 0;
  const int32_t result = voc->GetDelayEstimate(&jitter, &playout);
  if (jitter_buffer_delay_ms != nullptr) *jitter_buffer_delay_ms = jitter;
  if (playout_buffer_delay_ms != nullptr) *playout_buffer_delay_ms = playout;
  return result;
}

int MnetVoe::GetVoiceRtpModule(int channel, ModuleRtpRtcpImpl** rtp_rtcp) {
  MnetVoc* voc = ChannelPtr(channel);
  if (voc == nullptr) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "GetRtpRtcpModule() failed to locate channel");
    return -1;
  }
  // A null rtp_rtcp is accepted: the call then only tells whether the channel exists.
  if (rtp_rtcp != nullptr) *rtp_rtcp = voc->RtpRtcpModule();
  return 0;
}

}  // namespace webrtc
