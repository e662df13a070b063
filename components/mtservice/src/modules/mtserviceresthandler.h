#pragma once
// Module 3: the REST bridge.
// Stand-in: the singleton with its getter, Init and Exit; it handles no
// message yet.

#include <cstdint>

#include "mtserviceabstracthandler.h"

class CMtServiceRestHandler : public CMtServiceAbstractHandler {
 public:
  // The module owns the service instance; a later call with a null instance
  // returns the existing module.
  static CMtServiceRestHandler* GetInstance(CAbstractIns* ins = nullptr);
  void Init() override;
  void Exit() override;

 private:
  explicit CMtServiceRestHandler(CAbstractIns* ins) : CMtServiceAbstractHandler(ins) {}
  static CMtServiceRestHandler* s_pInstance;
};
