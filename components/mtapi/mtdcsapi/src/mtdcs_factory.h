#pragma once
// Constructors of the data-conference package's classes, one per row of
// CreateDcsObject's table, each defined beside its class (count 0; the
// factory calls Init and hands the object out through its interface id).

#include "mtapi/mtapi_imtobject.h"

IMtApiIF* NewDcsApi(void* context);
IMtApiIF* NewDcsFSet(void* context);
IMtApiIF* NewDcsCtrl(void* context);
