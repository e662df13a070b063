#pragma once
// Constructors of the diagnose package's classes, one per row of
// CreateDiagnoseObject's table, each defined beside its class (count 0; the
// factory calls Init and hands the object out through its interface id).

#include "mtapi/mtapi_imtobject.h"

IMtApiIF* NewDgnsApi(void* context);
IMtApiIF* NewDgnsFSet(void* context);
IMtApiIF* NewDgnsCallInfo(void* context);
IMtApiIF* NewDgnsDeviceInfo(void* context);
IMtApiIF* NewDgnsServerInfo(void* context);
IMtApiIF* NewDgnsTerminalInfo(void* context);
IMtApiIF* NewDgnsDetect(void* context);
