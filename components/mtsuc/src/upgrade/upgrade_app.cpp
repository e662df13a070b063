// Start of the upgrade component, its instance and its bus posts.

#include "upgrade/upgrade_app.h"

#include <memory>

#include "mtblock/mtblock.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtsuc/start.h"
#include "structbase.pb.h"
#include "upgrade/upgrade_ctrl.h"
#include "upgrade/upgrade_handler.h"
#include "zur/app.h"
#include "zur/post.h"

const char* const kUpgradeSubscribed[7] = {
    ev::Ev_MT_CheckUpgrade_Cmd,
    ev::Ev_MT_CancelCheckUpgrade_Cmd,
    ev::Ev_MT_StartDownloadUpgradeFile_Cmd,
    ev::Ev_MT_CancelDownloadUpgradeFile_Cmd,
    ev::Ev_MT_StartUpgrade_Cmd,
    ev::Ev_MT_ResumeUpgrade_Cmd,
    ev::Ev_MT_IsPausedDownload_Ntf,
};

namespace {

using CMtUpgradeApp = zTemplate<CMtUpgradeInst, 1, CAppNoData, static_cast<unsigned char>(0)>;
CMtUpgradeApp g_cMtUpgradeApp;

constexpr size_t kUpgradeSubsLimit = 4097;
constexpr size_t kUpgradeEncodeBuf = 65536;
constexpr char kConnectSusModule[] = "MDL_CONNECTSUS";

}  // namespace

int UpgradePostMsg(const CMtMsg& msg) {
  // A buffer per call: the upgrade and the ConnectSus tasks post at once.
  const auto buf = std::make_unique<uint8_t[]>(kUpgradeEncodeBuf);
  uint16_t len = UINT16_MAX;
  if (!msg.Encode(buf.get(), len)) return 0;
  return ZurPost(MT_DISPATCH_IID, EV_MTMSG, buf.get(), len, MtGetKernelNodeId(), kUpgradeIid, 0,
                 kUpgradePostTimeoutMs) == 0
             ? 1
             : 0;
}

// ---- instance

CMtUpgradeInst::CMtUpgradeInst() : m_pcHandler(new CMtUpgradeHandler(this)) {}

CMtUpgradeInst::~CMtUpgradeInst() { delete m_pcHandler; }

uint32_t CMtUpgradeInst::InsInit(uint32_t /*initParam*/) {
  m_pcHandler->NotifyStart();
  SubscribeMsg();
  return 1;
}

void CMtUpgradeInst::InsExit() { m_pcHandler->NotifyEnd(); }

uint32_t CMtUpgradeInst::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  return m_pcHandler->HandleMsg(msg, srcId, srcNode) != 0 ? 1 : 0;
}

uint32_t CMtUpgradeInst::MessageProc(CMessage* msg) { return m_pcHandler->HandleMsg(msg) != 0 ? 1 : 0; }

void CMtUpgradeInst::SubscribeMsg() {
  mt::TSubsMsgID subs;
  for (const char* name : kUpgradeSubscribed) subs.add_msgid(name);
  if (subs.ByteSizeLong() >= kUpgradeSubsLimit) {
    MT_LOG_ERROR(kUpgradeModule, "[CMtAgentIns::SubscribeMsg]buffer size too small!\n");
    return;
  }
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
  msg.AddBody(subs);
  (void)UpgradePostMsg(msg);
}

// ---- start and stop

int UpgradeStartApp() {
  // The application outlives a stop of the stack: a later start finds it running.
  if (static_cast<bool>(CAppRef(kMtUpgradeApp))) return 1;
  const TMtAppRow& row = MtAppRow(kMtUpgradeApp);
  return MtStartApp(&g_cMtUpgradeApp, row.name, row.appId, row.priority, row.queueSize, row.stackSize, 0) == 1 ? 1 : 0;
}

int UpgradeStopApp() { return QuitApp(&g_cMtUpgradeApp) == 1 ? 1 : 0; }

int UpgradeStart(void* /*startParam*/) {
  if (UpgradeStartApp() != 1) {
    mtPrintfLn("[UpgradeStart] create app failed !!!");
    return 0;
  }
  if (mtLogRegModule(kUpgradeModule, "UPGRADE", 0) != 0 || mtLogRegModule(kConnectSusModule, "mtconnectsus", 0) != 0) {
    mtPrintf("Reg Log Module: %s failed\n", "UPGRADE");
    return 0;
  }
  (void)mtUtilsInit(&mtPrintf);
  static bool s_bCmdsRegistered = false;
  if (!s_bCmdsRegistered) {
    s_bCmdsRegistered = true;
    UpgradeRegCommands();
  }
  MT_LOG_INFO(kUpgradeModule, "[UpgradeStart]...");
  return 1;
}

// The application keeps running until the process ends: a download under
// way is not cut off.
int UpgradeStop() { return 1; }
