#pragma once
// What the terminal and the upgrade server exchange over their platform
// node: the server application and its daemon, the event numbers, and the
// field names of the XML bodies. The connection (connectsus.cpp) and the
// fake server of the tests (testing/fake_sus/) both use it.

#include <cstdint>

#include "zur/app.h"

// The server side: application 276, addressed at its daemon until the
// registration answer names an instance.
inline constexpr uint16_t kSusServerApp = 276;
inline constexpr uint32_t kSusServerDaemonIid = ZurMakeIID(kSusServerApp, CINSTANCE_DAEMON);  // 0x114FFFC

// The terminal side: the ConnectSus daemon (application 286).
inline constexpr uint16_t kConnectSusAppId = 286;
inline constexpr uint32_t kConnectSusDaemonIid = ZurMakeIID(kConnectSusAppId, CINSTANCE_DAEMON);  // 0x11EFFFC

// Server messages.
enum : uint16_t {
  DEV_SUS_REG_REQ = 39106,                   // registration XML, no terminating zero
  SUS_DEV_REG_ACK = 39107,                   // not read; its source is the server instance
  SUS_DEV_REG_NACK = 39108,                  // refusal XML
  DEV_SUS_QUERY_RECOMMEND_VER_REQ = 39116,   // no body
  SUS_DEV_QUERY_RECOMMEND_VER_ACK = 39117,   // version XML
  SUS_DEV_QUERY_RECOMMEND_VER_NACK = 39118,  // refusal XML
  DEV_SUS_START_DOWNLOAD_REQ = 39126,        // u32 version serial number, host order
  SUS_DEV_START_DOWNLOAD_ACK = 39127,        // not read
  SUS_DEV_START_DOWNLOAD_NACK = 39128,       // refusal XML
  DEV_SUS_START_MODULE_REQ = 39131,          // module request XML with terminating zero
  SUS_DEV_START_MODULE_ACK = 39132,          // not read
  SUS_DEV_START_MODULE_NACK = 39133,         // refusal XML
};

// Local events of the ConnectSus daemon (besides ZUR_POWERON and ZUR_DISCONNECT).
enum : uint16_t {
  CONSUS_REG_TIMER = 1024,          // registration timer
  CONSUS_SET_DOWNLOAD_PATH = 1025,  // save path text
};

inline constexpr uint32_t kSusRegTimeoutMs = 10000;
inline constexpr uint16_t kSusHeartbeatSec = 10;
inline constexpr uint8_t kSusHeartbeatNum = 3;
inline constexpr uint32_t kSusConnectTimeoutMs = 3000;

// Server error ids the tests and the fake use by name.
enum : uint32_t {
  kSusErrDisk = 21003,        // the terminal's disk
  kSusErrTimeout = 22001,     // any other transfer failure
  kSusErrNoVersion = 22006,   // no version for this device
  kSusErrOemMismatch = 23036, // OEM mark does not match
};

// Field names of the XML bodies (root "Root", one element per field with
// its value in the attribute "value").
namespace susxml {
inline constexpr char kRoot[] = "Root";
inline constexpr char kValue[] = "value";
inline constexpr char kDevType[] = "m_szDevType";
inline constexpr char kOemMarkRec[] = "m_tOemMark";
inline constexpr char kOemMark[] = "m_szOemMark";
inline constexpr char kE164[] = "m_szE164NO";
inline constexpr char kCurSoftVer[] = "m_szCurSoftVer";
inline constexpr char kDevIp[] = "m_dwDevIp";
inline constexpr char kErrorId[] = "m_dwErrorId";
inline constexpr char kSn[] = "m_dwSn";
inline constexpr char kVerLevel[] = "m_emVerLevel";
inline constexpr char kFileSize[] = "m_dwFileSize";
inline constexpr char kReleaseAttr[] = "m_emReleaseAttribute";
inline constexpr char kSoftVer[] = "m_szSoftVer";
inline constexpr char kReleaseNotes[] = "m_szReleaseNotes";
inline constexpr char kFileName[] = "m_szFileName";
inline constexpr char kGrayRangeRec[] = "m_tGrayRange";
inline constexpr char kNiidList[] = "m_szNiidList";
inline constexpr char kE164List[] = "m_szE164List";
inline constexpr char kModuleName[] = "m_szModuleName";
}  // namespace susxml

// The OEM mark of a version record whose mark is empty or missing.
inline constexpr char kSusDefaultOemMark[] = "quorvan";
// Longest module name of a module request.
inline constexpr uint32_t kSusModuleNameMax = 128;
