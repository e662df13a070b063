// The address records of the platform's servers, by server type.

#include "modules/mtserviceloginsvraddr.h"

#include "modules/mtserviceagenthandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {

std::string LoginSvrAddrOf(uint32_t ip, const std::string& ipv6, const char* key) {
  if (ipv6.empty()) return mtIpToText(ip);
  if (ipv6.size() > kLoginSvrAddrMaxText) {
    // A cut IPv6 text would name another host: the IPv4 address stands in.
    MT_LOG_WARN(kMdlMtService, "[LoginSvrAddrText] %s: ipv6 text of %zu characters, ipv4 reported\n", key,
                ipv6.size());
    return mtIpToText(ip);
  }
  return ipv6;
}

// Records whose IPv4 field is `ip`.
template <class R>
std::string LoginSvrAddrRecord(const char* key) {
  R record;
  (void)mtDscGetData(key, &record);  // unreadable: the empty record's address
  return LoginSvrAddrOf(record.ip(), record.ipv6(), key);
}

std::string LoginSvrAddrAps(const char* key) {
  mt::TMtAPSSvrAddr record;
  (void)mtDscGetData(key, &record);
  return LoginSvrAddrOf(record.aps_login_ip(), record.ipv6(), key);
}

// The WebRTC server is known by its IPv4 address only.
std::string LoginSvrAddrRtc(const char* key) {
  mt::TMtRtcSvrAddr record;
  (void)mtDscGetData(key, &record);
  return mtIpToText(record.ip());
}

// clang-format off
constexpr TLoginSvrAddrRow kLoginSvrAddrRows[] = {
    {mt::emAPS, "emMt_Rt_CurAPS", &LoginSvrAddrAps},
    {mt::emXNU, "emMt_Rt_XNU", &LoginSvrAddrRecord<mt::TMtXMPPInfo>},
    {mt::emSUS, "emMt_Cfg_SUS", &LoginSvrAddrRecord<mt::TMtSUSAddr>},
    {mt::emNMS, "emMt_Cfg_NMS", &LoginSvrAddrRecord<mt::TMtNMSAddr>},
    {mt::emNTS, "emMt_Cfg_NTS", &LoginSvrAddrRecord<mt::TMtNTSAddr>},
    {mt::emSIP, "emMt_Cfg_SipSvr", &LoginSvrAddrRecord<mt::TMtSipSvrAddr>},
    {mt::emNonH323, "emMt_Cfg_CSU", &LoginSvrAddrRecord<mt::TMtCSUAddr>},
    {mt::emStdH323, "emMt_Cfg_CSU", &LoginSvrAddrRecord<mt::TMtCSUAddr>},
    {mt::emNTP, "emMt_Cfg_NTP", &LoginSvrAddrRecord<mt::TMtNTPAddr>},
    {mt::emVOD, "emMt_Cfg_VOD", &LoginSvrAddrRecord<mt::TMtVODSvrCfg>},
    {mt::emNiMeeting, "emMt_Rt_MeetingCtrl", &LoginSvrAddrRecord<mt::TMtMeetingSvrAddr>},
    {mt::emNiPlatform, "emMt_Rt_PlatformApi", &LoginSvrAddrRecord<mt::TMtPlatformApiAddr>},
    {mt::emVRS, "emMt_Rt_VRS", &LoginSvrAddrRecord<mt::TMtVRSSvrCfg>},
    {mt::emDCS, "emMt_Cfg_DCS", &LoginSvrAddrRecord<mt::TMtDCSSvrAddr>},
    {mt::emWebRtc, "emMt_Cfg_RtcSvr", &LoginSvrAddrRtc},
};
// clang-format on

}  // namespace

std::span<const TLoginSvrAddrRow> LoginSvrAddrRows() { return kLoginSvrAddrRows; }

std::optional<std::string> LoginSvrAddrText(uint32_t type) {
  for (const TLoginSvrAddrRow& row : kLoginSvrAddrRows) {
    if (static_cast<uint32_t>(row.type) == type) return row.text(row.key);
  }
  return std::nullopt;
}

std::string LoginAddrText(uint32_t ip, const std::string& ipv6) {
  return !ipv6.empty() ? ipv6 : mtIpToText(ip);
}

mt::TServerInfos LoginOneServer(mt::EmServerType type, const std::string& ip, bool connected) {
  mt::TServerInfos infos;
  mt::TServerInfo* info = infos.add_svr_infos();
  info->set_svr_type(type);
  info->set_svr_ip(ip);
  info->set_is_svr_con(connected);
  return infos;
}

void LoginReportToAgent(const mt::TServerInfos& infos) {
  (void)CMtServiceAgentHandler::GetInstance()->OnReportConSrvsCmd(infos);  // a failed post is logged
}

