#pragma once
// The parts of a few default values that depend on the terminal, the build
// or the data store at the moment the defaults are built. Each hook runs in
// its default object after the fixed fields of the table are set and
// overwrites the fields that depend on that state. A value that cannot be
// read counts as false or 0.

#include <cstdint>

namespace mt {
class TU32;
class TMTAllVideoEncoderParamCfg;
class TMTEncryptType;
class TMTPortCfg;
class TMTVideoOutPortMode;
class TSdiList;
class TCameraIspParam;
class TMTFtpTelnetAccountInfo;
}  // namespace mt

// emMt_Cfg_AudVolOut: 20 on a VORN terminal (emMt_Rt_IsOVRATerl), else 16.
void DefaultCfgAudVolOut(mt::TU32& record);
// emMt_Cfg_PriVidEncParam: the four model-dependent values of every element.
void DefaultCfgPriVidEncParam(mt::TMTAllVideoEncoderParamCfg& record);
// emMt_Cfg_EncryptType: emAuto in a commercial-security build.
void DefaultCfgEncryptType(mt::TMTEncryptType& record);
// emMt_Cfg_Port: is_used unless the model is in set A.
void DefaultCfgPort(mt::TMTPortCfg& record);
// emHD_Cfg_HDResOutput: ass_video_res by emHD_Rt_ZrtMtModel and VORN.
void DefaultCfgHDResOutput(mt::TMTVideoOutPortMode& record);
// emHD_Cfg_SdiList: a copy of emHD_Rt_SdiList when the store holds one.
void DefaultCfgSdiList(mt::TSdiList& record);
// emHD_Cfg_Camera2dNoise, emHD_Cfg_Camera3dNoise: value 5 of 10 when
// emHD_Rt_MtCameraCtrlType is 1.
void DefaultCfgCameraNoise(mt::TCameraIspParam& record);
// emMt_Cfg_TelnetFtpUserInfo: the installation's default password.
void DefaultCfgTelnetFtpPassword(mt::TMTFtpTelnetAccountInfo& record);
// emMt_Cfg_MtModel: the current terminal model (0 when unknown).
void DefaultCfgMtModel(mt::TU32& record);

// The model-dependent encoder values of emMt_Cfg_PriVidEncParam.
struct TDefaultEncModelValues {
  uint32_t h265QualMax;
  uint32_t h265QualMin;
  uint32_t frameRate720p;
  uint32_t frameRate1080p;
};
TDefaultEncModelValues DefaultCfgEncValuesForModel(uint32_t model);
