#pragma once
// Module 6: the diagnose module. Stand-in: its debug switch.

#include <cstdint>

#include "modules/mtservicemodule.h"

// The diagnose module's debug switch (0 at start).
extern uint32_t g_bServiceDiagnoseDebug;

// Sets g_bServiceDiagnoseDebug to the argument and logs
// "[mtservicediagnosedebug] g_bServiceDiagnoseDebug(%s)\n" ("TRUE"/"FALSE").
// Also the debug command "mtservicediagnosedebug".
void SetServiceDiagnoseDebug(uint32_t bDebug);

class CMtServiceDiagnoseHandler : public CMtServiceModule<CMtServiceDiagnoseHandler> {
 private:
  friend class CMtServiceModule<CMtServiceDiagnoseHandler>;
  CMtServiceDiagnoseHandler() : CMtServiceModule(nullptr) {}
};
