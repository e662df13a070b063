// The data conference service "MtDcs" (138): one instance that hands every
// bus message and timer to the service's handler. It reports no start
// result, keep-alive or end to the service manager.

#include "mtabstractinstance/mtlifecycle.h"
#include "mtdcs/start.h"
#include "mtdcs_handler.h"
#include "mtlog/mtlog.h"

namespace {

class CMtDcs : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t /*initParam*/) override {
    m_pcHandler = CMtDcsMsgHandler::GetInstance(this);
    m_pcHandler->Init();
    return 1;
  }
  void InsExit() override {
    if (m_pcHandler != nullptr) m_pcHandler->Exit();
  }
  using CAbstractIns::MessageProc;
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override {
    return m_pcHandler != nullptr && m_pcHandler->HandleMsg(msg, srcId, srcNode) != 0 ? 1 : 0;
  }
  uint32_t MessageProc(CMessage* msg) override {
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

constexpr TMtComponentRow kMtDcsRow = {kMtDcsApp, kMdlMtDcs, {}};

}  // namespace

int StartMtDcs(void* /*startParam*/) {
  mtLogRegModule(kMdlMtDcs, "MtDcs", 0);
  if (MtComponentStartApp(kMtDcsRow, &MtDcsApp(), "StartMtDcs") != 1) return 0;
  MT_LOG_INFO(kMdlMtDcs, "[StartMtDcs]...");
  return 1;
}

int StopMtDcs() {
  const int result = MtComponentStopApp(kMtDcsRow, &MtDcsApp(), "StopMtDcs");
  MT_LOG_INFO(kMdlMtDcs, "[StopMtDcs]...");
  return result;
}
