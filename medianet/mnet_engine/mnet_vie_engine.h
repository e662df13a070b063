#pragma once
// MnetVie: the video engine. It owns every video channel (MnetVic), hands
// out their ids (the lowest free one first, 0 .. 299) and keeps each channel
// in a channel group (MnetVig) that shares REMB, the send-side bitrate
// controller, the call statistics and the receive-side estimator. A channel
// made by CreateChannel starts a group of its own; CreateChannelInGroup
// joins the group of an existing channel.
//
// The engine is also a module on a process thread of its own: every 5000 ms
// it takes a snapshot of what the remote receivers of each sending channel
// report, numbers the receivers that several channels share by their CNAME,
// writes the snapshot to the engine trace and serves it to the packetizer
// (GetBweSendStatus). It binds video channels to voice channels for lip
// synchronisation through the voice engine's VoiceSyncInterface.
//
// Locks, outermost first: the engine thread's lock (its pass runs Process),
// engine_cs_ (recursive), a pool thread's lock, a sync module's lock, a
// channel's lock. Channels and groups are deleted after engine_cs_ is
// released, since their destructors take modules off the process threads.

#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "mnet_engine/mnet_engine_env.h"
#include "mnet_engine/mnet_engine_types.h"
#include "mnet_engine/mnet_vie.h"
#include "mnet_engine/mnet_vie_group.h"
#include "modules/utility/source/module.h"
#include "modules/utility/source/process_thread.h"
#include "video_engine/vie_sync_module.h"

namespace webrtc {

class MnetVoe;

class MnetVie : public Module {
 public:
  static constexpr int32_t kViEChannelIdBase = 0;
  static constexpr int32_t kViEMaxNumberOfChannels = 300;
  static constexpr int64_t kSnapshotPeriodMs = 5000;

  // Starts the pool threads and the engine's own thread, and registers the
  // engine on the latter.
  explicit MnetVie(int32_t engine_id, const MnetEngineEnv& env = MnetEngineEnv());
  ~MnetVie() override;
  MnetVie(const MnetVie&) = delete;
  MnetVie& operator=(const MnetVie&) = delete;

  // 0 and the id of a new channel in a new group, or -1 when all ids are in
  // use.
  int32_t CreateChannel(int32_t* channel_id);
  // The same, in the group of existing_channel_id: -1 when that channel is
  // in no group.
  int32_t CreateChannelInGroup(int32_t* channel_id, int32_t existing_channel_id);
  // 0, or -1 when there is no such channel. The last channel of a group
  // takes the group with it.
  int32_t DeleteChannel(int32_t channel_id);
  // The channel, or null; valid until DeleteChannel of the id.
  MnetVic* ChannelPtr(int32_t channel_id);
  int32_t EngineId() const { return engine_id_; }
  int32_t NumberOfChannels();
  int32_t NumberOfGroups();
  // The group of a channel, or null (valid while the channel lives).
  MnetVig* ChannelGroup(int32_t channel_id);
  ProcessThread* PoolThread(int32_t index) const;
  ProcessThread* EngineThread() const { return module_process_thread_; }

  // Bandwidth operations by channel id, forwarded through the channel's
  // group: the channel's result, or -1 for an id in no group.
  int32_t SetBweStatus(int32_t channel_id, bool enable);
  int32_t SetBweSendBitrate(int32_t channel_id, uint32_t max_bitrate, uint32_t min_bitrate, uint32_t start_bitrate);
  int32_t SetBweSendBitrate(int32_t channel_id, uint32_t bitrate);
  // The channel's part of the last snapshot, appended to list, and the
  // snapshot's revision: 0, or -1 (nothing written) when the snapshot has no
  // entry for the channel.
  int32_t GetBweSendStatus(int32_t channel_id, std::list<ReceiverBweStatus>* list, int32_t* revision);
  int32_t SnapshotRevision();

  // Lip synchronisation binding.
  int32_t SetVoiceEngine(MnetVoe* voice_engine);
  int32_t ConnectAudioChannel(int32_t video_channel_id, int32_t audio_channel_id);
  int32_t DisconnectAudioChannel(int32_t video_channel_id);
  MnetVoe* GetVoiceEngine();

  // Numbers the receivers that appear on more than one channel of a
  // snapshot by their CNAME (two empty CNAMEs are equal): group 1, 2, ... in
  // the order the first member is met, channels in ascending id order.
  // Receivers of one channel are never compared with each other; a receiver
  // found on one channel only keeps group 0, as does one already numbered.
  static void GroupByCname(std::map<int32_t, std::list<ReceiverBweStatus>*>* snapshot);

  // Module: the snapshot every kSnapshotPeriodMs.
  int32_t TimeUntilNextProcess() override;
  int32_t Process() override;

 private:
  using ReceiverList = std::list<ReceiverBweStatus>;

  int32_t CreateChannelIn(MnetVig* existing_group, int32_t* channel_id);
  // With engine_cs_ held.
  int32_t TakeFreeChannelId();
  void ReturnChannelId(int32_t channel_id);
  MnetVig* FindChannelGroup(int32_t channel_id);
  void TakeSnapshot();
  int32_t TraceId() const;

  ProcessThread* process_threads_[kMaxChannelProcessThreads] = {};
  ProcessThread* module_process_thread_ = nullptr;
  const int32_t engine_id_;
  const MnetEngineEnv env_;
  std::unique_ptr<CriticalSectionWrapper> engine_cs_;
  Clock* const clock_;
  std::map<int32_t, MnetVic*> vic_map_;
  std::unique_ptr<uint8_t[]> free_channel_ids_;
  int32_t free_channel_ids_size_ = 0;
  VoiceSyncInterface* voe_sync_interface_ = nullptr;
  MnetVoe* voice_engine_ = nullptr;
  std::list<MnetVig*> vig_list_;
  int64_t last_process_time_ms_ = 0;
  std::map<int32_t, ReceiverList*> send_status_snapshot_;
  int32_t snapshot_revision_ = 0;
};

}  // namespace webrtc
