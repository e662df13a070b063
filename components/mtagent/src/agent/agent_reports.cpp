// The agent's reports to the NMS: the servers the terminal should reach and
// those it reached, alarms (registration, version, restart after an
// exception), the exception log, the conference hand-over to the guard and
// the status relays. Every report is a zeroed fixed record posted to the
// adapter (PostToAgentAdp); texts are bounded copies with their NUL.
//
// The status relays are one table (kAgtRptRelays, one row per relay): the
// handler's name, the event posted, the step that reads and fills the record
// and posts it, and what a message without its body gets.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "agent/agent_handler.h"
#include "agent/agt_fillers.h"
#include "agent/agt_names.h"
#include "agent/agt_util.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace {

// Alarm codes of these reports (the guard raises others).
constexpr uint32_t kAgtRptAlarmRegFailed = 1006;   // registration of the call protocol in use failed
constexpr uint32_t kAgtRptAlarmRecommend = 1007;   // version recommendation
constexpr uint32_t kAgtRptAlarmException = 1008;   // restarted after an exception

// Longest texts taken from the configuration and the reports.
constexpr size_t kAgtRptSrvIpMax = 64;           // a server address of the table
constexpr size_t kAgtRptTimeMax = 32;            // exception time, version, report time
constexpr size_t kAgtRptExceptionLogMax = 8192;  // bytes of the exception log sent
constexpr size_t kAgtRptPortNameMax = 16;        // a signal status's port name

std::string AgtRptText(const google::protobuf::Message& record) {
  return DescribeRecord(record, {.single_line = true});
}

// The NMS's name of a server type ("" for a type it has no name for).
std::string AgtRptSrvTypeText(uint32_t svrType) {
  std::string text;
  AgtServerTypeName(svrType, text);
  return text;
}

// The call protocol in use: the call's while a call is up, else the
// configured one. A key that cannot be read counts as its defaults.
uint32_t AgtRptProtocolInUse() {
  const mt::TMtCallLinkSate call = AgtCallInfo();
  if (call.call_state() != mt::emCallIdle) return call.conf_protocol();
  return AgtRead<mt::TMTCallerProtocol>("emMt_Cfg_CallProtocol").protocol();
}

// Server types that stand for a call protocol, and the protocol of each.
struct AgtRptCallSrvRow {
  uint32_t svrType;
  uint32_t protocol;
};
constexpr AgtRptCallSrvRow kAgtRptCallSrvs[] = {
    {mt::emSIP, mt::emsip},
    {mt::emNonH323, mt::em323},
    {mt::emStdH323, mt::em323},
    {mt::emWebRtc, mt::emrtc},
};

const AgtRptCallSrvRow* AgtRptCallSrv(uint32_t svrType) {
  for (const AgtRptCallSrvRow& row : kAgtRptCallSrvs) {
    if (row.svrType == svrType) return &row;
  }
  return nullptr;
}

// A configured server's address: its domain when set, else its IPv4 address.
template <class TAddr>
std::string AgtRptCfgSrvAddr(const char* key) {
  const TAddr addr = AgtRead<TAddr>(key);
  if (!addr.domain().empty()) return addr.domain().substr(0, kAgtRptSrvIpMax);
  return mtIpToText(addr.ip());
}

bool AgtRptHasType(const mt::TServerInfos& table, uint32_t svrType) {
  for (const mt::TServerInfo& info : table.svr_infos()) {
    if (static_cast<uint32_t>(info.svr_type()) == svrType) return true;
  }
  return false;
}

// True when the first address-server item of the login states is logged in.
bool AgtRptApsLoggedIn() {
  const mt::TMtSvrStateTable states = AgtRead<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus");
  for (const mt::TMtSvrState& item : states.state_items()) {
    if (item.svr_type() == mt::emAPS) return item.svr_state() == mt::emLogin_Succ;
  }
  return false;
}

// Reads at most kAgtRptExceptionLogMax bytes of the exception log into the
// record's content (left empty when the file does not open).
void AgtRptReadExceptionLog(const std::string& path, TAgtExceptionFile& rec) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::GetExceptionLogContent] Can not open exception log!!!");
    return;
  }
  size_t got = 0;
  while (got < kAgtRptExceptionLogMax) {
    const size_t n = std::fread(rec.m_achExceptionFile + got, 1, kAgtRptExceptionLogMax - got, file);
    if (n == 0) break;
    got += n;
  }
  std::fclose(file);
  rec.m_achExceptionFile[got] = '\0';
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::GetExceptionLogContent] content: \n%s", rec.m_achExceptionFile);
}

// ---------------------------------------------------------------- status relays

void AgtRptFillBandwidth(CMtAgentMsgHandler& /*h*/, const mt::TMTNetStatus& body, TAgtBandwidth& rec) {
  if (body.is_timeout()) {
    rec.m_wSendDropRate = 1000;
    rec.m_wRecvDropRate = 1000;
    return;
  }
  rec.m_dwSendBandwidth = body.up_bandwidth_info().band_width();
  rec.m_wSendDropRate = static_cast<uint16_t>(body.up_bandwidth_info().drop_rate());
  rec.m_dwRecvBandwidth = body.down_bandwidth_info().band_width();
  rec.m_wRecvDropRate = static_cast<uint16_t>(body.down_bandwidth_info().drop_rate());
}

void AgtRptFillNetInfo(CMtAgentMsgHandler& /*h*/, const mt::TNMSNetInfo& body, TAgtNetInfo& rec) {
  AgtPutText(rec.m_achIp, body.ip(), 128);
  AgtPutText(rec.m_achDns, body.dns(), 16);
  std::string sipLink;
  (void)AgtSipLinkProtocolText(sipLink);
  AgtPutText(rec.m_achSipLinkProtocol, sipLink, 16);
  AgtPutText(rec.m_achGateway, body.gateway(), 16);
}

void AgtRptFillPfmUsage(CMtAgentMsgHandler& h, const mt::TMtPfmInfo& body, CMtAgentMsgHandler::TPfmUsage& rec) {
  rec.cpu = body.cpu_userate();
  rec.disk = body.disk_userate();
  rec.memory = body.mem_userate();
  h.m_tPfmUsage = rec;
}

void AgtRptFillVolume(CMtAgentMsgHandler& /*h*/, TAgtVolume& rec) {
  rec.m_dwInput = AgtRead<mt::TU32>("emMt_Cfg_AudVolIn").value();
  rec.m_dwOutput = AgtRead<mt::TU32>("emMt_Cfg_AudVolOut").value();
}

void AgtRptFillSignals(CMtAgentMsgHandler& /*h*/, const mt::TMtNtfAgentSignalInfo& body, TAgtAudVidStatus& rec) {
  constexpr uint32_t kNameLen = kAgtRptPortNameMax + 1;
  TAgtSignStatusList& audIn = rec.m_tAudioInput;
  for (const mt::TAudInputState& port : body.aud_in_list()) {
    if (audIn.m_byCount >= kAgtSignCap) break;
    MT_LOG_INFO(kAgentModule, "[OnGetAudVidStatusRsp]EmHDAudPortIn_Name[%s]",
                mt::EmHDAudPortIn_Name(port.emaudinputtype()).c_str());
    TAgtSignStatus& sign = audIn.m_atSign[audIn.m_byCount++];
    (void)AgtAudInPortName(port.emaudinputtype(), sign.m_achType, kNameLen);
    sign.m_bStatus = port.bused() ? 1 : 0;
  }
  TAgtSignStatusList& audOut = rec.m_tAudioOutput;
  for (const mt::TAudOutputState& port : body.aud_out_list()) {
    if (audOut.m_byCount >= kAgtSignCap) break;
    MT_LOG_INFO(kAgentModule, "[OnGetAudVidStatusRsp]EmHDAudPortOut_Name[%s]",
                mt::EmHDAudPortOut_Name(port.emaudoutputtype()).c_str());
    TAgtSignStatus& sign = audOut.m_atSign[audOut.m_byCount++];
    (void)AgtAudOutPortName(port.emaudoutputtype(), sign.m_achType, kNameLen);
    sign.m_bStatus = port.bused() ? 1 : 0;
  }
  TAgtSignStatusList& vidIn = rec.m_tVideoInput;
  for (int i = 0; i < body.vid_in_list_size() && vidIn.m_byCount < kAgtSignCap; ++i) {
    const mt::TVidInputState& port = body.vid_in_list(i);
    TAgtSignStatus& sign = vidIn.m_atSign[vidIn.m_byCount];
    (void)CMtAgentMsgHandler::GetVideoPortTagName(port.video_port(), sign.m_achType, kNameLen);
    sign.m_bStatus = port.bused() ? 1 : 0;
    ++vidIn.m_byCount;
    MT_LOG_INFO(kAgentModule, "CMtAgentMsgHandler::OnGetAudVidStatusRsp[%s][%s][%d][%d]",
                mt::EmMtVideoPort_Name(port.video_port()).c_str(), sign.m_achType, vidIn.m_byCount, i);
  }
}

void AgtRptFillNetworkCfg(CMtAgentMsgHandler& /*h*/, TAgtNetworkCfg& rec) { AgtFillNetworkCfg(rec); }

void AgtRptFillStateSecret(CMtAgentMsgHandler& /*h*/, const mt::TBOOL32& body, uint32_t& rec) {
  rec = body.value() ? 1 : 0;
}

void AgtRptFillBlunt(CMtAgentMsgHandler& /*h*/, const mt::TU32& body, uint32_t& rec) { rec = body.value(); }

void AgtRptFillOperate(CMtAgentMsgHandler& /*h*/, const mt::TMTAgentOperateInfo& body, TAgtOperateInfo& rec) {
  AgtPutText(rec.m_achDevId, body.dev_id());
  std::string devType;
  AGENT::ModelMt2Nms(body.model(), devType);
  AgtPutText(rec.m_achDevType, devType);
  AgtPutText(rec.m_achRptTime, body.rpt_time());
  AgtPutText(rec.m_achOperate, body.operate());
}

void AgtRptFillCameras(CMtAgentMsgHandler& h, const mt::TMTAgentCameraInfolist& body, TAgtDeviceList& rec) {
  h.m_tCameraList = body;
  AgtFillCameraList(rec, h.m_tCameraList);
}

void AgtRptFillMicrophones(CMtAgentMsgHandler& h, const mt::TMTAgentMicrophoneList& body, TAgtDeviceList& rec) {
  h.m_tMicList = body;
  AgtFillMicrophoneList(rec, h.m_tMicList);
}

// One relay's step: false when the message lacks what it needs (nothing
// posted then).
using AgtRptRelayFn = bool (*)(CMtAgentMsgHandler& h, const CMtMsg* msg, uint16_t event);

// Body 0 of type TBody filled into a zeroed TRec.
template <class TBody, class TRec, void (*Fill)(CMtAgentMsgHandler&, const TBody&, TRec&)>
bool AgtRptFromBody(CMtAgentMsgHandler& h, const CMtMsg* msg, uint16_t event) {
  const TBody* body = msg != nullptr ? msg->GetBody<TBody>(0) : nullptr;
  if (body == nullptr) return false;
  TRec rec{};
  Fill(h, *body, rec);
  (void)h.PostRecordToAgentAdp(event, rec);
  return true;
}

// A record read from the data store; the message (any, or none) only
// triggers it.
template <class TRec, void (*Fill)(CMtAgentMsgHandler&, TRec&)>
bool AgtRptFromStore(CMtAgentMsgHandler& h, const CMtMsg* /*msg*/, uint16_t event) {
  TRec rec{};
  Fill(h, rec);
  (void)h.PostRecordToAgentAdp(event, rec);
  return true;
}

// The WebRTC statistics: the text (body 0) and its header (body 1), with the
// device of the last login.
bool AgtRptWebRtc(CMtAgentMsgHandler& h, const CMtMsg* msg, uint16_t event) {
  const mt::TString* stats = msg != nullptr ? msg->GetBody<mt::TString>(0) : nullptr;
  const mt::TAgentWebRtcStatis* head = msg != nullptr ? msg->GetBody<mt::TAgentWebRtcStatis>(1) : nullptr;
  if (stats == nullptr || head == nullptr) return false;
  MT_LOG_DEBUG(kAgentModule, "[CMtAgentMsgHandler::OnWebRtcStatisNtf] tStatis=%s\n", AgtRptText(*head).c_str());
  TAgtWebrtcStatis rec{};
  std::string devType;
  AGENT::ModelMt2Nms(h.m_tNmsLoginCfg.model(), devType);
  AgtPutText(rec.m_achDevType, devType, 64);
  AgtPutText(rec.m_achDevId, h.m_tNmsLoginCfg.dev_id(), 64);
  AgtPutText(rec.m_achConfE164, head->conf_e164(), 13);
  AgtPutText(rec.m_achMtE164, head->mt_e164(), 13);
  rec.m_llCapTimestamp = static_cast<int64_t>(head->timestamp());
  AgtPutText(rec.m_achMediaType, head->mediatype(), 16);
  AgtPutText(rec.m_achDirect, head->direct(), 8);
  AgtPutText(rec.m_achStats, stats->value(), 8191);
  MT_LOG_DEBUG(kAgentModule,
               "[CMtAgentMsgHandler::OnWebRtcStatisNtf] devid=%s, devtype=%s \ntAgentStatis=%s \nachStatis=%s",
               rec.m_achDevId, rec.m_achDevType, AgtRptText(*head).c_str(), rec.m_achStats);
  (void)h.PostRecordToAgentAdp(event, rec);
  return true;
}

// What a relay logs and returns for a message it cannot report.
enum class AgtRptMissing {
  kWarn,           // the common "no body" line (WARN), the row's result
  kError,          // the row's line at ERROR, for a null message and a missing body alike, 0
  kNullLineWarn,   // the row's line (WARN) for a null message, else the common line; the row's result
};

struct AgtRptRelayRow {
  const char* handler;    // the handler's name, as its log lines give it
  uint16_t event;         // posted to the adapter
  AgtRptRelayFn relay;
  bool logsOwnBody;       // the step logs what it took (the common line leaves the body out)
  AgtRptMissing missing;
  const char* missingLine;  // the row's line, "" for none
  uint32_t missingResult;   // for kWarn and kNullLineWarn
};

constexpr AgtRptRelayRow kAgtRptRelays[] = {
    {"OnBandwidthCmd", EV_BANDWIDTH_MSG, &AgtRptFromBody<mt::TMTNetStatus, TAgtBandwidth, &AgtRptFillBandwidth>,
     false, AgtRptMissing::kError, "[CMtAgentMsgHandler::OnBandwidthCmd]NULL == pcNetStatus\n", 0},
    {"OnNetInfoCmd", EV_NETINFO_MSG, &AgtRptFromBody<mt::TNMSNetInfo, TAgtNetInfo, &AgtRptFillNetInfo>, false,
     AgtRptMissing::kError, "[CMtAgentMsgHandler::OnNetInfoCmd]NULL == pcNetInfo\n", 0},
    {"OnMtPfmInfoNtf", EV_PFMINFO_MSG, &AgtRptFromBody<mt::TMtPfmInfo, CMtAgentMsgHandler::TPfmUsage, &AgtRptFillPfmUsage>, false,
     AgtRptMissing::kWarn, "", 0},
    {"OnGetVolumeReq", EV_VOLUME_ACK, &AgtRptFromStore<TAgtVolume, &AgtRptFillVolume>, false, AgtRptMissing::kWarn,
     "", 0},
    {"OnGetAudVidStatusRsp", EV_AUDIO_VIDEO_STATUS_ACK,
     &AgtRptFromBody<mt::TMtNtfAgentSignalInfo, TAgtAudVidStatus, &AgtRptFillSignals>, false, AgtRptMissing::kWarn,
     "", 0},
    {"OnNetworkCfgUpdNtf", EV_NETWORK_CONFIG_INFO, &AgtRptFromStore<TAgtNetworkCfg, &AgtRptFillNetworkCfg>, false,
     AgtRptMissing::kWarn, "", 0},
    {"OnStateSecretUpdNtf", EV_STATE_SECRET_INFO, &AgtRptFromBody<mt::TBOOL32, uint32_t, &AgtRptFillStateSecret>,
     false, AgtRptMissing::kWarn, "", 0},
    {"OnBluntInfoNtf", EV_BLUNT_INFO, &AgtRptFromBody<mt::TU32, uint32_t, &AgtRptFillBlunt>, false,
     AgtRptMissing::kWarn, "", 0},
    {"OnWebRtcStatisNtf", EV_WEBRTC_STATIS, &AgtRptWebRtc, true, AgtRptMissing::kWarn, "", 1},
    {"OnReportOperateInfoNtf", EV_MT_OPERATE_INFO,
     &AgtRptFromBody<mt::TMTAgentOperateInfo, TAgtOperateInfo, &AgtRptFillOperate>, false,
     AgtRptMissing::kNullLineWarn, "[CMtAgentMsgHandler::OnReportOperateInfoNtf] pcMtMsg is null", 1},
    {"OnUpdateCamerasNtf", EV_CAMERAS_UPDATE,
     &AgtRptFromBody<mt::TMTAgentCameraInfolist, TAgtDeviceList, &AgtRptFillCameras>, false,
     AgtRptMissing::kNullLineWarn, "[CMtAgentMsgHandler::OnUpdateCamerasNtf] pcMtMsg is null", 1},
    {"OnUpdateMicrophonesNtf", EV_MICROPHONES_UPDATE,
     &AgtRptFromBody<mt::TMTAgentMicrophoneList, TAgtDeviceList, &AgtRptFillMicrophones>, false,
     AgtRptMissing::kNullLineWarn, "[CMtAgentMsgHandler::OnUpdateMicrophonesNtf] pcMtMsg is null", 1},
};

// The row of a handler, found when the handler compiles.
consteval const AgtRptRelayRow& AgtRptRow(std::string_view handler) {
  for (const AgtRptRelayRow& row : kAgtRptRelays) {
    if (std::string_view(row.handler) == handler) return row;
  }
  throw "no relay row of that handler";
}

uint32_t AgtRptRelay(CMtAgentMsgHandler& h, const CMtMsg* msg, const AgtRptRelayRow& row) {
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::%s]", row.handler);
  // The body once, at DEBUG: a WebRTC text alone is up to 8 KB.
  if (msg != nullptr && msg->GetBodyCount() > 0 && !row.logsOwnBody) {
    MT_LOG_DEBUG(kAgentModule, "[CMtAgentMsgHandler::%s] %s [%s]", row.handler, msg->GetMsgId().c_str(),
                 AgtRptText(*msg->GetBody(0)).c_str());
  }
  if (row.relay(h, msg, row.event)) return 1;
  switch (row.missing) {
    case AgtRptMissing::kError:
      MT_LOG_ERROR(kAgentModule, "%s", row.missingLine);
      return 0;
    case AgtRptMissing::kNullLineWarn:
      if (msg == nullptr) {
        MT_LOG_WARN(kAgentModule, "%s", row.missingLine);
        return row.missingResult;
      }
      break;
    case AgtRptMissing::kWarn:
      break;
  }
  MT_LOG_WARN(kAgentModule, "[CMtAgentMsgHandler::%s] no body, nothing reported\n", row.handler);
  return row.missingResult;
}

}  // namespace

// ---------------------------------------------------------------- alarms

void CMtAgentMsgHandler::ReportAlarm(uint32_t dwCodeId, uint32_t bStatus) {
  const TAlarmInfo alarm = AgtFillAlarm(dwCodeId, bStatus);
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::ReportAlarm]dwCodeId = %d,bStatus = %d\n",
              static_cast<int>(dwCodeId), static_cast<int>(bStatus));
  (void)PostRecordToAgentAdp(EV_ALARM_MSG, alarm);
}

bool CMtAgentMsgHandler::IsShouldConSrvType(uint32_t svrType) const {
  for (int type : m_tShouldConSrvTypes.svr_type()) {
    if (static_cast<uint32_t>(type) == svrType) return true;
  }
  return false;
}

bool CMtAgentMsgHandler::IsSrvTypeOfCallProtocol(uint32_t svrType) const {
  const AgtRptCallSrvRow* row = AgtRptCallSrv(svrType);
  return row != nullptr && row->protocol == AgtRptProtocolInUse();
}

uint32_t CMtAgentMsgHandler::OnGKRegistResult(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::TU32* protocol = pcMsg != nullptr ? pcMsg->GetBody<mt::TU32>(0) : nullptr;
  const mt::TBOOL32* pbRegSuc = pcMsg != nullptr ? pcMsg->GetBody<mt::TBOOL32>(1) : nullptr;
  if (protocol == nullptr || pbRegSuc == nullptr) return 1;
  if (protocol->value() != AgtRptProtocolInUse()) return 1;  // another protocol's registration
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnGKRegistResult] m_OldPASStatus = %d, pbRegSuc->value() = %d",
              static_cast<int>(m_OldPASStatus), pbRegSuc->value() ? 1 : 0);
  const uint32_t succeeded = pbRegSuc->value() ? 1 : 0;
  if (succeeded != m_OldPASStatus) {
    m_OldPASStatus = succeeded;
    ReportAlarm(kAgtRptAlarmRegFailed, succeeded ? 0 : 1);
  }
  return 1;
}

uint32_t CMtAgentMsgHandler::OnReportAlarmCmd(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::TAlarmTrap* trap = pcMsg != nullptr ? pcMsg->GetBody<mt::TAlarmTrap>(0) : nullptr;
  if (trap == nullptr) {
    MT_LOG_WARN(kAgentModule, "[CMtAgentMsgHandler::OnReportAlarmCmd] no alarm, nothing reported\n");
    return 0;
  }
  ReportAlarm(trap->alarm_code(), trap->alarm_state() ? 1 : 0);
  return 1;
}

uint32_t CMtAgentMsgHandler::OnReportIsRecommandCmd(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::TBOOL32* recommended = pcMsg != nullptr ? pcMsg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (recommended == nullptr) {
    MT_LOG_WARN(kAgentModule, "[CMtAgentMsgHandler::OnReportIsRecommandCmd] no flag, nothing reported\n");
    return 0;
  }
  const uint32_t flag = recommended->value() ? 1 : 0;
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnReportIsRecommandCmd] recommend = %d", static_cast<int>(flag));
  ReportAlarm(kAgtRptAlarmRecommend, flag);
  (void)PostRecordToAgentAdp(EV_VERSION_MSG, flag);
  return 1;
}

// ---------------------------------------------------------------- servers

uint32_t CMtAgentMsgHandler::OnReportShouldConSrvsCmd(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::TServerTypes* types = pcMsg != nullptr ? pcMsg->GetBody<mt::TServerTypes>(0) : nullptr;
  if (types == nullptr) {
    MT_LOG_WARN(kAgentModule, "[CMtAgentMsgHandler::OnReportShouldConSrvsCmd] no server types, nothing reported\n");
    return 0;
  }
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnReportShouldConSrvsCmd]pcSvrTypes = %s\n",
              AgtRptText(*types).c_str());
  m_tShouldConSrvTypes = *types;

  // Each name once; a type the NMS has no name for is not reported.
  TAgtSrvTypeList list{};
  const int n = std::min(types->svr_type_size(), static_cast<int>(kAgtMaxSrv));
  for (int i = 0; i < n; ++i) {
    const std::string text = AgtRptSrvTypeText(static_cast<uint32_t>(types->svr_type(i)));
    if (text.empty()) continue;
    bool seen = false;
    for (uint32_t k = 0; k < list.m_byCount && !seen; ++k) seen = text == list.m_aachSrvType[k];
    if (seen) continue;
    AgtPutText(list.m_aachSrvType[list.m_byCount], text);
    ++list.m_byCount;
  }
  (void)PostRecordToAgentAdp(EV_SHOULD_CONNSRV_MSG, list);
  return 1;
}

uint32_t CMtAgentMsgHandler::OnReportConSrvsCmd(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::TServerInfos* infos = pcMsg != nullptr ? pcMsg->GetBody<mt::TServerInfos>(0) : nullptr;
  if (infos == nullptr) {
    MT_LOG_WARN(kAgentModule, "[CMtAgentMsgHandler::OnReportConSrvsCmd] no servers, nothing reported\n");
    return 0;
  }
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnReportConSrvsCmd] srv_info[%s]", AgtRptText(*infos).c_str());

  // Merge the servers the terminal should reach (a call server only for the
  // protocol in use) into the table: one entry per type.
  const int n = std::min(infos->svr_infos_size(), static_cast<int>(kAgtMaxSrv));
  const uint32_t protocolInUse = AgtRptProtocolInUse();  // read once for the whole report
  for (int i = 0; i < n; ++i) {
    const mt::TServerInfo& in = infos->svr_infos(i);
    const uint32_t type = static_cast<uint32_t>(in.svr_type());
    if (!IsShouldConSrvType(type)) continue;
    const AgtRptCallSrvRow* callSrv = AgtRptCallSrv(type);
    if (callSrv != nullptr && callSrv->protocol != protocolInUse) continue;
    bool found = false;
    for (mt::TServerInfo& entry : *m_cSvrInfos.mutable_svr_infos()) {
      if (static_cast<uint32_t>(entry.svr_type()) != type) continue;
      entry = in;
      found = true;
    }
    if (!found) *m_cSvrInfos.add_svr_infos() = in;
  }

  // The time and upgrade servers are always in the table; they count as
  // reached when the address server is logged in and they should be.
  const bool apsLoggedIn = AgtRptApsLoggedIn();
  if (!AgtRptHasType(m_cSvrInfos, mt::emNTP)) {
    mt::TServerInfo* ntp = m_cSvrInfos.add_svr_infos();
    ntp->set_svr_type(mt::emNTP);
    ntp->set_svr_ip(AgtRptCfgSrvAddr<mt::TMtNTPAddr>("emMt_Cfg_NTP"));
  }
  if (!AgtRptHasType(m_cSvrInfos, mt::emSUS)) {
    mt::TServerInfo* sus = m_cSvrInfos.add_svr_infos();
    sus->set_svr_type(mt::emSUS);
    sus->set_svr_ip(AgtRptCfgSrvAddr<mt::TMtSUSAddr>("emMt_Cfg_SUS"));
  }
  for (mt::TServerInfo& entry : *m_cSvrInfos.mutable_svr_infos()) {
    if (entry.svr_type() != mt::emNTP && entry.svr_type() != mt::emSUS) continue;
    entry.set_is_svr_con(apsLoggedIn && IsShouldConSrvType(entry.svr_type()));
  }
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnReportConSrvsCmd] m_cSvrInfos[%s]",
              AgtRptText(m_cSvrInfos).c_str());

  // The connected ones, in table order; a type the NMS has no name for is
  // not reported.
  TAgtSrvStateList list{};
  for (const mt::TServerInfo& entry : m_cSvrInfos.svr_infos()) {
    if (list.m_byCount >= kAgtMaxSrv) break;
    if (!entry.is_svr_con() || AgtRptSrvTypeText(entry.svr_type()).empty()) continue;
    AgtFillSrvState(list.m_atSrvState[list.m_byCount], entry);
    ++list.m_byCount;
  }
  if (list.m_byCount > 0) (void)PostRecordToAgentAdp(EV_CONNSRV_CONN_MSG, list);
  return 1;
}

// ---------------------------------------------------------------- exception log

uint32_t CMtAgentMsgHandler::OnReportExceptionLogCmd(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::TExceptionFileReportData* data =
      pcMsg != nullptr ? pcMsg->GetBody<mt::TExceptionFileReportData>(0) : nullptr;
  if (data == nullptr) {
    MT_LOG_WARN(kAgentModule, "[CMtAgentMsgHandler::OnReportExceptionLogCmd] no report, nothing sent\n");
    return 0;
  }
  TAgtExceptionFile rec{};
  AgtPutText(rec.m_achExceptionTime, data->exception_time(), kAgtRptTimeMax);
  mt::TString oldTime;
  const int ret = mtDscGetData("emMt_Cfg_NewExceptionTime", &oldTime);
  if (ret != 0) {
    MT_LOG_ERROR(kAgentModule,
                 "[CMtAgentMsgHandler::OnReportExceptionLogCmd]: Get old ExceptionTime failed,error code :%d!", ret);
    return 0;
  }
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnReportExceptionLogCmd]:old ExceptionTime:%s, new ExceptionTime: %s",
              oldTime.value().c_str(), data->exception_time().c_str());
  if (data->exception_time().empty() || data->exception_time() == oldTime.value()) return 1;

  AgtPutText(rec.m_achDevVer, data->exception_ver(), kAgtRptTimeMax);
  AgtRptReadExceptionLog(data->exception_log(), rec);
  (void)PostRecordToAgentAdp(EV_EXCEPTION_FILE, rec);
  ReportAlarm(kAgtRptAlarmException, 1);
  ReportAlarm(kAgtRptAlarmException, 0);
  // The terminal service stores the new time; the agent only tells it.
  mt::TString newTime;
  newTime.set_value(data->exception_time());
  PostNamed(ev::Ev_MT_Agent_Report_Exception_Time_Ntf, newTime);
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnReportExceptionLogCmd]: report alarm on mt reboot exception!");
  return 1;
}

// ---------------------------------------------------------------- conference hand-over

uint32_t CMtAgentMsgHandler::OnConfStatusCmd(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (pcMsg == nullptr) {
    MT_LOG_WARN(kAgentModule, "[CMtAgentMsgHandler::OnConfStatusCmd] no status, nothing forwarded\n");
    return 0;
  }
  // Forwarded as it came, with or without its body: the guard decides.
  if (pcMsg->GetBodyCount() > 0) {
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnConfStatusCmd] PostToGuard [%s]",
                AgtRptText(*pcMsg->GetBody(0)).c_str());
  } else {
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnConfStatusCmd] PostToGuard");
  }
  (void)PostToGuard(pcMsg);
  return 1;
}

uint32_t CMtAgentMsgHandler::OnReportConfInfoCmd(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (pcMsg == nullptr) {
    MT_LOG_WARN(kAgentModule, "[CMtAgentMsgHandler::OnReportConfInfoCmd] pcMtMsg is null");
    return 0;
  }
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnReportConfInfoCmd] PostToGuard");
  SetTimer(AGT_TIMER_CONF_INFO, kAgtConfInfoMs);  // a later command starts it again: one report
  return 1;
}

int CMtAgentMsgHandler::OnReportConfInfoTimer(CMessage* /*pcMsg*/) {
  KillTimer(AGT_TIMER_CONF_INFO);
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnReportConfInfoTimer] PostToGuard");
  const CMtMsg msg = MtMakeMsg(ev::Ev_MT_Agent_ReportConfInfo_Cmd);
  (void)PostToGuard(&msg);
  return 1;
}

// ---------------------------------------------------------------- status relays

uint32_t CMtAgentMsgHandler::OnBandwidthCmd(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return AgtRptRelay(*this, pcMsg, AgtRptRow("OnBandwidthCmd"));
}

uint32_t CMtAgentMsgHandler::OnNetInfoCmd(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return AgtRptRelay(*this, pcMsg, AgtRptRow("OnNetInfoCmd"));
}

uint32_t CMtAgentMsgHandler::OnMtPfmInfoNtf(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return AgtRptRelay(*this, pcMsg, AgtRptRow("OnMtPfmInfoNtf"));
}

int CMtAgentMsgHandler::OnGetVolumeReq(CMessage* /*pcMsg*/) {
  return static_cast<int>(AgtRptRelay(*this, nullptr, AgtRptRow("OnGetVolumeReq")));
}

// The adapter asks; the terminal service answers with Ev_MT_GetSianal_Rsp.
int CMtAgentMsgHandler::OnGetAudVidStatusReq(CMessage* /*pcMsg*/) {
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnGetAudVidStatusReq]");
  PostNamed(ev::Ev_MT_GetSianal_Req);
  return 1;
}

uint32_t CMtAgentMsgHandler::OnGetAudVidStatusRsp(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return AgtRptRelay(*this, pcMsg, AgtRptRow("OnGetAudVidStatusRsp"));
}

uint32_t CMtAgentMsgHandler::OnNetworkCfgUpdNtf(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return AgtRptRelay(*this, pcMsg, AgtRptRow("OnNetworkCfgUpdNtf"));
}

uint32_t CMtAgentMsgHandler::OnStateSecretUpdNtf(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return AgtRptRelay(*this, pcMsg, AgtRptRow("OnStateSecretUpdNtf"));
}

uint32_t CMtAgentMsgHandler::OnBluntInfoNtf(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return AgtRptRelay(*this, pcMsg, AgtRptRow("OnBluntInfoNtf"));
}

uint32_t CMtAgentMsgHandler::OnWebRtcStatisNtf(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return AgtRptRelay(*this, pcMsg, AgtRptRow("OnWebRtcStatisNtf"));
}

uint32_t CMtAgentMsgHandler::OnReportOperateInfoNtf(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return AgtRptRelay(*this, pcMsg, AgtRptRow("OnReportOperateInfoNtf"));
}

uint32_t CMtAgentMsgHandler::OnUpdateCamerasNtf(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return AgtRptRelay(*this, pcMsg, AgtRptRow("OnUpdateCamerasNtf"));
}

uint32_t CMtAgentMsgHandler::OnUpdateMicrophonesNtf(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return AgtRptRelay(*this, pcMsg, AgtRptRow("OnUpdateMicrophonesNtf"));
}
