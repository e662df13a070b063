// The base session's subscription: one Ev_MT_Subscribe_Cmd with the list's
// names in order, sent again whole at every run.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fset_session_fixture.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "structcommon.pb.h"

namespace {

using namespace fsettest;

// The list as the session sends it.
const char* const kFsetSubscribeExpected[] = {
    "Ev_MT_BLL_MTCAddUser_Ntf",
    "Ev_MT_BLL_MTCMUser_Ntf",
    "Ev_MT_BLL_MTCDUser_Ntf",
    "Ev_MT_BLL_MTCLogOut_Ntf",
    "Ev_MT_BLL_SetIPQoSCfg_Ntf",
    "Ev_MT_BLL_SetMTUCfg_Ntf",
    "Ev_MT_BLL_SetNATCfg_Ntf",
    "Ev_MT_BLL_SetAPSListCfg_Ntf",
    "Ev_MT_BLL_SetCurAPSRt_Ntf",
    "Ev_MT_BLL_SetCSUCfg_Ntf",
    "Ev_MT_BLL_SetRtcSvrCfg_Ntf",
    "Ev_MT_BLL_SetGKCfg_Ntf",
    "Ev_MT_BLL_SetSUSCfg_Ntf",
    "Ev_MT_BLL_SetSusManuCfg_Ntf",
    "Ev_MT_BLL_SetNMSCfg_Ntf",
    "Ev_MT_BLL_SetNmsManuCfg_Ntf",
    "Ev_MT_BLL_SetNTSCfg_Ntf",
    "Ev_MT_BLL_SetNtsManuCfg_Ntf",
    "Ev_MT_BLL_SetNTPCfg_Ntf",
    "Ev_MT_BLL_SetNtpManuCfg_Ntf",
    "Ev_MT_BLL_SetVODCfg_Ntf",
    "Ev_MT_BLL_SetVRSCfg_Ntf",
    "Ev_MT_BLL_SetDCSCfg_Ntf",
    "Ev_MT_BLL_SetStreamMediaCfg_Ntf",
    "Ev_MT_BLL_SetSipSvrCfg_Ntf",
    "Ev_MT_BLL_SetSipSvrManuCfg_Ntf",
    "Ev_MT_BLL_SetPlatformApiRt_Ntf",
    "Ev_MT_BLL_SetMicroBlogRt_Ntf",
    "Ev_MT_BLL_SetSocks5PxyCfg_Ntf",
    "Ev_MT_BLL_SetSvrLoginStatusRt_Ntf",
    "Ev_MT_BLL_SetUserPrevilegeRt_Ntf",
    "Ev_MT_BLL_SetH323Cfg_Ntf",
    "Ev_MT_BLL_SetSipCfg_Ntf",
    "Ev_MT_BLL_SetMCCfg_Ntf",
    "Ev_MT_BLL_SetAudVolInCfg_Ntf",
    "Ev_MT_BLL_SetAudVolOutCfg_Ntf",
    "Ev_MT_BLL_SetAudVolOutSoftCfg_Ntf",
    "Ev_MT_BLL_SetAgcCfg_Ntf",
    "Ev_MT_BLL_SetAecCfg_Ntf",
    "Ev_MT_BLL_SetLostPktResendCfg_Ntf",
    "Ev_MT_BLL_SetAudioPrecedenceCfg_Ntf",
    "Ev_MT_BLL_SetPriVidEncParamCfg_Ntf",
    "Ev_MT_BLL_SetAssVidEncParamCfg_Ntf",
    "Ev_MT_BLL_SetVideoDecParamCfg_Ntf",
    "Ev_MT_BLL_SetAudioPriorCfg_Ntf",
    "Ev_MT_BLL_SetPriVidPriorCfg_Ntf",
    "Ev_MT_BLL_SetPcAssVidPriorCfg_Ntf",
    "Ev_MT_BLL_SetVidAssVidPriorCfg_Ntf",
    "Ev_MT_BLL_SetPlayAniSoundInIdleCfg_Ntf",
    "Ev_MT_BLL_SetCodecVideoSrcCfg_Ntf",
    "Ev_MT_BLL_SetMCInfoRt_Ntf",
    "Ev_MT_BLL_SetCallInfoRt_Ntf",
    "Ev_MT_BLL_SetChanInfoRt_Ntf",
    "Ev_MT_BLL_SetChrmanPollSchemesCfg_Ntf",
    "Ev_MT_BLL_SetChrmanOperateCfg_Ntf",
    "Ev_MT_BLL_SetShowConfStateCfg_Ntf",
    "Ev_MT_BLL_SetShowConfTimeCfg_Ntf",
    "Ev_MT_BLL_SetShowSystimeTimeCfg_Ntf",
    "Ev_MT_BLL_SetShowShortMsgInConfCfg_Ntf",
    "Ev_MT_BLL_SetShowAppTipsCfg_Ntf",
    "Ev_MT_BLL_SetStaticPicCfg_Ntf",
    "Ev_MT_BLL_SetTelephoneCfg_Ntf",
    "Ev_MT_BLL_SetAutoCallCfg_Ntf",
    "Ev_MT_BLL_SetFECCCfg_Ntf",
    "Ev_MT_BLL_SetAutoLoginCfg_Ntf",
    "Ev_MT_BLL_SetAsymmetricNetCfg_Ntf",
    "Ev_MT_BLL_SetUseCallFWCfg_Ntf",
    "Ev_MT_BLL_SetBandWidthTestCfg_Ntf",
    "Ev_MT_BLL_SetMCResendParamCfg_Ntf",
    "Ev_MT_BLL_SetDualStramSrcAdjCfg_Ntf",
    "Ev_MT_BLL_SetCallProtocolCfg_Ntf",
    "Ev_MT_BLL_SetEncryptTypeCfg_Ntf",
    "Ev_MT_BLL_SetKeepAliveItrvlCfg_Ntf",
    "Ev_MT_BLL_SetFECCfg_Ntf",
    "Ev_MT_BLL_SetCallRateLvCfg_Ntf",
    "Ev_MT_BLL_SetVidBitRationCfg_Ntf",
    "Ev_MT_BLL_SetTerlInfoRt_Ntf",
    "Ev_MT_BLL_SetTerminalNameCfg_Ntf",
    "Ev_MT_BLL_SetEmailCfg_Ntf",
    "Ev_MT_BLL_SetLoginPwdCfg_Ntf",
    "Ev_MT_BLL_SetPortCfg_Ntf",
    "Ev_MT_BLL_SetLogCfg_Ntf",
    "Ev_MT_BLL_SetSysUpgradeRt_Ntf",
    "Ev_MT_BLL_SetConfUsedPortsRt_Ntf",
    "Ev_MT_BLL_SetMcUsedPortsRt_Ntf",
    "Ev_MT_BLL_SetVodUsedPortsRt_Ntf",
    "Ev_MT_BLL_SetImUsedPortsRt_Ntf",
    "Ev_MT_BLL_SetLoginIMParamCfg_Ntf",
    "Ev_MT_BLL_SetAnswerModeCfg_Ntf",
    "Ev_MT_BLL_BandwidthTestResult_Ntf",
    "Ev_MT_BLL_SetSysCtrlSrvInfoRt_Ntf",
    "Ev_MT_BLL_SetSysCtrlSrvNumRt_Ntf",
    "Ev_MT_BLL_SetSysCtrlDefSrvInfoCfg_Ntf",
    "Ev_MT_BLL_SetSysCtrlDefSrvNumCfg_Ntf",
    "Ev_MT_BLL_SetCallBitrateCfg_Ntf",
    "Ev_MT_BLL_SetAutoSendSharedContentCfg_Ntf",
    "Ev_MT_BLL_SetLoginPlatformSrvCfg_Ntf",
    "Ev_MT_BLL_SetSvrLoginTacticsCfg_Ntf",
    "Ev_MT_BLL_SetIsH323StackStandRt_Ntf",
    "Ev_MT_BLL_SetH323CallingPortRt_Ntf",
    "Ev_MT_BLL_SetH264SvcCfg_Ntf",
    "Ev_MT_BLL_SetLoadAdaptiveVideoCfg_Ntf",
    "Ev_MT_BLL_SetInnerMcAssVidCfgCfg_Ntf",
    "Ev_MT_BLL_SetH460Cfg_Ntf",
    "Ev_MT_BLL_SetH323PxyCfg_Ntf",
    "Ev_MT_BLL_SetApsLoginParamCfg_Ntf",
    "Ev_MT_BLL_SetSusLoginParamCfg_Ntf",
    "Ev_MT_BLL_SetSmoothSendCfg_Ntf",
    "Ev_MT_BLL_SetUseTelnetCfg_Ntf",
    "Ev_MT_BLL_SetUseHTTPCfg_Ntf",
    "Ev_MT_BLL_SetUseFtpCfg_Ntf",
    "Ev_MT_BLL_HD_SetShortMsgCfg_Ntf",
    "Ev_MT_BLL_SetAnsCfg_Ntf",
    "Ev_MT_BLL_HD_SetDispModeCfg_Ntf",
    "Ev_MT_BLL_HD_SetHDResOutputCfg_Ntf",
    "Ev_MT_BLL_HD_SetCallInRingRt_Ntf",
    "Ev_MT_BLL_HD_SetCallOutRingRt_Ntf",
    "Ev_MT_BLL_HD_SetKeyboardRingCfg_Ntf",
    "Ev_MT_BLL_HD_SetAutoPIPCfg_Ntf",
    "Ev_MT_BLL_HD_SetCallInRingCfg_Ntf",
    "Ev_MT_BLL_HD_SetCallOutRingCfg_Ntf",
    "Ev_MT_BLL_HD_SetEnablePresetBannerCfg_Ntf",
    "Ev_MT_BLL_HD_SetOsdBannerInfoCfg_Ntf",
    "Ev_MT_BLL_HD_SetMtcBannerInfoCfg_Ntf",
    "Ev_MT_BLL_HD_SetLabelInfoCfg_Ntf",
    "Ev_MT_BLL_HD_SetAutoSleepCfg_Ntf",
    "Ev_MT_BLL_HD_SetSysTimeCfg_Ntf",
    "Ev_MT_BLL_HD_SetMicGainCfg_Ntf",
    "Ev_MT_BLL_HD_SetAecDebugCfg_Ntf",
    "Ev_MT_BLL_HD_SetAudInPortListCfg_Ntf",
    "Ev_MT_BLL_HD_SetAudOutPortListCfg_Ntf",
    "Ev_MT_BLL_HD_SetPri1stVidInPortCfg_Ntf",
    "Ev_MT_BLL_HD_SetPri2ndVidInPortCfg_Ntf",
    "Ev_MT_BLL_HD_SetAssVidInPortCfg_Ntf",
    "Ev_MT_BLL_HD_SetMultiVideoCfg_Ntf",
    "Ev_MT_BLL_HD_SetMainFstDisplayRatioCfg_Ntf",
    "Ev_MT_BLL_HD_SetMainSecDisplayRatioCfg_Ntf",
    "Ev_MT_BLL_HD_SetAssDisplayRatioCfg_Ntf",
    "Ev_MT_BLL_HD_SetVideoMatrixSchemeCfg_Ntf",
    "Ev_MT_BLL_HD_SetLastDisplayCfg_Ntf",
    "Ev_MT_BLL_HD_SetImageNoiseLevelCfg_Ntf",
    "Ev_MT_BLL_HD_SetImageEnhancementCfg_Ntf",
    "Ev_MT_BLL_HD_SetPri1stDeformationTensileCfg_Ntf",
    "Ev_MT_BLL_HD_SetPri2ndDeformationTensileCfg_Ntf",
    "Ev_MT_BLL_HD_SetAssDeformationTensileCfg_Ntf",
    "Ev_MT_BLL_HD_SetPri1stGeometricScalingCfg_Ntf",
    "Ev_MT_BLL_HD_SetPri2ndGeometricScalingCfg_Ntf",
    "Ev_MT_BLL_HD_SetAssGeometricScalingCfg_Ntf",
    "Ev_MT_BLL_HD_SetEdgePixelCfg_Ntf",
    "Ev_MT_BLL_HD_SetCameraListCfg_Ntf",
    "Ev_MT_BLL_HD_SetSerialCtrlCfg_Ntf",
    "Ev_MT_BLL_HD_SetVGAImageAdjustCfg_Ntf",
    "Ev_MT_BLL_HD_SetVideoSrcTagCfg_Ntf",
    "Ev_MT_BLL_HD_SetSnapShotFtpCfgCfg_Ntf",
    "Ev_MT_BLL_HD_SetVgaOutBrightCfg_Ntf",
    "Ev_MT_BLL_HD_SetVgaOutContrastCfg_Ntf",
    "Ev_MT_BLL_SetVidImgParam_Ntf",
    "Ev_MT_BLL_HD_SetPresetNameInfoCfg_Ntf",
    "Ev_MT_BLL_HD_SetVgaOutSaturationCfg_Ntf",
    "Ev_MT_BLL_HD_SetRouteCfgListCfg_Ntf",
    "Ev_MT_BLL_HD_SetEthWorkModeListCfg_Ntf",
    "Ev_MT_BLL_HD_SetEthnetCfgCfg_Ntf",
    "Ev_MT_BLL_HD_SetEthPPPoECfgCfg_Ntf",
    "Ev_MT_BLL_HD_SetWifiWorkModeCfg_Ntf",
    "Ev_MT_BLL_HD_SetWifiApCfgCfg_Ntf",
    "Ev_MT_BLL_HD_SetWifiClientCfgCfg_Ntf",
    "Ev_MT_BLL_HD_SetE1CfgCfg_Ntf",
    "Ev_MT_BLL_HD_SetWifiCurConnectedInfoRt_Ntf",
    "Ev_MT_BLL_HD_SetMobileDataWorkModeCfg_Ntf",
    "Ev_MT_BLL_HD_SetMobileDataConnectedInfoRt_Ntf",
    "Ev_MT_BLL_SetNetUsedInfoRt_Ntf",
    "Ev_MT_BLL_ApsLoginResult_Ntf",
    "Ev_MT_BLL_AgentLogInResult_Ntf",
    "Ev_MT_BLL_AgentLogOutResult_Ntf",
    "Ev_MT_BLL_Agent_PackLog_Ntf",
    "Ev_MT_BLL_Agent_SetPackLogInfo_Ntf",
    "Ev_MT_BLL_Agent_DevicePerformance_Ntf",
    "Ev_MT_BLL_SrvAddrsChanged_Ntf",
    "Ev_MT_BLL_GetStartNetCapture_Cmd",
    "Ev_MT_BLL_Conf_UISynchronize_Ntf",
    "Ev_MT_BLL_CodecSleepState_Ntf",
    "Ev_MT_BLL_CodecSleepFailReason_Ntf",
    "Ev_MT_BLL_SleepCountDown_Ntf",
    "Ev_MT_BLL_CheckUpgradeResult_Ntf",
    "Ev_MT_BLL_UpgradeVersionInfo_Ntf",
    "Ev_MT_BLL_AutoLoadUpgradeFileOk_Ntf",
    "Ev_MT_BLL_UpgradeFileDownloadInfo_Ntf",
    "Ev_MT_BLL_UpgradeFileDownloadOk_Ntf",
    "Ev_MT_BLL_UpgradeDisconnectServer_Ntf",
    "Ev_MT_BLL_UpgradeSysFileUpdateStatus_Ntf",
    "Ev_MT_BLL_OqcResetSystem_Ntf",
    "Ev_MT_BLL_SetVidEncQcModeCfg_Ntf",
    "Ev_MT_BLL_NetCaptureState_Ntf",
    "Ev_MT_BLL_SrvStartResult_Ntf",
    "Ev_MT_BLL_SrvEndtResult_Ntf",
    "Ev_MT_BLL_Ethernet_GetDHCPLeaseInfo_Rsp",
    "Ev_MT_BLL_Ethernet_DHCPLeaseInfo_Ntf",
    "Ev_MT_BLL_PPPoE_GetLinkState_Rsp",
    "Ev_MT_BLL_PPPoE_LinkState_Ntf",
    "Ev_MT_BLL_PPPoE_GetStatisInfo_Rsp",
    "Ev_MT_BLL_ROUTE_GetAllRoute_Rsp",
    "Ev_MT_BLL_ROUTE_AddRoute_Ntf",
    "Ev_MT_BLL_ROUTE_DelRoute_Ntf",
    "Ev_MT_BLL_ROUTE_ModifyRoute_Ntf",
    "Ev_MT_BLL_WIFI_GetWorkMode_Rsp",
    "Ev_MT_BLL_WIFI_LinkState_Rsp",
    "Ev_MT_BLL_WIFI_LinkState_Ntf",
    "Ev_MT_BLL_WIFI_GetModClientProperty_Rsp",
    "Ev_MT_BLL_WIFI_GetWifiCurConnectedInfo_Rsp",
    "Ev_MT_BLL_WIFI_GetCurWifiStatisInfo_Rsp",
    "Ev_MT_BLL_MOBILEDATA_LinkState_Ntf",
    "Ev_MT_BLL_MOBILEDATA_GetWorkMode_Rsp",
    "Ev_MT_BLL_MOBILEDATA_GetDetailInfo_Rsp",
    "Ev_MT_BLL_MOBILEDATA_GetCurStatisInfo_Rsp",
    "Ev_MT_BLL_NET_IPMACConflicted_Ntf",
    "Ev_MT_BLL_Ethernet_GetIpByDNSInfo_Rsp",
    "Ev_MT_BLL_HD_SetResizeModeCfg_Ntf",
    "Ev_MT_BLL_SetUserInfoFromApsRt_Ntf",
    "Ev_MT_BLL_Net_AddLimitedIpResult_Ntf",
    "Ev_MT_BLL_Net_DelLimitedIpResult_Ntf",
    "Ev_MT_BLL_Net_ModLimitedIpResult_Ntf",
    "Ev_MT_BLL_Net_SetLimitedIpCfg_Ntf",
    "Ev_MT_BLL_Net_AddLimitedIpResult_Rsp",
    "Ev_MT_BLL_Net_DelLimitedIpResult_Rsp",
    "Ev_MT_BLL_Net_ModLimitedIpResult_Rsp",
    "Ev_MT_BLL_SysHint_Ntf",
    "Ev_MT_BLL_SetOsdLogCtrl_Ntf",
    "Ev_MT_BLL_SetHasWizardConfigedCfg_Ntf",
    "Ev_MT_BLL_HD_SetFastCallListCfg_Ntf",
    "Ev_MT_BLL_ReInitDss_Ntf",
    "Ev_MT_BLL_SetShowConfNameCfg_Ntf",
    "Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf",
    "Ev_MT_BLL_Ethernet_LinkState_Ntf",
    "Ev_MT_BLL_PackageLostRatio_Ntf",
    "Ev_MT_BLL_WIFI_ModClientProperty_Ntf",
    "Ev_MT_BLL_SetTForceSet323StackCfg_Ntf",
    "Ev_MT_BLL_SetServerLoginPortCfg_Ntf",
    "Ev_MT_BLL_HD_EthnetCardChange_Ntf",
    "Ev_MT_BLL_HD_SetVideoOutTagCfg_Ntf",
    "Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Ntf",
    "Ev_MT_BLL_HD_SetSerialListCfg_Ntf",
    "Ev_MT_BLL_MfgTestRegisterInOrOut_Ntf",
    "Ev_MT_BLL_SetTRtpSamePortCfg_Ntf",
    "Ev_MT_BLL_SetConfOccupyCfg_Ntf",
    "Ev_MT_BLL_SetIsUseIpcCfg_Ntf",
    "Ev_MT_BLL_SetTEnableIpwTypeCfg_Ntf",
    "Ev_MT_BLL_SetEnableHTTPSCfg_Ntf",
    "Ev_MT_BLL_HD_SetCameraContrlExchangeCfg_Ntf",
    "Ev_MT_BLL_HD_SetCameraHeadStandCfg_Ntf",
    "Ev_MT_BLL_SetShowInOutConfCfg_Ntf",
    "Ev_MT_BLL_SetSipConnectionCfg_Ntf",
    "Ev_MT_BLL_SetTEnableStrongAutCfg_Ntf",
    "Ev_MT_BLL_ChooseSerialUse_Ntf",
    "Ev_MT_BLL_OperaterSerial_Ntf",
    "Ev_MT_BLL_SetUseTlsCertCfg_Ntf",
    "Ev_MT_BLL_SetUseGMTlsCertCfg_Ntf",
    "Ev_MT_BLL_SetSipKeepAliveItrvlCfg_Ntf",
    "Ev_MT_BLL_SetShowMtTimeCfg_Ntf",
    "Ev_MT_BLL_SetLoginStrategyCfg_Ntf",
    "Ev_MT_BLL_ImportSecCert_Ntf",
    "Ev_MT_BLL_SetSleepReaminTime_Ntf",
    "Ev_MT_BLL_SendLocalSms_Ntf",
    "Ev_MT_BLL_PressHomeButton_Ntf",
    "Ev_MT_BLL_SetShowHomeButtonCfg_Ntf",
    "Ev_MT_BLL_WIFI_WirelessScreenStateChange_Ntf",
    "Ev_MT_BLL_MTCOrbShareLoginState_Ntf",
    "Ev_MT_BLL_SetShowAssVidInVmpCfg_Ntf",
    "Ev_MT_BLL_SetTAVOCtrlOsdFuncCfg_Ntf",
    "Ev_MT_BLL_SetHttpsCertificateTypeCfg_Ntf",
    "Ev_MT_BLL_PeerNeedDynPwd_Cmd",
    "Ev_MT_BLL_CancelAuth_Ntf",
    "Ev_MT_BLL_VerifyDynamicPwdRes_Ntf",
    "Ev_MT_BLL_HD_SoftIntegritySelfTest_Ntf",
    "Ev_MT_BLL_RtSetAgentInfo_Ntf",
    "Ev_MT_BLL_GmAndRandomNumSelfTest_Ntf",
    "Ev_MT_BLL_KeyPairConsistencySelfTest_Ntf",
    "Ev_MT_BLL_SetQtSettingCfg_Ntf",
    "Ev_MT_BLL_SetQtKeyUpdateModeCfg_Ntf",
    "Ev_MT_BLL_SetQtStartServerResRt_Ntf",
    "Ev_MT_QtClientCreatSession_Ntf",
    "Ev_MT_BLL_QtPrePareKeyError_Ntf",
    "Ev_MT_BLL_HaveBeenKicked_Ntf",
    "Ev_MT_BLL_GetDynamicPwd_Ntf",
    "Ev_MT_BLL_CheckDynamicPwd_Ntf",
    "Ev_MT_BLL_HD_SetVGAImageOutAdjustCfg_Ntf",
    "Ev_MT_BLL_CleanDynamicPwd_Ntf",
    "Ev_MT_BLL_ResetSecKey_Ntf",
    "Ev_MT_BLL_HD_SetCameraVidStdCfg_Ntf",
    "Ev_MT_BLL_EntityDeviceKeyCodeNtf",
    "Ev_MT_BLL_DeviceRemoteCtrlVersion_Ntf",
    "Ev_MT_BLL_ResetSystem_Ntf",
    "Ev_MT_BLL_ResetOsdAdminPwd_Ntf",
    "Ev_MT_BLL_GetWebMtcLoginState_Ntf",
    "Ev_MT_BLL_HD_SetCameraLastPosCfgCfg_Ntf",
    "Ev_MT_BLL_SetShowLostPktCfg_Ntf",
    "Ev_MT_BLL_SetUserLoginPwdTimeoutCfg_Ntf",
    "Ev_MT_BLL_SetEnableSecureCfg_Ntf",
    "Ev_MT_BLL_GetUserLoginLockState_Ntf",
    "Ev_MT_BLL_SetShortCutKeyCfg_Ntf",
    "Ev_MT_BLL_SetUseZurTelnetCfg_Ntf",
    "Ev_MT_BLL_HD_SetSdiListCfg_Ntf",
    "Ev_MT_BLL_ResetAdminUserInfo_Ntf",
    "Ev_MT_BLL_HD_SetCameraEnableDigZoomCfg_Ntf",
    "Ev_MT_BLL_SetKisServer_Ntf",
    "Ev_MT_BLL_SetAiMtFunction_Ntf",
    "Ev_MT_BLL_GetKisConnectStatus_Ntf",
    "Ev_MT_BLL_KisConnectChangeStatus_Ntf",
    "Ev_MT_BLL_GetAiMtAllFaceSignInfo_Ntf",
    "Ev_MT_BLL_GetAiMtPeopleCountInfo_Ntf",
    "Ev_MT_BLL_GetAllAiMtFunctionStatus_Ntf",
    "Ev_MT_BLL_SetAiWakeupOrSleepMtCfg_Ntf",
    "Ev_MT_BLL_SetFunctionIconCfg_Ntf",
    "Ev_MT_BLL_GetAiIModuleConnectStatus_Ntf",
    "Ev_MT_BLL_AiCaptionConf_Ntf",
    "Ev_MT_BLL_SetAiFuncCfgListCfg_Ntf",
    "Ev_MT_BLL_SetAiFuncCfg_Ntf",
    "Ev_MT_BLL_AiExtractCode_Ntf",
    "Ev_MT_BLL_SetCommEnableCfg_Ntf",
    "Ev_MT_BLL_SetCommEnableListCfg_Ntf",
    "Ev_MT_BLL_SetAiCamera_Ntf",
    "Ev_MT_BLL_FaceCheckInInfo_Ntf",
    "Ev_MT_BLL_PeopleCountingResult_Ntf",
    "Ev_MT_BLL_PeopleCountingState_Ntf",
    "Ev_MT_BLL_ElectronicNamePlateState_Ntf",
    "Ev_MT_BLL_FaceCheckInState_Ntf",
    "Ev_MT_BLL_AiPersonVoice_Ntf",
    "Ev_MT_BLL_AiMachineVoice_Ntf",
    "Ev_MT_BLL_AiCreateConf_Ntf",
    "Ev_MT_BLL_AiVideoConference_Ntf",
    "Ev_MT_BLL_AiSendAss_Ntf",
    "Ev_MT_BLL_AiMuteConf_Ntf",
    "Ev_MT_BLL_AiHangConf_Ntf",
    "Ev_MT_BLL_AiEndConf_Ntf",
    "Ev_MT_BLL_AiQuietConf_Ntf",
    "Ev_MT_BLL_AiApplyChair_Ntf",
    "Ev_MT_BLL_AiNamePlate_Ntf",
    "Ev_MT_BLL_AiGuideVideo_Ntf",
    "Ev_MT_BLL_AiAdaptiveFram_Ntf",
    "Ev_MT_BLL_AiSmartTrack_Ntf",
    "Ev_MT_BLL_AiPeopleLable_Ntf",
    "Ev_MT_BLL_AiFaceSign_Ntf",
    "Ev_MT_BLL_AiConfRecord_Ntf",
    "Ev_MT_BLL_AiAudState_Ntf",
    "Ev_MT_BLL_Conf_JoinAliConfParam_Ntf",
    "Ev_MT_BLL_Conf_GetAliUserDetail_Ntf",
    "Ev_MT_BLL_Conf_NtCsvAddUserRst_Ntf",
    "Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf"
};

struct FsetSubscribeRig {
  mtbustest::BusHarness bus;
  mtbustest::FakePeer gateway = bus.Fake("fset-gateway");
  FsetBaseApi api;
  CMtBaseFSet* set = nullptr;

  FsetSubscribeRig() {
    FsetProbe::Reset();
    EXPECT_EQ(bus.Call([this] { return MtApiAppStart(api.Binding()); }), 0u);
    set = FsetMakeSet(0, 1, gateway.InsId(), FsetParam(7, 1, "", "x"));
    api.Put(1, set);
  }
  ~FsetSubscribeRig() {
    MtApiAppStop();
    if (set != nullptr) set->Release();
  }
};

std::vector<std::string> FsetNamesOf(const mtbustest::Expectation& e) {
  std::vector<std::string> out;
  if (!e.Found()) return out;
  EXPECT_EQ(e.Msg().GetBodyCount(), 1u);
  const auto* ids = e.Msg().GetBody<mt::TSubsMsgID>(0);
  if (ids == nullptr) {
    ADD_FAILURE() << "no TSubsMsgID body";
    return out;
  }
  for (const auto& n : ids->msgid()) out.push_back(n);
  return out;
}

TEST(FsetSubscribe, OneCommandCarriesTheListInOrderWithNoNameTwice) {
  FsetSubscribeRig rig;
  rig.set->SubscribeMsg();
  auto got = rig.gateway.Expect(ev::Ev_MT_Subscribe_Cmd).From(kMtApiInsBase + 1);
  rig.gateway.ExpectNothingElse();
  const std::vector<std::string> names = FsetNamesOf(got);
  ASSERT_EQ(names.size(), 347u);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], kFsetSubscribeExpected[i]) << "entry " << i + 1;
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 347u);

  // The shape the list is known by: 346 of the terminal's names and one
  // other; by ending 328, 16, 2 and the one joined without an underscore.
  size_t bll = 0, ntf = 0, rsp = 0, cmd = 0, joined = 0;
  auto ends = [](const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
  };
  for (const auto& n : names) {
    if (n.rfind("Ev_MT_BLL_", 0) == 0) ++bll;
    if (ends(n, "_Ntf")) ++ntf;
    else if (ends(n, "_Rsp")) ++rsp;
    else if (ends(n, "_Cmd")) ++cmd;
    else if (ends(n, "Ntf")) ++joined;
  }
  EXPECT_EQ(bll, 346u);
  EXPECT_EQ(ntf, 328u);
  EXPECT_EQ(rsp, 16u);
  EXPECT_EQ(cmd, 2u);
  EXPECT_EQ(joined, 1u);
}

TEST(FsetSubscribe, ASecondRunSendsTheSameWholeList) {
  FsetSubscribeRig rig;
  rig.set->SubscribeMsg();
  const auto first = FsetNamesOf(rig.gateway.Expect(ev::Ev_MT_Subscribe_Cmd));
  rig.set->SubscribeMsg();
  const auto second = FsetNamesOf(rig.gateway.Expect(ev::Ev_MT_Subscribe_Cmd));
  rig.gateway.ExpectNothingElse();
  EXPECT_EQ(first.size(), 347u);
  EXPECT_EQ(first, second);
}

}  // namespace
