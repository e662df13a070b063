// The change-message table of the persistent configuration keys, kept as
// data: one row per key in the order the rows are added. Most rows follow
// the naming rule (key emMt_Cfg_X -> Ev_MT_SetXCfg_Cmd/_Ntf, emHD_Cfg_X ->
// Ev_HD_SetXCfg_Cmd/_Ntf), but every row is written out, so that the rows
// that do not (emMt_Cfg_ImageSequenceNumberType, emMt_Cfg_SipCallPort) read
// like every other row.

#include "cfg_keytable.h"

#include "mtmsg/msgnames.h"

namespace {

// Supplies the two lookup tables that tie a persistent configuration key to the command that
// changes it and the notification that follows. The constant rows are poured into a map from key
// to message names, and from that map a second one is derived, from set command to its key and
// notification. The order is fixed, key table first and command index second, because the index is
// read out of the table as it stands at that moment. Both maps are shared by the whole process,
// filled at start by ConfigServicePrepare and emptied by the service instance's destructor;
// nothing here takes a lock.
constexpr TCfgKeyMsgRow kCfgKeyMsgRows[] = {
    {"emMt_Cfg_IPQoS", ev::Ev_MT_SetIPQoSCfg_Cmd, ev::Ev_MT_SetIPQoSCfg_Ntf},
    {"emMt_Cfg_MTU", ev::Ev_MT_SetMTUCfg_Cmd, ev::Ev_MT_SetMTUCfg_Ntf},
    {"emMt_Cfg_NAT", ev::Ev_MT_SetNATCfg_Cmd, ev::Ev_MT_SetNATCfg_Ntf},
    {"emMt_Cfg_APSList", ev::Ev_MT_SetAPSListCfg_Cmd, ev::Ev_MT_SetAPSListCfg_Ntf},
    {"emMt_Cfg_BackUpAPSList", ev::Ev_MT_SetBackUpAPSListCfg_Cmd, ev::Ev_MT_SetBackUpAPSListCfg_Ntf},
    {"emMt_Cfg_GK", ev::Ev_MT_SetGKCfg_Cmd, ev::Ev_MT_SetGKCfg_Ntf},
    {"emMt_Cfg_SipSvrManu", ev::Ev_MT_SetSipSvrManuCfg_Cmd, ev::Ev_MT_SetSipSvrManuCfg_Ntf},
    {"emMt_Cfg_SipSvr", ev::Ev_MT_SetSipSvrCfg_Cmd, ev::Ev_MT_SetSipSvrCfg_Ntf},
    {"emMt_Cfg_RtcSvr", ev::Ev_MT_SetRtcSvrCfg_Cmd, ev::Ev_MT_SetRtcSvrCfg_Ntf},
    {"emMt_Cfg_CSU", ev::Ev_MT_SetCSUCfg_Cmd, ev::Ev_MT_SetCSUCfg_Ntf},
    {"emMt_Cfg_SUS", ev::Ev_MT_SetSUSCfg_Cmd, ev::Ev_MT_SetSUSCfg_Ntf},
    {"emMt_Cfg_SusManu", ev::Ev_MT_SetSusManuCfg_Cmd, ev::Ev_MT_SetSusManuCfg_Ntf},
    {"emMt_Cfg_NMS", ev::Ev_MT_SetNMSCfg_Cmd, ev::Ev_MT_SetNMSCfg_Ntf},
    {"emMt_Cfg_NmsManu", ev::Ev_MT_SetNmsManuCfg_Cmd, ev::Ev_MT_SetNmsManuCfg_Ntf},
    {"emMt_Cfg_NTS", ev::Ev_MT_SetNTSCfg_Cmd, ev::Ev_MT_SetNTSCfg_Ntf},
    {"emMt_Cfg_NtsManu", ev::Ev_MT_SetNtsManuCfg_Cmd, ev::Ev_MT_SetNtsManuCfg_Ntf},
    {"emMt_Cfg_NTP", ev::Ev_MT_SetNTPCfg_Cmd, ev::Ev_MT_SetNTPCfg_Ntf},
    {"emMt_Cfg_NtpManu", ev::Ev_MT_SetNtpManuCfg_Cmd, ev::Ev_MT_SetNtpManuCfg_Ntf},
    {"emMt_Cfg_VOD", ev::Ev_MT_SetVODCfg_Cmd, ev::Ev_MT_SetVODCfg_Ntf},
    {"emMt_Cfg_VRS", ev::Ev_MT_SetVRSCfg_Cmd, ev::Ev_MT_SetVRSCfg_Ntf},
    {"emMt_Cfg_DCS", ev::Ev_MT_SetDCSCfg_Cmd, ev::Ev_MT_SetDCSCfg_Ntf},
    {"emMt_Cfg_StreamMedia", ev::Ev_MT_SetStreamMediaCfg_Cmd, ev::Ev_MT_SetStreamMediaCfg_Ntf},
    {"emMt_Cfg_Socks5Pxy", ev::Ev_MT_SetSocks5PxyCfg_Cmd, ev::Ev_MT_SetSocks5PxyCfg_Ntf},
    {"emMt_Cfg_SvrLoginTactics", ev::Ev_MT_SetSvrLoginTacticsCfg_Cmd, ev::Ev_MT_SetSvrLoginTacticsCfg_Ntf},
    {"emMt_Cfg_H323", ev::Ev_MT_SetH323Cfg_Cmd, ev::Ev_MT_SetH323Cfg_Ntf},
    {"emMt_Cfg_Sip", ev::Ev_MT_SetSipCfg_Cmd, ev::Ev_MT_SetSipCfg_Ntf},
    {"emMt_Cfg_MC", ev::Ev_MT_SetMCCfg_Cmd, ev::Ev_MT_SetMCCfg_Ntf},
    {"emMt_Cfg_AudVolIn", ev::Ev_MT_SetAudVolInCfg_Cmd, ev::Ev_MT_SetAudVolInCfg_Ntf},
    {"emMt_Cfg_AudVolOut", ev::Ev_MT_SetAudVolOutCfg_Cmd, ev::Ev_MT_SetAudVolOutCfg_Ntf},
    {"emMt_Cfg_AudVolOutSoft", ev::Ev_MT_SetAudVolOutSoftCfg_Cmd, ev::Ev_MT_SetAudVolOutSoftCfg_Ntf},
    {"emMt_Cfg_Ans", ev::Ev_MT_SetAnsCfg_Cmd, ev::Ev_MT_SetAnsCfg_Ntf},
    {"emMt_Cfg_Agc", ev::Ev_MT_SetAgcCfg_Cmd, ev::Ev_MT_SetAgcCfg_Ntf},
    {"emMt_Cfg_Aec", ev::Ev_MT_SetAecCfg_Cmd, ev::Ev_MT_SetAecCfg_Ntf},
    {"emMt_Cfg_LostPktResend", ev::Ev_MT_SetLostPktResendCfg_Cmd, ev::Ev_MT_SetLostPktResendCfg_Ntf},
    {"emMt_Cfg_PriVidEncParam", ev::Ev_MT_SetPriVidEncParamCfg_Cmd, ev::Ev_MT_SetPriVidEncParamCfg_Ntf},
    {"emMt_Cfg_AssVidEncParam", ev::Ev_MT_SetAssVidEncParamCfg_Cmd, ev::Ev_MT_SetAssVidEncParamCfg_Ntf},
    {"emMt_Cfg_VideoDecParam", ev::Ev_MT_SetVideoDecParamCfg_Cmd, ev::Ev_MT_SetVideoDecParamCfg_Ntf},
    {"emMt_Cfg_AudioPrior", ev::Ev_MT_SetAudioPriorCfg_Cmd, ev::Ev_MT_SetAudioPriorCfg_Ntf},
    {"emMt_Cfg_PriVidPrior", ev::Ev_MT_SetPriVidPriorCfg_Cmd, ev::Ev_MT_SetPriVidPriorCfg_Ntf},
    {"emMt_Cfg_PcAssVidPrior", ev::Ev_MT_SetPcAssVidPriorCfg_Cmd, ev::Ev_MT_SetPcAssVidPriorCfg_Ntf},
    {"emMt_Cfg_VidAssVidPrior", ev::Ev_MT_SetVidAssVidPriorCfg_Cmd, ev::Ev_MT_SetVidAssVidPriorCfg_Ntf},
    {"emMt_Cfg_PlayAniSoundInIdle", ev::Ev_MT_SetPlayAniSoundInIdleCfg_Cmd, ev::Ev_MT_SetPlayAniSoundInIdleCfg_Ntf},
    {"emMt_cfg_CodecVideoSrc", ev::Ev_MT_SetCodecVideoSrcCfg_Cmd, ev::Ev_MT_SetCodecVideoSrcCfg_Ntf},
    {"emMt_Cfg_ChrmanPollSchemes", ev::Ev_MT_SetChrmanPollSchemesCfg_Cmd, ev::Ev_MT_SetChrmanPollSchemesCfg_Ntf},
    {"emMt_Cfg_ChrmanOperate", ev::Ev_MT_SetChrmanOperateCfg_Cmd, ev::Ev_MT_SetChrmanOperateCfg_Ntf},
    {"emMt_Cfg_ShowConfState", ev::Ev_MT_SetShowConfStateCfg_Cmd, ev::Ev_MT_SetShowConfStateCfg_Ntf},
    {"emMt_Cfg_ShowConfTime", ev::Ev_MT_SetShowConfTimeCfg_Cmd, ev::Ev_MT_SetShowConfTimeCfg_Ntf},
    {"emMt_Cfg_ShowConfName", ev::Ev_MT_SetShowConfNameCfg_Cmd, ev::Ev_MT_SetShowConfNameCfg_Ntf},
    {"emMt_Cfg_ShowSystimeTime", ev::Ev_MT_SetShowSystimeTimeCfg_Cmd, ev::Ev_MT_SetShowSystimeTimeCfg_Ntf},
    {"emMt_Cfg_ShowShortMsgInConf", ev::Ev_MT_SetShowShortMsgInConfCfg_Cmd, ev::Ev_MT_SetShowShortMsgInConfCfg_Ntf},
    {"emMt_Cfg_ShowAppTips", ev::Ev_MT_SetShowAppTipsCfg_Cmd, ev::Ev_MT_SetShowAppTipsCfg_Ntf},
    {"emMt_Cfg_StaticPic", ev::Ev_MT_SetStaticPicCfg_Cmd, ev::Ev_MT_SetStaticPicCfg_Ntf},
    {"emMt_Cfg_Telephone", ev::Ev_MT_SetTelephoneCfg_Cmd, ev::Ev_MT_SetTelephoneCfg_Ntf},
    {"emMt_Cfg_AutoCall", ev::Ev_MT_SetAutoCallCfg_Cmd, ev::Ev_MT_SetAutoCallCfg_Ntf},
    {"emMt_Cfg_FECC", ev::Ev_MT_SetFECCCfg_Cmd, ev::Ev_MT_SetFECCCfg_Ntf},
    {"emMt_Cfg_AutoLogin", ev::Ev_MT_SetAutoLoginCfg_Cmd, ev::Ev_MT_SetAutoLoginCfg_Ntf},
    {"emMt_Cfg_AsymmetricNet", ev::Ev_MT_SetAsymmetricNetCfg_Cmd, ev::Ev_MT_SetAsymmetricNetCfg_Ntf},
    {"emMt_Cfg_UseCallFW", ev::Ev_MT_SetUseCallFWCfg_Cmd, ev::Ev_MT_SetUseCallFWCfg_Ntf},
    {"emMt_Cfg_BandWidthTest", ev::Ev_MT_SetBandWidthTestCfg_Cmd, ev::Ev_MT_SetBandWidthTestCfg_Ntf},
    {"emMt_Cfg_MCResendParam", ev::Ev_MT_SetMCResendParamCfg_Cmd, ev::Ev_MT_SetMCResendParamCfg_Ntf},
    {"emMt_Cfg_DualStramSrcAdj", ev::Ev_MT_SetDualStramSrcAdjCfg_Cmd, ev::Ev_MT_SetDualStramSrcAdjCfg_Ntf},
    {"emMt_Cfg_CallProtocol", ev::Ev_MT_SetCallProtocolCfg_Cmd, ev::Ev_MT_SetCallProtocolCfg_Ntf},
    {"emMt_Cfg_EncryptType", ev::Ev_MT_SetEncryptTypeCfg_Cmd, ev::Ev_MT_SetEncryptTypeCfg_Ntf},
    {"emMt_Cfg_KeepAliveItrvl", ev::Ev_MT_SetKeepAliveItrvlCfg_Cmd, ev::Ev_MT_SetKeepAliveItrvlCfg_Ntf},
    {"emMt_Cfg_FEC", ev::Ev_MT_SetFECCfg_Cmd, ev::Ev_MT_SetFECCfg_Ntf},
    {"emMt_Cfg_CallRateLv", ev::Ev_MT_SetCallRateLvCfg_Cmd, ev::Ev_MT_SetCallRateLvCfg_Ntf},
    {"emMt_Cfg_VidBitRation", ev::Ev_MT_SetVidBitRationCfg_Cmd, ev::Ev_MT_SetVidBitRationCfg_Ntf},
    {"emMt_Cfg_TerminalName", ev::Ev_MT_SetTerminalNameCfg_Cmd, ev::Ev_MT_SetTerminalNameCfg_Ntf},
    {"emMt_Cfg_LoginPwd", ev::Ev_MT_SetLoginPwdCfg_Cmd, ev::Ev_MT_SetLoginPwdCfg_Ntf},
    {"emMt_Cfg_Email", ev::Ev_MT_SetEmailCfg_Cmd, ev::Ev_MT_SetEmailCfg_Ntf},
    {"emMt_Cfg_Port", ev::Ev_MT_SetPortCfg_Cmd, ev::Ev_MT_SetPortCfg_Ntf},
    {"emMt_Cfg_Log", ev::Ev_MT_SetLogCfg_Cmd, ev::Ev_MT_SetLogCfg_Ntf},
    {"emMt_Cfg_LoginIMParam", ev::Ev_MT_SetLoginIMParamCfg_Cmd, ev::Ev_MT_SetLoginIMParamCfg_Ntf},
    {"emMt_Cfg_SysCtrlDefSrvInfo", ev::Ev_MT_SetSysCtrlDefSrvInfoCfg_Cmd, ev::Ev_MT_SetSysCtrlDefSrvInfoCfg_Ntf},
    {"emMt_Cfg_SysCtrlDefSrvNum", ev::Ev_MT_SetSysCtrlDefSrvNumCfg_Cmd, ev::Ev_MT_SetSysCtrlDefSrvNumCfg_Ntf},
    {"emMt_Cfg_AnswerMode", ev::Ev_MT_SetAnswerModeCfg_Cmd, ev::Ev_MT_SetAnswerModeCfg_Ntf},
    {"emMt_Cfg_CallBitrate", ev::Ev_MT_SetCallBitrateCfg_Cmd, ev::Ev_MT_SetCallBitrateCfg_Ntf},
    {"emMt_Cfg_AutoSendSharedContent", ev::Ev_MT_SetAutoSendSharedContentCfg_Cmd, ev::Ev_MT_SetAutoSendSharedContentCfg_Ntf},
    {"emMt_Cfg_LoginPlatformSrv", ev::Ev_MT_SetLoginPlatformSrvCfg_Cmd, ev::Ev_MT_SetLoginPlatformSrvCfg_Ntf},
    {"emMt_Cfg_H460", ev::Ev_MT_SetH460Cfg_Cmd, ev::Ev_MT_SetH460Cfg_Ntf},
    {"emMt_Cfg_H323Pxy", ev::Ev_MT_SetH323PxyCfg_Cmd, ev::Ev_MT_SetH323PxyCfg_Ntf},
    {"emMt_Cfg_SmoothSend", ev::Ev_MT_SetSmoothSendCfg_Cmd, ev::Ev_MT_SetSmoothSendCfg_Ntf},
    {"emMt_Cfg_UseTelnet", ev::Ev_MT_SetUseTelnetCfg_Cmd, ev::Ev_MT_SetUseTelnetCfg_Ntf},
    {"emMt_Cfg_UseHTTP", ev::Ev_MT_SetUseHTTPCfg_Cmd, ev::Ev_MT_SetUseHTTPCfg_Ntf},
    {"emMt_Cfg_UseFtp", ev::Ev_MT_SetUseFtpCfg_Cmd, ev::Ev_MT_SetUseFtpCfg_Ntf},
    {"emMt_Cfg_TelnetFtpUserInfo", ev::Ev_MT_SetTelnetFtpUserInfoCfg_Cmd, ev::Ev_MT_SetTelnetFtpUserInfoCfg_Ntf},
    {"emMt_Cfg_H264Svc", ev::Ev_MT_SetH264SvcCfg_Cmd, ev::Ev_MT_SetH264SvcCfg_Ntf},
    {"emMt_Cfg_InnerMcAssVidCfg", ev::Ev_MT_SetInnerMcAssVidCfgCfg_Cmd, ev::Ev_MT_SetInnerMcAssVidCfgCfg_Ntf},
    {"emMt_Cfg_ApsLoginParam", ev::Ev_MT_SetApsLoginParamCfg_Cmd, ev::Ev_MT_SetApsLoginParamCfg_Ntf},
    {"emMt_Cfg_SusLoginParam", ev::Ev_MT_SetSusLoginParamCfg_Cmd, ev::Ev_MT_SetSusLoginParamCfg_Ntf},
    {"emMt_Cfg_NmsClientHWInfo", ev::Ev_MT_SetNmsClientHWInfoCfg_Cmd, ev::Ev_MT_SetNmsClientHWInfoCfg_Ntf},
    {"emMt_Cfg_NewExceptionTime", ev::Ev_MT_SetNewExceptionTimeCfg_Cmd, ev::Ev_MT_SetNewExceptionTimeCfg_Ntf},
    {"emMt_Cfg_HasWizardConfiged", ev::Ev_MT_SetHasWizardConfigedCfg_Cmd, ev::Ev_MT_SetHasWizardConfigedCfg_Ntf},
    {"emMt_Cfg_CurVidCapDev", ev::Ev_MT_SetCurVidCapDevCfg_Cmd, ev::Ev_MT_SetCurVidCapDevCfg_Ntf},
    {"emMt_Cfg_ServerLoginPort", ev::Ev_MT_SetServerLoginPortCfg_Cmd, ev::Ev_MT_SetServerLoginPortCfg_Ntf},
    {"emMt_Cfg_ConfOccupy", ev::Ev_MT_SetConfOccupyCfg_Cmd, ev::Ev_MT_SetConfOccupyCfg_Ntf},
    {"emMt_Cfg_EnableHTTPS", ev::Ev_MT_SetEnableHTTPSCfg_Cmd, ev::Ev_MT_SetEnableHTTPSCfg_Ntf},
    {"emMt_Cfg_MtModel", ev::Ev_MT_SetMtModelCfg_Cmd, ev::Ev_MT_SetMtModelCfg_Ntf},
    {"emMt_Cfg_ShowInOutConf", ev::Ev_MT_SetShowInOutConfCfg_Cmd, ev::Ev_MT_SetShowInOutConfCfg_Ntf},
    {"emMt_Cfg_ShowMtTime", ev::Ev_MT_SetShowMtTimeCfg_Cmd, ev::Ev_MT_SetShowMtTimeCfg_Ntf},
    {"emMt_Cfg_LoginStrategy", ev::Ev_MT_SetLoginStrategyCfg_Cmd, ev::Ev_MT_SetLoginStrategyCfg_Ntf},
    {"emMt_Cfg_ShowHomeButton", ev::Ev_MT_SetShowHomeButtonCfg_Cmd, ev::Ev_MT_SetShowHomeButtonCfg_Ntf},
    {"emMt_Cfg_ShowAssVidInVmp", ev::Ev_MT_SetShowAssVidInVmpCfg_Cmd, ev::Ev_MT_SetShowAssVidInVmpCfg_Ntf},
    {"emMt_Cfg_OVRACtrlOsdFunc", ev::Ev_MT_SetOVRACtrlOsdFuncCfg_Cmd, ev::Ev_MT_SetOVRACtrlOsdFuncCfg_Ntf},
    {"emMt_Cfg_HttpsCertificateType", ev::Ev_MT_SetHttpsCertificateTypeCfg_Cmd, ev::Ev_MT_SetHttpsCertificateTypeCfg_Ntf},
    {"emMt_Cfg_VidEncQcMode", ev::Ev_MT_SetVidEncQcModeCfg_Cmd, ev::Ev_MT_SetVidEncQcModeCfg_Ntf},
    {"emMt_Cfg_AiInfo", ev::Ev_MT_SetAiInfoCfg_Cmd, ev::Ev_MT_SetAiInfoCfg_Ntf},
    {"emMt_Cfg_UserLoginPwdTimeout", ev::Ev_MT_SetUserLoginPwdTimeoutCfg_Cmd, ev::Ev_MT_SetUserLoginPwdTimeoutCfg_Ntf},
    {"emMt_Cfg_EnableSecure", ev::Ev_MT_SetEnableSecureCfg_Cmd, ev::Ev_MT_SetEnableSecureCfg_Ntf},
    {"emMt_Cfg_ShortCutKey", ev::Ev_MT_SetShortCutKeyCfg_Cmd, ev::Ev_MT_SetShortCutKeyCfg_Ntf},
    {"emMt_Cfg_AiCameraInfo", ev::Ev_MT_SetAiCameraInfoCfg_Cmd, ev::Ev_MT_SetAiCameraInfoCfg_Ntf},
    {"emMt_Cfg_TRtpSamePort", ev::Ev_MT_SetTRtpSamePortCfg_Cmd, ev::Ev_MT_SetTRtpSamePortCfg_Ntf},
    {"emMt_Cfg_AiWakeupOrSleepMt", ev::Ev_MT_SetAiWakeupOrSleepMtCfg_Cmd, ev::Ev_MT_SetAiWakeupOrSleepMtCfg_Ntf},
    {"emMt_Cfg_FunctionIconList", ev::Ev_MT_SetFunctionIconListCfg_Cmd, ev::Ev_MT_SetFunctionIconListCfg_Ntf},
    {"emMt_Cfg_AiFuncCfgList", ev::Ev_MT_SetAiFuncCfgListCfg_Cmd, ev::Ev_MT_SetAiFuncCfgListCfg_Ntf},
    {"emMt_Cfg_CommEnableList", ev::Ev_MT_SetCommEnableListCfg_Cmd, ev::Ev_MT_SetCommEnableListCfg_Ntf},
    {"emMt_Cfg_Epid", ev::Ev_MT_SetEpidCfg_Cmd, ev::Ev_MT_SetEpidCfg_Ntf},
    {"emMt_Cfg_RtcPublishCfg", ev::Ev_MT_SetRtcPublishCfgCfg_Cmd, ev::Ev_MT_SetRtcPublishCfgCfg_Ntf},
    {"emHD_Cfg_ShortMsg", ev::Ev_HD_SetShortMsgCfg_Cmd, ev::Ev_HD_SetShortMsgCfg_Ntf},
    {"emHD_Cfg_DispMode", ev::Ev_HD_SetDispModeCfg_Cmd, ev::Ev_HD_SetDispModeCfg_Ntf},
    {"emHD_Cfg_HDResOutput", ev::Ev_HD_SetHDResOutputCfg_Cmd, ev::Ev_HD_SetHDResOutputCfg_Ntf},
    {"emHD_Cfg_AutoPIP", ev::Ev_HD_SetAutoPIPCfg_Cmd, ev::Ev_HD_SetAutoPIPCfg_Ntf},
    {"emHD_Cfg_CallInRing", ev::Ev_HD_SetCallInRingCfg_Cmd, ev::Ev_HD_SetCallInRingCfg_Ntf},
    {"emHD_Cfg_CallOutRing", ev::Ev_HD_SetCallOutRingCfg_Cmd, ev::Ev_HD_SetCallOutRingCfg_Ntf},
    {"emHD_Cfg_KeyboardRing", ev::Ev_HD_SetKeyboardRingCfg_Cmd, ev::Ev_HD_SetKeyboardRingCfg_Ntf},
    {"emHD_Cfg_EnablePresetBanner", ev::Ev_HD_SetEnablePresetBannerCfg_Cmd, ev::Ev_HD_SetEnablePresetBannerCfg_Ntf},
    {"emHD_Cfg_MtcBannerInfo", ev::Ev_HD_SetMtcBannerInfoCfg_Cmd, ev::Ev_HD_SetMtcBannerInfoCfg_Ntf},
    {"emHD_Cfg_OsdBannerInfo", ev::Ev_HD_SetOsdBannerInfoCfg_Cmd, ev::Ev_HD_SetOsdBannerInfoCfg_Ntf},
    {"emHD_Cfg_LabelInfo", ev::Ev_HD_SetLabelInfoCfg_Cmd, ev::Ev_HD_SetLabelInfoCfg_Ntf},
    {"emHD_Cfg_AutoSleep", ev::Ev_HD_SetAutoSleepCfg_Cmd, ev::Ev_HD_SetAutoSleepCfg_Ntf},
    {"emHD_Cfg_SysTime", ev::Ev_HD_SetSysTimeCfg_Cmd, ev::Ev_HD_SetSysTimeCfg_Ntf},
    {"emHD_Cfg_MicGain", ev::Ev_HD_SetMicGainCfg_Cmd, ev::Ev_HD_SetMicGainCfg_Ntf},
    {"emHD_Cfg_AecDebug", ev::Ev_HD_SetAecDebugCfg_Cmd, ev::Ev_HD_SetAecDebugCfg_Ntf},
    {"emHD_Cfg_AudInPortList", ev::Ev_HD_SetAudInPortListCfg_Cmd, ev::Ev_HD_SetAudInPortListCfg_Ntf},
    {"emHD_Cfg_AudOutPortList", ev::Ev_HD_SetAudOutPortListCfg_Cmd, ev::Ev_HD_SetAudOutPortListCfg_Ntf},
    {"emHD_Cfg_Pri1stVidInPort", ev::Ev_HD_SetPri1stVidInPortCfg_Cmd, ev::Ev_HD_SetPri1stVidInPortCfg_Ntf},
    {"emHD_Cfg_Pri2ndVidInPort", ev::Ev_HD_SetPri2ndVidInPortCfg_Cmd, ev::Ev_HD_SetPri2ndVidInPortCfg_Ntf},
    {"emHD_Cfg_Pri3rdVidInPort", ev::Ev_HD_SetPri3rdVidInPortCfg_Cmd, ev::Ev_HD_SetPri3rdVidInPortCfg_Ntf},
    {"emHD_Cfg_AssVidInPort", ev::Ev_HD_SetAssVidInPortCfg_Cmd, ev::Ev_HD_SetAssVidInPortCfg_Ntf},
    {"emHD_Cfg_MultiVideo", ev::Ev_HD_SetMultiVideoCfg_Cmd, ev::Ev_HD_SetMultiVideoCfg_Ntf},
    {"emHD_Cfg_VideoMatrixScheme", ev::Ev_HD_SetVideoMatrixSchemeCfg_Cmd, ev::Ev_HD_SetVideoMatrixSchemeCfg_Ntf},
    {"emHD_Cfg_LastDisplay", ev::Ev_HD_SetLastDisplayCfg_Cmd, ev::Ev_HD_SetLastDisplayCfg_Ntf},
    {"emHD_Cfg_ImageNoiseLevel", ev::Ev_HD_SetImageNoiseLevelCfg_Cmd, ev::Ev_HD_SetImageNoiseLevelCfg_Ntf},
    {"emHD_Cfg_ImageEnhancement", ev::Ev_HD_SetImageEnhancementCfg_Cmd, ev::Ev_HD_SetImageEnhancementCfg_Ntf},
    {"emHD_Cfg_Pri1stDeformationTensile", ev::Ev_HD_SetPri1stDeformationTensileCfg_Cmd, ev::Ev_HD_SetPri1stDeformationTensileCfg_Ntf},
    {"emHD_Cfg_Pri2ndDeformationTensile", ev::Ev_HD_SetPri2ndDeformationTensileCfg_Cmd, ev::Ev_HD_SetPri2ndDeformationTensileCfg_Ntf},
    {"emHD_Cfg_AssDeformationTensile", ev::Ev_HD_SetAssDeformationTensileCfg_Cmd, ev::Ev_HD_SetAssDeformationTensileCfg_Ntf},
    {"emHD_Cfg_Pri1stGeometricScaling", ev::Ev_HD_SetPri1stGeometricScalingCfg_Cmd, ev::Ev_HD_SetPri1stGeometricScalingCfg_Ntf},
    {"emHD_Cfg_Pri2ndGeometricScaling", ev::Ev_HD_SetPri2ndGeometricScalingCfg_Cmd, ev::Ev_HD_SetPri2ndGeometricScalingCfg_Ntf},
    {"emHD_Cfg_Pri3rdGeometricScaling", ev::Ev_HD_SetPri3rdGeometricScalingCfg_Cmd, ev::Ev_HD_SetPri3rdGeometricScalingCfg_Ntf},
    {"emHD_Cfg_AssGeometricScaling", ev::Ev_HD_SetAssGeometricScalingCfg_Cmd, ev::Ev_HD_SetAssGeometricScalingCfg_Ntf},
    {"emHD_Cfg_EdgePixel", ev::Ev_HD_SetEdgePixelCfg_Cmd, ev::Ev_HD_SetEdgePixelCfg_Ntf},
    {"emHD_Cfg_CameraList", ev::Ev_HD_SetCameraListCfg_Cmd, ev::Ev_HD_SetCameraListCfg_Ntf},
    {"emHD_Cfg_CameraAiList", ev::Ev_HD_SetCameraAiListCfg_Cmd, ev::Ev_HD_SetCameraAiListCfg_Ntf},
    {"emHD_Cfg_SerialCtrl", ev::Ev_HD_SetSerialCtrlCfg_Cmd, ev::Ev_HD_SetSerialCtrlCfg_Ntf},
    {"emHD_Cfg_SerialList", ev::Ev_HD_SetSerialListCfg_Cmd, ev::Ev_HD_SetSerialListCfg_Ntf},
    {"emHD_Cfg_SerialMonitorList", ev::Ev_HD_SetSerialMonitorListCfg_Cmd, ev::Ev_HD_SetSerialMonitorListCfg_Ntf},
    {"emHD_Cfg_VGAImageAdjust", ev::Ev_HD_SetVGAImageAdjustCfg_Cmd, ev::Ev_HD_SetVGAImageAdjustCfg_Ntf},
    {"emHD_Cfg_VGAImageOutAdjust", ev::Ev_HD_SetVGAImageOutAdjustCfg_Cmd, ev::Ev_HD_SetVGAImageOutAdjustCfg_Ntf},
    {"emHD_Cfg_VideoSrcTag", ev::Ev_HD_SetVideoSrcTagCfg_Cmd, ev::Ev_HD_SetVideoSrcTagCfg_Ntf},
    {"emHD_Cfg_VideoOutTag", ev::Ev_HD_SetVideoOutTagCfg_Cmd, ev::Ev_HD_SetVideoOutTagCfg_Ntf},
    {"emHD_Cfg_SnapShotFtpCfg", ev::Ev_HD_SetSnapShotFtpCfgCfg_Cmd, ev::Ev_HD_SetSnapShotFtpCfgCfg_Ntf},
    {"emHD_Cfg_PresetNameInfo", ev::Ev_HD_SetPresetNameInfoCfg_Cmd, ev::Ev_HD_SetPresetNameInfoCfg_Ntf},
    {"emHD_Cfg_MainFstDisplayRatio", ev::Ev_HD_SetMainFstDisplayRatioCfg_Cmd, ev::Ev_HD_SetMainFstDisplayRatioCfg_Ntf},
    {"emHD_Cfg_MainSecDisplayRatio", ev::Ev_HD_SetMainSecDisplayRatioCfg_Cmd, ev::Ev_HD_SetMainSecDisplayRatioCfg_Ntf},
    {"emHD_Cfg_MainTrdDisplayRatio", ev::Ev_HD_SetMainTrdDisplayRatioCfg_Cmd, ev::Ev_HD_SetMainTrdDisplayRatioCfg_Ntf},
    {"emHD_Cfg_AssDisplayRatio", ev::Ev_HD_SetAssDisplayRatioCfg_Cmd, ev::Ev_HD_SetAssDisplayRatioCfg_Ntf},
    {"emHD_Cfg_VgaOutBright", ev::Ev_HD_SetVgaOutBrightCfg_Cmd, ev::Ev_HD_SetVgaOutBrightCfg_Ntf},
    {"emHD_Cfg_VgaOutContrast", ev::Ev_HD_SetVgaOutContrastCfg_Cmd, ev::Ev_HD_SetVgaOutContrastCfg_Ntf},
    {"emHD_Cfg_VgaOutSaturation", ev::Ev_HD_SetVgaOutSaturationCfg_Cmd, ev::Ev_HD_SetVgaOutSaturationCfg_Ntf},
    {"emHD_Cfg_EthWorkModeList", ev::Ev_HD_SetEthWorkModeListCfg_Cmd, ev::Ev_HD_SetEthWorkModeListCfg_Ntf},
    {"emHD_Cfg_EthnetCfg", ev::Ev_HD_SetEthnetCfgCfg_Cmd, ev::Ev_HD_SetEthnetCfgCfg_Ntf},
    {"emHD_Cfg_EthPPPoECfg", ev::Ev_HD_SetEthPPPoECfgCfg_Cmd, ev::Ev_HD_SetEthPPPoECfgCfg_Ntf},
    {"emHD_Cfg_WifiWorkMode", ev::Ev_HD_SetWifiWorkModeCfg_Cmd, ev::Ev_HD_SetWifiWorkModeCfg_Ntf},
    {"emHD_Cfg_WifiApCfg", ev::Ev_HD_SetWifiApCfgCfg_Cmd, ev::Ev_HD_SetWifiApCfgCfg_Ntf},
    {"emHD_Cfg_WifiClientCfg", ev::Ev_HD_SetWifiClientCfgCfg_Cmd, ev::Ev_HD_SetWifiClientCfgCfg_Ntf},
    {"emHD_Cfg_MobileDataWorkMode", ev::Ev_HD_SetMobileDataWorkModeCfg_Cmd, ev::Ev_HD_SetMobileDataWorkModeCfg_Ntf},
    {"emHD_Cfg_E1Cfg", ev::Ev_HD_SetE1CfgCfg_Cmd, ev::Ev_HD_SetE1CfgCfg_Ntf},
    {"emHD_Cfg_RouteCfgList", ev::Ev_HD_SetRouteCfgListCfg_Cmd, ev::Ev_HD_SetRouteCfgListCfg_Ntf},
    {"emHD_Cfg_VidInPortBright", ev::Ev_HD_SetVidInPortBrightCfg_Cmd, ev::Ev_HD_SetVidInPortBrightCfg_Ntf},
    {"emHD_Cfg_VidInPortContrast", ev::Ev_HD_SetVidInPortContrastCfg_Cmd, ev::Ev_HD_SetVidInPortContrastCfg_Ntf},
    {"emHD_Cfg_VidInPortSaturation", ev::Ev_HD_SetVidInPortSaturationCfg_Cmd, ev::Ev_HD_SetVidInPortSaturationCfg_Ntf},
    {"emHD_Cfg_ResizeMode", ev::Ev_HD_SetResizeModeCfg_Cmd, ev::Ev_HD_SetResizeModeCfg_Ntf},
    {"emHD_Cfg_FastCallList", ev::Ev_HD_SetFastCallListCfg_Cmd, ev::Ev_HD_SetFastCallListCfg_Ntf},
    {"emHD_Cfg_RfMatchStateList", ev::Ev_HD_SetRfMatchStateListCfg_Cmd, ev::Ev_HD_SetRfMatchStateListCfg_Ntf},
    {"emHD_Cfg_CurPresetIndex", ev::Ev_HD_SetCurPresetIndexCfg_Cmd, ev::Ev_HD_SetCurPresetIndexCfg_Ntf},
    {"emHD_Cfg_SdiList", ev::Ev_HD_SetSdiListCfg_Cmd, ev::Ev_HD_SetSdiListCfg_Ntf},
    {"emHD_Cfg_SDIOneInOneOutOrTwoIn", ev::Ev_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd, ev::Ev_HD_SetSDIOneInOneOutOrTwoInCfg_Ntf},
    {"emHD_Cfg_CameraNoise", ev::Ev_HD_SetCameraNoiseCfg_Cmd, ev::Ev_HD_SetCameraNoiseCfg_Ntf},
    {"emHD_Cfg_CameraSharpnessV2", ev::Ev_HD_SetCameraSharpnessV2Cfg_Cmd, ev::Ev_HD_SetCameraSharpnessV2Cfg_Ntf},
    {"emHD_Cfg_CameraVidStd", ev::Ev_HD_SetCameraVidStdCfg_Cmd, ev::Ev_HD_SetCameraVidStdCfg_Ntf},
    {"emHD_Cfg_CameraContrlExchange", ev::Ev_HD_SetCameraContrlExchangeCfg_Cmd, ev::Ev_HD_SetCameraContrlExchangeCfg_Ntf},
    {"emHD_Cfg_CameraImgMode", ev::Ev_HD_SetCameraImgModeCfg_Cmd, ev::Ev_HD_SetCameraImgModeCfg_Ntf},
    {"emHD_Cfg_CameraPersonFirst", ev::Ev_HD_SetCameraPersonFirstCfg_Cmd, ev::Ev_HD_SetCameraPersonFirstCfg_Ntf},
    {"emHD_CFG_CameraHeadStand", ev::Ev_HD_SetCameraHeadStandCfg_Cmd, ev::Ev_HD_SetCameraHeadStandCfg_Ntf},
    {"emHD_Cfg_LimitedIpCfg", ev::Ev_HD_SetLimitedIpCfgCfg_Cmd, ev::Ev_HD_SetLimitedIpCfgCfg_Ntf},
    {"emHD_Cfg_SubAudExpansion", ev::Ev_HD_SetSubAudExpansionCfg_Cmd, ev::Ev_HD_SetSubAudExpansionCfg_Ntf},
    {"emHD_Cfg_CameraSharpness", ev::Ev_HD_SetCameraSharpnessCfg_Cmd, ev::Ev_HD_SetCameraSharpnessCfg_Ntf},
    {"emHD_Cfg_CameraISO", ev::Ev_HD_SetCameraISOCfg_Cmd, ev::Ev_HD_SetCameraISOCfg_Ntf},
    {"emHD_Cfg_CameraExposureMode", ev::Ev_HD_SetCameraExposureModeCfg_Cmd, ev::Ev_HD_SetCameraExposureModeCfg_Ntf},
    {"emHD_Cfg_CameraAperture", ev::Ev_HD_SetCameraApertureCfg_Cmd, ev::Ev_HD_SetCameraApertureCfg_Ntf},
    {"emHD_Cfg_CameraShutter", ev::Ev_HD_SetCameraShutterCfg_Cmd, ev::Ev_HD_SetCameraShutterCfg_Ntf},
    {"emHD_Cfg_CameraAotoExposureGain", ev::Ev_HD_SetCameraAotoExposureGainCfg_Cmd, ev::Ev_HD_SetCameraAotoExposureGainCfg_Ntf},
    {"emHD_Cfg_CameraManualExposureGain", ev::Ev_HD_SetCameraManualExposureGainCfg_Cmd, ev::Ev_HD_SetCameraManualExposureGainCfg_Ntf},
    {"emHD_Cfg_CameraBright", ev::Ev_HD_SetCameraBrightCfg_Cmd, ev::Ev_HD_SetCameraBrightCfg_Ntf},
    {"emHD_Cfg_CameraWhiteBalance", ev::Ev_HD_SetCameraWhiteBalanceCfg_Cmd, ev::Ev_HD_SetCameraWhiteBalanceCfg_Ntf},
    {"emHD_Cfg_CameraHue", ev::Ev_HD_SetCameraHueCfg_Cmd, ev::Ev_HD_SetCameraHueCfg_Ntf},
    {"emHD_Cfg_CameraContrast", ev::Ev_HD_SetCameraContrastCfg_Cmd, ev::Ev_HD_SetCameraContrastCfg_Ntf},
    {"emHD_Cfg_CameraSaturation", ev::Ev_HD_SetCameraSaturationCfg_Cmd, ev::Ev_HD_SetCameraSaturationCfg_Ntf},
    {"emHD_Cfg_CameraBackLightSwitch", ev::Ev_HD_SetCameraBackLightSwitchCfg_Cmd, ev::Ev_HD_SetCameraBackLightSwitchCfg_Ntf},
    {"emHD_Cfg_CameraBackLightLevel", ev::Ev_HD_SetCameraBackLightLevelCfg_Cmd, ev::Ev_HD_SetCameraBackLightLevelCfg_Ntf},
    {"emHD_Cfg_Camera2dNoise", ev::Ev_HD_SetCamera2dNoiseCfg_Cmd, ev::Ev_HD_SetCamera2dNoiseCfg_Ntf},
    {"emHD_Cfg_Camera3dNoise", ev::Ev_HD_SetCamera3dNoiseCfg_Cmd, ev::Ev_HD_SetCamera3dNoiseCfg_Ntf},
    {"emHD_Cfg_CameraRedGain", ev::Ev_HD_SetCameraRedGainCfg_Cmd, ev::Ev_HD_SetCameraRedGainCfg_Ntf},
    {"emHD_Cfg_CameraBlueGain", ev::Ev_HD_SetCameraBlueGainCfg_Cmd, ev::Ev_HD_SetCameraBlueGainCfg_Ntf},
    {"emHD_Cfg_CameraImgGamma", ev::Ev_HD_SetCameraImgGammaCfg_Cmd, ev::Ev_HD_SetCameraImgGammaCfg_Ntf},
    {"emHD_Cfg_CameraImgDefog", ev::Ev_HD_SetCameraImgDefogCfg_Cmd, ev::Ev_HD_SetCameraImgDefogCfg_Ntf},
    {"emHD_Cfg_CameraImgDigDynSwitch", ev::Ev_HD_SetCameraImgDigDynSwitchCfg_Cmd, ev::Ev_HD_SetCameraImgDigDynSwitchCfg_Ntf},
    {"emHD_Cfg_CameraImgDigDynLevel", ev::Ev_HD_SetCameraImgDigDynLevelCfg_Cmd, ev::Ev_HD_SetCameraImgDigDynLevelCfg_Ntf},
    {"emHD_Cfg_CameraLastPosCfg", ev::Ev_HD_SetCameraLastPosCfgCfg_Cmd, ev::Ev_HD_SetCameraLastPosCfgCfg_Ntf},
    {"emHD_Cfg_CameraEnableDigZoom", ev::Ev_HD_SetCameraEnableDigZoomCfg_Cmd, ev::Ev_HD_SetCameraEnableDigZoomCfg_Ntf},
    {"emMt_Cfg_ShowLostPkt", ev::Ev_MT_SetShowLostPktCfg_Cmd, ev::Ev_MT_SetShowLostPktCfg_Ntf},
    {"emMt_Cfg_TAudioRemoveG719", ev::Ev_MT_SetTAudioRemoveG719Cfg_Cmd, ev::Ev_MT_SetTAudioRemoveG719Cfg_Ntf},
    {"emMt_Cfg_LoadAdaptiveVideo", ev::Ev_MT_SetLoadAdaptiveVideoCfg_Cmd, ev::Ev_MT_SetLoadAdaptiveVideoCfg_Ntf},
    {"emMt_Cfg_ImageSequenceNumberType", ev::Ev_HD_SetImageSequenceNumberTypeCfg_Cmd, ev::Ev_HD_SetImageSequenceNumberTypeCfg_Ntf},
    {"emMt_Cfg_TForceRtpExStrip", ev::Ev_MT_SetTForceRtpExStripCfg_Cmd, ev::Ev_MT_SetTForceRtpExStripCfg_Ntf},
    {"emMt_Cfg_TEnableDsp6678Detect", ev::Ev_MT_SetTEnableDsp6678DetectCfg_Cmd, ev::Ev_MT_SetTEnableDsp6678DetectCfg_Ntf},
    {"emMt_Cfg_TG711AudioDuration", ev::Ev_MT_SetTG711AudioDurationCfg_Cmd, ev::Ev_MT_SetTG711AudioDurationCfg_Ntf},
    {"emMt_Cfg_TAudioRemoveOPUS", ev::Ev_MT_SetTAudioRemoveOPUSCfg_Cmd, ev::Ev_MT_SetTAudioRemoveOPUSCfg_Ntf},
    {"emMt_Cfg_TRemoveMultAudFormats", ev::Ev_MT_SetTRemoveMultAudFormatsCfg_Cmd, ev::Ev_MT_SetTRemoveMultAudFormatsCfg_Ntf},
    {"emMt_Cfg_TEnableBfcpTwice", ev::Ev_MT_SetTEnableBfcpTwiceCfg_Cmd, ev::Ev_MT_SetTEnableBfcpTwiceCfg_Ntf},
    {"emMt_Cfg_TEnableAudioEncParam", ev::Ev_MT_SetTEnableAudioEncParamCfg_Cmd, ev::Ev_MT_SetTEnableAudioEncParamCfg_Ntf},
    {"emMt_Cfg_TSetRoundTripType", ev::Ev_MT_SetTSetRoundTripTypeCfg_Cmd, ev::Ev_MT_SetTSetRoundTripTypeCfg_Ntf},
    {"emMt_Cfg_QuorAacSampFreq32K", ev::Ev_MT_SetQuorAacSampFreq32KCfg_Cmd, ev::Ev_MT_SetQuorAacSampFreq32KCfg_Ntf},
    {"emMt_Cfg_VidDecDynamicPayload", ev::Ev_MT_SetVidDecDynamicPayloadCfg_Cmd, ev::Ev_MT_SetVidDecDynamicPayloadCfg_Ntf},
    {"emMt_Cfg_AudDecDynamicPayload", ev::Ev_MT_SetAudDecDynamicPayloadCfg_Cmd, ev::Ev_MT_SetAudDecDynamicPayloadCfg_Ntf},
    {"emMt_Cfg_TIgnoreBitrateZero", ev::Ev_MT_SetTIgnoreBitrateZeroCfg_Cmd, ev::Ev_MT_SetTIgnoreBitrateZeroCfg_Ntf},
    {"emMt_Cfg_T323AdditionalConfig", ev::Ev_MT_SetT323AdditionalConfigCfg_Cmd, ev::Ev_MT_SetT323AdditionalConfigCfg_Ntf},
    {"emMt_Cfg_RtcEnableTls", ev::Ev_MT_SetRtcEnableTlsCfg_Cmd, ev::Ev_MT_SetRtcEnableTlsCfg_Ntf},
    {"emMt_Cfg_RtcCurDev", ev::Ev_MT_SetRtcCurDevCfg_Cmd, ev::Ev_MT_SetRtcCurDevCfg_Ntf},
    {"emMt_Cfg_RtcCurWaveOutDev", ev::Ev_MT_SetRtcCurWaveOutDevCfg_Cmd, ev::Ev_MT_SetRtcCurWaveOutDevCfg_Ntf},
    {"emMt_Cfg_RtcCurWaveInDev", ev::Ev_MT_SetRtcCurWaveInDevCfg_Cmd, ev::Ev_MT_SetRtcCurWaveInDevCfg_Ntf},
    {"emMt_Cfg_RtcCallid", ev::Ev_MT_SetRtcCallidCfg_Cmd, ev::Ev_MT_SetRtcCallidCfg_Ntf},
    {"emMt_Cfg_TAudioRemoveLCLD", ev::Ev_MT_SetTAudioRemoveLCLDCfg_Cmd, ev::Ev_MT_SetTAudioRemoveLCLDCfg_Ntf},
    {"emMt_Cfg_AudioPrecedence", ev::Ev_MT_SetAudioPrecedenceCfg_Cmd, ev::Ev_MT_SetAudioPrecedenceCfg_Ntf},
    {"emMt_Cfg_TForceSet323Stack", ev::Ev_MT_SetTForceSet323StackCfg_Cmd, ev::Ev_MT_SetTForceSet323StackCfg_Ntf},
    {"emMt_Cfg_TEnableIpwType", ev::Ev_MT_SetTEnableIpwTypeCfg_Cmd, ev::Ev_MT_SetTEnableIpwTypeCfg_Ntf},
    {"emMt_Cfg_TEnableVidBitRateCtrl", ev::Ev_MT_SetTEnableVidBitRateCtrlCfg_Cmd, ev::Ev_MT_SetTEnableVidBitRateCtrlCfg_Ntf},
    {"emMt_Cfg_TVideoSliceCount", ev::Ev_MT_SetTVideoSliceCountCfg_Cmd, ev::Ev_MT_SetTVideoSliceCountCfg_Ntf},
    {"emMt_Cfg_SipKeepAliveItrvl", ev::Ev_MT_SetSipKeepAliveItrvlCfg_Cmd, ev::Ev_MT_SetSipKeepAliveItrvlCfg_Ntf},
    {"emMt_Cfg_TRegTimeout", ev::Ev_MT_SetTRegTimeoutCfg_Cmd, ev::Ev_MT_SetTRegTimeoutCfg_Ntf},
    {"emMt_Cfg_AutoRas", ev::Ev_MT_SetAutoRasCfg_Cmd, ev::Ev_MT_SetAutoRasCfg_Ntf},
    {"emMt_Cfg_SipCallPort", ev::Ev_MT_SetTSipCallPortCfg_Cmd, ev::Ev_MT_SetTSipCallPortCfg_Ntf},
    {"emMt_Cfg_IsUseIpc", ev::Ev_MT_SetIsUseIpcCfg_Cmd, ev::Ev_MT_SetIsUseIpcCfg_Ntf},
    {"emMt_Cfg_VidDecTypeMode", ev::Ev_MT_SetVidDecTypeModeCfg_Cmd, ev::Ev_MT_SetVidDecTypeModeCfg_Ntf},
    {"emMt_Cfg_SipConnection", ev::Ev_MT_SetSipConnectionCfg_Cmd, ev::Ev_MT_SetSipConnectionCfg_Ntf},
    {"emMt_Cfg_TEnableStrongAut", ev::Ev_MT_SetTEnableStrongAutCfg_Cmd, ev::Ev_MT_SetTEnableStrongAutCfg_Ntf},
    {"emMt_Cfg_UseTlsCert", ev::Ev_MT_SetUseTlsCertCfg_Cmd, ev::Ev_MT_SetUseTlsCertCfg_Ntf},
    {"emMt_Cfg_UseGMTlsCert", ev::Ev_MT_SetUseGMTlsCertCfg_Cmd, ev::Ev_MT_SetUseGMTlsCertCfg_Ntf},
    {"emMt_Cfg_QtSetting", ev::Ev_MT_SetQtSettingCfg_Cmd, ev::Ev_MT_SetQtSettingCfg_Ntf},
    {"emMt_Cfg_QtKeyUpdateMode", ev::Ev_MT_SetQtKeyUpdateModeCfg_Cmd, ev::Ev_MT_SetQtKeyUpdateModeCfg_Ntf},
    {"emMt_Cfg_TSetQtLoginUser", ev::Ev_MT_SetTSetQtLoginUserCfg_Cmd, ev::Ev_MT_SetTSetQtLoginUserCfg_Ntf},
    {"emMt_Cfg_TSetQtPeerUser", ev::Ev_MT_SetTSetQtPeerUserCfg_Cmd, ev::Ev_MT_SetTSetQtPeerUserCfg_Ntf},
    {"emMt_Cfg_TIgnoreMultiCap", ev::Ev_MT_SetTIgnoreMultiCapCfg_Cmd, ev::Ev_MT_SetTIgnoreMultiCapCfg_Ntf},
};
// Array size divided by row size gives the number of rows, so a row lost or added by accident
// stops the build, and a new key means raising 264 to 265. Only rows are counted: a key written
// twice passes and its second row is dropped by AddCfgChangeMsg, and a swapped command and
// notification pass too. The spelling of a key matters as well, as in emMt_cfg_CodecVideoSrc or
// emHD_CFG_CameraHeadStand: LoadCfg reads the database row under exactly this text, so a renamed
// key no longer finds its stored value.
static_assert(sizeof(kCfgKeyMsgRows) / sizeof(kCfgKeyMsgRows[0]) == 264);

}  // namespace

// Created on first use and never destroyed: the service instance, itself a
// static object, empties them in its destructor at process exit.
CfgKeyMsgMap& CfgKeyMsgTable() {
  // The initialiser runs once, on the first call, and the language makes a simultaneous first call
  // from another thread wait for it. Static objects are destroyed in the reverse order of their
  // construction, so a plain static map first touched after the instance was constructed would be
  // gone before the instance's destructor calls ClearCfgTables. A pointer has nothing to destroy,
  // and the map behind it stays usable until the process ends.
  static auto* table = new CfgKeyMsgMap();
  // Hands out the shared map itself: what a caller adds or clears is seen by later lookups. The
  // result has to be bound to a reference, because a plain auto variable would take a copy and
  // changes to it would be lost.
  return *table;
}

// The index by set command, derived from the key table. It stays empty until BuildCfgCmdTable
// runs, and that has to happen before StartIns, where the handler's Init binds the set commands it
// finds here.
CfgCmdMap& CfgCmdTable() {
  // Held by pointer for the same reason as the key table: ClearCfgTables empties this map too, and
  // the instance's destructor may call it while static objects are already being destroyed.
  static auto* table = new CfgCmdMap();
  return *table;
}

// A read-only view of the constant rows in the order they are written above, which a walk through
// the map need not follow. It covers the 264 built-in rows only, so a key added through
// AddCfgChangeMsg does not appear in it. The array has static storage: the span stays valid for
// the whole run and is still full after ClearCfgTables.
std::span<const TCfgKeyMsgRow> CfgKeyMsgRows() { return kCfgKeyMsgRows; }

// Registers one key with its two message names and tells whether it was taken. The first
// registration of a key wins: adding emMt_Cfg_MTU again with another command returns false, and
// FindCfgKeyMsg goes on giving ev::Ev_MT_SetMTUCfg_Cmd. The command index is not touched, so a key
// added after BuildCfgCmdTable can be found by its key but not by its set command until the index
// is built again.
bool AddCfgChangeMsg(const char* key, const char* setCmd, const char* ntf) {
  // The key becomes a std::string in the map, and building one from a null pointer is undefined,
  // so null is turned away before the map is touched. Empty text is not refused and would be
  // stored like other text.
  if (key == nullptr || setCmd == nullptr || ntf == nullptr) return false;
  // try_emplace inserts only when the key is absent, whereas an assignment through operator[]
  // would overwrite the names already there. The second part of its result is true for an
  // insertion and false for a duplicate. The caller cannot tell from false alone whether the key
  // was a duplicate or an argument was null.
  return CfgKeyMsgTable().try_emplace(key, TCfgKeyMsgNames{setCmd, ntf}).second;
}

// Has to run before LoadCfg, which walks the key table to find the keys to load: with an empty
// table no key would be read from the database or given its default. Running it again without a
// ClearCfgTables in between changes nothing, since the keys of the rows are then already present.
void BuildCfgKeyMsgTable() {
  // The result is deliberately not used to stop the loop: a duplicate key leaves the names stored
  // first in force and the remaining rows are still added. This also holds for a key registered
  // through AddCfgChangeMsg before the loop, whose names then win over those of its row.
  for (const TCfgKeyMsgRow& row : kCfgKeyMsgRows) AddCfgChangeMsg(row.key, row.setCmd, row.ntf);
}

// Turns the key table round, so that a set command leads to its key and notification. For
// emMt_Cfg_SipCallPort the entry stands under ev::Ev_MT_SetTSipCallPortCfg_Cmd and holds that
// command, ev::Ev_MT_SetTSipCallPortCfg_Ntf, a key count of 1 and the key itself. The index is a
// snapshot, so this belongs after the last AddCfgChangeMsg; run on an empty key table, it leaves
// an empty index.
void BuildCfgCmdTable() {
  // Bound by reference so that the steps below fill the shared index and not a local copy. If
  // nobody has asked for the index yet, this call creates it.
  CfgCmdMap& index = CfgCmdTable();
  // Needed for a rebuild: the try_emplace below does not replace entries of an earlier run, so
  // without this step changed or removed keys would keep their old ones. It also ends the life of
  // those entries, so a pointer obtained from FindCfgCmd earlier must not be used afterwards.
  index.clear();
  // Walks the map and not kCfgKeyMsgRows, so that keys registered apart from the rows get their
  // command as well. The names refer to the map's own elements, so the body must not add to or
  // remove from the key table while the walk is under way.
  for (const auto& [key, names] : CfgKeyMsgTable()) {
    // Declared inside the loop to get a fresh entry for each key: the one of the previous pass was
    // handed over with std::move, and its contents can no longer be relied on.
    CfgCmdEntry entry;
    entry.strSetCmd = names.strSetCmd;
    // Carried in the entry so that whoever holds it can post the notification without a second
    // lookup by key. The name comes from the table and is not formed from the text of the command,
    // so a row is free to pair any two names.
    entry.strNtf = names.strNtf;
    // An entry has an array of keys, and this count says how many of its places are in use. It
    // must agree with what is written to astrKey: only place 0 is filled here, so a count of 2
    // would send a reader to a place this function never set.
    entry.dwKeyCount = 1;
    // The same text that LoadCfg uses both for the database row and for the record in the data
    // store, so it must be passed on unchanged.
    entry.astrKey[0] = key;
    // The index key is taken from names and not from entry, because entry is given up in the same
    // call. When two keys share a set command, the one the walk meets first keeps the place and
    // the other is left out without a message. That other key stays in the key table and is still
    // loaded by LoadCfg, but its command does not lead to it, so a new row needs a set command of
    // its own.
    index.try_emplace(names.strSetCmd, std::move(entry));
  }
}

// Gives the message names of one key, or null for a key that is not registered, so the result has
// to be tested before use. The pointer leads into the table itself and ends when ClearCfgTables
// removes the entry; a caller that needs the names for longer has to copy them.
const TCfgKeyMsgNames* FindCfgKeyMsg(const std::string& key) {
  // The const reference keeps a lookup from changing the table. On the plain map, operator[] would
  // add an entry for an unknown key, which LoadCfg and BuildCfgCmdTable would then walk like a
  // registered one; on a const map it does not compile.
  const CfgKeyMsgMap& table = CfgKeyMsgTable();
  const auto it = table.find(key);
  // end() stands for a miss and has no element behind it, so it is tested before the names are
  // reached.
  return it == table.end() ? nullptr : &it->second;
}

// The lookup from the message side: the name of a set command leads to its entry, and a name
// outside the index gives null. Until BuildCfgCmdTable has run, that is the answer for every name.
// The pointer ends with the next BuildCfgCmdTable as well as with ClearCfgTables, since both clear
// the index.
const CfgCmdEntry* FindCfgCmd(const std::string& setCmd) {
  const CfgCmdMap& index = CfgCmdTable();
  // Only set commands are keys of this index. A notification name or a configuration key is not
  // searched for inside the entries; a configuration key is looked up with FindCfgKeyMsg instead.
  const auto it = index.find(setCmd);
  return it == index.end() ? nullptr : &it->second;
}

// Empties both tables but keeps the maps, so later lookups give null and the build functions can
// fill them again in the same order as at start. The instance's destructor calls this only while
// g_pcMtConfigServiceIns still points to the object being destroyed: an older instance that goes
// away after a newer one was constructed leaves the tables alone. Pointers given out earlier by
// either find function must not be used after this call.
void ClearCfgTables() {
  // The index goes together with the table it was derived from: left filled, it would still answer
  // for commands whose keys FindCfgKeyMsg no longer knows. If the index was not used before, the
  // call creates it empty and there is nothing to remove.
  CfgCmdTable().clear();
  // The constant rows are not affected, so BuildCfgKeyMsgTable can bring the built-in keys back.
  // Keys that came only through AddCfgChangeMsg are lost here and have to be registered again.
  CfgKeyMsgTable().clear();
}
