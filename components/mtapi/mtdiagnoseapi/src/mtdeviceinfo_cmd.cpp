// IMtDeviceInfo's requests, commands and getters. A request logs where its
// row has a line, builds its bodies, posts one message and answers the
// post's result; a null text or struct argument answers 1 and posts
// nothing. A getter copies its kept value under ObjectLock().

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "mtaicamera.h"
#include "mtdeviceinfo.h"
#include "mtdeviceinfo_util.h"
#include "mtdgns_factory.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpackage_bodies.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structdevice.pb.h"
#include "structmp.pb.h"

using devinfo::kDevModule;
using devinfo::kDevSource;

IMtApiIF* NewDgnsDeviceInfo(void*) { return new CMtDeviceInfo; }

namespace {

using DevBodies = std::initializer_list<const google::protobuf::Message*>;

uint32_t DevPostMsg(const IMtObject& o, const char* name, DevBodies bodies = {}) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* b : bodies) msg.AddBody(*b);
  return o.PostMsgToDispatch(msg);
}


// A missing argument: nothing is sent, 1.
uint32_t DevMissing(const char* method) {
  mtLogWarn(kDevModule, "[CMtDeviceInfo::%s] a null argument, nothing sent", method);
  return 1;
}

// One struct's record: nothing sent for a null struct (DevMissing).
template <class Api, class Rec>
uint32_t DevPostStruct(const IMtObject& o, const char* method, const char* name, const Api* arg,
                       int (*conv)(const Api*, Rec*)) {
  if (!arg) return DevMissing(method);
  Rec rec;
  (void)conv(arg, &rec);
  return DevPostMsg(o, name, {&rec});
}

// One text body.
uint32_t DevPostPath(const IMtObject& o, const char* method, const char* name, const char* path) {
  if (!path) return DevMissing(method);
  const mt::TString t = mtpkg::TextBody(path);
  return DevPostMsg(o, name, {&t});
}

uint32_t DevPostU32(const IMtObject& o, const char* name, uint32_t v) {
  const mt::TU32 b = mtpkg::U32Body(v);
  return DevPostMsg(o, name, {&b});
}

uint32_t DevPostFlag(const IMtObject& o, const char* name, uint32_t v) {
  const mt::TBOOL32 b = mtpkg::FlagBody(v);
  return DevPostMsg(o, name, {&b});
}

#define DEVINFO_LOG(...) mtLogInfo(kDevSource, __LINE__, kDevModule, __VA_ARGS__)

}  // namespace

// ---- tests --------------------------------------------------------------------------

namespace {

// The measurement switch, then the test; a failed test post switches the
// measurement back. Any result but 0 is a failed post (a refused post
// answers 10800010, not 1): the failing post's result is answered.
uint32_t DevPowerTest(const IMtObject& o, const char* measure, const char* test, int32_t a, int32_t b,
                          uint32_t on) {
  const mt::TS32 ba = mtpkg::S32Body(a), bb = mtpkg::S32Body(b);
  mt::TBOOL32 flag = mtpkg::FlagBody(on);
  CMtMsg msg;
  msg.SetMsgId(measure);
  msg.AddBody(ba);
  msg.AddBody(bb);
  msg.AddBody(flag);
  const uint32_t first = o.PostMsgToDispatch(msg);
  if (first != 0) return first;
  msg.Clear();
  msg.SetMsgId(test);
  msg.AddBody(ba);
  msg.AddBody(bb);
  msg.AddBody(flag);
  const uint32_t second = o.PostMsgToDispatch(msg);
  if (second == 0) return 0;
  msg.Clear();
  flag.set_value(on == 0);
  msg.SetMsgId(measure);
  msg.AddBody(ba);
  msg.AddBody(bb);
  msg.AddBody(flag);
  (void)o.PostMsgToDispatch(msg);  // the undo's own result changes nothing
  return second;
}

}  // namespace

uint32_t IMtDeviceInfo::AudioInPowerTestCmd(int32_t a, int32_t b, uint32_t on) {
  return DevPowerTest(*this, ev::Ev_MT_BLL_CodecGetAudInPower_Cmd, ev::Ev_MT_BLL_CodecAudCapTest_Cmd, a, b, on);
}

uint32_t IMtDeviceInfo::AudioOutPowerTestCmd(int32_t a, int32_t b, uint32_t on) {
  return DevPowerTest(*this, ev::Ev_MT_BLL_CodecGetAudOutPower_Cmd, ev::Ev_MT_BLL_CodecAudPlayTest_Cmd, a, b, on);
}

uint32_t IMtDeviceInfo::LocalSingleLoopCmd(uint32_t on, int32_t a, int32_t b) {
  const mt::TS32 bb = mtpkg::S32Body(b), ba = mtpkg::S32Body(a);
  const mt::TBOOL32 f = mtpkg::FlagBody(on);
  return DevPostMsg(*this, ev::Ev_MT_BLL_LocalSingleLoop_Cmd, {&bb, &ba, &f});
}

uint32_t IMtDeviceInfo::LocalLoopCmd(uint32_t on) { return DevPostFlag(*this, ev::Ev_MT_BLL_LocalLoop_Cmd, on); }

uint32_t IMtDeviceInfo::CodecRibbonTestCmd(uint32_t on) {
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_bRibbonTestOn = on;
  }
  return DevPostFlag(*this, ev::Ev_MT_BLL_CodecRibbonTest_Cmd, on);
}

uint32_t IMtDeviceInfo::AutoAudioDelayCheckCmd(uint32_t on) {
  return DevPostFlag(*this, ev::Ev_MT_BLL_AutoAudioDelayCheckCmd, on);
}

uint32_t IMtDeviceInfo::GetCodecRibbonTestState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_bRibbonTestOn;
}

uint32_t IMtDeviceInfo::RemoteLoopTestCmd(uint32_t bFarLoop) {
  DEVINFO_LOG("[CMtDeviceInfo::RemoteLoopTestCmd]bFarLoop=%d", int(bFarLoop));
  return DevPostFlag(*this, ev::Ev_MT_BLL_Conf_RemoteLoop_Cmd, bFarLoop);
}

TAudPowerTestResult_Api IMtDeviceInfo::GetAudioInPowerTestResult() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tAudInPowerTest;
}

TAudPowerTestResult_Api IMtDeviceInfo::GetAudioOutPowerTestResult() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tAudOutPowerTest;
}

// ---- audio and video ports -----------------------------------------------------------

uint32_t IMtDeviceInfo::MtmpAudioInVolumeReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_MtmpAudioInVolume_Req); }

uint8_t IMtDeviceInfo::GetMtmpAudioInVolume() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_byAudInVolume;
}

uint32_t IMtDeviceInfo::MtmpAudioInputStateReq(const TMultiAudInputState_Api* ptState) {
  return DevPostStruct(*this, "MtmpAudioInputStateReq", ev::Ev_MT_BLL_MtmpAudioInputState_Req, ptState,
                       &Api2Pb_TMultiAudInputState);
}

TMultiAudInputState_Api IMtDeviceInfo::GetMtmpAudioInputState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tAudInputState;
}

uint32_t IMtDeviceInfo::MtmpAudioOutputStateReq(const TMultiAudOutputState_Api* ptState) {
  return DevPostStruct(*this, "MtmpAudioOutputStateReq", ev::Ev_MT_BLL_MtmpAudioOutputState_Req, ptState,
                       &Api2Pb_TMultiAudOutputState);
}

TMultiAudOutputState_Api IMtDeviceInfo::GetMtmpAudioOutputState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tAudOutputState;
}

uint32_t IMtDeviceInfo::MtmpGetSdiInOutReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_MtmpGetSdiInOut_Req); }

uint32_t IMtDeviceInfo::MtmpMicVolumeDetectReq(int32_t value) {
  const mt::TS32 v = mtpkg::S32Body(value);
  return DevPostMsg(*this, ev::Ev_MT_BLL_MtmpMicVolumeDetect_Req, {&v});
}

uint32_t IMtDeviceInfo::GetMtmpSdiInOut() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_dwSdiInOut;
}

uint32_t IMtDeviceInfo::MtmpVideoInPortCapReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_MtmpVideoInPortCap_Req); }

TMTHDVidInPortCapList_Api IMtDeviceInfo::GetMtmpVideoInPortCap() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tVidInPortCapList;
}

uint32_t IMtDeviceInfo::DeviceDetectCpuAndMemReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_DeviceDetectCpuAndMem_Req); }

TMTCpuAndMemState_Api IMtDeviceInfo::GetDeviceCpuAndMem() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tCpuAndMemState;
}

uint32_t IMtDeviceInfo::GetLocalLoopStateReq() {
  DEVINFO_LOG("[CMtDeviceInfo::GetLocalLoopStateReq] ...");
  return DevPostMsg(*this, ev::Ev_MT_BLL_GetLocalLoopState_Req);
}

uint32_t IMtDeviceInfo::GetRemoteLoopStateReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_GetRemoteLoopState_Req); }
uint32_t IMtDeviceInfo::GetAudRmtLoopStateReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_GetAudRmtLoopState_Req); }
uint32_t IMtDeviceInfo::MtmpVidSrcStatusReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_MtmpVidSrcStatus_Req); }
uint32_t IMtDeviceInfo::CodecRibbonTestStatusReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_CodecRibbonTestStatus_Req); }
// No handler of this object takes its answer.
uint32_t IMtDeviceInfo::GetUsbStatusRtReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_HD_GetUsbStatusRt_Req); }

// ---- files, versions, address book -------------------------------------------------

uint32_t IMtDeviceInfo::InquirePathStructureReq(const char* path) {
  return DevPostPath(*this, "InquirePathStructureReq", ev::Ev_MT_BLL_InquirePathStructure_Req, path);
}

uint32_t IMtDeviceInfo::MtmpVidInPortResReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_MtmpVidInPortRes_Req); }
uint32_t IMtDeviceInfo::PldVersionReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_PldVersion_Req); }

uint32_t IMtDeviceInfo::GetPldVersion() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_dwPldVersion;
}

uint32_t IMtDeviceInfo::FpgaVersionReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_FpgaVersion_Req); }

uint32_t IMtDeviceInfo::NewInquireFpgaVersionReq() {
  DEVINFO_LOG("[CMtDeviceInfo::NewInquireFpgaVersionReq] ....");
  return DevPostMsg(*this, ev::Ev_MT_BLL_FpgaVersionList_Req);
}

uint32_t IMtDeviceInfo::GetFpgaVersion1() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_adwFpgaVersion[0];
}

uint32_t IMtDeviceInfo::GetFpgaVersion2() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_adwFpgaVersion[1];
}

uint32_t IMtDeviceInfo::InquireHDMtStartSucessReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_InquireHDMtStartSucess_Req); }

uint32_t IMtDeviceInfo::FileExistCheckReq(const char* first, const char* second, const uint32_t* flag) {
  if (!first || !second || !flag) return DevMissing("FileExistCheckReq");
  const mt::TString a = mtpkg::TextBody(first), b = mtpkg::TextBody(second);
  const mt::TBOOL32 f = mtpkg::FlagBody(*flag);
  return DevPostMsg(*this, ev::Ev_MT_BLL_FileExistCheck_Req, {&a, &b, &f});
}

uint32_t IMtDeviceInfo::AddrBookExportReq(const char* path) {
  return DevPostPath(*this, "AddrBookExportReq", ev::Ev_MT_BLL_AddrBookExport_Req, path);
}

uint32_t IMtDeviceInfo::AddrBookImportReq(const char* path) {
  return DevPostPath(*this, "AddrBookImportReq", ev::Ev_MT_BLL_AddrBookImport_Req, path);
}

// ---- microphones ---------------------------------------------------------------------

uint32_t IMtDeviceInfo::MicrophoneConnectStatusReq() {
  return DevPostMsg(*this, ev::Ev_MT_BLL_MicrophoneConnectStatus_Req);
}
uint32_t IMtDeviceInfo::MicrophoneBatteryLevelReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_MicrophoneBatteryLevel_Req); }
uint32_t IMtDeviceInfo::MicrophoneVersionStatusReq() {
  return DevPostMsg(*this, ev::Ev_MT_BLL_MicrophoneVersionStatus_Req);
}

uint32_t IMtDeviceInfo::MicrophoneUpgradeCmd(TMTMicInfo_Api tInfo) {
  mt::TMTMicInfo rec;
  (void)Api2Pb_TMTMicInfo(&tInfo, &rec);
  return DevPostMsg(*this, ev::Ev_MT_BLL_MicrophoneUpgrade_Cmd, {&rec});
}

uint32_t IMtDeviceInfo::OpenHotspotReq(TMTMicInfo_Api tInfo) {
  mt::TMTMicInfo rec;
  (void)Api2Pb_TMTMicInfo(&tInfo, &rec);
  return DevPostMsg(*this, ev::Ev_MT_BLL_OpenHotspot_Req, {&rec});
}

uint32_t IMtDeviceInfo::HotspotStateReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_Hotspot_State_Req); }
uint32_t IMtDeviceInfo::SetOsdTransparentReq(uint32_t on) {
  return DevPostFlag(*this, ev::Ev_MT_BLL_SetOsdTransparent_Req, on);
}
uint32_t IMtDeviceInfo::MicrophoneInfoReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_MicrophoneInfo_Req); }
uint32_t IMtDeviceInfo::MicrophoneStateReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_MicrophoneState_Req); }
uint32_t IMtDeviceInfo::MicrophoneUploadCmd() { return DevPostMsg(*this, ev::Ev_MT_BLL_MicrophoneUpload_Cmd); }

uint32_t IMtDeviceInfo::MicrophoneInstallCmd(TMicInstallList_Api tList) {
  mt::TMicInstallList rec;
  (void)Api2Pb_TMicInstallList(&tList, &rec);
  return DevPostMsg(*this, ev::Ev_MT_BLL_MicrophoneInstall_Cmd, {&rec});
}

uint32_t IMtDeviceInfo::MicUpgradeFileImportReq(const char* path) {
  return DevPostPath(*this, "MicUpgradeFileImportReq", ev::Ev_MT_BLL_MicUpgradeFileImport_Req, path);
}

uint32_t IMtDeviceInfo::ExportAllLogFileReq(const char* path) {
  return DevPostPath(*this, "ExportAllLogFileReq", ev::Ev_MT_BLL_ExportAllLogFile_Req, path);
}

uint32_t IMtDeviceInfo::GetE1ModuleNumReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_GetE1ModuleNum_Req); }

// ---- the camera's image settings -----------------------------------------------------

uint32_t IMtDeviceInfo::IspImgInfSharpnessCmd(EmGeneralLevel emGeneralLevel) {
  DEVINFO_LOG("[CMtDeviceInfo::IspImgInfSharpnessCmd] emGeneralLevel = %d\n", int(emGeneralLevel));
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_Sharpness_Cmd, emGeneralLevel);
}

uint32_t IMtDeviceInfo::IspImgInfWhiteBalanceCmd(EmWBAMode emWBAMode) {
  DEVINFO_LOG("[CMtDeviceInfo::IspImgInfWhiteBalanceCmd]emWBAMode=%d\n", int(emWBAMode));
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_WhiteBalance_Cmd, emWBAMode);
}

uint32_t IMtDeviceInfo::IspImgInfShutterCmd(EmShutterLevel emShutterLevel) {
  DEVINFO_LOG("[CMtDeviceInfo::IspImgInfShutterCmd] emShutterLevel = %d\n", int(emShutterLevel));
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_Shutter_Cmd, emShutterLevel);
}

uint32_t IMtDeviceInfo::IspImgInfNoiseCmd(EmNFMode emNFMode) {
  DEVINFO_LOG("[CMtDeviceInfo::IspImgInfNoiseCmd] emNFMode = %d\n", int(emNFMode));
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_Noise_Cmd, emNFMode);
}

uint32_t IMtDeviceInfo::IspImgInfISOCmd(EmISO emISO) {
  DEVINFO_LOG("[CMtDeviceInfo::IspImgInfISOCmd]emISO=%d \n", int(emISO));
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_ISO_Cmd, emISO);
}

uint32_t IMtDeviceInfo::IspImgActionCmd(EmAperture emAperture) {
  DEVINFO_LOG("[CMtDeviceInfo::IspImgActionCmd]emAperture=%d \n", int(emAperture));
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_Aperture_Cmd, emAperture);
}

uint32_t IMtDeviceInfo::IspImgActionCmd(EmExposureMode emExposureMode) {
  DEVINFO_LOG("[CMtDeviceInfo::IspImgActionCmd]emExposureMode = %d\n", int(emExposureMode));
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_ExposureMode_Cmd, emExposureMode);
}

// The name is spelt with three s, as the terminal knows it.
uint32_t IMtDeviceInfo::IspImgActionCmd(EmBrightnessDirection emBrightnessDirection) {
  DEVINFO_LOG("[CMtDeviceInfo::IspImgActionCmd]emBrightnessDirection = %d\n", int(emBrightnessDirection));
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_Brightnesss_Cmd, emBrightnessDirection);
}

uint32_t IMtDeviceInfo::IspImgInfSharpnessReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_Sharpness_Req); }
uint32_t IMtDeviceInfo::IspImgInfWhiteBalanceReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_WhiteBalance_Req); }
uint32_t IMtDeviceInfo::IspImgInfShutterReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_Shutter_Req); }
uint32_t IMtDeviceInfo::IspImgInfNoiseReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_Noise_Req); }
uint32_t IMtDeviceInfo::IspImgInfISOReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_ISO_Req); }
uint32_t IMtDeviceInfo::IspImgInfApertureReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_Aperture_Req); }
uint32_t IMtDeviceInfo::IspImgInfExposureModeReq() {
  return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_ExposureMode_Req);
}

#define DEVINFO_GETTER(Type, Name, member)                 \
  Type IMtDeviceInfo::Name() {                             \
    std::lock_guard<std::mutex> lock(ObjectLock());        \
    return member;                                         \
  }

DEVINFO_GETTER(uint32_t, GetIspImgInfSharpness, m_emGeneralLevel)
DEVINFO_GETTER(uint32_t, GetIspImgInfWhiteBalance, m_emWBAMode)
DEVINFO_GETTER(uint32_t, GetIspImgInfShutter, m_emShutterLevel)
DEVINFO_GETTER(uint32_t, GetIspImgInfNoise, m_emNFMode)
DEVINFO_GETTER(uint32_t, GetIspImgInfISO, m_emISO)
DEVINFO_GETTER(uint32_t, GetIspImgInfAperture, m_emAperture)
DEVINFO_GETTER(uint32_t, GetIspImgInfExposureMode, m_emExposureMode)

uint32_t IMtDeviceInfo::SetIspImgNoiseCmd(TIspNoise_Api tNoise) {
  DEVINFO_LOG("[CMtDeviceInfo::SetIspImgNoiseCmd] emType: %d, byValue: %d ", int(tNoise.emType), int(tNoise.byValue));
  const mt::TU32 t = mtpkg::U32Body(tNoise.emType), v = mtpkg::U32Body(tNoise.byValue);
  return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_xdNoise_Cmd, {&t, &v});
}

uint32_t IMtDeviceInfo::SetIspImgSharpnessCmd(uint8_t byValue) {
  DEVINFO_LOG("[CMtDeviceInfo::SetIspImgSharpnessCmd] byValue: %d ", int(byValue));
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_SharpnessV2_Cmd, byValue);
}

uint32_t IMtDeviceInfo::SetIspExposureGainCmd(TIspGain_Api tGain) {
  DEVINFO_LOG("[CMtDeviceInfo::SetIspExposureGainCmd] emType: %d, emGain: %d ", int(tGain.emType), int(tGain.emGain));
  const mt::TU32 t = mtpkg::U32Body(tGain.emType), g = mtpkg::U32Body(tGain.emGain);
  return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_ExposureGain_Cmd, {&t, &g});
}

uint32_t IMtDeviceInfo::SetIspWBGainCmd(TIspGain_Api tGain) {
  DEVINFO_LOG("[CMtDeviceInfo::SetIspWBGainCmd] emMode: %d, emGain: %d ", int(tGain.emType), int(tGain.emGain));
  const mt::TU32 m = mtpkg::U32Body(tGain.emType), g = mtpkg::U32Body(tGain.emGain);
  return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_WhiteBalanceGain_Cmd, {&m, &g});
}

uint32_t IMtDeviceInfo::SetBackLightCmd(uint32_t bOn) {
  DEVINFO_LOG("[CMtDeviceInfo::SetBackLightCmd] bOn: %d ", int(bOn));
  return DevPostFlag(*this, ev::Ev_MT_BLL_IspImgInf_BackLightSwitch_Cmd, bOn);
}

uint32_t IMtDeviceInfo::SetBackLightLevelCmd(uint32_t dwValue) {
  DEVINFO_LOG("[CMtDeviceInfo::SetBackLightLevelCmd] dwValue: %d ", int(dwValue));
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_BackLightLevel_Cmd, dwValue);
}

uint32_t IMtDeviceInfo::SetDigDynSwitchCmd(uint32_t bOn) {
  DEVINFO_LOG("[CMtDeviceInfo::SetDigDynSwitchCmd] bOn: %d ", int(bOn));
  return DevPostFlag(*this, ev::Ev_MT_BLL_IspImgInf_DigDynSwitch_Cmd, bOn);
}

uint32_t IMtDeviceInfo::SetDigDynLevelCmd(uint32_t dwValue) {
  DEVINFO_LOG("[CMtDeviceInfo::SetDigDynLevelCmd] dwValue: %d ", int(dwValue));
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_DigDynLevel_Cmd, dwValue);
}

uint32_t IMtDeviceInfo::SetIspGammaCmd(uint32_t dwValue) {
  DEVINFO_LOG("[CMtDeviceInfo::SetIspGammaCmd] dwValue: %d ", int(dwValue));
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_Gamma_Cmd, dwValue);
}

uint32_t IMtDeviceInfo::SetIspDefogCmd(uint32_t dwValue) {
  DEVINFO_LOG("[CMtDeviceInfo::SetIspDefogCmd] dwValue: %d ", int(dwValue));
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_Defog_Cmd, dwValue);
}

uint32_t IMtDeviceInfo::SetCameraImgInfoCmd(TCameraImgInfo_Api tInfo) {
  DEVINFO_LOG("[CMtDeviceInfo::SetCameraImgInfoCmd] tInfo.emImgMode: %d ", int(tInfo.emImgMode));
  return DevPostU32(*this, ev::Ev_MT_BLL_HD_SetCameraImgModeCfg_Cmd, tInfo.emImgMode);
}

// The first dwCameraAiNum cameras, never more than the list holds: a larger
// count would read past the caller's struct, so it is clipped (with a line).
// A camera whose video port is no EmMtVideoPort value cannot travel in the
// record: it is left out (with a line). The post's result is answered.
uint32_t IMtDeviceInfo::SetAiCamera(TMTHDCameraAiList_Api tInfo) {
  DEVINFO_LOG("[CMtDeviceInfo::SetAiCamera] start...\n");
  mt::TMTHDCameraAiList list;
  DEVINFO_LOG("[CMtDeviceInfo::SetAiCamera] tInfo.dwCameraAiNum = %d...\n", int(tInfo.dwCameraAiNum));
  mtpkg::AiCameraListToPb(tInfo, &list, kDevModule, "CMtDeviceInfo::SetAiCamera", true);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_SetAiCamera_Cmd);
  msg.AddBody(list);
  DEVINFO_LOG("[CMtDeviceInfo::SetAiCamera] [%s]", DescribeRecord(list, {.single_line = true}).c_str());
  const uint32_t ret = PostMsgToDispatch(msg);
  DEVINFO_LOG("[CMtDeviceInfo::SetAiCamera] end...dwRes = %d \n", int(ret));
  return ret;  // a failed post is reported, not answered as success
}

uint32_t IMtDeviceInfo::SetCameraPersonFirstCmd(uint32_t bOn) {
  DEVINFO_LOG("[CMtDeviceInfo::SetCameraPersonFirstCmd] bOn: %d ", int(bOn));
  return DevPostFlag(*this, ev::Ev_MT_BLL_HD_SetCameraPersonFirstCfg_Cmd, bOn);
}

uint32_t IMtDeviceInfo::SetShowRmtAssVidCmd(uint32_t bShow) {
  DEVINFO_LOG("[CMtDeviceInfo::SetShowRmtAssVidCmd] bShow: %d ", int(bShow));
  return DevPostFlag(*this, ev::Ev_MT_BLL_ShowRemoteAssVideo_Cmd, bShow);
}

uint32_t IMtDeviceInfo::SetCameraSceneModeCmd(uint32_t dwVidIdx, uint32_t emSceneMode) {
  DEVINFO_LOG("[CMtDeviceInfo::SetCameraSceneModeCmd] dwVidIdx = %d, emSceneMode = %d ", int(dwVidIdx), int(emSceneMode));
  const mt::TU32 v = mtpkg::U32Body(dwVidIdx), m = mtpkg::U32Body(emSceneMode);
  return DevPostMsg(*this, ev::Ev_MT_BLL_DeviceCameraSceneMode_Cmd, {&v, &m});
}

// The name begins with a capital EV, as the terminal knows it.
uint32_t IMtDeviceInfo::SetLocalAssAudExpCmd(uint32_t bOpen) {
  DEVINFO_LOG("[CMtDeviceInfo::SetLocalAssAudExpCmd] bOpen: %d ", int(bOpen));
  return DevPostFlag(*this, ev::EV_MT_BLL_SetSubAudExpansion_Cmd, bOpen);
}

uint32_t IMtDeviceInfo::SetIspParamCmd(int32_t a, int32_t b, int32_t c, int32_t d) {
  const mt::TS32 ba = mtpkg::S32Body(a), bb = mtpkg::S32Body(b), bc = mtpkg::S32Body(c), bd = mtpkg::S32Body(d);
  return DevPostMsg(*this, ev::Ev_MT_BLL_SetIspParam_Cmd, {&ba, &bb, &bc, &bd});
}

uint32_t IMtDeviceInfo::GetIspImgNoiseReq(uint32_t type) {
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_xdNoise_Req, type);
}
uint32_t IMtDeviceInfo::GetIspImgSharpnessReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_SharpnessV2_Req); }
uint32_t IMtDeviceInfo::GetIspExposureGainReq(uint32_t type) {
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_ExposureGain_Req, type);
}
uint32_t IMtDeviceInfo::GetIspWBGainReq(uint32_t type) {
  return DevPostU32(*this, ev::Ev_MT_BLL_IspImgInf_WhiteBalanceGain_Req, type);
}
uint32_t IMtDeviceInfo::GetBackLightReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_BackLightSwitch_Req); }
uint32_t IMtDeviceInfo::GetBackLightLevelReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_BackLightLevel_Req); }
uint32_t IMtDeviceInfo::GetDigDynSwitchReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_DigDynSwitch_Req); }
uint32_t IMtDeviceInfo::GetDigDynLevelReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_DigDynLevel_Req); }
uint32_t IMtDeviceInfo::GetIspGammaReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_Gamma_Req); }
uint32_t IMtDeviceInfo::GetIspDefogReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_IspImgInf_Defog_Req); }
uint32_t IMtDeviceInfo::GetCameraImgInfoReq() { return DevPostMsg(*this, ev::Ev_MT_BLL_HD_GetCameraImgModeCfg_Req); }
uint32_t IMtDeviceInfo::GetCameraPersonFirstReq() {
  return DevPostMsg(*this, ev::Ev_MT_BLL_HD_GetCameraPersonFirstCfg_Req);
}

uint32_t IMtDeviceInfo::GetCameraSceneModeReq(uint32_t dwVidIdx) {
  DEVINFO_LOG("[CMtDeviceInfo::GetCameraSceneModeReq] dwVidIdx = %d ", int(dwVidIdx));
  return DevPostU32(*this, ev::Ev_MT_BLL_DeviceCameraSceneMode_Req, dwVidIdx);
}

uint32_t IMtDeviceInfo::GetCameraUpgradePackReq(uint32_t emVidPort) {
  DEVINFO_LOG("[CMtDeviceInfo::GetCameraUpgradePackReq] emVidPort: %d ", int(emVidPort));
  return DevPostU32(*this, ev::Ev_MT_BLL_DeviceCameraUpgradePack_Req, emVidPort);
}

uint32_t IMtDeviceInfo::GetLocalAssAudExpReq() { return DevPostMsg(*this, ev::EV_MT_BLL_GetSubAudExpansion_Req); }

uint32_t IMtDeviceInfo::GetIspParamReq(int32_t a, int32_t b, int32_t c) {
  const mt::TS32 ba = mtpkg::S32Body(a), bb = mtpkg::S32Body(b), bc = mtpkg::S32Body(c);
  return DevPostMsg(*this, ev::Ev_MT_BLL_GetIspParam_Req, {&ba, &bb, &bc});
}

TIspNoise_Api IMtDeviceInfo::GetIspImgNoise(uint32_t type) {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_atIspNoise[type == 0 ? 0 : 1];
}

DEVINFO_GETTER(uint8_t, GetIspImgSharpness, m_byIspSharpness)

TIspGain_Api IMtDeviceInfo::GetIspExposureGain(uint32_t type) {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_atExposureGain[type == 1 ? 0 : 1];
}

TIspGain_Api IMtDeviceInfo::GetIspWBGain(uint32_t type) {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_atWBGain[type == 0 ? 0 : 1];
}

DEVINFO_GETTER(uint32_t, GetBackLight, m_bBackLightOn)
DEVINFO_GETTER(uint32_t, GetBackLightLevel, m_dwBackLightLevel)
DEVINFO_GETTER(uint32_t, GetDigDynSwitch, m_bDigDynOn)
DEVINFO_GETTER(uint32_t, GetDigDynLevel, m_dwDigDynLevel)
DEVINFO_GETTER(uint32_t, GetIspGamma, m_dwIspGamma)
DEVINFO_GETTER(uint32_t, GetIspDefog, m_dwIspDefog)
DEVINFO_GETTER(TCameraImgInfo_Api, GetCameraImgInfo, m_tCameraImgInfo)
DEVINFO_GETTER(uint32_t, GetCameraPersonFirst, m_bCamPersonFirst)
DEVINFO_GETTER(uint32_t, GetLocalAssAudExp, m_bSubAudExpansion)

#undef DEVINFO_GETTER

uint32_t IMtDeviceInfo::SetOsdDisplayCmd(uint32_t bOpen) {
  DEVINFO_LOG("[CMtDeviceInfo::SetOsdDisplayCmd] bOpen: %d ", int(bOpen));
  return DevPostMsg(*this, bOpen == 1 ? ev::Ev_MT_BLL_CodecSetOsdOpen_Cmd : ev::Ev_MT_BLL_CodecSetOsdClose_Cmd);
}

#undef DEVINFO_LOG
