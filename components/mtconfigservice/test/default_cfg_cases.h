#pragma once
// Expected defaults of every configuration key, one row per stored key in
// the order the default objects register, with the record type and the
// record in protobuf text form. The text lists exactly the fields that must
// be present. Addresses are the integers inet_addr gives on a little-endian
// host. Rows that depend on the terminal or the data store give the values
// of a terminal whose model and run-time keys are unknown (nothing in the
// data store) and with no installation password.

#include <bit>
#include <string>

namespace default_cases {

static_assert(std::endian::native == std::endian::little, "the address values below are little-endian");

struct Case {
  const char* key;
  const char* type;  // record name in package mt
  const char* text;  // null: see ExpectedText
};

inline const Case kCases[] = {
    {"emMt_Cfg_IPQoS", "TMTIPQoS", R"pb(qos_type: emDiffServ tos_type: emTOSMinDelay param_diff_service {signalling: 0 data: 0 audio: 0 video: 0} param_ip_precedence {signalling: 7 data: 0 audio: 4 video: 3})pb"},
    {"emMt_Cfg_MTU", "TU32", R"pb(value: 1468)pb"},
    {"emHD_Cfg_EthnetCfg", "TEthnetCfg", R"pb(ethnet_backupmode: emEthInterfaceModeSingle cur_cardid: 0 eth1 {enable_ip_dhcp: false static_ip: 16820672 static_mask: 16777215 static_gateway_ip: 4261456320 dhcp_ip: 0 dhcp_mask: 0 dhcp_gateway: 0 enable_dns_dhcp: false static_dns: 0 static_dns_backup: 0 dhcp_dns: 0 dhcp_dns_backup: 0} eth2 {enable_ip_dhcp: false static_ip: 33597888 static_mask: 16777215 static_gateway_ip: 4261456320 dhcp_ip: 0 dhcp_mask: 0 dhcp_gateway: 0 enable_dns_dhcp: false static_dns: 0 static_dns_backup: 0 dhcp_dns: 0 dhcp_dns_backup: 0})pb"},
    {"emMt_Cfg_NAT", "TMTNat", R"pb(enable: false ip: 0)pb"},
    {"emMt_Cfg_StreamMedia", "TMTStreamMedia", R"pb(enable: false ForwardLocalVideo: true MCIP: 3758293505 Port: 7200 ChannelName: "terminal" Password: "")pb"},
    {"emMt_Cfg_SipSvrManu", "TMtSipSvrAddr", R"pb(is_enable: false Port: 5060 Expire: 300 validate_name: "Terminal" host_port: 5060)pb"},
    {"emMt_Cfg_SipSvr", "TMtSipSvrAddr", R"pb(is_enable: false Domain: "" Ip: 0 Port: 5060 Password: "" Expire: 300 validate_name: "Terminal" host_port: 5060)pb"},
    {"emMt_Cfg_H323", "TMtH323Cfg", R"pb(call_priority: 0)pb"},
    {"emMt_Cfg_Sip", "TMtSipCfg", R"pb(enable_bfcp: false)pb"},
    {"emMt_Cfg_MC", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_AudVolIn", "TU32", R"pb(value: 16)pb"},
    {"emMt_Cfg_AudVolOut", "TU32", R"pb(value: 16)pb"},
    {"emHD_Cfg_CameraImgMode", "TU32", R"pb(value: 0)pb"},
    {"emHD_Cfg_CameraPersonFirst", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_LostPktResend", "TPrsParam", R"pb(enable: true first_time_span: 40 second_time_span: 80 third_time_span: 160 reject_time_span: 200 send_buf_time_span: 1000)pb"},
    {"emMt_Cfg_AudioPrecedence", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_PriVidEncParam", "TMTAllVideoEncoderParamCfg", R"pb(param_array: [{index: em1st h264_keyframe_interval: 3000 h264_qual_max_value: 36 h264_qual_min_value: 18 keyframe_interval: 300 qual_max_value: 31 qual_min_value: 2 h265_keyframe_interval: 3000 h265_qual_max_value: 50 h265_qual_min_value: 22 frameRate_720p: 60 frameRate_1080p: 60 framerate_4k: 30 framerate_other: 60}, {index: em2nd h264_keyframe_interval: 3000 h264_qual_max_value: 36 h264_qual_min_value: 18 keyframe_interval: 300 qual_max_value: 31 qual_min_value: 2 h265_keyframe_interval: 3000 h265_qual_max_value: 50 h265_qual_min_value: 22 frameRate_720p: 60 frameRate_1080p: 60 framerate_4k: 30}])pb"},
    {"emMt_Cfg_AssVidEncParam", "TMTAllVideoEncoderParamCfg", R"pb(param_array: [{index: em1st h264_keyframe_interval: 3000 h264_qual_max_value: 36 h264_qual_min_value: 18 keyframe_interval: 300 qual_max_value: 31 qual_min_value: 2 h265_keyframe_interval: 3000 h265_qual_max_value: 50 h265_qual_min_value: 22 frameRate_720p: 60 frameRate_1080p: 60 framerate_gt720p: 60 framerate_lt720p: 60}])pb"},
    {"emMt_Cfg_VideoDecParam", "TMTAllVideoDecoderParamCfg", R"pb(param_array: [{index: em1st type: emLPSQualityFirst}])pb"},
    {"emMt_Cfg_AudioPrior", "TMTAudioPriorCfg", R"pb(audio_format: emAOpus aac_channel_num: emCnNum1 aac_samp_freq: emASF32000)pb"},
    {"emMt_Cfg_PriVidPrior", "TMTMainVideoPriorCfg", R"pb(video_prior_param: [{video_format: emVH265 video_res: emMtResAuto}])pb"},
    {"emMt_Cfg_PcAssVidPrior", "TVidPriorParam", R"pb(video_format: emVH265 video_res: emMtResAuto)pb"},
    {"emMt_Cfg_VidAssVidPrior", "TVidPriorParam", R"pb(video_format: emVH265 video_res: emMtResAuto)pb"},
    {"emMt_Cfg_PlayAniSoundInIdle", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_ChrmanPollSchemes", "TMTChrmanPollSchemeList", R"pb(scheme_list: [{name: "方案1" scheme {media_type: emMediaAV action: emStop keep_time: 30}}])pb"},
    {"emMt_Cfg_ChrmanOperate", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_ShowConfState", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_ShowConfTime", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_ShowSystimeTime", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_ShowShortMsgInConf", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_ShowAppTips", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_StaticPic", "TStaticPicCfg", R"pb(enable_send: false)pb"},
    {"emMt_Cfg_Telephone", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_AutoCall", "TMTAutoCall", R"pb(enable: false called_ter_name: "" callrate: 768)pb"},
    {"emMt_Cfg_FECC", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_H323Pxy", "TMtH323PxyCfg", R"pb(is_enable: false srv_ip: 0 srv_port: 2776 password: "" number: "")pb"},
    {"emMt_Cfg_AutoLogin", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_AsymmetricNet", "TMtAsymmetricNetInfo", R"pb(is_enable: false up_link_rate: 1024 down_link_rate: 1024)pb"},
    {"emMt_Cfg_UseCallFW", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_BandWidthTest", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_MCResendParam", "TMTMcRSParam", R"pb(first_time_span: 40 second_time_span: 80 third_time_span: 120 reject_time_span: 1200)pb"},
    {"emMt_Cfg_DualStramSrcAdj", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_CallProtocol", "TMTCallerProtocol", R"pb(protocol: emrtc)pb"},
    {"emMt_Cfg_EncryptType", "TMTEncryptType", R"pb(type: emAuto)pb"},
    {"emMt_Cfg_KeepAliveItrvl", "TU32", R"pb(value: 30)pb"},
    {"emMt_Cfg_SipKeepAliveItrvl", "TU32", R"pb(value: 30)pb"},
    {"emMt_Cfg_FEC", "TMTFecInfo", R"pb(is_enable: true)pb"},
    {"emHD_Rt_MtRecordStatus", "TU32", R"pb(value: 0)pb"},
    {"emMt_Cfg_CallRateLv", "TU32", R"pb(value: 512)pb"},
    {"emMt_Cfg_VidBitRation", "TVidBitRationCfg", R"pb(ration_strategy: EmAssVidPri)pb"},
    {"emMt_Cfg_TerminalName", "TMtTerminalName", R"pb(e164: "" alias: "Terminal")pb"},
    {"emMt_Cfg_LoginPwd", "TMtLoginPlatformPwdCfg", R"pb(password: "" is_modify_enable: false)pb"},
    {"emMt_Cfg_Port", "TMTPortCfg", R"pb(is_used: true tcp_base_port: 60010 udp_base_port: 60040)pb"},
    {"emMt_Cfg_Log", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_AnswerMode", "TU32", R"pb(value: 1)pb"},
    {"emMt_Cfg_CallBitrate", "TMultiU32", R"pb(values: [768, 512, 1024, 4096])pb"},
    {"emMt_Cfg_AutoSendSharedContent", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_LoginPlatformSrv", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_Ans", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_Agc", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_Aec", "TAdjustAecParamCfg", R"pb(bAudo: true Val: 0 bEnable: true manualVal: 0)pb"},
    {"emMt_Cfg_SmoothSend", "TU32", R"pb(value: 0)pb"},
    {"emMt_Cfg_UseTelnet", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_UseHTTP", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_UseFtp", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_LoadAdaptiveVideo", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_InnerMcAssVidCfg", "TMTInnerMcAssVidCfg", R"pb(ass_video_format: emVH264 ass_video_res: emMtVGA1280x1024 ass_video_framerate: 10)pb"},
    {"emMt_Cfg_H264Svc", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_NMS", "TMtNMSAddr", R"pb(domain: "" ip: 0)pb"},
    {"emHD_Cfg_ShortMsg", "TMTShortMsgCfg", R"pb(font_size_index: 2 font_color_index: 0 background_color_index: 7)pb"},
    {"emHD_Cfg_DispMode", "TMTVideoShowMode", R"pb(emShowMode: emDualVideoOnSigleScreen)pb"},
    {"emHD_Cfg_HDResOutput", "TMTVideoOutPortMode", R"pb(first_priom_video_res: emVOM_HD_1080p_60fps first_priom_vga_res: emVOM_HD_SXGA_60 second_priom_video_res: emVOM_HD_1080p_60fps second_priom_vga_res: emVOM_HD_SXGA_60 ass_video_res: emVOM_HD_ORIGIN)pb"},
    {"emHD_Cfg_AutoPIP", "TBOOL32", R"pb(value: true)pb"},
    {"emHD_Cfg_CallInRing", "TU32", R"pb(value: 1)pb"},
    {"emHD_Cfg_CallOutRing", "TU32", R"pb(value: 0)pb"},
    {"emHD_Cfg_EnablePresetBanner", "TMTEnablePresetBanner", R"pb(BannerIndex: 0 bEnable: false)pb"},
    {"emHD_Cfg_OsdBannerInfo", "TMTBannerInfo", R"pb(bEnable: false UseType: 0 bk_color: "#FF0000" TextAlign: emAlignLeft RollMode: emStatic TransParent: 0 RollSpeed: emRollSlow RollNum: 0 StayTime: 1 BannerCoordinate {x: 0 y: 77} DisplayWidth: 1920 DisplayHeight: 105 TextLineSpace: 0 TextLineNum: 1 TextDisplayRatio: 100 banner_context: [{facename_type: "" text_color: "#FFFFFF" text_size: "144" text_bold: false text_italic: false text_underline: false text_content: ""}])pb"},
    {"emHD_Cfg_MtcBannerInfo", "TMTBannerInfoList", nullptr},  // built by code below
    {"emHD_Cfg_LabelInfo", "TMTLabelInfo", R"pb(emLabelType: emLabelAuto tLableCoordinate {x: 0 y: 0} emLabelPosType: emTopLeft custom_label_content: [{facename_type: "" text_color: "#ffffff" text_size: "48" text_bold: false text_italic: false text_underline: false text_content: "Terminal"}] AutoTextContent: "Terminal")pb"},
    {"emHD_Cfg_AutoSleep", "TMTAutoSleep", R"pb(bEnable: false TimeOut: 5 bAllowCall: true)pb"},
    {"emHD_Cfg_MicGain", "TU32", R"pb(value: 1)pb"},
    {"emHD_Cfg_AecDebug", "TU32", R"pb(value: 44)pb"},
    {"emHD_Cfg_AudOutPortList", "TMTHDAudOutPortList", R"pb()pb"},
    {"emHD_Cfg_MultiVideo", "TMTHDMultiVideo", R"pb()pb"},
    {"emHD_Cfg_VideoMatrixScheme", "TMTAllVideoMatrixScheme", R"pb()pb"},
    {"emHD_Cfg_LastDisplay", "TMTLastDisplay", R"pb(emLastDisplayType: emLD_LastFrame wait_timer: 5)pb"},
    {"emHD_Cfg_ImageNoiseLevel", "TMTHDImageNoise", R"pb(emNoiseLevel: emImageNoise_Disable)pb"},
    {"emHD_Cfg_ImageEnhancement", "TBOOL32", R"pb(value: false)pb"},
    {"emHD_Cfg_SerialCtrl", "TMTHDSerialCtrl", R"pb(serial_type: emRS232 band_rate: 115200 byte_size: 8 stop_bits: em1StopBit parity_check: emNoCheck)pb"},
    {"emHD_Cfg_SerialMonitorList", "TMTHDSerialMonitorList", R"pb()pb"},
    {"emHD_Cfg_SerialList", "TMTHDSerialList", R"pb()pb"},
    {"emHD_Cfg_VGAImageAdjust", "TMTVgaImageAdjustCfg", R"pb(vga1_filter_state: false vga1_phase_clock: 0 vga1_image_offset: 0 vga2_filter_state: false vga2_phase_clock: 0 vga2_image_offset: 0)pb"},
    {"emHD_Cfg_VideoSrcTag", "TMTVideoSrcTagList", R"pb()pb"},
    {"emHD_Cfg_VideoOutTag", "TMTVideoOutTagList", R"pb()pb"},
    {"emHD_Cfg_EthWorkModeList", "TEthnetWorkModeList", R"pb(card1_workmode: emEthModeAuto card2_workmode: emEthModeAuto)pb"},
    {"emHD_Cfg_EthPPPoECfg", "TEthnetPPPoECfg", R"pb(enable: false username: "" password: "" autodial: true)pb"},
    {"emHD_Cfg_WifiWorkMode", "TWifiWorkMode", R"pb(wifi_workmode: emWifiWorkModeClose wifiApConfig {ssid: "" capabilities: emWifiApKeyTypeNone key: "" dhcp_startip: 168011968 dhcp_endip: 1677961408 ip: 33794240 mask: 16777215 frequency_band: emWifiFrequencyBandType_24GHz})pb"},
    {"emHD_Cfg_WifiApCfg", "TWifiApConfiguration", R"pb(ssid: "" capabilities: emWifiApKeyTypeNone key: "" dhcp_startip: 168011968 dhcp_endip: 1677961408 ip: 33794240 mask: 16777215 frequency_band: emWifiFrequencyBandType_24GHz)pb"},
    {"emHD_Cfg_WifiClientCfg", "TWifiConfiguration", R"pb(enable_autoconn: true enable_autoip: true ip: 3232301057 mask: 4294967040 gateway: 3232301057)pb"},
    {"emHD_Cfg_MobileDataWorkMode", "TMobileDataWorkMode", R"pb(enable: false)pb"},
    {"emHD_Cfg_SysTime", "TMTCfgSystemTime", R"pb(bSyncServer: true emTimeZone: emTimeZone_CTT)pb"},
    {"emHD_Cfg_SnapShotFtpCfg", "TMTSnapShotFtpCfg", R"pb(is_enable: false ip_addr: 0 port: 21 upload_path: "/" username: "" password: "")pb"},
    {"emHD_Cfg_E1Cfg", "TE1Cfg", nullptr},  // built by code below
    {"emMt_Cfg_NewExceptionTime", "TString", R"pb(value: "")pb"},
    {"emMt_Cfg_ApsLoginParam", "TMtApsLoginParam", R"pb(username: "" password: "" oem_info: "quorvan")pb"},
    {"emHD_Cfg_KeyboardRing", "TU32", R"pb(value: 1)pb"},
    {"emHD_Cfg_AudInPortList", "TMTHDAudInPortList", R"pb()pb"},
    {"emHD_Cfg_Pri1stVidInPort", "TMTHDVidInPort", R"pb()pb"},
    {"emHD_Cfg_Pri2ndVidInPort", "TMTHDVidInPort", R"pb()pb"},
    {"emHD_Cfg_Pri3rdVidInPort", "TMTHDVidInPort", R"pb()pb"},
    {"emHD_Cfg_AssVidInPort", "TMTHDVidInPort", R"pb()pb"},
    {"emHD_Cfg_Pri1stDeformationTensile", "TMTHDImageDeformationTensile", R"pb(CodecType: emVidMainDecoder CodecIndex: em1st left_right_number: 0 up_down_number: 0)pb"},
    {"emHD_Cfg_Pri2ndDeformationTensile", "TMTHDImageDeformationTensile", R"pb(CodecType: emVidMainDecoder CodecIndex: em2nd left_right_number: 0 up_down_number: 0)pb"},
    {"emHD_Cfg_AssDeformationTensile", "TMTHDImageDeformationTensile", R"pb(CodecType: emVidAssDecoder CodecIndex: em1st left_right_number: 0 up_down_number: 0)pb"},
    {"emHD_Cfg_Pri1stGeometricScaling", "TMTHDImageGeometricScaling", R"pb(CodecType: emVidMainDecoder CodecIndex: em1st number: 20)pb"},
    {"emHD_Cfg_Pri2ndGeometricScaling", "TMTHDImageGeometricScaling", R"pb(CodecType: emVidMainDecoder CodecIndex: em2nd number: 20)pb"},
    {"emHD_Cfg_Pri3rdGeometricScaling", "TMTHDImageGeometricScaling", R"pb(CodecType: emVidMainDecoder CodecIndex: em3rd number: 20)pb"},
    {"emHD_Cfg_AssGeometricScaling", "TMTHDImageGeometricScaling", R"pb(CodecType: emVidAssDecoder CodecIndex: em1st number: 20)pb"},
    {"emHD_Cfg_EdgePixel", "TU32", R"pb(value: 0)pb"},
    {"emHD_Cfg_CameraList", "TMTHDCameraList", R"pb()pb"},
    {"emHD_Cfg_PresetNameInfo", "TMTAllPreSetNameInfoCfg", nullptr},  // built by code below
    {"emHD_Cfg_MainFstDisplayRatio", "TMTDisplayRatio", R"pb(emVideoType: em1stPriomVideo emRatio: emDRAuto)pb"},
    {"emHD_Cfg_MainSecDisplayRatio", "TMTDisplayRatio", R"pb(emVideoType: em2ndPriomVideo emRatio: emDRAuto)pb"},
    {"emHD_Cfg_MainTrdDisplayRatio", "TMTDisplayRatio", R"pb(emVideoType: em3rdPriomVideo emRatio: emDRAuto)pb"},
    {"emHD_Cfg_AssDisplayRatio", "TMTDisplayRatio", R"pb(emVideoType: emSecondVideo emRatio: emDRAuto)pb"},
    {"emHD_Cfg_VgaOutBright", "TU32", R"pb(value: 128)pb"},
    {"emHD_Cfg_VgaOutContrast", "TU32", R"pb(value: 128)pb"},
    {"emHD_Cfg_VgaOutSaturation", "TU32", R"pb(value: 128)pb"},
    {"emHD_Cfg_RouteCfgList", "TRouteItemInfoList", R"pb()pb"},
    {"emHD_Cfg_LimitedIpCfg", "TLimitedIpCfg", R"pb(enable: false limitedIp_type: emLimitedIpType_BlackList)pb"},
    {"emMt_Cfg_APSList", "TMtAPSSvrList", R"pb(is_auto_select: false)pb"},
    {"emMt_Cfg_CSU", "TMtCSUAddr", R"pb(is_enable: false)pb"},
    {"emMt_Cfg_RtcSvr", "TMtRtcSvrAddr", R"pb(is_enable: false)pb"},
    {"emMt_Cfg_GK", "TMtCSUAddr", R"pb(is_enable: false)pb"},
    {"emMt_Cfg_DCS", "TMtDCSSvrAddr", R"pb(use_default_addr: false)pb"},
    {"emMt_Cfg_Email", "TString", R"pb(value: "")pb"},
    {"emMt_Cfg_LoginIMParam", "TImUserLogin", R"pb(fileshareenable: false)pb"},
    {"emMt_Cfg_NTP", "TMtNTPAddr", R"pb(Domain: "")pb"},
    {"emMt_Cfg_NTS", "TMtNTSAddr", R"pb(Domain: "")pb"},
    {"emMt_Cfg_SUS", "TMtSUSAddr", R"pb(use_default_addr: true)pb"},
    {"emMt_Cfg_Socks5Pxy", "TSocks5Cfg", R"pb(user_name: "")pb"},
    {"emMt_Cfg_SusLoginParam", "TMTUpgradeClientInfo", R"pb(server_info {is_proxy_used: false})pb"},
    {"emMt_Cfg_SvrLoginTactics", "TMtLoginTacticsTable", R"pb(tactic_items: [{use_or_not: false}])pb"},
    {"emMt_Cfg_SysCtrlDefSrvInfo", "TMutiTServiceDefInfo", R"pb(tServiceDefInfo: [{index: 0}])pb"},
    {"emMt_Cfg_SysCtrlDefSrvNum", "TU32", R"pb(value: 0)pb"},
    {"emMt_Cfg_VOD", "TMtVODSvrCfg", R"pb(is_enable: false)pb"},
    {"emMt_Cfg_VRS", "TMtVRSSvrCfg", R"pb(is_enable: false)pb"},
    {"emMt_cfg_CodecVideoSrc", "TMTCodecVidSrcInfo", R"pb()pb"},
    {"emHD_Cfg_VidInPortBright", "TMtVideoPortParamList", R"pb()pb"},
    {"emHD_Cfg_VidInPortContrast", "TMtVideoPortParamList", R"pb()pb"},
    {"emHD_Cfg_VidInPortSaturation", "TMtVideoPortParamList", R"pb()pb"},
    {"emHD_Cfg_ResizeMode", "TMTResizeMode", R"pb(emResizeMode: emNoProportionally)pb"},
    {"emHD_Cfg_FastCallList", "TFastCallList", R"pb(fast_call: [{call_rate: 768 call_type: emAddrIP}, {call_rate: 768 call_type: emAddrIP}, {call_rate: 768 call_type: emAddrIP}, {call_rate: 768 call_type: emAddrIP}])pb"},
    {"emHD_Cfg_RfMatchStateList", "TMTRfMatchStateList", R"pb(rf_match_status: [{dev_id: emWirelessMic0 is_matched: false matched_id: 0}, {dev_id: emWirelessMic1 is_matched: false matched_id: 0}, {dev_id: emWirelessMic2 is_matched: false matched_id: 0}])pb"},
    {"emHD_Cfg_SdiList", "TSdiList", R"pb()pb"},
    {"emHD_Cfg_SDIOneInOneOutOrTwoIn", "TU32", R"pb(value: 0)pb"},
    {"emHD_Cfg_CameraNoise", "TCameraIspParam", R"pb(type: IspImgInf_Noise value: 2)pb"},
    {"emHD_Cfg_Camera2dNoise", "TCameraIspParam", R"pb(type: IspImgInf_Noise_2D value: 0 min_val: 0 max_val: 5 step: 1)pb"},
    {"emHD_Cfg_Camera3dNoise", "TCameraIspParam", R"pb(type: IspImgInf_Noise_3D value: 0 min_val: 0 max_val: 5 step: 1)pb"},
    {"emHD_Cfg_CameraImgGamma", "TCameraIspParam", R"pb(value: 2 min_val: 0 max_val: 4)pb"},
    {"emHD_Cfg_CameraImgDefog", "TCameraIspParam", R"pb(value: 0 min_val: 0 max_val: 10)pb"},
    {"emHD_Cfg_CameraImgDigDynLevel", "TCameraIspParam", R"pb(value: 50 min_val: 0 max_val: 100)pb"},
    {"emHD_Cfg_CameraImgDigDynSwitch", "TBOOL32", R"pb(value: false)pb"},
    {"emHD_Cfg_CameraSharpness", "TCameraIspParam", R"pb(type: IspImgInf_Sharpness value: 5 min_val: 0 max_val: 10 step: 1)pb"},
    {"emHD_Cfg_CameraISO", "TCameraIspParam", R"pb(type: IspImgInf_ISO value: 0)pb"},
    {"emHD_Cfg_CameraExposureMode", "TCameraIspParam", R"pb(type: IspImgInf_ExposureMode value: 1)pb"},
    {"emHD_Cfg_CameraAotoExposureGain", "TCameraIspParam", R"pb(value: 5 min_val: 0 max_val: 10 step: 3)pb"},
    {"emHD_Cfg_CameraManualExposureGain", "TCameraIspParam", R"pb(value: 5 min_val: 0 max_val: 10 step: 3)pb"},
    {"emHD_Cfg_CameraAperture", "TCameraIspParam", R"pb(type: IspImgInf_Aperture value: 1)pb"},
    {"emHD_Cfg_CameraShutter", "TCameraIspParam", R"pb(type: IspImgInf_Shutter value: 0)pb"},
    {"emHD_Cfg_CameraWhiteBalance", "TCameraIspParam", R"pb(type: IspImgInf_WhiteBalance value: 0)pb"},
    {"emHD_Cfg_CameraRedGain", "TCameraIspParam", R"pb(value: 50 min_val: 0 max_val: 100)pb"},
    {"emHD_Cfg_CameraBlueGain", "TCameraIspParam", R"pb(value: 50 min_val: 0 max_val: 100)pb"},
    {"emHD_Cfg_CameraBackLightSwitch", "TU32", R"pb(value: 0)pb"},
    {"emHD_Cfg_CameraBackLightLevel", "TCameraIspParam", R"pb(value: 7 min_val: 0 max_val: 15)pb"},
    {"emHD_Cfg_CameraHue", "TCameraIspParam", R"pb(type: IspImgInf_Hue value: 50 min_val: 0 max_val: 100 step: 10)pb"},
    {"emHD_Cfg_CameraContrast", "TCameraIspParam", R"pb(type: IspImgInf_Contrast value: 50 min_val: 0 max_val: 100 step: 10)pb"},
    {"emHD_Cfg_CameraSaturation", "TCameraIspParam", R"pb(type: IspImgInf_Saturation value: 50 min_val: 0 max_val: 100 step: 10)pb"},
    {"emHD_Cfg_CameraBright", "TCameraIspParam", R"pb(type: IspImgInf_Brightnesss value: 50 min_val: 0 max_val: 100 step: 10)pb"},
    {"emHD_Cfg_CameraVidStd", "TMtCameraVidStd", R"pb(camera_vid_std: emCamera_1080p_60 vid_std_name: "emCamera_1080p_60")pb"},
    {"emMt_Cfg_HasWizardConfiged", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_CurVidCapDev", "TDevInfo", R"pb(dev_name: "Invalid")pb"},
    {"emMt_Cfg_TelnetFtpUserInfo", "TMTFtpTelnetAccountInfo", R"pb(username: "Quor_User" password: "")pb"},
    {"emMt_Cfg_TForceSet323Stack", "TMtForceSetH323Stack", R"pb(enable: false bstand: true)pb"},
    {"emMt_Cfg_ServerLoginPort", "TServerLoginPort", R"pb(http_port: 60080 https_port: 60090)pb"},
    {"emMt_Cfg_SipConnection", "TU32", R"pb(value: 2)pb"},
    {"emMt_Cfg_EnableHTTPS", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_TRtpSamePort", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_ConfOccupy", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_MtModel", "TU32", R"pb(value: 0)pb"},
    {"emMt_Cfg_TEnableIpwType", "TBOOL32", R"pb(value: false)pb"},
    {"emHD_Cfg_CameraContrlExchange", "TBOOL32", R"pb(value: false)pb"},
    {"emHD_CFG_CameraHeadStand", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_ShowInOutConf", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_UseTlsCert", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_UseGMTlsCert", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_BackUpAPSList", "TMtAPSAddrCfgs", R"pb(cfg_svr_list: [{aps_cfg_ip: 16777343}])pb"},
    {"emMt_Cfg_ShowMtTime", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_LoginStrategy", "TLoginStrategy", R"pb(login_count: 10 wait_time: 5)pb"},
    {"emMt_Cfg_ShowHomeButton", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_TEnableStrongAut", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_IsUseIpc", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_QtSetting", "TMtQtAddr", R"pb(is_enable: false)pb"},
    {"emMt_Cfg_QtKeyUpdateMode", "TMtSecKeyUpdatePolicy", R"pb(emseckeyupdatemode: EmSecKeyUpdateModeByPeriod keyupdateperiod: 0)pb"},
    {"emMt_Cfg_Epid", "TString", R"pb(value: "123")pb"},
    {"emMt_Cfg_RtcPublishCfg", "TRtcPublishConfig", R"pb(main_video_stream {max_resolution: em1080P big_stream_config {is_enable_active: true stream_max_framerate: 30} mid_stream_config {is_enable_active: true stream_max_framerate: 30} small_stream_config {is_enable_active: true stream_max_framerate: 30}} ass_video_stream {is_enable_active: true stream_max_framerate: 15})pb"},
    {"emMt_Cfg_ShowAssVidInVmp", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_OVRACtrlOsdFunc", "TMTOrder", R"pb(count: 0)pb"},
    {"emMt_Cfg_HttpsCertificateType", "TU32", R"pb(value: 0)pb"},
    {"emMt_Cfg_VidEncQcMode", "TU32", R"pb(value: 1)pb"},
    {"emMt_Cfg_AudVolOutSoft", "TU32", R"pb(value: 16)pb"},
    {"emHD_Cfg_VGAImageOutAdjust", "TMTVgaImageOutAdjustCfg", R"pb(vga1_imageout_offset: 0 vga2_imageout_offset: 0)pb"},
    {"emHD_Cfg_SubAudExpansion", "TBOOL32", R"pb(value: false)pb"},
    {"emHD_Cfg_CameraLastPosCfg", "TMtCameraLastPos", R"pb(b_use: false pos_x: 0 pos_y: 0)pb"},
    {"emMt_Cfg_UserLoginPwdTimeout", "TU32", R"pb(value: 6)pb"},
    {"emMt_Cfg_EnableSecure", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_ShortCutKey", "TMtShortCutKeyList", R"pb(short_cut_key: [{key_type: emRedShortCutKey key_fuc: emLoop}, {key_type: emYellowShortCutKey key_fuc: emShowSystemInfo}, {key_type: emGreenShortCutKey key_fuc: emApplyChair}])pb"},
    {"emMt_Cfg_ShowLostPkt", "TBOOL32", R"pb(value: true)pb"},
    {"emHD_Cfg_CameraEnableDigZoom", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_AiWakeupOrSleepMt", "TBOOL32", R"pb(value: false)pb"},
    {"emMt_Cfg_FunctionIconList", "TMtFunctionIconList", R"pb(function_icon: [{icon_type: emFaceCheckIcon is_enable: true}])pb"},
    {"emMt_Cfg_AiFuncCfgList", "TAiMtFeatureList", R"pb(aimtifeature: [{is_enable: false aimtfun_type: emVoiceAide}, {is_enable: false aimtfun_type: emConfRecord}, {is_enable: false aimtfun_type: emFaceSign}, {is_enable: false aimtfun_type: emPeopleCounting}, {is_enable: false aimtfun_type: emPeopleLable}, {is_enable: false aimtfun_type: emNamePlate}, {is_enable: false aimtfun_type: emGuideVideo}, {is_enable: false aimtfun_type: emConfCaption}, {is_enable: false aimtfun_type: emAdaptiveFraming}, {is_enable: false aimtfun_type: emFaceUnLock}])pb"},
    {"emMt_Cfg_CommEnableList", "TMultiBOOL32", R"pb(values: [false, false, false, false, false])pb"},
    {"emMt_Cfg_RtcCurDev", "TDevInfo", R"pb(dev_name: "" dev_guid: " ")pb"},
    {"emMt_Cfg_RtcCurWaveOutDev", "TDevInfo", R"pb(dev_name: "" dev_guid: " ")pb"},
    {"emMt_Cfg_RtcCurWaveInDev", "TDevInfo", R"pb(dev_name: "" dev_guid: " ")pb"},
    {"emMt_Cfg_RtcEnableTls", "TBOOL32", R"pb(value: true)pb"},
    {"emMt_Cfg_RtcCallid", "TString", R"pb(value: "")pb"},
};

// The rows whose lists are written as loops.
inline std::string ExpectedText(const std::string& key) {
  std::string text;
  if (key == "emHD_Cfg_MtcBannerInfo") {
    for (int g = 0; g < 4; ++g) {
      text += "banner_info { bEnable: false UseType: 0 bk_color: \"#FF0000\" TextAlign: emAlignLeft RollMode: emStatic "
              "TransParent: 0 RollSpeed: emRollSlow RollNum: 0 StayTime: 0 BannerCoordinate { x: 0 y: 43 } "
              "DisplayWidth: 1920 DisplayHeight: 900 TextLineSpace: 0 TextLineNum: 1 TextDisplayRatio: 100 "
              "banner_context { facename_type: \"\" text_color: \"#FFFFFF\" text_size: \"144\" text_bold: false "
              "text_italic: false text_underline: false text_content: \"\" } PresetBannerName: \"\" PresetBannerIndex: " +
              std::to_string(g) + " } ";
    }
  } else if (key == "emHD_Cfg_E1Cfg") {
    text = "encrypt: false clock_type: 1 ";
    for (int g = 0; g < 4; ++g) {
      text += "group_detail { enable: false unit_num: 0 is_bind: 0 group_id: " + std::to_string(g) +
              " ip: 0 mask: 255 auth_type: 1 frag_minpackage_len: 20 svr_usrname: \"\" svr_usrpwd: \"\" "
              "sent_usrname: \"\" sent_usrpwd: \"\" ";
      for (int u = 0; u < 4; ++u) {
        text += "unit_list { e1_id: " + std::to_string(u) +
                " used_flag: 0 e1_ts_mask: 4294901758 protocol_type: 0 echo_interval: 5 echo_maxretry: 5 } ";
      }
      text += "} ";
    }
  } else if (key == "emHD_Cfg_PresetNameInfo") {
    for (const char* list : {"pri1st_preset_name_info", "pri2nd_preset_name_info", "pri3rd_preset_name_info"}) {
      for (int n = 0; n < 120; ++n) {
        text += std::string(list) + " { pre_set_index: " + std::to_string(n) + " pre_set_name: \"" +
                std::to_string(n + 1) + "\" } ";
      }
    }
  }
  return text;
}

}  // namespace default_cases
