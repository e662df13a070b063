// The flat API of the adapter: initialisation and teardown, the up-call
// table, registration and call handles, and the send operations of the
// registration, call and without-call messages.

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "adapter_state.h"
#include "body_codec.h"
#include "call.h"
#include "register.h"
#include "rtc_log.h"
#include "rtcadapter/rtcadapter.h"
#include "rtcadapter/rtcbodies.h"
#include "sdp_session.h"
#include "transport.h"
#include "transport_server.h"
#include "websocketwrapper/wsswrapper.h"

#include <openssl/crypto.h>
#include "zur/log.h"
#include "zur/zur.h"

const char* const g_achRtcAdapterVersion = "zrtrtcadapter_v2.2.1.r19065";
const char* const g_achRtcAdapterBuildDate = __DATE__;
const char* const g_achRtcAdapterBuildTime = __TIME__;

void RtcRegisterCommands(bool platform_fresh);  // rtc_cmds.cpp

namespace {

constexpr const char* kApiLogFileName = "RtcAdapterLog.log";
constexpr uint32_t kApiWssLogMask = 7;  // errors, warnings, notices
constexpr int kApiWssBufSize = 4096;
constexpr uint16_t kApiPingPongSecs = 30;

// Copies src into a fixed array, cut to the array and NUL-terminated.
template <size_t N>
void ApiCopyText(char (&dst)[N], const char* src) {
  const size_t n = src != nullptr ? strnlen(src, N - 1) : 0;
  if (n > 0) std::memcpy(dst, src, n);
  dst[n] = '\0';
}

TRtcAdapterCfg ApiDefaultCfg() {
  TRtcAdapterCfg cfg{};
  cfg.LocalAddrIpv4 = tagPFC_IPADDR{};
  cfg.LocalAddrIpv6 = tagPFC_IPADDR{};
  cfg.LocalAddrIpv4.nFamily = kRtcAddrFamilyV4;
  cfg.LocalAddrIpv6.nFamily = kRtcAddrFamilyV6;
  cfg.MaxCallNum = kRtcMaxCallNum;
  cfg.MaxRegNum = kRtcMaxRegNum;
  return cfg;
}

// Loggers on other threads (the WebSocket library's log sink) read the
// configuration only through its log call-back, which is published
// atomically; the other fields are written before anything reads them.
void ApiStoreCfg(TRtcAdapterCfg& dst, const TRtcAdapterCfg& src) {
  static_assert(std::is_trivially_copyable_v<TRtcAdapterCfg>);
  constexpr size_t at = offsetof(TRtcAdapterCfg, LogCallBack);
  constexpr size_t after = at + sizeof(PFRtcAdapterLogCallBack);
  auto* d = reinterpret_cast<unsigned char*>(&dst);
  const auto* s = reinterpret_cast<const unsigned char*>(&src);
  std::memcpy(d, s, at);
  std::memcpy(d + after, s + after, sizeof(TRtcAdapterCfg) - after);
  std::atomic_ref<PFRtcAdapterLogCallBack>(dst.LogCallBack).store(src.LogCallBack);
}

// Back to the values before the first initialisation; the up-calls stay.
void ApiResetState() {
  TRtcAdapterState& st = g_tRtcAdapter;
  st.IsInited = 0;
  st.LogLevel = 0;
  st.LogFilter = 0;
  st.IsSaveLog = 0;
  st.ConnectInterval = kRtcDefaultConnectInterval;
  ApiStoreCfg(st.tCfg, ApiDefaultCfg());
  st.m_bRegistrarMode = 0;
  if (st.hSendSem != nullptr) {
    ZurSemDelete(st.hSendSem);
    st.hSendSem = nullptr;
  }
  st.m_tLockHolder = 0;
  st.g_ptWssClient_ipv4 = nullptr;
  st.g_ptWssClient_ipv6 = nullptr;
  st.g_ptWssServer_ipv4 = nullptr;
  st.g_ptWssServer_ipv6 = nullptr;
  st.m_mapMsgName.clear();
}

struct TApiStateDefaults {
  TApiStateDefaults() { g_tRtcAdapter.tCfg = ApiDefaultCfg(); }
} g_tApiStateDefaults;

// Stops a client endpoint's worker, destroys its context and the object.
void ApiStopClient(CWSSClient*& client) {
  if (client == nullptr) return;
  client->destroyContext();
  delete client;
  client = nullptr;
}

// Stops a listening server's worker (its connections end on this thread,
// their handlers taking the adapter lock), destroys its context and the object.
void ApiStopServer(CWSSServerBase*& server) {
  if (server == nullptr) return;
  server->StopServer();
  delete server;
  server = nullptr;
}

void ApiStopEndpoints() {
  ApiStopServer(g_tRtcAdapter.g_ptWssServer_ipv4);
  ApiStopServer(g_tRtcAdapter.g_ptWssServer_ipv6);
  ApiStopClient(g_tRtcAdapter.g_ptWssClient_ipv4);
  ApiStopClient(g_tRtcAdapter.g_ptWssClient_ipv6);
}

// Frees what a failed initialisation made, so that the next one starts clean.
void ApiUndoInit(bool started_platform) {
  ApiStopEndpoints();
  RtcTransportPoolDestroy();
  RtcCallPoolDestroy();
  RtcRegPoolDestroy();
  UninitSdpManager();
  if (g_tRtcAdapter.IsSaveLog) ZurCloseLogFile();
  ApiResetState();
  if (started_platform) ZurQuit();
}

void ApiBuildNameMap() {
  auto& map = g_tRtcAdapter.m_mapMsgName;
  map.clear();
  const struct {
    int32_t msgClass;
    const char* const* names;
    int count;
  } kClasses[] = {
      {emRtcMsgClassReg, g_achRtcRegMsgName, kRtcRegMsgNum},
      {emRtcMsgClassCall, g_achRtcCallMsgName, kRtcCallMsgNum},
      {emRtcMsgClassConf, g_achRtcConfMsgName, kRtcConfMsgNum},
      {emRtcMsgClassWithoutCall, g_achRtcWithoutCallMsgName, kRtcWithoutCallMsgNum},
  };
  for (const auto& c : kClasses)
    for (int i = 0; i < c.count; ++i) map.emplace(c.names[i], std::make_pair(c.msgClass, i));
}

// Creates one client endpoint (the context the transports connect on).
bool ApiCreateClient(CWSSClient*& client, const TWSSContextInfo& base, uint32_t options, const char* new_error,
                     const char* init_error) {
  client = new (std::nothrow) CWSSClient(nullptr, nullptr);
  if (client == nullptr) {
    RtcLog(LOG_EXP, "%s", new_error);
    return false;
  }
  TWSSContextInfo info = base;
  info.dwOptions = options;
  if (client->createContext(&info, kApiWssBufSize, kApiWssBufSize) == nullptr) {
    RtcLog(LOG_EXP, "%s", init_error);
    delete client;
    client = nullptr;
    return false;
  }
  return true;
}

// Creates one listening server of registrar mode on the family's address
// (RtcRegistrarListenAddr) and the given port. The caller holds the adapter
// lock, so that no handler runs before the server is stored.
bool ApiCreateServer(CWSSServerBase*& server, const TWSSContextInfo& base, int32_t family, uint16_t port,
                     uint32_t options, const char* init_error) {
  auto* made = new (std::nothrow) CRtcWssServer();
  if (made == nullptr) {
    RtcLog(LOG_EXP, "%s", init_error);
    return false;
  }
  TWSSContextInfo info = base;
  info.nPort = port;
  info.dwOptions = options;
  ApiCopyText(info.achInterface, RtcRegistrarListenAddr(family).c_str());
  const int32_t result = made->InitServer(&info);
  OPENSSL_cleanse(info.achKeyPassword, sizeof info.achKeyPassword);
  if (result < 0) {
    RtcLog(LOG_EXP, "%s", init_error);
    delete made;
    return false;
  }
  server = made;
  return true;
}

bool ApiRegHandleOk(int handle) { return handle >= 0 && handle < g_tRtcAdapter.tCfg.MaxRegNum; }
bool ApiCallHandleOk(int handle) { return handle >= 0 && handle < g_tRtcAdapter.tCfg.MaxCallNum; }

// A record passed by the application must cover the record type.
template <class T>
bool ApiBufferFits(const uint8_t* pbyBuf, uint16_t wBufLen) {
  constexpr size_t need = sizeof(T) < 0xFFFF ? sizeof(T) : 0xFFFF;
  return pbyBuf != nullptr && wBufLen >= need;
}

// A record copied out of the caller's buffer (which need not be aligned).
template <class T>
std::unique_ptr<T> ApiCopyRecord(const uint8_t* pbyBuf) {
  auto record = std::make_unique<T>();
  std::memcpy(static_cast<void*>(record.get()), pbyBuf, sizeof(T));
  return record;
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

int zrtInitRtcAdapter(const TRtcAdapterCfg* cfg) {
  TRtcAdapterState& st = g_tRtcAdapter;
  if (st.IsInited) {
    RtcLog(LOG_EXP, "[zrtInitRtcAdapter] RTC stack already initialized!\n");
    return -1;
  }

  bool started_platform = false;
  if (ZurIsInitialized()) {
    RtcLog(LOG_INFO, "[zrtInitRtcAdapter] Zur has been already Initialized.\n");
  } else {
    TZurInitParam param;
    param.dwTelnetOff = 1;
    param.dwTelnetPort = 2750;
    param.pchModuleName = nullptr;
    param.dwNodeNum = 512;
    param.dwDispatchQueSize = 1024;
    if (ZurInitEx(&param) == ZUR_INIT_OK) {
      started_platform = true;
    } else {
      RtcLog(LOG_EXP, "[zrtInitRtcAdapter] ZurInit 2750 port failed !\n");
    }
  }

  RtcRegisterCommands(started_platform);
  WssSetLogLevel(kApiWssLogMask, &RtcWssLogSink);

  if (cfg == nullptr) {
    RtcLog(LOG_EXP, "[zrtInitRtcAdapter] TRtcAdapterCfg param invalid.\n");
    if (started_platform) ZurQuit();
    return -1;
  }

  ApiStoreCfg(st.tCfg, *cfg);
  st.tCfg.CertPath[sizeof st.tCfg.CertPath - 1] = '\0';
  st.tCfg.KeyPath[sizeof st.tCfg.KeyPath - 1] = '\0';
  st.tCfg.CAPath[sizeof st.tCfg.CAPath - 1] = '\0';
  st.tCfg.KeyPassword[sizeof st.tCfg.KeyPassword - 1] = '\0';
  st.tCfg.LogPath[sizeof st.tCfg.LogPath - 1] = '\0';

  if (st.tCfg.LogCallBack == nullptr) {
    if (st.tCfg.LogPath[0] == '\0') ApiCopyText(st.tCfg.LogPath, "./");
    if (st.tCfg.MaxLogSize != 0 && st.tCfg.MaxLogfiles != 0) {
      if (ZurOpenLogFileEx(st.tCfg.LogPath, kApiLogFileName, st.tCfg.MaxLogSize, st.tCfg.MaxLogfiles) == 0) {
        st.IsSaveLog = 1;
      } else {
        RtcLog(LOG_EXP, "[zrtInitRtcAdapter] Zur open log failed !\n");
      }
    }
  }

  if (st.tCfg.MaxCallNum > kRtcMaxCallNum) {
    RtcLog(LOG_EXP, "[zrtInitRtcAdapter] MaxCallNum is too large! Replaced by %u!\n", unsigned{kRtcMaxCallNum});
    st.tCfg.MaxCallNum = kRtcMaxCallNum;
  }
  if (st.tCfg.MaxRegNum > kRtcMaxRegNum) {
    RtcLog(LOG_EXP, "[zrtInitRtcAdapter] MaxRegNum is too large! Replaced by %u!\n", unsigned{kRtcMaxRegNum});
    st.tCfg.MaxRegNum = kRtcMaxRegNum;
  }

  RtcRegPoolInit(st.tCfg.MaxRegNum);
  RtcCallPoolInit(st.tCfg.MaxCallNum);
  RtcTransportPoolInit(st.tCfg.MaxRegNum);

  if (!ZurSemBCreate(&st.hSendSem)) {
    st.hSendSem = nullptr;
    RtcLog(LOG_EXP, "[zrtInitRtcAdapter] ZurSemBCreate hSendSem error !\n");
    ApiUndoInit(started_platform);
    return -1;
  }

  TWSSContextInfo info;
  info.nPort = kRtcDefaultPort;
  ApiCopyText(info.achCertPath, st.tCfg.CertPath);
  ApiCopyText(info.achKeyPath, st.tCfg.KeyPath);
  ApiCopyText(info.achCAPath, st.tCfg.CAPath);
  info.bUseTls = st.tCfg.IsUseTls ? 1 : 0;
  info.wPingPongInterval = kApiPingPongSecs;
  info.dwOptions = WSS_OPTS_IPV4_ONLY;
  // Tests may let the system pick the registrar's ports (read back below).
  const bool pick = st.tCfg.IsListening && RtcRegistrarSystemPicksPort();
  const bool pick_v4 = pick && st.tCfg.LocalAddrIpv4.wPort == 0;
  const bool pick_v6 = pick && st.tCfg.LocalAddrIpv6.wPort == 0;
  if (st.tCfg.LocalAddrIpv4.wPort == 0) st.tCfg.LocalAddrIpv4.wPort = kRtcDefaultPort;
  if (st.tCfg.LocalAddrIpv6.wPort == 0) st.tCfg.LocalAddrIpv6.wPort = kRtcDefaultPort;

  // The SDP lock and the name map come first: a registrar's server may hand
  // over a frame as soon as it listens.
  if (st.tCfg.IsUseSdpManager && !InitSdpManager()) {
    ApiUndoInit(started_platform);
    return -1;
  }
  ApiBuildNameMap();

  if (st.tCfg.IsListening) {
    st.m_bRegistrarMode = 1;
    ApiCopyText(info.achKeyPassword, st.tCfg.KeyPassword);
    CRtcLockGuard guard("zrtInitRtcAdapter");
    bool made = guard.Locked() &&
                ApiCreateServer(st.g_ptWssServer_ipv4, info, kRtcAddrFamilyV4,
                                pick_v4 ? 0 : st.tCfg.LocalAddrIpv4.wPort, WSS_OPTS_IPV4_ONLY,
                                "[zrtInitRtcAdapter] Init WssServer_ipv4 error !\n");
    if (made && st.tCfg.IsUseIpv6) {
      made = ApiCreateServer(st.g_ptWssServer_ipv6, info, kRtcAddrFamilyV6, pick_v6 ? 0 : st.tCfg.LocalAddrIpv6.wPort,
                             WSS_OPTS_IPV6_ONLY, "[zrtInitRtcAdapter] Init WssServer_ipv6 error !\n");
    }
    // The key password has done its work: no copy of it stays.
    OPENSSL_cleanse(info.achKeyPassword, sizeof info.achKeyPassword);
    OPENSSL_cleanse(st.tCfg.KeyPassword, sizeof st.tCfg.KeyPassword);
    if (!made) {
      guard.Release();  // the servers' handlers take the lock while they stop
      ApiUndoInit(started_platform);
      return -1;
    }
    if (pick_v4) st.tCfg.LocalAddrIpv4.wPort = static_cast<uint16_t>(RtcRegistrarListenPort(kRtcAddrFamilyV4));
    if (pick_v6 && st.g_ptWssServer_ipv6 != nullptr)
      st.tCfg.LocalAddrIpv6.wPort = static_cast<uint16_t>(RtcRegistrarListenPort(kRtcAddrFamilyV6));
  } else {
    if (!ApiCreateClient(st.g_ptWssClient_ipv4, info, WSS_OPTS_IPV4_ONLY,
                         "[zrtInitRtcAdapter] New WssClient_ipv4 failed !\n",
                         "[zrtInitRtcAdapter] Init WssClient_ipv4 error !\n")) {
      ApiUndoInit(started_platform);
      return -1;
    }
    if (st.tCfg.IsUseIpv6 &&
        !ApiCreateClient(st.g_ptWssClient_ipv6, info, WSS_OPTS_IPV6_ONLY,
                         "[zrtInitRtcAdapter] New WssClient_ipv6 failed !\n",
                         "[zrtInitRtcAdapter] Init WssClient_ipv6 error !\n")) {
      ApiUndoInit(started_platform);
      return -1;
    }
  }

  st.IsInited = 1;
  RtcLog(LOG_INFO,
         "[zrtInitRtcAdapter] version %s, %s, %s init success! g_ptWssClient_ipv4 = %p, g_ptWssClient_ipv6 = %p, "
         "g_ptWssServer_ipv4 = %p, g_ptWssServer_ipv6 = %p\n",
         g_achRtcAdapterVersion, g_achRtcAdapterBuildDate, g_achRtcAdapterBuildTime,
         static_cast<void*>(st.g_ptWssClient_ipv4), static_cast<void*>(st.g_ptWssClient_ipv6),
         static_cast<void*>(st.g_ptWssServer_ipv4), static_cast<void*>(st.g_ptWssServer_ipv6));
  return 0;
}

int zrtDestroyRtcAdapter() {
  TRtcAdapterState& st = g_tRtcAdapter;
  RtcLog(LOG_INFO, "[zrtDestroyRtcAdapter] Enter\n");

  // The endpoints stop first: once their workers have ended, no handler or
  // timer can hold or wait for the lock.
  ApiStopEndpoints();

  // Taken directly (not through the guard): its failure has its own line.
  if (st.hSendSem == nullptr || RtcLockHeldBySelf() || !ZurSemTake(st.hSendSem)) {
    RtcLog(LOG_EXP, "[zrtDestroyRtcAdapter] ZurSemTake failed\n");
    return -1;
  }
  st.m_tLockHolder = ZurTaskSelf();

  RtcTransportPoolDestroy();
  RtcCallPoolDestroy();
  RtcRegPoolDestroy();

  if (st.IsSaveLog) {
    ZurCloseLogFile();
    st.IsSaveLog = 0;
  }
  UninitSdpManager();

  st.m_tLockHolder = 0;
  if (!ZurSemGive(st.hSendSem)) {
    RtcLog(LOG_EXP, "[zrtDestroyRtcAdapter] ZurSemGive failed\n");
    return -1;
  }
  ApiResetState();
  return 0;
}

int zrtSetAdapterCallBacks(void* const callbacks[4]) {
  if (callbacks == nullptr) return -1;
  TRtcAdapterState& st = g_tRtcAdapter;
  auto reg = reinterpret_cast<PFRtcRegCallBack>(callbacks[emRtcUpCallReg]);
  auto call = reinterpret_cast<PFRtcCallCallBack>(callbacks[emRtcUpCallCall]);
  auto conf = reinterpret_cast<PFRtcConfCallBack>(callbacks[emRtcUpCallConf]);
  auto without = reinterpret_cast<PFRtcWithoutCallCallBack>(callbacks[emRtcUpCallWithoutCall]);
  // A null entry leaves the up-call empty: notices for it are dropped.
  st.m_fnRegCallBack = reg != nullptr ? decltype(st.m_fnRegCallBack)(reg) : nullptr;
  st.m_fnCallCallBack = call != nullptr ? decltype(st.m_fnCallCallBack)(call) : nullptr;
  st.m_fnConfCallBack = conf != nullptr ? decltype(st.m_fnConfCallBack)(conf) : nullptr;
  st.m_fnWithoutCallCallBack = without != nullptr ? decltype(st.m_fnWithoutCallCallBack)(without) : nullptr;
  return 0;
}

// ---------------------------------------------------------------- registrations

int zrtCreateNewRegist(int hAppReg, int* phReg) {
  CRtcLockGuard guard("zrtCreateNewRegist");
  if (!guard.Locked()) return -1;
  if (hAppReg < 0) {
    RtcLog(LOG_EXP, "[zrtCreateNewRegist] Upper param is error, hAppReg = %d < 0 \n", hAppReg);
    return -1;
  }
  const int hReg = AllocNewRegister(hAppReg);
  if (phReg != nullptr) *phReg = hReg;
  if (hReg < 0) {
    RtcLog(LOG_EXP, "[zrtCreateNewRegist] Alloc register resource error! hAppReg = %d\n", hAppReg);
    return -1;
  }
  RtcLog(LOG_DETAIL, "[zrtCreateNewRegist] success! hAppReg = %d, hReg = %d\n", hAppReg, hReg);
  return 0;
}

int zrtRegSetAppHandle(int hAppReg, int hReg) {
  CRtcLockGuard guard("zrtRegSetAppHandle");
  if (!guard.Locked()) return -1;
  if (hAppReg < 0 || !ApiRegHandleOk(hReg)) {
    RtcLog(LOG_EXP, "[zrtRegSetAppHandle] Upper param is error, hAppReg or hReg < 0 \n");
    return -1;
  }
  CRtcRegister* reg = RtcRegAt(hReg);
  if (reg == nullptr || !reg->IsUsed()) return -1;
  reg->hAppReg = hAppReg;
  reg->hReg = hReg;
  return 0;
}

int zrtRegGetAppHandle(int hReg, int* phAppReg) {
  CRtcLockGuard guard("zrtRegGetAppHandle");
  if (!guard.Locked()) return -1;
  if (!ApiRegHandleOk(hReg) || phAppReg == nullptr) {
    RtcLog(LOG_EXP, "[zrtRegGetAppHandle] Upper param is error, hAppReg or hReg < 0 \n");
    return -1;
  }
  CRtcRegister* reg = RtcRegAt(hReg);
  if (reg == nullptr || !reg->IsUsed()) return -1;
  *phAppReg = reg->hAppReg;
  return 0;
}

int zrtSendRegCtrlMsg(int hReg, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen) {
  CRtcLockGuard guard("zrtSendRegCtrlMsg");
  if (!guard.Locked()) return -1;
  if (!ApiRegHandleOk(hReg) || wBufLen == 0 || pbyBuf == nullptr) {
    RtcLog(LOG_EXP, "[zrtSendRegCtrlMsg] Upper param is error, hReg = %d, wBufLen = %d\n", hReg, wBufLen);
    return -1;
  }
  CRtcRegister* reg = RtcRegAt(hReg);
  if (reg == nullptr || !reg->IsUsed()) {
    RtcLog(LOG_EXP, "[zrtSendRegCtrlMsg] Reg resource is not used, hReg = %d\n", hReg);
    return -1;
  }
  if (wMsgType >= kRtcRegMsgNum) {
    RtcLog(LOG_EXP, "[zrtSendRegCtrlMsg] Have not found the message, wMsgType = %d, hReg = %d\n", wMsgType, hReg);
    return -1;
  }
  RtcLog(LOG_INFO, "[zrtSendRegCtrlMsg] Enter, wMsgType = %s( %d ), hReg = %d\n",
         RtcMsgNameOrUnknown(emRtcMsgClassReg, wMsgType), wMsgType, hReg);

  int result = -1;
  const bool fits = wMsgType <= emRtcRegisterRsp
                        ? (wMsgType == emRtcRegisterReq ? ApiBufferFits<TRtcRegReq>(pbyBuf, wBufLen)
                                                        : ApiBufferFits<TRtcRegRsp>(pbyBuf, wBufLen))
                        : ApiBufferFits<TRtcUnRegMsg>(pbyBuf, wBufLen);
  if (!fits) {
    // A buffer shorter than its record would be read past its end.
    RtcLog(LOG_EXP, "[zrtSendRegCtrlMsg] Upper param is error, hReg = %d, wBufLen = %d\n", hReg, wBufLen);
  } else {
    switch (wMsgType) {
      case emRtcRegisterReq:
        result = OnRegisterReqMsg(hReg, *ApiCopyRecord<TRtcRegReq>(pbyBuf));
        break;
      case emRtcRegisterRsp:
        result = OnRegisterRspMsg(hReg, *ApiCopyRecord<TRtcRegRsp>(pbyBuf));
        break;
      case emRtcUnRegisterReq:
        result = OnUnRegisterReqMsg(hReg, *ApiCopyRecord<TRtcUnRegMsg>(pbyBuf));
        break;
      case emRtcUnRegisterRsp:
        result = OnUnRegisterRspMsg(hReg, *ApiCopyRecord<TRtcUnRegMsg>(pbyBuf));
        break;
      default:
        break;
    }
  }
  if (result == 0) {
    RtcLog(LOG_DEBUG, "[zrtSendRegCtrlMsg] Leave, success, hReg = %d, wMsgType = %d, wBufLen = %d.\n", hReg, wMsgType,
           wBufLen);
    return 0;
  }
  RtcLog(LOG_EXP, "[zrtSendRegCtrlMsg] Leave, error, hReg = %d, wMsgType = %d, wBufLen = %d\n", hReg, wMsgType,
         wBufLen);
  return result != 0 ? result : -1;
}

int zrtCloseReg(int hRtcReg, const char* achCallid) {
  CRtcLockGuard guard("zrtCloseReg");
  if (!guard.Locked()) return -1;
  RtcLog(LOG_INFO, "[zrtCloseReg] hRtcReg = %d, achCallid = %s\n", hRtcReg, achCallid != nullptr ? achCallid : "");
  if (!ApiRegHandleOk(hRtcReg) || achCallid == nullptr) {
    RtcLog(LOG_EXP, "[zrtCloseReg] Upper param is error.\n");
    return -1;
  }
  CRtcRegister* reg = RtcRegAt(hRtcReg);
  if (reg == nullptr || !reg->IsUsed()) {
    RtcLog(LOG_EXP, "[zrtCloseReg] Reg resource is not used.\n");
    return -1;
  }
  if (std::strncmp(reg->RegGuid, achCallid, 64) != 0) {
    RtcLog(LOG_EXP, "[zrtCloseReg] callid = %s is not equal local callid = %s\n", achCallid, reg->RegGuid);
    return -1;
  }
  const int hTransId = reg->hTransId;
  CRtcTransport* tp = RtcTransportAt(hTransId);
  if (tp != nullptr) tp->m_setReg.erase(hRtcReg);
  reg->Clear();
  if (tp != nullptr && tp->m_bUsed && WhetherDeleteTP(hTransId)) {
    RtcLog(LOG_INFO, "[zrtCloseReg] bDeleteTp is true, delete hTransId = %d\n", hTransId);
    DeleteTransport(hTransId);
  }
  return 0;
}

int zrtAuthServerVerify(int hReg, const TRtcAuthVerifyParam* param) {
  CRtcLockGuard guard("zrtAuthServerVerify");
  if (!guard.Locked()) return 0;
  if (!ApiRegHandleOk(hReg) || param == nullptr) {
    RtcLog(LOG_EXP, "[zrtAuthServerVerify] Upper param is error.hReg=%d\n", hReg);
    return 0;
  }
  return RtcRegAuthVerify(hReg, *param);
}

// ---------------------------------------------------------------- calls

int zrtCreateNewCall(int hAppCall, int* phCall) {
  CRtcLockGuard guard("zrtCreateNewCall");
  if (!guard.Locked()) return -1;
  if (hAppCall < 0) {
    RtcLog(LOG_EXP, "[zrtCreateNewCall] Upper param is error, hAppCall < 0 \n");
    return -1;
  }
  const int hCall = AllocNewCall(hAppCall);
  if (phCall != nullptr) *phCall = hCall;
  if (hCall < 0) {
    RtcLog(LOG_EXP, "[zrtCreateNewCall] Alloc call resource error! hAppCall = %d\n", hAppCall);
    return -1;
  }
  RtcLog(LOG_INFO, "[zrtCreateNewCall] success! hAppCall = %d, hCall = %d\n", hAppCall, hCall);
  return 0;
}

int zrtCallSetAppHandle(int hAppCall, int hCall) {
  CRtcLockGuard guard("zrtCallSetAppHandle");
  if (!guard.Locked()) return -1;
  if (hAppCall < 0 || !ApiCallHandleOk(hCall)) {
    RtcLog(LOG_EXP, "[zrtCallSetAppHandle] Upper param is error, hAppCall < 0 or hCall < 0 \n");
    return -1;
  }
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || !call->m_bUsed) return -1;
  call->m_hAppCall = hAppCall;
  return 0;
}

int zrtCallGetAppHandle(int hCall, int* phAppCall) {
  CRtcLockGuard guard("zrtCallGetAppHandle");
  if (!guard.Locked()) return -1;
  if (!ApiCallHandleOk(hCall) || phAppCall == nullptr) {
    RtcLog(LOG_EXP, "[zrtCallGetAppHandle] Upper param is error, hAppCall < 0 or hCall < 0 \n");
    return -1;
  }
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || !call->m_bUsed) return -1;
  *phAppCall = call->m_hAppCall;
  return 0;
}

int zrtCallSetTransfer(int hCall, int bTransfer) {
  CRtcLockGuard guard("zrtCallSetTransfer");
  if (!guard.Locked()) return -1;
  if (!ApiCallHandleOk(hCall)) {
    RtcLog(LOG_EXP, "[zrtCallSetTransfer] Upper param is error, hCall < 0 \n");
    return -1;
  }
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || !call->m_bUsed) return -1;
  call->bTransfer = bTransfer;
  return 0;
}

int zrtCallUpdateTransport(int hCall) {
  CRtcLockGuard guard("zrtCallUpdateTransport");
  if (!guard.Locked()) return -1;
  if (!ApiCallHandleOk(hCall)) {
    RtcLog(LOG_EXP, "[zrtCallUpdateTransport] Upper param is error, hCall < 0 \n");
    return -1;
  }
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || !call->m_bUsed) return -1;
  DeleteTransport(call->m_hTransId);
  RtcLog(LOG_INFO, "[zrtCallUpdateTransport] DeleteTransport\n");
  return 0;
}

int zrtSendCallCtrlMsg(int hCall, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen) {
  static constexpr const char* kOp = "zrtSendCallCtrlMsg";
  CRtcLockGuard guard(kOp);
  if (!guard.Locked()) return -1;
  if (!ApiCallHandleOk(hCall)) {
    RtcLog(LOG_EXP, "[zrtSendCallCtrlMsg] Upper param is error, hCall = %d\n", hCall);
    return -1;
  }
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || !call->m_bUsed) {
    RtcLog(LOG_EXP, "[zrtSendCallCtrlMsg] Call resource is not used, hCall = %d\n", hCall);
    return -1;
  }
  if (wMsgType < kRtcCallMsgNum) {
    RtcLog(LOG_INFO, "[zrtSendCallCtrlMsg] Enter, wMsgType = %s( %d ), hCall = %d\n",
           RtcMsgNameOrUnknown(emRtcMsgClassCall, wMsgType), wMsgType, hCall);
  }
  const bool needs_buffer =
      wMsgType == emRtcCallSetup || wMsgType == emRtcCallAnswer || wMsgType == emRtcCallBye;
  if (needs_buffer && (pbyBuf == nullptr || wBufLen == 0)) {
    RtcConsoleAndFile("[%s] pbyBuf == NULL or wBufLen == 0 !\n", kOp);
    return -1;
  }

  int result = -1;
  switch (wMsgType) {
    case emRtcCallSetup:
      result = OnMakeCallMsg(hCall, reinterpret_cast<const TRtcCallParam*>(pbyBuf), wBufLen);
      break;
    case emRtcCallAnswer:
      result = OnAnswerCallMsg(hCall, reinterpret_cast<const TRtcCallParam*>(pbyBuf), wBufLen);
      break;
    case emRtcCallBye:
      result = OnDropCallMsg(hCall, reinterpret_cast<const TRtcDisconnect*>(pbyBuf), wBufLen);
      break;
    case emRtcCallKeepAlive:
      result = SendKeepAliveMsg(hCall);
      break;
    case emRtcCallKeepAliveRsp:
      result = SendKeepAliveRspMsg(hCall);
      break;
    case emRtcCallRedirect: {
      // The buffer is optional: without one a cleared record is sent.
      std::unique_ptr<TRtcRedirect> redirect;
      if (ApiBufferFits<TRtcRedirect>(pbyBuf, wBufLen)) redirect = ApiCopyRecord<TRtcRedirect>(pbyBuf);
      result = SendRedirectMsg(hCall, redirect.get());
      break;
    }
    default:
      RtcLog(LOG_EXP, "[zrtSendCallCtrlMsg] Have not found correct call message. wMsgType = %d, hCall = %d\n",
             wMsgType, hCall);
      break;
  }
  if (result == 0) {
    RtcLog(LOG_DEBUG, "[zrtSendCallCtrlMsg] Leave, success, hCall = %d, wMsgType = %d, wBufLen = %d\n", hCall,
           wMsgType, wBufLen);
    return 0;
  }
  RtcLog(LOG_EXP, "[zrtSendCallCtrlMsg] Leave, error, hCall = %d, wMsgType = %d, wBufLen = %d\n", hCall, wMsgType,
         wBufLen);
  return result != 0 ? result : -1;
}

// ---------------------------------------------------------------- without call

int zrtSendWithoutCallMsg(uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen) {
  static constexpr const char* kOp = "zrtSendWithoutCallMsg";
  CRtcLockGuard guard(kOp);
  if (!guard.Locked()) return -1;

  TMsgHeader header;
  if (wMsgType < kRtcWithoutCallMsgNum) {
    const char* name = RtcMsgName(emRtcMsgClassWithoutCall, wMsgType);
    header.m_strGuid = name;
    header.m_strMsgId = name;
    RtcLog(LOG_INFO, "[zrtSendWithoutCallMsg] Enter, wMsgType = %s( %d )\n", name, wMsgType);
  } else {
    RtcLog(LOG_EXP, "[zrtSendWithoutCallMsg] Have not found correct withoutcall message. wMsgType = %d\n", wMsgType);
    RtcLog(LOG_EXP, "[zrtSendWithoutCallMsg] leave, error,  wMsgType = %d, wBufLen = %d\n", wMsgType, wBufLen);
    return -1;
  }
  if (pbyBuf == nullptr || wBufLen == 0) {
    RtcConsoleAndFile("[%s] pbyBuf == NULL or wBufLen == 0 !\n", kOp);
    return -1;
  }

  std::string text;
  tagPFC_IPADDR src{};
  tagPFC_IPADDR dst{};
  // Both records carry the two addresses the message goes between.
  auto build = [&](auto* type) {
    using T = std::remove_pointer_t<decltype(type)>;
    if (!ApiBufferFits<T>(pbyBuf, wBufLen)) return false;
    auto record = ApiCopyRecord<T>(pbyBuf);
    RtcBuildBody(*record, header, text);
    src = record->m_tLocalAddr;
    dst = record->m_tPeerAddr;
    return true;
  };
  const bool built = wMsgType == emRtcRedirectInd ? build(static_cast<TRtcRedirectInd*>(nullptr))
                                                  : build(static_cast<TRtcRedirectResult*>(nullptr));
  if (!built) {
    RtcLog(LOG_EXP, "[zrtSendWithoutCallMsg] leave, error,  wMsgType = %d, wBufLen = %d\n", wMsgType, wBufLen);
    return -1;
  }
  const int result = WithoutCallSend(src, dst, text);
  RtcLog(LOG_DEBUG, "[zrtSendWithoutCallMsg] leave, success, wMsgType = %d, wBufLen = %d\n", wMsgType, wBufLen);
  return result;
}
