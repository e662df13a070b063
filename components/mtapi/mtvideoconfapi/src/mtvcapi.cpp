// The video-conference package: its factory, the members of its function
// set, its subscription and its flat functions, on the package frame.

#include "mtvcapi.h"

#include "mtapi/mtapi_vc.h"
#include "mtmsg/msgnames.h"
#include "mtvc_factory.h"
#include "mtvc_objref.h"

// ---- the package's tables ---------------------------------------------------------

// CreateVcObject's rows, in the order of comparison.
const mtpkg::FactoryRow VcTraits::kFactory[] = {
    {&CLSID_CMtVcApi, &IID_IMtApi, &NewVcApi},
    {&CLSID_CMtVcFSet, &IID_IMtFSet, &NewVcFSet},
    {&CLSID_CMtCamera, &IID_IMtCamera, &NewVcCamera},
    {&CLSID_CMtMonitor, &IID_IMtMonitor, &NewVcMonitor},
    {&CLSID_CMtAudio, &IID_IMtAudio, &NewVcAudio},
    {&CLSID_CMtConf, &IID_IMtConf, &NewVcConf},
    {&CLSID_CMtRemoteCtrl, &IID_IMtRemoteCtrl, &NewVcRemoteCtrl},
    {&CLSID_CMtVod, &IID_IMtVod, &NewVcVod},
    {&CLSID_CMtMC, &IID_IMtMc, &NewVcMC},
    {&CLSID_CMtSnapShot, &IID_IMtSnapShot, &NewVcSnapShot},
};
// Ten at present, taken from the array so that a new row is counted without another edit. The
// table holds only addresses and the count is a constant expression, so both are ready before any
// dynamic initialisation in the program runs.
const size_t VcTraits::kFactoryCount = std::size(VcTraits::kFactory);

// The members of a session's set, in the order messages reach them.
const mtpkg::MemberRow VcTraits::kMembers[] = {
    {&CLSID_CMtConf, &IID_IMtConf},       {&CLSID_CMtCamera, &IID_IMtCamera},
    {&CLSID_CMtMonitor, &IID_IMtMonitor}, {&CLSID_CMtAudio, &IID_IMtAudio},
    {&CLSID_CMtRemoteCtrl, &IID_IMtRemoteCtrl}, {&CLSID_CMtVod, &IID_IMtVod},
    {&CLSID_CMtMC, &IID_IMtMc},           {&CLSID_CMtSnapShot, &IID_IMtSnapShot},
};
// Eight: each pair listed here also stands in kFactory, which has two rows more, for the package
// object and for the set itself. The two orders are independent: CMtConf comes first here, ahead
// of the others when a message arrives, but is sixth in the factory. Sorting one table to look
// like the other would change the order in which members see messages.
const size_t VcTraits::kMemberCount = std::size(VcTraits::kMembers);

// The names SubscribeMsg asks the terminal for, in order: the 215 names of
// the members' message maps, then five the conference object handles that
// the terminal broadcasts too (without them they reached it only when the
// sender addressed the session).
const char* const VcTraits::kSubscriptions[] = {
    ev::Ev_MT_BLL_Conf_CallLinkState_Ntf,
    ev::Ev_MT_BLL_Conf_CallEncrypt_Ntf,
    ev::Ev_MT_BLL_Conf_NotifyConfType_Ntf,
    ev::Ev_MT_BLL_Conf_StackInitFailedReason_Ntf,
    ev::Ev_MT_BLL_Conf_AssSndSream_Status_Ntf,
    ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf,
    ev::Ev_MT_BLL_Conf_UISynchronize_Ntf,
    ev::Ev_MT_BLL_Conf_ErrorCode_Ntf,
    ev::Ev_MT_BLL_Conf_McReqPassword_Cmd,
    ev::Ev_MT_BLL_Conf_Callid_Ntf,
    ev::Ev_MT_BLL_Conf_DualStreamSender_Ntf,
    ev::Ev_MT_BLL_Conf_JoinDataConf_Ntf,
    ev::Ev_MT_BLL_Conf_SetVipResult_Ntf,
    ev::Ev_MT_BLL_Conf_McInfoTerVip_Ntf,
    ev::Ev_MT_BLL_Conf_CallMissed_Ntf,
    ev::Ev_MT_BLL_Conf_PreJoinConfResult_Ntf,
    ev::Ev_MT_BLL_Conf_PreCreateConfResult_Ntf,
    ev::Ev_MT_BLL_Conf_GetConfDetailInfo_Ntf,
    ev::Ev_MT_BLL_Conf_RoomNum_Ntf,
    ev::Ev_MT_BLL_Conf_TerLabel_Ntf,
    ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf,
    ev::Ev_MT_BLL_Conf_OffLineTerList_Ntf,
    ev::Ev_MT_BLL_ChangeTerminalInfo_Ntf,
    ev::Ev_MT_BLL_MianConfTerminalInfo_Rsp,
    ev::Ev_MT_BLL_Conf_TerJoin_Ntf,
    ev::Ev_MT_BLL_Conf_TerLeft_Ntf,
    ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf,
    ev::Ev_MT_BLL_Conf_PollState_Ntf,
    ev::Ev_MT_BLL_Conf_PollingMt_Ntf,
    ev::Ev_MT_BLL_GetMtListStatus_Rsp,
    ev::Ev_MT_BLL_Conf_RemoveConfList_Cmd,
    ev::Ev_MT_BLL_SetParticipantsCountSubMode_Ntf,
    ev::Ev_MT_BLL_Conf_ConfInfo_Ntf,
    ev::Ev_MT_BLL_Conf_SimpleConfInfo_Ntf,
    ev::Ev_MT_BLL_Conf_ConfWillEnd_Ntf,
    ev::Ev_MT_BLL_Conf_DropTerReject_Ntf,
    ev::Ev_MT_BLL_Conf_ProlongResult_Ntf,
    ev::Ev_MT_BLL_Conf_ChairInviteFailed_Ntf,
    ev::Ev_MT_BLL_Conf_ConfFailed_Ntf,
    ev::Ev_MT_BLL_Conf_ConfDelay_Ntf,
    ev::Ev_MT_BLL_Conf_RestTime_Ntf,
    ev::Ev_MT_BLL_Conf_ModifyConfResult_Ntf,
    ev::Ev_MT_BLL_Conf_ApplySpeak_Ntf,
    ev::Ev_MT_BLL_Conf_SpeakerPos_Ntf,
    ev::Ev_MT_BLL_Conf_SeenByAll_Ntf,
    ev::Ev_MT_BLL_Conf_CancelSeenByAll_Ntf,
    ev::Ev_MT_BLL_Conf_ApplySpeakTimerOut_Ntf,
    ev::Ev_MT_BLL_Conf_ApplyChairTimerOut_Ntf,
    ev::Ev_MT_BLL_Conf_ApplyChiemeTimerOut_Ntf,
    ev::Ev_MT_BLL_Conf_ApplyCancelMuteTimerOut_Ntf,
    ev::Ev_MT_BLL_Conf_ChairAssignSpeakRes_Ntf,
    ev::Ev_MT_BLL_Conf_YouAreSeeing_Ntf,
    ev::Ev_MT_BLL_Conf_ApplyChairInd_Ntf,
    ev::Ev_MT_BLL_Conf_Chair_Ntf,
    ev::Ev_MT_BLL_Conf_GetChairToken_Ntf,
    ev::Ev_MT_BLL_Conf_SendThisTer_Ntf,
    ev::Ev_MT_BLL_Conf_SeenByOther_Ntf,
    ev::Ev_MT_BLL_Conf_CancelSeenByOther_Ntf,
    ev::Ev_MT_BLL_Conf_SendThisTerResult_Ntf,
    ev::Ev_MT_BLL_Conf_ApplyChimeIn_Ntf,
    ev::Ev_MT_BLL_Conf_ChimeInState_Ntf,
    ev::Ev_MT_BLL_Conf_ChimeInFailed_Ntf,
    ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf,
    ev::Ev_MT_BLL_Conf_PeerVideoSrc_Ntf,
    ev::Ev_MT_BLL_Conf_StartVACResult_Ntf,
    ev::Ev_MT_BLL_Conf_StopVACResult_Ntf,
    ev::Ev_MT_BLL_Conf_StartDiscussResult_Ntf,
    ev::Ev_MT_BLL_Conf_StopDiscussResult_Ntf,
    ev::Ev_MT_BLL_Conf_StartCustomMixResult_Ntf,
    ev::Ev_MT_BLL_Conf_StopCustomMixResult_Ntf,
    ev::Ev_MT_BLL_Conf_StartVMPResult_Ntf,
    ev::Ev_MT_BLL_Conf_StopVMPResult_Ntf,
    ev::Ev_MT_BLL_Conf_SetVMPParamResult_Ntf,
    ev::Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf,
    ev::Ev_MT_BLL_Conf_StopCustomVMPResult_Ntf,
    ev::Ev_MT_BLL_Conf_SetCustomVMPParamResult_Ntf,
    ev::Ev_MT_BLL_Conf_GetVMPParamResult_Ntf,
    ev::Ev_MT_BLL_Conf_GetCustomVMPParamResult_Ntf,
    ev::Ev_MT_BLL_Conf_SelectVmpResult_Ntf,
    ev::Ev_MT_BLL_Conf_MixParam_Ntf,
    ev::Ev_MT_BLL_Conf_SMS_Ntf,
    ev::Ev_MT_BLL_Conf_PeerVideoAlias_Ntf,
    ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Ntf,
    ev::Ev_MT_BLL_Conf_MakeTerMute_Ntf,
    ev::Ev_MT_BLL_Conf_CancelTerMute_Ntf,
    ev::Ev_MT_BLL_DeviceCameraUpgrade_Ntf,
    ev::Ev_MT_BLL_DeviceCameraCtrlSite_Ntf,
    ev::Ev_MT_BLL_DeviceCameraTypeCapset_Ntf,
    ev::Ev_MT_BLL_CodecMute_Ntf,
    ev::Ev_MT_BLL_CodecQuiet_Ntf,
    ev::Ev_MT_BLL_SetAudVolInCfg_Ntf,
    ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf,
    ev::Ev_MT_BLL_SetAudVolOutSoftCfg_Ntf,
    ev::Ev_MT_BLL_CodecAECParam_Ntf,
    ev::Ev_MT_BLL_CodecWaveInDevList_Ntf,
    ev::Ev_MT_BLL_CodecWaveOutDevList_Ntf,
    ev::Ev_MT_BLL_CodecAudCapDevChange_Ntf,
    ev::Ev_MT_BLL_VoiceDetectedResult_Ntf,
    ev::Ev_MT_BLL_CodecCurWaveInDev_Ntf,
    ev::Ev_MT_BLL_CodecCurWaveOutDev_Ntf,
    ev::Ev_MT_BLL_CodecAudPlayDeviceChange_Ntf,
    ev::Ev_MT_BLL_CodecSetWaveInDev_Ntf,
    ev::Ev_MT_BLL_CodecSetWaveOutDev_Ntf,
    ev::Ev_MT_BLL_CodecSetVidCapDev_Ntf,
    ev::Ev_MT_BLL_CodecMonitorParam_Ntf,
    ev::Ev_MT_BLL_CodecLostPack_Ntf,
    ev::Ev_MT_BLL_CodecVidCapDevList_Ntf,
    ev::Ev_MT_BLL_CodecCurVidCapDev_Ntf,
    ev::Ev_MT_BLL_RecvRemoteStream_Ntf,
    ev::Ev_MT_BLL_CodecEvent_Ntf,
    ev::Ev_MT_BLL_CodecVidCapDevChange_Ntf,
    ev::Ev_MT_BLL_CodecStartVidCapFailed_Ntf,
    ev::Ev_MT_BLL_CodecSavePic_Ntf,
    ev::Ev_MT_BLL_CodecRecDiskAlarm_Ntf,
    ev::Ev_MT_BLL_CodecSelectLocalVideoView_Ntf,
    ev::Ev_MT_BLL_CodecStartRec_Ntf,
    ev::Ev_MT_BLL_CodecAudHowl_Ntf,
    ev::Ev_MT_BLL_VODPlay_Ntf,
    ev::Ev_MT_BLL_VODStatus_Ntf,
    ev::Ev_MT_BLL_VODOver_Ntf,
    ev::Ev_MT_BLL_VODPause_Ntf,
    ev::Ev_MT_BLL_VODResume_Ntf,
    ev::Ev_MT_BLL_VODChangeSpeed_Ntf,
    ev::Ev_MT_BLL_VODChangeProcess_Ntf,
    ev::Ev_MT_BLL_VODStreamPlay_Ntf,
    ev::Ev_MT_BLL_VODStreamStatus_Ntf,
    ev::Ev_MT_BLL_VODStreamOver_Ntf,
    ev::Ev_MT_BLL_VrsLogin_Ntf,
    ev::Ev_MT_BLL_VrsLogout_Ntf,
    ev::Ev_MT_BLL_VrsGetFolderInfo_Ntf,
    ev::Ev_MT_BLL_VrsGetFolderInfo_Fin_Ntf,
    ev::Ev_MT_BLL_VrsGetPrgsInfo_Ntf,
    ev::Ev_MT_BLL_VrsGetPrgsDetailInfo_Ntf,
    ev::Ev_MT_BLL_VrsGetPrgsInfo_Fin_Ntf,
    ev::Ev_MT_BLL_VrsGetRoomListInfo_Ntf,
    ev::Ev_MT_BLL_VrsGetRoomListInfo_Fin_Ntf,
    ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Ntf,
    ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Fin_Ntf,
    ev::Ev_MT_BLL_VrsGetListTimerOut_Ntf,
    ev::Ev_MT_BLL_DeviceKeyCodeNtf,
    ev::Ev_MT_BLL_Conf_RegResult_Ntf,
    ev::Ev_MT_BLL_Conf_GetGkRegMtList_Ntf,
    ev::Ev_MT_BLL_Conf_AuthResult_Ntf,
    ev::Ev_MT_BLL_CodecSnapshot_Ntf,
    ev::Ev_MT_BLL_CodecSnapshotDelOneFile_Ntf,
    ev::Ev_MT_BLL_CodecSnapshotDelAllFile_Ntf,
    ev::Ev_MT_BLL_CodecFtpJpeg_Ntf,
    ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf,
    ev::Ev_MT_BLL_Conf_IsRecallDial_Ntf,
    ev::Ev_MT_BLL_Conf_IsRecallDialResult_Ntf,
    ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf,
    ev::Ev_MT_BLL_McPollBroadCast_Ntf,
    ev::Ev_MT_BLL_DeviceWMicUpgrade_Ntf,
    ev::Ev_MT_BLL_CodecLocalSoundPlay_Ntf,
    ev::Ev_MT_BLL_CodecMonitorPic_Ntf,
    ev::Ev_MT_BLL_FxoCallIncoming_Ntf,
    ev::Ev_MT_BLL_FxoCallLinkState_Ntf,
    ev::Ev_MT_BLL_CodecSnapshotExportProgress_Ntf,
    ev::Ev_MT_BLL_FxoMakeCall_Ntf,
    ev::Ev_MT_BLL_CodecSnapshotRenameOneFile_Ntf,
    ev::Ev_MT_BLL_CodecStopSnapshotExport_Ntf,
    ev::Ev_MT_BLL_McAdHoc_Ntf,
    ev::Ev_MT_BLL_McInviteFailed_Ntf,
    ev::Ev_MT_BLL_Conf_TerCameroPos_Ntf,
    ev::Ev_MT_BLL_Conf_TerGetTerCameraPos_Ntf,
    ev::Ev_MT_BLL_FxoCallErrorCode_Ntf,
    ev::Ev_MT_BLL_Conf_SyncApplyerList_Ntf,
    ev::Ev_MT_BLL_CodecOsdSnapShotOpen_Ntf,
    ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Ntf,
    ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Fin_Ntf,
    ev::Ev_MT_BLL_Conf_EncVidChanParam_Ntf,
    ev::Ev_MT_BLL_Conf_StartVidEnc_Ntf,
    ev::Ev_MT_BLL_Conf_StopVidEnc_Ntf,
    ev::Ev_MT_BLL_Conf_SetBitRate_Ntf,
    ev::Ev_MT_BLL_Conf_PeerAdjustRes_Ntf,
    ev::Ev_MT_BLL_Conf_PeerAdjustFps_Ntf,
    ev::Ev_MT_BLL_Conf_PeerReqIFrame_Ntf,
    ev::Ev_MT_BLL_CodecIsShowOsd_Ntf,
    ev::Ev_MT_BLL_Conf_AudEncChanParam_Ntf,
    ev::Ev_MT_BLL_Conf_VidEncChanParam_Ntf,
    ev::Ev_MT_BLL_Conf_IsNatTraver_Ntf,
    ev::Ev_MT_BLL_Conf_StartEnc_Ntf,
    ev::Ev_MT_BLL_Conf_StopEnc_Ntf,
    ev::EV_MT_BLL_Record_Start_Ntf,
    ev::EV_MT_BLL_Record_Stop_Ntf,
    ev::EV_MT_BLL_Record_Pause_Ntf,
    ev::EV_MT_BLL_Record_Continue_Ntf,
    ev::EV_MT_BLL_Record_RemainTime_Ntf,
    ev::EV_MT_BLL_Record_Status_Ntf,
    ev::EV_MT_BLL_Record_Start_time_Ntf,
    ev::Ev_MT_BLL_HD_SetMtStreamStatusRt_Ntf,
    ev::Ev_MT_BLL_OsdCtrlPcAssStream_Ntf,
    ev::Ev_MT_BLL_CodecPIPState_Ntf,
    ev::Ev_MT_BLL_DeviceCameraOptError_Ntf,
    ev::Ev_MT_BLL_Conf_PeerNotQt_Ntf,
    ev::Ev_MT_BLL_RtcStreamAdded_Ntf,
    ev::Ev_MT_BLL_RtcStreamLeft_Ntf,
    ev::Ev_MT_BLL_RtcPlay_Ntf,
    ev::Ev_MT_BLL_RtcStream_Ntf,
    ev::Ev_MT_BLL_RtcSpeakerInfo_Ntf,
    ev::Ev_MT_BLL_RtcMixStreamLabelChange_Ntf,
    ev::Ev_MT_BLL_MeetingType_Ntf,
    ev::Ev_MT_BLL_MeetingTypeRjk_Ntf,
    ev::Ev_MT_BLL_Conf_JoinAliConfParam_Ntf,
    ev::Ev_MT_BLL_Conf_GetAliUserDetail_Ntf,
    ev::Ev_MT_BLL_Conf_NtCsvAddUserRst_Ntf,
    ev::Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf,
    ev::Ev_MT_BLL_ChannelState_Ntf,
    ev::Ev_MT_BLL_CodecTransOver_Ntf,
    ev::Ev_MT_BLL_CodecRecFile_Ntf,
    ev::Ev_MT_BLL_CodecTransFile_Ntf,
    ev::Ev_MT_BLL_NewFileCallBack_Ntf,
    ev::Ev_MT_BLL_CodecRecTransDiskAlarm_Ntf,
    ev::Ev_MT_BLL_ChangeMeetingComplete_Ntf,
    ev::Ev_MT_BLL_StartChangeMeeting_Ntf,
    ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf,
    ev::Ev_MT_BLL_Conf_SetEncRes_Ntf,
    ev::Ev_MT_BLL_Conf_SetEncFps_Ntf,
    ev::Ev_MT_BLL_Conf_SetBitrate_Ntf,
    ev::Ev_MT_BLL_Conf_FastUpdate_Ntf,
};
// Written by hand, unlike the other counts, because the boundary lies inside the array. Index 214,
// Ev_MT_BLL_StartChangeMeeting_Ntf, is the last name of the first part, and index 215,
// Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf, opens the second. A name added to or removed from the
// first part must change this number too, or the boundary slides onto the wrong name.
const size_t VcTraits::kSubscriptionBaseCount = 215;
// 215 + 5 = 220 names. Ev_MT_BLL_Conf_SetBitRate_Ntf in the first part and
// Ev_MT_BLL_Conf_SetBitrate_Ntf in the second are separate constants that differ in the case of
// one letter, so neither is a repeat to be dropped.
const size_t VcTraits::kSubscriptionCount = std::size(VcTraits::kSubscriptions);

// The context argument is ignored; it is there because kFactory keeps all constructors under one
// function type. The object comes back not yet initialised and with no reference held, so it is
// meant to be reached through CreateVcObject rather than by calling this directly.
IMtApiIF* NewVcApi(void*) { return new CMtVcApi; }
// CMtVcFSet adds nothing to its base class: what makes it this package's set is VcTraits, with the
// member and subscription tables above. The eight members are not created by this constructor
// call's own code but belong to the frame's work.
IMtApiIF* NewVcFSet(void*) { return new CMtVcFSet; }

// Creates an object of the package from its class id, using the rows of kFactory. For
// CLSID_CMtVod, for example, the row names NewVcVod, which makes a CMtVod, and the caller receives
// it as IID_IMtVod. The caller names only the class; the interface is fixed by the row.
uint32_t CreateVcObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context) {
  // The template's result goes back unchanged, so callers see the frame's own codes.
  return VcModule::CreateObject(clsid, out, context);
}

// ---- the entry functions' way in -------------------------------------------------------

MtVcObjRefBase::MtVcObjRefBase(uint32_t sessionId, const TMtApiGuid& iid)
    : ObjRefBase(sessionId, iid, &VcModule::QuerySessionIF) {}

// ---- flat functions -------------------------------------------------------------------

extern "C" {

// Has to come before the entry functions are of use: until the package is started an MtVcObjRef is
// empty, and a reader such as ZrtMt_GetVodPlayInfo returns 1 without touching its output. The
// function's name is repeated as text in VcTraits::kStartName, so the two should be renamed
// together.
uint32_t ZrtMt_VCInit() { return VcModule::Start(); }
// After the stop, references made by entry functions are empty again and those calls fall back to
// their failure result, just as before the start.
uint32_t ZrtMt_VCUninit() { return VcModule::Stop(); }
// Tells the state at the moment of the call only; another thread may start or stop the package
// straight afterwards. Entry functions therefore test the reference they obtained instead of
// asking here first.
uint32_t ZrtMt_VCIsInited() { return VcModule::IsInited(); }
// A session needs its function set before its interfaces can be reached; without one, MtVcObjRef
// stays empty for that id even though the package is running. The name is also held as text in
// VcTraits::kCreateHookName.
uint32_t ZrtMt_VCCreateInstance(uint32_t sessionId) { return VcModule::CreateInstance(sessionId); }
// The spelling of this name is part of the interface: extern "C" exports it as written, and
// VcTraits::kDestroyHookName repeats it letter for letter. Changing it in one place would part the
// two and break callers that link to it.
uint32_t ZrtMt_VCDestoryInstance(uint32_t sessionId) { return VcModule::DestroyInstance(sessionId); }
// Answers for the session alone, not for any interface of its set. Code that goes on to use an
// object should take an MtVcObjRef, which does the check and the query under one read lock;
// checking here and querying later leaves a gap in which the session can go.
uint32_t CheckVcSession(uint32_t sessionId) { return VcModule::CheckSession(sessionId); }
// The five leading numbers share one type, so the compiler will not notice two of them swapped;
// their order must stay the same as in VcModule::SetSessionInfo, with the session id fifth. The
// key length is passed by pointer, not by value, and both pointers are handed on without being
// read here.
uint32_t ZrtMt_VCSetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID,
                                uint32_t sessionId, const uint8_t* key, const uint16_t* keyLen, uint32_t keyType) {
  return VcModule::SetSessionInfo(tag, srcIID, dstNode, dstIID, sessionId, key, keyLen, keyType);
}
// Takes no session id, so the setting is made for the package and not for a single session.
uint32_t ZrtMt_VCSetNotifyCallback(MtApiNotifyCallback cb) { return VcModule::SetNotifyCallback(cb); }
// Adds the package's base to a bare number: 1 gives 10200001, the value of VcTraits::kNotUp. Zero
// gives 10200000 and not 0, so a success result must not be passed through here. The base is a
// literal, so changing VcObjectTraits::kErrModule alone would not move these codes.
uint32_t GetVcErrCode(uint32_t code) { return 10200000u + code; }
// Returns int and takes nothing, unlike its neighbours, because its address is handed to RegModule
// below as the version command. Its name matches the text in VcTraits::kVersionCmd.
int mtvideoconfapiver() { return VcModule::PrintVersion(); }
void RegVcApiCommand() {
  // Ties the module's log names to the version command. kLogModule comes from VcObjectTraits, and
  // mtvod.cpp writes its log lines under its own copy of the same text, so a renamed module has to
  // be changed in both to keep those lines under the registered name.
  mtpkg::RegModule(VcTraits::kLogModule, VcTraits::kLogShort, VcTraits::kVersionCmd, &mtvideoconfapiver);
}

}  // extern "C"
