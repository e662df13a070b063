#pragma once
// The platform applications of the stack, in one table: every application
// id, name, priority, queue and stack size is read from here. A row:
//   X(constant, application name, id, priority, queue size, stack size)
// A few applications answer to a second name (the service manager's module
// rows and the log records use them); those names are listed as aliases of
// a row, never as rows of their own, so that ids stay unique.
//
// "OrbRtc" is the RTC facade's application on both ends of the media
// bridge's node: in the stack's process it takes the bridge's events, in the
// bridge program the facade's calls.
// The platform layer (zur/) lies below this table and keeps its own
// node-manager id (122), which is not an application of the stack.
// Likewise the XMPP client (xmpp/, below this table, which it cannot include)
// runs its own application "CLibJingleApp" as id 133: no row here takes 133.

#include <cstdint>
#include <string_view>

#define MT_APPLICATIONS(X)                                        \
  X(kMtSysCtrlApp, "MtSysCtrl", 102, 80, 80, 204800)              \
  X(kMtAccessApp, "access", 106, 80, 1024, 409600)                \
  X(kMtDispatchApp, "dispatch", 107, 80, 1024, 0x200000)          \
  X(kMtAgentApp, "agent", 108, 80, 80, 204800)                    \
  X(kMtGuardApp, "guard", 109, 80, 80, 204800)                    \
  X(kMtApiApp, "mtapi5.0", 110, 80, 1024, 409600)                 \
  X(kMtMiscApp, "misc", 116, 80, 80, 204800)                      \
  X(kMtRestApp, "rest", 121, 80, 500, 204800)                     \
  X(kMtImApp, "im", 123, 80, 500, 204800)                         \
  X(kMtAgentAdpApp, "agentadp", 124, 80, 80, 204800)              \
  X(kMtUpgradeApp, "upgrade", 125, 80, 80, 204800)                \
  X(kMtCfgSrvApp, "cfgsrv", 126, 80, 500, 204800)                 \
  X(kMtRecordApp, "record", 128, 80, 80, 204800)                  \
  X(kMtServiceApp, "mtservice", 131, 80, 1024, 409600)            \
  X(kMtPingTestApp, "pingtest", 136, 80, 1024, 409600)            \
  X(kMtSecApp, "mtsec", 137, 80, 500, 204800)                     \
  X(kMtDcsApp, "MtDcs", 138, 80, 1024, 409600)                    \
  X(kMtRtcMpApp, "MtRtcMp", 144, 80, 80, 204800)                  \
  X(kMtRtcServiceApp, "mtrtcservice", 145, 80, 1024, 409600)      \
  X(kMtApsApp, "mtaps", 148, 80, 1024, 409600)                    \
  X(kOrbRtcApp, "OrbRtc", 149, 80, 1024, 409600)                  \
  X(kMtConnectSusApp, "ConnectSus", 286, 90, 80, 204800)          \
  X(kMtFileLogApp, "FileLog", 300, 80, 4096, 204800)              \
  X(kMtFileSendApp, "FileSend", 433, 90, 1000, 204800)            \
  X(kMtFileRcvMgrApp, "FileRcvThreadMgr", 434, 90, 100, 204800)   \
  X(kMtFileRcvThreadApp, "FileRcvThreadApp", 435, 90, 100, 512000)

// The file-receive threads are applications 435..444 (kMtFileRcvThreadApp +
// 0..9), one per instance of FileRcvThreadMgr, all named "FileRcvThreadApp":
// the row stands for the first; the others take its values.
inline constexpr uint16_t kMtFileRcvThreadAppCount = 10;

// Second names: X(alias, constant of the row it names)
#define MT_APPLICATION_ALIASES(X) \
  X("mtsysctrl", kMtSysCtrlApp)   \
  X("mtsecure", kMtSecApp)

// One constant per application: its id.
#define MT_APP_ID_CONSTANT(constant, name, id, priority, queue, stack) inline constexpr uint16_t constant = id;
MT_APPLICATIONS(MT_APP_ID_CONSTANT)
#undef MT_APP_ID_CONSTANT

struct TMtAppRow {
  const char* name;
  uint16_t appId;
  uint8_t priority;
  uint16_t queueSize;
  uint32_t stackSize;
};

// Every row, in table order.
inline constexpr TMtAppRow kMtApps[] = {
#define MT_APP_ROW(constant, name, id, priority, queue, stack) {name, id, priority, queue, stack},
    MT_APPLICATIONS(MT_APP_ROW)
#undef MT_APP_ROW
};

struct TMtAppAlias {
  const char* name;
  uint16_t appId;
};
inline constexpr TMtAppAlias kMtAppAliases[] = {
#define MT_APP_ALIAS_ROW(alias, constant) {alias, constant},
    MT_APPLICATION_ALIASES(MT_APP_ALIAS_ROW)
#undef MT_APP_ALIAS_ROW
};

// The row of an application name or alias (exact, case-sensitive) or of an
// id; null when the table has none.
const TMtAppRow* MtFindApp(std::string_view name);
const TMtAppRow* MtFindApp(uint16_t appId);

// Instance id of an application's instance (the platform's app << 16 | ins).
constexpr uint32_t MtAppInsId(uint16_t appId, uint16_t insId = 1) {
  return (static_cast<uint32_t>(appId) << 16) | insId;
}

// The row of an id the code names by constant: a compile-time lookup, so a
// constant without a row does not compile.
consteval const TMtAppRow& MtAppRow(uint16_t appId) {
  for (const TMtAppRow& row : kMtApps) {
    if (row.appId == appId) return row;
  }
  throw "no such application";  // not a constant expression: compile error
}
