#pragma once
// Module 11: the system-control module. It carries the desktop side's
// service-control requests to the service manager under their bus names,
// and the start and end results (and the data-store re-initialisation
// notice) back under the desktop names; bodies, sequence id, user data and
// request path unchanged, the session id emptied (subscribers only). It
// keeps no state and answers nothing itself.

#include <cstdint>

#include "modules/mtservicemodule.h"

class CMtServiceSysCtrlHandler : public CMtServiceModule<CMtServiceSysCtrlHandler> {
 public:
  // Binds every incoming name of the rename table (in table order) and
  // subscribes them in one command, in the same order.
  void Init() override;
  // Logs "[CMtServiceSysCtrlHandler::SubscribeMsg]...\n", then subscribes as
  // the base does.
  uint32_t SubscribeMsg(const mt::TSubsMsgID& ids) override;

  // Logs the row's entry line, renames the message and posts it (mode 2).
  // 1 for every name of the table (whatever the post gave), else 0.
  uint32_t OnRelay(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

 private:
  friend class CMtServiceModule<CMtServiceSysCtrlHandler>;
  CMtServiceSysCtrlHandler() : CMtServiceModule(nullptr) {}
};
