// Start and stop of the misc component, its instance and the post every
// message of the component leaves through.

#include "misc_app.h"

#include <cstdio>
#include <cstring>

#include "misc_handlers.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtblock/mtblock.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmisc/bandwidth_client.h"
#include "mtmisc/start.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/post.h"

namespace {

using CMtMiscApp = zTemplate<CMtMiscInst, 1, CAppNoData, static_cast<unsigned char>(0)>;
CMtMiscApp g_cMtMiscApp;

constexpr TMtAppRow kMiscRow = MtAppRow(kMtMiscApp);
// What misc reports to the service manager at its start, as every
// component's start result; the keep-alive is the common handler's timer.
constexpr TMtComponentRow kMiscReportRow = {
    kMtMiscApp, kMiscModule, {.alias = "misc", .time = kMiscKeepAliveMs, .version = kMiscVersion}};

// The four bytes of an address as carried in the records, lowest-addressed
// first, as "a.b.c.d".
void MiscIpText(uint32_t ip, char (&out)[16]) {
  uint8_t b[4];
  std::memcpy(b, &ip, sizeof b);
  std::snprintf(out, sizeof out, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

}  // namespace

bool MiscPostMsg(const CMtMsg& msg) {
  // Two tasks post (the misc task and the test client's): each call has its
  // own buffer.
  uint8_t buf[kMiscEncodeBuf] = {};
  uint16_t len = sizeof buf;
  if (!msg.Encode(buf, len)) {
    MT_LOG_ERROR(kMiscModule, "[MiscPostMsg] %s does not encode into %d bytes", msg.GetMsgId().c_str(),
                 static_cast<int>(sizeof buf));
    return false;
  }
  const int ret = ZurPost(MT_DISPATCH_IID, EV_MTMSG, buf, len, MtGetKernelNodeId(), kMiscIid, 0, MT_POST_TIMEOUT_MS);
  if (ret != 0) {
    MT_LOG_ERROR(kMiscModule, "[MiscPostMsg] post of %s failed, ret=%d", msg.GetMsgId().c_str(), ret);
    return false;
  }
  return true;
}

// ---- the instance

CMtMiscInst::~CMtMiscInst() { DeleteHandlers(); }

void CMtMiscInst::DeleteHandlers() {
  for (CAbstractMsgHandler* handler : m_vecHandlers) delete handler;
  m_vecHandlers.clear();
}

uint32_t CMtMiscInst::InsInit(uint32_t /*initParam*/) {
  // The application object outlives a stop: a new start begins with new
  // handlers.
  DeleteHandlers();
  (void)SetTimer(MISC_TIMER_KEEPALIVE, kMiscKeepAliveMs);
  CreateHandlers();
  return 1;
}

void CMtMiscInst::CreateHandlers() {
  m_vecHandlers.push_back(new CMiscCommonHandler(this));
  m_vecHandlers.push_back(new CMiscBandWidthTestHandler(this));
}

uint32_t CMtMiscInst::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  for (CAbstractMsgHandler* handler : m_vecHandlers) {
    if (handler->HandleMsg(msg, srcId, srcNode) != 0) return 1;
  }
  return 0;
}

uint32_t CMtMiscInst::MessageProc(CMessage* msg) {
  for (CAbstractMsgHandler* handler : m_vecHandlers) {
    if (handler->HandleMsg(msg) != 0) return 1;
  }
  return 0;
}

void CMtMiscInst::OnShowNdsResult() {
  mt::TMTNetStatus status;
  if (mtDscGetData("emMt_Rt_BandWidth", &status) != 0) {
    MT_LOG_ERROR(kMiscModule, "[CMiscBandWidthTestHandler] mtGetDsRtData bandwidth info failed !");
  } else {
    MT_LOG_INFO(kMiscModule, " [CMtMiscInst::OnShowNdsResult] ");
    MT_LOG_INFO(kMiscModule, " [CMtMiscInst::OnShowNdsResult] tNetStatus.is_timeout() = %d ",
                status.is_timeout() ? 1 : 0);
    MT_LOG_INFO(kMiscModule, " [CMtMiscInst::OnShowNdsResult] tNetStatus.up_bandwidth_info().band_width() = %d ",
                static_cast<int>(status.up_bandwidth_info().band_width()));
    MT_LOG_INFO(kMiscModule, " [CMtMiscInst::OnShowNdsResult] tNetStatus.up_bandwidth_info().drop_rate() = %d",
                static_cast<int>(status.up_bandwidth_info().drop_rate()));
    MT_LOG_INFO(kMiscModule, " [CMtMiscInst::OnShowNdsResult] tNetStatus.down_bandwidth_info().band_width() = %d ",
                static_cast<int>(status.down_bandwidth_info().band_width()));
    MT_LOG_INFO(kMiscModule, " [CMtMiscInst::OnShowNdsResult] tNetStatus.down_bandwidth_info().drop_rate() = %d",
                static_cast<int>(status.down_bandwidth_info().drop_rate()));
  }
  mt::TMtNTSAddr nts;
  if (mtDscGetData("emMt_Cfg_NTS", &nts) != 0) {
    MT_LOG_ERROR(kMiscModule, "[CMtMiscInst::OnShowNdsResult] mtGetDsRtData emMt_Cfg_NTS info failed !");
    return;
  }
  char ip[16];
  MiscIpText(nts.ip(), ip);
  MT_LOG_INFO(kMiscModule, " [CMtMiscInst::OnShowNdsResult] Nds Ip = %s", ip);
}

// ---- start and stop

int MiscStart(void* /*startParam*/) {
  (void)mtUtilsInit(&mtPrintf);
  // The media network library's bandwidth-test client, unless one is set
  // (a test's).
  if (!MtMiscHasBandwidthClient()) MtMiscSetBandwidthClient(&MtMiscMedianetBandwidthClient);
  if (MtStartApp(&g_cMtMiscApp, kMiscRow.name, kMiscRow.appId, kMiscRow.priority, kMiscRow.queueSize,
                 kMiscRow.stackSize, 0) != 1) {
    return 0;
  }
  if (mtLogRegModule(kMiscModule, kMiscRow.name, 0) == 1) {
    mtPrintf("Reg Log Module: %s failed\n", kMiscRow.name);
    (void)QuitApp(&g_cMtMiscApp);
    return 0;
  }
  (void)MiscPostMsg(MtMakeStartResult(kMiscReportRow));
  return 1;
}

int MiscStop() {
  // QuitApp waits for the application to end; a time-out is not reported
  // as a stop.
  return QuitApp(&g_cMtMiscApp);
}
