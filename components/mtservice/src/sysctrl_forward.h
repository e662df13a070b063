#pragma once
// Module 11: the system-control module. It carries the desktop side's
// service-control requests to the service manager under their bus names,
// and the service manager's results back under the desktop names; bodies,
// user data and request path unchanged, the session id emptied.

#include <cstdint>

#include "modules/mtservicemodule.h"

class CMtServiceSysCtrlHandler : public CMtServiceModule<CMtServiceSysCtrlHandler> {
 public:
  // Binds every renamed name and subscribes them in one command (incoming
  // names in table order).
  void Init() override;
  // Logs, then subscribes as the base does.
  uint32_t SubscribeMsg(const mt::TSubsMsgID& ids) override;

 private:
  friend class CMtServiceModule<CMtServiceSysCtrlHandler>;
  CMtServiceSysCtrlHandler() : CMtServiceModule(nullptr) {}
  // A desktop request goes on under its bus name.
  uint32_t OnForward(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // A service manager result goes to the desktop side's subscribers.
  uint32_t OnNotify(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
};
