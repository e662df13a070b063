#include "modules/rtp_rtcp/source/rtcp_sender.h"

// First cut: the interface with placeholder bodies.

namespace webrtc {

RTCPSender::RTCPSender(int32_t id, bool audio, Clock* clock, RtcpSenderOwner* owner)
    : id_(id), audio_(audio), clock_(clock), method_(kRtcpMethodOff), owner_(owner),
      transport_lock_(CriticalSectionWrapper::CreateCriticalSection()), transport_(nullptr),
      lock_(CriticalSectionWrapper::CreateCriticalSection()) {}
RTCPSender::~RTCPSender() = default;

int32_t RTCPSender::SetTransport(Transport* transport) { return 0; }
int32_t RTCPSender::Init() { return 0; }
void RTCPSender::ChangeUniqueId(int32_t id) {}
RtcpMethod RTCPSender::Status() const { return kRtcpMethodOff; }
int32_t RTCPSender::SetRTCPStatus(RtcpMethod method) { return 0; }
bool RTCPSender::Sending() const { return false; }
int32_t RTCPSender::SetSendingStatus(bool sending) { return 0; }
bool RTCPSender::REMB() const { return false; }
int32_t RTCPSender::SetREMBStatus(bool enable) { return 0; }
int32_t RTCPSender::SetREMBData(uint32_t bitrate, uint8_t number_of_ssrc, const uint32_t* ssrc) { return 0; }
bool RTCPSender::TMMBR() const { return false; }
int32_t RTCPSender::SetTMMBRStatus(bool enable) { return 0; }
bool RTCPSender::IJ() const { return false; }
int32_t RTCPSender::SetIJStatus(bool enable) { return 0; }
void RTCPSender::SetStartTimestamp(uint32_t start_timestamp) {}
void RTCPSender::SetLastRtpTime(uint32_t rtp_timestamp, int64_t capture_time_ms) {}
void RTCPSender::SetSSRC(uint32_t ssrc) {}
int32_t RTCPSender::SetRemoteSSRC(uint32_t ssrc) { return 0; }
int32_t RTCPSender::SetCameraDelay(int32_t delay_ms) { return 0; }
int32_t RTCPSender::SetCNAME(const char* c_name) { return 0; }
int32_t RTCPSender::CNAME(char* c_name) const { return 0; }
int32_t RTCPSender::AddMixedCNAME(uint32_t ssrc, const char* c_name) { return 0; }
int32_t RTCPSender::RemoveMixedCNAME(uint32_t ssrc) { return 0; }
int32_t RTCPSender::AddReportBlock(uint32_t ssrc, const RTCPReportBlock* report_block) { return 0; }
int32_t RTCPSender::RemoveReportBlock(uint32_t ssrc) { return 0; }
int32_t RTCPSender::SetCSRCStatus(bool include) { return 0; }
int32_t RTCPSender::SetCSRCs(const uint32_t* csrcs, uint8_t csrc_count) { return 0; }
int32_t RTCPSender::SetApplicationSpecificData(uint8_t sub_type, uint32_t name, const uint8_t* data, uint16_t length) { return 0; }
int32_t RTCPSender::SetRTCPVoIPMetrics(const VoipMetricRecord* voip_metric) { return 0; }
void RTCPSender::SetTmmbrBitrate(uint32_t bitrate_bps) {}
int32_t RTCPSender::SetTMMBN(const TmmbrSet* bounding_set, uint32_t max_bitrate_kbit) { return 0; }
void RTCPSender::SetRSQExtra(uint32_t extra_word, uint16_t extra_half_word) {}
bool RTCPSender::IsReportDue(bool key_frame_ahead) const { return false; }
uint32_t RTCPSender::LastSentReport(uint32_t* time_ms) const { return 0; }
uint32_t RTCPSender::SendTimeOfReport(uint32_t send_report) const { return 0; }
int32_t RTCPSender::SendRTCP(uint32_t packet_type_flags, int32_t nack_size, const uint16_t* nack_list, bool repeat, uint64_t picture_id, int32_t method_override) { return 0; }
int32_t RTCPSender::BuildSR(uint8_t* rtcpbuffer, int& pos, uint32_t ntp_sec, uint32_t ntp_frac, const RTCPReportBlock* received) { return 0; }
int32_t RTCPSender::BuildRR(uint8_t* rtcpbuffer, int& pos, uint32_t ntp_sec, uint32_t ntp_frac, const RTCPReportBlock* received) { return 0; }
int32_t RTCPSender::AddReportBlocks(uint8_t* rtcpbuffer, int& pos, uint8_t& number_of_report_blocks, const RTCPReportBlock* received, uint32_t ntp_sec, uint32_t ntp_frac) { return 0; }
int32_t RTCPSender::BuildSDEC(uint8_t* rtcpbuffer, int& pos) { return 0; }
int32_t RTCPSender::BuildBYE(uint8_t* rtcpbuffer, int& pos) { return 0; }
int32_t RTCPSender::BuildVoIPMetric(uint8_t* rtcpbuffer, int& pos) { return 0; }
int32_t RTCPSender::BuildPLI(uint8_t* rtcpbuffer, int& pos) { return 0; }
int32_t RTCPSender::BuildFIR(uint8_t* rtcpbuffer, int& pos, bool repeat) { return 0; }
int32_t RTCPSender::BuildSLI(uint8_t* rtcpbuffer, int& pos, uint8_t picture_id) { return 0; }
int32_t RTCPSender::BuildRPSI(uint8_t* rtcpbuffer, int& pos, uint64_t picture_id, uint8_t payload_type) { return 0; }
int32_t RTCPSender::BuildREMB(uint8_t* rtcpbuffer, int& pos) { return 0; }
int32_t RTCPSender::BuildTMMBR(uint8_t* rtcpbuffer, int& pos) { return 0; }
int32_t RTCPSender::BuildTMMBN(uint8_t* rtcpbuffer, int& pos) { return 0; }
int32_t RTCPSender::BuildAPP(uint8_t* rtcpbuffer, int& pos) { return 0; }
int32_t RTCPSender::BuildIJ(uint8_t* rtcpbuffer, int& pos, uint32_t jitter_transmission_offset, uint8_t report_blocks) { return 0; }
int32_t RTCPSender::BuildNACK(uint8_t* rtcpbuffer, int& pos, int32_t nack_size, const uint16_t* nack_list, std::string* nack_string) { return 0; }
int32_t RTCPSender::BuildNACKQuor(uint8_t* rtcpbuffer, int& pos, int32_t nack_size, const uint16_t* nack_list, std::string* nack_string) { return 0; }
int32_t RTCPSender::BuildRSQQuestQuor(uint8_t* rtcpbuffer, int& pos, int32_t nack_size, const uint16_t* nack_list, int32_t* index) { return 0; }
int32_t RTCPSender::BuildGenericNACK(uint8_t* rtcpbuffer, int& pos, int32_t nack_size, const uint16_t* nack_list, std::string* nack_string, const char* caller) { return 0; }
void RTCPSender::ScheduleNextReport() {}
int32_t RTCPSender::SendToNetwork(const uint8_t* data, int length) { return 0; }
int32_t RTCPSender::SendToNetworkWithKind(const uint8_t* data, int length, int kind) { return 0; }

}  // namespace webrtc
