#pragma once
// The voice channel of the media engine. A channel carries one direction of
// one audio stream: a sending channel hands encoded frames (and, when
// redundant audio is on, copies of older frames) to its RTP/RTCP module; a
// receiving channel takes the packetizer's RTP and RTCP packets, lets its
// module parse them, queues the payloads in an audio packet buffer and
// hands them back, at playout pace and in playout order, as the jitter
// control decides for each playout period. Nothing is decoded here: the
// payloads pass through as they came.
//
// Locks, outermost first: channel_cs_, then encrypt_cs_ / decrypt_cs_
// (encrypt before decrypt when both are taken), then the round-trip probe's
// lock, then the module's locks. The transport operations that the module
// calls (SendPacket, SendRTCPPacket, SendRTCPPacketEx) take no channel lock:
// the module may call them with its own locks held. They take encrypt_cs_,
// which also guards the transport binding, and never call into the module
// while holding it.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <set>

#include "kit/audio_codec_table.h"
#include "kit/audio_receive_statistics.h"
#include "kit/clock.h"
#include "kit/critical_section.h"
#include "kit/decoder_database.h"
#include "kit/event.h"
#include "kit/expand.h"
#include "kit/nack.h"
#include "kit/sync_buffer.h"
#include "kit/timestamp_scaler.h"
#include "kit/transport.h"
#include "mnet_engine/mnet_engine_types.h"
#include "modules/audio_coding/neteq4/buffer_level_filter.h"
#include "modules/audio_coding/neteq4/decision_logic.h"
#include "modules/audio_coding/neteq4/delay_manager.h"
#include "modules/audio_coding/neteq4/delay_peak_detector.h"
#include "modules/audio_coding/neteq4/packet.h"
#include "modules/audio_coding/neteq4/packet_buffer.h"
#include "modules/remote_bitrate_estimator/rtp_to_ntp.h"
#include "modules/rtp_rtcp/source/rtcp_receiver.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "modules/utility/source/module.h"
#include "modules/utility/source/process_thread.h"
#include "modules/utility/source/rtt_probe.h"
#include "video_engine/vie_trace_id.h"

namespace webrtc {

// What the packetizer's receive task calls.
class RtpPacketReceiver {
 public:
  virtual ~RtpPacketReceiver() = default;
  // rebuilt: non-zero when the packetizer rebuilt the packet with its FEC.
  // now_ms 0 reads the channel's clock; header null lets the channel parse.
  virtual void InsertRTPPacket(const uint8_t* data, int32_t length, const void* from, uint16_t from_port,
                               int64_t now_ms, uint32_t rebuilt, const RtpHeader* header) = 0;
  virtual void InsertRTCPPacket(const uint8_t* data, int32_t length, const void* from, uint16_t from_port,
                                int64_t now_ms, uint32_t flag) = 0;
};

class MnetVoc : public Module,
                public RtpPacketReceiver,
                public RtpData,
                public RtpReceiveObserver,
                public RtcpFeedbackObserver,
                public Transport {
 public:
  // Packets a channel's buffer holds at most, and the room of their payloads.
  static constexpr int kMaxPackets = 640;
  static constexpr int kMaxPacketBytes = 302080;
  // Room of the cipher output on the send and receive paths.
  static constexpr int kCryptBufferBytes = 1500;
  // Redundant-audio history.
  static constexpr int kRedHistorySize = 6;
  static constexpr int kRedMaxBlocks = 2;
  static constexpr int kRedSlotBytes = 7680;
  // Lost sequence numbers remembered at most.
  static constexpr int kMaxLostSeqNums = 20;

  // clock null: the real-time clock. The channel registers its module and
  // itself on process_thread (when not null).
  MnetVoc(int32_t channel_id, int32_t engine_id, ProcessThread* process_thread, Clock* clock = nullptr);
  ~MnetVoc() override;
  MnetVoc(const MnetVoc&) = delete;
  MnetVoc& operator=(const MnetVoc&) = delete;

  // Life cycle.
  int32_t Init(bool send);
  int32_t Terminate();
  int32_t Start();
  int32_t Stop();
  int32_t Abort();
  int32_t ChannelId() const { return channel_id_; }
  bool Sending() const { return sending_; }

  // Module.
  int32_t TimeUntilNextProcess() override;
  int32_t Process() override;

  // Receive path.
  void InsertRTPPacket(const uint8_t* data, int32_t length, const void* from, uint16_t from_port, int64_t now_ms,
                       uint32_t rebuilt, const RtpHeader* header) override;
  void InsertRTCPPacket(const uint8_t* data, int32_t length, const void* from, uint16_t from_port, int64_t now_ms,
                        uint32_t flag) override;
  // RtpData: the module hands every accepted RTP payload here.
  int32_t OnReceivedPayloadData(const uint8_t* payload, uint16_t size, const RtpPacketInfo* info,
                                int64_t now_ms) override;

  // RtpReceiveObserver.
  int32_t CreateDecoder(int32_t id, int8_t payload_type, const char payload_name[kRtpPayloadNameSize],
                        uint32_t frequency, uint8_t channels, uint32_t rate) override;
  void PacketTimedOut(int32_t id) override;
  void FirstPacketReceived(int32_t id, int32_t kind) override;
  void AliveStateReport(int32_t id, RtpAliveState state) override;
  void RemoteSsrcChanged(int32_t id, uint32_t ssrc) override;
  void RemoteCsrcChanged(int32_t id, uint32_t csrc, bool added) override;
  // The reset of a remote SSRC change.
  void OnRemoteSsrcChanged(int32_t id, uint32_t ssrc);

  // RtcpFeedbackObserver: nothing for a voice channel.
  void OnReceivedApp(int32_t id, uint8_t sub_type, uint32_t name, uint16_t length, const uint8_t* data) override;
  void OnReceivedVoipMetric(int32_t id, const VoipMetricRecord* metric) override;
  void OnRtcpTimeout(int32_t id) override;
  void OnReceivedSenderReport(int32_t id, uint32_t remote_ssrc, uint32_t ntp_secs, uint32_t ntp_frac,
                              uint32_t rtp_timestamp) override;
  void OnReceivedReceiverReport(int32_t id, uint32_t remote_ssrc) override;

  // Transport: the module sends through these.
  int SendPacket(int channel, const void* data, int len) override;
  int SendRTCPPacket(int channel, const void* data, int len) override;
  int SendRTCPPacketEx(int channel, const void* data, int len, int flag) override;
  // Runs under the caller's channel lock; takes none itself.
  int32_t SendRtcp(int32_t channel, const uint8_t* data, int32_t length, int32_t flag);
  // RTP packets that were not sent because the cipher hook refused them.
  uint32_t SendDropCount() const;

  // Playout extraction.
  // Paced: one decision per playout period. 0 when packets were appended
  // (or the decision appended none on purpose: expand), -1 otherwise.
  int32_t ExtractAudioFrame(PacketList* list, int32_t* wait_budget_ms);
  int32_t GetDecision(int32_t* operation, PacketList* list);
  int32_t ExtractFrames(int32_t count, PacketList* list);
  Packet* ExtractPacket();
  int32_t PeekNextHeader(RtpHeader* out);
  int32_t BufferedPacketCount();
  int32_t BufferedTimestampSpan();
  PacketBuffer* GetPacketBuffer();
  bool RtpToNtp(uint32_t rtp_timestamp, int64_t* ntp_ms);
  void SetSampleRateAndChannels(int32_t fs_hz, int32_t channels);

  // Send path.
  int32_t SendFrame(int32_t media_kind, uint32_t rtp_timestamp, int64_t capture_ms, const uint8_t* data,
                    int32_t length, int32_t frame_type);
  int32_t SetAudioLevel(uint8_t level);
  int32_t SetRTPAudioLevelIndicationStatus(bool enable, uint8_t extension_id);
  bool RegisterReceiveHeaderExtension(int32_t type, uint8_t id);
  int32_t RegisterSendHeaderExtension(int32_t type, uint8_t id);
  void ClearHeaderExtensions();
  uint32_t StartTimestamp();
  int32_t SetStartTimestamp(uint32_t timestamp);
  uint16_t SequenceNumber();
  int32_t SetSequenceNumber(uint16_t sequence_number);
  int32_t SendTelephoneEvent(uint8_t key, uint16_t time_ms, uint8_t level);

  // Configuration.
  int32_t SetSendCodec(const VoiceCodec* codec);
  int32_t SetReceiveCodec(const VoiceCodec* codec);
  int32_t SetFECStatus(bool enable, int32_t red_payload_type);
  int32_t SetFECCount(int32_t count);
  void EnableNack(bool enable, int32_t max_packets, int32_t mode);
  int32_t SetMinimumDelay(int32_t delay_ms);
  int32_t SetFixedDelay(int32_t delay_ms);
  int32_t SetPlayoutDelayTarget(int32_t delay_ms);
  int32_t GetDelayEstimate(int32_t* jitter_buffer_delay_ms, int32_t* playout_buffer_delay_ms);

  // Send-side bandwidth bookkeeping and the reports on remote receivers.
  int32_t SetBweStatus(bool enable);
  int32_t SetBweSendBitrate(uint32_t max_bitrate, uint32_t min_bitrate, uint32_t start_bitrate);
  int32_t SetBweSendBitrate(uint32_t bitrate);
  int32_t GetBweSendStatus(std::list<ReceiverBweStatus>* list);
  int32_t GetSendRcvInfo(std::list<SendReceiverInfo>* list);
  int32_t StatisticsRTP(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max, uint32_t* jitter,
                        uint32_t* max_jitter);
  int32_t GetRtt(int32_t* rtt_ms);
  ModuleRtpRtcpImpl* RtpRtcpModule() { return rtp_rtcp_.get(); }

  // Transport of the packetizer's RTP stack; null unbinds it.
  void SetRtpIns(MnetRtpIns* transport);
  int32_t SetTransportOverhead(bool tcp, bool ipv6, uint8_t authentication_overhead, uint8_t extra_overhead);
  int32_t SetMaxTransferUnit(uint16_t mtu);

  // Payload cipher hook. The channel owns the default cipher (every byte
  // inverted, "ab" appended) until SetExternalEncryption replaces it with a
  // caller's hook; whichever hook is set is applied while its switch is on.
  // Switching on without any hook (a null one was set) is refused with -1.
  int32_t SetExternalEncryption(MnetCryptHook* hook);
  int32_t EnableEncryption(bool on);
  int32_t EnableDecryption(bool on);

  // Read-outs for the media layer and tests.
  int32_t StreamKind() const;
  int32_t LastMode() const;
  std::set<uint16_t> LostSequenceNumbers() const;
  int32_t LostSequenceNumberCount() const;
  uint32_t RttMs() const;
  const VoiceCodec& Codec() const { return codec_inst_; }
  // The jitter control as it stands, and the playout decisions since the
  // channel was made (the status line's counters restart every second).
  struct JitterFigures {
    int32_t target_level_q8 = 0;    // the delay manager's target, extra delay included (256 = one packet)
    int32_t base_target_level = 0;  // its histogram quantile, packets
    int32_t filtered_level_q8 = 0;  // the buffer level filter's value
    int32_t buffered_packets = 0;
    int32_t packet_ms = 0;          // audio per packet as the delay manager knows it; 0 before the first
    bool peak_found = false;
    uint64_t decisions = 0;  // periods that took a packet
    uint64_t normal = 0;
    uint64_t merge = 0;
    uint64_t expand = 0;
    uint64_t accelerate = 0;
    uint64_t preemptive = 0;
  };
  JitterFigures GetJitterFigures() const;

 private:
  int32_t TraceId() const { return ViETraceId(engine_id_, channel_id_); }
  bool Decrypted(bool rtcp, const uint8_t* data, int32_t* length, uint8_t (&out)[kCryptBufferBytes],
                 const uint8_t** bytes);
  void RecordSkipped(uint16_t sequence_number);
  void TakeExtracted(Packet* packet, bool trace);
  void ResetRedHistory();
  void StatusPass(int64_t now, bool health);

  const int32_t engine_id_;
  const int32_t channel_id_;
  std::unique_ptr<CriticalSectionWrapper> channel_cs_;
  ProcessThread* process_thread_;
  std::atomic<bool> sending_{false};
  VoiceCodec codec_inst_{};
  int32_t fs_mult_ = 1;
  int32_t output_ms_ = 20;
  int32_t output_size_samples_ = 0;
  int32_t decoder_frame_length_ = 0;
  MnetRtpIns* transport_ = nullptr;
  bool transport_bound_ = false;
  Clock* clock_;
  std::unique_ptr<ModuleRtpRtcpImpl> rtp_rtcp_;
  std::unique_ptr<RtpHeaderReader> rtp_header_parser_;
  std::unique_ptr<RttProbe> rtt_probe_;
  uint32_t rtt_ms_ = 40;
  int64_t last_arrival_ms_ = 0;
  uint32_t newest_received_timestamp_ = 0;
  uint16_t newest_received_seq_ = 0;
  std::unique_ptr<CriticalSectionWrapper> encrypt_cs_;
  std::unique_ptr<CriticalSectionWrapper> decrypt_cs_;
  bool encrypt_enabled_ = false;
  bool decrypt_enabled_ = false;
  std::unique_ptr<MnetDefaultCipher> default_cipher_;  // the hook until an external one replaces it
  MnetCryptHook* crypt_hook_ = nullptr;
  bool crypt_hook_external_ = false;
  uint32_t send_dropped_ = 0;
  std::unique_ptr<EventWrapper> wake_event_;
  std::unique_ptr<DecoderDatabase> decoder_database_;
  std::unique_ptr<TimestampScaler> timestamp_scaler_;
  std::unique_ptr<PacketBuffer> packet_buffer_;
  int64_t last_extract_ms_ = 0;
  uint32_t last_extracted_timestamp_ = 0;
  uint16_t last_extracted_seq_ = 0;
  int64_t recv_status_ms_ = 0;
  int64_t recv_health_ms_ = 0;
  int64_t send_status_ms_ = 0;
  int64_t send_health_ms_ = 0;
  uint32_t delay_estimate_ms_ = 0;
  AudioReceiveStatistics rtcp_stats_;
  bool first_packet_ = true;
  bool new_codec_ = false;
  std::unique_ptr<DelayPeakDetector> delay_peak_detector_;
  std::unique_ptr<DelayManager> delay_manager_;
  std::unique_ptr<BufferLevelFilter> buffer_level_filter_;
  std::unique_ptr<SyncBuffer> sync_buffer_;
  std::unique_ptr<DecisionLogic> decision_logic_;
  std::unique_ptr<Expand> expand_;
  int32_t last_mode_ = 0;
  uint32_t extract_all_ = 0;
  uint32_t extract_normal_ = 0;
  uint32_t extract_preemptive_ = 0;
  uint32_t extract_expand_ = 0;
  uint32_t extract_accelerate_ = 0;
  uint32_t extract_merge_ = 0;
  // The six counters above, summed over the status passes that cleared them.
  uint64_t extract_total_all_ = 0;
  uint64_t extract_total_normal_ = 0;
  uint64_t extract_total_preemptive_ = 0;
  uint64_t extract_total_expand_ = 0;
  uint64_t extract_total_accelerate_ = 0;
  uint64_t extract_total_merge_ = 0;
  bool nack_enabled_ = false;
  std::unique_ptr<Nack> nack_;
  int64_t last_nack_ms_ = 0;
  int32_t nack_interval_ms_ = 20;
  bool fec_reset_done_ = false;
  int64_t first_rebuilt_ms_ = 0;
  // Redundant-audio send state.
  bool red_enabled_ = false;
  VoiceCodec red_codec_{};
  uint8_t red_payload_type_ = 255;
  uint16_t red_max_blocks_ = kRedMaxBlocks;
  uint16_t red_step_ = kRedHistorySize / kRedMaxBlocks;
  uint8_t red_history_size_ = kRedHistorySize;
  uint8_t red_stored_ = 0;
  uint8_t red_write_index_ = 0;
  uint32_t red_timestamps_[kRedHistorySize] = {};
  int64_t red_capture_ms_[kRedHistorySize] = {};
  uint32_t red_lengths_[kRedHistorySize] = {};
  uint8_t red_payload_types_[kRedHistorySize] = {};
  std::unique_ptr<uint8_t[]> red_payloads_;
  RTPFragmentationHeader red_fragmentation_;
  uint8_t red_count_ = 2;
  int32_t red_packets_ = 1;
  SyncMeasurements sync_measurements_;
  bool bwe_enabled_ = false;
  uint32_t bwe_max_bitrate_ = 0;
  uint32_t bwe_min_bitrate_ = 0;
  uint32_t bwe_start_bitrate_ = 0;
  int32_t stream_kind_ = 0;
  uint8_t classified_count_ = 0;
  uint8_t marked_count_ = 0;
  int8_t max_lost_seq_num_ = kMaxLostSeqNums;
  int8_t lost_seq_num_ = 0;
  std::set<uint16_t> lost_seq_nums_;
};

}  // namespace webrtc
