// The base functions of the client API: start and stop, sessions, the
// observer, the session hooks of the other packages and the debug shell.
//
// Process-wide state: the API lock (base functions, package start and stop,
// every delivery of the API application), the base API object and the
// session table. The table is read by the entry functions of the feature
// objects on the callers' threads without the API lock, while the base
// functions and a node loss change it: it has a reader-writer lock of its
// own, held only to look up, insert or remove (never across a hook, an
// observer call or a release).

#include "mtapi_baseapi.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtapi/mtapi.h"
#include "mtapi_app.h"
#include "mtbaseapi.h"
#include "mtbasefset.h"
#include "mtblock/mtblock.h"
#include "mtlog/mtlog.h"
#include "mtlog/print_text.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/shell.h"
#include "zur/zur.h"

namespace {

constexpr const char* kMdlBaseFn = "MDL_MTAPI_BS";
constexpr const char* kBaseApiVer = "mtbaseapi_v2.2.1.26212";
constexpr const char* kApiVer = "mtapi-1.0.1.20140630";
constexpr uint32_t kZurNodes = 512;
constexpr uint32_t kZurDispatchMsgs = 1024;

// ---- process-wide state -----------------------------------------------------

// Written under the API lock and the table's write lock; read under either.
std::atomic<bool> g_bIsBsApiInited{false};
IMtBaseApi* g_pcMtBsApiIF = nullptr;  // one reference

// A reader-writer lock that lets a writer in while readers keep coming: a
// writer closes the turnstile before it waits, so readers arriving after it
// wait behind it (the plain rwlock of the C library prefers readers, and
// entry functions called in a loop would starve a destroy).
class CSessionTableLock {
 public:
  void lock() {
    turnstile_.lock();
    rw_.lock();
    turnstile_.unlock();
  }
  void unlock() { rw_.unlock(); }
  void lock_shared() {
    turnstile_.lock();
    turnstile_.unlock();
    rw_.lock_shared();
  }
  void unlock_shared() { rw_.unlock_shared(); }

 private:
  std::mutex turnstile_;
  std::shared_mutex rw_;
};
CSessionTableLock g_tableLock;
std::map<uint32_t, IMtApiIF*> g_mapSession;  // session id -> base set, one reference each

// A version request started the platform (the application's own start
// keeps its own record): the stop quits it then.
bool g_bZurStartedByApi = false;

// A hook registry: keyed by the function (each at most once), called in
// key order by index, the registry read again for each index, so a hook may
// (un)register hooks.
class CoreHookRegistry {
 public:
  uint32_t Reg(MtBsSessionHook fn, const char* name) {
    std::lock_guard<std::mutex> g(lock_);
    hooks_.emplace(fn, name);  // an existing entry keeps its first name
    return 1;
  }
  uint32_t UnReg(MtBsSessionHook fn) {
    std::lock_guard<std::mutex> g(lock_);
    return hooks_.erase(fn) != 0 ? 1 : 0;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock_);
    hooks_.clear();
  }
  void Run(uint32_t sessionId) {
    for (size_t i = 0;; ++i) {
      MtBsSessionHook fn = nullptr;
      {
        std::lock_guard<std::mutex> g(lock_);
        if (i >= hooks_.size()) return;
        fn = std::next(hooks_.begin(), std::ptrdiff_t(i))->first;
      }
      if (fn != nullptr) fn(sessionId);
    }
  }

 private:
  std::mutex lock_;
  std::map<MtBsSessionHook, const char*> hooks_;
};
CoreHookRegistry g_createHooks;
CoreHookRegistry g_destroyHooks;

// ---- the session table ---------------------------------------------------------

void TableInsert(uint32_t sessionId, IMtApiIF* set) {
  IMtApiIF* old = nullptr;
  {
    std::unique_lock<CSessionTableLock> g(g_tableLock);
    IMtApiIF*& slot = g_mapSession[sessionId];
    old = slot;
    slot = set;
  }
  if (old != nullptr) old->Release();
}

void TableRemove(uint32_t sessionId) {
  IMtApiIF* set = nullptr;
  {
    std::unique_lock<CSessionTableLock> g(g_tableLock);
    auto it = g_mapSession.find(sessionId);
    if (it == g_mapSession.end()) return;
    set = it->second;
    g_mapSession.erase(it);
  }
  if (set != nullptr) set->Release();
}

// The first session id of the table; false when it is empty.
bool TableFirst(uint32_t* sessionId) {
  std::shared_lock<CSessionTableLock> g(g_tableLock);
  if (g_mapSession.empty()) return false;
  *sessionId = g_mapSession.begin()->first;
  return true;
}

// "[CheckBsSession] bExist = 1, itr->second = %p\n" as printf writes it,
// without printf: every entry function prints it.
void PrintSessionFound(const void* set) {
  static constexpr char kHead[] = "[CheckBsSession] bExist = 1, itr->second = ";
  char text[sizeof kHead + 24];
  std::memcpy(text, kHead, sizeof kHead - 1);
  size_t n = sizeof kHead - 1;
  n += mtPutPointer(text + n, set);
  text[n++] = '\n';
  mtPrintText(text, n);
}

// CheckBsSession with the table read-locked by the caller; the set in *set.
uint32_t CheckLocked(uint32_t sessionId, IMtApiIF** set) {
  *set = nullptr;
  if (!g_bIsBsApiInited || g_pcMtBsApiIF == nullptr) {
    mtPrintf("[CheckBsSession] dwRet = %d\n", int(ERR_MTAPI_BS_NOT_INITED));
    return ERR_MTAPI_BS_NOT_INITED;
  }
  auto it = g_mapSession.find(sessionId);
  if (it == g_mapSession.end() || it->second == nullptr) return 1;
  PrintSessionFound(it->second);
  *set = it->second;
  return 0;
}

// Destroys one session as ZrtMt_DestroySession does (the API lock held).
uint32_t DestroyLocked(uint32_t sessionId) {
  g_destroyHooks.Run(sessionId);
  const uint32_t ret = g_pcMtBsApiIF->DestroySession(sessionId);
  if (ret == 0) TableRemove(sessionId);
  return ret;
}

// Registers the shell commands of the base package once per process (a
// second registration would only add entries that never win).
void RegShellCommands() {
  static std::once_flag once;
  std::call_once(once, [] {
    ZurRegCommand("mtbaseapiver", ZUR_CMD_FN(&mtbaseapiver), "show baseapi ver");
    ZurRegCommand("mtbaseapishow", ZUR_CMD_FN(&mtbaseapishow), "show baseapi info");
  });
  (void)MtMsgLibInit();
  static std::once_flag onceHelp;
  std::call_once(onceHelp, [] {
    ZurRegCommand("mtapihelp", ZUR_CMD_FN(&mtapihelp), "show the version commands of the API packages");
    ZurRegCommand("mtapiver", ZUR_CMD_FN(&mtapiver), "show mtapi ver");
  });
}

// The application's step hands every delivered message to the packages.
void CoreDispatchToPackages(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId) {
  if (g_pcMtBsApiIF != nullptr) (void)g_pcMtBsApiIF->DispatchToPackages(msg, srcId, srcNode, sessionId);
}

void PrintNotInited(const char* fn) {
  mtLogError(kMdlBaseFn, "[%s] FALSE == g_bIsBsApiInited  || NULL == g_pcMtBsApiIF\n", fn);
}

}  // namespace

// ---- the API lock ---------------------------------------------------------------

CMtApiLockScope::CMtApiLockScope(const char* who) : taken_(!MtApiLockHeldHere()) {
  if (taken_) {
    MtApiLock();
  } else if (who != nullptr) {
    // The observer or a hook called a base function while the API lock is
    // held on this thread (on the API task: every delivery holds it).
    mtLogError(kMdlBaseFn, "[%s] called while this thread holds the API lock (observer or hook): refused\n", who);
  }
}

CMtApiLockScope::~CMtApiLockScope() {
  if (taken_) MtApiUnlock();
}

// ---- for the entry functions and the base set -----------------------------

IMtBaseApi* MtBsApiObject() { return g_bIsBsApiInited ? g_pcMtBsApiIF : nullptr; }

uint32_t QueryBsSessionIF(uint32_t sessionId, const TMtApiGuid& iid, void** out) {
  if (out == nullptr) return 1;
  std::shared_lock<CSessionTableLock> g(g_tableLock);
  IMtApiIF* set = nullptr;
  if (uint32_t ret = CheckLocked(sessionId, &set); ret != 0) return ret;
  void* p = nullptr;
  if (set->QueryInterface(iid, &p, 0) != 0 || p == nullptr) return 1;
  *out = p;
  return 0;
}

void MtBsApiSessionLost(uint32_t sessionId) {
  // Runs on the API task inside a delivery, which holds the lock already.
  CMtApiLockScope lock(nullptr);
  if (g_pcMtBsApiIF != nullptr) {
    g_destroyHooks.Run(sessionId);
    (void)g_pcMtBsApiIF->ReleaseSession(sessionId);
    TableRemove(sessionId);
  }
}

// ---- flat functions ---------------------------------------------------------------

extern "C" {

uint32_t ZrtMt_BSInitalize(uint32_t appType, int fileLog, const char* logCfgPath) {
  CMtApiLockScope lock("ZrtMt_BSInitalize");
  if (!lock.Taken()) return 1;
  if (appType == 1) {
    if (fileLog != 0) {
      (void)mtLogInit(".\\conf\\mtclog.txt", 0, "");
    } else {
      if (logCfgPath == nullptr || logCfgPath[0] == '\0') return 1;
      (void)mtLogInit("", 1, logCfgPath);
    }
    MtAbsInsRegCmd();
    (void)mtLogEnableAll(1);
  }
  (void)mtLogRegModule(kMdlBaseFn, "mtapi_base", 0);
  mtLogInfo(__FILE__, __LINE__, kMdlBaseFn, "[ZrtMt_BSInitalize] start ......\n");
  RegShellCommands();

  if (g_bIsBsApiInited) {
    // A second start would orphan the sessions of the first one.
    mtLogInfo(__FILE__, __LINE__, kMdlBaseFn, "[ZrtMt_BSInitalize] already initialised\n");
    return 0;
  }
  {
    std::unique_lock<CSessionTableLock> g(g_tableLock);
    g_bIsBsApiInited = false;
    g_pcMtBsApiIF = nullptr;
  }
  g_createHooks.Clear();
  g_destroyHooks.Clear();

  IMtApiIF* created = nullptr;
  uint32_t ret = CreateBaseObject(CLSID_CMtBaseApi, &created, nullptr);
  IMtBaseApi* api = nullptr;
  if (ret != 0 || created == nullptr) {
    mtLogError(kMdlBaseFn, "[ZrtMt_BSInitalize] CreateBaseObject failed(%d) ......\n", int(ret));
  } else {
    void* p = nullptr;
    ret = created->QueryInterface(IID_IMtBaseApi, &p, 0);
    if (ret == 0 && p != nullptr) api = static_cast<IMtBaseApi*>(static_cast<IMtApiIF*>(p));
    created->Release();
  }
  if (api != nullptr) {
    api->SetAppType(int(appType));
    {
      std::unique_lock<CSessionTableLock> g(g_tableLock);
      g_pcMtBsApiIF = api;
      g_bIsBsApiInited = true;
    }
    // Without the application no message of a session would ever arrive:
    // the start fails whole and the API stays uninitialised.
    TMtApiAppBinding binding;
    binding.baseApi = api;
    binding.dispatchToPackages = &CoreDispatchToPackages;
    binding.sessionLost = &MtBsApiSessionLost;
    if (const uint32_t appRet = MtApiAppStart(binding); appRet != 0) {
      {
        std::unique_lock<CSessionTableLock> g(g_tableLock);
        g_bIsBsApiInited = false;
        g_pcMtBsApiIF = nullptr;
      }
      api->Release();
      ret = appRet;
    }
  }
  if (ret == 0) {
    mtLogInfo(__FILE__, __LINE__, kMdlBaseFn, "[ZrtMt_BSInitalize] start Success......\n");
  } else {
    mtLogError(kMdlBaseFn, "[ZrtMt_BSInitalize] start Faied(%d)......\n", int(ret));
  }
  mtLogInfo(__FILE__, __LINE__, kMdlBaseFn, "[ZrtMt_BSInitalize] end ...... ");
  return ret;
}

uint32_t ZrtMt_BSUninit() {
  {
    CMtApiLockScope lock("ZrtMt_BSUninit");
    if (!lock.Taken()) return 1;
    if (!g_bIsBsApiInited) return ERR_MTAPI_BS_NOT_INITED;
    g_bIsBsApiInited = false;
    (void)MtApiAppStop();
    if (g_bZurStartedByApi) {
      g_bZurStartedByApi = false;
      mtLogInfo(__FILE__, __LINE__, kMdlBaseFn, "[mtbaseapi] MtApiAppStop Call ZurQuit \n");
      ZurQuit();
    }
  }
  CMtApiLockScope lock("ZrtMt_BSUninit");
  if (!lock.Taken()) return 1;
  IMtBaseApi* api = g_pcMtBsApiIF;
  if (api == nullptr) return 0;
  uint32_t sessionId = 0;
  while (TableFirst(&sessionId)) {
    if (DestroyLocked(sessionId) != 0) TableRemove(sessionId);  // leaves the table in any case
  }
  // Sessions of the base object alone (a version request's): no event.
  const auto& left = static_cast<CMtBaseApi*>(api)->Sessions();
  while (!left.empty()) (void)api->ReleaseSession(left.begin()->first);
  {
    std::unique_lock<CSessionTableLock> g(g_tableLock);
    g_pcMtBsApiIF = nullptr;
  }
  api->Release();
  return 0;
}

int ZrtMt_IsBSInited() { return g_bIsBsApiInited ? 1 : 0; }

uint32_t ZrtMt_CreateSession(uint32_t* sessionId, const TMtCreateSessionParam_Api* param) {
  if (param == nullptr) return ERR_MTAPI_BS_NO_PARAM;
  if (sessionId == nullptr) return 1;
  CMtApiLockScope lock("ZrtMt_CreateSession");
  if (!lock.Taken()) return 1;
  // Never the password.
  mtLogInfo(__FILE__, __LINE__, kMdlBaseFn,
            "[ZrtMt_CreateSession] emAppType=%u, emMode=%u, achUserName=%.32s, achMtIp=%.64s, wPort=%u\n",
            unsigned(param->emAppType), unsigned(param->emMode), param->achUserName, param->achMtIp,
            unsigned(param->wPort));
  if (!g_bIsBsApiInited || g_pcMtBsApiIF == nullptr) {
    PrintNotInited("ZrtMt_CreateSession");
    return ERR_MTAPI_BS_NOT_INITED;
  }
  uint32_t ret = g_pcMtBsApiIF->CreateSession(sessionId, param);
  if (ret != 0) return ret;
  if (*sessionId == 0) return 0;
  void* p = nullptr;
  ret = g_pcMtBsApiIF->QueryInterface(IID_IMtBaseFSet, &p, *sessionId);
  if (ret == 0 && p != nullptr) TableInsert(*sessionId, static_cast<IMtApiIF*>(p));
  g_createHooks.Run(*sessionId);
  return ret;
}

uint32_t ZrtMt_DestroySession(uint32_t sessionId) {
  CMtApiLockScope lock("ZrtMt_DestroySession");
  if (!lock.Taken()) return 1;
  if (!g_bIsBsApiInited || g_pcMtBsApiIF == nullptr) return ERR_MTAPI_BS_NOT_INITED;
  return DestroyLocked(sessionId);
}

uint32_t ZrtMt_SetNotifyCallback(MtApiNotifyCallback cb) {
  CMtApiLockScope lock("ZrtMt_SetNotifyCallback");
  if (!lock.Taken()) return 1;
  if (!g_bIsBsApiInited || g_pcMtBsApiIF == nullptr) return ERR_MTAPI_BS_NOT_INITED;
  if (cb == nullptr) return 1;
  g_pcMtBsApiIF->SetNotifyCallback(cb);
  return 0;
}

// Read-only: on a thread that holds the API lock already (the observer) they
// answer without taking it.
uint32_t ZrtMt_GetMaxSessionNum() {
  CMtApiLockScope lock(nullptr);
  return g_bIsBsApiInited && g_pcMtBsApiIF != nullptr ? uint32_t(g_pcMtBsApiIF->GetMaxSessionNum()) : 0;
}

uint32_t ZrtMt_GetSessionNum() {
  CMtApiLockScope lock(nullptr);
  return g_bIsBsApiInited && g_pcMtBsApiIF != nullptr ? g_pcMtBsApiIF->GetSessionNum() : 0;
}

uint32_t ZrtMt_GetMtVersionInfoReq(const char* mtIp, uint32_t appType) {
  mtLogInfo(__FILE__, __LINE__, kMdlBaseFn, "[ZrtMt_GetMtVersionInfoReq] pchMtIp: %s，emAppType: %d ",
            mtIp != nullptr ? mtIp : "", int(appType));
  if (!ZurIsInitialized()) {
    mtLogInfo(__FILE__, __LINE__, kMdlBaseFn, "[ZrtMt_GetMtVersionInfoReq] Zur Not Init \n");
    if (ZurInit(0, 2510 + appType, nullptr, kZurNodes, kZurDispatchMsgs) != 1) {
      mtLogError(kMdlBaseFn, "[ZrtMt_GetMtVersionInfoReq] ZurInit Faied......\n");
      return ERR_MTAPI_BS_NOT_CONNECTED;
    }
    g_bZurStartedByApi = true;
  }
  CMtApiLockScope lock("ZrtMt_GetMtVersionInfoReq");
  if (!lock.Taken()) return 1;
  if (!g_bIsBsApiInited || g_pcMtBsApiIF == nullptr) {
    PrintNotInited("ZrtMt_GetMtVersionInfoReq");
    return ERR_MTAPI_BS_NOT_INITED;
  }
  return g_pcMtBsApiIF->GetMtVersionInfoReq(mtIp);
}

uint32_t CheckBsSession(uint32_t sessionId) {
  std::shared_lock<CSessionTableLock> g(g_tableLock);
  IMtApiIF* set = nullptr;
  return CheckLocked(sessionId, &set);
}

uint32_t RegBsSessionCreateHook(MtBsSessionHook fn, const char* name) { return g_createHooks.Reg(fn, name); }
uint32_t UnRegBsSessionCreateHook(MtBsSessionHook fn) { return g_createHooks.UnReg(fn); }
uint32_t RegBsSessionDestroyHook(MtBsSessionHook fn, const char* name) { return g_destroyHooks.Reg(fn, name); }
uint32_t UnRegBsSessionDestroyHook(MtBsSessionHook fn) { return g_destroyHooks.UnReg(fn); }

// ---- debug shell -------------------------------------------------------------------

int mtbaseapiver() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kBaseApiVer, __DATE__, __TIME__);
  return 0;
}

int mtbaseapishow() {
  CMtApiLockScope lock(nullptr);
  if (g_bIsBsApiInited && g_pcMtBsApiIF != nullptr) {
    auto* api = static_cast<CMtBaseApi*>(g_pcMtBsApiIF);
    ZurPrintf(1, 0, "emMode=%d\n", api->GetAppType());
    ZurPrintf(1, 0, "session_size=%d\n", int(api->GetSessionNum()));
    for (const auto& [id, set] : api->Sessions()) {
      if (set == nullptr) continue;
      IMtObject* s = static_cast<IMtApiIF*>(set);
      uint8_t key[kMtApiKeyMax + 1];
      uint16_t keyLen = sizeof key;
      uint32_t keyType = 0;
      (void)s->GetSessionKey(key, &keyLen, &keyType);  // only the length and type are shown
      mtWipeBytes(key, sizeof key);
      ZurPrintf(1, 0, "id=%d, ip=%s, bIdle=%d, bLogin=%d,dstNode=%d\n", int(id), set->GetIp().c_str(),
                set->IsIdle() ? 1 : 0, int(set->IsLogin()), int(s->GetDstNode()));
      ZurPrintf(1, 0, " wkeylen=%d, emenc=%d\n", int(keyLen), int(keyType));
    }
  }
  return 0;
}

int mtapihelp() {
  ZurPrintf(1, 0, "mtbaseapiver: show baseapi ver\n");
  ZurPrintf(1, 0, "mtcontactmgrapiver: show contactmgr ver \n");
  ZurPrintf(1, 0, "mtbaseapishow:  show baseapi info\n");
  ZurPrintf(1, 0, "mtdiagnoseapiver:  show mtdiagnoseapi ver\n");
  ZurPrintf(1, 0, "mtmeetingmgrapiver:  show mtmeetingmgrapi ver\n");
  ZurPrintf(1, 0, "mtvideoconfapiver:  show mtvideoconfapi ver\n");
  ZurPrintf(1, 0, "mtimapiver:  show mtimapi ver\n");
  ZurPrintf(1, 0, "mtvncapiver:  show mtvncapi ver\n");
  ZurPrintf(1, 0, "mtdcsapiver:  show mtdcsapi ver\n");
  return 0;
}

int mtapiver() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kApiVer, __DATE__, __TIME__);
  return 0;
}

}  // extern "C"
