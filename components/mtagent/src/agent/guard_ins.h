#pragma once
// CMtGuardIns: the conference guard, the one instance of the application
// "guard" (109). It subscribes nothing: the agent posts it the login result,
// the conference status, report and statistics requests; the statistics
// answers come from the terminal service or straight from the RTC media
// bridge. It reports conference information, codec status and alarms to
// the NMS adapter (raw events 29013 to 29015).

#include <cstdint>

#include "mtabstractinstance/mtabstractinstance.h"
#include "nms/agt_report_records.h"

inline constexpr uint32_t GUARD_TIMER_CODEC_STATISTIC = 29419;
inline constexpr uint32_t GUARD_TIMER_CONF_CHECK = 29415;
inline constexpr uint32_t kGuardRtcFirstPollMs = 25000;
inline constexpr uint32_t kGuardRtcPollMs = 300000;
inline constexpr uint32_t kGuardPollMs = 2000;
inline constexpr uint32_t kGuardCheckMs = 30000;
inline constexpr uint32_t kGuardReportEveryMs = 300000;

// mt_state of the conference information.
inline constexpr uint32_t kGuardStateMcc = 1;
inline constexpr uint32_t kGuardStateP2P = 2;
inline constexpr uint32_t kGuardStateIdle = 3;

class CMtGuardIns : public CAbstractIns {
 public:
  CMtGuardIns();
  ~CMtGuardIns() override;

  void InstanceDump(uint32_t param) override;
  using CAbstractIns::MessageProc;
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  // Timers 29419 and 29415 (and the shell's dump); 0 for anything else.
  uint32_t MessageProc(CMessage* msg) override;

  uint32_t OnAgentLogInResultNtf(CMtMsg* msg);
  uint32_t OnConfGuardStatusCmd(CMtMsg* msg);
  uint32_t OnCodecStatisticRsp(CMtMsg* msg);
  uint32_t OnCodecStatisticTimer();
  uint32_t OnGuardConfCheck();
  void RequestCodecStatistic();
  void ReportConfInfo();
  void ReportCodecStatus();
  void ReportAlarm(uint32_t dwCodeId, uint32_t bStatus);
  void CheckLossRateAlarm(uint32_t dwNewLossRate, uint32_t byIdx, bool bMain);
  void ReportLoseVidSrcAlarm(uint32_t byIdx, uint32_t bIsExist, bool bMain);
  static uint32_t ConvertEncryptType(uint32_t emType);
  // The guardshow dump (mtPrintf lines).
  void Dump();

  // ---- state (the guard's task only)
  TAgtConfInfo m_tConfInfo{};     // mt_state kGuardStateIdle at construction
  uint32_t m_dwReportCount = 0;   // reports still to be sent at a check tick
  uint32_t m_dwReportInterval = 0;
  uint32_t m_bPerformCodec = 0;   // the next statistics answer goes to the agent
  uint32_t m_bStall = 0;          // some started channel is at bitrate 0
};

// The guard's bus posts: to the bus / to the agent, from 0x6D0001 on the
// kernel node, encoded as the agent encodes. 0 posted.
int GuardPostToDispatch(const CMtMsg& msg);
int GuardPostToAgent(const CMtMsg& msg);
