#pragma once
// Constructors of the video-conference package's classes, one per row of
// CreateVcObject's table, each defined beside its class (count 0; the
// factory calls Init and hands the object out through its interface id).

#include "mtapi/mtapi_imtobject.h"

IMtApiIF* NewVcApi(void* context);
IMtApiIF* NewVcFSet(void* context);
IMtApiIF* NewVcCamera(void* context);
IMtApiIF* NewVcMonitor(void* context);
IMtApiIF* NewVcAudio(void* context);
IMtApiIF* NewVcConf(void* context);
IMtApiIF* NewVcRemoteCtrl(void* context);
IMtApiIF* NewVcVod(void* context);
IMtApiIF* NewVcMC(void* context);
IMtApiIF* NewVcSnapShot(void* context);
