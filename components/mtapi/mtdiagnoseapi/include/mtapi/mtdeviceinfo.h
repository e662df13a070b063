#pragma once
// IMtDeviceInfo: the device member of a session's diagnose function set.
//
// No entry function reaches it: a client queries the session's diagnose
// function set (or the package object) for IID_IMtDeviceInfo
// (mtapi/mtapi_diagnose_ids.h), makes one call and releases it. It carries
// the device side of diagnosis: loop, power and ribbon-cable tests, audio
// and video port states, CPU and memory, PLD and FPGA versions, the file
// tree and file checks, address-book and log export and import, wired and
// wireless microphones and the hotspot, the camera list, the camera's
// image-signal-processing (ISP) settings, the on-screen display, scene
// modes, camera upgrade packages, the second-audio expansion, the QK state,
// AI cameras, people counting and face check-in.
//
// Requests and commands post one message each on the session (the power
// tests a short sequence) and answer the post's result: 0 sent, 1 no usable
// session binding or a missing (null) text or struct argument, 10800010 the
// platform refused the post. The message map turns the answers into
// observer events 7037-7161. The getters copy a value the handlers keep,
// under the object lock, without bus traffic; every kept value is zero
// until its first message.

#include <cstdint>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdevice.h"
#include "mtapi/apistruct_structmp.h"
#include "mtapi/mtapi_diagnose_ids.h"
#include "mtapi/mtapi_imtobject.h"

// The ISP and camera enumerations the commands take (the numbers of the
// schema's enumerations of the same names; passed on unchanged).
enum EmGeneralLevel : uint32_t;
enum EmWBAMode : uint32_t;
enum EmShutterLevel : uint32_t;
enum EmNFMode : uint32_t;
enum EmISO : uint32_t;
enum EmAperture : uint32_t;
enum EmExposureMode : uint32_t;
enum EmBrightnessDirection : uint32_t;

class IMtDeviceInfo : public IMtApiIF {
 public:
  // ---- tests
  // The power tests: the measurement switch, then the play (capture) test;
  // when the test cannot be posted the switch is posted again with the
  // opposite flag. 0 both posted; 1 when either failed.
  virtual uint32_t AudioInPowerTestCmd(int32_t a, int32_t b, uint32_t on);
  virtual uint32_t AudioOutPowerTestCmd(int32_t a, int32_t b, uint32_t on);
  // Bodies b, a, on (the reverse of the arguments).
  virtual uint32_t LocalSingleLoopCmd(uint32_t on, int32_t a, int32_t b);
  virtual uint32_t LocalLoopCmd(uint32_t on);
  // Keeps `on` as given for GetCodecRibbonTestState, then posts it as a flag.
  virtual uint32_t CodecRibbonTestCmd(uint32_t on);
  virtual uint32_t AutoAudioDelayCheckCmd(uint32_t on);
  virtual uint32_t GetCodecRibbonTestState();
  virtual uint32_t RemoteLoopTestCmd(uint32_t bFarLoop);
  virtual TAudPowerTestResult_Api GetAudioInPowerTestResult();
  virtual TAudPowerTestResult_Api GetAudioOutPowerTestResult();
  // ---- audio and video ports
  virtual uint32_t MtmpAudioInVolumeReq();
  virtual uint8_t GetMtmpAudioInVolume();
  virtual uint32_t MtmpAudioInputStateReq(const TMultiAudInputState_Api* ptState);
  virtual TMultiAudInputState_Api GetMtmpAudioInputState();
  virtual uint32_t MtmpAudioOutputStateReq(const TMultiAudOutputState_Api* ptState);
  virtual TMultiAudOutputState_Api GetMtmpAudioOutputState();
  virtual uint32_t MtmpGetSdiInOutReq();
  virtual uint32_t MtmpMicVolumeDetectReq(int32_t value);
  virtual uint32_t GetMtmpSdiInOut();
  virtual uint32_t MtmpVideoInPortCapReq();
  virtual TMTHDVidInPortCapList_Api GetMtmpVideoInPortCap();
  virtual uint32_t DeviceDetectCpuAndMemReq();
  virtual TMTCpuAndMemState_Api GetDeviceCpuAndMem();
  virtual uint32_t GetLocalLoopStateReq();
  virtual uint32_t GetRemoteLoopStateReq();
  virtual uint32_t GetAudRmtLoopStateReq();
  virtual uint32_t MtmpVidSrcStatusReq();
  virtual uint32_t CodecRibbonTestStatusReq();
  virtual uint32_t GetUsbStatusRtReq();
  // ---- files, versions, address book
  virtual uint32_t InquirePathStructureReq(const char* path);
  virtual uint32_t MtmpVidInPortResReq();
  virtual uint32_t PldVersionReq();
  virtual uint32_t GetPldVersion();
  virtual uint32_t FpgaVersionReq();
  virtual uint32_t NewInquireFpgaVersionReq();
  virtual uint32_t GetFpgaVersion1();
  virtual uint32_t GetFpgaVersion2();
  virtual uint32_t InquireHDMtStartSucessReq();
  virtual uint32_t FileExistCheckReq(const char* first, const char* second, const uint32_t* flag);
  virtual uint32_t AddrBookExportReq(const char* path);
  virtual uint32_t AddrBookImportReq(const char* path);
  // ---- microphones
  virtual uint32_t MicrophoneConnectStatusReq();
  virtual uint32_t MicrophoneBatteryLevelReq();
  virtual uint32_t MicrophoneVersionStatusReq();
  virtual uint32_t MicrophoneUpgradeCmd(TMTMicInfo_Api tInfo);
  virtual uint32_t OpenHotspotReq(TMTMicInfo_Api tInfo);
  virtual uint32_t HotspotStateReq();
  virtual uint32_t SetOsdTransparentReq(uint32_t on);
  virtual uint32_t MicrophoneInfoReq();
  virtual uint32_t MicrophoneStateReq();
  virtual uint32_t MicrophoneUploadCmd();
  virtual uint32_t MicrophoneInstallCmd(TMicInstallList_Api tList);
  virtual uint32_t MicUpgradeFileImportReq(const char* path);
  virtual uint32_t ExportAllLogFileReq(const char* path);
  virtual uint32_t GetE1ModuleNumReq();
  // ---- the camera's image settings
  virtual uint32_t IspImgInfSharpnessCmd(EmGeneralLevel emGeneralLevel);
  virtual uint32_t IspImgInfWhiteBalanceCmd(EmWBAMode emWBAMode);
  virtual uint32_t IspImgInfShutterCmd(EmShutterLevel emShutterLevel);
  virtual uint32_t IspImgInfNoiseCmd(EmNFMode emNFMode);
  virtual uint32_t IspImgInfISOCmd(EmISO emISO);
  virtual uint32_t IspImgActionCmd(EmAperture emAperture);
  virtual uint32_t IspImgActionCmd(EmExposureMode emExposureMode);
  virtual uint32_t IspImgActionCmd(EmBrightnessDirection emBrightnessDirection);
  virtual uint32_t IspImgInfSharpnessReq();
  virtual uint32_t IspImgInfWhiteBalanceReq();
  virtual uint32_t IspImgInfShutterReq();
  virtual uint32_t IspImgInfNoiseReq();
  virtual uint32_t IspImgInfISOReq();
  virtual uint32_t IspImgInfApertureReq();
  virtual uint32_t IspImgInfExposureModeReq();
  virtual uint32_t GetIspImgInfSharpness();
  virtual uint32_t GetIspImgInfWhiteBalance();
  virtual uint32_t GetIspImgInfShutter();
  virtual uint32_t GetIspImgInfNoise();
  virtual uint32_t GetIspImgInfISO();
  virtual uint32_t GetIspImgInfAperture();
  virtual uint32_t GetIspImgInfExposureMode();
  virtual uint32_t SetIspImgNoiseCmd(TIspNoise_Api tNoise);
  virtual uint32_t SetIspImgSharpnessCmd(uint8_t byValue);
  virtual uint32_t SetIspExposureGainCmd(TIspGain_Api tGain);
  virtual uint32_t SetIspWBGainCmd(TIspGain_Api tGain);
  virtual uint32_t SetBackLightCmd(uint32_t bOn);
  virtual uint32_t SetBackLightLevelCmd(uint32_t dwValue);
  virtual uint32_t SetDigDynSwitchCmd(uint32_t bOn);
  virtual uint32_t SetDigDynLevelCmd(uint32_t dwValue);
  virtual uint32_t SetIspGammaCmd(uint32_t dwValue);
  virtual uint32_t SetIspDefogCmd(uint32_t dwValue);
  virtual uint32_t SetCameraImgInfoCmd(TCameraImgInfo_Api tInfo);
  // The first dwCameraAiNum cameras, at most the 33 the list holds (a
  // larger count is clipped with a log line); the post's result.
  virtual uint32_t SetAiCamera(TMTHDCameraAiList_Api tInfo);
  virtual uint32_t SetCameraPersonFirstCmd(uint32_t bOn);
  virtual uint32_t SetShowRmtAssVidCmd(uint32_t bShow);
  virtual uint32_t SetCameraSceneModeCmd(uint32_t dwVidIdx, uint32_t emSceneMode);
  virtual uint32_t SetLocalAssAudExpCmd(uint32_t bOpen);
  virtual uint32_t SetIspParamCmd(int32_t a, int32_t b, int32_t c, int32_t d);
  virtual uint32_t GetIspImgNoiseReq(uint32_t type);
  virtual uint32_t GetIspImgSharpnessReq();
  virtual uint32_t GetIspExposureGainReq(uint32_t type);
  virtual uint32_t GetIspWBGainReq(uint32_t type);
  virtual uint32_t GetBackLightReq();
  virtual uint32_t GetBackLightLevelReq();
  virtual uint32_t GetDigDynSwitchReq();
  virtual uint32_t GetDigDynLevelReq();
  virtual uint32_t GetIspGammaReq();
  virtual uint32_t GetIspDefogReq();
  virtual uint32_t GetCameraImgInfoReq();
  virtual uint32_t GetCameraPersonFirstReq();
  virtual uint32_t GetCameraSceneModeReq(uint32_t dwVidIdx);
  virtual uint32_t GetCameraUpgradePackReq(uint32_t emVidPort);
  virtual uint32_t GetLocalAssAudExpReq();
  virtual uint32_t GetIspParamReq(int32_t a, int32_t b, int32_t c);
  // Entry A for noise type 0, entry B for every other type.
  virtual TIspNoise_Api GetIspImgNoise(uint32_t type);
  virtual uint8_t GetIspImgSharpness();
  // Entry A for gain type 1, entry B for every other type.
  virtual TIspGain_Api GetIspExposureGain(uint32_t type);
  // Entry A for type 0, entry B for every other type.
  virtual TIspGain_Api GetIspWBGain(uint32_t type);
  virtual uint32_t GetBackLight();
  virtual uint32_t GetBackLightLevel();
  virtual uint32_t GetDigDynSwitch();
  virtual uint32_t GetDigDynLevel();
  virtual uint32_t GetIspGamma();
  virtual uint32_t GetIspDefog();
  virtual TCameraImgInfo_Api GetCameraImgInfo();
  virtual uint32_t GetCameraPersonFirst();
  virtual uint32_t GetLocalAssAudExp();
  // The open command for exactly 1, the close command for any other value.
  virtual uint32_t SetOsdDisplayCmd(uint32_t bOpen);

  // The message map (generated from tables/dgns/handlers_device.tsv).
#include "mtapi/gen_CMtDeviceInfo.inc"

 protected:
  // The kept values, each written by its handlers and read by its getter
  // under ObjectLock() (never held across a post).
  TAudPowerTestResult_Api m_tAudInPowerTest{};
  TAudPowerTestResult_Api m_tAudOutPowerTest{};
  uint32_t m_bRibbonTestResult = 0;
  uint8_t m_byAudInVolume = 0;
  uint32_t m_bRibbonTestOn = 0;
  uint32_t m_dwSdiInOut = 0;
  uint32_t m_emGeneralLevel = 0;
  uint32_t m_emWBAMode = 0;
  uint32_t m_emShutterLevel = 0;
  uint32_t m_emNFMode = 0;
  uint32_t m_emISO = 0;
  uint32_t m_emAperture = 0;
  uint32_t m_emExposureMode = 0;
  TMultiAudInputState_Api m_tAudInputState{};
  TMultiAudOutputState_Api m_tAudOutputState{};
  TMTCpuAndMemState_Api m_tCpuAndMemState{};
  TMTHDVidInPortCapList_Api m_tVidInPortCapList{};
  uint32_t m_dwPldVersion = 0;
  uint32_t m_adwFpgaVersion[2] = {};
  TFpgaVersionList_Api m_tFpgaVersionList{};
  TIspNoise_Api m_atIspNoise[2] = {};
  TIspGain_Api m_atExposureGain[2] = {};
  TIspGain_Api m_atWBGain[2] = {};
  uint8_t m_byIspSharpness = 0;
  uint32_t m_bBackLightOn = 0;
  uint32_t m_bDigDynOn = 0;
  uint32_t m_dwBackLightLevel = 0;
  uint32_t m_dwDigDynLevel = 0;
  uint32_t m_dwIspGamma = 0;
  uint32_t m_dwIspDefog = 0;
  TCameraImgInfo_Api m_tCameraImgInfo{};
  uint32_t m_bCamPersonFirst = 0;
  uint32_t m_bSubAudExpansion = 0;
};
