// The conference guard: follows the conference status, polls the codec
// statistics, keeps the conference-information record and reports it, the
// codec status and the guard's alarms to the NMS adapter.

#include "agent/guard_ins.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "agent/agent_app.h"
#include "agent/agt_fillers.h"
#include "agent/agt_util.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "nms/nms_events.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "zur/log.h"
#include "zur/post.h"

// Bus messages of the guard, by exact name.
const CMtGuardIns::Route CMtGuardIns::kRoutes[] = {
    {ev::Ev_MT_AgentLogInResult_Ntf, &CMtGuardIns::OnAgentLogInResultNtf},
    {ev::Ev_MT_Agent_ConfStatus_Cmd, &CMtGuardIns::OnConfGuardStatusCmd},
    {ev::Ev_MT_Agent_CodecStatistic_Rsp, &CMtGuardIns::OnCodecStatisticRsp},
    {ev::Ev_MT_Agent_RtcCodecStatistic_Rsp, &CMtGuardIns::OnCodecStatisticRsp},
    {ev::Ev_MT_Agent_ReportConfInfo_Cmd, &CMtGuardIns::OnReportConfInfoCmd},
    {ev::Ev_MT_Agent_GetRtcCodecStatistic_Req, &CMtGuardIns::OnGetRtcCodecStatisticReq},
};

namespace {

constexpr char kGuardDumpCommand[] = "guardshow";

// Run-time keys the guard reads.
constexpr char kGuardKeyEncryptType[] = "emMt_Rt_EncryptType";
constexpr char kGuardKeyIsQuite[] = "emMt_Rt_IsQuite";
constexpr char kGuardKeyIsMute[] = "emMt_Rt_IsMute";
constexpr char kGuardKeyChanInfo[] = "emMt_Rt_ChanInfo";

// NMS encryption code of each EmSrtpCryptoType 0..8 (none, AES_CM_128,
// AES_CM_192, AES_CM_256, AES_GCM_128, AES_GCM_192, AES_GCM_256, SM4_CM_128,
// SM1_CM_128); any other type is reported as 1.
constexpr uint8_t kGuardEncryptCodes[] = {1, 2, 3, 4, 5, 6, 7, 9, 8};
constexpr uint8_t kGuardEncryptOther = 1;

// Loss-rate bands of a video receive channel and the alarms of a change
// from one band to another, in the order they are sent (0: none).
enum GuardLossBand : int { kGuardBandLow = 0, kGuardBandMedium = 1, kGuardBandHigh = 2 };
struct GuardBandStep {
  GuardLossBand last;
  GuardLossBand now;
  uint32_t cleared;
  uint32_t raised;
};
constexpr GuardBandStep kGuardBandSteps[] = {
    {kGuardBandLow, kGuardBandMedium, 0, kGuardAlarmLossMedium},
    {kGuardBandLow, kGuardBandHigh, 0, kGuardAlarmLossHigh},
    {kGuardBandMedium, kGuardBandHigh, kGuardAlarmLossMedium, kGuardAlarmLossHigh},
    {kGuardBandMedium, kGuardBandLow, kGuardAlarmLossMedium, 0},
    {kGuardBandHigh, kGuardBandMedium, kGuardAlarmLossHigh, kGuardAlarmLossMedium},
    {kGuardBandHigh, kGuardBandLow, kGuardAlarmLossHigh, 0},
};

GuardLossBand GuardBandOf(uint32_t lossRate) {
  if (lossRate >= 10) return kGuardBandHigh;
  if (lossRate >= 5) return kGuardBandMedium;
  return kGuardBandLow;
}

constexpr uint32_t kGuardAlarmRaised = 1;
constexpr uint32_t kGuardAlarmCleared = 0;

// The second video's channel types and the connected state in the channel
// information.
constexpr int kGuardChanSendAssVideo = 6;
constexpr int kGuardChanRecvAssVideo = 7;
constexpr int kGuardChanConnected = 1;

// A list's entries that go into a channel table.
template <class TList>
uint8_t GuardListCount(const TList& list) {
  return static_cast<uint8_t>(std::min<size_t>(static_cast<size_t>(list.size()), kAgtChanListCap));
}

// A stored count, at most the table's capacity.
uint32_t GuardTableCount(uint8_t count) { return std::min<uint32_t>(count, kAgtChanListCap); }

template <class TRec>
int GuardPostToAdp(uint16_t event, const TRec& rec) {
  static_assert(sizeof(TRec) <= UINT16_MAX, "a raw event's content is at most 65535 bytes");
  return ZurPost(kAgentAdpIid, event, &rec, static_cast<uint16_t>(sizeof rec), 0, kGuardIid, 0,
                 kAgentPostTimeoutMs);
}

// "format:%s" with the enumerator's name, or "format:%d(invalid)".
std::string GuardFormatText(const std::string& name, uint32_t value) {
  if (!name.empty()) return name;
  return std::to_string(static_cast<int>(value)) + "(invalid)";
}

void GuardDumpVidSend(const TAgtVidSendStatList& list) {
  for (uint32_t i = 0; i < GuardTableCount(list.m_byCount); ++i) {
    const TAgtVidSendStat& s = list.m_atStat[i];
    const std::string format =
        GuardFormatText(AgtEnumName(mt::EmVidFormat_descriptor(), s.m_emFormat), s.m_emFormat);
    mtPrintf("index:%d,bitrate:%d, format:%s,framerate:%d,bIsReSouceExist:%d\n", static_cast<int>(s.m_dwId),
             static_cast<int>(s.m_dwVideoUpBitrate), format.c_str(), static_cast<int>(s.m_dwFramerate),
             static_cast<int>(s.m_nVideoResourceExist));
  }
}

void GuardDumpVidRecv(const TAgtVidRecvStatList& list) {
  for (uint32_t i = 0; i < GuardTableCount(list.m_byCount); ++i) {
    const TAgtVidRecvStat& s = list.m_atStat[i];
    const std::string format =
        GuardFormatText(AgtEnumName(mt::EmVidFormat_descriptor(), s.m_emFormat), s.m_emFormat);
    mtPrintf("index:%d,bitrate:%d, format:%s,PkTsLose:%d,PkLoseRate:%d/1000, framerate:%d\n",
             static_cast<int>(s.m_dwId), static_cast<int>(s.m_dwVideoDownBitrate), format.c_str(),
             static_cast<int>(s.m_dwVideoPktsLose), static_cast<int>(s.m_dwVideoPktsLoseRate),
             static_cast<int>(s.m_dwFramerate));
  }
}

}  // namespace

// ---- posts

int GuardPostToDispatch(const CMtMsg& msg) {
  return AgentPostEncoded(msg, MT_DISPATCH_IID, MtGetKernelNodeId(), kGuardIid);
}

// The agent runs in this process beside the guard: its answers go to the
// local node whatever the kernel node is.
int GuardPostToAgent(const CMtMsg& msg) { return AgentPostEncoded(msg, kAgentIid, 0, kGuardIid); }

// ---- instance

CMtGuardIns::CMtGuardIns() { ResetState(); }

CMtGuardIns::~CMtGuardIns() = default;

void CMtGuardIns::ResetState() {
  m_tConfInfo = TAgtConfInfo{};
  m_tConfInfo.m_byMtState = kGuardStateIdle;
  m_dwReportCount = 0;
  m_dwReportInterval = 0;
  m_bPerformCodec = 0;
  m_bStall = 0;
}

uint32_t CMtGuardIns::InsInit(uint32_t /*initParam*/) {
  ResetState();
  return 1;
}

void CMtGuardIns::InstanceDump(uint32_t param) {
  // The shell's task reads nothing of the guard: the dump runs on the
  // guard's task when the request arrives. The platform calls this with the
  // guard application held: the request is posted once the call returned.
  TMtDumpReq req;
  req.dumpId = param;
  std::snprintf(req.command, sizeof req.command, "%s", kGuardDumpCommand);
  if (MtPostDetached(kGuardIid, EV_MTINS_DUMP, &req, sizeof req) != 1) {
    ZurPrintf(1, 0, "[%s]application %d is not running\n", kGuardDumpCommand, static_cast<int>(kMtGuardApp));
  }
}

uint32_t CMtGuardIns::MessageProc(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  for (const Route& route : kRoutes) {
    if (msg->GetMsgId() != route.name) continue;
    (void)(this->*route.fn)(msg);
    return 1;
  }
  return 0;
}

uint32_t CMtGuardIns::MessageProc(CMessage* msg) {
  if (msg == nullptr) return 0;
  switch (msg->event) {
    case GUARD_TIMER_CODEC_STATISTIC:
      (void)OnCodecStatisticTimer();
      return 1;
    case GUARD_TIMER_CONF_CHECK:
      (void)OnGuardConfCheck();
      return 1;
    case EV_MTINS_DUMP:
      // Only this process's shell asks for the dump.
      if (msg->srcnode != 0 || msg->content == nullptr || msg->length != sizeof(TMtDumpReq)) return 0;
      Dump();
      return 1;
    default:
      return 0;
  }
}

// ---- bus messages

uint32_t CMtGuardIns::OnAgentLogInResultNtf(CMtMsg* msg) {
  const mt::TNMSLogInResult* result = msg->GetBody<mt::TNMSLogInResult>(0);
  if (result == nullptr) return 0;
  MT_LOG_INFO(kAgentModule, "[CMtGuardIns::OnAgentLogInResultNtf]bLogInOk->%d\n", result->login_ok() ? 1 : 0);
  return 1;
}

uint32_t CMtGuardIns::OnConfGuardStatusCmd(CMtMsg* msg) {
  MT_LOG_INFO(kAgentModule, "[CMtGuardIns::OnConfGuardStatusCmd]...\n");
  const mt::TAgentConfStatus* status = msg->GetBody<mt::TAgentConfStatus>(0);
  const mt::TBOOL32* update = msg->GetBody<mt::TBOOL32>(1);
  if (status == nullptr || update == nullptr) return 0;

  if (update->value()) {
    uint32_t state = kGuardStateIdle;
    if (status->conf_status() == mt::emCallP2P) state = kGuardStateP2P;
    if (status->conf_status() == mt::emCallMCC) state = kGuardStateMcc;
    AgtPutText(m_tConfInfo.m_achConfE164, status->conf_e164());
    AgtPutText(m_tConfInfo.m_achMtE164, status->mt_e164());
    m_tConfInfo.m_dwBitrate = status->bitrate();
    if (state == m_tConfInfo.m_byMtState) {
      MT_LOG_INFO(kAgentModule, "[CMtGuardIns::OnConfGuardStatusCmdm_tConfInfo.byConfState == byConfState(%d) \n",
                  static_cast<int>(state));
      return 0;
    }
    m_tConfInfo.m_byMtState = static_cast<uint8_t>(state);
  }

  if (m_tConfInfo.m_byMtState == kGuardStateIdle) {
    MT_LOG_INFO(kAgentModule, "[CMtGuardIns::OnConfGuardStatusCmd] not in conf\n");
    ReportConfInfo();
    // Clears every loss alarm still raised.
    for (const bool main : {true, false}) {
      const TAgtVidRecvStatList& list =
          main ? m_tConfInfo.m_tChan.m_tPriVideoRecv : m_tConfInfo.m_tChan.m_tAssVideoRecv;
      for (uint32_t i = 0; i < GuardTableCount(list.m_byCount); ++i) {
        MT_LOG_INFO(kAgentModule, "[CMtGuardIns::OnConfGuardStatusCmd] %s[%d] dwVidPkTsLoseRate:%d\n",
                    main ? "PriVidRecv" : "AssVidRecv", static_cast<int>(i),
                    static_cast<int>(list.m_atStat[i].m_dwVideoPktsLoseRate));
        CheckLossRateAlarm(0, i, main);
      }
    }
    (void)KillTimer(GUARD_TIMER_CONF_CHECK);
    (void)KillTimer(GUARD_TIMER_CODEC_STATISTIC);
    return 1;
  }

  MT_LOG_INFO(kAgentModule, "[CMtGuardIns::OnConfGuardStatusCmd] in conf\n");
  m_dwReportCount = kGuardFirstReports;
  m_dwReportInterval = 0;
  (void)SetTimer(GUARD_TIMER_CODEC_STATISTIC, AgtIsRtcCall() ? kGuardRtcFirstPollMs : kGuardPollMs);
  (void)SetTimer(GUARD_TIMER_CONF_CHECK, kGuardCheckMs);
  return 1;
}

uint32_t CMtGuardIns::OnReportConfInfoCmd(CMtMsg* /*msg*/) {
  ReportConfInfo();
  return 1;
}

uint32_t CMtGuardIns::OnGetRtcCodecStatisticReq(CMtMsg* /*msg*/) {
  RequestCodecStatistic(AgtIsRtcCall());
  m_bPerformCodec = 1;
  return 1;
}

uint32_t CMtGuardIns::OnCodecStatisticRsp(CMtMsg* msg) {
  const mt::TAgentCodecStatistic* stat = msg->GetBody<mt::TAgentCodecStatistic>(0);
  if (stat == nullptr) return 0;
  MT_LOG_DEBUG(kAgentModule, "[CMtGuardIns::OnCodecStatisticRsp] ptStatistic:%s\n",
               DescribeRecord(*stat, {.single_line = true}).c_str());

  if (m_bPerformCodec != 0) {
    MT_LOG_INFO(kAgentModule, "[CMtGuardIns::OnCodecStatisticRsp] PerformCodec");
    m_bPerformCodec = 0;
    msg->SetMsgId(ev::Ev_MT_Agent_GetRtcCodecStatistic_Rsp);
    (void)GuardPostToAgent(*msg);
    return 1;
  }

  const bool rtc = AgtIsRtcCall();
  bool stall = false;
  TAgtChanStats& chan = m_tConfInfo.m_tChan;

  chan.m_tAudioSend.m_byCount = GuardListCount(stat->audenc_statics());
  for (uint32_t i = 0; i < chan.m_tAudioSend.m_byCount; ++i) {
    const mt::TAgentAudEncStatistic& in = stat->audenc_statics(static_cast<int>(i));
    TAgtAudSendStat& out = chan.m_tAudioSend.m_atStat[i];
    out.m_dwId = i;
    out.m_dwAudioUpBitrate = in.bitrate();
    out.m_emFormat = static_cast<EmAudFormat>(in.format());
    out.m_nEncStart = in.enc_start() ? 1 : 0;
    stall = stall || (in.enc_start() && in.bitrate() == 0);
  }

  chan.m_tAudioRecv.m_byCount = GuardListCount(stat->auddec_statics());
  for (uint32_t i = 0; i < chan.m_tAudioRecv.m_byCount; ++i) {
    const mt::TAgentAudDecStatistic& in = stat->auddec_statics(static_cast<int>(i));
    TAgtAudRecvStat& out = chan.m_tAudioRecv.m_atStat[i];
    out.m_dwId = i;
    out.m_dwAudioPktsLose = in.pkts_lose();
    out.m_dwAudioPktsLoseRate = in.pkts_loserate();
    out.m_dwAudioDownBitrate = in.bitrate();
    out.m_emFormat = static_cast<EmAudFormat>(in.format());
    out.m_nDecStart = in.dec_start() ? 1 : 0;
    stall = stall || (in.dec_start() && in.bitrate() == 0);
  }

  const auto fillSend = [&](TAgtVidSendStatList& list,
                            const google::protobuf::RepeatedPtrField<mt::TAgentVidEncStatistic>& stats, bool main) {
    list.m_byCount = GuardListCount(stats);
    for (uint32_t i = 0; i < list.m_byCount; ++i) {
      const mt::TAgentVidEncStatistic& in = stats.Get(static_cast<int>(i));
      TAgtVidSendStat& out = list.m_atStat[i];
      out.m_dwId = i;
      out.m_dwFramerate = in.framerate();
      out.m_dwVideoUpBitrate = in.bitrate();
      out.m_emFormat = static_cast<EmVidFormat>(in.format());
      out.m_dwVidWidth = in.vid_width();
      out.m_dwVidHeight = in.vid_height();
      out.m_emRes = static_cast<EmMtResolution>(AgtVidRes(rtc, in.resolution(), in.vid_width(), in.vid_height()));
      ReportLoseVidSrcAlarm(i, in.video_resource_exist() ? 1 : 0, main);
      out.m_nVideoResourceExist = in.video_resource_exist() ? 1 : 0;
      out.m_nEncStart = in.enc_start() ? 1 : 0;
      out.m_nHwEncStatus = in.hw_enc_status() ? 1 : 0;
      stall = stall || (in.enc_start() && in.bitrate() == 0);
    }
  };
  const auto fillRecv = [&](TAgtVidRecvStatList& list,
                            const google::protobuf::RepeatedPtrField<mt::TAgentVidDecStatistic>& stats, bool main) {
    list.m_byCount = GuardListCount(stats);
    for (uint32_t i = 0; i < list.m_byCount; ++i) {
      const mt::TAgentVidDecStatistic& in = stats.Get(static_cast<int>(i));
      TAgtVidRecvStat& out = list.m_atStat[i];
      out.m_dwId = i;
      out.m_dwFramerate = in.framerate();
      out.m_dwVideoPktsLose = in.pkts_lose();
      out.m_dwVideoDownBitrate = in.bitrate();
      out.m_emFormat = static_cast<EmVidFormat>(in.format());
      out.m_dwVidWidth = in.vid_width();
      out.m_dwVidHeight = in.vid_height();
      out.m_emRes = static_cast<EmMtResolution>(AgtVidRes(rtc, in.resolution(), in.vid_width(), in.vid_height()));
      MT_LOG_DEBUG(kAgentModule, "[CMtGuardIns::OnCodecStatisticRsp] dwVidPkTsLoseRate:%d\n",
                   static_cast<int>(in.pkts_loserate()));
      CheckLossRateAlarm(in.pkts_loserate(), i, main);
      out.m_dwVideoPktsLoseRate = in.pkts_loserate();
      out.m_nDecStart = in.dec_start() ? 1 : 0;
      out.m_nHwDecStatus = in.hw_dec_status() ? 1 : 0;
      stall = stall || (in.dec_start() && in.bitrate() == 0);
    }
  };
  fillSend(chan.m_tPriVideoSend, stat->pri_videnc_statics(), true);
  fillRecv(chan.m_tPriVideoRecv, stat->pri_viddec_statics(), true);
  fillSend(chan.m_tAssVideoSend, stat->ass_videnc_statics(), false);
  fillRecv(chan.m_tAssVideoRecv, stat->ass_viddec_statics(), false);

  const uint32_t stallFlag = stall ? 1 : 0;
  if (stallFlag != m_bStall) {
    m_bStall = stallFlag;
    ReportCodecStatus();
  }
  return 1;
}

// ---- timers

uint32_t CMtGuardIns::OnCodecStatisticTimer() {
  (void)KillTimer(GUARD_TIMER_CODEC_STATISTIC);
  if (m_tConfInfo.m_byMtState == kGuardStateIdle) return 0;
  const bool rtc = AgtIsRtcCall();  // read once for the request and the next period
  RequestCodecStatistic(rtc);
  (void)SetTimer(GUARD_TIMER_CODEC_STATISTIC, rtc ? kGuardRtcPollMs : kGuardPollMs);
  return 1;
}

uint32_t CMtGuardIns::OnGuardConfCheck() {
  (void)KillTimer(GUARD_TIMER_CONF_CHECK);
  MT_LOG_DEBUG(kAgentModule, "[CMtGuardIns::OnGuardConfCheck]...\n");
  if (m_tConfInfo.m_byMtState == kGuardStateIdle) return 0;
  m_dwReportInterval += kGuardCheckMs;
  if (m_dwReportCount > 0) {
    --m_dwReportCount;
    m_dwReportInterval = 0;
    ReportConfInfo();
    ReportCodecStatus();
  }
  if (m_dwReportInterval >= kGuardReportEveryMs) {
    m_dwReportCount = 0;
    m_dwReportInterval = 0;
    ReportConfInfo();
  }
  (void)SetTimer(GUARD_TIMER_CONF_CHECK, kGuardCheckMs);
  return 1;
}

// ---- requests and reports

void CMtGuardIns::RequestCodecStatistic(bool bRtc) {
  (void)GuardPostToDispatch(MtMakeMsg(bRtc ? ev::Ev_MT_Agent_RtcCodecStatistic_Req : ev::Ev_MT_Agent_CodecStatistic_Req));
}

void CMtGuardIns::CheckLossRateAlarm(uint32_t dwNewLossRate, uint32_t byIdx, bool bMain) {
  if (byIdx >= kAgtChanListCap) return;
  TAgtVidRecvStat& entry =
      (bMain ? m_tConfInfo.m_tChan.m_tPriVideoRecv : m_tConfInfo.m_tChan.m_tAssVideoRecv).m_atStat[byIdx];
  const uint32_t last = entry.m_dwVideoPktsLoseRate;
  MT_LOG_DEBUG(kAgentModule, "[CMtGuardIns::OnCodecStatisticRsp] dwLastVidPkTsLoseRate:%d dwVidPkTsLoseRate:%d\n",
               static_cast<int>(last), static_cast<int>(dwNewLossRate));
  const GuardLossBand from = GuardBandOf(last);
  const GuardLossBand to = GuardBandOf(dwNewLossRate);
  for (const GuardBandStep& step : kGuardBandSteps) {
    if (step.last != from || step.now != to) continue;
    if (step.cleared != 0) ReportAlarm(step.cleared, kGuardAlarmCleared);
    if (step.raised != 0) ReportAlarm(step.raised, kGuardAlarmRaised);
    break;
  }
  // The stored rate follows the alarms sent, so that a cleared alarm is
  // raised again when the next conference starts with the same loss.
  entry.m_dwVideoPktsLoseRate = dwNewLossRate;
}

void CMtGuardIns::ReportLoseVidSrcAlarm(uint32_t byIdx, uint32_t bIsExist, bool bMain) {
  if (byIdx >= kAgtChanListCap) return;
  const TAgtVidSendStat& entry =
      (bMain ? m_tConfInfo.m_tChan.m_tPriVideoSend : m_tConfInfo.m_tChan.m_tAssVideoSend).m_atStat[byIdx];
  const uint32_t stored = entry.m_nVideoResourceExist != 0 ? 1 : 0;
  const uint32_t exists = bIsExist != 0 ? 1 : 0;
  if (bMain) {
    MT_LOG_DEBUG(kAgentModule,
                 "[CMtGuardIns::ReportLoseVidSrcAlarm]m_tConfInfo.atPriVidSendStatus[%d]"
                 ".bIsReSouceExist:%d bIsExist:%d\n",
                 static_cast<int>(byIdx), static_cast<int>(stored), static_cast<int>(exists));
  } else {
    MT_LOG_INFO(kAgentModule,
                "[CMtGuardIns::ReportLoseVidSrcAlarm]m_tConfInfo.atAssVidSendStatus[byIdx]"
                ".bIsReSouceExist:%d bIsExist:%d\n",
                static_cast<int>(stored), static_cast<int>(exists));
  }
  if (exists == stored) return;
  const uint32_t code = byIdx == 0 ? kGuardAlarmVidSrcLost : kGuardAlarmVidSrcLostBase + byIdx;
  ReportAlarm(code, exists == 0 ? kGuardAlarmRaised : kGuardAlarmCleared);
}

void CMtGuardIns::ReportAlarm(uint32_t dwCodeId, uint32_t bStatus) {
  const TAlarmInfo alarm = AgtFillAlarm(dwCodeId, bStatus);
  MT_LOG_INFO(kAgentModule, "[CMtGuardIns::ReportAlarm]dwCodeId = %d,bStatus = %d\n", static_cast<int>(dwCodeId),
              static_cast<int>(bStatus));
  (void)GuardPostToAdp(EV_ALARM_MSG, alarm);
}

void CMtGuardIns::ReportConfInfo() {
  const uint32_t encrypt = AgtRead<mt::TU32>(kGuardKeyEncryptType).value();
  MT_LOG_INFO(kAgentModule, "[CMtGuardIns::ReportConfInfo] EncryptType dwTemp[%d] ", static_cast<int>(encrypt));
  m_tConfInfo.m_byEncryption = static_cast<uint8_t>(ConvertEncryptType(encrypt));
  m_tConfInfo.m_nMute = AgtRead<mt::TBOOL32>(kGuardKeyIsQuite).value() ? 1 : 0;
  m_tConfInfo.m_nDumbness = AgtRead<mt::TBOOL32>(kGuardKeyIsMute).value() ? 1 : 0;

  m_tConfInfo.m_bDoubleFlow = 0;
  const mt::TMutiChanDsInfo chans = AgtRead<mt::TMutiChanDsInfo>(kGuardKeyChanInfo);
  for (const mt::TChanDsInfo& chan : chans.chan_info()) {
    const int type = static_cast<int>(chan.chan_type());
    if (type != kGuardChanSendAssVideo && type != kGuardChanRecvAssVideo) continue;
    MT_LOG_DEBUG(kAgentModule, "[CMtGuardIns::ReportConfInfo] dwCnt[%d] [%s]", chan.one_chan_info_size(),
                 DescribeRecord(chan, {.single_line = true}).c_str());
    if (chan.one_chan_info_size() < 1) continue;
    const mt::TOneChanDSInfo& first = chan.one_chan_info(0);
    if (static_cast<int>(first.chan_state()) != kGuardChanConnected) continue;
    m_tConfInfo.m_bDoubleFlow = 1;
    m_tConfInfo.m_dwFramerate = first.frame_rate();
    m_tConfInfo.m_emRes = static_cast<EmMtResolution>(first.vid_resolution());
    break;
  }
  (void)GuardPostToAdp(EV_CONF_INFO, m_tConfInfo);
}

void CMtGuardIns::ReportCodecStatus() {
  TAgtCodecStatus status{};
  const auto fill = [](TAgtCodecGroup& group, const auto& list, auto stalled) {
    group.m_byCount = static_cast<uint8_t>(GuardTableCount(list.m_byCount));
    for (uint32_t i = 0; i < group.m_byCount; ++i) group.m_anStatus[i] = stalled(list.m_atStat[i]) ? 1 : 0;
  };
  const TAgtChanStats& chan = m_tConfInfo.m_tChan;
  fill(status.m_tAudEnc, chan.m_tAudioSend,
       [](const TAgtAudSendStat& s) { return s.m_nEncStart != 0 && s.m_dwAudioUpBitrate == 0; });
  fill(status.m_tAudDec, chan.m_tAudioRecv,
       [](const TAgtAudRecvStat& s) { return s.m_nDecStart != 0 && s.m_dwAudioDownBitrate == 0; });
  const auto sendStalled = [](const TAgtVidSendStat& s) { return s.m_nEncStart != 0 && s.m_dwVideoUpBitrate == 0; };
  const auto recvStalled = [](const TAgtVidRecvStat& s) { return s.m_nDecStart != 0 && s.m_dwVideoDownBitrate == 0; };
  fill(status.m_tPriVidEnc, chan.m_tPriVideoSend, sendStalled);
  fill(status.m_tPriVidDec, chan.m_tPriVideoRecv, recvStalled);
  fill(status.m_tAssVidEnc, chan.m_tAssVideoSend, sendStalled);
  fill(status.m_tAssVidDec, chan.m_tAssVideoRecv, recvStalled);
  (void)GuardPostToAdp(EV_MT_CODEC_STATUS_MSG, status);
}

uint32_t CMtGuardIns::ConvertEncryptType(uint32_t emType) {
  if (emType < std::size(kGuardEncryptCodes)) return kGuardEncryptCodes[emType];
  MT_LOG_ERROR(kAgentModule, "[CMtGuardIns::ConvertEncryptType] emType[%s]",
               AgtEnumName(mt::EmSrtpCryptoType_descriptor(), emType).c_str());
  return kGuardEncryptOther;
}

// ---- dump

void CMtGuardIns::Dump() {
  const TAgtChanStats& chan = m_tConfInfo.m_tChan;
  mtPrintf("now report conf info inter time is %d \n", static_cast<int>(m_dwReportInterval));
  mtPrintf("now is or not fist recieve codec statistic:%d", static_cast<int>(m_dwReportCount));
  mtPrintf("now conf info is:\n");
  mtPrintf("conf e164:%s,mte164:%s:bitrate:%d,confstate:%d\n", m_tConfInfo.m_achConfE164, m_tConfInfo.m_achMtE164,
           static_cast<int>(m_tConfInfo.m_dwBitrate), static_cast<int>(m_tConfInfo.m_byMtState));

  mtPrintf("audio send chan num is %d\n", static_cast<int>(chan.m_tAudioSend.m_byCount));
  for (uint32_t i = 0; i < GuardTableCount(chan.m_tAudioSend.m_byCount); ++i) {
    const TAgtAudSendStat& s = chan.m_tAudioSend.m_atStat[i];
    const std::string format =
        GuardFormatText(AgtEnumName(mt::EmAudFormat_descriptor(), s.m_emFormat), s.m_emFormat);
    mtPrintf("index:%d,bitrate:%d, format:%s\n", static_cast<int>(s.m_dwId), static_cast<int>(s.m_dwAudioUpBitrate),
             format.c_str());
  }
  mtPrintf("\n");

  mtPrintf("audio recieve chan num is %d\n", static_cast<int>(chan.m_tAudioRecv.m_byCount));
  for (uint32_t i = 0; i < GuardTableCount(chan.m_tAudioRecv.m_byCount); ++i) {
    const TAgtAudRecvStat& s = chan.m_tAudioRecv.m_atStat[i];
    const std::string format =
        GuardFormatText(AgtEnumName(mt::EmAudFormat_descriptor(), s.m_emFormat), s.m_emFormat);
    mtPrintf("index:%d,bitrate:%d, format:%s,PkTsLose:%d,PkLoseRate:%d/1000\n", static_cast<int>(s.m_dwId),
             static_cast<int>(s.m_dwAudioDownBitrate), format.c_str(), static_cast<int>(s.m_dwAudioPktsLose),
             static_cast<int>(s.m_dwAudioPktsLoseRate));
  }
  mtPrintf("\n");

  mtPrintf("Pri video send chan num is %d\n", static_cast<int>(chan.m_tPriVideoSend.m_byCount));
  GuardDumpVidSend(chan.m_tPriVideoSend);
  mtPrintf("\n");
  mtPrintf("Pri video recieve chan num is %d\n", static_cast<int>(chan.m_tPriVideoRecv.m_byCount));
  GuardDumpVidRecv(chan.m_tPriVideoRecv);
  mtPrintf("\n");
  mtPrintf("Ass video send chan num is %d\n", static_cast<int>(chan.m_tAssVideoSend.m_byCount));
  GuardDumpVidSend(chan.m_tAssVideoSend);
  mtPrintf("\n");
  mtPrintf("Ass video recieve chan num is %d\n", static_cast<int>(chan.m_tAssVideoRecv.m_byCount));
  GuardDumpVidRecv(chan.m_tAssVideoRecv);
}
