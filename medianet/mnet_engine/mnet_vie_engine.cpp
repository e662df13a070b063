/*
 * Keeps an engine's tables of video channels, channel groups and channel ids, and runs the process
 * threads the channels work on. Creating a channel takes an id, picks a pool thread by that id and
 * places the channel in a new or existing group; deleting it reverses this and drops the group
 * with its last channel. Bandwidth settings go through the group that holds the channel. The
 * engine's own thread periodically collects the sending channels' receiver reports into a
 * snapshot, which callers read instead of asking the channel. One engine lock guards these tables
 * and is taken again by nested calls, so it has to be re-entrant.
 */
#include "mnet_engine/mnet_vie_engine.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "kit/trace.h"
#include "mnet_engine/mnet_voe_engine.h"
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"
#include "video_engine/vie_trace_id.h"

namespace mnet_vie_engine {

// Two CNAME fields name the same remote (both may be empty).
bool SameCname(const webrtc::ReceiverBweStatus& a, const webrtc::ReceiverBweStatus& b) {
  // The size bound stops the comparison at the end of a field that has no terminator. Two empty
  // names compare equal.
  return std::strncmp(a.cname, b.cname, sizeof(a.cname)) == 0;
}

int32_t PoolSize() { return std::min(webrtc::kChannelProcessThreadCount, webrtc::kMaxChannelProcessThreads); }

}  // namespace mnet_vie_engine

namespace webrtc {

MnetVie::MnetVie(int32_t engine_id, const MnetEngineEnv& env)
    : engine_id_(engine_id),
      env_(env),
      engine_cs_(CriticalSectionWrapper::CreateCriticalSection()),
      clock_(env.ClockOrRealTime()),
      free_channel_ids_(new uint8_t[kViEMaxNumberOfChannels]),
      free_channel_ids_size_(kViEMaxNumberOfChannels) {
  // Made here but started last, in the constructor's final lines, so that Process cannot run
  // before the id table and the pool exist.
  module_process_thread_ = env_.MakeThread(engine_id_, kEngineOwnThreadIndex);
  // Counting from construction puts the first snapshot one full period later.
  last_process_time_ms_ = clock_->TimeInMilliseconds();
  // The groups' receive-side estimators are made through the kit's factory.
  RegisterSingleStreamEstimator();
  Trace::Add(kTraceMemory, kTraceVideo, TraceId(), "MnetVie::MnetVie(engine_id: %d)", engine_id_);
  // 1 marks a free slot, 0 a taken one; the slot index is the channel id minus kViEChannelIdBase.
  std::fill(free_channel_ids_.get(), free_channel_ids_.get() + free_channel_ids_size_, 1);
  for (int32_t i = 0; i < mnet_vie_engine::PoolSize(); ++i) {
    process_threads_[i] = env_.MakeThread(engine_id_, i);
    process_threads_[i]->SetThreadIndex(i);
    process_threads_[i]->SetPooled(true);
    process_threads_[i]->Start();
  }
  module_process_thread_->Start();
  module_process_thread_->RegisterModule(this);
}

MnetVie::~MnetVie() {
  Trace::Add(kTraceMemory, kTraceVideo, TraceId(), "MnetVie Destructor, engine_id: %d", engine_id_);
  // Channels go one at a time, with the lock held only to read the next id: DeleteChannel must run
  // the channel's destructor without the engine lock. The pool threads are still running here,
  // because those destructors take modules off them.
  for (;;) {
    int32_t first = -1;
    {
      CriticalSectionScoped hold(engine_cs_.get());
      if (vic_map_.empty()) break;
      first = vic_map_.begin()->first;
    }
    DeleteChannel(first);
  }
  {
    CriticalSectionScoped hold(engine_cs_.get());
    // Each listed group holds at least one channel, so an empty channel map must mean an empty
    // group list.
    assert(vig_list_.empty() && "vig_list_.empty()");
    assert(vic_map_.empty() && "vic_map_.empty()");
  }
  for (int32_t i = 0; i < mnet_vie_engine::PoolSize(); ++i) {
    process_threads_[i]->Stop();
    DestroyProcessThread(process_threads_[i]);
    process_threads_[i] = nullptr;
  }
  // Called without the engine lock, which Process takes on this very thread.
  module_process_thread_->DeRegisterModule(this);
  module_process_thread_->Stop();
  DestroyProcessThread(module_process_thread_);
  module_process_thread_ = nullptr;
  // Every thread has stopped: nothing reads the tables any more.
  for (auto& entry : send_status_snapshot_) delete entry.second;
  send_status_snapshot_.clear();
  free_channel_ids_.reset();
  free_channel_ids_size_ = 0;
  // The lock goes last, since Process could still take it until its thread had stopped.
  engine_cs_.reset();
}

int32_t MnetVie::TraceId() const { return ViETraceId(engine_id_, -1); }

// Null for an index outside the pool. No lock is taken: the entries change only in the constructor
// and the destructor.
ProcessThread* MnetVie::PoolThread(int32_t index) const {
  if (index < 0 || index >= kChannelProcessThreadCount) return nullptr;
  return process_threads_[index];
}

int32_t MnetVie::NumberOfChannels() {
  CriticalSectionScoped hold(engine_cs_.get());
  return static_cast<int32_t>(vic_map_.size());
}

int32_t MnetVie::NumberOfGroups() {
  CriticalSectionScoped hold(engine_cs_.get());
  return static_cast<int32_t>(vig_list_.size());
}

// The pointer is good only until the group's last channel is deleted, which deletes the group as
// well.
MnetVig* MnetVie::ChannelGroup(int32_t channel_id) {
  CriticalSectionScoped hold(engine_cs_.get());
  return FindChannelGroup(channel_id);
}

// Hands out the lowest free id and marks it taken; the caller holds the engine lock. With slots 0
// and 1 taken and slot 2 free, the result is 2 + kViEChannelIdBase. A deleted channel's id can
// therefore come back with the next creation.
int32_t MnetVie::TakeFreeChannelId() {
  for (int32_t i = 0; i < free_channel_ids_size_; ++i) {
    if (free_channel_ids_[i] == 1) {
      free_channel_ids_[i] = 0;
      return i + kViEChannelIdBase;
    }
  }
  Trace::Add(kTraceError, kTraceVideo, TraceId(), "Max number of channels reached: %d",
             static_cast<int>(vic_map_.size()));
  return -1;
}

void MnetVie::ReturnChannelId(int32_t channel_id) {
  assert(channel_id < kViEMaxNumberOfChannels + kViEChannelIdBase && channel_id >= kViEChannelIdBase &&
         "channel_id < kViEMaxNumberOfChannels + kViEChannelIdBase && channel_id >= kViEChannelIdBase");
  // Where asserts are compiled out, this check keeps an out-of-range id from writing outside the
  // table.
  if (channel_id < kViEChannelIdBase || channel_id >= kViEMaxNumberOfChannels + kViEChannelIdBase) return;
  free_channel_ids_[channel_id - kViEChannelIdBase] = 1;
}

// Asks the groups themselves and not the channel map, so DeleteChannel can still find the group
// after it has erased the map entry.
MnetVig* MnetVie::FindChannelGroup(int32_t channel_id) {
  CriticalSectionScoped hold(engine_cs_.get());
  for (MnetVig* group : vig_list_) {
    if (group->HasChannel(channel_id)) return group;
  }
  return nullptr;
}

int32_t MnetVie::CreateChannel(int32_t* channel_id) { return CreateChannelIn(nullptr, channel_id); }

int32_t MnetVie::CreateChannelInGroup(int32_t* channel_id, int32_t existing_channel_id) {
  // Held across lookup and creation, so that the group found cannot be deleted in between.
  CriticalSectionScoped hold(engine_cs_.get());
  MnetVig* group = FindChannelGroup(existing_channel_id);
  if (group == nullptr) return -1;
  return CreateChannelIn(group, channel_id);
}

// Null existing_group means a new group. Both failures, a null channel_id and no free id, return
// before anything is created and leave the output unwritten.
int32_t MnetVie::CreateChannelIn(MnetVig* existing_group, int32_t* channel_id) {
  if (channel_id == nullptr) return -1;
  CriticalSectionScoped hold(engine_cs_.get());
  const int32_t id = TakeFreeChannelId();
  if (id == -1) return -1;
  // Spreads channels over the pool by id: with four threads, id 6 would run on thread 2. A channel
  // joining an existing group gets the thread of its own id, which may differ from the one its
  // group was built with.
  ProcessThread* thread = process_threads_[id % kChannelProcessThreadCount];
  MnetVig* group = existing_group;
  if (group == nullptr) group = new MnetVig(engine_id_, id, thread, clock_);
  // One bandwidth observer per channel, owned by the channel.
  BweRtcpObserver* bandwidth_observer = group->GetBitrateController()->CreateRtcpObserver();
  MnetVic* channel = new MnetVic(id, engine_id_, thread, group->GetRemoteBitrateEstimator(), group->GetRemb(),
                                 group->GetBitrateController(), bandwidth_observer,
                                 group->GetCallStats()->RttReporter(), group->GetIntraFrameObserver(), clock_);
  vic_map_[id] = channel;
  *channel_id = id;
  // The group gets its first channel before it enters the list, and the lock covers both steps, so
  // no other thread sees an empty group.
  group->AddChannel(id);
  if (existing_group == nullptr) vig_list_.push_back(group);
  // The cast selects the RttObserver base of a class with several bases; DeleteChannel deregisters
  // with the same cast, so both calls pass the same pointer.
  group->GetCallStats()->RegisterObserver(static_cast<RttObserver*>(channel));
  return 0;
}

// Works in two phases: under the lock the channel is unlinked from the map, the group and the call
// statistics, so no new lookup finds it; then the objects are destroyed without the lock. Returns
// -1 for an unknown id.
int32_t MnetVie::DeleteChannel(int32_t channel_id) {
  MnetVic* channel = nullptr;
  MnetVig* removed_group = nullptr;
  {
    CriticalSectionScoped hold(engine_cs_.get());
    auto it = vic_map_.find(channel_id);
    if (it == vic_map_.end()) {
      Trace::Add(kTraceError, kTraceVideo, TraceId(), "%s Channel doesn't exist: %d", "DeleteChannel", channel_id);
      return -1;
    }
    channel = it->second;
    vic_map_.erase(it);
    ReturnChannelId(channel_id);
    MnetVig* group = FindChannelGroup(channel_id);
    assert(group != nullptr && "group != NULL");
    if (group != nullptr) {
      group->GetCallStats()->DeregisterObserver(static_cast<RttObserver*>(channel));
      // A channel without bandwidth estimation traces its own refusal.
      group->SetBweStatus(channel, false);
      // Stays 0 if the channel does not fill it in, and the group is then told 0.
      uint32_t ssrc = 0;
      channel->GetRemoteSsrc(&ssrc);
      group->RemoveChannel(channel_id, ssrc);
      if (group->IsEmpty()) {
        vig_list_.remove(group);
        removed_group = group;
      }
    }
  }
  // Outside the engine lock: both destructors take modules off their
  // process threads.
  delete channel;
  // The group goes after the channel, which borrows the group's estimator, controller and
  // observers until its destructor has finished.
  if (removed_group != nullptr) {
    Trace::Add(kTraceDebug, kTraceVideo, TraceId(), "%s ChannelGroup deleted for channel %d", "DeleteChannel",
               channel_id);
    delete removed_group;
  }
  Trace::Add(kTraceDebug, kTraceVideo, TraceId(), "%s Channel %d deleted", "DeleteChannel", channel_id);
  return 0;
}

// The lock is released on return, so the pointer lasts only until DeleteChannel. Methods here that
// use it hold the engine lock around both the lookup and the use.
MnetVic* MnetVie::ChannelPtr(int32_t channel_id) {
  CriticalSectionScoped hold(engine_cs_.get());
  auto it = vic_map_.find(channel_id);
  if (it == vic_map_.end()) {
    Trace::Add(kTraceError, kTraceVideo, TraceId(), "%s Channel doesn't exist: %d", "ChannelPtr", channel_id);
    return nullptr;
  }
  return it->second;
}

int32_t MnetVie::SetBweStatus(int32_t channel_id, bool enable) {
  CriticalSectionScoped hold(engine_cs_.get());
  MnetVig* group = FindChannelGroup(channel_id);
  if (group == nullptr) return -1;
  // Map and groups change together under the lock, so a channel found in a group is also in the
  // map.
  return group->SetBweStatus(ChannelPtr(channel_id), enable);
}

int32_t MnetVie::SetBweSendBitrate(int32_t channel_id, uint32_t max_bitrate, uint32_t min_bitrate,
                                   uint32_t start_bitrate) {
  CriticalSectionScoped hold(engine_cs_.get());
  MnetVig* group = FindChannelGroup(channel_id);
  if (group == nullptr) return -1;
  return group->SetBweSendBitrate(ChannelPtr(channel_id), max_bitrate, min_bitrate, start_bitrate);
}

int32_t MnetVie::SetBweSendBitrate(int32_t channel_id, uint32_t bitrate) {
  CriticalSectionScoped hold(engine_cs_.get());
  MnetVig* group = FindChannelGroup(channel_id);
  if (group == nullptr) return -1;
  return group->SetBweSendBitrate(ChannelPtr(channel_id), bitrate);
}

// Answers from the last snapshot, not from the channel: a channel that has just started sending
// gives -1 until the next pass, and a deleted one keeps its entry until then.
int32_t MnetVie::GetBweSendStatus(int32_t channel_id, std::list<ReceiverBweStatus>* list, int32_t* revision) {
  CriticalSectionScoped hold(engine_cs_.get());
  auto it = send_status_snapshot_.find(channel_id);
  if (it == send_status_snapshot_.end() || list == nullptr) return -1;
  if (revision != nullptr) *revision = snapshot_revision_;
  // Appends, so entries already in the caller's list stay.
  list->insert(list->end(), it->second->begin(), it->second->end());
  return 0;
}

int32_t MnetVie::SnapshotRevision() {
  CriticalSectionScoped hold(engine_cs_.get());
  return snapshot_revision_;
}

int32_t MnetVie::SetVoiceEngine(MnetVoe* voice_engine) {
  CriticalSectionScoped hold(engine_cs_.get());
  VoiceSyncInterface* sync_interface = nullptr;
  if (voice_engine != nullptr) {
    // Fetched before anything changes: on failure the previous engine, interface and bindings stay
    // in place.
    sync_interface = voice_engine->GetSyncInterface();
    if (sync_interface == nullptr) {
      Trace::Add(kTraceError, kTraceVideo, TraceId(), "%s Can't get audio sync interface from VoiceEngine.",
                 "SetVoiceEngine");
      return -1;
    }
  }
  for (auto& entry : vic_map_) {
    if (entry.second != nullptr) entry.second->BindVoiceChannel(-1, sync_interface);
  }
  if (voe_sync_interface_ != nullptr && voice_engine_ != nullptr) voice_engine_->ReleaseSyncInterface();
  voice_engine_ = voice_engine;
  voe_sync_interface_ = sync_interface;
  return 0;
}

// Needs a voice engine set beforehand. The channel's own answer is passed on, including its -1
// while the start-up key-frame wait runs.
int32_t MnetVie::ConnectAudioChannel(int32_t video_channel_id, int32_t audio_channel_id) {
  CriticalSectionScoped hold(engine_cs_.get());
  if (voe_sync_interface_ == nullptr) {
    Trace::Add(kTraceError, kTraceVideo, ViETraceId(engine_id_, video_channel_id), "No VoE set");
    return -1;
  }
  MnetVic* channel = ChannelPtr(video_channel_id);
  if (channel == nullptr) {
    Trace::Add(kTraceError, kTraceVideo, ViETraceId(engine_id_, video_channel_id), "channel %d not exist!\n",
               video_channel_id);
    return -1;
  }
  return channel->BindVoiceChannel(audio_channel_id, voe_sync_interface_);
}

int32_t MnetVie::DisconnectAudioChannel(int32_t video_channel_id) {
  CriticalSectionScoped hold(engine_cs_.get());
  MnetVic* channel = ChannelPtr(video_channel_id);
  if (channel == nullptr) return -1;
  channel->BindVoiceChannel(-1, nullptr);
  return 0;
}

MnetVoe* MnetVie::GetVoiceEngine() {
  CriticalSectionScoped hold(engine_cs_.get());
  return voice_engine_;
}

int32_t MnetVie::TimeUntilNextProcess() {
  CriticalSectionScoped hold(engine_cs_.get());
  const int64_t left = last_process_time_ms_ + kSnapshotPeriodMs - clock_->TimeInMilliseconds();
  // An overdue pass gives 0: if the period ended 30 ms ago, left is -30.
  return left < 0 ? 0 : static_cast<int32_t>(left);
}

int32_t MnetVie::Process() {
  CriticalSectionScoped hold(engine_cs_.get());
  const int64_t now = clock_->TimeInMilliseconds();
  if (now - last_process_time_ms_ >= kSnapshotPeriodMs) {
    // Takes the current time rather than the old time plus one period, so a late pass is not
    // followed by a burst of catch-up passes.
    last_process_time_ms_ = now;
    Trace::Add(kTraceStateInfo, kTraceVideo, TraceId(), "BWE: Vie send status");
    TakeSnapshot();
  }
  return 0;
}

// Numbers receivers that share a CNAME across channels. If channel A lists x and y while B and C
// list x, all three x entries get group 1 and y stays 0, meaning no match. Each entry is compared
// only with those of later channels, never with its own list. Numbering restarts at 1 in each
// snapshot, so a number has no meaning across revisions.
void MnetVie::GroupByCname(std::map<int32_t, std::list<ReceiverBweStatus>*>* snapshot) {
  uint32_t counter = 0;
  for (auto first = snapshot->begin(); first != snapshot->end(); ++first) {
    for (ReceiverBweStatus& p : *first->second) {
      if (p.group != 0) continue;
      auto second = first;
      for (++second; second != snapshot->end(); ++second) {
        for (ReceiverBweStatus& q : *second->second) {
          if (q.group != 0 || !mnet_vie_engine::SameCname(p, q)) continue;
          // A number is used up only once a first match exists; further matches reuse it.
          if (p.group == 0) p.group = ++counter;
          q.group = p.group;
        }
      }
    }
  }
}

// Runs under the engine lock taken by Process, so readers never see a half-built snapshot or a
// revision that does not belong to it.
void MnetVie::TakeSnapshot() {
  // 1. What every sending channel's receivers report now.
  for (auto& entry : send_status_snapshot_) delete entry.second;
  // The map holds owning raw pointers, so the lists are deleted before the entries are cleared.
  send_status_snapshot_.clear();
  for (auto& entry : vic_map_) {
    MnetVic* channel = entry.second;
    if (channel == nullptr || !channel->Sending()) continue;
    ReceiverList* list = new ReceiverList();
    // A channel that cannot report is left out of the map, which GetBweSendStatus then answers
    // with -1.
    if (channel->GetBweSendStatus(list) != 0) {
      delete list;
      continue;
    }
    send_status_snapshot_[entry.first] = list;
  }
  // 2. Receivers listed on more than one channel share a group number.
  GroupByCname(&send_status_snapshot_);
  // 3. and 4.
  ++snapshot_revision_;
  Trace::Add(kTraceStateInfo, kTraceVideo, TraceId(), "Rev %lu", static_cast<unsigned long>(snapshot_revision_));
  for (auto& entry : send_status_snapshot_) {
    Trace::Add(kTraceStateInfo, kTraceVideo, TraceId(), "Vic %d", entry.first);
    int i = 0;
    for (const ReceiverBweStatus& r : *entry.second) {
      Trace::Add(kTraceStateInfo, kTraceVideo, TraceId(),
                 "R[%d] ssrc=%lu enabled=%d id=%llu group=%lu bitrate=%lu cname=%.255s", i++,
                 static_cast<unsigned long>(r.ssrc), r.enabled ? 1 : 0, static_cast<unsigned long long>(r.id),
                 static_cast<unsigned long>(r.group), static_cast<unsigned long>(r.bitrate), r.cname);
    }
  }
}

}  // namespace webrtc
