// Request-side helpers of the REST handlers.

#include "rest_helpers.h"

#include <cstring>
#include <string>

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtutils/mtutils.h"
#include "structcfg.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

constexpr char kHelpersTerlInfoKey[] = "emMt_Rt_TerlInfo";
constexpr char kHelpersPlatformApiKey[] = "emMt_Rt_PlatformApi";
constexpr char kHelpersMeetingCtrlKey[] = "emMt_Rt_MeetingCtrl";
constexpr char kHelpersPlatformTypeKey[] = "emMt_Rt_PlatformType";
constexpr uint32_t kHelpersHttpsPort = 443;
constexpr uint32_t kHelpersHttpPort = 80;
constexpr size_t kHelpersHostMax = 64;

void HelpersCopyHost(char (&dst)[65], const char* src) {
  std::memset(dst, 0, sizeof dst);
  std::strncpy(dst, src, sizeof dst - 1);
}

}  // namespace

mt::TOauth& MakeRestOauth(mt::TOauth& oauth) {
  mt::TTerminalInfo info;
  if (mtDscGetData(kHelpersTerlInfoKey, &info) != 0) info.Clear();
  oauth.Clear();
  const TRestSettings& settings = RestSettings();
  // Client names and credentials come from the installation, never from the code.
  if (info.model() == mt::emLumalink) {
    if (!settings.strLumalinkClientSecret.empty()) oauth.set_oauth_consumer_secret(settings.strLumalinkClientSecret);
    if (!settings.strLumalinkClientName.empty()) oauth.set_oauth_consumer_key(settings.strLumalinkClientName);
  } else {
    if (!settings.strClientSecret.empty()) oauth.set_oauth_consumer_secret(settings.strClientSecret);
    if (!settings.strClientName.empty()) oauth.set_oauth_consumer_key(settings.strClientName);
  }
  return oauth;
}

const char* RestHttpScheme() { return g_bRestUseHttps != 0 ? "https" : "http"; }

std::string RestFormatHost(const std::string& domain, uint32_t netIp, uint32_t port, bool https) {
  std::string host = domain;
  if (host.empty() && netIp != 0) {
    char dotted[32] = {};
    if (mtIpToStr(netIp, dotted) == 0) host = dotted;
  }
  if (host.empty()) return {};
  const uint32_t defaultPort = https ? kHelpersHttpsPort : kHelpersHttpPort;
  if (port != 0 && port != defaultPort) host += ":" + std::to_string(port);
  if (host.size() > kHelpersHostMax) return {};
  return host;
}

void RestLoadHosts() {
  mt::TMtPlatformApiAddr platform;
  mt::TMtMeetingSvrAddr meeting;
  mt::TPlatformType type;
  const bool havePlatform = mtDscGetData(kHelpersPlatformApiKey, &platform) == 0;
  const bool haveMeeting = mtDscGetData(kHelpersMeetingCtrlKey, &meeting) == 0;
  const bool haveType = mtDscGetData(kHelpersPlatformTypeKey, &type) == 0;
  const bool https = (havePlatform && platform.port() == kHelpersHttpsPort) || (haveType && type.https());
  CRestLockGuard guard;
  g_bRestUseHttps = https ? 1 : 0;
  if (havePlatform) {
    const std::string host = RestFormatHost(platform.domain(), platform.ip(), platform.port(), https);
    HelpersCopyHost(g_szRestPlatformHost, host.c_str());
  }
  if (haveMeeting) {
    const std::string host = RestFormatHost(meeting.domain(), meeting.ip(), meeting.port(), https);
    HelpersCopyHost(g_szRestMeetingHost, host.c_str());
  }
  MT_LOG_INFO(kRestModule, "[RestLoadHosts] platform[%s] meeting[%s] https[%d]", g_szRestPlatformHost,
              g_szRestMeetingHost, g_bRestUseHttps);
}
