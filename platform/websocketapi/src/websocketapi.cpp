// The WebSocket client library: sessions named by "host:port|type" on the
// WebSocket wrapper. One client context (its worker thread is the socket
// task "WSSocketProc") carries every session; each session is one CWSSClient.
//
// Threads and locks:
// - Callers (any thread) change the tables under WsLib::mu and hand the
//   network work to the worker: a connect through a timer of 0 ms (so that
//   its outcome, even a refusal at once, is always reported from the worker),
//   sends and closes through the wrapper's writeData/close, which wake it.
// - Events run on the worker (and, during DestoryWebSocket, on the
//   destroying thread); they change the tables under the same lock and call
//   the user callback with no lock held.
// - A send or a close counts as "in flight" from its lookup (only while the
//   library runs) until the wrapper has it; a teardown waits for none in
//   flight before it destroys the context those calls reach.
// - Session objects are shared: the tables hold them, a caller holds one for
//   the length of a writeData/close. The last reference is never dropped with
//   the lock held (a foreign thread's destructor may wait for the worker).
#include "websocketapi/websocketapi.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "websocketwrapper/wsswrapper.h"

namespace {

constexpr int kWsApiLogError = 40000;
constexpr int kWsApiLogInfo = 20000;
constexpr int kWsApiLogDebug = 10000;

constexpr const char* kWsApiProtocol = "lws-mirror-protocol";
constexpr const char* kWsApiTaskName = "WSSocketProc";
// The thread that finishes a teardown begun on the socket task.
constexpr const char* kWsApiTeardownTaskName = "WSTeardown";
// The receive and send buffer sizes of the library context.
// TCP keep-alive of a session: 10 s idle, then 3 probes 10 s apart.
constexpr int32_t kWsApiKaIdleSecs = 10;
constexpr int32_t kWsApiKaProbes = 3;
constexpr int32_t kWsApiKaIntervalSecs = 10;
constexpr int kWsApiRxBuffer = 32768;
constexpr int kWsApiTxBuffer = 32768;
// A connect request holds a host of at most this many characters.
constexpr size_t kWsApiMaxHost = 255;

constexpr int32_t kWsApiStateNone = -1;
constexpr int32_t kWsApiStateConnecting = 0;
constexpr int32_t kWsApiStateConnected = 1;
constexpr int32_t kWsApiStateClosing = 2;

std::atomic<PfWsLogSink> g_wsApiLogSink{nullptr};

void WsApiLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WsApiLog(int level, const char* format, ...) {
  PfWsLogSink sink = g_wsApiLogSink.load();
  if (sink == nullptr) return;
  char line[768];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  sink(level, line);
}

// True on a thread that runs the library's connects (the worker).
thread_local bool t_wsApiOnWorker = false;

class WsApiSession;
using WsApiSessionPtr = std::shared_ptr<WsApiSession>;

enum class WsApiPhase { kIdle, kStarting, kRunning, kStopping };

// Everything the library keeps, under mu.
struct WsApiLib {
  std::mutex mu;
  std::condition_variable cv;  // phase changes
  WsApiPhase phase = WsApiPhase::kIdle;
  std::thread::id destroyer;   // the thread in DestoryWebSocket
  std::unique_ptr<CWSSClient> owner;  // owns the client context
  CWSSContext* context = nullptr;
  bool tls = true;
  std::map<std::string, WsApiSessionPtr> byKey;  // every session that has not had its end
  std::map<uint64_t, WsApiSessionPtr> byId;      // established (and closing) sessions
  uint64_t lastId = 0;  // never reset: ids are never reused
  int inFlight = 0;     // sends and closes between their lookup and the wrapper's return
};

WsApiLib& WsApiGlobal() {
  static WsApiLib* lib = new WsApiLib();  // never destroyed: callbacks may run at exit
  return *lib;
}

// The data of one session's connect and closed events.
struct WsApiIdentity {
  std::string key;
  std::string host;
  uint16_t port = 0;
  uint32_t type = 0;
  PfWsUserCallBack callback = nullptr;
};

void WsApiDeliver(const WsApiIdentity& who, uint32_t event, const void* data, uint32_t length) {
  if (who.callback == nullptr) {
    WsApiLog(kWsApiLogError, "[%s] g_mapPfUserCallBack error! g_sstrSession[%s]g_mapPfUserCallBack size[%d]",
             "callback_lws_protocol", who.key.c_str(), 0);
    return;
  }
  TWsCallbackMsg msg;
  msg.dwEvent = event;
  msg.pData = data;
  msg.dwLen = length;
  who.callback(msg);
}

void WsApiDeliverConnInfo(const WsApiIdentity& who, uint32_t event, uint64_t id) {
  TWsConnInfo info;
  info.u64SessionID = id;
  info.strHost = who.host;
  info.wPort = who.port;
  info.dwType = who.type;
  WsApiDeliver(who, event, &info, static_cast<uint32_t>(sizeof info));
}

class WsApiSession : public CWSSClient {
 public:
  explicit WsApiSession(WsApiIdentity who) : who_(std::move(who)) {}
  // Deleted on any thread: no event may run on the members meanwhile.
  ~WsApiSession() override { detach(); }

  const WsApiIdentity& who() const { return who_; }
  // Under the library lock.
  int32_t state = kWsApiStateConnecting;
  uint64_t id = 0;
  // Makes a send's check of the write queue and its write one step.
  std::mutex sendMu;

  void onEstablished() override;
  void onTextData(const char* data, uint32_t length) override;
  void onBinaryData(const char* data, uint32_t length) override;
  void onClose() override;
  void onConnectErr() override { Failed(getConnectErr()); }

  // The connection could not be made: the key goes, and event 1 with id 0
  // follows unless an established session of this type to another host
  // exists.
  void Failed(const std::string& why);

 private:
  const WsApiIdentity who_;
};

void WsApiSession::onEstablished() {
  WsApiLib& lib = WsApiGlobal();
  uint64_t sessionId = 0;
  {
    std::lock_guard<std::mutex> lock(lib.mu);
    auto it = lib.byKey.find(who_.key);
    if (it == lib.byKey.end() || it->second.get() != this) return;  // forgotten meanwhile
    sessionId = ++lib.lastId;
    state = kWsApiStateConnected;
    id = sessionId;
    lib.byId[sessionId] = it->second;
  }
  WsApiLog(kWsApiLogInfo, "[%s] %s Socket Connect OK!!!", "callback_lws_protocol", who_.key.c_str());
  WsApiDeliverConnInfo(who_, emWsEventConnect, sessionId);
}

void WsApiSession::onTextData(const char* data, uint32_t length) {
  WsApiDeliver(who_, emWsEventData, data, length);
}

void WsApiSession::onBinaryData(const char* data, uint32_t length) {
  WsApiDeliver(who_, emWsEventData, data, length);
}

void WsApiSession::onClose() {
  WsApiLib& lib = WsApiGlobal();
  // Declared before the lock: the last reference goes after it (and may
  // delete this object, as the wrapper allows in onClose).
  WsApiSessionPtr byKey;
  WsApiSessionPtr byId;
  size_t keys = 0;
  size_t ids = 0;
  uint64_t sessionId = 0;
  {
    std::lock_guard<std::mutex> lock(lib.mu);
    auto k = lib.byKey.find(who_.key);
    if (k != lib.byKey.end() && k->second.get() == this) {
      byKey = std::move(k->second);
      lib.byKey.erase(k);
    }
    auto i = lib.byId.find(id);
    if (id != 0 && i != lib.byId.end() && i->second.get() == this) {
      byId = std::move(i->second);
      lib.byId.erase(i);
    }
    sessionId = id;
    keys = lib.byKey.size();
    ids = lib.byId.size();
  }
  if (!byKey && !byId) return;  // its end was reported already
  WsApiLog(kWsApiLogInfo, "[%s] LWS_CALLBACK_CLOSED or LWS_CALLBACK_CLIENT_CLOSED ", "callback_lws_protocol");
  WsApiLog(kWsApiLogDebug, "[%s] g_mapSessionMgr.size(%d) ss[%s]", "callback_lws_protocol", static_cast<int>(keys),
           who_.key.c_str());
  WsApiLog(kWsApiLogDebug, "[%s] g_mapSessionID.size(%d) ss[%llu]", "callback_lws_protocol", static_cast<int>(ids),
           static_cast<unsigned long long>(sessionId));
  WsApiDeliverConnInfo(who_, emWsEventClosed, 0);
}

void WsApiSession::Failed(const std::string& why) {
  WsApiLib& lib = WsApiGlobal();
  WsApiSessionPtr keep;  // see onClose
  std::string other;
  bool stopping = false;
  {
    std::lock_guard<std::mutex> lock(lib.mu);
    auto k = lib.byKey.find(who_.key);
    if (k == lib.byKey.end() || k->second.get() != this) return;  // reported already
    keep = std::move(k->second);
    lib.byKey.erase(k);
    stopping = lib.phase == WsApiPhase::kStopping;
    for (const auto& entry : lib.byId) {
      const WsApiIdentity& est = entry.second->who();
      // A closing session is on its way out: it does not stand in for this one.
      if (entry.second->state == kWsApiStateConnected && est.type == who_.type && est.host != who_.host) {
        other = est.key;
        break;
      }
    }
  }
  // A connect cut short by a teardown is no fault of the network.
  const int level = stopping ? kWsApiLogInfo : kWsApiLogError;
  WsApiLog(level, "[%s] LWS_CALLBACK_CLIENT_CONNECTION_ERROR", "callback_lws_protocol");
  if (!other.empty()) {
    WsApiLog(level, "[%s] socket connect error, g_mapSessionID:%s, g_sstrSession:%s  ",
             "callback_lws_protocol", other.c_str(), who_.key.c_str());
    return;
  }
  WsApiLog(level, "[%s] Socket Connect Error!!![%s]", "callback_lws_protocol", who_.key.c_str());
  if (!why.empty()) WsApiLog(kWsApiLogInfo, "[%s] connect error: %s", "callback_lws_protocol", why.c_str());
  WsApiDeliverConnInfo(who_, emWsEventConnect, 0);
}

// Runs a session's connect on the worker.
void WsApiStartConnect(CWSSContext* context, bool tls, WsApiSessionPtr session) {
  t_wsApiOnWorker = true;
  const WsApiIdentity& who = session->who();
  const std::string url = std::string(tls ? "wss://" : "ws://") + who.host + ":" + std::to_string(who.port) + "/";
  WsApiLog(kWsApiLogDebug, "[%s] User Data: %s", "CheckSvrConnect", who.key.c_str());
  if (!session->connect(context, url, kWsApiProtocol, nullptr, tls ? WSS_CONNECT_TLS : 0)) {
    session->Failed(session->getConnectErr());
  }
}

bool WsApiOnLibThread(const WsApiLib& lib) {
  return t_wsApiOnWorker || lib.destroyer == std::this_thread::get_id();
}

// Everything under mu (held by `lock`) moved out and the sessions' last
// events delivered: for a session that never had its outcome, event 1 with
// id 0; for an established one that never had its end, event 3.
void WsApiForgetAll(std::unique_lock<std::mutex>& lock) {
  WsApiLib& lib = WsApiGlobal();
  std::map<std::string, WsApiSessionPtr> keys = std::move(lib.byKey);
  std::map<uint64_t, WsApiSessionPtr> ids = std::move(lib.byId);
  lib.byKey.clear();
  lib.byId.clear();
  std::vector<std::pair<WsApiIdentity, bool>> ends;
  for (auto& entry : keys) ends.emplace_back(entry.second->who(), entry.second->id != 0);
  lock.unlock();
  for (const auto& end : ends) WsApiDeliverConnInfo(end.first, end.second ? emWsEventClosed : emWsEventConnect, 0);
  keys.clear();
  ids.clear();
  lock.lock();
}

}  // namespace

uint32_t InitWebSocket() { return InitWebSocket(TWsInitOption{}); }

uint32_t InitWebSocket(const TWsInitOption& option) {
  WsApiLib& lib = WsApiGlobal();
  WsApiLog(kWsApiLogInfo, "InitWebSocket start");
  std::unique_lock<std::mutex> lock(lib.mu);
  if (lib.phase == WsApiPhase::kStopping && !WsApiOnLibThread(lib)) {
    lib.cv.wait(lock, [&] { return lib.phase != WsApiPhase::kStopping; });
  }
  if (lib.phase == WsApiPhase::kStopping) {
    // A callback of the teardown itself: the library is about to go idle.
    lock.unlock();
    WsApiLog(kWsApiLogInfo, "[%s] WebSocket Is Being Destroyed!!!", "InitWebSocket");  // the caller's to report
    return kWsCreateFailed;
  }
  if (lib.phase == WsApiPhase::kStarting) lib.cv.wait(lock, [&] { return lib.phase != WsApiPhase::kStarting; });
  if (lib.phase != WsApiPhase::kIdle) {
    lock.unlock();
    WsApiLog(kWsApiLogInfo, "[%s] WebSocket Has Inited.", "InitWebSocket");
    return kWsOk;
  }
  if (option.strCaFile.size() >= sizeof(TWSSContextInfo{}.achCAPath)) {
    lock.unlock();
    WsApiLog(kWsApiLogError, "[%s] CA File Path Too Long!!!", "InitWebSocket");
    return kWsCreateFailed;
  }
  lib.phase = WsApiPhase::kStarting;
  lock.unlock();

  TWSSContextInfo info;
  info.bUseTls = option.bTls ? 1 : 0;
  std::snprintf(info.achCAPath, sizeof info.achCAPath, "%s", option.strCaFile.c_str());
  std::snprintf(info.achTaskName, sizeof info.achTaskName, "%s", kWsApiTaskName);
  info.dwOptions = WSS_OPTS_IPV4_ONLY;
  info.nKaTime = kWsApiKaIdleSecs;
  info.nKaProbes = kWsApiKaProbes;
  info.nKaInterval = kWsApiKaIntervalSecs;
  auto owner = std::make_unique<CWSSClient>();
  CWSSContext* context = owner->createContext(&info, kWsApiRxBuffer, kWsApiTxBuffer);

  lock.lock();
  if (context == nullptr) {
    lib.phase = WsApiPhase::kIdle;
    lib.cv.notify_all();
    lock.unlock();
    WsApiLog(kWsApiLogError, "[%s] sm_pcWebSocket Inited Failed!!!", "InitWebSocket");
    return kWsCreateFailed;
  }
  lib.owner = std::move(owner);
  lib.context = context;
  lib.tls = option.bTls;
  lib.phase = WsApiPhase::kRunning;
  lib.cv.notify_all();
  lock.unlock();
  WsApiLog(kWsApiLogInfo, "InitWebSocket end");
  return kWsOk;
}

uint32_t ConnectWebSocket(const char* host, int port, int type, PfWsUserCallBack callback) {
  return ConnectWebSocket(host, port, type, callback, nullptr);
}

uint32_t ConnectWebSocket(const char* host, int port, int type, PfWsUserCallBack callback, int32_t* stateOut) {
  WsApiLib& lib = WsApiGlobal();
  if (stateOut != nullptr) *stateOut = kWsApiStateNone;
  const std::string hostText = host != nullptr ? host : "";
  const uint16_t port16 = static_cast<uint16_t>(port);
  const uint32_t type32 = static_cast<uint32_t>(type);
  std::unique_lock<std::mutex> lock(lib.mu);
  if (lib.phase != WsApiPhase::kRunning) {
    lock.unlock();
    WsApiLog(kWsApiLogInfo, "[%s] WebSocket Has Not Inited!!!", "Connect");  // the caller's to report
    return kWsNotInited;
  }
  if (callback == nullptr) {
    lock.unlock();
    WsApiLog(kWsApiLogError, "[%s] No Callback!!! host[%s] port[%d] type[%d]", "Connect", hostText.c_str(),
             static_cast<int>(port16), type);
    return kWsCreateFailed;
  }
  if (host == nullptr || hostText.size() > kWsApiMaxHost) {
    lock.unlock();
    WsApiLog(kWsApiLogError, "[%s] Host Too Long Or Missing!!! length[%zu]", "Connect", hostText.size());
    return kWsCreateFailed;
  }
  WsApiIdentity who;
  who.key = MakeWsSessionKey(hostText, port16, type32);
  who.host = hostText;
  who.port = port16;
  who.type = type32;
  who.callback = callback;
  if (auto existing = lib.byKey.find(who.key); existing != lib.byKey.end()) {
    if (stateOut != nullptr) *stateOut = existing->second->state;
    lock.unlock();
    // A refused request is the caller's to report (its code says why).
    WsApiLog(kWsApiLogInfo, "[%s] DuplicateConnect!!!", "Connect");
    return kWsDuplicateConnect;
  }
  auto session = std::make_shared<WsApiSession>(who);
  lib.byKey[who.key] = session;
  CWSSContext* context = lib.context;
  const bool tls = lib.tls;
  // The connect runs on the worker; so does the report of its failure.
  const WssTimerHandle timer = context->AddTimer(
      [context, tls, session](WssTimerHandle) mutable {
        WsApiSessionPtr mine = std::move(session);
        WsApiStartConnect(context, tls, std::move(mine));
        return false;
      },
      0);
  if (timer == 0) {
    WsApiSessionPtr gone = std::move(lib.byKey[who.key]);
    lib.byKey.erase(who.key);
    lock.unlock();
    WsApiLog(kWsApiLogError, "[%s] sm_pcWebSocket Inited Failed!!!", "Connect");
    return kWsCreateFailed;
  }
  if (stateOut != nullptr) *stateOut = kWsApiStateConnecting;
  lock.unlock();
  WsApiLog(kWsApiLogDebug, "ip=%s, port=%d, dwtype=%d ", hostText.c_str(), static_cast<int>(port16), type);
  return kWsOk;
}

namespace {

// The session of an id for a send or a close; the code when there is none
// to use. Under lib.mu.
uint32_t WsApiFindConnected(WsApiLib& lib, uint64_t sessionId, const char* method, WsApiSessionPtr* out,
                            std::string* why) {
  if (lib.phase != WsApiPhase::kRunning) {
    *why = std::string("[") + method + "] WebSocket Has Not Inited!!!";
    return kWsNotInited;
  }
  auto it = lib.byId.find(sessionId);
  if (it == lib.byId.end()) {
    char line[160];
    if (std::strcmp(method, "Close") == 0) {
      std::snprintf(line, sizeof line, "[%s] Invalid SessionID!!! u64SessionID[%llu] g_mapSessionID size[%d]", method,
                    static_cast<unsigned long long>(sessionId), static_cast<int>(lib.byId.size()));
    } else {
      std::snprintf(line, sizeof line, "[%s] Invalid SessionID!!!", method);
    }
    *why = line;
    return kWsUnknownSession;
  }
  if (it->second->state != kWsApiStateConnected) {
    *why = std::string("[") + method + "] Socket Has Not Conneted!!!";
    return kWsNotConnected;
  }
  *out = it->second;
  ++lib.inFlight;  // until WsApiEndCall
  return kWsOk;
}

// The end of a send or close that WsApiFindConnected let through: the
// session's reference goes first, then the count (a teardown may go on).
void WsApiEndCall(WsApiLib& lib, WsApiSessionPtr session) {
  session.reset();
  std::lock_guard<std::mutex> lock(lib.mu);
  if (--lib.inFlight == 0) lib.cv.notify_all();
}

}  // namespace

uint32_t SendWebSocketMsg(uint64_t sessionId, const char* text) {
  WsApiLib& lib = WsApiGlobal();
  WsApiSessionPtr session;  // outlives the lock
  std::string why;
  uint32_t code = kWsOk;
  {
    std::lock_guard<std::mutex> lock(lib.mu);
    code = WsApiFindConnected(lib, sessionId, "Send", &session, &why);
  }
  if (code != kWsOk) {
    WsApiLog(kWsApiLogInfo, "%s", why.c_str());  // the caller's to report
    return code;
  }
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length != 0) {  // an empty message has nothing to send
    std::lock_guard<std::mutex> sending(session->sendMu);
    if (session->queuedFrames() >= kWssMaxQueuedFrames) {
      code = kWsQueueFull;
    } else {
      session->writeData(text, length, WSS_MODE_TEXT);
    }
  }
  WsApiEndCall(lib, std::move(session));
  if (code == kWsQueueFull) {
    WsApiLog(kWsApiLogInfo, "[%s] Send Queue Full!!! u64SessionID[%llu]", "Send",  // the caller's to report
             static_cast<unsigned long long>(sessionId));
  }
  return code;
}

uint32_t CloseWebSocket(uint64_t sessionId) {
  WsApiLib& lib = WsApiGlobal();
  WsApiSessionPtr session;  // outlives the lock
  std::string why;
  uint32_t code = kWsOk;
  {
    std::lock_guard<std::mutex> lock(lib.mu);
    code = WsApiFindConnected(lib, sessionId, "Close", &session, &why);
    if (code == kWsOk) session->state = kWsApiStateClosing;
  }
  if (code != kWsOk) {
    WsApiLog(kWsApiLogInfo, "%s", why.c_str());  // the caller's to report
    return code;
  }
  WsApiLog(kWsApiLogInfo, "[websocketmanager] close !");
  WsApiLog(kWsApiLogDebug, "[WSSocketProc] close itWsi[%llu]", static_cast<unsigned long long>(sessionId));
  session->close();
  WsApiEndCall(lib, std::move(session));
  return kWsOk;
}

namespace {

// The first half of a teardown, under lib.mu: the library stops taking
// requests and hands over the client that owns the context. Null (and *code
// set) when there is nothing to tear down here.
std::unique_ptr<CWSSClient> WsApiBeginDestroy(std::unique_lock<std::mutex>& lock, uint32_t* code,
                                              CWSSContext** context) {
  WsApiLib& lib = WsApiGlobal();
  if (lib.phase == WsApiPhase::kStarting) lib.cv.wait(lock, [&] { return lib.phase != WsApiPhase::kStarting; });
  if (lib.phase == WsApiPhase::kStopping) {
    // Another thread tears down: wait for it (unless this is its own event
    // or the socket task it joins).
    if (!WsApiOnLibThread(lib)) lib.cv.wait(lock, [&] { return lib.phase != WsApiPhase::kStopping; });
    *code = kWsOk;
    return nullptr;
  }
  if (lib.phase != WsApiPhase::kRunning) {
    *code = kWsNotInited;
    return nullptr;
  }
  lib.phase = WsApiPhase::kStopping;
  *context = lib.context;
  lib.context = nullptr;
  *code = kWsOk;
  return std::move(lib.owner);
}

// The second half: every connection closed (their events run on this
// thread), the worker joined, everything forgotten.
void WsApiFinishDestroy(std::unique_ptr<CWSSClient> owner) {
  WsApiLib& lib = WsApiGlobal();
  {
    std::unique_lock<std::mutex> lock(lib.mu);
    lib.destroyer = std::this_thread::get_id();
    // A send or close that was let through before the stop is still in the
    // wrapper: the context it reaches stays until it is out.
    lib.cv.wait(lock, [&] { return lib.inFlight == 0; });
  }
  owner->destroyContext();
  owner.reset();
  std::unique_lock<std::mutex> lock(lib.mu);
  WsApiForgetAll(lock);
  lib.destroyer = std::thread::id();
  lib.phase = WsApiPhase::kIdle;
  lib.cv.notify_all();
}

}  // namespace

uint32_t DestoryWebSocket() {
  WsApiLib& lib = WsApiGlobal();
  uint32_t code = kWsOk;
  std::unique_ptr<CWSSClient> owner;
  CWSSContext* context = nullptr;
  {
    std::unique_lock<std::mutex> lock(lib.mu);
    owner = WsApiBeginDestroy(lock, &code, &context);
  }
  if (code == kWsNotInited) {
    WsApiLog(kWsApiLogError, "[%s] WebSocket Has Not Inited!!!", "DestoryWebSocket");
    return code;
  }
  if (!owner) return code;
  WsApiLog(kWsApiLogInfo, "[CWebSocket::DestoryWebSocket]");
  if (t_wsApiOnWorker) {
    // The socket task cannot join itself: the rest runs on a thread of its
    // own; the library takes no request meanwhile, and InitWebSocket (or
    // DestoryWebSocket) on another thread waits for the end.
    auto holder = std::make_shared<std::unique_ptr<CWSSClient>>(std::move(owner));
    try {
      std::thread([holder]() {
        // Not the socket task, though it starts with its name.
        pthread_setname_np(pthread_self(), kWsApiTeardownTaskName);
        WsApiFinishDestroy(std::move(*holder));
      }).detach();
    } catch (const std::system_error& e) {
      // No thread to finish on: the library goes on running as it was.
      {
        std::lock_guard<std::mutex> lock(lib.mu);
        lib.owner = std::move(*holder);
        lib.context = context;
        lib.phase = WsApiPhase::kRunning;
        lib.cv.notify_all();
      }
      WsApiLog(kWsApiLogError, "[%s] Teardown Thread Not Started!!! %s", "DestoryWebSocket", e.what());
      return kWsCreateFailed;
    }
    return kWsOk;
  }
  WsApiFinishDestroy(std::move(owner));
  return kWsOk;
}

int32_t GetWebSocketState(const char* host, int port, int type) {
  if (host == nullptr) return kWsApiStateNone;
  WsApiLib& lib = WsApiGlobal();
  const std::string key = MakeWsSessionKey(host, static_cast<uint16_t>(port), static_cast<uint32_t>(type));
  std::lock_guard<std::mutex> lock(lib.mu);
  auto it = lib.byKey.find(key);
  return it == lib.byKey.end() ? kWsApiStateNone : it->second->state;
}

std::string MakeWsSessionKey(const std::string& host, uint16_t port, uint32_t type) {
  return host + ":" + std::to_string(port) + "|" + std::to_string(type);
}

void WsSetLogSink(PfWsLogSink sink) { g_wsApiLogSink.store(sink); }
