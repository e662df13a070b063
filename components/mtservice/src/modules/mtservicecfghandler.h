#pragma once
// Module 0: the configuration module of the terminal service. This is its
// stand-in: the entry points the rest of the service calls. Unlike every
// other module it survives a stop of the service (the module table keeps
// it), and a later start runs its Init again.

#include <cstdint>

#include "modules/mtservicemodule.h"

class CMtServiceCfgHandler : public CMtServiceModule<CMtServiceCfgHandler> {
 public:
  void Init() override;

  // Switches between the standard (1) and the non-standard (0) H.323 stack:
  // writes emMt_Rt_IsH323StackStand, unless an enabled H.323 proxy setting
  // (emMt_Cfg_H323Pxy) decides the stack itself. 1 written; 0 not.
  uint32_t Set323Stack(uint32_t bStandard);

  // How many times Init ran on this object (tests: the module outlives a
  // stop of the service).
  uint32_t InitCount() const { return initCount_; }

 private:
  friend class CMtServiceModule<CMtServiceCfgHandler>;
  CMtServiceCfgHandler() : CMtServiceModule(nullptr) {}
  uint32_t initCount_ = 0;
};
