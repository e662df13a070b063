// The data conference service "MtDcs" (138): one instance that hands every
// bus message and timer to the service's handler, and the service's debug
// commands. It reports no start result, keep-alive or end to the service
// manager.

#include <atomic>

#include "mtabstractinstance/mtlifecycle.h"
#include "mtdcs/start.h"
#include "mtdcs_app.h"
#include "mtdcs_handler.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structdcs.pb.h"
#include "zur/dump.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace {

constexpr char kMtDcsVersion[] = "mtdcs-1.1.20170504";
constexpr char kMtDcsHelpLine[] = "----------------------------------------------\n";  // 46 dashes

// Test data of the debug commands.
constexpr char kMtDcsTestServerIp[] = "127.0.0.1";
constexpr uint32_t kMtDcsTestServerPort = 9001;
constexpr char kMtDcsTestConfE164[] = "0512110000001";
constexpr char kMtDcsTestConfName[] = "mtdcs-test";

int mtdcsver() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kMtDcsVersion, __DATE__, __TIME__);
  return 0;
}

int mtdcshelp() {
  ZurPrintf(1, 0, "mtdcs help：\n");
  ZurPrintf(1, 0, "%s", kMtDcsHelpLine);
  ZurPrintf(1, 0, "mtdcsver：\t\tshow version\n");
  ZurPrintf(1, 0, "\n\n");
  ZurPrintf(1, 0, "%s", kMtDcsHelpLine);
  return 0;
}

// The test commands reach the instance through ZurInstDump (which says
// "this application is not exist!" when MtDcs is not running). ZurInstDump
// holds the application while it calls CMtDcs::InstanceDump, so the dump only
// notes the test on the calling thread; the command posts its request to
// instance 1 once ZurInstDump is back, and the handler takes it on the MtDcs
// task like any bus message.
thread_local uint32_t t_dwMtDcsPendingTest = 0;

int MtDcsRunTest(uint32_t test) {
  t_dwMtDcsPendingTest = 0;
  ZurInstDump(kMtDcsApp, 0, test);
  const uint32_t noted = t_dwMtDcsPendingTest;
  t_dwMtDcsPendingTest = 0;
  CMtMsg msg;
  if (noted == 0 || !MtDcsBuildTestMsg(noted, &msg)) return 0;
  if (MtPostMsgToIns(msg, kMtDcsInsId, 0, kMtDcsInsId, 0) != 1)
    ZurPrintf(1, 0, "[CMtDcs::InstanceDump] test %u not posted\n", noted);
  return 0;
}

int mtloginreq() { return MtDcsRunTest(kMtDcsTestLogin); }
int mtcreatep2p() { return MtDcsRunTest(kMtDcsTestCreateP2P); }
int mtdcslogout() { return MtDcsRunTest(kMtDcsTestLogout); }

// The shell's table keeps its entries for the life of the process and the
// first entry of a name wins, so one registration per process is enough
// (again after the table was emptied is not needed by any caller).
std::atomic<bool> g_bMtDcsCmdsRegistered{false};

void MtDcsRegCommands() {
  if (g_bMtDcsCmdsRegistered.exchange(true)) return;
  ZurRegCommand("mtdcsver", ZUR_CMD_FN(mtdcsver), "");
  ZurRegCommand("mtdcshelp", ZUR_CMD_FN(mtdcshelp), "");
  ZurRegCommand("mtloginreq", ZUR_CMD_FN(mtloginreq), "");
  ZurRegCommand("mtcreatep2p", ZUR_CMD_FN(mtcreatep2p), "");
  ZurRegCommand("mtdcslogout", ZUR_CMD_FN(mtdcslogout), "");
}

class CMtDcs : public CAbstractIns {
 public:
  ~CMtDcs() override { CMtDcsMsgHandler::ReleaseInstance(); }

  // A debug test (on the caller's task, the application held): notes the
  // test for the command that asked (see MtDcsRunTest).
  void InstanceDump(uint32_t param) override {
    if (param == kMtDcsTestLogin || param == kMtDcsTestCreateP2P || param == kMtDcsTestLogout)
      t_dwMtDcsPendingTest = param;
  }

  uint32_t InsInit(uint32_t /*initParam*/) override {
    MtDcsRegCommands();
    m_pcHandler = CMtDcsMsgHandler::GetInstance(this);
    m_pcHandler->Init();
    return 1;
  }
  // Closes both sessions and stops the WebSocket client; the handler and
  // its login data stay for the next start.
  void InsExit() override {
    if (m_pcHandler != nullptr) m_pcHandler->Exit();
  }
  using CAbstractIns::MessageProc;
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override {
    MT_LOG_DEBUG(kMdlMtDcs, "[CMtDcs::MessageProc]: Func In(Protobuf). ");
    return m_pcHandler != nullptr && m_pcHandler->HandleMsg(msg, srcId, srcNode) != 0 ? 1 : 0;
  }
  uint32_t MessageProc(CMessage* msg) override {
    MT_LOG_DEBUG(kMdlMtDcs, "[CMtDcs::MessageProc]: Func In(ZUR). ");
    return m_pcHandler != nullptr && m_pcHandler->HandleMsg(msg) != 0 ? 1 : 0;
  }

 private:
  CMtDcsMsgHandler* m_pcHandler = nullptr;
};

using CMtDcsApp = zTemplate<CMtDcs, 1>;

CMtDcsApp& MtDcsApp() {
  static CMtDcsApp app;
  return app;
}

// No start result, keep-alive or end report.
constexpr TMtComponentRow kMtDcsRow = {kMtDcsApp, kMdlMtDcs, {}};

}  // namespace

bool MtDcsBuildTestMsg(uint32_t test, CMtMsg* msg) {
  switch (test) {
    case kMtDcsTestLogin: {
      mt::TDCSRegInfo reg;
      reg.set_ip(kMtDcsTestServerIp);
      reg.set_port(kMtDcsTestServerPort);
      reg.set_mttype(mt::emTypeLumalink);
      msg->SetMsgId(ev::Ev_MT_DCS_LoginSrv_Req);
      msg->AddBody(reg);
      return true;
    }
    case kMtDcsTestCreateP2P: {
      mt::TDCSCreateConf conf;
      conf.set_conftype(mt::emConfTypeP2P);
      conf.set_confmode(mt::emConfModeManage);
      conf.set_confe164(kMtDcsTestConfE164);
      conf.set_confname(kMtDcsTestConfName);
      msg->SetMsgId(ev::Ev_MT_DCS_CreateConf_Req);
      msg->AddBody(conf);
      return true;
    }
    case kMtDcsTestLogout:
      msg->SetMsgId(ev::Ev_MT_DCS_Logout_Req);
      return true;
    default:
      return false;
  }
}

int StartMtDcs(void* /*startParam*/) {
  mtLogRegModule(kMdlMtDcs, "MtDcs", 0);
  if (MtComponentStartApp(kMtDcsRow, &MtDcsApp(), "StartMtDcs") != 1) return 0;
  MtDcsRegCommands();
  MT_LOG_INFO(kMdlMtDcs, "[StartMtDcs]...");
  return 1;
}

int StopMtDcs() {
  const int result = MtComponentStopApp(kMtDcsRow, &MtDcsApp(), "StopMtDcs");
  MT_LOG_INFO(kMdlMtDcs, "[StopMtDcs]...");
  return result;
}
