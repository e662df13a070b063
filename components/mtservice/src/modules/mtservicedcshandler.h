#pragma once
// Module 14: the data-conference bridge.
// Stand-in: the singleton with its getter, Init and Exit; it handles no
// message yet.

#include <cstdint>

#include "mtserviceabstracthandler.h"

class CMtServiceDcsHandler : public CMtServiceAbstractHandler {
 public:
  static CMtServiceDcsHandler* GetInstance();
  void Init() override;
  void Exit() override;

 private:
  CMtServiceDcsHandler() : CMtServiceAbstractHandler(nullptr) {}
  static CMtServiceDcsHandler* s_pInstance;
};
