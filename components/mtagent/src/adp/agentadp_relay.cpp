// The NMS adapter's relays: the agent's reports and answers turned into NMS
// messages (held back, sent only while registered, or sent whenever a
// connection exists), the flush of the held reports at the registration, and
// the log upload through the second HTTP stack with its progress reports.
//
// Everything here runs on the adapter's task except AgentAdpHttpCallBack,
// which runs on the HTTP stack's task: it touches no member and writes no
// frame, it posts the outcome (kAgtAdpEvUploadResult) to the instance.

#include <sys/stat.h>
#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include <json/value.h>

#include "adp/agentadp_ins.h"
#include "adp/agentadp_upload.h"
#include "httpstack/httpstack.h"
#include "jsonread/json_read.h"
#include "mtlog/mtlog.h"
#include "mtutils/mtutils.h"
#include "nms/nms_catalogue.h"
#include "nms/nms_codec.h"
#include "nms/nms_json.h"
#include "nms/nms_report_codec.h"
#include "zur/os.h"

namespace {

// ---------------------------------------------------------------- the relay table

using RelayHandler = void (CAgentAdpIns::*)(const uint8_t* content, uint16_t len);

struct RelayRow {
  uint16_t event;
  RelayHandler handler;  // null: accepted, nothing done
};

constexpr RelayRow kRelayRows[] = {
    {EV_SHOULD_CONNSRV_MSG, &CAgentAdpIns::OnShouldConSrvCmd},
    {EV_CONNSRV_DESC_MSG, &CAgentAdpIns::OnConSrvDescCmd},
    {EV_CONNSRV_CONN_MSG, &CAgentAdpIns::OnConSrcConnCmd},
    {EV_ALARM_MSG, &CAgentAdpIns::OnAlarmCmd},
    {EV_CONF_INFO, &CAgentAdpIns::OnConfInfoCmd},
    {EV_MT_CODEC_STATUS_MSG, &CAgentAdpIns::OnCodecStatusCmd},
    {EV_PFMINFO_MSG, &CAgentAdpIns::OnPFMInfoCmd},
    {EV_VERSION_MSG, &CAgentAdpIns::OnVersionCmd},
    {EV_EXCEPTION_FILE, &CAgentAdpIns::OnExceptionFileCmd},
    {EV_BANDWIDTH_MSG, &CAgentAdpIns::OnBandwidthCmd},
    {EV_NETINFO_MSG, &CAgentAdpIns::OnNetInfoCmd},
    {EV_PFMINFO_EX_MSG, &CAgentAdpIns::OnPfmInfoExCmd},
    {EV_GETLOG_ACK, &CAgentAdpIns::OnGetLogACK},
    {EV_GETLOG_FILE_ACK, &CAgentAdpIns::OnGetLogACK},
    {EV_GETLOG_NACK, &CAgentAdpIns::OnGetLogNACK},
    {EV_UPLOAD_LOG_CMD, &CAgentAdpIns::OnUploadFileCmd},
    {EV_PACKETCAPTURE_START_ACK, &CAgentAdpIns::OnPacketCaptureStartACK},
    {EV_PACKETCAPTURE_START_NACK, &CAgentAdpIns::OnPacketCaptureStartNACK},
    {EV_PACKETCAPTURE_STOP_ACK, &CAgentAdpIns::OnPacketCaptureStopACK},
    {EV_PACKETCAPTURE_STOP_NACK, &CAgentAdpIns::OnPacketCaptureStopNACK},
    {EV_UPLOAD_PACKETCAPTURE_CMD, nullptr},
    {EV_VOLUME_ACK, &CAgentAdpIns::OnVolumeACK},
    {EV_BLUNT_INFO, &CAgentAdpIns::OnBluntInfo},
    {EV_AUDIO_VIDEO_STATUS_ACK, &CAgentAdpIns::OnAudVidStatusAck},
    {EV_STATE_SECRET_INFO, &CAgentAdpIns::OnStateSecretChange},
    {EV_VIDEO_FORMAT_INFO, &CAgentAdpIns::OnVideoFormatChange},
    {EV_NETWORK_CONFIG_INFO, &CAgentAdpIns::OnNetworkCfgChange},
    {EV_CONFIG_1ST_VIDEO_FORMAT_NTF, &CAgentAdpIns::OnSetResOutputCfgNtf},
    {EV_CONFIG_REG_ADDR_NTF, &CAgentAdpIns::OnSetRegAddrNtf},
    {EV_CONFIG_NETWORK_NTF, &CAgentAdpIns::OnSetNetwordNtf},
    {EV_WEBRTC_STATIS, &CAgentAdpIns::OnWebrtcStatisCmd},
    {EV_CAMERAS_ADD, &CAgentAdpIns::OnAddCamerasNtf},
    {EV_CAMERAS_UPDATE, &CAgentAdpIns::OnUpdateCamerasNtf},
    {EV_CAMERAS_DEL, &CAgentAdpIns::OnDeleteCamerasNtf},
    {EV_MICROPHONES_ADD, nullptr},
    {EV_MICROPHONES_UPDATE, &CAgentAdpIns::OnUpdateMicrophonesNtf},
    {EV_MICROPHONES_DEL, &CAgentAdpIns::OnDeleteMicrophonesNtf},
    {EV_COLLECT_DATA_MSG, &CAgentAdpIns::OnSendCollectData},
    {EV_MT_OPERATE_INFO, &CAgentAdpIns::OnReportOperateInfo},
    {kAgtAdpEvUploadResult, &CAgentAdpIns::OnUploadResult},
};

// ---------------------------------------------------------------- helpers

// The content of EV_VIDEO_FORMAT_INFO: a text of at most 32 characters.
constexpr uint16_t kRelayVideoFormatMax = 32;
struct RelayVideoFormat {
  char achFormat[kRelayVideoFormatMax + 1];
};

uint32_t RelayU32(const uint8_t* content, uint16_t len) { return AgtAdpContent<uint32_t>(content, len); }

// Copies text into a fixed field, cut to its capacity minus one, always NUL-terminated.
template <size_t N>
void RelayStore(char (&field)[N], std::string_view text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

// Logs "[CAgentAdpIns::<handler>]\n" (the line of a relay that sends).
void RelayLogSend(const char* handler) { MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::%s]\n", handler); }

// True while registered; otherwise logs "[CAgentAdpIns::<handler>]<state>\n"
// (at error level, or at warning level when asked) and returns false.
bool RelayRegistered(const CAgentAdpIns& ins, const char* handler) {
  const uint32_t state = ins.CurState();
  if (state == AGT_ADP_STATE_REGED) return true;
  // A warning: the agent reports whether or not an NMS is there, and a
  // terminal without one (or before its registration) is no fault.
  MT_LOG_WARN(kAgtAdpModule, "[CAgentAdpIns::%s]%d\n", handler, static_cast<int>(state));
  return false;
}

template <class TRec>
using RelayBuild = bool (*)(uint32_t event, const TRec& rec, std::string& out);

// Builds the record's message and sends it as one frame (the send's result
// is not used: a lost report is caught by nothing, a lost link by the session).
template <class Build, class TRec>
void RelaySendRecord(CAgentAdpIns& ins, Build build, uint16_t event, const TRec& rec) {
  std::string json;
  (void)build(event, rec, json);
  (void)ins.SendMsg2Nms(json);
}

// The "any" rule: sent whenever a connection exists, after the handler's
// line (none when handler is null).
template <class TRec>
void RelayAny(CAgentAdpIns& ins, const char* handler, RelayBuild<TRec> build, uint16_t event, const uint8_t* content,
              uint16_t len) {
  if (handler != nullptr) RelayLogSend(handler);
  RelaySendRecord(ins, build, event, AgtAdpContent<TRec>(content, len));
}

// The "registered" rule: sent only while registered, otherwise dropped with
// a warning line.
template <class TRec>
void RelayWhileRegistered(CAgentAdpIns& ins, const char* handler, RelayBuild<TRec> build, uint16_t event,
                          const uint8_t* content, uint16_t len) {
  if (!RelayRegistered(ins, handler)) return;
  RelayAny(ins, handler, build, event, content, len);
}

// The "held" rule: sent while registered; otherwise the latest record is
// kept in `held` with its flag for the registration's flush.
template <class Build, class TRec>
void RelayHeld(CAgentAdpIns& ins, const char* handler, Build build, uint16_t event, const uint8_t* content,
               uint16_t len, TRec& held, uint32_t& flag) {
  const auto rec = AgtAdpContent<TRec>(content, len);
  if (!RelayRegistered(ins, handler)) {
    held = rec;
    flag = 1;
    return;
  }
  RelayLogSend(handler);
  RelaySendRecord(ins, build, event, rec);
}

// ---------------------------------------------------------------- the upload

// The upload port of the NMS's file server: MTSTACK_NMS_UPLOAD_PORT, 1738 by default.
constexpr uint16_t kUploadDefaultPort = 1738;
constexpr char kUploadPortVariable[] = "MTSTACK_NMS_UPLOAD_PORT";
// The form buffer and the URL's longest text.
constexpr size_t kUploadFormSize = 1025;
constexpr size_t kUploadUrlMax = 256;

uint16_t UploadPort() {
  const char* text = std::getenv(kUploadPortVariable);
  if (text == nullptr || *text == '\0') return kUploadDefaultPort;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value == 0 || value > 65535 || text[0] == '-' ||
      text[0] == '+' || text[0] == ' ') {
    MT_LOG_WARN(kAgtAdpModule, "[CAgentAdpIns::OnUploadFileCmd]%s \"%s\" is not a port, %u used\n",
                kUploadPortVariable, text, kUploadDefaultPort);
    return kUploadDefaultPort;
  }
  return static_cast<uint16_t>(value);
}

// Percent-escapes a URL path: letters, digits, "-._~" and "/" stay.
std::string UploadEscapePath(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const unsigned char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

// The NMS's host for the upload URL: "[" IPv6 "]" or the dotted IPv4
// address; empty when the registered IPv6 text is not an address.
std::string UploadHost(CAgentAdpIns& ins) {
  const TAgtNmsAddr& addr = ins.m_tNmsAddr;
  if (addr.m_bIpv6 != 0) {
    const std::string ipv6(NmsFieldView(addr.m_achNmsIpv6));
    in6_addr parsed{};
    if (inet_pton(AF_INET6, ipv6.c_str(), &parsed) != 1) return {};
    return "[" + ipv6 + "]";
  }
  ins.m_dwServerIp = addr.m_dwNmsIp;
  char dotted[32] = {};
  (void)mtIpToStr(ins.m_dwServerIp, dotted);
  return dotted;
}

// The context of an upload is its event number itself (nothing to release).
void* UploadContext(uint32_t event) { return reinterpret_cast<void*>(static_cast<uintptr_t>(event)); }
uint32_t UploadContextEvent(void* user) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user)); }

}  // namespace

// ---------------------------------------------------------------- dispatch and flush

bool CAgentAdpIns::HandleRelay(uint16_t event, const uint8_t* content, uint16_t len) {
  for (const RelayRow& row : kRelayRows) {
    if (row.event != event) continue;
    if (row.handler != nullptr) (this->*row.handler)(content, len);
    return true;
  }
  return false;
}

void CAgentAdpIns::SendHeldReports() {
  if (m_bShouldConSrvDropped != 0) {
    RelaySendRecord(*this, &BuildSrvTypeListJson, EV_SHOULD_CONNSRV_MSG, m_tSrvTypeList);
    m_bShouldConSrvDropped = 0;
  }
  if (m_bConSrvConnDropped != 0) {
    RelaySendRecord(*this, &BuildSrvStateListJson, EV_CONNSRV_CONN_MSG, m_tSrvStateList);
    m_bConSrvConnDropped = 0;
  }
  if (m_bNetInfoDropped != 0) {
    RelaySendRecord(*this, &BuildNetInfoJson, EV_NETINFO_MSG, m_tNetInfo);
    m_bNetInfoDropped = 0;
  }
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnDeviceRegAck] m_vecTAlarmInfo.size():%d\n",
              static_cast<int>(m_vecTAlarmInfo.size()));
  if (m_bAlarmDropped != 0) {
    for (const TAlarmInfo& alarm : m_vecTAlarmInfo) {
      RelaySendRecord(*this, &BuildAlarmJson, EV_ALARM_MSG, alarm);
    }
    m_bAlarmDropped = 0;
  }
  m_vecTAlarmInfo.clear();
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnDeviceRegAck] m_bVerInfoDropped:%d\n",
              static_cast<int>(m_bVerInfoDropped));
  if (m_bVerInfoDropped != 0) {
    RelaySendRecord(*this, &BuildVersionJson, EV_VERSION_MSG, m_dwVersion);
    m_bVerInfoDropped = 0;
  }
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnDeviceRegAck] m_bConfInfoDropped:%d\n",
              static_cast<int>(m_bConfInfoDropped));
  if (m_bConfInfoDropped != 0) {
    RelaySendRecord(*this, &BuildConfInfoJson, EV_CONF_INFO, m_tConfInfo);
    m_bConfInfoDropped = 0;
  }
}

// ---------------------------------------------------------------- held reports

void CAgentAdpIns::OnShouldConSrvCmd(const uint8_t* content, uint16_t len) {
  RelayHeld(*this, "OnShouldConSrvCmd", &BuildSrvTypeListJson, EV_SHOULD_CONNSRV_MSG,
            content, len, m_tSrvTypeList, m_bShouldConSrvDropped);
}

void CAgentAdpIns::OnConSrcConnCmd(const uint8_t* content, uint16_t len) {
  RelayHeld(*this, "OnConSrcConnCmd", &BuildSrvStateListJson, EV_CONNSRV_CONN_MSG,
            content, len, m_tSrvStateList, m_bConSrvConnDropped);
}

void CAgentAdpIns::OnAlarmCmd(const uint8_t* content, uint16_t len) {
  const auto rec = AgtAdpContent<TAlarmInfo>(content, len);
  if (!RelayRegistered(*this, "OnAlarmCmd")) {
    // Only the newest alarms are kept while the adapter stays unregistered.
    if (m_vecTAlarmInfo.size() >= kAgtAdpMaxHeldAlarms) {
      MT_LOG_WARN(kAgtAdpModule, "[CAgentAdpIns::OnAlarmCmd]held alarms full (%u), oldest dropped: dwCodeId = %u\n",
                  static_cast<unsigned>(kAgtAdpMaxHeldAlarms), static_cast<unsigned>(m_vecTAlarmInfo.front().m_dwCodeId));
      m_vecTAlarmInfo.erase(m_vecTAlarmInfo.begin());
    }
    m_vecTAlarmInfo.push_back(rec);
    m_bAlarmDropped = 1;
    return;
  }
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnAlarmCmd]dwCodeId = %d,bStatus = %d\n", static_cast<int>(rec.m_dwCodeId),
              static_cast<int>(rec.m_nStatus));
  RelaySendRecord(*this, &BuildAlarmJson, EV_ALARM_MSG, rec);
}

void CAgentAdpIns::OnConfInfoCmd(const uint8_t* content, uint16_t len) {
  RelayHeld(*this, "OnConfInfoCmd", &BuildConfInfoJson, EV_CONF_INFO, content, len, m_tConfInfo, m_bConfInfoDropped);
}

void CAgentAdpIns::OnVersionCmd(const uint8_t* content, uint16_t len) {
  RelayHeld(*this, "OnVersionCmd", &BuildVersionJson, EV_VERSION_MSG, content, len, m_dwVersion, m_bVerInfoDropped);
}

void CAgentAdpIns::OnNetInfoCmd(const uint8_t* content, uint16_t len) {
  RelayHeld(*this, "OnNetInfoCmd", &BuildNetInfoJson, EV_NETINFO_MSG, content, len, m_tNetInfo, m_bNetInfoDropped);
}

// ---------------------------------------------------------------- sent only while registered

void CAgentAdpIns::OnConSrvDescCmd(const uint8_t* content, uint16_t len) {
  RelayWhileRegistered(*this, "OnConSrvDescCmd", &BuildSrvTypeListJson, EV_CONNSRV_DESC_MSG, content, len);
}

void CAgentAdpIns::OnCodecStatusCmd(const uint8_t* content, uint16_t len) {
  if (!RelayRegistered(*this, "OnCodecStatusCmd")) return;
  auto rec = AgtAdpContent<TAgtCodecStatus>(content, len);
  // The NMS knows the device by the registration's id and type.
  RelayStore(rec.m_achDevId, NmsFieldView(m_tDevRegInfo.m_achDevId));
  RelayStore(rec.m_achDevType, NmsFieldView(m_tDevRegInfo.m_achDevType));
  RelayLogSend("OnConfInfoCmd");  // this report logs under the conference handler's name
  std::string json;
  (void)BuildCodecStatusJson(EV_MT_CODEC_STATUS_MSG, rec, json);
  (void)SendMsg2Nms(json);
}

void CAgentAdpIns::OnPFMInfoCmd(const uint8_t* content, uint16_t len) {
  RelayWhileRegistered(*this, "OnPFMInfoCmd", &BuildPfmInfoJson, EV_PFMINFO_MSG, content, len);
}

void CAgentAdpIns::OnExceptionFileCmd(const uint8_t* content, uint16_t len) {
  RelayWhileRegistered(*this, "OnExceptionFileCmd", &BuildExceptionFileJson, EV_EXCEPTION_FILE, content, len);
}

void CAgentAdpIns::OnBandwidthCmd(const uint8_t* content, uint16_t len) {
  RelayWhileRegistered(*this, "OnBandwidthCmd", &BuildBandwidthJson, EV_BANDWIDTH_MSG, content, len);
}

// ---------------------------------------------------------------- sent whenever connected

void CAgentAdpIns::OnPfmInfoExCmd(const uint8_t* content, uint16_t len) {
  const auto rec = AgtAdpContent<TAgtPfmInfo>(content, len);
  std::string json;
  (void)BuildPfmInfoExJson(rec, json);
  (void)SendMsg2Nms(json);
}

void CAgentAdpIns::OnPacketCaptureStartACK(const uint8_t* /*content*/, uint16_t /*len*/) {
  RelayLogSend("OnPacketCaptureStartACK");
  std::string json;
  (void)BuildEventOnlyJson(EV_PACKETCAPTURE_START_ACK, json);
  (void)SendMsg2Nms(json);
}

void CAgentAdpIns::OnPacketCaptureStartNACK(const uint8_t* content, uint16_t len) {
  RelayLogSend("OnPacketCaptureStartNACK");
  std::string json;
  (void)BuildReasonCodeJson(EV_PACKETCAPTURE_START_NACK, RelayU32(content, len), json);
  (void)SendMsg2Nms(json);
}

void CAgentAdpIns::OnPacketCaptureStopNACK(const uint8_t* content, uint16_t len) {
  RelayLogSend("OnPacketCaptureStopNACK");
  std::string json;
  (void)BuildReasonCodeJson(EV_PACKETCAPTURE_STOP_NACK, RelayU32(content, len), json);
  (void)SendMsg2Nms(json);
}

void CAgentAdpIns::OnVolumeACK(const uint8_t* content, uint16_t len) {
  RelayAny(*this, "OnVolumeACK", &BuildVolumeJson, EV_VOLUME_ACK, content, len);
}

void CAgentAdpIns::OnBluntInfo(const uint8_t* content, uint16_t len) {
  RelayLogSend("OnBluntInfo");
  std::string json;
  (void)BuildNamedObjectJson(EV_BLUNT_INFO, "blunt_info", "count", RelayU32(content, len), json);
  (void)SendMsg2Nms(json);
}

void CAgentAdpIns::OnAudVidStatusAck(const uint8_t* content, uint16_t len) {
  RelayAny(*this, "OnAudVidStatusAck", &BuildAudVidStatusJson, EV_AUDIO_VIDEO_STATUS_ACK, content, len);
}

void CAgentAdpIns::OnStateSecretChange(const uint8_t* content, uint16_t len) {
  RelayLogSend("OnStateSecretChange");
  std::string json;
  (void)BuildNamedUIntJson(EV_STATE_SECRET_INFO, "state_secret", RelayU32(content, len), json);
  (void)SendMsg2Nms(json);
}

void CAgentAdpIns::OnVideoFormatChange(const uint8_t* content, uint16_t len) {
  const auto format = AgtAdpContent<RelayVideoFormat>(content, std::min<uint16_t>(len, kRelayVideoFormatMax));
  RelayLogSend("OnVideoFormatChange");
  std::string json;
  (void)BuildNamedStringJson(EV_VIDEO_FORMAT_INFO, "video_format", NmsFieldView(format.achFormat), json);
  (void)SendMsg2Nms(json);
}

void CAgentAdpIns::OnNetworkCfgChange(const uint8_t* content, uint16_t len) {
  RelayAny(*this, "OnNetworkCfgChange", &BuildNetworkCfgInfoJson, EV_NETWORK_CONFIG_INFO, content, len);
}

void CAgentAdpIns::OnSetResOutputCfgNtf(const uint8_t* content, uint16_t len) {
  RelayAny(*this, "OnSetResOutputCfgNtf", &BuildCfgResultJson, EV_CONFIG_1ST_VIDEO_FORMAT_NTF, content, len);
}

void CAgentAdpIns::OnSetRegAddrNtf(const uint8_t* content, uint16_t len) {
  RelayAny(*this, "OnSetRegAddrNtf", &BuildCfgResultJson, EV_CONFIG_REG_ADDR_NTF, content, len);
}

void CAgentAdpIns::OnSetNetwordNtf(const uint8_t* content, uint16_t len) {
  RelayAny(*this, "OnSetNetwordNtf", &BuildCfgResultJson, EV_CONFIG_NETWORK_NTF, content, len);
}

void CAgentAdpIns::OnWebrtcStatisCmd(const uint8_t* content, uint16_t len) {
  RelayAny(*this, nullptr, &BuildWebrtcStatisJson, EV_WEBRTC_STATIS, content, len);
}

void CAgentAdpIns::OnAddCamerasNtf(const uint8_t* content, uint16_t len) {
  RelayAny(*this, "OnAddCamerasNtf", &BuildCamerasJson, EV_CAMERAS_ADD, content, len);
}

void CAgentAdpIns::OnUpdateCamerasNtf(const uint8_t* content, uint16_t len) {
  RelayAny(*this, "OnUpdateCamerasNtf", &BuildCamerasJson, EV_CAMERAS_UPDATE, content, len);
}

void CAgentAdpIns::OnDeleteCamerasNtf(const uint8_t* content, uint16_t len) {
  RelayAny(*this, "OnDeleteCamerasNtf", &BuildDeviceIdListJson, EV_CAMERAS_DEL, content, len);
}

void CAgentAdpIns::OnUpdateMicrophonesNtf(const uint8_t* content, uint16_t len) {
  RelayAny(*this, "OnUpdateMicrophonesNtf", &BuildMicrophonesJson, EV_MICROPHONES_UPDATE, content, len);
}

void CAgentAdpIns::OnDeleteMicrophonesNtf(const uint8_t* content, uint16_t len) {
  RelayAny(*this, "OnDeleteMicrophonesNtf", &BuildDeviceIdListJson, EV_MICROPHONES_DEL, content, len);
}

void CAgentAdpIns::OnSendCollectData(const uint8_t* content, uint16_t len) {
  RelayLogSend("OnSendCollectData");
  if (content == nullptr) return;
  // The agent's text goes out unchanged, up to a terminating NUL it may carry.
  const char* text = reinterpret_cast<const char*>(content);
  (void)SendMsg2Nms(text, static_cast<uint32_t>(strnlen(text, len)));
}

void CAgentAdpIns::OnReportOperateInfo(const uint8_t* content, uint16_t len) {
  RelayAny(*this, "OnReportOperateInfo", &BuildOperateInfoJson, EV_MT_OPERATE_INFO, content, len);
}

// ---------------------------------------------------------------- log upload

void CAgentAdpIns::OnGetLogACK(const uint8_t* content, uint16_t len) {
  const auto file = AgtAdpContent<TAgtLogFileInfo>(content, len);
  const std::string_view name = NmsFieldView(file.m_achFileName);
  RelayStore(m_achLogFileName, name);
  RelayStore(m_achLogFilePath, std::string(NmsFieldView(file.m_achDir)).append(name));
  char url[256] = {};
  RelayStore(url, std::string(NmsFieldView(m_tUploadReq.m_achUploadDir)).append(name));
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnGetLogACK] szFileUrl[%s]\n", url);
  std::string json;
  (void)BuildUrlJson(EV_GETLOG_ACK, url, NmsFieldView(m_tUploadReq.m_achDevId), json);
  (void)SendMsg2Nms(json);
}

void CAgentAdpIns::OnGetLogNACK(const uint8_t* content, uint16_t len) {
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnGetLogNACK]\n");
  std::string json;
  (void)BuildDevReasonCodeJson(EV_GETLOG_NACK, NmsFieldView(m_tUploadReq.m_achDevId),
                               RelayU32(content, len), json);
  (void)SendMsg2Nms(json);
}

void CAgentAdpIns::OnUploadFileCmd(const uint8_t* /*content*/, uint16_t /*len*/) {
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnUploadFileCmd]\n");
  struct stat st {};
  const unsigned long long size = ::stat(m_achLogFilePath, &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
  char sizeText[16] = {};
  (void)std::snprintf(sizeText, sizeof sizeText, "%llu", size);

  const std::string host = UploadHost(*this);
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnUploadFileCmd]achFileSize:%s, achServerIp:%s, file:%s", sizeText,
              host.c_str(), m_achLogFilePath);
  if (host.empty()) {
    MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::OnUploadFileCmd]NMS address is not an IPv6 address, no upload\n");
    return;
  }
  // The directory comes from the NMS: it must be a path, so that it can only
  // extend the path of the registered NMS's URL, never name another host.
  const std::string_view dir = NmsFieldView(m_tUploadReq.m_achUploadDir);
  if (dir.empty() || dir.front() != '/') {
    MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::OnUploadFileCmd]upload directory does not begin with \"/\", no upload\n");
    return;
  }

  THttpStack* stack = HttpStack_Instance();
  char form[kUploadFormSize] = {};
  const std::string key(NmsFieldView(m_tUploadReq.m_achKey));
  const std::string devId(NmsFieldView(m_tUploadReq.m_achDevId));
  const std::string devType(NmsFieldView(m_tUploadReq.m_achDevType));
  const bool formBuilt = HttpStack_AppendParam(stack, form, sizeof form, "key", key.c_str(), 0) == 0 &&
                         HttpStack_AppendParam(stack, form, sizeof form, "size", sizeText, 0) == 0 &&
                         HttpStack_AppendParam(stack, form, sizeof form, "devid", devId.c_str(), 0) == 0 &&
                         HttpStack_AppendParam(stack, form, sizeof form, "devtype", devType.c_str(), 0) == 0 &&
                         HttpStack_AppendParam(stack, form, sizeof form, "file", m_achLogFilePath, 0) == 0;
  if (!formBuilt) {
    MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::OnUploadFileCmd]upload form does not fit %u bytes, no upload\n",
                 static_cast<unsigned>(kUploadFormSize));
    return;
  }

  const std::string url = "http://" + host + ":" + std::to_string(UploadPort()) + UploadEscapePath(dir) +
                          UploadEscapePath(NmsFieldView(m_achLogFileName));
  if (url.size() > kUploadUrlMax) {
    MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::OnUploadFileCmd]upload URL over %u characters, no upload\n",
                 static_cast<unsigned>(kUploadUrlMax));
    return;
  }
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnUploadLogCmd]achAddr[%s]", url.c_str());
  HttpStack_PostRequest(stack, url.c_str(), form, kHttpStackPost, &AgentAdpHttpCallBack,
                        UploadContext(EV_UPLOAD_LOG_CMD), nullptr, 0, 1);
}

namespace {

// The most of an NMS answer that did not parse a log line shows.
constexpr size_t kAnswerShownMax = 256;

// An NMS answer that did not parse, for a log line: its first
// kAnswerShownMax bytes, control bytes as '.', every value masked as
// "******" whatever its name (a quoted text not followed by a colon, and
// the bare word after '=' or ':'), since such a text may carry a token
// under any name. Quoted keys and the rest of the text stay.
std::string ShownAnswer(std::string_view text) {
  text = text.substr(0, kAnswerShownMax);
  constexpr char kMask[] = "******";
  std::string out;
  size_t i = 0;
  const auto isBareEnd = [](char c) {
    return std::strchr(" \t\r\n&;,<>\"'{}[]()", c) != nullptr || static_cast<unsigned char>(c) < 0x20;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      size_t end = i + 1;
      while (end < text.size() && text[end] != c) end += text[end] == '\\' ? 2 : 1;
      end = std::min(end + 1, text.size());
      size_t after = end;
      while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
      if (after < text.size() && text[after] == ':') {
        for (size_t k = i; k < end; ++k) out.push_back(static_cast<unsigned char>(text[k]) < 0x20 ? '.' : text[k]);
      } else {
        out.push_back(c);
        out.append(kMask);
        out.push_back(c);
      }
      i = end;
      continue;
    }
    out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '.' : c);
    ++i;
    if (c != '=' && c != ':') continue;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) out.push_back(text[i++]);
    size_t end = i;
    while (end < text.size() && !isBareEnd(text[end])) ++end;
    if (end > i) out.append(kMask);
    i = end;
  }
  return out;
}

}  // namespace

void AgentAdpHttpCallBack(int errorCode, int httpStatus, const char* body, uint32_t bodyLen, uint32_t /*reserved1*/,
                          uint32_t /*reserved2*/, void* user) {
  MT_LOG_INFO(kAgtAdpModule, "[AgentAdpHttpCallBack] http call back nError[%d] dwCode[%d]\n", errorCode, httpStatus);
  if (user == nullptr) return;
  if (httpStatus != 200 || body == nullptr || bodyLen == 0) {
    MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::OnUploadLogCmd]AgentAdpHttpCallBack ERROR");
    return;
  }
  const std::string text(body, bodyLen);
  Json::Value root;
  TJsonReadRules rules;
  rules.failIfExtra = true;
  if (!JsonReadText(text, root, rules) || !root.isObject()) {
    if (text.size() > kAnswerShownMax) {
      MT_LOG_ERROR(kAgtAdpModule, "[AgentAdpHttpCallBack] parse json error! [%s] (%zu bytes, the first %zu shown)",
                   ShownAnswer(text).c_str(), text.size(), kAnswerShownMax);
    } else {
      MT_LOG_ERROR(kAgtAdpModule, "[AgentAdpHttpCallBack] parse json error! [%s]", ShownAnswer(text).c_str());
    }
    return;
  }
  const Json::Value& errNo = root["errno"];
  const Json::Value& errStr = root["errstr"];
  if (!errNo.isInt() || !errStr.isString()) return;  // any other answer is ignored
  if (errNo.asInt() != 0) {
    MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::OnUploadLogCmd]AgentAdpHttpCallBack errno[%d] errstr[%s]",
                 errNo.asInt(), errStr.asString().c_str());
    return;
  }
  // The instance sends the progress on its own task.
  TAgtAdpUploadResult result;
  result.dwContext = UploadContextEvent(user);
  result.bSuccess = 1;
  if (CAgentAdpIns::PostToSelf(kAgtAdpEvUploadResult, &result, sizeof result) != 0) {
    MT_LOG_ERROR(kAgtAdpModule, "[AgentAdpHttpCallBack]post of the upload result failed, pParam = %u\n",
                 static_cast<unsigned>(result.dwContext));
  }
}

void CAgentAdpIns::OnUploadResult(const uint8_t* content, uint16_t len) {
  const auto result = AgtAdpContent<TAgtAdpUploadResult>(content, len);
  if (result.bSuccess == 0) return;
  if (result.dwContext == EV_UPLOAD_LOG_CMD) {
    OnLogUploadProgressNtf();
  } else if (result.dwContext == EV_UPLOAD_PACKETCAPTURE_CMD) {
    OnPacletCaptureUploadProgressNtf();
  } else {
    return;
  }
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnUploadLogCmd]AgentAdpHttpCallBack success, pParam = %d",
              static_cast<int>(result.dwContext));
}

void CAgentAdpIns::OnLogUploadProgressNtf() {
  std::string json;
  (void)BuildProgressJson(EV_LOG_UPLOAD_PROGRESS_NTF, NmsFieldView(m_tUploadReq.m_achDevId), json);
  (void)SendMsg2Nms(json);
}

void CAgentAdpIns::OnPacletCaptureUploadProgressNtf() {
  std::string json;
  (void)BuildProgressJson(EV_PACKETCAPTURE_UPLOAD_PROGRESS_NTF, NmsFieldView(m_tUploadReq.m_achDevId),
                          json);
  (void)SendMsg2Nms(json);
}

// ---------------------------------------------------------------- packet capture

void CAgentAdpIns::OnPacketCaptureStopACK(const uint8_t* /*content*/, uint16_t /*len*/) {
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnPacketCaptureStopACK]\n");
  TZurLocalTime now{};
  (void)ZurGetLocalTime(&now);
  char name[65] = {};
  (void)std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d-%02d_%s", now.wYear, now.wMonth, now.wDay,
                      now.wHour, now.wMinute, now.wSecond, "netcap.pcap");
  RelayStore(m_achCapFileName, name);
  char url[128] = {};
  RelayStore(url, std::string(NmsFieldView(m_tNetCapReq.m_achUploadDir)).append(m_achCapFileName));
  std::string json;
  (void)BuildUrlJson(EV_PACKETCAPTURE_STOP_ACK, url, NmsFieldView(m_tNetCapReq.m_achDevId), json);
  (void)SendMsg2Nms(json);
}
