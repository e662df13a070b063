#pragma once
// The handlers of the misc instance: the keep-alive (CMiscCommonHandler)
// and the network bandwidth test (CMiscBandWidthTestHandler).
//
// A bandwidth test: Ev_MT_BandwidthTest_Cmd names the test server (NTS).
// During an RTC call (or, with no call, when RTC is the configured protocol)
// the answer is 8192 kbit/s both ways at once. Otherwise the client starts;
// a failed start is retried every 3 s, five attempts in all, before a
// timed-out result; a started test that has not reported within 12 s gives
// a timed-out result, and its later result is still stored and reported.
// The result, Ev_MT_BandwidthTestResult_Ntf, also comes back to the handler
// (it subscribes it) and stops the 12 s timer.

#include <cstdint>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"

namespace mt {
class TMTNetStatus;
}

inline constexpr uint32_t MISC_TIMER_BANDWIDTH_TIMEOUT = 29434;
inline constexpr uint32_t MISC_TIMER_BANDWIDTH_RETRY = 29435;
inline constexpr uint32_t kMiscBandwidthTimeoutMs = 12000;
inline constexpr uint32_t kMiscBandwidthRetryMs = 3000;
// Retries after the first failed start (five attempts in all).
inline constexpr uint16_t kMiscBandwidthRetries = 4;
// The result of an RTC call, and the caps of a measured bandwidth (kbit/s).
inline constexpr uint32_t kMiscRtcBandwidth = 8192;
inline constexpr uint32_t kMiscBandwidthCap = 8192;
inline constexpr uint32_t kMiscEntryBandwidthCap = 4096;
// A reported bandwidth is a multiple of 64 kbit/s.
inline constexpr uint32_t kMiscBandwidthMask = 0x3FC0;

class CMiscCommonHandler : public CAbstractMsgHandler, public MTLOG::CMtLog {
 public:
  explicit CMiscCommonHandler(CInstance* owner);

  // Timer 29412: Ev_MT_SrvKeepAlive_Ntf (TU32 116), then the timer again.
  int OnKeepAliveTimer(CMessage* msg);

 private:
  static const TMtTimerRoute<CMiscCommonHandler> kTimers[];
};

class CMiscBandWidthTestHandler : public CAbstractMsgHandler, public MTLOG::CMtLog {
 public:
  // Binds the routes and subscribes both names (Init).
  explicit CMiscBandWidthTestHandler(CInstance* owner);

  void Init();
  uint32_t OnBandwidthTestCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnBandwidthTestResultNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnBandWidthTestTimeOut(CMessage* msg);
  int OnBandWidthTestRetry(CMessage* msg);
  // One start attempt towards the stored server.
  void StartBandwidthTest();
  // Posts Ev_MT_BandwidthTestResult_Ntf with the status (any task).
  static void NotifyResult(const mt::TMTNetStatus& status);
  // The client's result, on the client's task: touches no handler member;
  // builds the status, stores it under emMt_Rt_BandWidth and reports it.
  static void NSTBandwidthTestClientCallback(uint32_t serverIp, uint16_t serverPort, const uint32_t* values,
                                             int32_t errCode);

  uint16_t m_wRetryTimes = 0;
  uint32_t m_dwNtsIp = 0;    // as carried in the command
  uint16_t m_wNtsPort = 0;

 private:
  static const TMtMsgRoute<CMiscBandWidthTestHandler> kRoutes[];
  static const TMtTimerRoute<CMiscBandWidthTestHandler> kTimers[];
};
