// The keep-alive and the bandwidth test of the misc instance.

#include "misc_handlers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "misc_app.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtmisc/bandwidth_client.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

// Runs the bandwidth test the bus asks for and keeps the component's keep-alive going. A test
// command supplies the server address; unless the protocol is RTC, the client is started and a
// timer bounds the wait, while a failed start is repeated from a second timer. The client's result
// arrives on its own task, where it is stored and posted without touching the handler. That
// notification returns over the bus to the misc task, which then ends the wait, so timers and
// retry count are handled on one task only.
const TMtTimerRoute<CMiscCommonHandler> CMiscCommonHandler::kTimers[] = {
    {MISC_TIMER_KEEPALIVE, &CMiscCommonHandler::OnKeepAliveTimer},
};

const TMtMsgRoute<CMiscBandWidthTestHandler> CMiscBandWidthTestHandler::kRoutes[] = {
    {ev::Ev_MT_BandwidthTest_Cmd, &CMiscBandWidthTestHandler::OnBandwidthTestCmd},
    {ev::Ev_MT_BandwidthTestResult_Ntf, &CMiscBandWidthTestHandler::OnBandwidthTestResultNtf},
};

const TMtTimerRoute<CMiscBandWidthTestHandler> CMiscBandWidthTestHandler::kTimers[] = {
    {MISC_TIMER_BANDWIDTH_TIMEOUT, &CMiscBandWidthTestHandler::OnBandWidthTestTimeOut},
    {MISC_TIMER_BANDWIDTH_RETRY, &CMiscBandWidthTestHandler::OnBandWidthTestRetry},
};

namespace {

// A measured bandwidth as reported: at most the cap, a multiple of 64.
uint32_t MiscReportedBandwidth(uint32_t measured, uint32_t cap) {
  // The cap is applied before the mask, so the result is a multiple of 64 even if the cap is not.
  // With a cap above it, 1000 gives 960, and anything below 64 gives 0.
  return std::min(measured, cap) & kMiscBandwidthMask;
}

}  // namespace

// ---- keep-alive

CMiscCommonHandler::CMiscCommonHandler(CInstance* owner) : CAbstractMsgHandler(owner) {
  m_strModule = kMiscModule;
  for (const auto& t : kTimers) (void)RegTimerHandler(t.id, t.fn);
}

// Each run arms the next one, so the period counts from the handling of the previous timer. The
// post's result is ignored: a failed post costs one keep-alive, not the ones after it.
int CMiscCommonHandler::OnKeepAliveTimer(CMessage* /*msg*/) {
  KillTimer(MISC_TIMER_KEEPALIVE);
  (void)MiscPostMsg(MtMakeKeepAlive(kMtMiscApp));
  SetTimer(MISC_TIMER_KEEPALIVE, kMiscKeepAliveMs);
  return 1;
}

// ---- bandwidth test

CMiscBandWidthTestHandler::CMiscBandWidthTestHandler(CInstance* owner) : CAbstractMsgHandler(owner) {
  m_strModule = kMiscModule;
  Init();
}

// The routes are registered first because the subscription is built from the names they bind.
void CMiscBandWidthTestHandler::Init() {
  (void)RegRoutes(kRoutes, kTimers);
  // Every bound name, the handler's own result among them: it comes back
  // here and ends the wait for the client.
  mt::TSubsMsgID subs;
  for (const std::string& name : GetMsgNames()) subs.add_msgid(name);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
  msg.AddBody(subs);
  (void)MiscPostMsg(msg);
}

uint32_t CMiscBandWidthTestHandler::OnBandwidthTestCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMiscModule, "[CMiscBandWidthTestHandler::OnBandwidthTestCmd]...\n");
  const mt::TMtNTSAddr* nts = msg->GetBody<mt::TMtNTSAddr>(0);
  // Without an address body the command ends here: no test starts, no result is posted, and the
  // previous address stays.
  if (nts == nullptr) return 1;
  m_dwNtsIp = nts->ip();
  // Only the low 16 bits of the port field count: 65616 becomes 80.
  m_wNtsPort = static_cast<uint16_t>(nts->port() & 0xFFFF);
  MT_LOG_INFO(kMiscModule, "[OnBandwidthTestCmd] ip[%d], port[%d]", static_cast<int>(m_dwNtsIp),
              static_cast<int>(m_wNtsPort));

  // A key that cannot be read counts as its default: no call, protocol 0.
  mt::TMtCallLinkSate call;
  if (mtDscGetData("emMt_Rt_CallInfo", &call) != 0) call.Clear();
  mt::TMTCallerProtocol configured;
  if (mtDscGetData("emMt_Cfg_CallProtocol", &configured) != 0) configured.Clear();
  // A call in any state but idle decides by its own protocol; the configured one counts only when
  // idle.
  const int protocol = call.call_state() != mt::emCallIdle ? static_cast<int>(call.conf_protocol())
                                                           : static_cast<int>(configured.protocol());
  if (protocol == mt::emrtc) {
    // An RTC call adapts its own bandwidth: no test, the full rate at once.
    mt::TMTNetStatus status;
    status.set_is_timeout(false);
    for (mt::TMTNetBandWidth* dir : {status.mutable_up_bandwidth_info(), status.mutable_down_bandwidth_info()}) {
      dir->set_band_width(kMiscRtcBandwidth);
      dir->set_drop_rate(0);
    }
    // This result is only posted; the stored emMt_Rt_BandWidth keeps its last value.
    NotifyResult(status);
    return 1;
  }
  StartBandwidthTest();
  return 1;
}

// Shared by the command and the retry timer, so it works from the address members rather than from
// a message.
void CMiscBandWidthTestHandler::StartBandwidthTest() {
  uint8_t b[4];
  // Copying the bytes in memory order prints the first octet first, whatever the byte order of the
  // machine.
  std::memcpy(b, &m_dwNtsIp, sizeof b);
  MT_LOG_INFO(kMiscModule, "[CMiscBandWidthTestHandler::StartBandwidthTest] ip: %d.%d.%d.%d port:%d", b[0], b[1],
              b[2], b[3], static_cast<int>(m_wNtsPort));
  const int ret = MtMiscStartBandwidthTest(m_dwNtsIp, m_wNtsPort, &CMiscBandWidthTestHandler::NSTBandwidthTestClientCallback);
  if (ret == kMtNttStarted) {
    MT_LOG_INFO(kMiscModule, "[CMiscBandWidthTestHandler::StartBandwidthTest] start test success !");
    // Arming the timer after the start loses no result: even if the client finishes at once, its
    // notification must pass through the bus to this task, which is still in this method.
    KillTimer(MISC_TIMER_BANDWIDTH_TIMEOUT);
    SetTimer(MISC_TIMER_BANDWIDTH_TIMEOUT, kMiscBandwidthTimeoutMs);
    m_wRetryTimes = 0;
    KillTimer(MISC_TIMER_BANDWIDTH_RETRY);
  } else if (ret == kMtNttRunning) {
    // The running test's own result answers the command.
    MT_LOG_INFO(kMiscModule, "[CMiscBandWidthTestHandler::StartBandwidthTest] server or client is already running !");
  } else {
    // Refused arguments come here as well as a client that cannot start, so both are retried.
    MT_LOG_INFO(kMiscModule, "[CMiscBandWidthTestHandler::StartBandwidthTest] start test failed !");
    KillTimer(MISC_TIMER_BANDWIDTH_RETRY);
    SetTimer(MISC_TIMER_BANDWIDTH_RETRY, kMiscBandwidthRetryMs);
  }
}

int CMiscBandWidthTestHandler::OnBandWidthTestRetry(CMessage* /*msg*/) {
  MT_LOG_INFO(kMiscModule, " [CMiscBandWidthTestHandler::OnBandWidthTestRetry] m_wRetryTimes = %d ",
              static_cast<int>(m_wRetryTimes));
  // The count is raised before the start, and a successful start clears it. When all fail, the
  // command's own start is followed by kMiscBandwidthRetries more before the time-out is reported.
  if (m_wRetryTimes < kMiscBandwidthRetries) {
    ++m_wRetryTimes;
    StartBandwidthTest();
    return 1;
  }
  KillTimer(MISC_TIMER_BANDWIDTH_RETRY);
  m_wRetryTimes = 0;
  mt::TMTNetStatus status;
  status.set_is_timeout(true);
  NotifyResult(status);
  return 1;
}

int CMiscBandWidthTestHandler::OnBandWidthTestTimeOut(CMessage* /*msg*/) {
  MT_LOG_INFO(kMiscModule, " [CMiscBandWidthTestHandler::OnBandWidthTestTimeOut] ");
  KillTimer(MISC_TIMER_BANDWIDTH_TIMEOUT);
  // The client goes on: its later result is still stored and reported.
  mt::TMTNetStatus status;
  status.set_is_timeout(true);
  NotifyResult(status);
  return 1;
}

// Results from the RTC shortcut, the exhausted retries and the time-out itself return here too.
// The body is not needed, since the arrival alone ends the wait.
uint32_t CMiscBandWidthTestHandler::OnBandwidthTestResultNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/,
                                                             uint32_t /*srcNode*/) {
  KillTimer(MISC_TIMER_BANDWIDTH_TIMEOUT);
  return 1;
}

// Runs on the client's task and has no instance, so it must leave members and timers alone.
void CMiscBandWidthTestHandler::NSTBandwidthTestClientCallback(uint32_t /*serverIp*/, uint16_t /*serverPort*/,
                                                               const uint32_t* values, int32_t errCode) {
  MT_LOG_INFO(kMiscModule, " [CMiscBandWidthTestHandler::NSTBandwidthTestClientCallback] nErrcode = %d ",
              static_cast<int>(errCode));
  mt::TMTNetStatus status;
  status.set_is_timeout(false);
  // Both directions are created up front, so a result without a measurement still carries them,
  // with default values.
  mt::TMTNetBandWidth* up = status.mutable_up_bandwidth_info();
  mt::TMTNetBandWidth* down = status.mutable_down_bandwidth_info();
  if (errCode != 0 || values == nullptr) {
    // No measurement (a success without values counts as none).
    status.set_is_timeout(true);
  } else {
    const uint32_t upBw = values[0];
    const uint32_t upDrop = values[1];
    const uint32_t downBw = values[2];
    const uint32_t downDrop = values[3];
    // The test uses the raw value: a downstream of 50 is reported as 0 but does not count as a
    // time-out.
    if (downBw == 0) status.set_is_timeout(true);
    MT_LOG_INFO(kMiscModule, "[NSTBandwidthTestClientCallback]");
    MT_LOG_INFO(kMiscModule, "[up] bindwidth: %d    droprate: %d", static_cast<int>(upBw), static_cast<int>(upDrop));
    MT_LOG_INFO(kMiscModule, "[down] bindwidth: %d    droprate: %d", static_cast<int>(downBw),
                static_cast<int>(downDrop));
    const uint32_t cap = MtIsEntryModel() != 0 ? kMiscEntryBandwidthCap : kMiscBandwidthCap;
    up->set_band_width(MiscReportedBandwidth(upBw, cap));
    up->set_drop_rate(upDrop);
    down->set_band_width(MiscReportedBandwidth(downBw, cap));
    down->set_drop_rate(downDrop);
  }
  // Stored before the notification goes out, so a receiver that reads the key on arrival finds
  // this result. A failed store is logged and the notification is still posted.
  if (mtDscSetData("emMt_Rt_BandWidth", &status) == 1) {
    MT_LOG_ERROR(kMiscModule, "[CMiscBandWidthTestHandler] mtSetDsRtData bandwidth info failed !");
  }
  NotifyResult(status);
}

// Called from the misc task and the client's task; it uses only its argument and a local message,
// so the two need no lock here.
void CMiscBandWidthTestHandler::NotifyResult(const mt::TMTNetStatus& status) {
  MT_LOG_INFO(kMiscModule, " [CMiscBandWidthTestHandler::NotifyResult] ");
  MT_LOG_INFO(kMiscModule, " [CMiscBandWidthTestHandler::NotifyResult] tNetStatus.is_timeout() = %d ",
              status.is_timeout() ? 1 : 0);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BandwidthTestResult_Ntf);
  msg.AddBody(status);
  (void)MiscPostMsg(msg);
}
