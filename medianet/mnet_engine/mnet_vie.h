#pragma once
// MnetVic: one video channel of the media engine, carrying one direction of
// one video stream.
//
// Receive side: the packetizer's receive task hands RTP and RTCP packets to
// InsertRTPPacket / InsertRTCPPacket; the channel parses them, lets its
// RTP/RTCP module answer RTCP and pass accepted payloads back through
// OnReceivedPayloadData into the video jitter buffer, and the media layer
// polls ExtractFrame for the next frame that is due (a start-up key-frame
// wait holds playout and retransmission settings up until the first key
// frame is complete).
//
// Send side: SendFrame hands encoded frames to the module, which sends
// through the packetizer's RTP stack instance bound with SetRtpIns; on a
// sending channel RTCP rides inside the RTP stream. The channel links the
// group's send-side bandwidth controller, its bitrate calculator and the
// module, and reports bitrate changes, trials and key-frame requests to the
// packetizer through its callbacks.
//
// Lip sync: the embedded VicAvSyncModule binds the channel to a voice
// channel and adjusts both minimum playout delays once a second.
//
// Lock order: process thread, sync module (data_cs_), channel (channel_cs_),
// encrypt_cs_ / decrypt_cs_, round-trip probe, RTP/RTCP module, jitter
// buffer and timing. callback_cs_ is a leaf lock that only guards the
// callback pointers.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "kit/event.h"
#include "kit/transport.h"
#include "kit/vcm_process_timer.h"
#include "mnet_engine/mnet_engine_types.h"
#include "modules/bitrate_controller/bwe_observers.h"
#include "modules/bitrate_controller/bwe_send_controller.h"
#include "modules/bitrate_controller/send_side_bitrate_calc.h"
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator.h"
#include "modules/remote_bitrate_estimator/rtp_to_ntp.h"
#include "modules/rtp_rtcp/source/rtcp_receiver.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "modules/utility/source/module.h"
#include "modules/utility/source/process_thread.h"
#include "modules/utility/source/rtt_probe.h"
#include "modules/video_coding/main/source/encoded_frame.h"
#include "modules/video_coding/main/source/jitter_buffer.h"
#include "modules/video_coding/main/source/timing.h"
#include "video_engine/call_stats.h"
#include "video_engine/stream_synchronization.h"
#include "video_engine/vie_remb.h"
#include "video_engine/vie_sync_module.h"

namespace webrtc {

class MnetVic;

// Lip synchronisation of one video channel with one voice channel. While
// bound (voice channel id >= 0, interface and calculator present) and
// registered on the channel's process thread, it reads the audio delay and
// both streams' sender reports once a second and sets the voice channel's
// and the video channel's minimum playout delays. Unbinding sets both back
// to 0.
class VicAvSyncModule : public Module {
 public:
  static constexpr int64_t kSyncPeriodMs = 1000;

  explicit VicAvSyncModule(MnetVic* owner);
  ~VicAvSyncModule() override;
  VicAvSyncModule(const VicAvSyncModule&) = delete;
  VicAvSyncModule& operator=(const VicAvSyncModule&) = delete;

  // -1 without change for an inconsistent pair (id >= 0 without an
  // interface, or an interface with a negative id); 0 otherwise.
  int32_t ConfigureSync(int32_t voe_channel_id, VoiceSyncInterface* voe_sync_interface);
  // -1 while unbound.
  int32_t SetPlayoutDelayTarget(int32_t delay_ms);
  // Restarts the delay computation of a bound module.
  void ResetDelays();
  // The bound voice channel, -1 when unbound.
  int32_t VoiceChannel() const;
  bool Bound() const;
  // The minimum playout delays the module last set (0 while unbound or
  // before a cycle acted) and how many cycles have set delays.
  void LastTargets(int32_t* video_delay_ms, int32_t* audio_delay_ms, uint32_t* changes) const;

  int32_t TimeUntilNextProcess() override;
  int32_t Process() override;

 private:
  std::unique_ptr<CriticalSectionWrapper> data_cs_;
  MnetVic* const vie_channel_;
  int32_t voe_channel_id_ = -1;
  VoiceSyncInterface* voe_sync_interface_ = nullptr;
  std::atomic<int64_t> last_sync_time_ms_;
  std::unique_ptr<AvSyncCalculator> sync_;
  SyncMeasurements audio_measurement_;
  SyncMeasurements video_measurement_;
  int32_t target_video_delay_ms_ = 0;
  int32_t target_audio_delay_ms_ = 0;
  uint32_t target_changes_ = 0;
};

class MnetVic : public Module,
                public RtpReceiveObserver,
                public RtcpFeedbackObserver,
                public RtpData,
                public Transport,
                public RttObserver,
                public IntraFrameObserver,
                public BweObserver,
                public BweTryObserver {
 public:
  static constexpr uint32_t kMaxVideoDelayMs = 2000;
  static constexpr uint32_t kMaxVideoDelaySoftLimitMs = 150;
  static constexpr uint32_t kVideoRtxIntervalMs = 20;
  static constexpr int64_t kStatusPeriodMs = 1000;
  static constexpr int64_t kHealthPeriodMs = 900000;
  static constexpr double kTargetResidualLoss = 0.0000178;
  static constexpr uint8_t kMaxRtxWaitCount = 40;
  static constexpr int64_t kLossUpdatePeriodMs = 1000;
  static constexpr int32_t kKeyFrameWaitMinMs = 1000;
  static constexpr int32_t kKeyFrameWaitMaxMs = 2000;
  static constexpr int64_t kFecSettleMs = 4000;
  static constexpr int32_t kCryptBufferSize = 1500;

  // The group's objects are borrowed; bandwidth_observer (made by the
  // group's controller for this channel) becomes the channel's. clock null:
  // the kit's real-time clock.
  MnetVic(int32_t channel_id, int32_t engine_id, ProcessThread* process_thread,
          RemoteBitrateEstimator* remote_bitrate_estimator, VieRemb* remb, BweController* bitrate_controller,
          BweRtcpObserver* bandwidth_observer, RttReportObserver* rtt_observer,
          IntraFrameObserver* intra_frame_observer, Clock* clock = nullptr);
  ~MnetVic() override;
  MnetVic(const MnetVic&) = delete;
  MnetVic& operator=(const MnetVic&) = delete;

  int32_t ChannelId() const { return channel_id_; }
  int32_t EngineId() const { return engine_id_; }
  int32_t TraceId() const;
  ProcessThread* GetProcessThread() const { return process_thread_; }
  webrtc::Clock* GetClock() const { return clock_; }
  bool Sending() const;

  // ---- life cycle ----
  int32_t Init(bool send);
  int32_t Terminate();
  int32_t Start();
  int32_t Stop();
  // Ends a wait for a complete frame and a render wait of ExtractFrame.
  int32_t Abort();

  // ---- receive path (the packetizer's receive task) ----
  // from / from_port are not used. now_ms 0 reads the clock; rebuilt is
  // non-zero for a packet the packetizer rebuilt with its FEC; header null
  // parses the packet.
  void InsertRTPPacket(const uint8_t* data, int32_t length, const void* from, uint16_t from_port, int64_t now_ms,
                       uint32_t rebuilt, const RtpHeader* header);
  void InsertRTCPPacket(const uint8_t* data, int32_t length, const void* from, uint16_t from_port, int64_t now_ms,
                        uint32_t unused);

  // RtpData: the module hands every accepted RTP payload here. 0 when the
  // jitter buffer took it (or it answered a probe), -1 when it was refused.
  int32_t OnReceivedPayloadData(const uint8_t* payload, uint16_t payload_length, const RtpPacketInfo* info,
                                int64_t arrival_time_ms) override;

  // RtpReceiveObserver.
  int32_t CreateDecoder(int32_t id, int8_t payload_type, const char payload_name[kRtpPayloadNameSize],
                        uint32_t frequency, uint8_t channels, uint32_t rate) override;
  void PacketTimedOut(int32_t id) override;
  void FirstPacketReceived(int32_t id, int32_t kind) override;
  void AliveStateReport(int32_t id, RtpAliveState state) override;
  void RemoteSsrcChanged(int32_t id, uint32_t ssrc) override;
  void RemoteCsrcChanged(int32_t id, uint32_t csrc, bool added) override;

  // RtcpFeedbackObserver.
  void OnReceivedApp(int32_t id, uint8_t sub_type, uint32_t name, uint16_t length, const uint8_t* data) override;
  void OnReceivedVoipMetric(int32_t id, const VoipMetricRecord* metric) override;
  void OnRtcpTimeout(int32_t id) override;
  void OnReceivedSenderReport(int32_t id, uint32_t remote_ssrc, uint32_t ntp_secs, uint32_t ntp_frac,
                              uint32_t rtp_timestamp) override;
  void OnReceivedReceiverReport(int32_t id, uint32_t remote_ssrc) override;

  // ---- frame extraction (the media layer's task) ----
  // The next frame that is due, or null. The caller hands it back with
  // ReleaseFrame. With render_timing false the call waits at most
  // max_wait_ms.
  VCMEncodedFrame* ExtractFrame(uint16_t max_wait_ms, int64_t& render_time_ms, bool render_timing);
  void ReleaseFrame(VCMEncodedFrame* frame);
  bool HasCompleteKeyFrame();
  JitterBuffer* GetJitterBuffer() { return &jitter_buffer_; }
  void EnableFixTimestamp(bool enable);
  // receive_mode 1: resend requests, 2: generic NACK (receiving channel).
  int32_t EnableNack(bool enable, int32_t receive_mode);
  int32_t GetJitterEstimate(int32_t* jitter_ms);
  int32_t GetBufferStatus(int32_t* bytes, int32_t* target_delay_ms);
  // The round trip of the receiver's RTT filter in ms (0 until one is
  // known); -1 for a null pointer.
  int32_t GetRtt(uint32_t* rtt_ms);
  int32_t StatisticsRTP(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max, uint32_t* jitter,
                        uint32_t* max_jitter);

  // ---- periodic work ----
  int32_t TimeUntilNextProcess() override;
  int32_t Process() override;

  // ---- transport (the module sends through these) ----
  int SendPacket(int channel, const void* data, int len) override;
  int SendRTCPPacket(int channel, const void* data, int len) override;
  int SendRTCPPacketEx(int channel, const void* data, int len, int flag) override;
  int32_t SendRtcp(int32_t channel, const uint8_t* data, int32_t length, int32_t flag);
  // Binds the packetizer's RTP stack instance; null unbinds.
  void SetRtpIns(MnetRtpIns* transport);

  // ---- payload protection hook ----
  // The channel owns the default cipher (every byte inverted, "ab"
  // appended) until a caller-owned hook replaces it; null drops the hook
  // (both switches go off). Whichever hook is set is applied while its
  // switch is on; switching on without a hook is refused with -1.
  int32_t SetExternalEncryption(MnetCryptHook* hook);
  int32_t EnableEncryption(bool enable);
  int32_t EnableDecryption(bool enable);
  // Packets dropped because the hook refused to encrypt them.
  uint32_t DroppedEncryptCount();

  // ---- send side ----
  int32_t SendFrame(uint32_t timestamp, int64_t capture_time_ms, const uint8_t* payload, uint32_t size,
                    const uint16_t* packetizing_values, int32_t frame_type);
  int32_t SetSendCodec(const VideoCodec& codec);
  int32_t SetReceiveCodec(const VideoCodec& codec);
  void ClearHeaderExtensions();
  bool RegisterReceiveHeaderExtension(int32_t kind, uint8_t id);
  bool RegisterSendHeaderExtension(int32_t kind, uint8_t id);
  int32_t SetTransportOverhead(bool tcp, bool ipv6, uint8_t authentication_overhead, uint8_t extra_overhead);
  int32_t SetMaxTransferUnit(uint16_t mtu);
  bool StandardRtpMode();
  int32_t StorePacketsCount(int32_t* count);
  ModuleRtpRtcpImpl* GetVideoRtpRtcp();
  int32_t GetRemoteSsrc(uint32_t* ssrc);
  // Round-trip probe requests sent (each has the sender send one received
  // packet again).
  uint32_t ProbeRequestsSent() const { return rtt_probe_ ? rtt_probe_->RequestsSent() : 0; }
  uint8_t SendPayloadType();

  // ---- bandwidth estimation ----
  int32_t SetBweStatus(bool enable);
  bool BweEnabled();
  int32_t SetBweSendBitrate(uint32_t max_bitrate, uint32_t min_bitrate, uint32_t start_bitrate);
  int32_t SetBweSendBitrate(uint32_t bitrate);
  int32_t GetBweSendStatus(std::list<ReceiverBweStatus>* list);
  int32_t GetSendRcvInfo(std::list<SendReceiverInfo>* list);

  void SetKeyFrameRequestCB(MnetKeyFrameRequestCb cb, void* ctx);
  void SetBitrateChangedCB(MnetBitrateChangedCb cb, void* ctx);
  void SetBwTryCB(MnetBwTryCb cb, void* ctx);

  // IntraFrameObserver.
  void OnReceivedIntraFrameRequest(uint32_t ssrc) override;
  void OnReceivedSLI(uint32_t ssrc, uint8_t picture_id) override;
  void OnReceivedRPSI(uint32_t ssrc, uint64_t picture_id) override;
  void OnLocalSsrcChanged(uint32_t old_ssrc, uint32_t new_ssrc) override;

  // The allocation's per-remote notice: traced only.
  void OnBitrateUpdate(uint32_t remote_ssrc, uint32_t bitrate, uint8_t fraction_lost, uint32_t rtt_ms);
  // The call statistics' round-trip time (RttObserver) goes to the module.
  void OnRoundTripTime(uint32_t rtt_ms) override;
  void UpdateRtt(uint32_t rtt_ms);

  // The loss state machine's notices; no channel lock is taken.
  void OnTryIncrease(uint32_t delta, uint32_t current, uint32_t codec, uint32_t min_bitrate, uint32_t max_bitrate,
                     uint32_t start_bitrate) override;
  void OnStopTryIncrease() override;
  void OnIncreaseBitrate(uint64_t time_ms, uint32_t ssrc, uint32_t bitrate) override;
  void OnDecreaseBitrate(uint64_t time_ms, uint32_t ssrc, uint32_t bitrate) override;

  // ---- end-to-end delay and lip sync ----
  // policy 1 default, 3 fixed maximum (hard), 4 soft limit (soft); others -1.
  int32_t SetMaxE2EDelay(uint32_t policy, uint32_t soft_limit_ms, uint32_t hard_limit_ms);
  int32_t CurrentVideoDelay();
  int32_t SetVideoMinimumDelay(int32_t delay_ms);
  int32_t SetMaxVideoDelay(uint32_t delay_ms);
  int32_t BoundAudioChannel();
  // -1 while the start-up key-frame wait runs. A non-null interface puts the
  // sync module on the process thread, null takes it off.
  int32_t BindVoiceChannel(int32_t voe_channel_id, VoiceSyncInterface* voe_sync_interface);
  VicAvSyncModule* SyncModule() { return &av_sync_; }
  bool KeyFrameWaitActive();
  static void PrintVideoConstants();

 private:
  void KeyFrameWaitStep();
  void EndKeyFrameWait();
  int32_t FetchNackList(std::vector<uint16_t>* list);
  bool FrameNtpTimeMs(uint32_t rtp_timestamp, int64_t* ntp_ms);
  void StatusPass(uint32_t level);
  void Flush();
  uint8_t FractionLost();
  // Runs a cipher operation into out (kCryptBufferSize bytes of room); the
  // length to go on with, or -1 when the hook refused or wrote nothing, or
  // -2 when it claims more than the room (*used says how much).
  bool TakeReceived(bool rtcp, const uint8_t* data, int32_t length, int32_t* packet_length);
  int32_t RunHook(bool rtcp, bool encrypt, int32_t channel, const uint8_t* in, int32_t length, uint8_t* out,
                  int32_t* used);
  void NotifyBitrateChanged(uint64_t time_ms, uint32_t ssrc, uint32_t bitrate);

  const int32_t engine_id_;
  const int32_t channel_id_;
  std::unique_ptr<CriticalSectionWrapper> channel_cs_;
  ProcessThread* const process_thread_;
  Clock* const clock_;
  bool sending_ = false;
  MnetRtpIns* transport_ = nullptr;
  bool transport_bound_ = false;
  std::unique_ptr<RtpHeaderReader> rtp_header_parser_;
  std::unique_ptr<CriticalSectionWrapper> encrypt_cs_;
  std::unique_ptr<CriticalSectionWrapper> decrypt_cs_;
  bool encrypt_enabled_ = false;
  bool decrypt_enabled_ = false;
  MnetCryptHook* crypt_hook_ = nullptr;
  bool crypt_hook_external_ = false;
  std::unique_ptr<EventFactory> event_factory_;
  JitterBuffer jitter_buffer_;
  VCMProcessTimer status_timer_;
  VCMProcessTimer health_timer_;
  VCMProcessTimer nack_timer_;
  int64_t last_decode_ms_ = 0;
  std::unique_ptr<VCMTiming> timing_;
  bool first_frame_seen_ = false;
  std::unique_ptr<EventWrapper> render_event_;
  uint32_t delay_policy_ = 1;
  uint32_t soft_limit_ms_ = kMaxVideoDelayMs;
  uint32_t hard_limit_ms_ = kMaxVideoDelayMs;
  uint32_t extract_all_ = 0;
  uint32_t extract_complete_ = 0;
  uint32_t extract_incomplete_ = 0;
  uint32_t extract_empty_ = 0;
  uint32_t extract_key_ = 0;
  uint32_t extract_delta_ = 0;
  uint32_t extract_other_ = 0;
  bool keyframe_wait_active_ = true;
  bool keyframe_triggered_ = false;
  int64_t keyframe_wait_start_ms_ = 0;
  bool nack_enabled_ = false;
  double target_residual_loss_ = kTargetResidualLoss;
  int64_t last_loss_update_ms_ = 0;
  bool fec_reset_done_ = false;
  int64_t first_rebuilt_ms_ = 0;
  bool bwe_enabled_ = false;
  uint32_t bwe_max_bitrate_ = 0;
  uint32_t bwe_min_bitrate_ = 0;
  uint32_t bwe_start_bitrate_ = 0;
  uint8_t send_payload_type_ = 0;
  VideoCodec send_codec_;  // the registration SetSendCodec restores on failure
  RemoteBitrateEstimator* const remote_bitrate_estimator_;
  VieRemb* const remb_;
  BweController* const bitrate_controller_;
  std::unique_ptr<BweRtcpObserver> bandwidth_observer_;
  std::unique_ptr<SendSideBitrateCalcImpl> send_bitrate_calc_;
  std::unique_ptr<ModuleRtpRtcpImpl> rtp_rtcp_;
  std::unique_ptr<RttProbe> rtt_probe_;
  VicAvSyncModule av_sync_;
  SyncMeasurements sync_measurements_;
  std::unique_ptr<CriticalSectionWrapper> callback_cs_;
  MnetKeyFrameRequestCb keyframe_request_cb_ = nullptr;
  void* keyframe_request_ctx_ = nullptr;
  MnetBitrateChangedCb bitrate_changed_cb_ = nullptr;
  void* bitrate_changed_ctx_ = nullptr;
  MnetBwTryCb bw_try_cb_ = nullptr;
  void* bw_try_ctx_ = nullptr;
  std::unique_ptr<MnetDefaultCipher> default_cipher_;
  uint32_t dropped_encrypt_ = 0;
  // Received bytes on their way into the module (it parses writable bytes).
  std::vector<uint8_t> rx_buffer_;
  // The rebuilt mark of the packet InsertRTPPacket is handing to the module.
  bool current_rebuilt_ = false;
};

}  // namespace webrtc
