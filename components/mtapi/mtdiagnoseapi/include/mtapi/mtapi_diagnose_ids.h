#pragma once
// Class and interface ids of the diagnose package (CreateDiagnoseObject's
// table). The interfaces a client reaches through the session's diagnose
// set (IMtDeviceInfo, IMtServerInfo) are queried by these ids; the package's
// private table (src/mtdgns_ids.h) checks each against its two texts.

#include "mtapi/mtapi_imtobject.h"

inline constexpr TMtApiGuid CLSID_CMtDiagnoseApi = MtGuid(0x1743DD81, 0x8884, 0x4806, 0x9B0C, 0x79D34F935BAA);
inline constexpr TMtApiGuid CLSID_CMtDiagnoseFSet = MtGuid(0xF734F71C, 0x77DC, 0x4D18, 0x8111, 0x21EF72EFA369);
inline constexpr TMtApiGuid CLSID_CMtCallInfo = MtGuid(0xE498554A, 0x653A, 0x405D, 0xB10C, 0x67EE8944B656);
inline constexpr TMtApiGuid IID_IMtCallInfo = MtGuid(0x4EF14FB1, 0xD791, 0x41DB, 0xA486, 0xFC7BABEF9E4E);
inline constexpr TMtApiGuid CLSID_CMtDeviceInfo = MtGuid(0x21C2C6C0, 0x2DDF, 0x4323, 0x9FE5, 0x637EEA0CE146);
inline constexpr TMtApiGuid IID_IMtDeviceInfo = MtGuid(0x770DA0A5, 0x0D9C, 0x4093, 0xAC5C, 0x12AC6B37E2A1);
inline constexpr TMtApiGuid CLSID_CMtServerInfo = MtGuid(0xAA4EEFB2, 0x0BF9, 0x4380, 0xB356, 0x8AC12C8EE569);
inline constexpr TMtApiGuid IID_IMtServerInfo = MtGuid(0x7F33777F, 0xFB06, 0x4839, 0xAC9B, 0x3AFFDB7ECD91);
inline constexpr TMtApiGuid CLSID_CMtTerminalInfo = MtGuid(0xFC28A6DC, 0xAAC7, 0x4F62, 0xB0A1, 0x8940E6B29267);
inline constexpr TMtApiGuid IID_IMtTerminalInfo = MtGuid(0x3D9E00FD, 0x82A4, 0x4B7B, 0xBBE7, 0xEB466489E6E1);
inline constexpr TMtApiGuid CLSID_CMtDetect = MtGuid(0xF6687C2F, 0x6AFE, 0x462B, 0xA8C8, 0xA9E8A0C5935D);
inline constexpr TMtApiGuid IID_IMtDetect = MtGuid(0x88D44735, 0xD580, 0x42FD, 0xBF62, 0x7324A2D8544D);
