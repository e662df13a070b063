#pragma once
// Module 12: the miscellaneous module.
// Stand-in: the singleton with its getter, Init and Exit; it handles no
// message yet.

#include <cstdint>

#include "modules/mtservicemodule.h"

class CMtServiceMiscHandler : public CMtServiceModule<CMtServiceMiscHandler> {
 private:
  friend class CMtServiceModule<CMtServiceMiscHandler>;
  CMtServiceMiscHandler() : CMtServiceModule(nullptr) {}
};
