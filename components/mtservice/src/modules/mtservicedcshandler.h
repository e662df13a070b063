#pragma once
// Module 14: the data-conference bridge.
// Stand-in: the singleton with its getter, Init and Exit; it handles no
// message yet.

#include <cstdint>

#include "modules/mtservicemodule.h"

class CMtServiceDcsHandler : public CMtServiceModule<CMtServiceDcsHandler> {
 private:
  friend class CMtServiceModule<CMtServiceDcsHandler>;
  CMtServiceDcsHandler() : CMtServiceModule(nullptr) {}
};
