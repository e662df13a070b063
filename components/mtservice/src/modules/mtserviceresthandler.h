#pragma once
// Module 3: the REST bridge.
// Stand-in: the singleton with its getter, Init and Exit; it handles no
// message yet.

#include <cstdint>

#include "modules/mtservicemodule.h"

class CMtServiceRestHandler : public CMtServiceModule<CMtServiceRestHandler> {
 public:
  // The module owns the service instance; a later call with a null instance
  // returns the existing module.
  static CMtServiceRestHandler* GetInstance(CAbstractIns* ins = nullptr) { return CreateInstance(ins); }

 private:
  friend class CMtServiceModule<CMtServiceRestHandler>;
  explicit CMtServiceRestHandler(CAbstractIns* ins) : CMtServiceModule(ins) {}
};
