#pragma once
// Constructors of the meeting-manager package's classes, one per row of
// CreateMgObject's table, each defined beside its class (count 0; the
// factory calls Init and hands the object out through its interface id).

#include "mtapi/mtapi_imtobject.h"

IMtApiIF* NewMgApi(void* context);
IMtApiIF* NewMgFSet(void* context);
IMtApiIF* NewMgMeetingCtrl(void* context);
