// The terminal service's system-control module: the desktop side's service
// requests reach the service manager under their bus names, and the service
// manager's results go back under the desktop names, bodies unchanged.

#include "sysctrl_forward.h"

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtsysctrl/sysctrl_renames.h"
#include "zur/app.h"

namespace {

constexpr char kModule[] = "MDL_MTSERVICE";

class CMtServiceSysCtrlHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;

  // Binds every renamed name and subscribes them in one command.
  bool Init() {
    // Binding cannot fail (always 1); only the subscription's post can.
    for (size_t i = 0; i < kSysCtrlBllToBusNum; ++i)
      (void)RegMsgHandler(kSysCtrlBllToBus[i].incoming, &CMtServiceSysCtrlHandler::OnForward);
    for (size_t i = 0; i < kSysCtrlBusToBllNum; ++i)
      (void)RegMsgHandler(kSysCtrlBusToBll[i].incoming, &CMtServiceSysCtrlHandler::OnNotify);
    return SubscribeMsgMap() == 1;
  }
  void Exit() { ExitRoutes(); }

 private:
  // A desktop request goes on under its bus name with its header kept.
  uint32_t OnForward(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
    const char* to = SysCtrlRenameBllToBus(msg->GetMsgId());
    if (to == nullptr) return 0;
    MT_LOG_INFO(kModule, "[CMtServiceSysCtrlHandler::OnForward] %s -> %s", msg->GetMsgId().c_str(), to);
    msg->SetMsgId(to);
    if (Post(*msg) != 1) MT_LOG_ERROR(kModule, "[CMtServiceSysCtrlHandler::OnForward] post %s failed\n", to);
    return 1;
  }

  // A service manager result goes to the desktop side's subscribers.
  uint32_t OnNotify(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
    const char* to = SysCtrlRenameBusToBll(msg->GetMsgId());
    if (to == nullptr) return 0;
    msg->SetMsgId(to);
    if (PostNotify(*msg) != 1) MT_LOG_ERROR(kModule, "[CMtServiceSysCtrlHandler::OnNotify] post %s failed\n", to);
    return 1;
  }
};

class CMtServiceIns : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t) override { return sysCtrl_.Init() ? 1 : 0; }
  void InsExit() override { sysCtrl_.Exit(); }
  uint32_t MessageProc(CMtMsg* m, uint32_t id, uint32_t node) override { return sysCtrl_.HandleMsg(m, id, node); }
  uint32_t MessageProc(CMessage* m) override { return sysCtrl_.HandleMsg(m); }

 private:
  CMtServiceSysCtrlHandler sysCtrl_{this};
};

// Lives until the process ends, so that its task never outlives it.
zTemplate<CMtServiceIns, 1>& ServiceApp() {
  static auto* app = new zTemplate<CMtServiceIns, 1>();
  return *app;
}

uint16_t g_appId = 0;  // of the last start

// Whether the application exists now (the reference is let go at once: it
// holds the application's lock).
bool Running(uint16_t appId) { return appId != 0 && static_cast<bool>(CAppRef(appId)); }

}  // namespace

int MtServiceAppStart(uint16_t appId, uint8_t priority, uint16_t queueSize, uint32_t stackSize) {
  if (Running(appId)) {
    mtLogWarn(kModule, "[MtServiceStart] mtservice(%u) is already running\n", appId);
    return 1;
  }
  g_appId = appId;
  return MtStartApp(&ServiceApp(), "mtservice", appId, priority, queueSize, stackSize, 0);
}

int MtServiceAppStop() { return Running(g_appId) ? QuitApp(&ServiceApp()) : 1; }
