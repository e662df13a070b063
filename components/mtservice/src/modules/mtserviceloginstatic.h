#pragma once
// Values of the login unit shared by the login module's handlers, registration
// control and the debug commands. All of them live on the service's task.

#include <cstdint>
#include <string>

namespace mt {
class TU32;
}

// Set while the user has logged out of the address server; read by
// registration control. 0 at start.
extern uint32_t g_bApsExit;
// Token of the address-server login (empty at start; never logged) and the
// keep-alive period in milliseconds (0 at start).
extern std::string g_strToken;
extern uint32_t g_dwKeepAliveDuration;

// The run-time address list holds a backup list (false at start).
extern bool g_bLoginBackUp;
// Not set apart from the module's start (0); printed by the platform reply
// handlers.
extern uint32_t g_bBussMt;
// Platform type (EmPlatform) of the address server in use; 0 at start.
extern uint32_t g_emPlatform;
// Platform version and resource type (EmResourceType) reported with a login
// result; only the platform reply handlers change them.
extern std::string g_strPlatformVersion;
extern uint32_t g_emResourceType;
// IPv4 address of the current address server, refreshed before each login
// result that carries it.
extern mt::TU32 g_tPlatformIp;
