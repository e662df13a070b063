// The adapter's state record, its lock guard, the name map lookup and the
// up-call entry points.

#include "adapter_state.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "register.h"
#include "rtc_log.h"
#include "transport.h"
#include "zur/log.h"

TRtcAdapterState g_tRtcAdapter;

namespace {

ZurTaskId StateLockHolder() { return std::atomic_ref<ZurTaskId>(g_tRtcAdapter.m_tLockHolder).load(); }
void StateSetLockHolder(ZurTaskId task) { std::atomic_ref<ZurTaskId>(g_tRtcAdapter.m_tLockHolder).store(task); }

// Takes hSendSem unless this thread already holds it (a re-entry from an
// up-call would wait for ever on the non-re-entrant semaphore).
bool StateTakeLock() {
  ZurSemHandle sem = g_tRtcAdapter.hSendSem;
  if (sem == nullptr) return false;
  const ZurTaskId self = ZurTaskSelf();
  if (StateLockHolder() == self) return false;
  if (!ZurSemTake(sem)) return false;
  StateSetLockHolder(self);
  return true;
}

bool StateGiveLock() {
  ZurSemHandle sem = g_tRtcAdapter.hSendSem;
  if (sem == nullptr) return false;
  StateSetLockHolder(0);
  return ZurSemGive(sem) != 0;
}

}  // namespace

CRtcLockGuard::CRtcLockGuard(const char* name) {
  std::snprintf(name_, sizeof name_, "%s", name != nullptr ? name : "");
  locked_ = StateTakeLock();
  if (!locked_) RtcConsoleAndFile("[rtcadapter][LOCK] %s -- enter sem failed\n", name_);
}

CRtcLockGuard::~CRtcLockGuard() { Release(); }

bool CRtcLockGuard::Release() {
  if (!locked_) return true;
  locked_ = false;
  if (!StateGiveLock()) {
    RtcConsoleAndFile("[rtcadapter][LOCK] %s -- exit sem failed\n", name_);
    return false;
  }
  return true;
}

void CRtcLockGuard::Unlock() { Release(); }

bool CRtcLockGuard::Relock() {
  if (locked_) return true;
  locked_ = StateTakeLock();
  if (!locked_) RtcConsoleAndFile("[rtcadapter][LOCK] %s -- enter sem failed\n", name_);
  return locked_;
}

bool RtcLockHeldBySelf() { return StateLockHolder() == ZurTaskSelf() && g_tRtcAdapter.hSendSem != nullptr; }

bool RtcFindMsgName(const std::string& name, int32_t* msgClass, int32_t* msgType) {
  auto it = g_tRtcAdapter.m_mapMsgName.find(name);
  if (it == g_tRtcAdapter.m_mapMsgName.end()) return false;
  if (msgClass != nullptr) *msgClass = it->second.first;
  if (msgType != nullptr) *msgType = it->second.second;
  return true;
}

const tagPFC_IPADDR* RtcLocalAddr(int32_t family) {
  if (family == kRtcAddrFamilyV4) return &g_tRtcAdapter.tCfg.LocalAddrIpv4;
  if (family == kRtcAddrFamilyV6) return &g_tRtcAdapter.tCfg.LocalAddrIpv6;
  return nullptr;
}

CWSSClient* RtcWssClient(int32_t family) {
  if (family == kRtcAddrFamilyV4) return g_tRtcAdapter.g_ptWssClient_ipv4;
  if (family == kRtcAddrFamilyV6) return g_tRtcAdapter.g_ptWssClient_ipv6;
  return nullptr;
}

CWSSServerBase* RtcWssServer(int32_t family) {
  if (family == kRtcAddrFamilyV4) return g_tRtcAdapter.g_ptWssServer_ipv4;
  if (family == kRtcAddrFamilyV6) return g_tRtcAdapter.g_ptWssServer_ipv6;
  return nullptr;
}

int RtcUpCallReg(int hAppReg, int hReg, uint16_t wMsgType, const void* pbyBuf, uint16_t wBufLen) {
  if (!g_tRtcAdapter.m_fnRegCallBack) return -1;
  return g_tRtcAdapter.m_fnRegCallBack(hAppReg, hReg, wMsgType, static_cast<const uint8_t*>(pbyBuf), wBufLen);
}

int RtcUpCallCall(int hAppCall, int hCall, uint16_t wMsgType, const void* pbyBuf, uint16_t wBufLen) {
  if (!g_tRtcAdapter.m_fnCallCallBack) return -1;
  return g_tRtcAdapter.m_fnCallCallBack(hAppCall, hCall, wMsgType, static_cast<const uint8_t*>(pbyBuf), wBufLen);
}

int RtcUpCallConf(int hAppCall, int hCall, uint16_t wMsgType, const void* pbyBuf, uint16_t wBufLen) {
  if (!g_tRtcAdapter.m_fnConfCallBack) return -1;
  return g_tRtcAdapter.m_fnConfCallBack(hAppCall, hCall, wMsgType, static_cast<const uint8_t*>(pbyBuf), wBufLen);
}

int RtcUpCallWithoutCall(uint16_t wMsgType, const void* pbyBuf, uint16_t wBufLen) {
  if (!g_tRtcAdapter.m_fnWithoutCallCallBack) return -1;
  return g_tRtcAdapter.m_fnWithoutCallCallBack(wMsgType, static_cast<const uint8_t*>(pbyBuf), wBufLen);
}
