// The API application "mtapi5.0": its instances, its start and stop, the
// API lock and the binding to the base API object.

#include "mtapimsgins.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "mtapi/mtapi_imtobject.h"
#include "mtapi_app.h"
#include "mtblock/mtblock.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "zur/app.h"
#include "zur/zur.h"

namespace {

constexpr char kInsMdl[] = "MDL_MTAPI_BS";
constexpr uint32_t kInsEnvelopeMax = 65535;
constexpr uint32_t kInsErrZurInit = 10100013;
constexpr uint32_t kInsErrCreateApp = 10100014;

using CMtApiInsApp = zTemplate<CMtApiMsgIns, kMtApiInsNum, CAppNoData, 0>;

// ---- the API lock: a plain mutex that knows its holder
std::mutex g_ins_apiLock;
std::atomic<std::thread::id> g_ins_apiLockOwner{};

// ---- the application and its binding
std::mutex g_ins_appLock;           // g_ins_app, g_ins_zurStartedHere
CMtApiInsApp* g_ins_app = nullptr;  // replaced when the platform restarts
bool g_ins_zurStartedHere = false;
std::mutex g_ins_bindLock;  // g_ins_binding
TMtApiAppBinding g_ins_binding;

TMtApiAppBinding InsBinding() {
  std::lock_guard<std::mutex> g(g_ins_bindLock);
  return g_ins_binding;
}

}  // namespace

// ---- API lock ------------------------------------------------------------

void MtApiLock() {
  g_ins_apiLock.lock();
  g_ins_apiLockOwner.store(std::this_thread::get_id(), std::memory_order_release);
}

void MtApiUnlock() {
  g_ins_apiLockOwner.store(std::thread::id(), std::memory_order_release);
  g_ins_apiLock.unlock();
}

bool MtApiLockHeldHere() { return g_ins_apiLockOwner.load(std::memory_order_acquire) == std::this_thread::get_id(); }

// ---- start and stop --------------------------------------------------------

uint32_t MtApiAppStart(const TMtApiAppBinding& binding) {
  MT_LOG_INFO(kInsMdl, "[mtbaseapi-MtApiAppStart] Start \n");
  std::lock_guard<std::mutex> g(g_ins_appLock);
  if (!ZurIsInitialized()) {
    MT_LOG_INFO(kInsMdl, "[mtbaseapi-MtApiAppStart] Zur Not Init \n");
    if (ZurInit(0, 0, nullptr, 512, 1024) != 1) {
      MT_LOG_ERROR(kInsMdl, "[mtbaseapi-MtApiAppStart] ZurInit Faied......\n");
      return kInsErrZurInit;
    }
    g_ins_zurStartedHere = true;
  }
  bool running = false;
  {
    CAppRef app(kMtApiApp);
    if (app) {
      // Another object under our id (a test client's) cannot deliver to
      // our sessions.
      if (app.get() != g_ins_app) {
        MT_LOG_ERROR(kInsMdl, "[mtbaseapi-MtApiAppStart]Create MTAPI App failed! (id %u taken)\n", unsigned(kMtApiApp));
        return kInsErrCreateApp;
      }
      running = true;
    }
  }
  if (!running) {
    // The platform ended the application (a platform restart): its
    // instances still hold the old task, so a fresh object takes over.
    if (g_ins_app != nullptr) {
      if (g_ins_app->IsExiting()) {
        static std::vector<CMtApiInsApp*> retired;  // its task still tears it down
        retired.push_back(g_ins_app);
      } else {
        delete g_ins_app;
      }
    }
    g_ins_app = new CMtApiInsApp();
    constexpr const TMtAppRow& kRow = MtAppRow(kMtApiApp);
    if (MtStartApp(g_ins_app, kRow.name, kRow.appId, kRow.priority, kRow.queueSize, kRow.stackSize, 0) != 1) {
      MT_LOG_ERROR(kInsMdl, "[mtbaseapi-MtApiAppStart]Create MTAPI App failed!\n");
      return kInsErrCreateApp;
    }
  }
  {
    std::lock_guard<std::mutex> b(g_ins_bindLock);
    g_ins_binding = binding;
  }
  (void)mtUtilsInit(&mtPrintf);  // the block registry of the deliveries (once)
  MT_LOG_INFO(kInsMdl, "[mtbaseapi-MtApiAppStart] MtApiAppStart Success ......\n");
  return 0;
}

uint32_t MtApiAppStop() {
  {
    std::lock_guard<std::mutex> b(g_ins_bindLock);
    g_ins_binding = TMtApiAppBinding{};
  }
  std::lock_guard<std::mutex> g(g_ins_appLock);
  if (g_ins_zurStartedHere) {
    MT_LOG_INFO(kInsMdl, "[mtbaseapi] MtApiAppStop Call ZurQuit \n");
    g_ins_zurStartedHere = false;
    ZurQuit();
  }
  MT_LOG_INFO(kInsMdl, "[mtbaseapi] MtApiAppStop Success ......\n");
  return 0;
}

bool MtApiAppIsBound() { return InsBinding().baseApi != nullptr; }

void MtApiAppSessionLost(uint32_t sessionId) {
  const TMtApiAppBinding b = InsBinding();
  if (b.baseApi != nullptr && b.sessionLost != nullptr) b.sessionLost(sessionId);
}

int MtApiSetSessionTimer(uint16_t sessionId, uint32_t timerId, uint32_t ms) {
  std::lock_guard<std::mutex> g(g_ins_appLock);
  CInstance* ins =
      g_ins_app != nullptr && sessionId >= 1 && sessionId <= kMtApiInsNum ? g_ins_app->GetInstance(sessionId) : nullptr;
  return ins != nullptr ? ins->SetTimer(timerId, ms) : 1;
}

int MtApiKillSessionTimer(uint16_t sessionId, uint32_t timerId) {
  std::lock_guard<std::mutex> g(g_ins_appLock);
  CInstance* ins =
      g_ins_app != nullptr && sessionId >= 1 && sessionId <= kMtApiInsNum ? g_ins_app->GetInstance(sessionId) : nullptr;
  return ins != nullptr ? ins->KillTimer(timerId) : 1;
}

namespace {
thread_local bool t_ins_plainOnKeyed = false;
}  // namespace

bool MtApiDeliveringPlainOnKeyed() { return t_ins_plainOnKeyed; }

bool MtApiDecodeSessionContent(const IMtApiIF& set, const uint8_t* content, uint16_t length, CMtMsg& decoded) {
  bool ok = false;
  if (set.HasSessionKey()) {
    // The cipher writes whole blocks: room for one more than the input.
    const uint32_t room = uint32_t(length) + 32;
    auto plain = std::make_unique<uint8_t[]>(room);
    uint32_t plainLen = room;
    ok = content != nullptr && set.DecryptMsg(content, length, plain.get(), &plainLen) == 1 &&
         plainLen <= kInsEnvelopeMax && decoded.DecodeOnArena(plain.get(), uint16_t(plainLen)) && !decoded.GetMsgId().empty();
    if (!ok) MT_LOG_ERROR(kInsMdl, "decode msg err1, %d", int(length));
  } else {
    ok = content != nullptr && decoded.DecodeOnArena(content, length) && !decoded.GetMsgId().empty();
    if (!ok) MT_LOG_ERROR(kInsMdl, "decode msg err2, %d", int(length));
  }
  return ok;
}

// ---- the instance ------------------------------------------------------------

uint32_t CMtApiMsgIns::InsInit(uint32_t) { return 1; }

void CMtApiMsgIns::InsExit() {}

uint32_t CMtApiMsgIns::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 1;
  MT_LOG_DEBUG(kInsMdl, "[CMtApiMsgIns::MessageProc] msg--%s", msg->GetMsgId().c_str());
  uint32_t result;
  {
    CMtApiAutoLock lock;
    result = MessageStep(msg, srcId, srcNode);
  }
  MT_LOG_DEBUG(kInsMdl, "[CMtApiMsgIns::MessageProc] msg--%s end", msg->GetMsgId().c_str());
  return result;
}

uint32_t CMtApiMsgIns::MessageProc(CMessage* msg) {
  if (msg == nullptr) return 1;
  CMtApiAutoLock lock;
  return RawStep(msg);
}

IMtApiIF* CMtApiMsgIns::FindOwnSet(IMtApiIF* baseApi) const {
  if (baseApi == nullptr) return nullptr;
  void* out = nullptr;
  if (baseApi->QueryInterface(IID_IMtBaseFSet, &out, GetInsID()) != 0 || out == nullptr) return nullptr;
  auto* set = static_cast<IMtApiIF*>(out);
  if ((set->GetSrcIID() & 0xFFFF) != GetInsID()) {
    set->Release();
    return nullptr;
  }
  return set;
}

uint32_t CMtApiMsgIns::MessageStep(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const TMtApiAppBinding b = InsBinding();
  IMtApiIF* set = FindOwnSet(b.baseApi);
  if (set == nullptr) return 0;  // no session here: neither the set nor a package sees it
  if (set->HasSessionKey()) {
    // A keyed session reads only what comes sealed with its key: a plain
    // message could come from anyone on the node. The one exception is the
    // login's answer, which the set takes plain only as a refusal.
    if (msg->GetMsgId() != ev::Ev_MT_BLL_NewMtcLogin_Rsp) {
      MT_LOG_WARN(kInsMdl, "[CMtApiMsgIns::MessageProc] plain msg--%s dropped: session %d holds a key",
                  msg->GetMsgId().c_str(), int(GetInsID()));
      set->Release();
      return 0;
    }
    t_ins_plainOnKeyed = true;
    const uint32_t result = DeliverToSet(set, b, msg, srcId, srcNode);
    t_ins_plainOnKeyed = false;
    return result;
  }
  return DeliverToSet(set, b, msg, srcId, srcNode);
}

// The set (its reference is released here, before the packages see the
// message), then the packages.
uint32_t CMtApiMsgIns::DeliverToSet(IMtApiIF* set, const TMtApiAppBinding& b, CMtMsg* msg, uint32_t srcId,
                                    uint32_t srcNode) {
  // Where the API task is while the handlers run (mtshowblock).
  TMtBlockGuard guard;
  mtBlockGuardInit(&guard);
  (void)mtBlockGuardReg(&guard, "%s:%d--->CMtApiMsgIns::MessageProc msg--%s", __FILE_NAME__, 50,
                        msg->GetMsgId().c_str());
  const uint32_t result = set->HandleMsg(msg, srcId, srcNode);
  set->Release();
  if (b.dispatchToPackages != nullptr) b.dispatchToPackages(msg, srcId, srcNode, GetInsID());
  (void)mtBlockGuardUnReg(&guard);
  return result;
}

uint32_t CMtApiMsgIns::RawStep(CMessage* msg) {
  const TMtApiAppBinding b = InsBinding();
  IMtApiIF* set = FindOwnSet(b.baseApi);
  if (set == nullptr) return 0;
  uint32_t result = 0;
  if (msg->event == EV_MTMSG_SESSION) {
    CMtMsg decoded;
    if (!MtApiDecodeSessionContent(*set, msg->content, msg->length, decoded)) {
      set->Release();
      return 0;
    }
    MT_LOG_DEBUG(kInsMdl, "[CMtApiMsgIns::MessageProc] msg--%s", decoded.GetMsgId().c_str());
    return DeliverToSet(set, b, &decoded, msg->srcid, msg->srcnode);
  }
  result = uint32_t(set->HandleMsg(msg));
  set->Release();
  // A timer a package's member armed on this instance.
  if (result == 0) result = uint32_t(MtApiDispatchZurMsgToPackages(msg, GetInsID()));
  return result;
}
