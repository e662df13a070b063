#pragma once
// Module 4: the video-on-demand bridge.
// Stand-in: the singleton with its getter, Init and Exit; it handles no
// message yet.

#include <cstdint>

#include "mtserviceabstracthandler.h"

class CMtServiceVodHandler : public CMtServiceAbstractHandler {
 public:
  static CMtServiceVodHandler* GetInstance();
  void Init() override;
  void Exit() override;

 private:
  CMtServiceVodHandler() : CMtServiceAbstractHandler(nullptr) {}
  static CMtServiceVodHandler* s_pInstance;
};
