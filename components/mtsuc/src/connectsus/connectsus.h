#pragma once
// The connection to the upgrade server (SUS): the application ConnectSus
// (286) connects a platform node to the server, directly or through a
// SOCKS5 proxy, registers the terminal, forwards the version query and the
// download requests, and receives the files through the platform file
// transfer, whose notify application it is. It reports through two
// callbacks, both called on the ConnectSus task.
//
// The functions below only post to the ConnectSus daemon; its work runs on
// its own task.

#include <cstdint>

// The upgrade server's port: every connection goes there.
inline constexpr uint16_t kSusPort = 63000;

// SOCKS5 proxy of the connection.
struct TSusSock5Proxy {
  uint32_t dwProxyIp;   // network order
  uint16_t wProxyPort;  // host order
  uint8_t byAuthNum;
  uint8_t abyAuthMethod[255];
  char achUserName[65];
  char achPassword[65];
};

struct TSusConnParam {
  uint32_t dwSusIp;    // network order; 0 is refused
  uint32_t bUseProxy;  // 1: through tProxy
  TSusSock5Proxy tProxy;
};

struct TSusDevInfo {
  char achDevType[65];
  char achOemMark[17];
  char achE164[14];
  char achCurSoftVer[65];
  uint32_t dwDevIp;
};

#pragma pack(push, 1)
// The version record handed to the message callback (type 1).
struct TSusVerInfo {
  uint32_t m_dwSn;
  char m_szOemMark[17];
  char m_szDevType[65];
  uint32_t m_emVerLevel;  // 0 forced, 1 suggested, 2 normal
  uint32_t m_emReleaseAttribute;
  char m_szSoftVer[65];
  char m_szReleaseNotes[2049];
  char m_szFileName[257];
  uint32_t m_dwFileSize;
  char m_szNiidList[1201];
  char m_szE164List[4801];
};
#pragma pack(pop)
static_assert(sizeof(TSusVerInfo) == 8471);

// Message callback types.
enum SusCallBackType : uint32_t {
  emSusRecommendVer = 1,     // TSusVerInfo, 8471 bytes
  emSusRecommendVerErr = 2,  // u32 server error id
  emSusLoadFileOk = 3,       // no data
  emSusLoadFileErr = 4,      // u32 server error id
  emSusLoadFileProgress = 5, // u32 bytes received, u32 file size
};

// 1 once the registration is accepted; 0 at every reset (connection failed,
// registration refused or timed out, connection lost or closed).
using ConnectSusStateFunc = void (*)(int32_t nConnected);
using MsgTranFunc = void (*)(uint32_t dwType, const void* pData, uint16_t wLen);

// Starts a connection: true when the start was posted. False while a
// connection is initialised, for server address 0 or a missing callback.
[[nodiscard]] bool InitSus(const TSusConnParam* ptConn, const TSusDevInfo* ptDev, MsgTranFunc pfMsg,
                           ConnectSusStateFunc pfState);
// Disconnects the node when there is one (the reset follows). True.
bool CloseSus();
// Asks for the recommended version.
[[nodiscard]] bool GetOptimalVer();
// Asks for the whole version file of serial number dwSn, stored at pchSavePath.
[[nodiscard]] bool LoadAssignedVer(uint32_t dwSn, const char* pchSavePath);
// Asks for one module (a base name) of version dwSn, stored at pchSavePath.
[[nodiscard]] bool LoadAssignedModule(uint32_t dwSn, const char* pchModuleName, const char* pchSavePath);

// Tests only: the port connections go to in place of kSusPort (0 restores
// it), so that a fake server on a port of the kernel's choice is reached.
void ConnectSusSetPortForTest(uint16_t port);

// The text of a server error id ("未知错误" for an unknown one).
const char* GetSusErrorDesc(uint32_t dwErrorId);

// The library's own log: level 0 (error) to 3 (detail). Level 3 is dropped
// unless the print level is 3; the rest goes to the platform print (the
// console when the print level reaches it, the platform log file below 3)
// and to the log under "MDL_CONNECTSUS".
void ConSusPrint(uint8_t byLevel, const char* pchFormat, ...) __attribute__((format(printf, 2, 3)));

// Debug commands (registered by InitSus).
void mtconsushelp();
void mtconsusver();
void mtconsusloglevel(int32_t nLevel);
