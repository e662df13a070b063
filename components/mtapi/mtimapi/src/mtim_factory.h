#pragma once
// Constructors of the IM package's classes, one per row of CreateImObject's
// table, each defined beside its class (count 0; the factory calls Init and
// hands the object out through the row's interface id).

#include "mtapi/mtapi_imtobject.h"

IMtApiIF* NewImApi(void* context);
IMtApiIF* NewImFSet(void* context);
IMtApiIF* NewImChat(void* context);
IMtApiIF* NewImFileTransfer(void* context);
