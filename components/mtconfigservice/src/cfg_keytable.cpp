// The change-message table of the persistent configuration keys, kept as
// data: one row per key in the order the rows are added. Most rows follow
// the naming rule (key emMt_Cfg_X -> Ev_MT_SetXCfg_Cmd/_Ntf, emHD_Cfg_X ->
// Ev_HD_SetXCfg_Cmd/_Ntf), but every row is written out, so that the rows
// that do not (emMt_Cfg_ImageSequenceNumberType, emMt_Cfg_SipCallPort) read
// like every other row.

#include "cfg_keytable.h"

namespace {

constexpr TCfgKeyMsgRow kCfgKeyMsgRows[] = {
    {"emMt_Cfg_IPQoS", "Ev_MT_SetIPQoSCfg_Cmd", "Ev_MT_SetIPQoSCfg_Ntf"},
    {"emMt_Cfg_MTU", "Ev_MT_SetMTUCfg_Cmd", "Ev_MT_SetMTUCfg_Ntf"},
    {"emMt_Cfg_NAT", "Ev_MT_SetNATCfg_Cmd", "Ev_MT_SetNATCfg_Ntf"},
    {"emMt_Cfg_APSList", "Ev_MT_SetAPSListCfg_Cmd", "Ev_MT_SetAPSListCfg_Ntf"},
    {"emMt_Cfg_BackUpAPSList", "Ev_MT_SetBackUpAPSListCfg_Cmd", "Ev_MT_SetBackUpAPSListCfg_Ntf"},
    {"emMt_Cfg_GK", "Ev_MT_SetGKCfg_Cmd", "Ev_MT_SetGKCfg_Ntf"},
    {"emMt_Cfg_SipSvrManu", "Ev_MT_SetSipSvrManuCfg_Cmd", "Ev_MT_SetSipSvrManuCfg_Ntf"},
    {"emMt_Cfg_SipSvr", "Ev_MT_SetSipSvrCfg_Cmd", "Ev_MT_SetSipSvrCfg_Ntf"},
    {"emMt_Cfg_RtcSvr", "Ev_MT_SetRtcSvrCfg_Cmd", "Ev_MT_SetRtcSvrCfg_Ntf"},
    {"emMt_Cfg_CSU", "Ev_MT_SetCSUCfg_Cmd", "Ev_MT_SetCSUCfg_Ntf"},
    {"emMt_Cfg_SUS", "Ev_MT_SetSUSCfg_Cmd", "Ev_MT_SetSUSCfg_Ntf"},
    {"emMt_Cfg_SusManu", "Ev_MT_SetSusManuCfg_Cmd", "Ev_MT_SetSusManuCfg_Ntf"},
    {"emMt_Cfg_NMS", "Ev_MT_SetNMSCfg_Cmd", "Ev_MT_SetNMSCfg_Ntf"},
    {"emMt_Cfg_NmsManu", "Ev_MT_SetNmsManuCfg_Cmd", "Ev_MT_SetNmsManuCfg_Ntf"},
    {"emMt_Cfg_NTS", "Ev_MT_SetNTSCfg_Cmd", "Ev_MT_SetNTSCfg_Ntf"},
    {"emMt_Cfg_NtsManu", "Ev_MT_SetNtsManuCfg_Cmd", "Ev_MT_SetNtsManuCfg_Ntf"},
    {"emMt_Cfg_NTP", "Ev_MT_SetNTPCfg_Cmd", "Ev_MT_SetNTPCfg_Ntf"},
    {"emMt_Cfg_NtpManu", "Ev_MT_SetNtpManuCfg_Cmd", "Ev_MT_SetNtpManuCfg_Ntf"},
    {"emMt_Cfg_VOD", "Ev_MT_SetVODCfg_Cmd", "Ev_MT_SetVODCfg_Ntf"},
    {"emMt_Cfg_VRS", "Ev_MT_SetVRSCfg_Cmd", "Ev_MT_SetVRSCfg_Ntf"},
    {"emMt_Cfg_DCS", "Ev_MT_SetDCSCfg_Cmd", "Ev_MT_SetDCSCfg_Ntf"},
    {"emMt_Cfg_StreamMedia", "Ev_MT_SetStreamMediaCfg_Cmd", "Ev_MT_SetStreamMediaCfg_Ntf"},
    {"emMt_Cfg_Socks5Pxy", "Ev_MT_SetSocks5PxyCfg_Cmd", "Ev_MT_SetSocks5PxyCfg_Ntf"},
    {"emMt_Cfg_SvrLoginTactics", "Ev_MT_SetSvrLoginTacticsCfg_Cmd", "Ev_MT_SetSvrLoginTacticsCfg_Ntf"},
    {"emMt_Cfg_H323", "Ev_MT_SetH323Cfg_Cmd", "Ev_MT_SetH323Cfg_Ntf"},
    {"emMt_Cfg_Sip", "Ev_MT_SetSipCfg_Cmd", "Ev_MT_SetSipCfg_Ntf"},
    {"emMt_Cfg_MC", "Ev_MT_SetMCCfg_Cmd", "Ev_MT_SetMCCfg_Ntf"},
    {"emMt_Cfg_AudVolIn", "Ev_MT_SetAudVolInCfg_Cmd", "Ev_MT_SetAudVolInCfg_Ntf"},
    {"emMt_Cfg_AudVolOut", "Ev_MT_SetAudVolOutCfg_Cmd", "Ev_MT_SetAudVolOutCfg_Ntf"},
    {"emMt_Cfg_AudVolOutSoft", "Ev_MT_SetAudVolOutSoftCfg_Cmd", "Ev_MT_SetAudVolOutSoftCfg_Ntf"},
    {"emMt_Cfg_Ans", "Ev_MT_SetAnsCfg_Cmd", "Ev_MT_SetAnsCfg_Ntf"},
    {"emMt_Cfg_Agc", "Ev_MT_SetAgcCfg_Cmd", "Ev_MT_SetAgcCfg_Ntf"},
    {"emMt_Cfg_Aec", "Ev_MT_SetAecCfg_Cmd", "Ev_MT_SetAecCfg_Ntf"},
    {"emMt_Cfg_LostPktResend", "Ev_MT_SetLostPktResendCfg_Cmd", "Ev_MT_SetLostPktResendCfg_Ntf"},
    {"emMt_Cfg_PriVidEncParam", "Ev_MT_SetPriVidEncParamCfg_Cmd", "Ev_MT_SetPriVidEncParamCfg_Ntf"},
    {"emMt_Cfg_AssVidEncParam", "Ev_MT_SetAssVidEncParamCfg_Cmd", "Ev_MT_SetAssVidEncParamCfg_Ntf"},
    {"emMt_Cfg_VideoDecParam", "Ev_MT_SetVideoDecParamCfg_Cmd", "Ev_MT_SetVideoDecParamCfg_Ntf"},
    {"emMt_Cfg_AudioPrior", "Ev_MT_SetAudioPriorCfg_Cmd", "Ev_MT_SetAudioPriorCfg_Ntf"},
    {"emMt_Cfg_PriVidPrior", "Ev_MT_SetPriVidPriorCfg_Cmd", "Ev_MT_SetPriVidPriorCfg_Ntf"},
    {"emMt_Cfg_PcAssVidPrior", "Ev_MT_SetPcAssVidPriorCfg_Cmd", "Ev_MT_SetPcAssVidPriorCfg_Ntf"},
    {"emMt_Cfg_VidAssVidPrior", "Ev_MT_SetVidAssVidPriorCfg_Cmd", "Ev_MT_SetVidAssVidPriorCfg_Ntf"},
    {"emMt_Cfg_PlayAniSoundInIdle", "Ev_MT_SetPlayAniSoundInIdleCfg_Cmd", "Ev_MT_SetPlayAniSoundInIdleCfg_Ntf"},
    {"emMt_cfg_CodecVideoSrc", "Ev_MT_SetCodecVideoSrcCfg_Cmd", "Ev_MT_SetCodecVideoSrcCfg_Ntf"},
    {"emMt_Cfg_ChrmanPollSchemes", "Ev_MT_SetChrmanPollSchemesCfg_Cmd", "Ev_MT_SetChrmanPollSchemesCfg_Ntf"},
    {"emMt_Cfg_ChrmanOperate", "Ev_MT_SetChrmanOperateCfg_Cmd", "Ev_MT_SetChrmanOperateCfg_Ntf"},
    {"emMt_Cfg_ShowConfState", "Ev_MT_SetShowConfStateCfg_Cmd", "Ev_MT_SetShowConfStateCfg_Ntf"},
    {"emMt_Cfg_ShowConfTime", "Ev_MT_SetShowConfTimeCfg_Cmd", "Ev_MT_SetShowConfTimeCfg_Ntf"},
    {"emMt_Cfg_ShowConfName", "Ev_MT_SetShowConfNameCfg_Cmd", "Ev_MT_SetShowConfNameCfg_Ntf"},
    {"emMt_Cfg_ShowSystimeTime", "Ev_MT_SetShowSystimeTimeCfg_Cmd", "Ev_MT_SetShowSystimeTimeCfg_Ntf"},
    {"emMt_Cfg_ShowShortMsgInConf", "Ev_MT_SetShowShortMsgInConfCfg_Cmd", "Ev_MT_SetShowShortMsgInConfCfg_Ntf"},
    {"emMt_Cfg_ShowAppTips", "Ev_MT_SetShowAppTipsCfg_Cmd", "Ev_MT_SetShowAppTipsCfg_Ntf"},
    {"emMt_Cfg_StaticPic", "Ev_MT_SetStaticPicCfg_Cmd", "Ev_MT_SetStaticPicCfg_Ntf"},
    {"emMt_Cfg_Telephone", "Ev_MT_SetTelephoneCfg_Cmd", "Ev_MT_SetTelephoneCfg_Ntf"},
    {"emMt_Cfg_AutoCall", "Ev_MT_SetAutoCallCfg_Cmd", "Ev_MT_SetAutoCallCfg_Ntf"},
    {"emMt_Cfg_FECC", "Ev_MT_SetFECCCfg_Cmd", "Ev_MT_SetFECCCfg_Ntf"},
    {"emMt_Cfg_AutoLogin", "Ev_MT_SetAutoLoginCfg_Cmd", "Ev_MT_SetAutoLoginCfg_Ntf"},
    {"emMt_Cfg_AsymmetricNet", "Ev_MT_SetAsymmetricNetCfg_Cmd", "Ev_MT_SetAsymmetricNetCfg_Ntf"},
    {"emMt_Cfg_UseCallFW", "Ev_MT_SetUseCallFWCfg_Cmd", "Ev_MT_SetUseCallFWCfg_Ntf"},
    {"emMt_Cfg_BandWidthTest", "Ev_MT_SetBandWidthTestCfg_Cmd", "Ev_MT_SetBandWidthTestCfg_Ntf"},
    {"emMt_Cfg_MCResendParam", "Ev_MT_SetMCResendParamCfg_Cmd", "Ev_MT_SetMCResendParamCfg_Ntf"},
    {"emMt_Cfg_DualStramSrcAdj", "Ev_MT_SetDualStramSrcAdjCfg_Cmd", "Ev_MT_SetDualStramSrcAdjCfg_Ntf"},
    {"emMt_Cfg_CallProtocol", "Ev_MT_SetCallProtocolCfg_Cmd", "Ev_MT_SetCallProtocolCfg_Ntf"},
    {"emMt_Cfg_EncryptType", "Ev_MT_SetEncryptTypeCfg_Cmd", "Ev_MT_SetEncryptTypeCfg_Ntf"},
    {"emMt_Cfg_KeepAliveItrvl", "Ev_MT_SetKeepAliveItrvlCfg_Cmd", "Ev_MT_SetKeepAliveItrvlCfg_Ntf"},
    {"emMt_Cfg_FEC", "Ev_MT_SetFECCfg_Cmd", "Ev_MT_SetFECCfg_Ntf"},
    {"emMt_Cfg_CallRateLv", "Ev_MT_SetCallRateLvCfg_Cmd", "Ev_MT_SetCallRateLvCfg_Ntf"},
    {"emMt_Cfg_VidBitRation", "Ev_MT_SetVidBitRationCfg_Cmd", "Ev_MT_SetVidBitRationCfg_Ntf"},
    {"emMt_Cfg_TerminalName", "Ev_MT_SetTerminalNameCfg_Cmd", "Ev_MT_SetTerminalNameCfg_Ntf"},
    {"emMt_Cfg_LoginPwd", "Ev_MT_SetLoginPwdCfg_Cmd", "Ev_MT_SetLoginPwdCfg_Ntf"},
    {"emMt_Cfg_Email", "Ev_MT_SetEmailCfg_Cmd", "Ev_MT_SetEmailCfg_Ntf"},
    {"emMt_Cfg_Port", "Ev_MT_SetPortCfg_Cmd", "Ev_MT_SetPortCfg_Ntf"},
    {"emMt_Cfg_Log", "Ev_MT_SetLogCfg_Cmd", "Ev_MT_SetLogCfg_Ntf"},
    {"emMt_Cfg_LoginIMParam", "Ev_MT_SetLoginIMParamCfg_Cmd", "Ev_MT_SetLoginIMParamCfg_Ntf"},
    {"emMt_Cfg_SysCtrlDefSrvInfo", "Ev_MT_SetSysCtrlDefSrvInfoCfg_Cmd", "Ev_MT_SetSysCtrlDefSrvInfoCfg_Ntf"},
    {"emMt_Cfg_SysCtrlDefSrvNum", "Ev_MT_SetSysCtrlDefSrvNumCfg_Cmd", "Ev_MT_SetSysCtrlDefSrvNumCfg_Ntf"},
    {"emMt_Cfg_AnswerMode", "Ev_MT_SetAnswerModeCfg_Cmd", "Ev_MT_SetAnswerModeCfg_Ntf"},
    {"emMt_Cfg_CallBitrate", "Ev_MT_SetCallBitrateCfg_Cmd", "Ev_MT_SetCallBitrateCfg_Ntf"},
    {"emMt_Cfg_AutoSendSharedContent", "Ev_MT_SetAutoSendSharedContentCfg_Cmd", "Ev_MT_SetAutoSendSharedContentCfg_Ntf"},
    {"emMt_Cfg_LoginPlatformSrv", "Ev_MT_SetLoginPlatformSrvCfg_Cmd", "Ev_MT_SetLoginPlatformSrvCfg_Ntf"},
    {"emMt_Cfg_H460", "Ev_MT_SetH460Cfg_Cmd", "Ev_MT_SetH460Cfg_Ntf"},
    {"emMt_Cfg_H323Pxy", "Ev_MT_SetH323PxyCfg_Cmd", "Ev_MT_SetH323PxyCfg_Ntf"},
    {"emMt_Cfg_SmoothSend", "Ev_MT_SetSmoothSendCfg_Cmd", "Ev_MT_SetSmoothSendCfg_Ntf"},
    {"emMt_Cfg_UseTelnet", "Ev_MT_SetUseTelnetCfg_Cmd", "Ev_MT_SetUseTelnetCfg_Ntf"},
    {"emMt_Cfg_UseHTTP", "Ev_MT_SetUseHTTPCfg_Cmd", "Ev_MT_SetUseHTTPCfg_Ntf"},
    {"emMt_Cfg_UseFtp", "Ev_MT_SetUseFtpCfg_Cmd", "Ev_MT_SetUseFtpCfg_Ntf"},
    {"emMt_Cfg_TelnetFtpUserInfo", "Ev_MT_SetTelnetFtpUserInfoCfg_Cmd", "Ev_MT_SetTelnetFtpUserInfoCfg_Ntf"},
    {"emMt_Cfg_H264Svc", "Ev_MT_SetH264SvcCfg_Cmd", "Ev_MT_SetH264SvcCfg_Ntf"},
    {"emMt_Cfg_InnerMcAssVidCfg", "Ev_MT_SetInnerMcAssVidCfgCfg_Cmd", "Ev_MT_SetInnerMcAssVidCfgCfg_Ntf"},
    {"emMt_Cfg_ApsLoginParam", "Ev_MT_SetApsLoginParamCfg_Cmd", "Ev_MT_SetApsLoginParamCfg_Ntf"},
    {"emMt_Cfg_SusLoginParam", "Ev_MT_SetSusLoginParamCfg_Cmd", "Ev_MT_SetSusLoginParamCfg_Ntf"},
    {"emMt_Cfg_NmsClientHWInfo", "Ev_MT_SetNmsClientHWInfoCfg_Cmd", "Ev_MT_SetNmsClientHWInfoCfg_Ntf"},
    {"emMt_Cfg_NewExceptionTime", "Ev_MT_SetNewExceptionTimeCfg_Cmd", "Ev_MT_SetNewExceptionTimeCfg_Ntf"},
    {"emMt_Cfg_HasWizardConfiged", "Ev_MT_SetHasWizardConfigedCfg_Cmd", "Ev_MT_SetHasWizardConfigedCfg_Ntf"},
    {"emMt_Cfg_CurVidCapDev", "Ev_MT_SetCurVidCapDevCfg_Cmd", "Ev_MT_SetCurVidCapDevCfg_Ntf"},
    {"emMt_Cfg_ServerLoginPort", "Ev_MT_SetServerLoginPortCfg_Cmd", "Ev_MT_SetServerLoginPortCfg_Ntf"},
    {"emMt_Cfg_ConfOccupy", "Ev_MT_SetConfOccupyCfg_Cmd", "Ev_MT_SetConfOccupyCfg_Ntf"},
    {"emMt_Cfg_EnableHTTPS", "Ev_MT_SetEnableHTTPSCfg_Cmd", "Ev_MT_SetEnableHTTPSCfg_Ntf"},
    {"emMt_Cfg_MtModel", "Ev_MT_SetMtModelCfg_Cmd", "Ev_MT_SetMtModelCfg_Ntf"},
    {"emMt_Cfg_ShowInOutConf", "Ev_MT_SetShowInOutConfCfg_Cmd", "Ev_MT_SetShowInOutConfCfg_Ntf"},
    {"emMt_Cfg_ShowMtTime", "Ev_MT_SetShowMtTimeCfg_Cmd", "Ev_MT_SetShowMtTimeCfg_Ntf"},
    {"emMt_Cfg_LoginStrategy", "Ev_MT_SetLoginStrategyCfg_Cmd", "Ev_MT_SetLoginStrategyCfg_Ntf"},
    {"emMt_Cfg_ShowHomeButton", "Ev_MT_SetShowHomeButtonCfg_Cmd", "Ev_MT_SetShowHomeButtonCfg_Ntf"},
    {"emMt_Cfg_ShowAssVidInVmp", "Ev_MT_SetShowAssVidInVmpCfg_Cmd", "Ev_MT_SetShowAssVidInVmpCfg_Ntf"},
    {"emMt_Cfg_VORNCtrlOsdFunc", "Ev_MT_SetVORNCtrlOsdFuncCfg_Cmd", "Ev_MT_SetVORNCtrlOsdFuncCfg_Ntf"},
    {"emMt_Cfg_HttpsCertificateType", "Ev_MT_SetHttpsCertificateTypeCfg_Cmd", "Ev_MT_SetHttpsCertificateTypeCfg_Ntf"},
    {"emMt_Cfg_VidEncQcMode", "Ev_MT_SetVidEncQcModeCfg_Cmd", "Ev_MT_SetVidEncQcModeCfg_Ntf"},
    {"emMt_Cfg_AiInfo", "Ev_MT_SetAiInfoCfg_Cmd", "Ev_MT_SetAiInfoCfg_Ntf"},
    {"emMt_Cfg_UserLoginPwdTimeout", "Ev_MT_SetUserLoginPwdTimeoutCfg_Cmd", "Ev_MT_SetUserLoginPwdTimeoutCfg_Ntf"},
    {"emMt_Cfg_EnableSecure", "Ev_MT_SetEnableSecureCfg_Cmd", "Ev_MT_SetEnableSecureCfg_Ntf"},
    {"emMt_Cfg_ShortCutKey", "Ev_MT_SetShortCutKeyCfg_Cmd", "Ev_MT_SetShortCutKeyCfg_Ntf"},
    {"emMt_Cfg_AiCameraInfo", "Ev_MT_SetAiCameraInfoCfg_Cmd", "Ev_MT_SetAiCameraInfoCfg_Ntf"},
    {"emMt_Cfg_TRtpSamePort", "Ev_MT_SetTRtpSamePortCfg_Cmd", "Ev_MT_SetTRtpSamePortCfg_Ntf"},
    {"emMt_Cfg_AiWakeupOrSleepMt", "Ev_MT_SetAiWakeupOrSleepMtCfg_Cmd", "Ev_MT_SetAiWakeupOrSleepMtCfg_Ntf"},
    {"emMt_Cfg_FunctionIconList", "Ev_MT_SetFunctionIconListCfg_Cmd", "Ev_MT_SetFunctionIconListCfg_Ntf"},
    {"emMt_Cfg_AiFuncCfgList", "Ev_MT_SetAiFuncCfgListCfg_Cmd", "Ev_MT_SetAiFuncCfgListCfg_Ntf"},
    {"emMt_Cfg_CommEnableList", "Ev_MT_SetCommEnableListCfg_Cmd", "Ev_MT_SetCommEnableListCfg_Ntf"},
    {"emMt_Cfg_Epid", "Ev_MT_SetEpidCfg_Cmd", "Ev_MT_SetEpidCfg_Ntf"},
    {"emMt_Cfg_RtcPublishCfg", "Ev_MT_SetRtcPublishCfgCfg_Cmd", "Ev_MT_SetRtcPublishCfgCfg_Ntf"},
    {"emHD_Cfg_ShortMsg", "Ev_HD_SetShortMsgCfg_Cmd", "Ev_HD_SetShortMsgCfg_Ntf"},
    {"emHD_Cfg_DispMode", "Ev_HD_SetDispModeCfg_Cmd", "Ev_HD_SetDispModeCfg_Ntf"},
    {"emHD_Cfg_HDResOutput", "Ev_HD_SetHDResOutputCfg_Cmd", "Ev_HD_SetHDResOutputCfg_Ntf"},
    {"emHD_Cfg_AutoPIP", "Ev_HD_SetAutoPIPCfg_Cmd", "Ev_HD_SetAutoPIPCfg_Ntf"},
    {"emHD_Cfg_CallInRing", "Ev_HD_SetCallInRingCfg_Cmd", "Ev_HD_SetCallInRingCfg_Ntf"},
    {"emHD_Cfg_CallOutRing", "Ev_HD_SetCallOutRingCfg_Cmd", "Ev_HD_SetCallOutRingCfg_Ntf"},
    {"emHD_Cfg_KeyboardRing", "Ev_HD_SetKeyboardRingCfg_Cmd", "Ev_HD_SetKeyboardRingCfg_Ntf"},
    {"emHD_Cfg_EnablePresetBanner", "Ev_HD_SetEnablePresetBannerCfg_Cmd", "Ev_HD_SetEnablePresetBannerCfg_Ntf"},
    {"emHD_Cfg_MtcBannerInfo", "Ev_HD_SetMtcBannerInfoCfg_Cmd", "Ev_HD_SetMtcBannerInfoCfg_Ntf"},
    {"emHD_Cfg_OsdBannerInfo", "Ev_HD_SetOsdBannerInfoCfg_Cmd", "Ev_HD_SetOsdBannerInfoCfg_Ntf"},
    {"emHD_Cfg_LabelInfo", "Ev_HD_SetLabelInfoCfg_Cmd", "Ev_HD_SetLabelInfoCfg_Ntf"},
    {"emHD_Cfg_AutoSleep", "Ev_HD_SetAutoSleepCfg_Cmd", "Ev_HD_SetAutoSleepCfg_Ntf"},
    {"emHD_Cfg_SysTime", "Ev_HD_SetSysTimeCfg_Cmd", "Ev_HD_SetSysTimeCfg_Ntf"},
    {"emHD_Cfg_MicGain", "Ev_HD_SetMicGainCfg_Cmd", "Ev_HD_SetMicGainCfg_Ntf"},
    {"emHD_Cfg_AecDebug", "Ev_HD_SetAecDebugCfg_Cmd", "Ev_HD_SetAecDebugCfg_Ntf"},
    {"emHD_Cfg_AudInPortList", "Ev_HD_SetAudInPortListCfg_Cmd", "Ev_HD_SetAudInPortListCfg_Ntf"},
    {"emHD_Cfg_AudOutPortList", "Ev_HD_SetAudOutPortListCfg_Cmd", "Ev_HD_SetAudOutPortListCfg_Ntf"},
    {"emHD_Cfg_Pri1stVidInPort", "Ev_HD_SetPri1stVidInPortCfg_Cmd", "Ev_HD_SetPri1stVidInPortCfg_Ntf"},
    {"emHD_Cfg_Pri2ndVidInPort", "Ev_HD_SetPri2ndVidInPortCfg_Cmd", "Ev_HD_SetPri2ndVidInPortCfg_Ntf"},
    {"emHD_Cfg_Pri3rdVidInPort", "Ev_HD_SetPri3rdVidInPortCfg_Cmd", "Ev_HD_SetPri3rdVidInPortCfg_Ntf"},
    {"emHD_Cfg_AssVidInPort", "Ev_HD_SetAssVidInPortCfg_Cmd", "Ev_HD_SetAssVidInPortCfg_Ntf"},
    {"emHD_Cfg_MultiVideo", "Ev_HD_SetMultiVideoCfg_Cmd", "Ev_HD_SetMultiVideoCfg_Ntf"},
    {"emHD_Cfg_VideoMatrixScheme", "Ev_HD_SetVideoMatrixSchemeCfg_Cmd", "Ev_HD_SetVideoMatrixSchemeCfg_Ntf"},
    {"emHD_Cfg_LastDisplay", "Ev_HD_SetLastDisplayCfg_Cmd", "Ev_HD_SetLastDisplayCfg_Ntf"},
    {"emHD_Cfg_ImageNoiseLevel", "Ev_HD_SetImageNoiseLevelCfg_Cmd", "Ev_HD_SetImageNoiseLevelCfg_Ntf"},
    {"emHD_Cfg_ImageEnhancement", "Ev_HD_SetImageEnhancementCfg_Cmd", "Ev_HD_SetImageEnhancementCfg_Ntf"},
    {"emHD_Cfg_Pri1stDeformationTensile", "Ev_HD_SetPri1stDeformationTensileCfg_Cmd", "Ev_HD_SetPri1stDeformationTensileCfg_Ntf"},
    {"emHD_Cfg_Pri2ndDeformationTensile", "Ev_HD_SetPri2ndDeformationTensileCfg_Cmd", "Ev_HD_SetPri2ndDeformationTensileCfg_Ntf"},
    {"emHD_Cfg_AssDeformationTensile", "Ev_HD_SetAssDeformationTensileCfg_Cmd", "Ev_HD_SetAssDeformationTensileCfg_Ntf"},
    {"emHD_Cfg_Pri1stGeometricScaling", "Ev_HD_SetPri1stGeometricScalingCfg_Cmd", "Ev_HD_SetPri1stGeometricScalingCfg_Ntf"},
    {"emHD_Cfg_Pri2ndGeometricScaling", "Ev_HD_SetPri2ndGeometricScalingCfg_Cmd", "Ev_HD_SetPri2ndGeometricScalingCfg_Ntf"},
    {"emHD_Cfg_Pri3rdGeometricScaling", "Ev_HD_SetPri3rdGeometricScalingCfg_Cmd", "Ev_HD_SetPri3rdGeometricScalingCfg_Ntf"},
    {"emHD_Cfg_AssGeometricScaling", "Ev_HD_SetAssGeometricScalingCfg_Cmd", "Ev_HD_SetAssGeometricScalingCfg_Ntf"},
    {"emHD_Cfg_EdgePixel", "Ev_HD_SetEdgePixelCfg_Cmd", "Ev_HD_SetEdgePixelCfg_Ntf"},
    {"emHD_Cfg_CameraList", "Ev_HD_SetCameraListCfg_Cmd", "Ev_HD_SetCameraListCfg_Ntf"},
    {"emHD_Cfg_CameraAiList", "Ev_HD_SetCameraAiListCfg_Cmd", "Ev_HD_SetCameraAiListCfg_Ntf"},
    {"emHD_Cfg_SerialCtrl", "Ev_HD_SetSerialCtrlCfg_Cmd", "Ev_HD_SetSerialCtrlCfg_Ntf"},
    {"emHD_Cfg_SerialList", "Ev_HD_SetSerialListCfg_Cmd", "Ev_HD_SetSerialListCfg_Ntf"},
    {"emHD_Cfg_SerialMonitorList", "Ev_HD_SetSerialMonitorListCfg_Cmd", "Ev_HD_SetSerialMonitorListCfg_Ntf"},
    {"emHD_Cfg_VGAImageAdjust", "Ev_HD_SetVGAImageAdjustCfg_Cmd", "Ev_HD_SetVGAImageAdjustCfg_Ntf"},
    {"emHD_Cfg_VGAImageOutAdjust", "Ev_HD_SetVGAImageOutAdjustCfg_Cmd", "Ev_HD_SetVGAImageOutAdjustCfg_Ntf"},
    {"emHD_Cfg_VideoSrcTag", "Ev_HD_SetVideoSrcTagCfg_Cmd", "Ev_HD_SetVideoSrcTagCfg_Ntf"},
    {"emHD_Cfg_VideoOutTag", "Ev_HD_SetVideoOutTagCfg_Cmd", "Ev_HD_SetVideoOutTagCfg_Ntf"},
    {"emHD_Cfg_SnapShotFtpCfg", "Ev_HD_SetSnapShotFtpCfgCfg_Cmd", "Ev_HD_SetSnapShotFtpCfgCfg_Ntf"},
    {"emHD_Cfg_PresetNameInfo", "Ev_HD_SetPresetNameInfoCfg_Cmd", "Ev_HD_SetPresetNameInfoCfg_Ntf"},
    {"emHD_Cfg_MainFstDisplayRatio", "Ev_HD_SetMainFstDisplayRatioCfg_Cmd", "Ev_HD_SetMainFstDisplayRatioCfg_Ntf"},
    {"emHD_Cfg_MainSecDisplayRatio", "Ev_HD_SetMainSecDisplayRatioCfg_Cmd", "Ev_HD_SetMainSecDisplayRatioCfg_Ntf"},
    {"emHD_Cfg_MainTrdDisplayRatio", "Ev_HD_SetMainTrdDisplayRatioCfg_Cmd", "Ev_HD_SetMainTrdDisplayRatioCfg_Ntf"},
    {"emHD_Cfg_AssDisplayRatio", "Ev_HD_SetAssDisplayRatioCfg_Cmd", "Ev_HD_SetAssDisplayRatioCfg_Ntf"},
    {"emHD_Cfg_VgaOutBright", "Ev_HD_SetVgaOutBrightCfg_Cmd", "Ev_HD_SetVgaOutBrightCfg_Ntf"},
    {"emHD_Cfg_VgaOutContrast", "Ev_HD_SetVgaOutContrastCfg_Cmd", "Ev_HD_SetVgaOutContrastCfg_Ntf"},
    {"emHD_Cfg_VgaOutSaturation", "Ev_HD_SetVgaOutSaturationCfg_Cmd", "Ev_HD_SetVgaOutSaturationCfg_Ntf"},
    {"emHD_Cfg_EthWorkModeList", "Ev_HD_SetEthWorkModeListCfg_Cmd", "Ev_HD_SetEthWorkModeListCfg_Ntf"},
    {"emHD_Cfg_EthnetCfg", "Ev_HD_SetEthnetCfgCfg_Cmd", "Ev_HD_SetEthnetCfgCfg_Ntf"},
    {"emHD_Cfg_EthPPPoECfg", "Ev_HD_SetEthPPPoECfgCfg_Cmd", "Ev_HD_SetEthPPPoECfgCfg_Ntf"},
    {"emHD_Cfg_WifiWorkMode", "Ev_HD_SetWifiWorkModeCfg_Cmd", "Ev_HD_SetWifiWorkModeCfg_Ntf"},
    {"emHD_Cfg_WifiApCfg", "Ev_HD_SetWifiApCfgCfg_Cmd", "Ev_HD_SetWifiApCfgCfg_Ntf"},
    {"emHD_Cfg_WifiClientCfg", "Ev_HD_SetWifiClientCfgCfg_Cmd", "Ev_HD_SetWifiClientCfgCfg_Ntf"},
    {"emHD_Cfg_MobileDataWorkMode", "Ev_HD_SetMobileDataWorkModeCfg_Cmd", "Ev_HD_SetMobileDataWorkModeCfg_Ntf"},
    {"emHD_Cfg_E1Cfg", "Ev_HD_SetE1CfgCfg_Cmd", "Ev_HD_SetE1CfgCfg_Ntf"},
    {"emHD_Cfg_RouteCfgList", "Ev_HD_SetRouteCfgListCfg_Cmd", "Ev_HD_SetRouteCfgListCfg_Ntf"},
    {"emHD_Cfg_VidInPortBright", "Ev_HD_SetVidInPortBrightCfg_Cmd", "Ev_HD_SetVidInPortBrightCfg_Ntf"},
    {"emHD_Cfg_VidInPortContrast", "Ev_HD_SetVidInPortContrastCfg_Cmd", "Ev_HD_SetVidInPortContrastCfg_Ntf"},
    {"emHD_Cfg_VidInPortSaturation", "Ev_HD_SetVidInPortSaturationCfg_Cmd", "Ev_HD_SetVidInPortSaturationCfg_Ntf"},
    {"emHD_Cfg_ResizeMode", "Ev_HD_SetResizeModeCfg_Cmd", "Ev_HD_SetResizeModeCfg_Ntf"},
    {"emHD_Cfg_FastCallList", "Ev_HD_SetFastCallListCfg_Cmd", "Ev_HD_SetFastCallListCfg_Ntf"},
    {"emHD_Cfg_RfMatchStateList", "Ev_HD_SetRfMatchStateListCfg_Cmd", "Ev_HD_SetRfMatchStateListCfg_Ntf"},
    {"emHD_Cfg_CurPresetIndex", "Ev_HD_SetCurPresetIndexCfg_Cmd", "Ev_HD_SetCurPresetIndexCfg_Ntf"},
    {"emHD_Cfg_SdiList", "Ev_HD_SetSdiListCfg_Cmd", "Ev_HD_SetSdiListCfg_Ntf"},
    {"emHD_Cfg_SDIOneInOneOutOrTwoIn", "Ev_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd", "Ev_HD_SetSDIOneInOneOutOrTwoInCfg_Ntf"},
    {"emHD_Cfg_CameraNoise", "Ev_HD_SetCameraNoiseCfg_Cmd", "Ev_HD_SetCameraNoiseCfg_Ntf"},
    {"emHD_Cfg_CameraSharpnessV2", "Ev_HD_SetCameraSharpnessV2Cfg_Cmd", "Ev_HD_SetCameraSharpnessV2Cfg_Ntf"},
    {"emHD_Cfg_CameraVidStd", "Ev_HD_SetCameraVidStdCfg_Cmd", "Ev_HD_SetCameraVidStdCfg_Ntf"},
    {"emHD_Cfg_CameraContrlExchange", "Ev_HD_SetCameraContrlExchangeCfg_Cmd", "Ev_HD_SetCameraContrlExchangeCfg_Ntf"},
    {"emHD_Cfg_CameraImgMode", "Ev_HD_SetCameraImgModeCfg_Cmd", "Ev_HD_SetCameraImgModeCfg_Ntf"},
    {"emHD_Cfg_CameraPersonFirst", "Ev_HD_SetCameraPersonFirstCfg_Cmd", "Ev_HD_SetCameraPersonFirstCfg_Ntf"},
    {"emHD_CFG_CameraHeadStand", "Ev_HD_SetCameraHeadStandCfg_Cmd", "Ev_HD_SetCameraHeadStandCfg_Ntf"},
    {"emHD_Cfg_LimitedIpCfg", "Ev_HD_SetLimitedIpCfgCfg_Cmd", "Ev_HD_SetLimitedIpCfgCfg_Ntf"},
    {"emHD_Cfg_SubAudExpansion", "Ev_HD_SetSubAudExpansionCfg_Cmd", "Ev_HD_SetSubAudExpansionCfg_Ntf"},
    {"emHD_Cfg_CameraSharpness", "Ev_HD_SetCameraSharpnessCfg_Cmd", "Ev_HD_SetCameraSharpnessCfg_Ntf"},
    {"emHD_Cfg_CameraISO", "Ev_HD_SetCameraISOCfg_Cmd", "Ev_HD_SetCameraISOCfg_Ntf"},
    {"emHD_Cfg_CameraExposureMode", "Ev_HD_SetCameraExposureModeCfg_Cmd", "Ev_HD_SetCameraExposureModeCfg_Ntf"},
    {"emHD_Cfg_CameraAperture", "Ev_HD_SetCameraApertureCfg_Cmd", "Ev_HD_SetCameraApertureCfg_Ntf"},
    {"emHD_Cfg_CameraShutter", "Ev_HD_SetCameraShutterCfg_Cmd", "Ev_HD_SetCameraShutterCfg_Ntf"},
    {"emHD_Cfg_CameraAotoExposureGain", "Ev_HD_SetCameraAotoExposureGainCfg_Cmd", "Ev_HD_SetCameraAotoExposureGainCfg_Ntf"},
    {"emHD_Cfg_CameraManualExposureGain", "Ev_HD_SetCameraManualExposureGainCfg_Cmd", "Ev_HD_SetCameraManualExposureGainCfg_Ntf"},
    {"emHD_Cfg_CameraBright", "Ev_HD_SetCameraBrightCfg_Cmd", "Ev_HD_SetCameraBrightCfg_Ntf"},
    {"emHD_Cfg_CameraWhiteBalance", "Ev_HD_SetCameraWhiteBalanceCfg_Cmd", "Ev_HD_SetCameraWhiteBalanceCfg_Ntf"},
    {"emHD_Cfg_CameraHue", "Ev_HD_SetCameraHueCfg_Cmd", "Ev_HD_SetCameraHueCfg_Ntf"},
    {"emHD_Cfg_CameraContrast", "Ev_HD_SetCameraContrastCfg_Cmd", "Ev_HD_SetCameraContrastCfg_Ntf"},
    {"emHD_Cfg_CameraSaturation", "Ev_HD_SetCameraSaturationCfg_Cmd", "Ev_HD_SetCameraSaturationCfg_Ntf"},
    {"emHD_Cfg_CameraBackLightSwitch", "Ev_HD_SetCameraBackLightSwitchCfg_Cmd", "Ev_HD_SetCameraBackLightSwitchCfg_Ntf"},
    {"emHD_Cfg_CameraBackLightLevel", "Ev_HD_SetCameraBackLightLevelCfg_Cmd", "Ev_HD_SetCameraBackLightLevelCfg_Ntf"},
    {"emHD_Cfg_Camera2dNoise", "Ev_HD_SetCamera2dNoiseCfg_Cmd", "Ev_HD_SetCamera2dNoiseCfg_Ntf"},
    {"emHD_Cfg_Camera3dNoise", "Ev_HD_SetCamera3dNoiseCfg_Cmd", "Ev_HD_SetCamera3dNoiseCfg_Ntf"},
    {"emHD_Cfg_CameraRedGain", "Ev_HD_SetCameraRedGainCfg_Cmd", "Ev_HD_SetCameraRedGainCfg_Ntf"},
    {"emHD_Cfg_CameraBlueGain", "Ev_HD_SetCameraBlueGainCfg_Cmd", "Ev_HD_SetCameraBlueGainCfg_Ntf"},
    {"emHD_Cfg_CameraImgGamma", "Ev_HD_SetCameraImgGammaCfg_Cmd", "Ev_HD_SetCameraImgGammaCfg_Ntf"},
    {"emHD_Cfg_CameraImgDefog", "Ev_HD_SetCameraImgDefogCfg_Cmd", "Ev_HD_SetCameraImgDefogCfg_Ntf"},
    {"emHD_Cfg_CameraImgDigDynSwitch", "Ev_HD_SetCameraImgDigDynSwitchCfg_Cmd", "Ev_HD_SetCameraImgDigDynSwitchCfg_Ntf"},
    {"emHD_Cfg_CameraImgDigDynLevel", "Ev_HD_SetCameraImgDigDynLevelCfg_Cmd", "Ev_HD_SetCameraImgDigDynLevelCfg_Ntf"},
    {"emHD_Cfg_CameraLastPosCfg", "Ev_HD_SetCameraLastPosCfgCfg_Cmd", "Ev_HD_SetCameraLastPosCfgCfg_Ntf"},
    {"emHD_Cfg_CameraEnableDigZoom", "Ev_HD_SetCameraEnableDigZoomCfg_Cmd", "Ev_HD_SetCameraEnableDigZoomCfg_Ntf"},
    {"emMt_Cfg_ShowLostPkt", "Ev_MT_SetShowLostPktCfg_Cmd", "Ev_MT_SetShowLostPktCfg_Ntf"},
    {"emMt_Cfg_TAudioRemoveG719", "Ev_MT_SetTAudioRemoveG719Cfg_Cmd", "Ev_MT_SetTAudioRemoveG719Cfg_Ntf"},
    {"emMt_Cfg_LoadAdaptiveVideo", "Ev_MT_SetLoadAdaptiveVideoCfg_Cmd", "Ev_MT_SetLoadAdaptiveVideoCfg_Ntf"},
    {"emMt_Cfg_ImageSequenceNumberType", "Ev_HD_SetImageSequenceNumberTypeCfg_Cmd", "Ev_HD_SetImageSequenceNumberTypeCfg_Ntf"},
    {"emMt_Cfg_TForceRtpExStrip", "Ev_MT_SetTForceRtpExStripCfg_Cmd", "Ev_MT_SetTForceRtpExStripCfg_Ntf"},
    {"emMt_Cfg_TEnableDsp6678Detect", "Ev_MT_SetTEnableDsp6678DetectCfg_Cmd", "Ev_MT_SetTEnableDsp6678DetectCfg_Ntf"},
    {"emMt_Cfg_TG711AudioDuration", "Ev_MT_SetTG711AudioDurationCfg_Cmd", "Ev_MT_SetTG711AudioDurationCfg_Ntf"},
    {"emMt_Cfg_TAudioRemoveOPUS", "Ev_MT_SetTAudioRemoveOPUSCfg_Cmd", "Ev_MT_SetTAudioRemoveOPUSCfg_Ntf"},
    {"emMt_Cfg_TRemoveMultAudFormats", "Ev_MT_SetTRemoveMultAudFormatsCfg_Cmd", "Ev_MT_SetTRemoveMultAudFormatsCfg_Ntf"},
    {"emMt_Cfg_TEnableBfcpTwice", "Ev_MT_SetTEnableBfcpTwiceCfg_Cmd", "Ev_MT_SetTEnableBfcpTwiceCfg_Ntf"},
    {"emMt_Cfg_TEnableAudioEncParam", "Ev_MT_SetTEnableAudioEncParamCfg_Cmd", "Ev_MT_SetTEnableAudioEncParamCfg_Ntf"},
    {"emMt_Cfg_TSetRoundTripType", "Ev_MT_SetTSetRoundTripTypeCfg_Cmd", "Ev_MT_SetTSetRoundTripTypeCfg_Ntf"},
    {"emMt_Cfg_QuorAacSampFreq32K", "Ev_MT_SetQuorAacSampFreq32KCfg_Cmd", "Ev_MT_SetQuorAacSampFreq32KCfg_Ntf"},
    {"emMt_Cfg_VidDecDynamicPayload", "Ev_MT_SetVidDecDynamicPayloadCfg_Cmd", "Ev_MT_SetVidDecDynamicPayloadCfg_Ntf"},
    {"emMt_Cfg_AudDecDynamicPayload", "Ev_MT_SetAudDecDynamicPayloadCfg_Cmd", "Ev_MT_SetAudDecDynamicPayloadCfg_Ntf"},
    {"emMt_Cfg_TIgnoreBitrateZero", "Ev_MT_SetTIgnoreBitrateZeroCfg_Cmd", "Ev_MT_SetTIgnoreBitrateZeroCfg_Ntf"},
    {"emMt_Cfg_T323AdditionalConfig", "Ev_MT_SetT323AdditionalConfigCfg_Cmd", "Ev_MT_SetT323AdditionalConfigCfg_Ntf"},
    {"emMt_Cfg_RtcEnableTls", "Ev_MT_SetRtcEnableTlsCfg_Cmd", "Ev_MT_SetRtcEnableTlsCfg_Ntf"},
    {"emMt_Cfg_RtcCurDev", "Ev_MT_SetRtcCurDevCfg_Cmd", "Ev_MT_SetRtcCurDevCfg_Ntf"},
    {"emMt_Cfg_RtcCurWaveOutDev", "Ev_MT_SetRtcCurWaveOutDevCfg_Cmd", "Ev_MT_SetRtcCurWaveOutDevCfg_Ntf"},
    {"emMt_Cfg_RtcCurWaveInDev", "Ev_MT_SetRtcCurWaveInDevCfg_Cmd", "Ev_MT_SetRtcCurWaveInDevCfg_Ntf"},
    {"emMt_Cfg_RtcCallid", "Ev_MT_SetRtcCallidCfg_Cmd", "Ev_MT_SetRtcCallidCfg_Ntf"},
    {"emMt_Cfg_TAudioRemoveLCLD", "Ev_MT_SetTAudioRemoveLCLDCfg_Cmd", "Ev_MT_SetTAudioRemoveLCLDCfg_Ntf"},
    {"emMt_Cfg_AudioPrecedence", "Ev_MT_SetAudioPrecedenceCfg_Cmd", "Ev_MT_SetAudioPrecedenceCfg_Ntf"},
    {"emMt_Cfg_TForceSet323Stack", "Ev_MT_SetTForceSet323StackCfg_Cmd", "Ev_MT_SetTForceSet323StackCfg_Ntf"},
    {"emMt_Cfg_TEnableIpwType", "Ev_MT_SetTEnableIpwTypeCfg_Cmd", "Ev_MT_SetTEnableIpwTypeCfg_Ntf"},
    {"emMt_Cfg_TEnableVidBitRateCtrl", "Ev_MT_SetTEnableVidBitRateCtrlCfg_Cmd", "Ev_MT_SetTEnableVidBitRateCtrlCfg_Ntf"},
    {"emMt_Cfg_TVideoSliceCount", "Ev_MT_SetTVideoSliceCountCfg_Cmd", "Ev_MT_SetTVideoSliceCountCfg_Ntf"},
    {"emMt_Cfg_SipKeepAliveItrvl", "Ev_MT_SetSipKeepAliveItrvlCfg_Cmd", "Ev_MT_SetSipKeepAliveItrvlCfg_Ntf"},
    {"emMt_Cfg_TRegTimeout", "Ev_MT_SetTRegTimeoutCfg_Cmd", "Ev_MT_SetTRegTimeoutCfg_Ntf"},
    {"emMt_Cfg_AutoRas", "Ev_MT_SetAutoRasCfg_Cmd", "Ev_MT_SetAutoRasCfg_Ntf"},
    {"emMt_Cfg_SipCallPort", "Ev_MT_SetTSipCallPortCfg_Cmd", "Ev_MT_SetTSipCallPortCfg_Ntf"},
    {"emMt_Cfg_IsUseIpc", "Ev_MT_SetIsUseIpcCfg_Cmd", "Ev_MT_SetIsUseIpcCfg_Ntf"},
    {"emMt_Cfg_VidDecTypeMode", "Ev_MT_SetVidDecTypeModeCfg_Cmd", "Ev_MT_SetVidDecTypeModeCfg_Ntf"},
    {"emMt_Cfg_SipConnection", "Ev_MT_SetSipConnectionCfg_Cmd", "Ev_MT_SetSipConnectionCfg_Ntf"},
    {"emMt_Cfg_TEnableStrongAut", "Ev_MT_SetTEnableStrongAutCfg_Cmd", "Ev_MT_SetTEnableStrongAutCfg_Ntf"},
    {"emMt_Cfg_UseTlsCert", "Ev_MT_SetUseTlsCertCfg_Cmd", "Ev_MT_SetUseTlsCertCfg_Ntf"},
    {"emMt_Cfg_UseGMTlsCert", "Ev_MT_SetUseGMTlsCertCfg_Cmd", "Ev_MT_SetUseGMTlsCertCfg_Ntf"},
    {"emMt_Cfg_QtSetting", "Ev_MT_SetQtSettingCfg_Cmd", "Ev_MT_SetQtSettingCfg_Ntf"},
    {"emMt_Cfg_QtKeyUpdateMode", "Ev_MT_SetQtKeyUpdateModeCfg_Cmd", "Ev_MT_SetQtKeyUpdateModeCfg_Ntf"},
    {"emMt_Cfg_TSetQtLoginUser", "Ev_MT_SetTSetQtLoginUserCfg_Cmd", "Ev_MT_SetTSetQtLoginUserCfg_Ntf"},
    {"emMt_Cfg_TSetQtPeerUser", "Ev_MT_SetTSetQtPeerUserCfg_Cmd", "Ev_MT_SetTSetQtPeerUserCfg_Ntf"},
    {"emMt_Cfg_TIgnoreMultiCap", "Ev_MT_SetTIgnoreMultiCapCfg_Cmd", "Ev_MT_SetTIgnoreMultiCapCfg_Ntf"},
};
static_assert(sizeof(kCfgKeyMsgRows) / sizeof(kCfgKeyMsgRows[0]) == 264);

}  // namespace

// Created on first use and never destroyed: the service instance, itself a
// static object, empties them in its destructor at process exit.
CfgKeyMsgMap& CfgKeyMsgTable() {
  static auto* table = new CfgKeyMsgMap();
  return *table;
}

CfgCmdMap& CfgCmdTable() {
  static auto* table = new CfgCmdMap();
  return *table;
}

std::span<const TCfgKeyMsgRow> CfgKeyMsgRows() { return kCfgKeyMsgRows; }

bool AddCfgChangeMsg(const char* key, const char* setCmd, const char* ntf) {
  if (key == nullptr || setCmd == nullptr || ntf == nullptr) return false;
  return CfgKeyMsgTable().try_emplace(key, TCfgKeyMsgNames{setCmd, ntf}).second;
}

void BuildCfgKeyMsgTable() {
  for (const TCfgKeyMsgRow& row : kCfgKeyMsgRows) AddCfgChangeMsg(row.key, row.setCmd, row.ntf);
}

void BuildCfgCmdTable() {
  CfgCmdMap& index = CfgCmdTable();
  index.clear();
  for (const auto& [key, names] : CfgKeyMsgTable()) {
    CfgCmdEntry entry;
    entry.strSetCmd = names.strSetCmd;
    entry.strNtf = names.strNtf;
    entry.dwKeyCount = 1;
    entry.astrKey[0] = key;
    index.try_emplace(names.strSetCmd, std::move(entry));
  }
}

const TCfgKeyMsgNames* FindCfgKeyMsg(const std::string& key) {
  const CfgKeyMsgMap& table = CfgKeyMsgTable();
  const auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

const CfgCmdEntry* FindCfgCmd(const std::string& setCmd) {
  const CfgCmdMap& index = CfgCmdTable();
  const auto it = index.find(setCmd);
  return it == index.end() ? nullptr : &it->second;
}

void ClearCfgTables() {
  CfgCmdTable().clear();
  CfgKeyMsgTable().clear();
}
