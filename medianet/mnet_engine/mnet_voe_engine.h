#pragma once
// MnetVoe: the voice engine. It owns every voice channel (MnetVoc), hands out
// their ids (the lowest free one first, 0 .. 299), runs them on its pool of
// process threads, forwards the packetizer's send-side bandwidth operations
// to a channel by id, and is the VoiceSyncInterface through which the video
// side reaches a voice channel for lip synchronisation.
//
// Locks: engine_cs_ guards the channel map and the id table; the bandwidth
// forwarders keep it while the channel runs (engine_cs_, then the channel's
// lock). A channel is deleted only after engine_cs_ is released, so its
// destructor may de-register from its process thread.

#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "kit/critical_section.h"
#include "mnet_engine/mnet_engine_env.h"
#include "mnet_engine/mnet_engine_types.h"
#include "mnet_engine/mnet_voe.h"
#include "modules/utility/source/process_thread.h"
#include "video_engine/vie_sync_module.h"

namespace webrtc {

class MnetVoe : public VoiceSyncInterface {
 public:
  static constexpr int32_t kVoiceEngineMaxNumChannels = 300;
  static constexpr int32_t kVoEChannelIdBase = 0;

  explicit MnetVoe(int32_t engine_id, const MnetEngineEnv& env = MnetEngineEnv());
  // Deletes the remaining channels in ascending id order, then stops the
  // process threads.
  ~MnetVoe() override;
  MnetVoe(const MnetVoe&) = delete;
  MnetVoe& operator=(const MnetVoe&) = delete;

  // 0 and the new channel's id, or -1 when all ids are in use.
  int32_t CreateChannel(int32_t* channel_id);
  // 0, or -1 when there is no such channel.
  int32_t DeleteChannel(int32_t channel_id);
  // The channel, or null. The pointer stays valid until DeleteChannel of the
  // id (the glue's reference counts keep it alive while it is used).
  MnetVoc* ChannelPtr(int32_t channel_id);
  VoiceSyncInterface* GetSyncInterface() { return this; }
  int32_t EngineId() const { return engine_id_; }
  int32_t NumberOfChannels();
  // The pool thread of index i (0 .. kChannelProcessThreadCount - 1).
  ProcessThread* PoolThread(int32_t index) const;

  // The packetizer's bandwidth operations, forwarded by channel id: the
  // channel's result, or -1 without such a channel.
  int32_t SetBweStatus(int32_t channel_id, bool enable);
  int32_t SetBweSendBitrate(int32_t channel_id, uint32_t max_bitrate, uint32_t min_bitrate, uint32_t start_bitrate);
  int32_t SetBweSendBitrate(int32_t channel_id, uint32_t bitrate);
  int32_t GetBweSendStatus(int32_t channel_id, std::list<ReceiverBweStatus>* list);

  // The rest of the synchronisation interface: giving it back does nothing,
  // and the playout buffer holds no delay of its own.
  int32_t ReleaseSyncInterface() { return 0; }
  int32_t PlayoutBufferSize(int32_t* ms);

  // VoiceSyncInterface, addressed by voice channel id; -1 (traced) for an
  // unknown channel.
  int SetMinimumPlayoutDelay(int channel, int delay_ms) override;
  // The video side's playout target for the audio (the channel's
  // SetPlayoutDelayTarget).
  int SetStartPlayoutDelay(int channel, int delay_ms) override;
  int GetDelayEstimate(int channel, int* jitter_buffer_delay_ms, int* playout_buffer_delay_ms) override;
  // Writes the channel's RTP/RTCP module; the output is untouched on failure.
  int GetVoiceRtpModule(int channel, ModuleRtpRtcpImpl** rtp_rtcp) override;

 private:
  // With engine_cs_ held: the lowest free id, marked in use, or -1.
  int32_t TakeFreeChannelId();
  void ReturnChannelId(int32_t channel_id);
  int32_t TraceId() const;

  ProcessThread* process_threads_[kMaxChannelProcessThreads] = {};
  const int32_t engine_id_;
  const MnetEngineEnv env_;
  std::unique_ptr<CriticalSectionWrapper> engine_cs_;
  std::map<int32_t, MnetVoc*> voc_map_;
  std::unique_ptr<uint8_t[]> free_channel_ids_;
  int32_t free_channel_ids_size_ = 0;
};

}  // namespace webrtc
