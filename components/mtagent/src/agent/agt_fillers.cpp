// The parts of the NMS records filled from schema records and the data
// store. Texts are cut to their field less one and terminated, lists to the
// record's capacity; a data-store read that fails leaves the record's
// default (zero, empty), except the H.323 ports, which keep their content.

#include "agent/agt_fillers.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "agent/agent_app.h"
#include "agent/agent_handler.h"
#include "agent/agt_names.h"
#include "agent/agt_util.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtutils/mtutils.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structdevice.pb.h"

namespace {

constexpr uint32_t kAgtFillDefaultNmsPort = 1727;
constexpr uint32_t kAgtFillSipPort = 5060;
constexpr size_t kAgtFillMicNameMax = 16;      // characters of a performance microphone name
constexpr size_t kAgtFillSpeakerNameMax = 64;  // characters of a loudspeaker name

// A device name, cut to the field without splitting a UTF-8 character.
template <size_t N>
void AgtFillName(char (&field)[N], const std::string& name) {
  (void)mtUtf8StrNCpy(name.c_str(), field, static_cast<uint32_t>(N));
}

bool AgtFillFlag(const char* key) { return AgtRead<mt::TBOOL32>(key).value(); }

// A run-time port; `field` keeps its content when the key cannot be read.
void AgtFillPort(const char* key, uint32_t& field) {
  mt::TU16 port;
  if (mtDscGetData(key, &port) == 0) field = port.value();
}

size_t AgtFillCount(int size, size_t cap) { return std::min(static_cast<size_t>(std::max(size, 0)), cap); }

// The next entry of an agent-list filler: the count grows by one per entry
// written and never passes the capacity.
TAgtDevice& AgtFillNextDevice(TAgtDeviceList& list, size_t index) {
  if (list.m_byCount < kAgtMaxDevices) ++list.m_byCount;
  return list.m_atDevice[index];
}

void AgtFillAudSend(TAgtAudSendStatList& list, const google::protobuf::RepeatedPtrField<mt::TAgentAudEncStatistic>& in) {
  const size_t n = AgtFillCount(in.size(), kAgtChanListCap);
  list.m_byCount = static_cast<uint8_t>(n);
  for (size_t i = 0; i < n; ++i) {
    const mt::TAgentAudEncStatistic& s = in.Get(static_cast<int>(i));
    TAgtAudSendStat& e = list.m_atStat[i];
    e.m_dwId = s.index();
    e.m_dwAudioUpBitrate = s.bitrate();
    e.m_emFormat = static_cast<EmAudFormat>(s.format());
    e.m_nEncStart = s.enc_start() ? 1 : 0;
  }
}

void AgtFillAudRecv(TAgtAudRecvStatList& list, const google::protobuf::RepeatedPtrField<mt::TAgentAudDecStatistic>& in) {
  const size_t n = AgtFillCount(in.size(), kAgtChanListCap);
  list.m_byCount = static_cast<uint8_t>(n);
  for (size_t i = 0; i < n; ++i) {
    const mt::TAgentAudDecStatistic& s = in.Get(static_cast<int>(i));
    TAgtAudRecvStat& e = list.m_atStat[i];
    e.m_dwId = s.index();
    e.m_dwAudioPktsLose = s.pkts_lose();
    e.m_dwAudioPktsLoseRate = s.pkts_loserate();
    e.m_dwAudioDownBitrate = s.bitrate();
    e.m_emFormat = static_cast<EmAudFormat>(s.format());
    e.m_nDecStart = s.dec_start() ? 1 : 0;
  }
}

void AgtFillVidSend(TAgtVidSendStatList& list, const google::protobuf::RepeatedPtrField<mt::TAgentVidEncStatistic>& in,
                    bool rtc) {
  const size_t n = AgtFillCount(in.size(), kAgtChanListCap);
  list.m_byCount = static_cast<uint8_t>(n);
  for (size_t i = 0; i < n; ++i) {
    const mt::TAgentVidEncStatistic& s = in.Get(static_cast<int>(i));
    TAgtVidSendStat& e = list.m_atStat[i];
    e.m_dwId = s.index();
    e.m_nVideoResourceExist = s.video_resource_exist() ? 1 : 0;
    e.m_dwFramerate = s.framerate();
    e.m_dwVideoUpBitrate = s.bitrate();
    e.m_emFormat = static_cast<EmVidFormat>(s.format());
    e.m_dwVidWidth = s.vid_width();
    e.m_dwVidHeight = s.vid_height();
    e.m_emRes = static_cast<EmMtResolution>(AgtVidRes(rtc, s.resolution(), s.vid_width(), s.vid_height()));
    e.m_nEncStart = s.enc_start() ? 1 : 0;
    e.m_nHwEncStatus = s.hw_enc_status() ? 1 : 0;
  }
}

void AgtFillVidRecv(TAgtVidRecvStatList& list, const google::protobuf::RepeatedPtrField<mt::TAgentVidDecStatistic>& in,
                    bool rtc) {
  const size_t n = AgtFillCount(in.size(), kAgtChanListCap);
  list.m_byCount = static_cast<uint8_t>(n);
  for (size_t i = 0; i < n; ++i) {
    const mt::TAgentVidDecStatistic& s = in.Get(static_cast<int>(i));
    TAgtVidRecvStat& e = list.m_atStat[i];
    e.m_dwId = s.index();
    e.m_dwFramerate = s.framerate();
    e.m_dwVideoPktsLose = s.pkts_lose();
    e.m_dwVideoPktsLoseRate = s.pkts_loserate();
    e.m_dwVideoDownBitrate = s.bitrate();
    e.m_emFormat = static_cast<EmVidFormat>(s.format());
    e.m_dwVidWidth = s.vid_width();
    e.m_dwVidHeight = s.vid_height();
    e.m_emRes = static_cast<EmMtResolution>(AgtVidRes(rtc, s.resolution(), s.vid_width(), s.vid_height()));
    e.m_nDecStart = s.dec_start() ? 1 : 0;
    e.m_nHwDecStatus = s.hw_dec_status() ? 1 : 0;
  }
}

// A microphone or loudspeaker status block: the entries cleared, then at
// most the block's capacity of named entries; the count written.
template <class TEntry, size_t N, class TList>
uint32_t AgtFillStatus(TEntry (&entries)[N], const TList& list, size_t nameMax, AgtFillSense sense) {
  std::memset(static_cast<void*>(entries), 0, sizeof entries);
  const size_t n = AgtFillCount(list.size(), std::min(N, kAgtPfmDevCap));
  for (size_t i = 0; i < n; ++i) {
    const auto& item = list.Get(static_cast<int>(i));
    AgtPutText(entries[i].m_achName, item.name(), nameMax);
    const bool on = sense == AgtFillSense::kInverted ? !item.status() : item.status();
    entries[i].m_nStatus = on ? 1 : 0;
  }
  return static_cast<uint32_t>(n);
}

}  // namespace

mt::TMtCallLinkSate AgtCallInfo() { return AgtRead<mt::TMtCallLinkSate>("emMt_Rt_CallInfo"); }

bool AgtIsRtcCall() { return static_cast<uint32_t>(AgtCallInfo().conf_protocol()) == mt::emrtc; }

void CMtAgentMsgHandler::SetAgentLoginMtInfo(TAgtNmsAddr& addr, TAgtDevRegInfo& reg, const mt::TNMSLogInCfg& cfg) {
  const mt::TNetAddr& server = cfg.server_addr();
  if (server.ip_type() != mt::emIpV4) {
    const std::string& ipv6 = server.ip_v6();
    if (ipv6.empty()) {
      // Nothing to copy: the copy's own "SAFE_MEMCPY Invalid Param" line.
      (void)SAFE_MEMCPY(addr.m_achNmsIpv6, sizeof addr.m_achNmsIpv6, ipv6.data(), ipv6.size());
    } else {
      AgtPutText(addr.m_achNmsIpv6, ipv6);
    }
    addr.m_bIpv6 = 1;
  } else {
    addr.m_dwNmsIp = server.ip();
    addr.m_bIpv6 = 0;
  }
  const uint32_t port = AgtRead<mt::TMtNMSAddr>("emMt_Cfg_NMS").port();
  addr.m_dwNmsPort = port != 0 ? port : kAgtFillDefaultNmsPort;

  std::string devType;
  AGENT::ModelMt2Nms(static_cast<uint32_t>(cfg.model()), devType);
  AgtPutText(reg.m_achDevType, devType);
  AgtPutText(reg.m_achDevId, cfg.dev_id());
  AgtPutText(reg.m_achLocalIp, cfg.net_info().ip());
  AgtPutText(reg.m_achDns, cfg.net_info().dns());
  AgtPutText(reg.m_achGateway, cfg.net_info().gateway());
  AgtPutText(reg.m_achApsDomain, cfg.aps_addr().domain());
  AgtPutText(reg.m_achApsIp, mtIpToText(cfg.aps_addr().aps_login_ip()));
  AgtPutText(reg.m_achDevVer, cfg.dev_ver());
  AgtPutText(reg.m_achDevName, cfg.dev_name());
  AgtPutText(reg.m_achOem, cfg.oem());

  const mt::TNMSClientHWInfo& hw = cfg.hw_info();
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::SetAgentLoginMtInfo]hw_info[%s]",
              DescribeRecord(hw, {.single_line = true}).c_str());
  AgtPutText(reg.m_achOs, hw.os());
  reg.m_byCpuNum = static_cast<uint8_t>(hw.cpu_num() & 0xFFu);
  AgtPutText(reg.m_achCpuType, hw.cpu_type());
  reg.m_dwCpuFreq = hw.cpu_freq();
  reg.m_dwMemory = hw.memory();

  std::memset(reg.m_achSipAddr, 0, sizeof reg.m_achSipAddr);
  std::memset(reg.m_achGkAddr, 0, sizeof reg.m_achGkAddr);
}

void AgtFillRegAddrs(char* sipAddr, char* gkAddr) {
  if (sipAddr != nullptr && AgtFillFlag("emMt_Rt_IsSipRigisted")) {
    AgtPutText(sipAddr, kAgtAddrLen, mtIpToText(AgtRead<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").ip()));
  }
  if (gkAddr != nullptr && AgtFillFlag("emMt_Rt_IsGkRigisted")) {
    uint32_t ip = 0;
    if (AgtFillFlag("emMt_Cfg_LoginPlatformSrv")) {
      ip = AgtRead<mt::TMtCSUAddr>("emMt_Cfg_CSU").ip();
    } else if (const mt::TMtH323PxyCfg pxy = AgtRead<mt::TMtH323PxyCfg>("emMt_Cfg_H323Pxy"); pxy.is_enable()) {
      ip = pxy.srv_ip();
    } else {
      ip = AgtRead<mt::TMtCSUAddr>("emMt_Cfg_GK").ip();
    }
    AgtPutText(gkAddr, kAgtAddrLen, mtIpToText(ip));
  }
}

TAlarmInfo AgtFillAlarm(uint32_t codeId, uint32_t status) {
  TAlarmInfo alarm{};
  alarm.m_dwCodeId = codeId;
  alarm.m_nStatus = static_cast<int32_t>(status);
  std::string now;
  AgtMakeTimeText(now);
  AgtPutText(alarm.m_achReportTime, now);
  return alarm;
}

void AgtFillSrvState(TAgtSrvState& state, const mt::TServerInfo& info) {
  std::string type;
  AgtServerTypeName(static_cast<uint32_t>(info.svr_type()), type);
  AgtPutText(state.m_achSrvType, type);
  AgtPutText(state.m_achIp, info.svr_ip());
}

void AgtFillPortInfo(TAgtPfmInfo& pfm) {
  pfm.m_nAntiInterception = AgtRead<mt::TMtForceSetH323Stack>("emMt_Cfg_TForceSet323Stack").enable() ? 1 : 0;
  const mt::TMTPortCfg ports = AgtRead<mt::TMTPortCfg>("emMt_Cfg_Port");
  pfm.m_nRandomPort = ports.is_used() ? 1 : 0;
  pfm.m_wTcpPortStart = static_cast<uint16_t>(ports.tcp_base_port() & 0xFFFFu);
  pfm.m_wUdpPortStart = static_cast<uint16_t>(ports.udp_base_port() & 0xFFFFu);
  pfm.m_nPortMultiplexing = AgtFillFlag("emMt_Cfg_TRtpSamePort") ? 1 : 0;
  AgtFillPort("emMt_Rt_H323CallingPort", pfm.m_dwH225Port);
  AgtFillPort("emMt_Rt_H323TcpBasePort", pfm.m_dwH245PortStart);
  AgtFillPort("emMt_Rt_H323TcpEndPort", pfm.m_dwH245PortEnd);
  pfm.m_dwSipPort = kAgtFillSipPort;
}

void AgtFillNetworkCfg(TAgtNetworkCfg& cfg) {
  cfg.m_bPktLossResend = AgtRead<mt::TPrsParam>("emMt_Cfg_LostPktResend").enable() ? 1 : 0;
  cfg.m_bAudioFirst = AgtFillFlag("emMt_Cfg_AudioPrecedence") ? 1 : 0;
  cfg.m_bFec = AgtRead<mt::TMTFecInfo>("emMt_Cfg_FEC").is_enable() ? 1 : 0;
  cfg.m_bDecodePayloadAuto = AgtFillFlag("emMt_Cfg_LoadAdaptiveVideo") ? 1 : 0;
}

void AgtFillCameraList(TAgtDeviceList& list, const mt::TMTAgentCameraInfolist& cameras) {
  const size_t n = AgtFillCount(cameras.camera_size(), kAgtMaxDevices);
  for (size_t i = 0; i < n; ++i) {
    const mt::TMTAgentCameraInfo& cam = cameras.camera(static_cast<int>(i));
    TAgtDevice& dev = AgtFillNextDevice(list, i);
    AgtPutText(dev.m_achId, cam.id());
    AgtFillName(dev.m_achName, cam.name());
    MT_LOG_INFO(kAgentModule, "\n[CMtAgentMsgHandler::GetVideoFormtName] camera name [%s]\n", dev.m_achName);
    AgtPutText(dev.m_achType, cam.type());
    AgtPutText(dev.m_achSN, cam.sn());
    AgtPutText(dev.m_achVersion, cam.ver());
    AgtPutText(dev.m_achVersionEqp, cam.ver_eqp());
    dev.m_nStatus = cam.status() ? 1 : 0;
  }
}

void AgtFillMicrophoneList(TAgtDeviceList& list, const mt::TMTAgentMicrophoneList& mics) {
  const size_t n = AgtFillCount(mics.micinfo_size(), kAgtMaxDevices);
  for (size_t i = 0; i < n; ++i) {
    const mt::TMTAgentMicrophoneInfo& mic = mics.micinfo(static_cast<int>(i));
    TAgtDevice& dev = AgtFillNextDevice(list, i);
    AgtPutText(dev.m_achId, mic.id());
    AgtFillName(dev.m_achName, mic.name());
    MT_LOG_INFO(kAgentModule, "\n[CMtAgentMsgHandler::GetVideoFormtName] mic name [%s]\n", dev.m_achName);
    // The NMS reads a microphone's version as its type and so on round.
    AgtPutText(dev.m_achType, mic.ver());
    AgtPutText(dev.m_achSN, mic.sn());
    AgtPutText(dev.m_achVersion, mic.ver_eqp());
    AgtPutText(dev.m_achVersionEqp, mic.type());
    dev.m_nStatus = mic.status() ? 1 : 0;
  }
}

void AgtFillVantorCameraList(TAgtDeviceList& list, const mt::TVantorCameraInfolist& cameras) {
  const size_t n = AgtFillCount(cameras.vantor_size(), kAgtMaxDevices);
  for (size_t i = 0; i < n; ++i) {
    const mt::TVantorCameraInfo& cam = cameras.vantor(static_cast<int>(i));
    TAgtDevice& dev = AgtFillNextDevice(list, i);
    AgtPutText(dev.m_achId, cam.id());
    AgtPutText(dev.m_achType, cam.type());
    AgtPutText(dev.m_achSN, cam.sn());
    AgtPutText(dev.m_achVersion, cam.ver());
    dev.m_nStatus = cam.status() == mt::emCameraOpen ? 1 : 0;
  }
}

void AgtFillMicInfoList(TAgtDeviceList& list, const mt::TMicrophoneList& mics) {
  const size_t n = AgtFillCount(mics.micinfo_size(), kAgtMaxDevices);
  for (size_t i = 0; i < n; ++i) {
    const mt::TMicrophoneInfo& mic = mics.micinfo(static_cast<int>(i));
    TAgtDevice& dev = list.m_atDevice[i];
    (void)std::snprintf(dev.m_achId, sizeof dev.m_achId, "%u", mic.micid());
    AgtPutText(dev.m_achType, mic.mictype());
    AgtPutText(dev.m_achVersion, mic.version());
    dev.m_nStatus = mic.state() == 1 ? 1 : 0;
  }
  list.m_byCount = static_cast<uint8_t>(n);
}

void AgtFillMicStatus(TAgtPfmInfo& pfm, const mt::TMTAgentMicrophoneList& mics) {
  pfm.m_dwMicCount = AgtFillStatus(pfm.m_atMic, mics.micinfo(), kAgtFillMicNameMax, AgtFillSense::kAsIs);
}

void AgtFillSpeakerStatus(TAgtPfmInfo& pfm, const mt::TMTAgentLoudspeakerList& speakers) {
  pfm.m_dwSpeakerCount =
      AgtFillStatus(pfm.m_atSpeaker, speakers.loadspeaker_info(), kAgtFillSpeakerNameMax, AgtFillSense::kAsIs);
}

void AgtFillMicStatus(TAgtPfmInfo& pfm, const mt::TMTAgentDevicePFMInfo& device, AgtFillSense sense) {
  pfm.m_dwMicCount = AgtFillStatus(pfm.m_atMic, device.mic_status(), kAgtFillMicNameMax, sense);
}

void AgtFillSpeakerStatus(TAgtPfmInfo& pfm, const mt::TMTAgentDevicePFMInfo& device, AgtFillSense sense) {
  pfm.m_dwSpeakerCount = AgtFillStatus(pfm.m_atSpeaker, device.loudspeaker_status(), kAgtFillSpeakerNameMax, sense);
}

void AgtFillPfmChannels(TAgtPfmInfo& pfm, const mt::TAgentCodecStatistic& statistic) {
  const bool rtc = AgtIsRtcCall();
  TAgtChanStats& chan = pfm.m_tChan;
  AgtFillAudSend(chan.m_tAudioSend, statistic.audenc_statics());
  AgtFillAudRecv(chan.m_tAudioRecv, statistic.auddec_statics());
  AgtFillVidSend(chan.m_tPriVideoSend, statistic.pri_videnc_statics(), rtc);
  AgtFillVidRecv(chan.m_tPriVideoRecv, statistic.pri_viddec_statics(), rtc);
  AgtFillVidSend(chan.m_tAssVideoSend, statistic.ass_videnc_statics(), rtc);
  AgtFillVidRecv(chan.m_tAssVideoRecv, statistic.ass_viddec_statics(), rtc);
}
