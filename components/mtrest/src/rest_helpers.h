#pragma once
// Request-side helpers of the REST handlers: the client record of the
// account-token request, the URL scheme, and the hosts read from the data
// store when a login starts.

#include <cstdint>

#include "rest_common.h"

namespace mt {
class TOauth;
}

// Fills the client record by the terminal model (emMt_Rt_TerlInfo): the
// configured client name and credential of the model; left empty when none
// is configured. Returns oauth.
mt::TOauth& MakeRestOauth(mt::TOauth& oauth);
// "https" when g_bRestUseHttps is set, else "http".
const char* RestHttpScheme();

// Reads emMt_Rt_PlatformApi, emMt_Rt_MeetingCtrl and emMt_Rt_PlatformType
// and sets g_szRestPlatformHost, g_szRestMeetingHost and g_bRestUseHttps
// under the lock. A key that cannot be read leaves its host as it was.
void RestLoadHosts();
// "Domain" (or the dotted ip when the domain is empty) plus ":port" unless
// the port is 0 or the default of the scheme; empty when neither is set.
// Cut never: a host text over 64 characters gives "".
std::string RestFormatHost(const std::string& domain, uint32_t netIp, uint32_t port, bool https);
