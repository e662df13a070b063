// The base session's subscription: one Ev_MT_Subscribe_Cmd with the list's
// names in order, sent again whole at every run.

#include <gtest/gtest.h>

#include <algorithm>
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
    ev::Ev_MT_BLL_MTCAddUser_Ntf,
    ev::Ev_MT_BLL_MTCMUser_Ntf,
    ev::Ev_MT_BLL_MTCDUser_Ntf,
    ev::Ev_MT_BLL_MTCLogOut_Ntf,
    ev::Ev_MT_BLL_SetIPQoSCfg_Ntf,
    ev::Ev_MT_BLL_SetMTUCfg_Ntf,
    ev::Ev_MT_BLL_SetNATCfg_Ntf,
    ev::Ev_MT_BLL_SetAPSListCfg_Ntf,
    ev::Ev_MT_BLL_SetCurAPSRt_Ntf,
    ev::Ev_MT_BLL_SetCSUCfg_Ntf,
    ev::Ev_MT_BLL_SetRtcSvrCfg_Ntf,
    ev::Ev_MT_BLL_SetGKCfg_Ntf,
    ev::Ev_MT_BLL_SetSUSCfg_Ntf,
    ev::Ev_MT_BLL_SetSusManuCfg_Ntf,
    ev::Ev_MT_BLL_SetNMSCfg_Ntf,
    ev::Ev_MT_BLL_SetNmsManuCfg_Ntf,
    ev::Ev_MT_BLL_SetNTSCfg_Ntf,
    ev::Ev_MT_BLL_SetNtsManuCfg_Ntf,
    ev::Ev_MT_BLL_SetNTPCfg_Ntf,
    ev::Ev_MT_BLL_SetNtpManuCfg_Ntf,
    ev::Ev_MT_BLL_SetVODCfg_Ntf,
    ev::Ev_MT_BLL_SetVRSCfg_Ntf,
    ev::Ev_MT_BLL_SetDCSCfg_Ntf,
    ev::Ev_MT_BLL_SetStreamMediaCfg_Ntf,
    ev::Ev_MT_BLL_SetSipSvrCfg_Ntf,
    ev::Ev_MT_BLL_SetSipSvrManuCfg_Ntf,
    ev::Ev_MT_BLL_SetPlatformApiRt_Ntf,
    ev::Ev_MT_BLL_SetMicroBlogRt_Ntf,
    ev::Ev_MT_BLL_SetSocks5PxyCfg_Ntf,
    ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf,
    ev::Ev_MT_BLL_SetUserPrevilegeRt_Ntf,
    ev::Ev_MT_BLL_SetH323Cfg_Ntf,
    ev::Ev_MT_BLL_SetSipCfg_Ntf,
    ev::Ev_MT_BLL_SetMCCfg_Ntf,
    ev::Ev_MT_BLL_SetAudVolInCfg_Ntf,
    ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf,
    ev::Ev_MT_BLL_SetAudVolOutSoftCfg_Ntf,
    ev::Ev_MT_BLL_SetAgcCfg_Ntf,
    ev::Ev_MT_BLL_SetAecCfg_Ntf,
    ev::Ev_MT_BLL_SetLostPktResendCfg_Ntf,
    ev::Ev_MT_BLL_SetAudioPrecedenceCfg_Ntf,
    ev::Ev_MT_BLL_SetPriVidEncParamCfg_Ntf,
    ev::Ev_MT_BLL_SetAssVidEncParamCfg_Ntf,
    ev::Ev_MT_BLL_SetVideoDecParamCfg_Ntf,
    ev::Ev_MT_BLL_SetAudioPriorCfg_Ntf,
    ev::Ev_MT_BLL_SetPriVidPriorCfg_Ntf,
    ev::Ev_MT_BLL_SetPcAssVidPriorCfg_Ntf,
    ev::Ev_MT_BLL_SetVidAssVidPriorCfg_Ntf,
    ev::Ev_MT_BLL_SetPlayAniSoundInIdleCfg_Ntf,
    ev::Ev_MT_BLL_SetCodecVideoSrcCfg_Ntf,
    ev::Ev_MT_BLL_SetMCInfoRt_Ntf,
    ev::Ev_MT_BLL_SetCallInfoRt_Ntf,
    ev::Ev_MT_BLL_SetChanInfoRt_Ntf,
    ev::Ev_MT_BLL_SetChrmanPollSchemesCfg_Ntf,
    ev::Ev_MT_BLL_SetChrmanOperateCfg_Ntf,
    ev::Ev_MT_BLL_SetShowConfStateCfg_Ntf,
    ev::Ev_MT_BLL_SetShowConfTimeCfg_Ntf,
    ev::Ev_MT_BLL_SetShowSystimeTimeCfg_Ntf,
    ev::Ev_MT_BLL_SetShowShortMsgInConfCfg_Ntf,
    ev::Ev_MT_BLL_SetShowAppTipsCfg_Ntf,
    ev::Ev_MT_BLL_SetStaticPicCfg_Ntf,
    ev::Ev_MT_BLL_SetTelephoneCfg_Ntf,
    ev::Ev_MT_BLL_SetAutoCallCfg_Ntf,
    ev::Ev_MT_BLL_SetFECCCfg_Ntf,
    ev::Ev_MT_BLL_SetAutoLoginCfg_Ntf,
    ev::Ev_MT_BLL_SetAsymmetricNetCfg_Ntf,
    ev::Ev_MT_BLL_SetUseCallFWCfg_Ntf,
    ev::Ev_MT_BLL_SetBandWidthTestCfg_Ntf,
    ev::Ev_MT_BLL_SetMCResendParamCfg_Ntf,
    ev::Ev_MT_BLL_SetDualStramSrcAdjCfg_Ntf,
    ev::Ev_MT_BLL_SetCallProtocolCfg_Ntf,
    ev::Ev_MT_BLL_SetEncryptTypeCfg_Ntf,
    ev::Ev_MT_BLL_SetKeepAliveItrvlCfg_Ntf,
    ev::Ev_MT_BLL_SetFECCfg_Ntf,
    ev::Ev_MT_BLL_SetCallRateLvCfg_Ntf,
    ev::Ev_MT_BLL_SetVidBitRationCfg_Ntf,
    ev::Ev_MT_BLL_SetTerlInfoRt_Ntf,
    ev::Ev_MT_BLL_SetTerminalNameCfg_Ntf,
    ev::Ev_MT_BLL_SetEmailCfg_Ntf,
    ev::Ev_MT_BLL_SetLoginPwdCfg_Ntf,
    ev::Ev_MT_BLL_SetPortCfg_Ntf,
    ev::Ev_MT_BLL_SetLogCfg_Ntf,
    ev::Ev_MT_BLL_SetSysUpgradeRt_Ntf,
    ev::Ev_MT_BLL_SetConfUsedPortsRt_Ntf,
    ev::Ev_MT_BLL_SetMcUsedPortsRt_Ntf,
    ev::Ev_MT_BLL_SetVodUsedPortsRt_Ntf,
    ev::Ev_MT_BLL_SetImUsedPortsRt_Ntf,
    ev::Ev_MT_BLL_SetLoginIMParamCfg_Ntf,
    ev::Ev_MT_BLL_SetAnswerModeCfg_Ntf,
    ev::Ev_MT_BLL_BandwidthTestResult_Ntf,
    ev::Ev_MT_BLL_SetSysCtrlSrvInfoRt_Ntf,
    ev::Ev_MT_BLL_SetSysCtrlSrvNumRt_Ntf,
    ev::Ev_MT_BLL_SetSysCtrlDefSrvInfoCfg_Ntf,
    ev::Ev_MT_BLL_SetSysCtrlDefSrvNumCfg_Ntf,
    ev::Ev_MT_BLL_SetCallBitrateCfg_Ntf,
    ev::Ev_MT_BLL_SetAutoSendSharedContentCfg_Ntf,
    ev::Ev_MT_BLL_SetLoginPlatformSrvCfg_Ntf,
    ev::Ev_MT_BLL_SetSvrLoginTacticsCfg_Ntf,
    ev::Ev_MT_BLL_SetIsH323StackStandRt_Ntf,
    ev::Ev_MT_BLL_SetH323CallingPortRt_Ntf,
    ev::Ev_MT_BLL_SetH264SvcCfg_Ntf,
    ev::Ev_MT_BLL_SetLoadAdaptiveVideoCfg_Ntf,
    ev::Ev_MT_BLL_SetInnerMcAssVidCfgCfg_Ntf,
    ev::Ev_MT_BLL_SetH460Cfg_Ntf,
    ev::Ev_MT_BLL_SetH323PxyCfg_Ntf,
    ev::Ev_MT_BLL_SetApsLoginParamCfg_Ntf,
    ev::Ev_MT_BLL_SetSusLoginParamCfg_Ntf,
    ev::Ev_MT_BLL_SetSmoothSendCfg_Ntf,
    ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf,
    ev::Ev_MT_BLL_SetUseHTTPCfg_Ntf,
    ev::Ev_MT_BLL_SetUseFtpCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetShortMsgCfg_Ntf,
    ev::Ev_MT_BLL_SetAnsCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetDispModeCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetHDResOutputCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetCallInRingRt_Ntf,
    ev::Ev_MT_BLL_HD_SetCallOutRingRt_Ntf,
    ev::Ev_MT_BLL_HD_SetKeyboardRingCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetAutoPIPCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetCallInRingCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetCallOutRingCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetEnablePresetBannerCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetOsdBannerInfoCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetMtcBannerInfoCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetLabelInfoCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetAutoSleepCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetSysTimeCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetMicGainCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetAecDebugCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetAudInPortListCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetAudOutPortListCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetPri1stVidInPortCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetPri2ndVidInPortCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetAssVidInPortCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetMultiVideoCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetMainFstDisplayRatioCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetMainSecDisplayRatioCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetAssDisplayRatioCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetVideoMatrixSchemeCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetLastDisplayCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetImageNoiseLevelCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetImageEnhancementCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetPri1stDeformationTensileCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetPri2ndDeformationTensileCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetAssDeformationTensileCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetPri1stGeometricScalingCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetPri2ndGeometricScalingCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetAssGeometricScalingCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetEdgePixelCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetCameraListCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetSerialCtrlCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetVGAImageAdjustCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetVideoSrcTagCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetSnapShotFtpCfgCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetVgaOutBrightCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetVgaOutContrastCfg_Ntf,
    ev::Ev_MT_BLL_SetVidImgParam_Ntf,
    ev::Ev_MT_BLL_HD_SetPresetNameInfoCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetVgaOutSaturationCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetRouteCfgListCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetEthWorkModeListCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetEthnetCfgCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetEthPPPoECfgCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetWifiWorkModeCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetWifiApCfgCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetWifiClientCfgCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetE1CfgCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetWifiCurConnectedInfoRt_Ntf,
    ev::Ev_MT_BLL_HD_SetMobileDataWorkModeCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetMobileDataConnectedInfoRt_Ntf,
    ev::Ev_MT_BLL_SetNetUsedInfoRt_Ntf,
    ev::Ev_MT_BLL_ApsLoginResult_Ntf,
    ev::Ev_MT_BLL_AgentLogInResult_Ntf,
    ev::Ev_MT_BLL_AgentLogOutResult_Ntf,
    ev::Ev_MT_BLL_Agent_PackLog_Ntf,
    ev::Ev_MT_BLL_Agent_SetPackLogInfo_Ntf,
    ev::Ev_MT_BLL_Agent_DevicePerformance_Ntf,
    ev::Ev_MT_BLL_SrvAddrsChanged_Ntf,
    ev::Ev_MT_BLL_GetStartNetCapture_Cmd,
    ev::Ev_MT_BLL_Conf_UISynchronize_Ntf,
    ev::Ev_MT_BLL_CodecSleepState_Ntf,
    ev::Ev_MT_BLL_CodecSleepFailReason_Ntf,
    ev::Ev_MT_BLL_SleepCountDown_Ntf,
    ev::Ev_MT_BLL_CheckUpgradeResult_Ntf,
    ev::Ev_MT_BLL_UpgradeVersionInfo_Ntf,
    ev::Ev_MT_BLL_AutoLoadUpgradeFileOk_Ntf,
    ev::Ev_MT_BLL_UpgradeFileDownloadInfo_Ntf,
    ev::Ev_MT_BLL_UpgradeFileDownloadOk_Ntf,
    ev::Ev_MT_BLL_UpgradeDisconnectServer_Ntf,
    ev::Ev_MT_BLL_UpgradeSysFileUpdateStatus_Ntf,
    ev::Ev_MT_BLL_OqcResetSystem_Ntf,
    ev::Ev_MT_BLL_SetVidEncQcModeCfg_Ntf,
    ev::Ev_MT_BLL_NetCaptureState_Ntf,
    ev::Ev_MT_BLL_SrvStartResult_Ntf,
    ev::Ev_MT_BLL_SrvEndtResult_Ntf,
    ev::Ev_MT_BLL_Ethernet_GetDHCPLeaseInfo_Rsp,
    ev::Ev_MT_BLL_Ethernet_DHCPLeaseInfo_Ntf,
    ev::Ev_MT_BLL_PPPoE_GetLinkState_Rsp,
    ev::Ev_MT_BLL_PPPoE_LinkState_Ntf,
    ev::Ev_MT_BLL_PPPoE_GetStatisInfo_Rsp,
    ev::Ev_MT_BLL_ROUTE_GetAllRoute_Rsp,
    ev::Ev_MT_BLL_ROUTE_AddRoute_Ntf,
    ev::Ev_MT_BLL_ROUTE_DelRoute_Ntf,
    ev::Ev_MT_BLL_ROUTE_ModifyRoute_Ntf,
    ev::Ev_MT_BLL_WIFI_GetWorkMode_Rsp,
    ev::Ev_MT_BLL_WIFI_LinkState_Rsp,
    ev::Ev_MT_BLL_WIFI_LinkState_Ntf,
    ev::Ev_MT_BLL_WIFI_GetModClientProperty_Rsp,
    ev::Ev_MT_BLL_WIFI_GetWifiCurConnectedInfo_Rsp,
    ev::Ev_MT_BLL_WIFI_GetCurWifiStatisInfo_Rsp,
    ev::Ev_MT_BLL_MOBILEDATA_LinkState_Ntf,
    ev::Ev_MT_BLL_MOBILEDATA_GetWorkMode_Rsp,
    ev::Ev_MT_BLL_MOBILEDATA_GetDetailInfo_Rsp,
    ev::Ev_MT_BLL_MOBILEDATA_GetCurStatisInfo_Rsp,
    ev::Ev_MT_BLL_NET_IPMACConflicted_Ntf,
    ev::Ev_MT_BLL_Ethernet_GetIpByDNSInfo_Rsp,
    ev::Ev_MT_BLL_HD_SetResizeModeCfg_Ntf,
    ev::Ev_MT_BLL_SetUserInfoFromApsRt_Ntf,
    ev::Ev_MT_BLL_Net_AddLimitedIpResult_Ntf,
    ev::Ev_MT_BLL_Net_DelLimitedIpResult_Ntf,
    ev::Ev_MT_BLL_Net_ModLimitedIpResult_Ntf,
    ev::Ev_MT_BLL_Net_SetLimitedIpCfg_Ntf,
    ev::Ev_MT_BLL_Net_AddLimitedIpResult_Rsp,
    ev::Ev_MT_BLL_Net_DelLimitedIpResult_Rsp,
    ev::Ev_MT_BLL_Net_ModLimitedIpResult_Rsp,
    ev::Ev_MT_BLL_SysHint_Ntf,
    ev::Ev_MT_BLL_SetOsdLogCtrl_Ntf,
    ev::Ev_MT_BLL_SetHasWizardConfigedCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetFastCallListCfg_Ntf,
    ev::Ev_MT_BLL_ReInitDss_Ntf,
    ev::Ev_MT_BLL_SetShowConfNameCfg_Ntf,
    ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf,
    ev::Ev_MT_BLL_Ethernet_LinkState_Ntf,
    ev::Ev_MT_BLL_PackageLostRatio_Ntf,
    ev::Ev_MT_BLL_WIFI_ModClientProperty_Ntf,
    ev::Ev_MT_BLL_SetTForceSet323StackCfg_Ntf,
    ev::Ev_MT_BLL_SetServerLoginPortCfg_Ntf,
    ev::Ev_MT_BLL_HD_EthnetCardChange_Ntf,
    ev::Ev_MT_BLL_HD_SetVideoOutTagCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetSerialListCfg_Ntf,
    ev::Ev_MT_BLL_MfgTestRegisterInOrOut_Ntf,
    ev::Ev_MT_BLL_SetTRtpSamePortCfg_Ntf,
    ev::Ev_MT_BLL_SetConfOccupyCfg_Ntf,
    ev::Ev_MT_BLL_SetIsUseIpcCfg_Ntf,
    ev::Ev_MT_BLL_SetTEnableIpwTypeCfg_Ntf,
    ev::Ev_MT_BLL_SetEnableHTTPSCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetCameraContrlExchangeCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetCameraHeadStandCfg_Ntf,
    ev::Ev_MT_BLL_SetShowInOutConfCfg_Ntf,
    ev::Ev_MT_BLL_SetSipConnectionCfg_Ntf,
    ev::Ev_MT_BLL_SetTEnableStrongAutCfg_Ntf,
    ev::Ev_MT_BLL_ChooseSerialUse_Ntf,
    ev::Ev_MT_BLL_OperaterSerial_Ntf,
    ev::Ev_MT_BLL_SetUseTlsCertCfg_Ntf,
    ev::Ev_MT_BLL_SetUseGMTlsCertCfg_Ntf,
    ev::Ev_MT_BLL_SetSipKeepAliveItrvlCfg_Ntf,
    ev::Ev_MT_BLL_SetShowMtTimeCfg_Ntf,
    ev::Ev_MT_BLL_SetLoginStrategyCfg_Ntf,
    ev::Ev_MT_BLL_ImportSecCert_Ntf,
    ev::Ev_MT_BLL_SetSleepReaminTime_Ntf,
    ev::Ev_MT_BLL_SendLocalSms_Ntf,
    ev::Ev_MT_BLL_PressHomeButton_Ntf,
    ev::Ev_MT_BLL_SetShowHomeButtonCfg_Ntf,
    ev::Ev_MT_BLL_WIFI_WirelessScreenStateChange_Ntf,
    ev::Ev_MT_BLL_MTCOrbShareLoginState_Ntf,
    ev::Ev_MT_BLL_SetShowAssVidInVmpCfg_Ntf,
    ev::Ev_MT_BLL_SetOVRACtrlOsdFuncCfg_Ntf,
    ev::Ev_MT_BLL_SetHttpsCertificateTypeCfg_Ntf,
    ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd,
    ev::Ev_MT_BLL_CancelAuth_Ntf,
    ev::Ev_MT_BLL_VerifyDynamicPwdRes_Ntf,
    ev::Ev_MT_BLL_HD_SoftIntegritySelfTest_Ntf,
    ev::Ev_MT_BLL_RtSetAgentInfo_Ntf,
    ev::Ev_MT_BLL_GmAndRandomNumSelfTest_Ntf,
    ev::Ev_MT_BLL_KeyPairConsistencySelfTest_Ntf,
    ev::Ev_MT_BLL_SetQtSettingCfg_Ntf,
    ev::Ev_MT_BLL_SetQtKeyUpdateModeCfg_Ntf,
    ev::Ev_MT_BLL_SetQtStartServerResRt_Ntf,
    ev::Ev_MT_QtClientCreatSession_Ntf,
    ev::Ev_MT_BLL_QtPrePareKeyError_Ntf,
    ev::Ev_MT_BLL_HaveBeenKicked_Ntf,
    ev::Ev_MT_BLL_GetDynamicPwd_Ntf,
    ev::Ev_MT_BLL_CheckDynamicPwd_Ntf,
    ev::Ev_MT_BLL_HD_SetVGAImageOutAdjustCfg_Ntf,
    ev::Ev_MT_BLL_CleanDynamicPwd_Ntf,
    ev::Ev_MT_BLL_ResetSecKey_Ntf,
    ev::Ev_MT_BLL_HD_SetCameraVidStdCfg_Ntf,
    ev::Ev_MT_BLL_EntityDeviceKeyCodeNtf,
    ev::Ev_MT_BLL_DeviceRemoteCtrlVersion_Ntf,
    ev::Ev_MT_BLL_ResetSystem_Ntf,
    ev::Ev_MT_BLL_ResetOsdAdminPwd_Ntf,
    ev::Ev_MT_BLL_GetWebMtcLoginState_Ntf,
    ev::Ev_MT_BLL_HD_SetCameraLastPosCfgCfg_Ntf,
    ev::Ev_MT_BLL_SetShowLostPktCfg_Ntf,
    ev::Ev_MT_BLL_SetUserLoginPwdTimeoutCfg_Ntf,
    ev::Ev_MT_BLL_SetEnableSecureCfg_Ntf,
    ev::Ev_MT_BLL_GetUserLoginLockState_Ntf,
    ev::Ev_MT_BLL_SetShortCutKeyCfg_Ntf,
    ev::Ev_MT_BLL_SetUseZurTelnetCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetSdiListCfg_Ntf,
    ev::Ev_MT_BLL_ResetAdminUserInfo_Ntf,
    ev::Ev_MT_BLL_HD_SetCameraEnableDigZoomCfg_Ntf,
    ev::Ev_MT_BLL_SetKisServer_Ntf,
    ev::Ev_MT_BLL_SetAiMtFunction_Ntf,
    ev::Ev_MT_BLL_GetKisConnectStatus_Ntf,
    ev::Ev_MT_BLL_KisConnectChangeStatus_Ntf,
    ev::Ev_MT_BLL_GetAiMtAllFaceSignInfo_Ntf,
    ev::Ev_MT_BLL_GetAiMtPeopleCountInfo_Ntf,
    ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Ntf,
    ev::Ev_MT_BLL_SetAiWakeupOrSleepMtCfg_Ntf,
    ev::Ev_MT_BLL_SetFunctionIconCfg_Ntf,
    ev::Ev_MT_BLL_GetAiIModuleConnectStatus_Ntf,
    ev::Ev_MT_BLL_AiCaptionConf_Ntf,
    ev::Ev_MT_BLL_SetAiFuncCfgListCfg_Ntf,
    ev::Ev_MT_BLL_SetAiFuncCfg_Ntf,
    ev::Ev_MT_BLL_AiExtractCode_Ntf,
    ev::Ev_MT_BLL_SetCommEnableCfg_Ntf,
    ev::Ev_MT_BLL_SetCommEnableListCfg_Ntf,
    ev::Ev_MT_BLL_SetAiCamera_Ntf,
    ev::Ev_MT_BLL_FaceCheckInInfo_Ntf,
    ev::Ev_MT_BLL_PeopleCountingResult_Ntf,
    ev::Ev_MT_BLL_PeopleCountingState_Ntf,
    ev::Ev_MT_BLL_ElectronicNamePlateState_Ntf,
    ev::Ev_MT_BLL_FaceCheckInState_Ntf,
    ev::Ev_MT_BLL_AiPersonVoice_Ntf,
    ev::Ev_MT_BLL_AiMachineVoice_Ntf,
    ev::Ev_MT_BLL_AiCreateConf_Ntf,
    ev::Ev_MT_BLL_AiVideoConference_Ntf,
    ev::Ev_MT_BLL_AiSendAss_Ntf,
    ev::Ev_MT_BLL_AiMuteConf_Ntf,
    ev::Ev_MT_BLL_AiHangConf_Ntf,
    ev::Ev_MT_BLL_AiEndConf_Ntf,
    ev::Ev_MT_BLL_AiQuietConf_Ntf,
    ev::Ev_MT_BLL_AiApplyChair_Ntf,
    ev::Ev_MT_BLL_AiNamePlate_Ntf,
    ev::Ev_MT_BLL_AiGuideVideo_Ntf,
    ev::Ev_MT_BLL_AiAdaptiveFram_Ntf,
    ev::Ev_MT_BLL_AiSmartTrack_Ntf,
    ev::Ev_MT_BLL_AiPeopleLable_Ntf,
    ev::Ev_MT_BLL_AiFaceSign_Ntf,
    ev::Ev_MT_BLL_AiConfRecord_Ntf,
    ev::Ev_MT_BLL_AiAudState_Ntf,
    ev::Ev_MT_BLL_Conf_JoinAliConfParam_Ntf,
    ev::Ev_MT_BLL_Conf_GetAliUserDetail_Ntf,
    ev::Ev_MT_BLL_Conf_NtCsvAddUserRst_Ntf,
    ev::Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf,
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

  // The shape the list is known by: 346 of the terminal's names and the QT
  // client's session notice; by ending 328, 16, 2 and the one joined without
  // an underscore.
  const size_t qt = std::count(names.begin(), names.end(), ev::Ev_MT_QtClientCreatSession_Ntf);
  EXPECT_EQ(qt, 1u);
  const size_t bll = names.size() - qt;
  size_t ntf = 0, rsp = 0, cmd = 0, joined = 0;
  auto ends = [](const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
  };
  for (const auto& n : names) {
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
