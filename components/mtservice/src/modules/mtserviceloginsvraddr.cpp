// The address records of the platform's servers, by server type.

#include "modules/mtserviceloginsvraddr.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <memory>

#include "modules/mtserviceagenthandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {

constexpr uint32_t kLoginSvrAddrAll = kLoginAddrSave | kLoginAddrCheck | kLoginAddrReport;

// Types 0 to 13 are saved after a resolution; meeting control has no login
// of its own, so it is not checked; the RTC signalling server is only named
// in the agent's report. The recording server is checked and reported from
// its run-time record; a resolution updates its configured record too.
// clang-format off
constexpr TLoginSvrAddrRow kLoginSvrAddrRows[] = {
    {mt::emAPS,        "emMt_Rt_CurAPS",      &LoginAddrRecordOf<mt::TMtAPSSvrAddr>,      kLoginAddrAps,      nullptr,        kLoginSvrAddrAll},
    {mt::emXNU,        "emMt_Rt_XNU",         &LoginAddrRecordOf<mt::TMtXMPPInfo>,        kLoginAddrPlain,    nullptr,        kLoginSvrAddrAll},
    {mt::emSUS,        "emMt_Cfg_SUS",        &LoginAddrRecordOf<mt::TMtSUSAddr>,         kLoginAddrPlain,    nullptr,        kLoginSvrAddrAll},
    {mt::emNMS,        "emMt_Cfg_NMS",        &LoginAddrRecordOf<mt::TMtNMSAddr>,         kLoginAddrLower,    nullptr,        kLoginSvrAddrAll},
    {mt::emNTS,        "emMt_Cfg_NTS",        &LoginAddrRecordOf<mt::TMtNTSAddr>,         kLoginAddrPlain,    nullptr,        kLoginSvrAddrAll},
    {mt::emSIP,        "emMt_Cfg_SipSvr",     &LoginAddrRecordOf<mt::TMtSipSvrAddr>,      kLoginAddrSip,      nullptr,        kLoginSvrAddrAll},
    {mt::emNonH323,    "emMt_Cfg_CSU",        &LoginAddrRecordOf<mt::TMtCSUAddr>,         kLoginAddrLower,    nullptr,        kLoginSvrAddrAll},
    {mt::emStdH323,    "emMt_Cfg_CSU",        &LoginAddrRecordOf<mt::TMtCSUAddr>,         kLoginAddrLower,    nullptr,        kLoginSvrAddrAll},
    {mt::emNTP,        "emMt_Cfg_NTP",        &LoginAddrRecordOf<mt::TMtNTPAddr>,         kLoginAddrPlain,    nullptr,        kLoginSvrAddrAll},
    {mt::emVOD,        "emMt_Cfg_VOD",        &LoginAddrRecordOf<mt::TMtVODSvrCfg>,       kLoginAddrPlain,    nullptr,        kLoginSvrAddrAll},
    {mt::emNiMeeting,  "emMt_Rt_MeetingCtrl", &LoginAddrRecordOf<mt::TMtMeetingSvrAddr>,  kLoginAddrPlain,    nullptr,        kLoginAddrSave | kLoginAddrReport},
    {mt::emNiPlatform, "emMt_Rt_PlatformApi", &LoginAddrRecordOf<mt::TMtPlatformApiAddr>, kLoginAddrPlain,    nullptr,        kLoginSvrAddrAll},
    {mt::emVRS,        "emMt_Rt_VRS",         &LoginAddrRecordOf<mt::TMtVRSSvrCfg>,       kLoginAddrPlain,    "emMt_Cfg_VRS", kLoginSvrAddrAll},
    {mt::emDCS,        "emMt_Cfg_DCS",        &LoginAddrRecordOf<mt::TMtDCSSvrAddr>,      kLoginAddrPlain,    nullptr,        kLoginSvrAddrAll},
    {mt::emWebRtc,     "emMt_Cfg_RtcSvr",     &LoginAddrRecordOf<mt::TMtRtcSvrAddr>,      kLoginAddrIpv4Only, nullptr,        kLoginAddrReport},
};
// clang-format on

}  // namespace

const google::protobuf::FieldDescriptor* LoginAddrField(const google::protobuf::Message& m, const char* name) {
  return name != nullptr ? m.GetDescriptor()->FindFieldByName(name) : nullptr;
}

const TLoginSvrAddrRow* LoginSvrAddrRowOf(uint32_t type) {
  for (const TLoginSvrAddrRow& row : kLoginSvrAddrRows) {
    if (static_cast<uint32_t>(row.type) == type) return &row;
  }
  return nullptr;
}

std::string LoginAddrFieldText(const google::protobuf::Message& m, const char* name) {
  const auto* f = LoginAddrField(m, name);
  return f != nullptr ? m.GetReflection()->GetString(m, f) : std::string();
}

uint32_t LoginAddrFieldU32(const google::protobuf::Message& m, const char* name) {
  const auto* f = LoginAddrField(m, name);
  return f != nullptr ? m.GetReflection()->GetUInt32(m, f) : 0;
}

void LoginAddrSetText(google::protobuf::Message& m, const char* name, const std::string& value) {
  if (const auto* f = LoginAddrField(m, name)) m.GetReflection()->SetString(&m, f, value);
}

void LoginAddrSetU32(google::protobuf::Message& m, const char* name, uint32_t value) {
  if (const auto* f = LoginAddrField(m, name)) m.GetReflection()->SetUInt32(&m, f, value);
}

std::optional<std::string> LoginSvrAddrText(uint32_t type) {
  const TLoginSvrAddrRow* row = LoginSvrAddrRowOf(type);
  if (row == nullptr || (row->uses & kLoginAddrReport) == 0) return std::nullopt;
  std::unique_ptr<google::protobuf::Message> record(row->record().New());
  (void)mtDscGetData(row->key, record.get());  // unreadable: the empty record's address
  const uint32_t ip = LoginAddrFieldU32(*record, row->at.ip);
  const std::string ipv6 = LoginAddrFieldText(*record, row->at.ipv6);
  if (ipv6.empty()) return mtIpToText(ip);
  if (ipv6.size() > kLoginSvrAddrMaxText) {
    // A cut IPv6 text would name another host: the IPv4 address stands in.
    MT_LOG_WARN(kMdlMtService, "[LoginSvrAddrText] %s: ipv6 text of %zu characters, ipv4 reported\n", row->key,
                ipv6.size());
    return mtIpToText(ip);
  }
  return ipv6;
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
