// The agent handler's two gathered reports: the device performance report
// (three parts from three components, sent once all have arrived) and the
// media-data collection (settings to the media side during a call, a poll at
// the NMS's interval, every collected buffer to the adapter).

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "agent/agent_handler.h"
#include "agent/agt_fillers.h"
#include "agent/agt_names.h"
#include "agent/agt_util.h"
#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace {

// The registration protocol's text is cut to these many characters.
constexpr size_t kAgtPerfRegProtocolMax = 7;
// One collected list forwards at most this many buffers.
constexpr int kAgtPerfCollectListMax = 255;

bool AgtPerfInCall(uint32_t callState) { return callState == mt::emCallP2P || callState == mt::emCallMCC; }

// The first field of a body when it is a single 32-bit unsigned field (the
// value of a TU32); false for any other body.
bool AgtPerfFirstU32(const google::protobuf::Message& body, uint32_t& value) {
  const google::protobuf::Descriptor* desc = body.GetDescriptor();
  if (desc->field_count() == 0) return false;
  const google::protobuf::FieldDescriptor* field = desc->field(0);
  if (field->is_repeated() || field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_UINT32) return false;
  value = body.GetReflection()->GetUInt32(body, field);
  return true;
}

// The poll period of an interval in seconds; one too long for the timer is
// held at the longest period it takes rather than wrapped to a short one.
// Our guard: seconds times 1000 past 32 bits would wrap to a short, busy poll.
uint32_t AgtPerfPollMs(uint32_t intervalSec) {
  const uint64_t ms = static_cast<uint64_t>(intervalSec) * 1000u;
  return ms > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(ms);
}

}  // namespace

// ---- performance report

int CMtAgentMsgHandler::OnPfmInfoReq(CMessage* pcMsg) {
  // The content is the requesting NMS's device id; the report does not use it.
  struct AgtPerfDevId {
    char m_achDevId[kAgtIdLen];
  };
  const auto devId = AgtContent<AgtPerfDevId>(pcMsg);
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnPfmInfoReq] devid[%s]", AgtFieldText(devId.m_achDevId).c_str());

  const mt::TMtCallLinkSate callInfo = AgtCallInfo();
  PostNamed(ev::Ev_MT_Agent_DevicePerformance_Ntf);
  PostNamed(ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req);
  if (callInfo.conf_protocol() == mt::emrtc) {
    // The guard asks the RTC media bridge and hands its answer back to us.
    const CMtMsg req = MtMakeMsg(ev::Ev_MT_Agent_GetRtcCodecStatistic_Req);
    (void)PostToGuard(&req);
  } else {
    PostNamed(ev::Ev_MT_Agent_PfmCodecStatistic_Req);
  }
  if (AgtPerfInCall(callInfo.call_state())) {
    const CMtMsg report = MtMakeMsg(ev::Ev_MT_Agent_ReportConfInfo_Cmd);
    (void)PostToGuard(&report);
  }
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnPfmInfoReq] state[%s] ",
              AgtEnumName(mt::EmMtCallState_descriptor(), callInfo.call_state()).c_str());
  return 1;
}

uint32_t CMtAgentMsgHandler::OnReportDevicePerformanceReq(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (pcMsg == nullptr) return 0;
  const std::string& name = pcMsg->GetMsgId();
  if (name == ev::Ev_MT_Agent_ReportDevicePerformance_Req) {
    g_wPfmReadyMask |= kAgtPfmDevice;
    const auto* ptPfmInfo = pcMsg->GetBody<mt::TMTAgentDevicePFMInfo>(0);
    if (ptPfmInfo == nullptr) return 0;
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnReportDevicePerformanceReq] ptPfmInfo = %s\n",
                DescribeRecord(*ptPfmInfo, {.single_line = true}).c_str());
    m_tPerfInfo.m_dwCpuUseRate = ptPfmInfo->cpu_use_rate();
    m_tPerfInfo.m_dwMemUseRate = ptPfmInfo->mem_use_rate();
    // The NMS reads the inverse of the stack's flag.
    AgtFillMicStatus(m_tPerfInfo, *ptPfmInfo, AgtFillSense::kInverted);
    AgtFillSpeakerStatus(m_tPerfInfo, *ptPfmInfo, AgtFillSense::kInverted);
  } else if (name == ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp) {
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnReportDevicePerformanceReq] MTRunTime\n");
    g_wPfmReadyMask |= kAgtPfmRunTime;
    const auto* ptRunTime = pcMsg->GetBody<mt::TU32>(0);
    if (ptRunTime == nullptr) return 0;
    m_tPerfInfo.m_dwRunTime = ptRunTime->value();
  } else if (name == ev::Ev_MT_Agent_GetRtcCodecStatistic_Rsp || name == ev::Ev_MT_Agent_PfmCodecStatistic_Rsp) {
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnReportDevicePerformanceReq] strMsgId = %s\n", name.c_str());
    g_wPfmReadyMask |= kAgtPfmCodec;
    const auto* ptStatistic = pcMsg->GetBody<mt::TAgentCodecStatistic>(0);
    if (ptStatistic == nullptr) return 0;
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnReportDevicePerformanceReq] ptStatistic = %s\n",
                DescribeRecord(*ptStatistic, {.single_line = true}).c_str());
    AgtFillPfmChannels(m_tPerfInfo, *ptStatistic);
  } else {
    return 0;
  }

  if (g_wPfmReadyMask != kAgtPfmAll) {
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnReportDevicePerformanceReq] not Ready To Send\n");
    return 1;
  }
  AgtFillRegAddrs(m_tPerfInfo.m_achSipAddr, m_tPerfInfo.m_achGkAddr);
  AgtFillPortInfo(m_tPerfInfo);
  std::string protocol;
  AgtCallProtocolText(protocol);
  AgtPutText(m_tPerfInfo.m_achRegProtocol, protocol, kAgtPerfRegProtocolMax);
  (void)PostRecordToAgentAdp(EV_PFMINFO_MSG, m_tPerfInfo);
  g_wPfmReadyMask = 0;
  std::memset(static_cast<void*>(&m_tPerfInfo), 0, sizeof m_tPerfInfo);

  ReplyU32(*pcMsg, ev::Ev_MT_Agent_ReportDevicePerformance_Rsp, 0);
  return 1;
}

uint32_t CMtAgentMsgHandler::OnDeviceWarnNtf(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // The warning's body type is not fixed: a body whose first field is a
  // 32-bit unsigned value (a TU32) carries the EmMtWarnType bits.
  const google::protobuf::Message* body = pcMsg != nullptr ? pcMsg->GetBody(0) : nullptr;
  uint32_t dwWarn = 0;
  if (body == nullptr || !AgtPerfFirstU32(*body, dwWarn)) {
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnDeviceWarnNtf]ptTemperatureWarn is null");
    return 1;
  }
  m_tPerfInfo.m_nTemperatureStatus = (dwWarn & mt::emMtWarnTemp) != 0 ? 1 : 0;
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnDeviceWarnNtf]m_tPerfInfo.m_bExceptionTempStatus[%d]",
              static_cast<int>(dwWarn));
  return 1;
}

// ---- media-data collection

int CMtAgentMsgHandler::OnSetMediaCollectConfigCmd(CMessage* pcMsg) {
  if (pcMsg == nullptr) {
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnSetMediaCollectConfigCmd] pcMsg is null");
    return 1;
  }
  const auto tCfg = AgtContent<TAgtMediaCollectCfg>(pcMsg);

  m_tMediaCollectCfg.Clear();
  m_tMediaCollectCfg.set_start(tCfg.m_bStart != 0);
  m_tMediaCollectCfg.set_media(AgtFieldText(tCfg.m_achMedia));
  m_tMediaCollectCfg.set_codec(AgtFieldText(tCfg.m_achCodec));
  m_tMediaCollectCfg.set_json_config(AgtFieldText(tCfg.m_achRawText));
  // A negative interval is no period: it counts as none.
  // Our guard: cast to unsigned, a negative interval would poll once in weeks.
  m_tMediaCollectCfg.set_interval(tCfg.m_nInterval > 0 ? static_cast<uint32_t>(tCfg.m_nInterval) : 0u);
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnSetMediaCollectConfigCmd]tMtCfg[%s]",
              DescribeRecord(m_tMediaCollectCfg, {.single_line = true}).c_str());

  if (tCfg.m_bStart != m_bMediaCollectEnable) {
    m_bMediaCollectEnable = tCfg.m_bStart;
    // The poll follows the next call link state, not this command.
    if (AgtPerfInCall(m_emCallState)) PostNamed(ev::Ev_MT_SetMediaCollectConfig_Cmd, m_tMediaCollectCfg);
  }
  return 1;
}

uint32_t CMtAgentMsgHandler::OnConfCallLinkStateNtf(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (pcMsg == nullptr) {
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnConfCallLinkStateNtf] pcMtMsg is null");
    return 1;
  }
  const auto* ptState = pcMsg->GetBody<mt::TMtCallLinkSate>(0);
  if (ptState == nullptr) return 1;
  m_emCallState = static_cast<uint32_t>(ptState->call_state());
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnConfCallLinkStateNtf] state = %d... ",
              static_cast<int>(m_emCallState));

  bool bOn = false;
  if (AgtPerfInCall(m_emCallState)) {
    bOn = m_bMediaCollectEnable != 0;
  } else if (m_emCallState != mt::emCallIdle) {
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnConfCallLinkStateNtf] state is not correct,so return ");
    return 1;
  }
  m_tMediaCollectCfg.set_start(bOn);
  PostNamed(ev::Ev_MT_SetMediaCollectConfig_Cmd, m_tMediaCollectCfg);

  if (bOn) {
    m_dwCollectDataTimer = AgtPerfPollMs(m_tMediaCollectCfg.interval());
    if (m_dwCollectDataTimer != 0) {
      SetTimer(AGT_TIMER_OPS_COLLECT, m_dwCollectDataTimer);
    } else {
      MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnConfCallLinkStateNtf] m_dwCollectDataTimer = 0 !");
    }
  } else {
    KillTimer(AGT_TIMER_OPS_COLLECT);
    m_dwCollectDataTimer = 0;
  }
  return 1;
}

int CMtAgentMsgHandler::OnGetOpsCollectDataTimer(CMessage* /*pcMsg*/) {
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnGetOpsCollectDataTimer]");
  KillTimer(AGT_TIMER_OPS_COLLECT);
  // Stopped meanwhile: no poll, and no timer of period 0.
  if (m_dwCollectDataTimer == 0) return 1;
  PostNamed(ev::Ev_MT_GetOpsCollectData_Cmd);
  SetTimer(AGT_TIMER_OPS_COLLECT, m_dwCollectDataTimer);
  return 1;
}

uint32_t CMtAgentMsgHandler::OnGetOpsCollectDataNtf(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (pcMsg == nullptr) {
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnGetOpsCollectDataNtf] pcMtMsg is null");
    return 1;
  }
  const auto* ptList = pcMsg->GetBody<mt::TMTCollectBufList>(0);
  if (ptList == nullptr) return 1;
  const int nTotal = ptList->buf_list_size();
  const int nForward = std::min(nTotal, kAgtPerfCollectListMax);
  static thread_local uint8_t s_abyArea[kAgtCollectBufMax];
  for (int byIdx = 0; byIdx < nForward; ++byIdx) {
    const mt::TMTCollectBuf& buf = ptList->buf_list(byIdx);
    // Only the bytes copied are posted: the area needs no zeroing.
    const std::string& body = buf.body();
    const size_t copy = (body.empty() || buf.len() == 0)
                            ? 0
                            : std::min({static_cast<size_t>(buf.len()), body.size(), sizeof s_abyArea});
    // Nothing to copy prints the SAFE_MEMCPY line and forwards no bytes.
    const int copied = SAFE_MEMCPY(s_abyArea, sizeof s_abyArea, copy != 0 ? body.data() : nullptr, copy);
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnGetOpsCollectDataNtf]byIdx[%d]len[%d]", byIdx,
                static_cast<int>(buf.len()));
    (void)PostToAgentAdp(EV_COLLECT_DATA_MSG, s_abyArea, static_cast<uint16_t>(copied));
  }
  if (nTotal > nForward) {
    MT_LOG_WARN(kAgentModule, "[CMtAgentMsgHandler::OnGetOpsCollectDataNtf]dropped[%d] buffers beyond the first %d",
                nTotal - nForward, kAgtPerfCollectListMax);
  }
  return 1;
}
