#pragma once
// CMtGuardIns: the conference guard, the one instance of the application
// "guard" (109). It subscribes nothing: the agent posts it the login result,
// the conference status, report and statistics requests; the statistics
// answers come from the terminal service or straight from the RTC media
// bridge. It reports conference information, codec status and alarms to
// the NMS adapter (raw events 29013 to 29015).
//
// While in a conference (mt_state 1 or 2) two timers run: 29419 polls the
// codec statistics (every 2 s; an RTC call first after 25 s, then every
// 300 s) and 29415 checks every 30 s whether a conference report is due
// (at 30, 60 and 90 s, each followed by a codec-status report, then every
// 300 s). Everything runs on the guard's task.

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
// Conference reports sent at the first check ticks of a conference.
inline constexpr uint32_t kGuardFirstReports = 3;

// mt_state of the conference information.
inline constexpr uint32_t kGuardStateMcc = 1;
inline constexpr uint32_t kGuardStateP2P = 2;
inline constexpr uint32_t kGuardStateIdle = 3;

// Alarm codes of the guard: loss rate of a video receive channel in the
// band 5..9 / 10 and more; video source lost on a send channel at position
// 0, or at position p (1..7) as 1019 + p (main and second video share them).
inline constexpr uint32_t kGuardAlarmLossMedium = 1003;
inline constexpr uint32_t kGuardAlarmLossHigh = 1004;
inline constexpr uint32_t kGuardAlarmVidSrcLost = 1005;
inline constexpr uint32_t kGuardAlarmVidSrcLostBase = 1019;

class CMtGuardIns : public CAbstractIns {
 public:
  CMtGuardIns();
  ~CMtGuardIns() override;

  // Starts from a zeroed record (mt_state 3) and zero counters: the
  // application object outlives a stop and start of the component, and a
  // start keeps nothing of the run before.
  uint32_t InsInit(uint32_t initParam) override;
  // Called by the shell's guardshow on the shell's task: posts the dump to
  // this instance, which prints it on its own task (Dump).
  void InstanceDump(uint32_t param) override;
  using CAbstractIns::MessageProc;
  // The bus messages by name: 1 for a known name, 0 otherwise.
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  // Timers 29419 and 29415 (and the shell's dump); 0 for anything else.
  uint32_t MessageProc(CMessage* msg) override;

  uint32_t OnAgentLogInResultNtf(CMtMsg* msg);
  uint32_t OnConfGuardStatusCmd(CMtMsg* msg);
  uint32_t OnCodecStatisticRsp(CMtMsg* msg);
  uint32_t OnReportConfInfoCmd(CMtMsg* msg);
  // RequestCodecStatistic; the next statistics answer goes to the agent.
  uint32_t OnGetRtcCodecStatisticReq(CMtMsg* msg);
  uint32_t OnCodecStatisticTimer();
  uint32_t OnGuardConfCheck();
  // The statistics request of an RTC call or of any other call.
  void RequestCodecStatistic(bool bRtc);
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

 private:
  void ResetState();

  struct Route {
    const char* name;
    uint32_t (CMtGuardIns::*fn)(CMtMsg* msg);
  };
  static const Route kRoutes[];
};

// The guard's bus posts: to the bus on the kernel node / to the agent in
// this process, from 0x6D0001, encoded as the agent encodes. 0 posted.
int GuardPostToDispatch(const CMtMsg& msg);
int GuardPostToAgent(const CMtMsg& msg);
