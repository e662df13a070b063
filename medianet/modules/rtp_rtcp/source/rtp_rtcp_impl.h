#pragma once
// ModuleRtpRtcpImpl: the RTP/RTCP module of one stream of a voice or video
// channel. It owns and wires the payload registry, the RTP sender, the RTP
// receiver with its audio or video strategy and the RTCP sender; its
// periodic pass (every 500 ms) ticks the bitrate meters, watches packet
// time-outs, takes the TMMBR target from the remote bitrate estimator and
// sends the regular RTCP report. It hands outgoing media to the RTP
// sender, sends NACK requests (RSQ or generic NACK), asks for key
// frames, splits a target bitrate over simulcast children and carries the
// system's own forms (RSQ, RTCP inside RTP, the packet checksum) while its
// standard mode is off.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <set>

#include "kit/audio_codec_table.h"
#include "kit/clock.h"
#include "kit/critical_section.h"
#include "kit/paced_sender.h"
#include "kit/transport.h"
#include "modules/rtp_rtcp/source/rtcp_receiver.h"
#include "modules/rtp_rtcp/source/rtcp_sender.h"
#include "modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "modules/rtp_rtcp/source/rtp_receiver.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/rtp_rtcp/source/rtp_sender.h"
#include "modules/rtp_rtcp/source/rtp_sender_defines.h"
#include "modules/utility/source/module.h"

namespace webrtc {

class RTPReceiverAudio;
class RemoteBitrateEstimator;

// One simulcast stream of a send codec.
struct SimulcastStream {
  uint32_t maxBitrate = 0;  // kbps
};

// The send or receive description of a video codec as the module reads it.
struct VideoCodec {
  int32_t codecType = 7;  // 7: unknown
  char plName[kRtpPayloadNameSize] = {};
  uint8_t plType = 0;
  uint32_t maxBitrate = 0;  // kbps
  uint8_t numberOfSimulcastStreams = 0;
  SimulcastStream simulcastStream[4];
};

// The video part of one outgoing frame.
struct RtpVideoSendHeader {
  RtpVideoCodecHeader codecHeader;
  uint8_t simulcastIdx = 0;
};

class RtpRtcp : public Module {
 public:
  struct Config {
    int32_t id = -1;
    bool audio = false;
    Clock* clock = nullptr;
    RtpRtcp* default_module = nullptr;
    RtpData* incoming_data = nullptr;                // null: a shared do-nothing sink
    RtpReceiveObserver* incoming_messages = nullptr;  // null: a shared do-nothing sink
    Transport* outgoing_transport = nullptr;
    RtcpFeedbackObserver* rtcp_feedback = nullptr;
    IntraFrameObserver* intra_frame_callback = nullptr;
    BandwidthObserver* bandwidth_callback = nullptr;
    RttReportObserver* rtt_observer = nullptr;
    AudioEventObserver* audio_messages = nullptr;  // null: a shared do-nothing sink
    // Polled in the periodic pass for the TMMBR target while TMMBR is on.
    RemoteBitrateEstimator* remote_bitrate_estimator = nullptr;
    PacedSender* paced_sender = nullptr;
  };

  // A new module owned by the caller; without a clock the kit's real-time
  // clock is used.
  static RtpRtcp* CreateModule(const Config& configuration);
  virtual ~RtpRtcp() = default;

  virtual void RegisterChildModule(RtpRtcp* module) = 0;
  virtual void DeRegisterChildModule(RtpRtcp* module) = 0;
};

class ModuleRtpRtcpImpl : public RtpRtcp,
                          public RtpReceiverOwner,
                          public RtcpSenderOwner,
                          public RtcpReceiverOwner {
 public:
  explicit ModuleRtpRtcpImpl(const Config& configuration);
  ~ModuleRtpRtcpImpl() override;
  ModuleRtpRtcpImpl(const ModuleRtpRtcpImpl&) = delete;
  ModuleRtpRtcpImpl& operator=(const ModuleRtpRtcpImpl&) = delete;

  // ---- periodic work ----
  int32_t TimeUntilNextProcess() override;
  int32_t Process() override;
  int32_t SetPeriodicDeadOrAliveStatus(bool enable, uint8_t sample_time_seconds);
  int32_t PeriodicDeadOrAliveStatus(bool& enable, uint8_t& sample_time_seconds);

  void RegisterChildModule(RtpRtcp* module) override;
  void DeRegisterChildModule(RtpRtcp* module) override;

  // ---- receive side ----
  int32_t SetPacketTimeout(uint32_t rtp_timeout_ms, uint32_t rtcp_timeout_ms);
  int32_t RegisterReceivePayload(const VoiceCodec& voice_codec);
  int32_t RegisterReceivePayload(const VideoCodec& video_codec);
  int32_t ReceivePayloadType(const VoiceCodec& voice_codec, int8_t* pl_type);
  int32_t ReceivePayloadType(const VideoCodec& video_codec, int8_t* pl_type);
  int32_t DeRegisterReceivePayload(int8_t payload_type);
  uint32_t RemoteTimestamp() const;
  int64_t LocalTimeOfRemoteTimeStamp() const;
  uint32_t ReceivedPayloadInfo() const;
  int32_t EstimatedRemoteTimeStamp(uint32_t& timestamp) const;
  uint32_t RemoteSSRC() const;
  int32_t RemoteCSRCs(uint32_t arr_of_csrc[kRtpCsrcSize]) const;
  int32_t SSRCFilter(uint32_t& allowed_ssrc) const;
  int32_t SetSSRCFilter(bool enable, uint32_t allowed_ssrc);
  int32_t SetRtxReceiveStatus(bool enable, uint32_t ssrc);
  void SetRtxReceivePayloadType(int32_t payload_type);
  int32_t RtxReceiveStatus(bool* enable, uint32_t* ssrc, int32_t* payload_type) const;
  // The bytes stay writable while they are parsed (resend requests are
  // converted in place). 0 for a short or non-version-2 packet, -1 when no
  // valid RTCP packet starts it.
  int32_t IncomingRtcpPacket(uint8_t* incoming_packet, uint16_t packet_length, int64_t arrival_time_ms = 0);
  int32_t IncomingRtpPacket(uint8_t* incoming_packet, uint16_t packet_length, RtpHeader* parsed_rtp_header,
                            int64_t arrival_time_ms, int32_t receive_flags);

  // ---- send side ----
  int32_t SetMaxTransferUnit(uint16_t mtu);
  int32_t SetTransportOverhead(bool tcp, bool ipv6, uint8_t authentication_overhead, uint8_t extra_overhead);
  uint16_t MaxPayloadLength() const;
  uint16_t MaxDataPayloadLength() const;
  uint16_t PacketOverhead() const { return packet_overhead_; }
  int32_t RegisterSendPayload(const VoiceCodec& voice_codec);
  int32_t RegisterSendPayload(const VideoCodec& video_codec);
  int32_t DeRegisterSendPayload(int8_t payload_type);
  int32_t RegisterSendRtpHeaderExtension(RtpExtensionType type, uint8_t id);
  int32_t DeregisterSendRtpHeaderExtension(RtpExtensionType type);
  void ClearSendRtpHeaderExtensions();
  void SetStandardRtpMode(bool standard);
  bool StandardRtpMode() const { return standard_mode_; }
  uint32_t StartTimestamp() const;
  int32_t SetStartTimestamp(uint32_t timestamp);
  uint16_t SequenceNumber() const;
  int32_t SetSequenceNumber(uint16_t seq);
  uint32_t SSRC() const;
  int32_t SetSSRC(uint32_t ssrc);
  int32_t CSRCs(uint32_t arr_of_csrc[kRtpCsrcSize]) const;
  int32_t SetCSRCs(const uint32_t arr_of_csrc[kRtpCsrcSize], uint8_t arr_length);
  int32_t SetCsrcStatus(bool include);
  int32_t SetRtxSendStatus(int32_t mode, bool set_ssrc, uint32_t ssrc);
  void SetRtxSendPayloadType(int32_t payload_type);
  int32_t RtxSendStatus(int32_t* mode, uint32_t* ssrc, int32_t* payload_type) const;
  int32_t SetSendingStatus(bool sending);
  bool Sending() const;
  int32_t SetSendingMediaStatus(bool sending);
  bool SendingMedia() const;
  void BitrateSent(uint32_t* total_rate, uint32_t* video_rate, uint32_t* fec_rate, uint32_t* nack_rate) const;
  void LastBitrateSent(uint32_t* total_rate, uint32_t* video_rate, uint32_t* fec_rate, uint32_t* nack_rate) const;
  void LastBitrateReceived(uint32_t* total_rate, uint32_t* retransmitted_rate) const;
  int32_t SendOutgoingData(FrameType frame_type, int8_t payload_type, uint32_t time_stamp, int64_t capture_time_ms,
                           const uint8_t* payload_data, uint32_t payload_size,
                           const uint16_t* packetizing_values = nullptr,
                           const RTPFragmentationHeader* fragmentation = nullptr,
                           const RtpVideoSendHeader* rtp_video_hdr = nullptr);
  int32_t StorePacketsCount(int32_t* number) const;
  void TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms);
  int32_t TimeToSendPadding(int32_t bytes);

  // ---- RTCP ----
  RtcpMethod RTCP() const;
  int32_t SetRTCPStatus(RtcpMethod method);
  int32_t SetCNAME(const char* c_name);
  int32_t CNAME(char c_name[RTCPSender::kCnameSize]);
  int32_t AddMixedCNAME(uint32_t ssrc, const char* c_name);
  int32_t RemoveMixedCNAME(uint32_t ssrc);
  int32_t SendRTCP(uint32_t rtcp_packet_type);
  int32_t SendRTCPByRtpQuor(const uint8_t* packet, int32_t length);
  int32_t SendRTCPReferencePictureSelection(uint64_t picture_id);
  int32_t SendRTCPSliceLossIndication(uint8_t picture_id);
  bool REMB() const;
  int32_t SetREMBStatus(bool enable);
  int32_t SetREMBData(uint32_t bitrate, uint8_t number_of_ssrc, const uint32_t* ssrc);
  bool IJ() const;
  int32_t SetIJStatus(bool enable);
  bool TMMBR() const;
  int32_t SetTMMBRStatus(bool enable);
  int32_t SetTMMBN(const TmmbrSet* bounding_set) override;
  int32_t SetCameraDelay(int32_t delay_ms);
  void SetRsqRequestFields(uint32_t value, uint16_t half_value);

  int32_t RemoteCNAME(uint32_t remote_ssrc, char c_name[RTCP_CNAME_SIZE]) const;
  int32_t RemoteNTP(uint32_t* received_ntpsecs, uint32_t* received_ntpfrac, uint32_t* rtcp_arrival_time_secs,
                    uint32_t* rtcp_arrival_time_frac, uint32_t* rtcp_timestamp) const;
  int32_t RTT(uint32_t remote_ssrc, uint16_t* rtt, uint16_t* avg_rtt, uint16_t* min_rtt, uint16_t* max_rtt) const;
  int32_t ResetRTT(uint32_t remote_ssrc);
  int32_t SetRtt(uint32_t rtt);
  int32_t RemoteRTCPStat(SenderInfo* sender_info);
  int32_t RemoteRTCPStat(std::list<RTCPReportBlock>* receive_blocks);
  int32_t RemoteRTCPStat(std::map<uint32_t, RemoteRtcpStat>* remotes);
  int32_t AddRTCPReportBlock(uint32_t ssrc, const RTCPReportBlock* receive_block);
  int32_t RemoveRTCPReportBlock(uint32_t ssrc);
  int32_t SetRTCPApplicationSpecificData(uint8_t sub_type, uint32_t name, const uint8_t* data, uint16_t length);
  int32_t SetRTCPVoIPMetrics(const VoipMetricRecord* voip_metric);

  // ---- statistics ----
  int32_t ResetStatisticsRTP();
  int32_t StatisticsRTP(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max, uint32_t* jitter,
                        uint32_t* max_jitter = nullptr) const;
  int32_t ResetReceiveDataCountersRTP();
  int32_t ResetSendDataCountersRTP();
  int32_t DataCountersRTP(uint32_t* bytes_sent, uint32_t* packets_sent, uint32_t* bytes_received,
                          uint32_t* packets_received) const;

  // ---- NACK and key frames ----
  int32_t NACK() const;
  int32_t SetNACKStatus(int32_t method, int32_t max_reordering_threshold);
  int32_t SelectiveRetransmissions() const;
  int32_t SetSelectiveRetransmissions(uint8_t settings);
  int32_t SendNACK(const uint16_t* nack_list, uint16_t size, int32_t rtcp_method_override = 0);
  int32_t SetStorePacketsStatus(bool enable, uint16_t number_to_store, int32_t max_number_to_store);
  int32_t SetKeyFrameRequestMethod(int32_t method);
  int32_t RequestKeyFrame();
  int32_t SetCsumStatus(bool enable);
  void SetTargetSendBitrate(uint32_t bitrate);
  void SetSendBitrateSource(SendSideBitrateCalc* calculator);
  int32_t SendPayloadType() const;

  // ---- audio ----
  int32_t SetAudioPacketSize(uint16_t packet_size_samples);
  int32_t SetTelephoneEventForwardToDecoder(bool forward_to_decoder);
  bool TelephoneEventForwardToDecoder() const;
  bool SendTelephoneEventActive(int8_t& telephone_event) const;
  int32_t SendTelephoneEventOutband(uint8_t key, uint16_t time_ms, uint8_t level);
  int32_t SetSendREDPayloadType(int8_t payload_type);
  int32_t SendREDPayloadType(int8_t& payload_type) const;
  int32_t SetRTPAudioLevelIndicationStatus(bool enable, uint8_t id);
  int32_t GetRTPAudioLevelIndicationStatus(bool& enable, uint8_t& id) const;
  int32_t SetAudioLevel(uint8_t level_dbov);

  // ---- video ----
  int32_t SetGenericFECStatus(bool enable, uint8_t payload_type_red, uint8_t payload_type_fec);
  int32_t GenericFECStatus(bool& enable, uint8_t& payload_type_red, uint8_t& payload_type_fec);
  int32_t SetFecParameters(const FecProtectionParams* delta_params, const FecProtectionParams* key_params);
  int32_t VideoCodecType() const;

  // ---- feedback of the RTCP receiver ----
  void OnRequestSendReport() override;
  void OnReceivedNACK(const std::set<uint16_t>& nack_sequence_numbers) override;
  uint32_t SendTimeOfSendReport(uint32_t send_report) override;
  // Round-trip time (ms) the module uses for a remote; 0 while the RTCP
  // receiver knows none.
  uint16_t AverageRtt(uint32_t remote_ssrc) const;

  // ---- RtpReceiverOwner ----
  bool StandardMode() const override { return standard_mode_; }
  void SetRemoteSSRC(uint32_t ssrc) override;

  // ---- RtcpSenderOwner ----
  void SendBitrates(uint32_t* total, uint32_t* video, uint32_t* fec, uint32_t* nack) override;
  int32_t ReportBlockStatistics(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max_seq,
                                uint32_t* jitter, uint32_t* jitter_transmission_time_offset, bool reset) override;
  int32_t LastReceivedNTP(uint32_t* arrival_secs, uint32_t* arrival_frac, uint32_t* remote_sr) override;
  int8_t CurrentSendPayloadType() override;
  uint32_t PacketCountSent() override;
  uint32_t ByteCountSent() override;
  int32_t CurrentSendFrequencyHz() override;
  int32_t BoundingSet(bool* tmmbr_owner, TmmbrSet* candidate_set) override;

  // The parts, for the channels' and the tests' inspection.
  RTPSender* rtp_sender() { return &rtp_sender_; }
  RTPReceiver* rtp_receiver() { return rtp_receiver_.get(); }
  RTCPSender* rtcp_sender() { return &rtcp_sender_; }
  RTCPReceiver* rtcp_receiver() { return &rtcp_receiver_; }

 private:
  void SentRates(bool last, uint32_t* total_rate, uint32_t* video_rate, uint32_t* fec_rate, uint32_t* nack_rate) const;
  bool HasChildren() const;
  void ProcessDeadOrAlive();
  int32_t SendReport();
  void ProcessTmmbrTarget();

  bool standard_mode_;
  RtpPayloadRegistry payload_registry_;
  RTPSender rtp_sender_;
  std::unique_ptr<RTPReceiver> rtp_receiver_;
  RTCPSender rtcp_sender_;
  RTCPReceiver rtcp_receiver_;
  Clock* const clock_;
  RTPReceiverAudio* telephone_event_handler_;
  const int32_t id_;
  const bool audio_;
  bool collision_detected_;
  // The first-packet report may go: set at construction and again by every
  // packet the RTP receiver takes, cleared by the report. Packets the
  // receiver refuses never set its receive time, so without this each of
  // them would send a report.
  std::atomic<bool> first_packet_report_armed_{true};
  int64_t last_process_time_;
  int64_t last_bitrate_process_time_;
  int64_t last_packet_timeout_process_time_;
  int64_t last_rtt_process_time_;
  uint16_t packet_overhead_;
  std::unique_ptr<CriticalSectionWrapper> critical_section_module_ptrs_;
  std::unique_ptr<CriticalSectionWrapper> critical_section_module_ptrs_feedback_;
  ModuleRtpRtcpImpl* default_module_;
  std::list<ModuleRtpRtcpImpl*> child_modules_;
  bool dead_or_alive_active_;
  uint32_t dead_or_alive_timeout_ms_;
  int64_t dead_or_alive_last_timer_;
  int32_t nack_method_;
  bool simulcast_;
  VideoCodec send_video_codec_;
  int32_t key_frame_req_method_;
  RemoteBitrateEstimator* remote_bitrate_estimator_;
  RttReportObserver* rtt_observer_;
};

}  // namespace webrtc
