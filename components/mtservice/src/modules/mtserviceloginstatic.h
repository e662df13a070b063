#pragma once
// Values of the login unit shared by the login module's handlers, registration
// control and the debug commands. All of them live on the service's task.

#include <cstdint>
#include <string>

class CMtMsg;

namespace mt {
class TU32;
class TMtApsLoginErrcode;
class TMTServerAddress;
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

// The last failed address-server result (login, platform information,
// registration, keep-alive replies).
extern mt::TMtApsLoginErrcode g_tApsLoginErrcode;
// Keeps err as the last failure (emptied, then copied).
void KeepApsLoginFailure(const mt::TMtApsLoginErrcode& err);
// The next accepted login response stores the run-time address list as the
// backup list of the configured server (false at start).
extern bool g_bUpdateLastSuccessAps;
// The last platform information announced LDAP authentication.
extern bool g_bEnableLDAP;
// Test switch: the platform-information reply yields the old platform over
// HTTP.
extern bool g_bTestUseHttp;
// A kept login message (nothing stores one).
extern CMtMsg g_tLoginApsMsg;

// ---- server addresses (result codes of module 14, submodule 0)
inline constexpr uint32_t kSvrAddrLiteralDiffers = 140000001;  // the domain is another address literal
inline constexpr uint32_t kSvrAddrHeld = 140000002;            // an address is held
inline constexpr uint32_t kSvrAddrResolve = 140000003;         // the domain must be resolved
inline constexpr uint32_t kSvrAddrNone = 140000004;            // nothing usable, or a type not handled

// Classifies the record's domain against the addresses it holds. ip: the
// converted IPv4 literal (network byte order); ipv6: in/out the IPv6 text.
uint32_t CheckServerAddr(const mt::TMTServerAddress& record, uint32_t& ip, std::string& ipv6);
// Loads the stored address of a server type into record, takes over a
// literal domain, and says whether the login may go on.
uint32_t CheckSavedServerAddr(uint32_t type, mt::TMTServerAddress& record);
// Stores the address the desktop side resolved a domain to. 0, or
// kSvrAddrNone for a type above 13.
uint32_t SaveServerIP(uint32_t type, uint32_t ip, const std::string& ipv6);
// Stores one server entry of the platform's list. 0, or kSvrAddrNone for a
// type above 17.
uint32_t SaveServerAddr(uint32_t type, const mt::TMTServerAddress& entry);
// Empties the stored address of a server type. 0, or kSvrAddrNone above 17.
uint32_t ClearServerAddr(uint32_t type);
