#pragma once
// Constructors of the base package's classes, one per class of the factory
// (CreateBaseObject); each is defined beside its class. The new object has
// count 0; the factory calls Init and takes the first reference through
// QueryInterface.

#include "mtapi/mtapi_imtobject.h"

IMtApiIF* NewMtBaseApi(void* context);
IMtApiIF* NewMtBaseFSet(void* context);
IMtApiIF* NewMtUser(void* context);
IMtApiIF* NewMtEntity(void* context);
IMtApiIF* NewMtLocDataShare(void* context);
IMtApiIF* NewMtRmtDataShare(void* context);
IMtApiIF* NewMtServiceCtrl(void* context);
IMtApiIF* NewMtServerLogin(void* context);
IMtApiIF* NewMtCommon(void* context);
IMtApiIF* NewMtNetwork(void* context);
IMtApiIF* NewMtAgent(void* context);
