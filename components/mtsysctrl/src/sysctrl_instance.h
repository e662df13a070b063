#pragma once
// CMtSysCtrl: the one instance of the application "MtSysCtrl". It owns the
// handler for as long as it runs and forwards both message entries to it.

#include <cstdint>

#include "mtabstractinstance/mtabstractinstance.h"

class CMtSysCtrlMsgHandler;
namespace mt {
class TTerminalInfo;
}

class CMtSysCtrl : public CAbstractIns {
 public:
  CMtSysCtrl() = default;
  ~CMtSysCtrl() override;

  void InstanceDump(uint32_t param) override;
  uint32_t InsInit(uint32_t initParam) override;
  void InsExit() override;
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  uint32_t MessageProc(CMessage* msg) override;

  // Stores the terminal information in the data store (emMt_Rt_TerlInfo).
  static int SetMtInfo(const mt::TTerminalInfo& info);

 private:
  // Takes back the subscriptions of MtSysCtrlSubscribeMsg (when the bus runs).
  static void UnsubscribeAtExit();

  CMtSysCtrlMsgHandler* m_pHandler = nullptr;
};

using CMtSysCtrlApp = zTemplate<CMtSysCtrl, 1, CAppNoData, static_cast<unsigned char>(0)>;
