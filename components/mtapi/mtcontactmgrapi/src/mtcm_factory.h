#pragma once
// Constructors of the contact-manager package's classes, one per row of
// CreateCmObject's table, each defined beside its class (count 0; the
// factory calls Init and hands the object out through the row's interface
// id).

#include "mtapi/mtapi_imtobject.h"

IMtApiIF* NewCmApi(void* context);
IMtApiIF* NewCmFSet(void* context);
IMtApiIF* NewCmLocalContact(void* context);
IMtApiIF* NewCmCallRecord(void* context);
IMtApiIF* NewCmOrganization(void* context);
IMtApiIF* NewCmOtherContact(void* context);
