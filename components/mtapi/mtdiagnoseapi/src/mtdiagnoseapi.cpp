// The diagnose package: its factory, the members of its function set, its
// subscription and its module functions, on the package frame.

#include "mtdiagnoseapi.h"

#include "mtapi/mtapi_diagnose.h"
#include "mtdgns_factory.h"
#include "mtdgns_objref.h"
#include "mtmsg/msgnames.h"

// ---- the package's tables ---------------------------------------------------------

// CreateDiagnoseObject's rows, in the order of comparison.
const mtpkg::FactoryRow DgnsTraits::kFactory[] = {
    {&CLSID_CMtDiagnoseApi, &IID_IMtApi, &NewDgnsApi},
    {&CLSID_CMtDiagnoseFSet, &IID_IMtFSet, &NewDgnsFSet},
    {&CLSID_CMtCallInfo, &IID_IMtCallInfo, &NewDgnsCallInfo},
    {&CLSID_CMtDeviceInfo, &IID_IMtDeviceInfo, &NewDgnsDeviceInfo},
    {&CLSID_CMtServerInfo, &IID_IMtServerInfo, &NewDgnsServerInfo},
    {&CLSID_CMtTerminalInfo, &IID_IMtTerminalInfo, &NewDgnsTerminalInfo},
    {&CLSID_CMtDetect, &IID_IMtDetect, &NewDgnsDetect},
};
// std::size reads the bound from the initializer above, 7 rows at present, so a row added there is
// counted without a second edit. The definition has to stay below the table, because the array's
// type is complete only once its initializer has been seen.
const size_t DgnsTraits::kFactoryCount = std::size(DgnsTraits::kFactory);

// The members of a session's set, in the order messages reach them.
const mtpkg::MemberRow DgnsTraits::kMembers[] = {
    {&CLSID_CMtCallInfo, &IID_IMtCallInfo},
    {&CLSID_CMtDeviceInfo, &IID_IMtDeviceInfo},
    {&CLSID_CMtTerminalInfo, &IID_IMtTerminalInfo},
    {&CLSID_CMtServerInfo, &IID_IMtServerInfo},
    {&CLSID_CMtDetect, &IID_IMtDetect},
};
// Five rows. Each CLSID/IID pair here also stands in kFactory, though the order differs: terminal
// information comes before server information here and after it there. The order matters, since
// messages reach the members in it, so sorting this table to match the other would change
// behaviour.
const size_t DgnsTraits::kMemberCount = std::size(DgnsTraits::kMembers);

// The names SubscribeMsg asks the terminal for, in order (68). The answers
// to the session's own requests reach it without them.
const char* const DgnsTraits::kSubscriptions[] = {
    ev::Ev_MT_BLL_CodecAudOutPower_Ntf,
    ev::Ev_MT_BLL_CodecAudInPower_Ntf,
    ev::Ev_MT_BLL_CodecRibbonTest_Ntf,
    ev::Ev_MT_BLL_AutoAudioDelayCheckNtf,
    ev::Ev_MT_BLL_Conf_RemoteLoop_Ntf,
    ev::Ev_MT_BLL_LocalLoop_Ntf,
    ev::Ev_MT_BLL_LocalSingleLoop_Ntf,
    ev::Ev_MT_BLL_MtmpVideoInPortCap_Ntf,
    ev::Ev_MT_BLL_HD_SetUsbStatusRt_Ntf,
    ev::Ev_MT_BLL_MtmpVidInPortRes_Ntf,
    ev::Ev_MT_BLL_HD_GetCameraListCfg_Ntf,
    ev::Ev_MT_BLL_NetCaptureState_Ntf,
    ev::Ev_MT_BLL_ExportNetCapture_Rsp,
    ev::Ev_MT_BLL_ExportLog_Rsp,
    ev::Ev_MT_BLL_BandwidthTestResult_Ntf,
    ev::Ev_MT_BLL_ExportLogProgress_Ntf,
    ev::Ev_MT_BLL_ExportNetCaptureProgress_Ntf,
    ev::Ev_MT_BLL_DeleteNetCapFile_Ntf,
    ev::Ev_MT_BLL_MtmpVidSrcStatus_Ntf,
    ev::Ev_MT_BLL_HDMtStartSucess_Ntf,
    ev::Ev_MT_BLL_AddrBookExportProgress_Ntf,
    ev::Ev_MT_BLL_AddrBookImportProgress_Ntf,
    ev::Ev_MT_BLL_MicrophoneConnectStatus_Ntf,
    ev::Ev_MT_BLL_MicrophoneBatteryLevel_Ntf,
    ev::Ev_MT_BLL_MicrophoneVersionStatus_Ntf,
    ev::Ev_MT_BLL_MicrophoneUpgrade_Ntf,
    ev::Ev_MT_BLL_HD_SetRfMatchStateListCfg_Ntf,
    ev::Ev_MT_BLL_OsdSnapshotBrowse_Ntf,
    ev::Ev_MT_BLL_SyncTooltipBox_Ntf,
    ev::Ev_MT_BLL_WirelessMicrophoneBatteryLow_Ntf,
    ev::Ev_MT_BLL_MicrophoneInfo_Ntf,
    ev::Ev_MT_BLL_Diagnose_ServerTest_Ntf,
    ev::Ev_MT_BLL_MicrophoneState_Ntf,
    ev::Ev_MT_BLL_MicrophoneUpload_Ntf,
    ev::Ev_MT_BLL_MicUpgradeFileImportProgress_Ntf,
    ev::Ev_MT_BLL_AllLogFileExportProgress_Ntf,
    ev::Ev_MT_BLL_IspImgInf_WhiteBalance_Ntf,
    ev::Ev_MT_BLL_IspImgInf_Shutter_Ntf,
    ev::Ev_MT_BLL_IspImgInf_Aperture_Ntf,
    ev::Ev_MT_BLL_IspImgInf_ExposureMode_Ntf,
    ev::Ev_MT_BLL_IspImgInf_ISO_Ntf,
    ev::Ev_MT_BLL_IspImgInf_Sharpness_Ntf,
    ev::Ev_MT_BLL_IspImgInf_Noise_Ntf,
    ev::Ev_MT_BLL_IspImgInf_xdNoise_Ntf,
    ev::Ev_MT_BLL_IspImgInf_SharpnessV2_Ntf,
    ev::Ev_MT_BLL_IspImgInf_ExposureGain_Ntf,
    ev::Ev_MT_BLL_IspImgInf_WhiteBalanceGain_Ntf,
    ev::Ev_MT_BLL_IspImgInf_Gamma_Ntf,
    ev::Ev_MT_BLL_IspImgInf_Defog_Ntf,
    ev::Ev_MT_BLL_IspImgInf_DigDynSwitch_Ntf,
    ev::Ev_MT_BLL_IspImgInf_DigDynLevel_Ntf,
    ev::Ev_MT_BLL_IspImgInf_BackLightSwitch_Ntf,
    ev::Ev_MT_BLL_IspImgInf_BackLightLevel_Ntf,
    ev::Ev_MT_BLL_CodecSetOsdOpen_Ntf,
    ev::Ev_MT_BLL_CodecSetOsdClose_Ntf,
    ev::Ev_MT_BLL_HD_SetCameraImgModeCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetCameraPersonFirstCfg_Ntf,
    ev::Ev_MT_BLL_DeviceCameraSceneMode_Ntf,
    ev::EV_MT_BLL_SetSubAudExpansion_Ntf,
    ev::Ev_MT_BLL_ExportDiagInfo_Ntf,
    ev::Ev_MT_BLL_ExportDiagInfoProgress_Ntf,
    ev::Ev_MT_BLL_MtQkState_Ntf,
    ev::Ev_MT_BLL_SetIspParam_Ntf,
    ev::Ev_MT_BLL_SetAiCamera_Ntf,
    ev::Ev_MT_BLL_PeopleCountingResult_Ntf,
    ev::Ev_MT_BLL_FaceCheckInInfo_Ntf,
    ev::Ev_MT_BLL_ElectricFan_Ntf,
    ev::Ev_MT_BLL_UploadZip_Ntf,
};
// Taken from the table itself, so the count and the names cannot drift apart.
const size_t DgnsTraits::kSubscriptionCount = std::size(DgnsTraits::kSubscriptions);
// Stops the build when a name is added or dropped and the number 68 is left as it was. It checks
// the count alone: a name replaced by another, or entered twice in place of a different one, still
// passes.
static_assert(std::size(DgnsTraits::kSubscriptions) == 68);

// The context pointer is ignored. A new object is made on each call and handed back as its
// IMtApiIF base; a failed allocation throws std::bad_alloc instead of giving null.
IMtApiIF* NewDgnsApi(void*) { return new CMtDiagnoseApi; }
// Makes the set object itself; the members it should hold are listed in kMembers, not here.
IMtApiIF* NewDgnsFSet(void*) { return new CMtDiagnoseFSet; }

// ---- the entry functions' way in -------------------------------------------------------

MtDgnsObjRefBase::MtDgnsObjRefBase(uint32_t sessionId, const TMtApiGuid& iid)
    : ObjRefBase(sessionId, iid, &DgnsModule::QuerySessionIF) {}

// ---- module functions -----------------------------------------------------------------

extern "C" {

// The clsid picks the row of kFactory whose function makes the object; context is handed on
// unchanged.
uint32_t CreateDiagnoseObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context) {
  return DgnsModule::CreateObject(clsid, out, context);
}
// DgnsTraits::kStartName holds this function's name as text. The compiler does not tie the two
// together, so a rename has to change both.
uint32_t ZrtMt_DiagnoseInit() { return DgnsModule::Start(); }
// Once this has run, entry functions answer 10800001 for a session that worked before, until the
// package is started again. kStopName holds the name as text.
uint32_t ZrtMt_DiagnoseUninit() { return DgnsModule::Stop(); }
uint32_t ZrtMt_DiagnoseIsInited() { return DgnsModule::IsInited(); }
// A second exported name for the same answer as ZrtMt_DiagnoseIsInited; both have to stay while
// callers link to either.
uint32_t IsDiagnoseApiInited() { return DgnsModule::IsInited(); }
uint32_t ZrtMt_DiagnoseCreateInstance(uint32_t sessionId) { return DgnsModule::CreateInstance(sessionId); }
// The spelling "Destory" is part of the exported symbol and is repeated in kDestroyHookName. With
// C linkage the name is all a caller links by, so correcting it in one place would break the link.
uint32_t ZrtMt_DiagnoseDestoryInstance(uint32_t sessionId) { return DgnsModule::DestroyInstance(sessionId); }
uint32_t CheckDiagnoseSession(uint32_t sessionId) { return DgnsModule::CheckSession(sessionId); }
// Five neighbouring parameters share the type uint32_t, so two of them swapped would still
// compile. The order here and in the forwarded call must be kept equal, with sessionId after the
// two destination values and not first.
uint32_t SetDiagnoseSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID,
                                uint32_t sessionId, const uint8_t* key, const uint16_t* keyLen, uint32_t keyType) {
  return DgnsModule::SetSessionInfo(tag, srcIID, dstNode, dstIID, sessionId, key, keyLen, keyType);
}
uint32_t SetDiagnoseNotifyCallback(MtApiNotifyCallback cb) { return DgnsModule::SetNotifyCallback(cb); }
int OnDiagnosePackageMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId) {
  return DgnsModule::OnPackageMsg(msg, srcId, srcNode, sessionId);
}
// Adds the package's base without a range check: 1 becomes 10800001, the value of
// DgnsTraits::kNotUp. A code of 0 becomes 10800000 and not 0, so a success result must not be
// passed through here.
uint32_t GetDiagnoseErrCode(uint32_t code) { return 10800000u + code; }
// Has C linkage, no parameters and an int result, which lets RegDiagnoseApiCommand hand over its
// address as the command to run.
int mtdiagnoseapiver() { return DgnsModule::PrintVersion(); }
// Registers the version command under the log module's name. The command's text in kVersionCmd
// equals the name of the function it runs, but the two are separate and must be changed together.
void RegDiagnoseApiCommand() {
  mtpkg::RegModule(DgnsTraits::kLogModule, DgnsTraits::kLogShort, DgnsTraits::kVersionCmd, &mtdiagnoseapiver);
}

}  // extern "C"
