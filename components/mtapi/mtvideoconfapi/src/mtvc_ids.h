#pragma once
// Class and interface ids of the video-conference package, in the factory's
// order of comparison. IID_IMtApi and IID_IMtFSet are the shared ones of the
// object model (mtapi/mtapi_imtobject.h).

#include "mtapi/mtapi_imtobject.h"

inline constexpr TMtApiGuid CLSID_CMtVcApi = MtGuid(0x1E2DCEE7, 0x3E91, 0x4F91, 0x91F4, 0x54B09018C21B);
inline constexpr TMtApiGuid CLSID_CMtVcFSet = MtGuid(0xCCCA270C, 0xEBD5, 0x4EE6, 0xABCB, 0xB2C49C58791D);
inline constexpr TMtApiGuid CLSID_CMtCamera = MtGuid(0xD7D8CEC5, 0x0BE7, 0x4874, 0xBB37, 0x4683E92D2A9C);
inline constexpr TMtApiGuid IID_IMtCamera = MtGuid(0xA8839B65, 0xE333, 0x455F, 0x95F3, 0x0ED99F7392D9);
inline constexpr TMtApiGuid CLSID_CMtMonitor = MtGuid(0x35C7A5F9, 0x1EF5, 0x4CA3, 0x8C87, 0x1E62770E3620);
inline constexpr TMtApiGuid IID_IMtMonitor = MtGuid(0x847F45B7, 0x96DB, 0x49FE, 0xB466, 0x3F6E4DC87775);
inline constexpr TMtApiGuid CLSID_CMtAudio = MtGuid(0x3061DC77, 0x3930, 0x4C48, 0x9F48, 0xBF9760966ED4);
inline constexpr TMtApiGuid IID_IMtAudio = MtGuid(0xBD925922, 0xF546, 0x4137, 0xAA39, 0x2EA105487B9C);
inline constexpr TMtApiGuid CLSID_CMtConf = MtGuid(0x7AE84AAD, 0xEF26, 0x4B40, 0x9EDC, 0x8C4A205706A8);
inline constexpr TMtApiGuid IID_IMtConf = MtGuid(0x83B0E538, 0xC08E, 0x4BF5, 0x97F0, 0x376E6A0D858E);
inline constexpr TMtApiGuid CLSID_CMtRemoteCtrl = MtGuid(0xE222463F, 0xED36, 0x4439, 0x92C4, 0x75A6BFC69098);
inline constexpr TMtApiGuid IID_IMtRemoteCtrl = MtGuid(0x317C50CC, 0x30EC, 0x4392, 0xAE8F, 0xDA93879F8C76);
inline constexpr TMtApiGuid CLSID_CMtVod = MtGuid(0x4C5857F7, 0x1C04, 0x4FF0, 0x85CB, 0xACD5C29988BA);
inline constexpr TMtApiGuid IID_IMtVod = MtGuid(0x2ADADCE5, 0x5508, 0x4BE4, 0x840A, 0x2960C79EA0B5);
inline constexpr TMtApiGuid CLSID_CMtMC = MtGuid(0x855C7F76, 0xF717, 0x4BAD, 0xAE7E, 0xEED1591FAFBD);
inline constexpr TMtApiGuid IID_IMtMc = MtGuid(0x3572FDAF, 0x8F1D, 0x4825, 0x9B50, 0x8718E6F930D8);
inline constexpr TMtApiGuid CLSID_CMtSnapShot = MtGuid(0x8E1DF17E, 0xA2EE, 0x4B51, 0x8E40, 0x185F2075C9FF);
inline constexpr TMtApiGuid IID_IMtSnapShot = MtGuid(0x692101F9, 0x9D5D, 0x41CA, 0xB342, 0xAE2F14C99C64);
