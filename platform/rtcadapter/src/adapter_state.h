#pragma once
// The adapter's one state record, its lock and the up-call entry points.
//
// All registration, call and transport records, the maps between them and
// the message-name map are read and changed only under the adapter lock
// (hSendSem), which every API operation, every WebSocket handler and timer
// callback touching adapter state, and every up-call hold. The lock is not
// re-entrant: a second take on the holding thread (an up-call calling the
// API) fails with the lock line instead of deadlocking.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "rtcadapter/rtcadapter.h"
#include "rtcadapter/rtcwire.h"
#include "zur/os.h"

class CRtcRegister;   // register.h
class CRtcTransport;  // transport.h
class CWSSClient;     // websocketwrapper
class CWSSContext;
class CWSSServerBase;

inline constexpr uint16_t kRtcMaxCallNum = 3000;
inline constexpr uint16_t kRtcMaxRegNum = 10000;
inline constexpr uint16_t kRtcDefaultPort = 7961;
inline constexpr uint16_t kRtcDefaultConnectInterval = 1000;  // ms

// The adapter's version text and build stamp (rtcaver, the init line).
extern const char* const g_achRtcAdapterVersion;
extern const char* const g_achRtcAdapterBuildDate;
extern const char* const g_achRtcAdapterBuildTime;

struct TRtcAdapterState {
  int32_t IsInited = 0;
  int32_t LogLevel = 0;   // m_dwLevel
  int32_t LogFilter = 0;  // m_emRtcAdptFilter: bit 0 telnet, bit 1 stdout
  int32_t IsSaveLog = 0;
  uint16_t ConnectInterval = kRtcDefaultConnectInterval;  // reconnect interval, ms
  TRtcAdapterCfg tCfg{};  // the stored configuration (ports defaulted, counts capped)
  int32_t m_bRegistrarMode = 0;

  // The up-calls (kept across a teardown); empty when not installed.
  std::function<int(int, int, uint16_t, const uint8_t*, uint16_t)> m_fnRegCallBack;
  std::function<int(int, int, uint16_t, const uint8_t*, uint16_t)> m_fnCallCallBack;
  std::function<int(int, int, uint16_t, const uint8_t*, uint16_t)> m_fnConfCallBack;
  std::function<int(uint16_t, const uint8_t*, uint16_t)> m_fnWithoutCallCallBack;

  ZurSemHandle hSendSem = nullptr;  // the adapter lock

  // Registration pool (register.cpp works it): MaxRegNum records.
  std::unique_ptr<CRtcRegister[]> g_ptRtcRegInfo;
  int32_t m_nRegIndexId = 0;  // allocation cursor
  uint16_t m_swUsedNum = 0;   // records in use
  std::map<std::string, int> g_mapReg;  // callid -> hReg

  // Transport pool (transport.cpp works it): MaxRegNum records.
  std::unique_ptr<CRtcTransport[]> g_ptRtcTransport;
  int32_t m_nTpIndexId = 0;
  uint16_t m_wTpUsedNum = 0;
  std::map<tagPFC_IPADDR, int, TRtcAddrLess> m_mapTpAddr;  // peer address -> hTransId

  // The call pool, its cursor, counter and map belong to call.cpp
  // (RtcCallPoolInit / RtcCallPoolDestroy).

  // WebSocket endpoints. Client mode creates the clients, registrar mode the
  // listening servers (CWSSServer<CRtcServer, 4096, 4096>).
  CWSSClient* g_ptWssClient_ipv4 = nullptr;
  CWSSClient* g_ptWssClient_ipv6 = nullptr;
  CWSSServerBase* g_ptWssServer_ipv4 = nullptr;
  CWSSServerBase* g_ptWssServer_ipv6 = nullptr;

  // Message name -> (class number 1..4, type number within the class).
  std::unordered_map<std::string, std::pair<int32_t, int32_t>> m_mapMsgName;

  // The thread that holds hSendSem now (0 when free): lets the guard refuse
  // a re-entry instead of deadlocking.
  ZurTaskId m_tLockHolder = 0;
};

extern TRtcAdapterState g_tRtcAdapter;

// ---------------------------------------------------------------- lock

// Takes the adapter lock for its scope under an operation name (at most 63
// characters). A failed take (no lock yet, or this thread already holds it)
// prints "[rtcadapter][LOCK] %s -- enter sem failed\n" and leaves Locked()
// false: the operation must then return -1 without touching anything.
class CRtcLockGuard {
 public:
  explicit CRtcLockGuard(const char* name);
  ~CRtcLockGuard();
  CRtcLockGuard(const CRtcLockGuard&) = delete;
  CRtcLockGuard& operator=(const CRtcLockGuard&) = delete;

  bool Locked() const { return locked_; }
  // Gives the lock up in the middle of an operation (around adding or
  // deleting a WebSocket timer) and takes it again; Relock returns false
  // (and prints the enter line) when it could not.
  void Unlock();
  bool Relock();
  // Gives the lock back now; false (with the exit line) when that failed.
  bool Release();

 private:
  char name_[64];
  bool locked_ = false;
};

// True when the calling thread holds the adapter lock.
bool RtcLockHeldBySelf();

// ---------------------------------------------------------------- lookups

// Class and type number of a message name; false when the name is unknown.
bool RtcFindMsgName(const std::string& name, int32_t* msgClass, int32_t* msgType);

// Configured local address of a family (1 or 5), port defaulted; null for
// another family.
const tagPFC_IPADDR* RtcLocalAddr(int32_t family);

// The client endpoint of a family (1 or 5), null when not created.
CWSSClient* RtcWssClient(int32_t family);
// The registrar's listening server of a family (1 or 5), null when not created.
CWSSServerBase* RtcWssServer(int32_t family);

// ---------------------------------------------------------------- up-calls
// Each raises the installed up-call (called with the adapter lock held) and
// returns its result; -1 without calling anything when none is installed.
int RtcUpCallReg(int hAppReg, int hReg, uint16_t wMsgType, const void* pbyBuf, uint16_t wBufLen);
int RtcUpCallCall(int hAppCall, int hCall, uint16_t wMsgType, const void* pbyBuf, uint16_t wBufLen);
int RtcUpCallConf(int hAppCall, int hCall, uint16_t wMsgType, const void* pbyBuf, uint16_t wBufLen);
int RtcUpCallWithoutCall(uint16_t wMsgType, const void* pbyBuf, uint16_t wBufLen);
