#pragma once
// Module 12: the miscellaneous module.
// Stand-in: the singleton with its getter, Init and Exit; it handles no
// message yet.

#include <cstdint>

#include "mtserviceabstracthandler.h"

class CMtServiceMiscHandler : public CMtServiceAbstractHandler {
 public:
  static CMtServiceMiscHandler* GetInstance();
  void Init() override;
  void Exit() override;

 private:
  CMtServiceMiscHandler() : CMtServiceAbstractHandler(nullptr) {}
  static CMtServiceMiscHandler* s_pInstance;
};
