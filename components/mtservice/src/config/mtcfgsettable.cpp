// The change commands of the configuration module: the regular rows (the
// generic change, nothing more) in the order of their record types, the rows
// with more to them, and the commands relabelled as notifications.

#include "config/mtcfgtables.h"

#include <map>

#include "mtmsg/msgnames.h"
#include "structcfg.pb.h"

namespace {

// Keeps the configuration module's change commands as constant data and finds the row that belongs
// to a command name. A set row ties a command to a handler name, a store key, the name of the
// record type and a second event name, and chained calls mark rows that differ in logging or
// answering. The first two tables feed one index, built at the first lookup and searched by
// FindCfgSetRow; relabel commands are searched in their own table. Rows with a null command are
// reached through their accessors alone. Rows have static storage, so pointers, references and
// spans to them stay valid for the whole run.
constexpr TMtCfgSetRow kCfgRegularSetRows[] = {
    Typed(ev::Ev_MT_BLL_SetIsUseIpcCfg_Cmd, "OnSetIsUseIpcCmd", "emMt_Cfg_IsUseIpc", "mt.TBOOL32", ev::Ev_MT_SetIsUseIpcCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetMCCfg_Cmd, "OnSetMCCfgCmd", "emMt_Cfg_MC", "mt.TBOOL32", ev::Ev_MT_SetMCCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetAudioPrecedenceCfg_Cmd, "OnSetAudioPrecedenceCfgCmd", "emMt_Cfg_AudioPrecedence", "mt.TBOOL32", ev::Ev_MT_SetAudioPrecedenceCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetPlayAniSoundInIdleCfg_Cmd, "OnSetPlayAniSoundInIdleCfgCmd", "emMt_Cfg_PlayAniSoundInIdle", "mt.TBOOL32", ev::Ev_MT_SetPlayAniSoundInIdleCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetChrmanOperateCfg_Cmd, "OnSetChrmanOperateCfgCmd", "emMt_Cfg_ChrmanOperate", "mt.TBOOL32", ev::Ev_MT_SetChrmanOperateCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetShowConfStateCfg_Cmd, "OnSetShowConfStateCfgCmd", "emMt_Cfg_ShowConfState", "mt.TBOOL32", ev::Ev_MT_SetShowConfStateCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetShowConfTimeCfg_Cmd, "OnSetShowConfTimeCfgCmd", "emMt_Cfg_ShowConfTime", "mt.TBOOL32", ev::Ev_MT_SetShowConfTimeCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetShowSystimeTimeCfg_Cmd, "OnSetShowSystimeTimeCfgCmd", "emMt_Cfg_ShowSystimeTime", "mt.TBOOL32", ev::Ev_MT_SetShowSystimeTimeCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetShowShortMsgInConfCfg_Cmd, "OnSetShowShortMsgInConfCfgCmd", "emMt_Cfg_ShowShortMsgInConf", "mt.TBOOL32", ev::Ev_MT_SetShowShortMsgInConfCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetShowAppTipsCfg_Cmd, "OnSetShowAppTipsCfgCmd", "emMt_Cfg_ShowAppTips", "mt.TBOOL32", ev::Ev_MT_SetShowAppTipsCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetTelephoneCfg_Cmd, "OnSetTelephoneCfgCmd", "emMt_Cfg_Telephone", "mt.TBOOL32", ev::Ev_MT_SetTelephoneCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetFECCCfg_Cmd, "OnSetFECCCfgCmd", "emMt_Cfg_FECC", "mt.TBOOL32", ev::Ev_MT_SetFECCCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetAutoLoginCfg_Cmd, "OnSetAutoLoginCfgCmd", "emMt_Cfg_AutoLogin", "mt.TBOOL32", ev::Ev_MT_SetAutoLoginCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetUseCallFWCfg_Cmd, "OnSetUseCallFWCfgCmd", "emMt_Cfg_UseCallFW", "mt.TBOOL32", ev::Ev_MT_SetUseCallFWCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetBandWidthTestCfg_Cmd, "OnSetBandWidthTestCfgCmd", "emMt_Cfg_BandWidthTest", "mt.TBOOL32", ev::Ev_MT_SetBandWidthTestCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetDualStramSrcAdjCfg_Cmd, "OnSetDualStramSrcAdjCfgCmd", "emMt_Cfg_DualStramSrcAdj", "mt.TBOOL32", ev::Ev_MT_SetDualStramSrcAdjCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetAutoSendSharedContentCfg_Cmd, "OnSetAutoSendSharedContentCfgCmd", "emMt_Cfg_AutoSendSharedContent", "mt.TBOOL32", ev::Ev_MT_SetAutoSendSharedContentCfg_Cmd).Log(EmCfgSetLog::kValue, "bUse"),
    Untyped(ev::Ev_MT_BLL_SetH264SvcCfg_Cmd, "OnSetH264SvcCfgCmd", "emMt_Cfg_H264Svc", "mt.TBOOL32", ev::Ev_MT_SetH264SvcCfg_Cmd).Log(EmCfgSetLog::kValue, "bUse"),
    Untyped(ev::Ev_MT_BLL_SetLoadAdaptiveVideoCfg_Cmd, "OnSetLoadAdaptiveVideoCfgCmd", "emMt_Cfg_LoadAdaptiveVideo", "mt.TBOOL32", ev::Ev_MT_SetLoadAdaptiveVideoCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_HD_SetCameraContrlExchangeCfg_Cmd, "OnSetCameraContrlExchange", "emHD_Cfg_CameraContrlExchange", "mt.TBOOL32", ev::Ev_HD_SetCameraContrlExchangeCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_HD_SetCameraHeadStandCfg_Cmd, "OnSetCameraHeadStand", "emHD_CFG_CameraHeadStand", "mt.TBOOL32", ev::Ev_HD_SetCameraHeadStandCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_HD_SetImageEnhancementCfg_Cmd, "OnSetImageEnhancementCfgCmd", "emHD_Cfg_ImageEnhancement", "mt.TBOOL32", ev::Ev_HD_SetImageEnhancementCfg_Cmd),
    Typed(ev::Ev_MT_BLL_SetHasWizardConfigedCfg_Cmd, "OnSetMtWizardResultCfgCmd", "emMt_Cfg_HasWizardConfiged", "mt.TBOOL32", ev::Ev_MT_SetHasWizardConfigedCfg_Cmd).Log(EmCfgSetLog::kValue, "bWizardResultCfg").LogBeforeWrite().AnswerOne(),
    Typed(ev::Ev_MT_BLL_SetShowConfNameCfg_Cmd, "OnSetShowConfNameCmd", "emMt_Cfg_ShowConfName", "mt.TBOOL32", ev::Ev_MT_SetShowConfNameCfg_Cmd).Log(EmCfgSetLog::kText, "...\n").LogBeforeWrite(),
    Typed(ev::Ev_MT_BLL_SetTRtpSamePortCfg_Cmd, "SetTRtpSamePortCfgCmd", "emMt_Cfg_TRtpSamePort", "mt.TBOOL32", ev::Ev_MT_SetTRtpSamePortCfg_Cmd).Log(EmCfgSetLog::kText, " service ...\n"),
    Typed(ev::Ev_MT_BLL_SetConfOccupyCfg_Cmd, "SetConfVcsOccupy", "emMt_Cfg_ConfOccupy", "mt.TBOOL32", ev::Ev_MT_SetConfOccupyCfg_Cmd),
    Typed(ev::Ev_MT_BLL_SetEnableHTTPSCfg_Cmd, "OnSetEnableHTTPSCfgCmd", "emMt_Cfg_EnableHTTPS", "mt.TBOOL32", ev::Ev_MT_SetEnableHTTPSCfg_Cmd).NoLog(),
    Typed(ev::Ev_MT_BLL_SetTEnableIpwTypeCfg_Cmd, "OnSetEnableIpwTypeCmd", "emMt_Cfg_TEnableIpwType", "mt.TBOOL32", ev::Ev_MT_SetTEnableIpwTypeCfg_Cmd),
    Typed(ev::Ev_MT_BLL_SetShowInOutConfCfg_Cmd, "OnSetShowInOutConfCfgCmd", "emMt_Cfg_ShowInOutConf", "mt.TBOOL32", ev::Ev_MT_SetShowInOutConfCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetTEnableStrongAutCfg_Cmd, "OnSetEnableStrongAutCmd", "emMt_Cfg_TEnableStrongAut", "mt.TBOOL32", ev::Ev_MT_SetTEnableStrongAutCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetUseTlsCertCfg_Cmd, "OnSetUseTlsCertCfgCmd", "emMt_Cfg_UseTlsCert", "mt.TBOOL32", ev::Ev_MT_SetUseTlsCertCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetUseGMTlsCertCfg_Cmd, "OnSetUseGMTlsCertCfgCmd", "emMt_Cfg_UseGMTlsCert", "mt.TBOOL32", ev::Ev_MT_SetUseGMTlsCertCfg_Cmd),
    Typed(ev::Ev_MT_BLL_SetShowMtTimeCfg_Cmd, "OnSetShowMtTimeCfgCmd", "emMt_Cfg_ShowMtTime", "mt.TBOOL32", ev::Ev_MT_SetShowMtTimeCfg_Cmd),
    Typed(ev::Ev_MT_BLL_SetShowHomeButtonCfg_Cmd, "OnSetShowHomeButtonCfgCmd", "emMt_Cfg_ShowHomeButton", "mt.TBOOL32", ev::Ev_MT_SetShowHomeButtonCfg_Cmd),
    Typed(ev::Ev_MT_BLL_SetShowAssVidInVmpCfg_Cmd, "OnSetShowAssVidInVmpCfgCmd", "emMt_Cfg_ShowAssVidInVmp", "mt.TBOOL32", ev::Ev_MT_SetShowAssVidInVmpCfg_Cmd),
    Typed(ev::Ev_MT_BLL_SetShowLostPktCfg_Cmd, "OnSetShowLostPktCfgCmd", "emMt_Cfg_ShowLostPkt", "mt.TBOOL32", ev::Ev_MT_SetShowLostPktCfg_Cmd).Log(EmCfgSetLog::kText, " ... \n ").AnswerOne(),
    Typed(ev::Ev_MT_BLL_SetVidDecTypeModeCfg_Cmd, "OnSetVidDecTypeModeCfgCmd", "emMt_Cfg_VidDecTypeMode", "mt.TU32", ev::Ev_MT_SetVidDecTypeModeCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetMTUCfg_Cmd, "OnSetMTUCfgCmd", "emMt_Cfg_MTU", "mt.TU32", ev::Ev_MT_SetMTUCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetKeepAliveItrvlCfg_Cmd, "OnSetKeepAliveItrvlCfgCmd", "emMt_Cfg_KeepAliveItrvl", "mt.TU32", ev::Ev_MT_SetKeepAliveItrvlCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetSipKeepAliveItrvlCfg_Cmd, "OnSetSipKeepAliveItrvlCfgCmd", "emMt_Cfg_SipKeepAliveItrvl", "mt.TU32", ev::Ev_MT_SetSipKeepAliveItrvlCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetCallRateLvCfg_Cmd, "OnSetCallRateLvCfgCmd", "emMt_Cfg_CallRateLv", "mt.TU32", ev::Ev_MT_SetCallRateLvCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetSysCtrlDefSrvNumCfg_Cmd, "OnSetSysCtrlDefSrvNumCfgCmd", "emMt_Cfg_SysCtrlDefSrvNum", "mt.TU32", ev::Ev_MT_SetSysCtrlDefSrvNumCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetAnswerModeCfg_Cmd, "OnSetAnswerModeCfgCmd", "emMt_Cfg_AnswerMode", "mt.TU32", ev::Ev_MT_SetAnswerModeCfg_Cmd).Log(EmCfgSetLog::kValue, "dwAnswerMode"),
    Untyped(ev::Ev_MT_BLL_SetSmoothSendCfg_Cmd, "OnSetSmoothSendLevelCfgCmd", "emMt_Cfg_SmoothSend", "mt.TU32", ev::Ev_MT_SetSmoothSendCfg_Cmd).Log(EmCfgSetLog::kValue, "dwLevel"),
    Untyped(ev::Ev_MT_BLL_HD_SetCallInRingCfg_Cmd, "OnSetCallInRingCfgCmd", "emHD_Cfg_CallInRing", "mt.TU32", ev::Ev_HD_SetCallInRingCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_HD_SetCallOutRingCfg_Cmd, "OnSetCallOutRingCfgCmd", "emHD_Cfg_CallOutRing", "mt.TU32", ev::Ev_HD_SetCallOutRingCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_HD_SetAecDebugCfg_Cmd, "OnSetAecDebugCfgCmd", "emHD_Cfg_AecDebug", "mt.TU32", ev::Ev_HD_SetAecDebugCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_HD_SetEdgePixelCfg_Cmd, "OnSetEdgePixelCfgCmd", "emHD_Cfg_EdgePixel", "mt.TU32", ev::Ev_HD_SetEdgePixelCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_HD_SetKeyboardRingCfg_Cmd, "SetKeyboardRingCfgCmd", "emHD_Cfg_KeyboardRing", "mt.TU32", ev::Ev_HD_SetKeyboardRingCfg_Cmd),
    Typed(ev::Ev_MT_BLL_SetHttpsCertificateTypeCfg_Cmd, "OnSetHttpsCertTypeCfgCmd", "emMt_Cfg_HttpsCertificateType", "mt.TU32", ev::Ev_MT_SetHttpsCertificateTypeCfg_Cmd),
    Typed(ev::Ev_MT_BLL_SetVidEncQcModeCfg_Cmd, "OnSetVidEncQcModeCfgCmd", "emMt_Cfg_VidEncQcMode", "mt.TU32", ev::Ev_MT_SetVidEncQcModeCfg_Cmd),
    Typed(ev::Ev_MT_BLL_SetUserLoginPwdTimeoutCfg_Cmd, "OnSetUserLoginPwdTimeoutCfgCmd", "emMt_Cfg_UserLoginPwdTimeout", "mt.TU32", ev::Ev_MT_SetUserLoginPwdTimeoutCfg_Cmd).Log(EmCfgSetLog::kText, " ... \n ").AnswerOne(),
    Untyped(ev::Ev_MT_BLL_SetNTPCfg_Cmd, "OnSetNTPCfgCmd", "emMt_Cfg_NTP", "mt.TMtNTPAddr", ev::Ev_MT_SetNTPCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetNtpManuCfg_Cmd, "OnSetNtpManuCfgCmd", "emMt_Cfg_NtpManu", "mt.TMtNTPAddr", ev::Ev_MT_SetNtpManuCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetNTSCfg_Cmd, "OnSetNTSCfgCmd", "emMt_Cfg_NTS", "mt.TMtNTSAddr", ev::Ev_MT_SetNTSCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetNtsManuCfg_Cmd, "OnSetNtsManuCfgCmd", "emMt_Cfg_NtsManu", "mt.TMtNTSAddr", ev::Ev_MT_SetNtsManuCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetSUSCfg_Cmd, "OnSetSUSCfgCmd", "emMt_Cfg_SUS", "mt.TMtSUSAddr", ev::Ev_MT_SetSUSCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetSusManuCfg_Cmd, "OnSetSusManuCfgCmd", "emMt_Cfg_SusManu", "mt.TMtSUSAddr", ev::Ev_MT_SetSusManuCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetPcAssVidPriorCfg_Cmd, "OnSetPcAssVidPriorCfgCmd", "emMt_Cfg_PcAssVidPrior", "mt.TVidPriorParam", ev::Ev_MT_SetPcAssVidPriorCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetVidAssVidPriorCfg_Cmd, "OnSetVidAssVidPriorCfgCmd", "emMt_Cfg_VidAssVidPrior", "mt.TVidPriorParam", ev::Ev_MT_SetVidAssVidPriorCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_HD_SetFastCallListCfg_Cmd, "OnSetFastCallListCfgCmd", "emHD_Cfg_FastCallList", "mt.TFastCallList", ev::Ev_HD_SetFastCallListCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetLoginIMParamCfg_Cmd, "SetLoginIMParamCfgCmd", "emMt_Cfg_LoginIMParam", "mt.TImUserLogin", ev::Ev_MT_SetLoginIMParamCfg_Cmd),
    Typed(ev::Ev_MT_BLL_SetLoginStrategyCfg_Cmd, "OnSetLoginStrategyCfgCmd", "emMt_Cfg_LoginStrategy", "mt.TLoginStrategy", ev::Ev_MT_SetLoginStrategyCfg_Cmd).Log(EmCfgSetLog::kRecord, " LoginStrategy = ", "\n"),
    Untyped(ev::Ev_MT_BLL_SetVideoDecParamCfg_Cmd, "OnSetVideoDecParamCfgCmd", "emMt_Cfg_VideoDecParam", "mt.TMTAllVideoDecoderParamCfg", ev::Ev_MT_SetVideoDecParamCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetAssVidEncParamCfg_Cmd, "OnSetAssVidEncParamCfgCmd", "emMt_Cfg_AssVidEncParam", "mt.TMTAllVideoEncoderParamCfg", ev::Ev_MT_SetAssVidEncParamCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_HD_SetAutoSleepCfg_Cmd, "OnSetAutoSleepCfgCmd", "emHD_Cfg_AutoSleep", "mt.TMTAutoSleep", ev::Ev_HD_SetAutoSleepCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetChrmanPollSchemesCfg_Cmd, "OnSetChrmanPollSchemesCfgCmd", "emMt_Cfg_ChrmanPollSchemes", "mt.TMTChrmanPollSchemeList", ev::Ev_MT_SetChrmanPollSchemesCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetCodecVideoSrcCfg_Cmd, "OnSetCodecVideoSrcCfgCmd", "emMt_cfg_CodecVideoSrc", "mt.TMTCodecVidSrcInfo", ev::Ev_MT_SetCodecVideoSrcCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetFECCfg_Cmd, "OnSetFECCfgCmd", "emMt_Cfg_FEC", "mt.TMTFecInfo", ev::Ev_MT_SetFECCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_HD_SetSerialCtrlCfg_Cmd, "OnSetSerialCtrlCfgCmd", "emHD_Cfg_SerialCtrl", "mt.TMTHDSerialCtrl", ev::Ev_HD_SetSerialCtrlCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_HD_SetSerialListCfg_Cmd, "OnSetSerialListCfgCmd", "emHD_Cfg_SerialList", "mt.TMTHDSerialList", ev::Ev_HD_SetSerialListCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetInnerMcAssVidCfgCfg_Cmd, "OnSetInnerMcAssVidCfgCmd", "emMt_Cfg_InnerMcAssVidCfg", "mt.TMTInnerMcAssVidCfg", ev::Ev_MT_SetInnerMcAssVidCfgCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetPriVidPriorCfg_Cmd, "OnSetPriVidPriorCfgCmd", "emMt_Cfg_PriVidPrior", "mt.TMTMainVideoPriorCfg", ev::Ev_MT_SetPriVidPriorCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetMCResendParamCfg_Cmd, "OnSetMCResendParamCfgCmd", "emMt_Cfg_MCResendParam", "mt.TMTMcRSParam", ev::Ev_MT_SetMCResendParamCfg_Cmd),
    Typed(ev::Ev_MT_BLL_SetOVRACtrlOsdFuncCfg_Cmd, "OnSetOVRACtrlOsdFuncCfgCmd", "emMt_Cfg_OVRACtrlOsdFunc", "mt.TMTOrder", ev::Ev_MT_SetOVRACtrlOsdFuncCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetPortCfg_Cmd, "OnSetPortCfgCmd", "emMt_Cfg_Port", "mt.TMTPortCfg", ev::Ev_MT_SetPortCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_HD_SetShortMsgCfg_Cmd, "OnSetShortMsgCfgCmd", "emHD_Cfg_ShortMsg", "mt.TMTShortMsgCfg", ev::Ev_HD_SetShortMsgCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetStreamMediaCfg_Cmd, "OnSetStreamMediaCfgCmd", "emMt_Cfg_StreamMedia", "mt.TMTStreamMedia", ev::Ev_MT_SetStreamMediaCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_HD_SetDispModeCfg_Cmd, "OnSetDispModeCfgCmd", "emHD_Cfg_DispMode", "mt.TMTVideoShowMode", ev::Ev_HD_SetDispModeCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetAPSListCfg_Cmd, "OnSetAPSListCfgCmd", "emMt_Cfg_APSList", "mt.TMtAPSSvrList", ev::Ev_MT_SetAPSListCfg_Cmd).Log(EmCfgSetLog::kRecord, " apslist: ", " "),
    Untyped(ev::Ev_MT_BLL_SetAsymmetricNetCfg_Cmd, "OnSetAsymmetricNetCfgCmd", "emMt_Cfg_AsymmetricNet", "mt.TMtAsymmetricNetInfo", ev::Ev_MT_SetAsymmetricNetCfg_Cmd),
    Typed(ev::Ev_MT_BLL_HD_SetCameraLastPosCfgCfg_Cmd, "OnSetCameraLastPosCfgCmd", "emHD_Cfg_CameraLastPosCfg", "mt.TMtCameraLastPos", ev::Ev_HD_SetCameraLastPosCfgCfg_Cmd).Log(EmCfgSetLog::kRecord, " ptCfg = ", "  ").AnswerOne(),
    Untyped(ev::Ev_MT_BLL_SetDCSCfg_Cmd, "OnSetDCSCfgCmd", "emMt_Cfg_DCS", "mt.TMtDCSSvrAddr", ev::Ev_MT_SetDCSCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetH323Cfg_Cmd, "OnSetH323CfgCmd", "emMt_Cfg_H323", "mt.TMtH323Cfg", ev::Ev_MT_SetH323Cfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetH460Cfg_Cmd, "OnSetH460CfgCmd", "emMt_Cfg_H460", "mt.TMtH460PxyCfg", ev::Ev_MT_SetH460Cfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetLoginPwdCfg_Cmd, "OnSetLoginPwdCfgCmd", "emMt_Cfg_LoginPwd", "mt.TMtLoginPlatformPwdCfg", ev::Ev_MT_SetLoginPwdCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetSvrLoginTacticsCfg_Cmd, "OnSetSvrLoginTacticsCfgCmd", "emMt_Cfg_SvrLoginTactics", "mt.TMtLoginTacticsTable", ev::Ev_MT_SetSvrLoginTacticsCfg_Cmd),
    Typed(ev::Ev_MT_BLL_SetQtSettingCfg_Cmd, "OnQtSettingCfg_Cmd", "emMt_Cfg_QtSetting", "mt.TMtQtAddr", ev::Ev_MT_SetQtSettingCfg_Cmd).AnswerOne(),
    Typed(ev::Ev_MT_BLL_SetQtKeyUpdateModeCfg_Cmd, "OnSetQtKeyUpdateModeCfgCmd", "emMt_Cfg_QtKeyUpdateMode", "mt.TMtSecKeyUpdatePolicy", ev::Ev_MT_SetQtKeyUpdateModeCfg_Cmd).Log(EmCfgSetLog::kRecord, " ptKeyUpdatePolicy = ", "\n ").AnswerOne(),
    Typed(ev::Ev_MT_BLL_SetShortCutKeyCfg_Cmd, "OnSetShortCutKeyCfgCmd", "emMt_Cfg_ShortCutKey", "mt.TMtShortCutKeyList", ev::Ev_MT_SetShortCutKeyCfg_Cmd).Log(EmCfgSetLog::kText, " ... \n ").AnswerOne(),
    Untyped(ev::Ev_MT_BLL_SetSipCfg_Cmd, "OnSetSipCfgCmd", "emMt_Cfg_Sip", "mt.TMtSipCfg", ev::Ev_MT_SetSipCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetVODCfg_Cmd, "OnSetVODCfgCmd", "emMt_Cfg_VOD", "mt.TMtVODSvrCfg", ev::Ev_MT_SetVODCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetSysCtrlDefSrvInfoCfg_Cmd, "OnSetSysCtrlDefSrvInfoCfgCmd", "emMt_Cfg_SysCtrlDefSrvInfo", "mt.TMutiTServiceDefInfo", ev::Ev_MT_SetSysCtrlDefSrvInfoCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetNmsClientHWInfoCfg_Cmd, "OnSetNmsClientHWInfoCfgCmd", "emMt_Cfg_NmsClientHWInfo", "mt.TNMSClientHWInfo", ev::Ev_MT_SetNmsClientHWInfoCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetLostPktResendCfg_Cmd, "OnSetLostPktResendCfgCmd", "emMt_Cfg_LostPktResend", "mt.TPrsParam", ev::Ev_MT_SetLostPktResendCfg_Cmd),
    Typed(ev::Ev_MT_BLL_SetServerLoginPortCfg_Cmd, "OnSetServerLoginPortCfgCmd", "emMt_Cfg_ServerLoginPort", "mt.TServerLoginPort", ev::Ev_MT_SetServerLoginPortCfg_Cmd).NoLog(),
    Untyped(ev::Ev_MT_BLL_SetSocks5PxyCfg_Cmd, "OnSetSocks5PxyCfgCmd", "emMt_Cfg_Socks5Pxy", "mt.TSocks5Cfg", ev::Ev_MT_SetSocks5PxyCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetEmailCfg_Cmd, "OnSetEmailCfgCmd", "emMt_Cfg_Email", "mt.TString", ev::Ev_MT_SetEmailCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetVidBitRationCfg_Cmd, "OnSetVidBitRationCfgCmd", "emMt_Cfg_VidBitRation", "mt.TVidBitRationCfg", ev::Ev_MT_SetVidBitRationCfg_Cmd),
};

// Being in this table is what sets a command apart, not the look of its row: the first one carries
// no chained call and would pass for a regular row. Moving a row between the two tables leaves
// FindCfgSetRow's answer the same, but changes which span a caller meets it in. The last row also
// differs in its names, with a runtime key (emMt_Rt_AgentInfo) and a notification, not a command,
// as its outgoing event. The rows with an empty handler name also carry NoLog(), so keep the two
// together when copying one.
constexpr TMtCfgSetRow kCfgTellingSetRows[] = {
    Untyped(ev::Ev_MT_BLL_SetAutoCallCfg_Cmd, "OnSetAutoCallCfgCmd", "emMt_Cfg_AutoCall", "mt.TMTAutoCall", ev::Ev_MT_SetAutoCallCfg_Cmd),
    Untyped(ev::Ev_MT_BLL_SetLogCfg_Cmd, "OnSetLogCfgCmd", "emMt_Cfg_Log", "mt.TBOOL32", ev::Ev_MT_SetLogCfg_Cmd).Log(EmCfgSetLog::kValue, " bUse"),
    Untyped(ev::Ev_MT_BLL_SetCallBitrateCfg_Cmd, "OnSetCallBitrateCfgCmd", "emMt_Cfg_CallBitrate", "mt.TMultiU32", ev::Ev_MT_SetCallBitrateCfg_Cmd).Log(EmCfgSetLog::kBitRates, ""),
    Untyped(ev::Ev_MT_BLL_SetApsLoginParamCfg_Cmd, "SetApsLoginParamCfgCmd", "emMt_Cfg_ApsLoginParam", "mt.TMtApsLoginParam", ev::Ev_MT_SetApsLoginParamCfg_Cmd).Log(EmCfgSetLog::kTextAccount, "...\n"),
    Untyped(ev::Ev_MT_BLL_SetEncryptTypeCfg_Cmd, "", "emMt_Cfg_EncryptType", "mt.TMTEncryptType", ev::Ev_MT_SetEncryptTypeCfg_Cmd).NoLog(),
    Untyped(ev::Ev_MT_BLL_HD_SetLastDisplayCfg_Cmd, "", "emHD_Cfg_LastDisplay", "mt.TMTLastDisplay", ev::Ev_HD_SetLastDisplayCfg_Cmd).NoLog().ViaPostTo(),
    Untyped(ev::Ev_MT_BLL_HD_SetImageNoiseLevelCfg_Cmd, "", "emHD_Cfg_ImageNoiseLevel", "mt.TMTHDImageNoise", ev::Ev_HD_SetImageNoiseLevelCfg_Cmd).NoLog().ViaPostTo(),
    Untyped(ev::Ev_MT_BLL_SetBackUpAPSListCfg_Cmd, "", "emMt_Cfg_BackUpAPSList", "mt.TMtAPSAddrCfgs", ev::Ev_MT_SetBackUpAPSListCfg_Cmd).NoLog(),
    Untyped(ev::Ev_MT_BLL_RtSetAgentInfo_Cmd, "OnSetAgentInfoCmd", "emMt_Rt_AgentInfo", "mt.TMTAgentInfo", ev::Ev_MT_RtSetAgentInfo_Ntf).Log(EmCfgSetLog::kText, " ... ").AnswerPosted(),
};

// A relabel row has no store key and no record type, just the incoming command, the notification
// it turns into and a handler name that may be empty. For example, Ev_MT_BLL_SyncTooltipBox_Cmd is
// paired with Ev_MT_BLL_SyncTooltipBox_Ntf. These commands are not part of the set-row index, so
// FindCfgSetRow returns null for them and a dispatcher has to ask FindCfgRelabelRow as well. The
// order of the rows has no effect on a lookup while the commands are distinct.
constexpr TMtCfgRelabelRow kCfgRelabelRows[] = {
    {ev::Ev_MT_BLL_SyncTooltipBox_Cmd, ev::Ev_MT_BLL_SyncTooltipBox_Ntf, "OnSyncTooltipBoxCmd"},
    {ev::Ev_MT_BLL_SetSleepReaminTime_Cmd, ev::Ev_MT_BLL_SetSleepReaminTime_Ntf, ""},
    {ev::Ev_MT_BLL_SendLocalSms_Cmd, ev::Ev_MT_BLL_SendLocalSms_Ntf, ""},
    {ev::Ev_MT_BLL_PressHomeButton_Cmd, ev::Ev_MT_BLL_PressHomeButton_Ntf, ""},
    {ev::Ev_MT_BLL_SkipWizardStaticImage_Cmd, ev::Ev_MT_BLL_SkipWizardStaticImage_Ntf, ""},
};

// The hardware changes that no command of the map is bound to (their
// handlers are called directly), in the order of their handlers.
constexpr TMtCfgSetRow kCfgUnboundSetRows[] = {
    Untyped(nullptr, "OnSetEthWorkModeListCfgCmd", "emHD_Cfg_EthWorkModeList", "mt.TEthnetWorkModeList", ev::Ev_HD_SetEthWorkModeListCfg_Cmd),
    Untyped(nullptr, "OnSetEthnetCfgCfgCmd", "emHD_Cfg_EthnetCfg", "mt.TEthnetCfg", ev::Ev_HD_SetEthnetCfgCfg_Cmd),
    Untyped(nullptr, "OnSetEthPPPoECfgCfgCmd", "emHD_Cfg_EthPPPoECfg", "mt.TEthnetPPPoECfg", ev::Ev_HD_SetEthPPPoECfgCfg_Cmd),
    Untyped(nullptr, "OnSetWifiWorkModeCfgCmd", "emHD_Cfg_WifiWorkMode", "mt.TWifiWorkMode", ev::Ev_HD_SetWifiWorkModeCfg_Cmd),
    Untyped(nullptr, "OnSetWifiApCfgCfgCmd", "emHD_Cfg_WifiApCfg", "mt.TWifiApConfiguration", ev::Ev_HD_SetWifiApCfgCfg_Cmd),
    Untyped(nullptr, "OnSetWifiClientCfgCfgCmd", "emHD_Cfg_WifiClientCfg", "mt.TWifiConfiguration", ev::Ev_HD_SetWifiClientCfgCfg_Cmd),
    Untyped(nullptr, "OnSetMobileDataWorkModeCfgCmd", "emHD_Cfg_MobileDataWorkMode", "mt.TMobileDataWorkMode", ev::Ev_HD_SetMobileDataWorkModeCfg_Cmd),
    Typed(nullptr, "OnSetCameraVidStdCfgCmd", "emHD_Cfg_CameraVidStd", "mt.TMtCameraVidStd", ev::Ev_HD_SetCameraVidStdCfg_Cmd).Log(EmCfgSetLog::kRecord, " ptCfg = ", "  ").AnswerOne(),
};

// This row stands alone: it has no command to be found by, and it is not in kCfgUnboundSetRows
// either, so code that walks the unbound rows does not meet it. CfgNewExceptionTimeRow is the one
// way to it from outside. Its value is a plain mt.TString under emMt_Cfg_NewExceptionTime, the
// same record type the e-mail row uses, so the key and not the type tells the two settings apart.
constexpr TMtCfgSetRow kCfgNewExceptionTimeRow = Untyped(nullptr, "OnSetNewExceptionTimeCfgCmd", "emMt_Cfg_NewExceptionTime", "mt.TString", ev::Ev_MT_SetNewExceptionTimeCfg_Cmd);

// Command name -> row, over both change tables (built on first use).
const std::map<std::string_view, const TMtCfgSetRow*>& CfgSetRowIndex() {
  // A function-local static is initialized once, on the first pass through this line, and the
  // language makes concurrent first callers wait until the map is complete. Later calls skip the
  // lambda. The map is const from then on, so lookups from several threads need no lock. The
  // tables it reads are constexpr and therefore exist before any dynamic initialization, which
  // makes a first call from another static object's constructor work too.
  static const std::map<std::string_view, const TMtCfgSetRow*> index = [] {
    // Keys are views, not copies: they point at the command names held by the constexpr rows, and
    // a pointer inside a constexpr object can only refer to static storage, so the text outlives
    // the map. A row whose command name was built at run time would break this. The mapped value
    // is the address of the table row itself, so no row is duplicated.
    std::map<std::string_view, const TMtCfgSetRow*> m;
    // The loop variable has to be a reference, because its address is stored; with a copy, each
    // entry would point at a local that is gone after the iteration. A new row in the table is
    // picked up here without further change. Its command must be non-null, since a string_view key
    // is made from it.
    for (const TMtCfgSetRow& row : kCfgRegularSetRows) m.emplace(row.cmd, &row);
    // emplace leaves an existing key alone, so if a command stood in both tables, the regular row
    // put in above would win and this one would be dropped without a message. The same holds for a
    // command listed twice in one table: the earlier row stays. Keep command names unique across
    // the two tables. The unbound rows are left out because their null command cannot serve as a
    // key.
    for (const TMtCfgSetRow& row : kCfgTellingSetRows) m.emplace(row.cmd, &row);
    // The local map is moved or built in place into the static, so its entries are not copied. The
    // row addresses in it point into the tables and do not depend on where the map lives.
    return m;
  }();
  // Handed out by const reference, so callers search the one shared map and cannot add to it.
  return index;
}

}  // namespace

// The span takes its length from the array, so adding a row needs no second count to be kept in
// step. It views the table without copying it, and the const element type keeps callers from
// altering a row that the index also points to.
std::span<const TMtCfgSetRow> CfgRegularSetRows() { return kCfgRegularSetRows; }
// Walking this span is how a caller learns that a command needs more than the generic change,
// because a row returned by FindCfgSetRow does not say which table it came from.
std::span<const TMtCfgSetRow> CfgTellingSetRows() { return kCfgTellingSetRows; }
// Gives the whole list, for code that has to go through every relabelled command, such as a
// registration loop; for a single command, FindCfgRelabelRow does the search.
std::span<const TMtCfgRelabelRow> CfgRelabelRows() { return kCfgRelabelRows; }
// A reference suffices here, with no null case to check, because the row is a named constant and
// not the result of a search. Its command field is still null, so do not pass that field on as a
// name.
const TMtCfgSetRow& CfgNewExceptionTimeRow() { return kCfgNewExceptionTimeRow; }
// Each row in this span has a null command. Code shared with the other two set tables must not
// build a string_view from that field or register it; the handler name or the store key identifies
// the row instead.
std::span<const TMtCfgSetRow> CfgUnboundSetRows() { return kCfgUnboundSetRows; }

// Returns the table's own row, which the caller must not free, or null when the command is in
// neither indexed table. A caller must test for null, since relabel commands and unbound changes
// end up there. The argument is only read during the call, so a view of a temporary string is
// fine.
const TMtCfgSetRow* FindCfgSetRow(std::string_view cmd) {
  // The first lookup in the process pays for building the index; binding by reference keeps later
  // ones from copying the map.
  const auto& index = CfgSetRowIndex();
  // The search compares the text of the names, not their addresses, and needs an exact match
  // including case. Close names lead to different settings: Ev_MT_BLL_SetFECCCfg_Cmd yields the
  // row of emMt_Cfg_FECC, a mt.TBOOL32 that the video channel reads before it moves the camera,
  // while Ev_MT_BLL_SetFECCfg_Cmd yields emMt_Cfg_FEC with a mt.TMTFecInfo.
  const auto it = index.find(cmd);
  // The end iterator must be ruled out before it->second is read, as dereferencing it is
  // undefined. Unknown commands become null here, so they do not reach the caller as an error or
  // an exception.
  return it != index.end() ? it->second : nullptr;
}

// Counterpart of FindCfgSetRow for commands that are passed on under another name, with the same
// contract: a pointer into the static table, or null. The two searches share no data, so they can
// be tried in either order as long as no command is listed on both sides.
const TMtCfgRelabelRow* FindCfgRelabelRow(std::string_view cmd) {
  // A plain scan is enough for a table this short and needs no index to be built. The reference
  // matters, since the address of the element is returned and must outlive the loop.
  for (const TMtCfgRelabelRow& row : kCfgRelabelRows) {
    // With a string_view on the left, this compares characters, so a name that arrived in a
    // message matches although its buffer is not the table's constant. The first match ends the
    // scan; a later row with the same command would not be reached.
    if (cmd == row.cmd) return &row;
  }
  // Reached when no row matched. Null means just that the command is not relabelled; it may still
  // have a set row.
  return nullptr;
}
