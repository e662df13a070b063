#pragma once
// Module 4: the video-on-demand bridge.
// Stand-in: the singleton with its getter, Init and Exit; it handles no
// message yet.

#include <cstdint>

#include "modules/mtservicemodule.h"

class CMtServiceVodHandler : public CMtServiceModule<CMtServiceVodHandler> {
 private:
  friend class CMtServiceModule<CMtServiceVodHandler>;
  CMtServiceVodHandler() : CMtServiceModule(nullptr) {}
};
