// The adapter's relays of the agent's reports: which report goes out in
// which state (held back, sent only while registered, sent whenever a
// connection exists), what the held reports become at the registration, the
// cap on the held alarms, and the reports the adapter rewrites or names.
//
// The instance runs here without its application: its NMS socket is one end
// of a real stream pair, whose other end the test reads frame by frame.

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "adp/agentadp.h"
#include "adp/agentadp_ins.h"
#include "adp_fixture.h"
#include "mtbustest/bus_harness.h"
#include "nms/agt_records.h"
#include "nms/agt_report_records.h"
#include "nms/nms_events.h"
#include "nms_test_util.h"
#include "nmstest/fake_nms.h"
#include "zur/clock.h"

namespace {

using adptest::RecordBytes;
using adptest::TextBytes;
using nmstest::PutText;

TAlarmInfo RelayAlarm(uint32_t code, int32_t status = 1) {
  TAlarmInfo a{};
  a.m_dwCodeId = code;
  a.m_nStatus = status;
  PutText(a.m_achReportTime, "2024/03/05:14:07:09");
  return a;
}

TAgtNetInfo RelayNetInfo(const std::string& ip) {
  TAgtNetInfo n{};
  PutText(n.m_achIp, ip);
  PutText(n.m_achDns, "10.0.0.53");
  return n;
}

TAgtSrvTypeList RelaySrvTypes(std::initializer_list<const char*> names) {
  TAgtSrvTypeList l{};
  for (const char* name : names) PutText(l.m_aachSrvType[l.m_byCount++], name);
  return l;
}

TAgtSrvStateList RelaySrvStates() {
  TAgtSrvStateList l{};
  PutText(l.m_atSrvState[0].m_achSrvType, "sip");
  PutText(l.m_atSrvState[0].m_achIp, "10.0.0.5");
  l.m_byCount = 1;
  return l;
}

TAgtConfInfo RelayConfInfo(const std::string& e164) {
  TAgtConfInfo c{};
  PutText(c.m_achConfE164, e164);
  c.m_byMtState = 1;
  return c;
}

TAgtPfmInfo RelayPfmInfo() {
  TAgtPfmInfo p{};
  p.m_dwCpuUseRate = 37;
  return p;
}

TAgtWebrtcStatis RelayWebrtc() {
  TAgtWebrtcStatis w{};
  PutText(w.m_achDevId, "dev-w");
  PutText(w.m_achStats, "[]");
  return w;
}

TAgtCfgResult RelayCfgResult() {
  TAgtCfgResult r{};
  PutText(r.m_achDevId, "dev-c");
  r.m_bResult = 1;
  return r;
}

TAgtDeviceList RelayCameras() {
  TAgtDeviceList l{};
  PutText(l.m_atDevice[0].m_achId, "cam-1");
  l.m_byCount = 1;
  return l;
}

TAgtDeviceIdList RelayDeviceIds() {
  TAgtDeviceIdList l{};
  l.m_byCount = 2;
  l.m_abyId[0] = 3;
  l.m_abyId[1] = 7;
  return l;
}

TAgtOperateInfo RelayOperate() {
  TAgtOperateInfo o{};
  PutText(o.m_achOperate, "mute");
  return o;
}

std::string RelayCompact(const Json::Value& v) {
  Json::StreamWriterBuilder b;
  b["indentation"] = "";
  return Json::writeString(b, v);
}

// The adapter's instance with its NMS socket on a stream pair.
class RelayWire {
 public:
  RelayWire() : ins_(std::make_unique<CAgentAdpIns>()) {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    ins_->m_hNMSNode = static_cast<uint32_t>(fds_[0]);
  }
  ~RelayWire() {
    ins_->m_hNMSNode = 0;
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  CAgentAdpIns& Ins() { return *ins_; }
  void SetState(uint32_t state) { ins_->m_dwCurState.store(state); }
  bool Relay(uint16_t event, const std::vector<uint8_t>& content) {
    return ins_->HandleRelay(event, content.empty() ? nullptr : content.data(), static_cast<uint16_t>(content.size()));
  }
  // The frames written since the last call, each text parsed (the writes
  // are done when the relay returns).
  std::vector<Json::Value> Frames() {
    char buf[65536];
    for (ssize_t n; (n = ::recv(fds_[1], buf, sizeof buf, MSG_DONTWAIT)) > 0;) wire_.append(buf, static_cast<size_t>(n));
    std::vector<Json::Value> out;
    while (wire_.size() >= 4) {
      const auto* b = reinterpret_cast<const unsigned char*>(wire_.data());
      const size_t n = (size_t{b[0]} << 24) | (size_t{b[1]} << 16) | (size_t{b[2]} << 8) | b[3];
      if (wire_.size() < 4 + n) break;
      Json::Value root;
      Json::CharReaderBuilder rb;
      std::string errors;
      std::unique_ptr<Json::CharReader> reader(rb.newCharReader());
      const char* text = wire_.data() + 4;
      EXPECT_TRUE(reader->parse(text, text + n, &root, &errors)) << std::string(text, n);
      out.push_back(root);
      wire_.erase(0, 4 + n);
    }
    return out;
  }

 private:
  std::unique_ptr<CAgentAdpIns> ins_;
  int fds_[2] = {-1, -1};
  std::string wire_;
};

// ---- the rule of each report

struct RelayRuleRow {
  const char* name;
  uint16_t event;
  std::vector<uint8_t> content;
  uint32_t state;
  const char* sent;    // eventid of the frame sent, or null: nothing sent
  const char* member;  // a member of the frame (a path "a.b") and its compact value
  const char* value;
  const char* logged;  // a WARN or ERROR record of the adapter, or null: none
};

void PrintTo(const RelayRuleRow& row, std::ostream* os) { *os << row.name; }

const Json::Value& RelayMember(const Json::Value& root, const std::string& path) {
  const size_t dot = path.find('.');
  if (dot == std::string::npos) return root[path];
  return RelayMember(root[path.substr(0, dot)], path.substr(dot + 1));
}

constexpr uint32_t kRelayConnected = AGT_ADP_STATE_CONNECTED;
constexpr uint32_t kRelayReged = AGT_ADP_STATE_REGED;

const RelayRuleRow kRelayRuleRows[] = {
    // held: stored while not registered (an error line), sent at once while registered
    {"ServerTypesHeld", EV_SHOULD_CONNSRV_MSG, RecordBytes(RelaySrvTypes({"sip"})), kRelayConnected, nullptr, nullptr, nullptr,
     "[CAgentAdpIns::OnShouldConSrvCmd]1"},
    {"ServerTypesSent", EV_SHOULD_CONNSRV_MSG, RecordBytes(RelaySrvTypes({"sip", "gk"})), kRelayReged, "EV_SHOULD_CONNSRV_MSG",
     "conn_srv_type_info", R"(["sip","gk"])", nullptr},
    {"ServerStatesHeld", EV_CONNSRV_CONN_MSG, RecordBytes(RelaySrvStates()), kRelayConnected, nullptr, nullptr, nullptr,
     "[CAgentAdpIns::OnConSrcConnCmd]1"},
    {"ServerStatesSent", EV_CONNSRV_CONN_MSG, RecordBytes(RelaySrvStates()), kRelayReged, "EV_CONNSRV_CONN_MSG",
     "conn_srv_state_info", R"([{"ip":"10.0.0.5","type":"sip"}])", nullptr},
    {"AlarmHeld", EV_ALARM_MSG, RecordBytes(RelayAlarm(9)), kRelayConnected, nullptr, nullptr, nullptr, "[CAgentAdpIns::OnAlarmCmd]1"},
    {"AlarmSent", EV_ALARM_MSG, RecordBytes(RelayAlarm(9, 0)), kRelayReged, "EV_ALARM_MSG", "alarm_info.code_id", "9", nullptr},
    {"ConferenceHeld", EV_CONF_INFO, RecordBytes(RelayConfInfo("1234")), kRelayConnected, nullptr, nullptr, nullptr,
     "[CAgentAdpIns::OnConfInfoCmd]1"},
    {"ConferenceSent", EV_CONF_INFO, RecordBytes(RelayConfInfo("1234")), kRelayReged, "EV_CONF_INFO", "conf_info.conf_e164",
     R"("1234")", nullptr},
    {"VersionHeld", EV_VERSION_MSG, RecordBytes(uint32_t{1}), kRelayConnected, nullptr, nullptr, nullptr,
     "[CAgentAdpIns::OnVersionCmd]1"},
    {"VersionSent", EV_VERSION_MSG, RecordBytes(uint32_t{1}), kRelayReged, "EV_VERSION_MSG", "recommend", "1", nullptr},
    {"NetInfoHeld", EV_NETINFO_MSG, RecordBytes(RelayNetInfo("10.1.1.1")), kRelayConnected, nullptr, nullptr, nullptr,
     "[CAgentAdpIns::OnNetInfoCmd]1"},
    {"NetInfoSent", EV_NETINFO_MSG, RecordBytes(RelayNetInfo("10.1.1.1")), kRelayReged, "EV_NETINFO_MSG", "netinfo.ip",
     R"("10.1.1.1")", nullptr},
    // registered: dropped while not registered
    {"DisconnectedServersDropped", EV_CONNSRV_DESC_MSG, RecordBytes(RelaySrvTypes({"gk"})), kRelayConnected, nullptr, nullptr, nullptr,
     "[CAgentAdpIns::OnConSrvDescCmd]1"},
    {"DisconnectedServersSent", EV_CONNSRV_DESC_MSG, RecordBytes(RelaySrvTypes({"gk"})), kRelayReged, "EV_CONNSRV_DESC_MSG",
     "conn_srv_type_info", R"(["gk"])", nullptr},
    {"PerformanceDropped", EV_PFMINFO_MSG, RecordBytes(RelayPfmInfo()), kRelayConnected, nullptr, nullptr, nullptr,
     "[CAgentAdpIns::OnPFMInfoCmd]1"},
    {"PerformanceSent", EV_PFMINFO_MSG, RecordBytes(RelayPfmInfo()), kRelayReged, "EV_PFMINFO_MSG", "pfm_info.cpu_userate", "37",
     nullptr},
    {"PerformanceShortFormSent", EV_PFMINFO_MSG, {37, 0, 0, 0, 9, 9, 9, 9, 1, 0, 0, 0}, kRelayReged, "EV_PFMINFO_MSG",
     "pfm_info.cpu_userate", "0", nullptr},
    {"CodecStatusDropped", EV_MT_CODEC_STATUS_MSG, RecordBytes(TAgtCodecStatus{}), kRelayConnected, nullptr, nullptr, nullptr,
     "[CAgentAdpIns::OnCodecStatusCmd]1"},
    {"ExceptionDropped", EV_EXCEPTION_FILE, RecordBytes(TAgtExceptionFile{}), kRelayConnected, nullptr, nullptr, nullptr,
     "[CAgentAdpIns::OnExceptionFileCmd]1"},
    {"ExceptionSent", EV_EXCEPTION_FILE, RecordBytes(TAgtExceptionFile{}), kRelayReged, "EV_EXCEPTION_FILE",
     "execption_info.execption_file", R"("")", nullptr},
    {"BandwidthDropped", EV_BANDWIDTH_MSG, RecordBytes(TAgtBandwidth{}), kRelayConnected, nullptr, nullptr, nullptr,
     "[CAgentAdpIns::OnBandwidthCmd]1"},
    {"BandwidthSent", EV_BANDWIDTH_MSG, RecordBytes(TAgtBandwidth{800, 2, {}, 900, 3, {}}), kRelayReged, "EV_BANDWIDTH_MSG",
     "recv_bandwidth.bandwidth", "900", nullptr},
    // any: sent whenever a connection exists
    {"PerformanceSecondForm", EV_PFMINFO_EX_MSG, RecordBytes(RelayPfmInfo()), kRelayConnected, "EV_PFMINFO_MSG",
     "pfm_info.cpu_userate", "37", nullptr},
    {"LogRefused", EV_GETLOG_NACK, RecordBytes(uint32_t{4}), kRelayConnected, "EV_GETLOG_NACK", "reasoncode", "4", nullptr},
    {"LogRefusedWithoutCode", EV_GETLOG_NACK, {}, kRelayConnected, "EV_GETLOG_NACK", "reasoncode", "0", nullptr},
    {"CaptureStarted", EV_PACKETCAPTURE_START_ACK, {}, kRelayConnected, "EV_PACKETCAPTURE_START_ACK", "eventid",
     R"("EV_PACKETCAPTURE_START_ACK")", nullptr},
    {"CaptureStartRefused", EV_PACKETCAPTURE_START_NACK, RecordBytes(uint32_t{5}), kRelayConnected,
     "EV_PACKETCAPTURE_START_NACK", "reasoncode", "5", nullptr},
    {"CaptureStopRefused", EV_PACKETCAPTURE_STOP_NACK, RecordBytes(uint32_t{6}), kRelayConnected, "EV_PACKETCAPTURE_STOP_NACK",
     "reasoncode", "6", nullptr},
    {"VolumeWhileConnected", EV_VOLUME_ACK, RecordBytes(TAgtVolume{40, 60}), kRelayConnected, "EV_VOLUME_ACK",
     "volume_info", R"({"input":40,"output":60})", nullptr},
    {"Blunt", EV_BLUNT_INFO, RecordBytes(uint32_t{7}), kRelayConnected, "EV_BLUNT_INFO", "blunt_info.count", "7", nullptr},
    {"AudioVideoStatus", EV_AUDIO_VIDEO_STATUS_ACK, RecordBytes(TAgtAudVidStatus{}), kRelayConnected,
     "EV_AUDIO_VIDEO_STATUS_ACK", "video_input_sign", "[]", nullptr},
    {"StateSecret", EV_STATE_SECRET_INFO, RecordBytes(uint32_t{2}), kRelayConnected, "EV_STATE_SECRET_INFO", "state_secret", "2",
     nullptr},
    {"VideoFormat", EV_VIDEO_FORMAT_INFO, TextBytes("1080P"), kRelayConnected, "EV_VIDEO_FORMAT_INFO", "video_format",
     R"("1080P")", nullptr},
    {"VideoFormatCutTo32", EV_VIDEO_FORMAT_INFO, TextBytes(std::string(32, 'a') + "bcd"), kRelayConnected,
     "EV_VIDEO_FORMAT_INFO", "video_format", R"("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")", nullptr},
    {"NetworkOptions", EV_NETWORK_CONFIG_INFO, RecordBytes(TAgtNetworkCfg{1, 0, 5, 0}), kRelayConnected,
     "EV_NETWORK_CONFIG_INFO", "network_config.fec", "1", nullptr},
    {"VideoFormatResult", EV_CONFIG_1ST_VIDEO_FORMAT_NTF, RecordBytes(RelayCfgResult()), kRelayConnected,
     "EV_CONFIG_1ST_VIDEO_FORMAT_NTF", "devid", R"("dev-c")", nullptr},
    {"RegAddrResult", EV_CONFIG_REG_ADDR_NTF, RecordBytes(RelayCfgResult()), kRelayConnected, "EV_CONFIG_REG_ADDR_NTF", "result", "1",
     nullptr},
    {"NetworkResult", EV_CONFIG_NETWORK_NTF, RecordBytes(RelayCfgResult()), kRelayConnected, "EV_CONFIG_NETWORK_NTF", "result", "1",
     nullptr},
    {"WebrtcStatistics", EV_WEBRTC_STATIS, RecordBytes(RelayWebrtc()), kRelayConnected, "EV_WEBRTC_STATIS", "devid", R"("dev-w")",
     nullptr},
    {"CamerasAdded", EV_CAMERAS_ADD, RecordBytes(RelayCameras()), kRelayConnected, "EV_CAMERAS_ADD", "cameras", "", nullptr},
    {"CamerasUpdated", EV_CAMERAS_UPDATE, RecordBytes(RelayCameras()), kRelayConnected, "EV_CAMERAS_UPDATE", "cameras", "", nullptr},
    {"CamerasDeleted", EV_CAMERAS_DEL, RecordBytes(RelayDeviceIds()), kRelayConnected, "EV_CAMERAS_DEL", "id.id", "[3,7]", nullptr},
    {"MicrophonesUpdated", EV_MICROPHONES_UPDATE, RecordBytes(RelayCameras()), kRelayConnected, "EV_MICROPHONES_UPDATE",
     "microphones", "", nullptr},
    {"MicrophonesDeleted", EV_MICROPHONES_DEL, RecordBytes(RelayDeviceIds()), kRelayConnected, "EV_MICROPHONES_DEL", "id.id",
     "[3,7]", nullptr},
    {"CollectedDataUnchanged", EV_COLLECT_DATA_MSG, TextBytes(R"({"eventid":"EV_MEDIA_DATA","v":[1,2]})"), kRelayConnected,
     "EV_MEDIA_DATA", "v", "[1,2]", nullptr},
    {"CollectedDataWithItsNul", EV_COLLECT_DATA_MSG, TextBytes(std::string(R"({"eventid":"EV_MEDIA_DATA"})") + '\0'),
     kRelayConnected, "EV_MEDIA_DATA", "eventid", R"("EV_MEDIA_DATA")", nullptr},
    {"OperateInfo", EV_MT_OPERATE_INFO, RecordBytes(RelayOperate()), kRelayConnected, "EV_MT_OPERATE_INFO", "operate", R"("mute")",
     nullptr},
    // the log upload's answers and the upload's outcome (posted by the HTTP callback)
    {"LogAckWithoutRecord", EV_GETLOG_ACK, {}, kRelayConnected, "EV_GETLOG_ACK", "url", R"("")", nullptr},
    {"LogUploadDone", kAgtAdpEvUploadResult, RecordBytes(TAgtAdpUploadResult{EV_UPLOAD_LOG_CMD, 1}), kRelayConnected,
     "EV_LOG_UPLOAD_PROGRESS_NTF", "progress", "100", nullptr},
    {"CaptureUploadDone", kAgtAdpEvUploadResult, RecordBytes(TAgtAdpUploadResult{EV_UPLOAD_PACKETCAPTURE_CMD, 1}),
     kRelayConnected, "EV_PACKETCAPTURE_UPLOAD_PROGRESS_NTF", "progress", "100", nullptr},
    {"UploadOfNoKnownEvent", kAgtAdpEvUploadResult, RecordBytes(TAgtAdpUploadResult{EV_REG_REQ, 1}), kRelayConnected,
     nullptr, nullptr, nullptr, nullptr},
    {"UploadFailed", kAgtAdpEvUploadResult, RecordBytes(TAgtAdpUploadResult{EV_UPLOAD_LOG_CMD, 0}), kRelayConnected,
     nullptr, nullptr, nullptr, nullptr},
    // accepted, nothing done
    {"CaptureUploadIgnored", EV_UPLOAD_PACKETCAPTURE_CMD, {}, kRelayReged, nullptr, nullptr, nullptr, nullptr},
    {"MicrophonesAddedIgnored", EV_MICROPHONES_ADD, RecordBytes(RelayCameras()), kRelayReged, nullptr, nullptr, nullptr, nullptr},
};

class AdpRelayRuleTest : public ::testing::TestWithParam<RelayRuleRow> {};

TEST_P(AdpRelayRuleTest, SendsHoldsOrDrops) {
  const RelayRuleRow& row = GetParam();
  adptest::AdpLog log;
  RelayWire wire;
  wire.SetState(row.state);
  EXPECT_TRUE(wire.Relay(row.event, row.content));
  const std::vector<Json::Value> frames = wire.Frames();
  if (row.sent == nullptr) {
    EXPECT_TRUE(frames.empty()) << RelayCompact(frames.front());
  } else {
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]["eventid"].asString(), row.sent);
    const Json::Value& member = RelayMember(frames[0], row.member);
    if (*row.value == '\0') {
      EXPECT_FALSE(member.isNull()) << RelayCompact(frames[0]);
    } else {
      EXPECT_EQ(RelayCompact(member), row.value) << RelayCompact(frames[0]);
    }
  }
  if (row.logged != nullptr) {
    EXPECT_EQ(log.Count(row.logged), 1u) << log.Text();
  }
  // Not being registered is routine (no NMS, or before its registration):
  // a held or dropped report is a warning, never an error.
  EXPECT_EQ(log.Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, AdpRelayRuleTest, ::testing::ValuesIn(kRelayRuleRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdpRelay, OtherEventsAreNotRelays) {
  RelayWire wire;
  for (const uint16_t event : {EV_REG_REQ, EV_REG_ACK, EV_HEARTBEAT_ACK, EV_PFMINFO_REQ, EV_GETLOG_REQ,
                               EV_LOG_UPLOAD_PROGRESS_NTF, uint16_t{29062}}) {
    EXPECT_FALSE(wire.Relay(event, {})) << event;
  }
  EXPECT_TRUE(wire.Frames().empty());
}

// ---- held reports at the registration

TEST(AdpRelay, HeldReportsGoOutOnceInTheirOrderAtTheRegistration) {
  adptest::AdpLog log;
  RelayWire wire;
  wire.SetState(kRelayConnected);
  // Arrival order differs from the flush order; a held kind keeps its latest record.
  wire.Relay(EV_CONF_INFO, RecordBytes(RelayConfInfo("111")));
  for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) wire.Relay(EV_NETINFO_MSG, RecordBytes(RelayNetInfo(ip)));
  for (uint32_t code = 1; code <= 5; ++code) wire.Relay(EV_ALARM_MSG, RecordBytes(RelayAlarm(code)));
  wire.Relay(EV_VERSION_MSG, RecordBytes(uint32_t{0}));
  wire.Relay(EV_CONNSRV_CONN_MSG, RecordBytes(RelaySrvStates()));
  wire.Relay(EV_SHOULD_CONNSRV_MSG, RecordBytes(RelaySrvTypes({"old"})));
  wire.Relay(EV_SHOULD_CONNSRV_MSG, RecordBytes(RelaySrvTypes({"sip", "gk"})));
  wire.Relay(EV_CONF_INFO, RecordBytes(RelayConfInfo("222")));
  EXPECT_TRUE(wire.Frames().empty());

  wire.SetState(kRelayReged);
  wire.Ins().SendHeldReports();
  const std::vector<Json::Value> frames = wire.Frames();
  std::vector<std::string> ids;
  for (const Json::Value& f : frames) ids.push_back(f["eventid"].asString());
  EXPECT_EQ(ids, (std::vector<std::string>{"EV_SHOULD_CONNSRV_MSG", "EV_CONNSRV_CONN_MSG", "EV_NETINFO_MSG",
                                           "EV_ALARM_MSG", "EV_ALARM_MSG", "EV_ALARM_MSG", "EV_ALARM_MSG",
                                           "EV_ALARM_MSG", "EV_VERSION_MSG", "EV_CONF_INFO"}));
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_EQ(RelayCompact(frames[0]["conn_srv_type_info"]), R"(["sip","gk"])");
  EXPECT_EQ(frames[2]["netinfo"]["ip"].asString(), "10.0.0.3");
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(frames[3 + i]["alarm_info"]["code_id"].asUInt(), i + 1);
  EXPECT_EQ(frames[8]["recommend"].asInt(), 0);
  EXPECT_EQ(frames[9]["conf_info"]["conf_e164"].asString(), "222");

  // Flags cleared, list emptied: nothing goes out twice; a sixth alarm goes at once.
  EXPECT_TRUE(wire.Ins().m_vecTAlarmInfo.empty());
  wire.Ins().SendHeldReports();
  EXPECT_TRUE(wire.Frames().empty());
  wire.Relay(EV_ALARM_MSG, RecordBytes(RelayAlarm(6)));
  const std::vector<Json::Value> sixth = wire.Frames();
  ASSERT_EQ(sixth.size(), 1u);
  EXPECT_EQ(sixth[0]["alarm_info"]["code_id"].asUInt(), 6u);
  EXPECT_EQ(log.Count("[CAgentAdpIns::OnAlarmCmd]1"), 5u);
  EXPECT_EQ(log.Count("[CAgentAdpIns::OnNetInfoCmd]1"), 3u);
}

TEST(AdpRelay, NothingHeldSendsNothing) {
  RelayWire wire;
  wire.SetState(kRelayReged);
  wire.Ins().SendHeldReports();
  EXPECT_TRUE(wire.Frames().empty());
}

TEST(AdpRelay, HeldAlarmsKeepTheNewest256) {
  adptest::AdpLog log;
  RelayWire wire;
  wire.SetState(kRelayConnected);
  for (uint32_t code = 1; code <= 300; ++code) wire.Relay(EV_ALARM_MSG, RecordBytes(RelayAlarm(code)));
  EXPECT_EQ(wire.Ins().m_vecTAlarmInfo.size(), kAgtAdpMaxHeldAlarms);
  // Each drop is a warning naming the dropped alarm, oldest first.
  EXPECT_EQ(log.Count("oldest dropped"), 44u);
  EXPECT_EQ(log.Count("oldest dropped: dwCodeId = 1\n"), 1u);
  EXPECT_EQ(log.Count("oldest dropped: dwCodeId = 44\n"), 1u);
  EXPECT_EQ(log.Count("oldest dropped: dwCodeId = 45\n"), 0u);

  wire.SetState(kRelayReged);
  wire.Ins().SendHeldReports();
  const std::vector<Json::Value> frames = wire.Frames();
  ASSERT_EQ(frames.size(), kAgtAdpMaxHeldAlarms);
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i]["alarm_info"]["code_id"].asUInt(), 45 + i);
}

// ---- reports the adapter rewrites or names

TEST(AdpRelay, CodecStatusCarriesTheRegisteredDevice) {
  RelayWire wire;
  wire.SetState(kRelayReged);
  PutText(wire.Ins().m_tDevRegInfo.m_achDevId, std::string(64, 'i') + "beyond");
  PutText(wire.Ins().m_tDevRegInfo.m_achDevType, "SKY");
  TAgtCodecStatus status{};
  PutText(status.m_achDevId, "agent-id");
  PutText(status.m_achDevType, "agent-type");
  status.m_tAudEnc.m_byCount = 2;
  wire.Relay(EV_MT_CODEC_STATUS_MSG, RecordBytes(status));
  const std::vector<Json::Value> frames = wire.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["eventid"].asString(), "EV_MT_CODEC_STATUS_MSG");
  EXPECT_EQ(frames[0]["devid"].asString(), std::string(64, 'i'));
  EXPECT_EQ(frames[0]["devtype"].asString(), "SKY");
  EXPECT_EQ(frames[0]["audio_encoder_status"].size(), 2u);
}

TEST(AdpRelay, CaptureStopNamesTheFileByTheLocalTime) {
  RelayWire wire;
  wire.SetState(kRelayConnected);
  const time_t before = static_cast<time_t>(ZurClockWallNowSec());
  wire.Relay(EV_PACKETCAPTURE_STOP_ACK, {});
  const time_t after = static_cast<time_t>(ZurClockWallNowSec());
  const std::vector<Json::Value> frames = wire.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["eventid"].asString(), "EV_PACKETCAPTURE_STOP_ACK");
  EXPECT_EQ(frames[0]["devid"].asString(), "");  // no capture request fills it
  const std::string name = wire.Ins().m_achCapFileName;
  EXPECT_EQ(frames[0]["url"].asString(), name);
  bool matched = false;
  for (time_t t = before; t <= after && !matched; ++t) {
    tm local{};
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d_%02d-%02d-%02d_netcap.pcap", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    matched = name == expected;
  }
  EXPECT_TRUE(matched) << name;
  EXPECT_EQ(name.size(), std::strlen("2024-03-05_14-07-09_netcap.pcap"));
}

TEST(AdpRelay, ReportsAreLostWithoutAConnection) {
  adptest::AdpLog log;
  RelayWire wire;
  wire.SetState(kRelayReged);
  wire.Ins().m_hNMSNode = 0;
  wire.Relay(EV_VOLUME_ACK, RecordBytes(TAgtVolume{1, 2}));
  wire.Relay(EV_NETINFO_MSG, RecordBytes(RelayNetInfo("10.0.0.9")));  // registered: not held, lost with the send
  EXPECT_EQ(wire.Ins().m_bNetInfoDropped, 0u);
  EXPECT_TRUE(wire.Frames().empty());
}

// ---- the registration on the bus harness, the fake NMS on loopback

class AdpRelayOnTheBus : public ::testing::Test, protected adptest::AdpOnTheBus {};

TEST_F(AdpRelayOnTheBus, RegistrationFlushesTheHeldReportsBeforeTheFirstHeartbeat) {
  using namespace std::chrono_literals;
  ASSERT_TRUE(nms_.Start());
  StartAdapter();

  // The NMS answers the registration late: the test sends its answer.
  ASSERT_TRUE(nms_.SetRegAnswer(nmstest::NmsRegAnswer::kSilent));
  PostToAdp(EV_REG_REQ, adptest::RegReq("127.0.0.1", nms_.TcpPort()));
  ASSERT_TRUE(nms_.WaitFrame("EV_REG_REQ"));
  ASSERT_EQ(State(), AGT_ADP_STATE_CONNECTED);

  // Connected, not registered.
  PostToAdp(EV_CONF_INFO, RecordBytes(RelayConfInfo("4321")));
  for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) PostToAdp(EV_NETINFO_MSG, RecordBytes(RelayNetInfo(ip)));
  for (uint32_t code = 101; code <= 105; ++code) PostToAdp(EV_ALARM_MSG, RecordBytes(RelayAlarm(code)));
  PostToAdp(EV_PFMINFO_MSG, RecordBytes(RelayPfmInfo()));               // dropped
  PostToAdp(EV_CONNSRV_DESC_MSG, RecordBytes(RelaySrvTypes({"gk"})));  // dropped, a warning
  PostToAdp(EV_UPLOAD_PACKETCAPTURE_CMD, {});                          // nothing
  PostToAdp(EV_MICROPHONES_ADD, RecordBytes(RelayCameras()));          // nothing
  PostToAdp(EV_VERSION_MSG, RecordBytes(uint32_t{1}));
  PostToAdp(EV_CONNSRV_CONN_MSG, RecordBytes(RelaySrvStates()));
  PostToAdp(EV_SHOULD_CONNSRV_MSG, RecordBytes(RelaySrvTypes({"sip"})));
  PostToAdp(EV_VOLUME_ACK, RecordBytes(TAgtVolume{3, 4}));             // sent at once
  ASSERT_TRUE(nms_.WaitFrame("EV_VOLUME_ACK"));

  ASSERT_TRUE(nms_.Send(R"({"eventid":"EV_REG_ACK"})"));
  ASSERT_TRUE(bus_->RunUntil([&] { return !agent_.RawEvents().empty(); }, 10s));
  EXPECT_EQ(agent_.RawEvents(), std::vector<uint16_t>{EV_REG_ACK});
  ASSERT_TRUE(nms_.WaitFrame("EV_HEARTBEAT_REQ"));
  PostToAdp(EV_ALARM_MSG, RecordBytes(RelayAlarm(106)));  // registered: at once
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(nms_.WaitFrame("EV_ALARM_MSG")) << i;

  std::vector<Json::Value> frames;
  for (const nmstest::NmsFrame& f : nms_.Frames()) frames.push_back(f.json);
  std::vector<std::string> ids;
  for (const Json::Value& f : frames) ids.push_back(f["eventid"].asString());
  EXPECT_EQ(ids, (std::vector<std::string>{"EV_REG_REQ", "EV_VOLUME_ACK", "EV_SHOULD_CONNSRV_MSG",
                                           "EV_CONNSRV_CONN_MSG", "EV_NETINFO_MSG", "EV_ALARM_MSG", "EV_ALARM_MSG",
                                           "EV_ALARM_MSG", "EV_ALARM_MSG", "EV_ALARM_MSG", "EV_VERSION_MSG",
                                           "EV_CONF_INFO", "EV_HEARTBEAT_REQ", "EV_ALARM_MSG"}));
  ASSERT_EQ(frames.size(), 14u);
  EXPECT_EQ(frames[4]["netinfo"]["ip"].asString(), "10.0.0.3");
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(frames[5 + i]["alarm_info"]["code_id"].asUInt(), 101 + i);
  EXPECT_EQ(frames[11]["conf_info"]["conf_e164"].asString(), "4321");
  EXPECT_EQ(frames[13]["alarm_info"]["code_id"].asUInt(), 106u);

  EXPECT_EQ(log_.Count("[CAgentAdpIns::OnPFMInfoCmd]1"), 1u);
  EXPECT_EQ(log_.Count("[CAgentAdpIns::OnConSrvDescCmd]1"), 1u);
  EXPECT_EQ(log_.Count("[CAgentAdpIns::OnDeviceRegAck] m_vecTAlarmInfo.size():5"), 1u);
  EXPECT_EQ(log_.Count("[CAgentAdpIns::OnAlarmCmd]dwCodeId = 106,bStatus = 1"), 1u);
}

}  // namespace
