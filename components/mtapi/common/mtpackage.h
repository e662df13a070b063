#pragma once
// The frame every API package but the base one is built on: the module
// (start, stop, the two session hooks, the session check, set-notify-
// callback, set-session-info, the callback the base API delivers every
// message through, the version command), the package object (an IMtApi
// holding one function set per session), the function set (an IMtFSet with
// its members, its subscription and its login re-bind) and the entry
// functions' way to a session's object. A package is one traits record:
//
//   struct VcTraits : VcObjectTraits {
//     static constexpr uint32_t kNotUp = 10200001;         // the module's "not up" code
//     static constexpr uint32_t kEntryNotUp = 1;           // what an entry answers then
//     static constexpr const char* kLogShort = "mtapi_vc";
//     static constexpr const char* kStartName = "ZrtMt_VCInit";   // lock refusals
//     static constexpr const char* kCallbackName = "ZrtMt_VCSetNotifyCallback";
//     static constexpr const char* kCreateHookName = "ZrtMt_VCCreateInstance";
//     static constexpr const char* kDestroyHookName = "ZrtMt_VCDestoryInstance";
//     static constexpr const char* kVersionCmd = "mtvideoconfapiver";
//     static constexpr const char* kVersionFormat = "version: %s   compile time: %s:%s, %s\n";
//     static constexpr const char* kVersion = "mtvideoconfapi-1.1.20140317";
//     static constexpr const char* kBuildText = "...";
//     static constexpr const TMtApiGuid& kApiClsid = CLSID_CMtVcApi;
//     static constexpr const TMtApiGuid& kSetClsid = CLSID_CMtVcFSet;
//     static constexpr const char* kStopName = "ZrtMt_VCUninit";
//     static const mtpkg::MemberRow kMembers[];            // the set's members, in order
//     static const size_t kMemberCount;
//     static const char* const kSubscriptions[];           // SubscribeMsg's names, in order
//     static const size_t kSubscriptionCount;
//     static const mtpkg::FactoryRow kFactory[];           // CreateXxObject's table, in order
//     static const size_t kFactoryCount;
//   };
//   using VcModule = mtpkg::CMtPackage<VcTraits>;
//
// Locks: the module's state (flag, package object, session map) changes
// under the API lock (start, stop and set-notify-callback take it; the hooks
// run under it, called by the API core and by the start) and, for the moment
// of each change only, under the module's std::shared_mutex as a writer. The
// session check and the entry functions read it as readers on the callers'
// threads, observer callbacks on the API task among them: they never take
// the API lock, and no writer holds the map's lock across a call that could
// reach the observer, an entry function or a release.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <utility>
#include <vector>

#include "mtapi/mtapi.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtapi_baseapi.h"

class CMtMsg;

namespace mtpkg {

// A row of a package's factory: the class id, the interface the new object
// is handed out through, and its constructor (count 0).
struct FactoryRow {
  const TMtApiGuid* clsid;
  const TMtApiGuid* iid;
  IMtApiIF* (*make)(void* context);
};

// A member of a package's function set: its class and interface id.
struct MemberRow {
  const TMtApiGuid* clsid;
  const TMtApiGuid* iid;
};

// A session's binding as the API core's base function set holds it.
struct SessionBinding {
  uint32_t tag = 0;
  uint32_t srcIID = 0;
  uint32_t dstNode = 0;
  uint32_t dstIID = 0;
  uint8_t key[kMtApiKeyMax + 1] = {};
  uint16_t keyLen = 0;
  uint32_t keyType = 0;
  ~SessionBinding();
};

// ---- helpers of the frame (common/mtpackage.cpp) ------------------------------

// The factory over a table: 0 and the object (one reference, handed out
// through the row's interface id); the query's answer when the new object
// refuses it; 1 and null for a class id not in the table.
uint32_t CreateFromTable(std::span<const FactoryRow> rows, const TMtApiGuid& clsid, IMtApiIF** out, void* context);
// The binding of the API core's session (its base function set); false when
// the session has none.
bool ReadBaseBinding(uint32_t sessionId, SessionBinding* out);
// The session ids of the API core, ascending (the API lock held).
std::vector<uint32_t> BaseSessionIds();
// RegPackage / UnRegPackage with the base API object when it exists (the API
// lock held); false without one.
using PackageCallback = int (*)(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId);
bool RegWithBaseApi(const TMtApiGuid& clsid, PackageCallback cb);
bool UnRegWithBaseApi(const TMtApiGuid& clsid);
// The base API object's notify callback (null without one).
MtApiNotifyCallback BaseNotifyCallback();
// One ev::Ev_MT_Subscribe_Cmd with the names, posted from the object; the
// record is reused (cleared first). Its answer is the post's.
uint32_t PostSubscription(const IMtObject& from, mt::TSubsMsgID* record, std::span<const char* const> names);
// Body 0 of the message is a TMtcLoginRet whose result is true.
bool IsLoginAccepted(CMtMsg* msg);
// Registers the log module and, once per process, the version command.
void RegModule(const char* logModule, const char* logShort, const char* cmd, int (*print)());
void PrintVersionLine(const char* format, const char* version, const char* buildText);

// The name of the login answer the function sets re-bind on.
const char* LoginRspName();

}  // namespace mtpkg

// The tables a package's traits declare beside its constants (defined in the
// package's source): its function set's members, the names it subscribes to
// and its factory.
#define MTPKG_TRAITS_TABLES                    \
  static const mtpkg::MemberRow kMembers[];    \
  static const size_t kMemberCount;            \
  static const char* const kSubscriptions[];   \
  static const size_t kSubscriptionCount;      \
  static const mtpkg::FactoryRow kFactory[];   \
  static const size_t kFactoryCount

namespace mtpkg {

template <class T>
class CMtPackage;

// ---- the package object ----------------------------------------------------------

template <class T>
class CMtPackageApi final : public IMtApi {
 public:
  static constexpr size_t kMaxSessions = 128;

  // A package whose traits have OnApiInit() starts what its objects share
  // there (the data conference: its HTTP stack).
  uint32_t Init(void*) override {
    InitFunctionObject(T::kErrModule, T::kLogModule);
    if constexpr (requires { T::OnApiInit(); }) T::OnApiInit();
    return 0;
  }
  uint32_t Exit() override {
    ClearMsgHandlers();
    return 0;
  }
  // A package whose traits set kKeepSetOnDestroy keeps a destroyed
  // session's set in both maps until its stop (the destroy hook answers 1);
  // the others release it.
  uint32_t DestroySession(uint32_t sessionId) override {
    if constexpr (requires { T::kKeepSetOnDestroy; }) {
      if (T::kKeepSetOnDestroy) return 1;
    }
    return IMtApi::DestroySession(sessionId);
  }
  // A new set for the session: at most 128; its source id 0x6E0000 with the
  // session id in the low 16 bits, the package's notify callback. An id that
  // has a set keeps it.
  uint32_t CreateSession(uint32_t sessionId) override {
    if (m_mapFSet.size() >= kMaxSessions) return 1;
    IMtApiIF* made = nullptr;
    if (CMtPackage<T>::CreateObject(T::kSetClsid, &made, nullptr) != 0 || made == nullptr) return 1;
    void* p = nullptr;
    if (made->QueryInterface(IID_IMtFSet, &p, 0) != 0 || p == nullptr) {
      made->Release();
      return 1;
    }
    auto* set = static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
    set->SetSrcIID(0x6E0000u | (sessionId & 0xFFFFu));
    auto [it, added] = m_mapFSet.emplace(sessionId, set);
    if (!added) {
      set->Release();  // the map keeps the set it has
    } else {
      set->SetNotifyCallback(m_cbNotify);
    }
    made->Release();
    return 0;
  }
};

// ---- the function set --------------------------------------------------------------

template <class T>
class CMtPackageFSet : public IMtFSet {
 public:
  CMtPackageFSet() {
    m_vecMembers.clear();
    for (const MemberRow& row : std::span<const MemberRow>(T::kMembers, T::kMemberCount))
      m_vecMembers.push_back(Member{*row.clsid, *row.iid, nullptr});
    for (Member& m : m_vecMembers) {
      IMtApiIF* obj = nullptr;
      if (CMtPackage<T>::CreateObject(m.clsid, &obj, nullptr) == 0) m.object = obj;
    }
  }
  uint32_t Init(void*) override {
    InitFunctionObject(T::kErrModule, T::kLogModule);
    (void)RegMsgHandlers();
    return 0;
  }
  uint32_t Exit() override {
    ClearMsgHandlers();
    return 0;
  }
  uint32_t SubscribeMsg() override {
    (void)PostSubscription(*this, m_ptSubs, std::span<const char* const>(T::kSubscriptions, T::kSubscriptionCount));
    return 0;
  }
  virtual uint32_t RegMsgHandlers();
  // The session logged in (again): the base session's new binding reaches
  // this set and its members. Answers 1.
  uint32_t OnNewMtcLoginRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
};

// ---- the module -------------------------------------------------------------------

template <class T>
class CMtPackage {
 public:
  static uint32_t CreateObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context) {
    return CreateFromTable(std::span<const FactoryRow>(T::kFactory, T::kFactoryCount), clsid, out, context);
  }

  static uint32_t IsInited() { return s_up.load() ? 1 : 0; }

  static uint32_t Start() {
    CMtApiLockScope lock(T::kStartName);
    if (!lock.Taken()) return 1;
    // Before the API core's start there is nothing to register with, and
    // the core's start would drop the hooks again: the package stays down.
    if (MtBsApiObject() == nullptr) return 1;
    RegModule(T::kLogModule, T::kLogShort, T::kVersionCmd, &PrintVersion);
    if (s_up.load()) return 0;  // a second start would orphan the sets of the first
    std::map<uint32_t, IMtFSet*> left;
    IMtApi* oldApi = nullptr;
    {
      std::unique_lock<std::shared_mutex> g(s_lock);
      left.swap(s_map);
      oldApi = std::exchange(s_api, nullptr);
    }
    for (auto& [id, set] : left)
      if (set != nullptr) set->Release();
    if (oldApi != nullptr) oldApi->Release();

    IMtApiIF* made = nullptr;
    uint32_t ret = CreateObject(T::kApiClsid, &made, nullptr);
    IMtApi* api = nullptr;
    if (ret == 0 && made != nullptr) {
      void* p = nullptr;
      ret = made->QueryInterface(IID_IMtApi, &p, 0);
      if (ret == 0 && p != nullptr) api = static_cast<IMtApi*>(static_cast<IMtApiIF*>(p));
      made->Release();
    }
    if (api == nullptr) return ret != 0 ? ret : 1;
    {
      std::unique_lock<std::shared_mutex> g(s_lock);
      s_api = api;
      s_up = true;
    }
    (void)RegWithBaseApi(T::kApiClsid, &OnPackageMsg);
    return FinishStart(BaseNotifyCallback());
  }

  static uint32_t Stop() {
    CMtApiLockScope lock(T::kStopName);
    if (!lock.Taken()) return 1;
    if (!s_up.load()) return T::kNotUp;
    (void)UnRegWithBaseApi(T::kApiClsid);
    (void)UnRegBsSessionCreateHook(&CreateHookFn);
    (void)UnRegBsSessionDestroyHook(&DestroyHookFn);
    std::map<uint32_t, IMtFSet*> sets;
    IMtApi* api = nullptr;
    {
      std::unique_lock<std::shared_mutex> g(s_lock);
      s_up = false;
      sets.swap(s_map);
      api = std::exchange(s_api, nullptr);
    }
    for (auto& [id, set] : sets)
      if (set != nullptr) set->Release();
    if (api != nullptr) api->Release();  // releases the sets of its own map
    return 0;
  }

  // Session-create hook (the API lock held by the caller).
  static uint32_t CreateInstance(uint32_t sessionId) {
    IMtApi* api = Api();
    if (api == nullptr) return T::kNotUp;
    if (uint32_t ret = api->CreateSession(sessionId); ret != 0) return ret;
    if (sessionId == 0) return 0;
    SessionBinding b;
    if (ReadBaseBinding(sessionId, &b))
      (void)SetSessionInfo(b.tag, b.srcIID, b.dstNode, b.dstIID, sessionId, b.key, &b.keyLen, b.keyType);
    void* p = nullptr;
    if (uint32_t ret = api->QueryInterface(IID_IMtFSet, &p, sessionId); ret != 0) return ret;
    if (p == nullptr) return 0;
    auto* set = static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
    IMtFSet* old = nullptr;
    {
      std::unique_lock<std::shared_mutex> g(s_lock);
      IMtFSet*& slot = s_map[sessionId];
      old = std::exchange(slot, set);
    }
    if (old != nullptr) old->Release();
    (void)set->SubscribeMsg();
    return 0;
  }

  // Session-destroy hook (the API lock held by the caller).
  static uint32_t DestroyInstance(uint32_t sessionId) {
    IMtApi* api = Api();
    if (api == nullptr) return T::kNotUp;
    if (uint32_t ret = api->DestroySession(sessionId); ret != 0) return ret;
    IMtFSet* set = nullptr;
    {
      std::unique_lock<std::shared_mutex> g(s_lock);
      auto it = s_map.find(sessionId);
      if (it != s_map.end()) {
        set = it->second;
        s_map.erase(it);
      }
    }
    if (set != nullptr) set->Release();
    return 0;
  }

  // 0 the session has a set; 1 it has none; kNotUp the package is down.
  static uint32_t CheckSession(uint32_t sessionId) {
    std::shared_lock<std::shared_mutex> g(s_lock);
    return CheckLocked(sessionId, nullptr);
  }

  // The entry functions' way in: the session's set asked for iid. 0 and a
  // referenced object; the check's answer, or 1 when the set has no such
  // object. The map stays read-locked until the object holds its reference.
  static uint32_t QuerySessionIF(uint32_t sessionId, const TMtApiGuid& iid, void** out) {
    if (out == nullptr) return 1;
    std::shared_lock<std::shared_mutex> g(s_lock);
    IMtFSet* set = nullptr;
    if (uint32_t ret = CheckLocked(sessionId, &set); ret != 0) return ret;
    void* p = nullptr;
    if (set->QueryInterface(iid, &p, 0) != 0 || p == nullptr) return 1;
    *out = p;
    return 0;
  }

  // 0 the session's set took the binding; 1 no such set; kNotUp.
  static uint32_t SetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID,
                                 uint32_t sessionId, const uint8_t* key, const uint16_t* keyLen, uint32_t keyType) {
    CMtApiLockScope lock(nullptr);  // the hooks and the login handler hold it already
    IMtApi* api = Api();
    if (api == nullptr) return T::kNotUp;
    const uint16_t len = keyLen != nullptr ? *keyLen : 0;
    return api->SetFSetSessionInfo(sessionId, tag, srcIID, dstNode, dstIID, key, len, keyType) != 0 ? 0 : 1;
  }

  static uint32_t SetNotifyCallback(MtApiNotifyCallback cb) {
    CMtApiLockScope lock(T::kCallbackName);
    if (!lock.Taken()) return 1;
    IMtApi* api = Api();
    if (api == nullptr) return T::kNotUp;
    if (cb == nullptr) return 1;
    api->SetNotifyCallback(cb);
    return 0;
  }

  // The base API's delivery of every message (API task, API lock held).
  static int OnPackageMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId) {
    IMtApi* api = Api();
    return api != nullptr ? int(api->DispatchMsg(msg, srcId, srcNode, sessionId)) : 1;
  }

  static int PrintVersion() {
    PrintVersionLine(T::kVersionFormat, T::kVersion, T::kBuildText);
    return 0;
  }

  // The hooks as the API core calls them.
  static void CreateHookFn(uint32_t sessionId) { (void)CreateInstance(sessionId); }
  static void DestroyHookFn(uint32_t sessionId) { (void)DestroyInstance(sessionId); }

 private:
  // Readers of the package object outside the map's lock run under the API
  // lock, which every writer holds too.
  static IMtApi* Api() { return s_up.load() ? s_api : nullptr; }

  static uint32_t CheckLocked(uint32_t sessionId, IMtFSet** set) {
    if (!s_up.load() || s_api == nullptr) return T::kNotUp;
    auto it = s_map.find(sessionId);
    if (it == s_map.end() || it->second == nullptr) return 1;
    if (set != nullptr) *set = it->second;
    return 0;
  }

  // Steps after the package is up: the notify callback (which takes the API
  // lock itself: called while it is held, it would be refused, so it is set
  // here directly), the hooks and the sets of the sessions that exist.
  static uint32_t FinishStart(MtApiNotifyCallback cb) {
    if (cb != nullptr && s_api != nullptr) s_api->SetNotifyCallback(cb);
    (void)RegBsSessionCreateHook(&CreateHookFn, T::kCreateHookName);
    (void)RegBsSessionDestroyHook(&DestroyHookFn, T::kDestroyHookName);
    for (uint32_t id : BaseSessionIds()) (void)CreateInstance(id);
    return 0;
  }

  static inline std::shared_mutex s_lock;
  static inline std::atomic<bool> s_up{false};
  static inline IMtApi* s_api = nullptr;             // one reference
  static inline std::map<uint32_t, IMtFSet*> s_map;  // one reference per entry
};

template <class T>
uint32_t CMtPackageFSet<T>::RegMsgHandlers() {
  (void)RegMsgHandler(LoginRspName(), &CMtPackageFSet<T>::OnNewMtcLoginRsp);
  return 1;
}

template <class T>
uint32_t CMtPackageFSet<T>::OnNewMtcLoginRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (!IsLoginAccepted(msg)) return 1;
  SessionBinding b;
  if (ReadBaseBinding(SessionId(), &b))
    (void)CMtPackage<T>::SetSessionInfo(b.tag, b.srcIID, b.dstNode, b.dstIID, SessionId(), b.key, &b.keyLen,
                                        b.keyType);
  return 1;
}

}  // namespace mtpkg
