#pragma once
// Internals of a WebSocket context: the library context, its worker thread,
// the connection records ("links") and the timer wheel, and the protocol
// callbacks that drive the connection objects.
//
// A link is the wrapper's record of one library connection (one client
// connect attempt or one accepted connection). The library's user pointer of
// a client connection is its link, and an accepted connection keeps a pointer
// to its link in its per-connection memory; the connection object is reached
// only through the link, whose pointer to it is cleared when the object goes.
// So a connection object deleted by its owner (even inside its own onClose or
// onConnectErr) is never called again. Links are touched only on the worker
// thread (and by the teardown after the worker has stopped), except `conn`,
// guarded by the core's mutex.

#include <libwebsockets.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "websocketwrapper/wsswrapper.h"
#include "wss_timer_wheel.h"
#include "zur/clock.h"
#include "zur/os.h"

struct WssContextCore;

// The protocol of the WebSocket connections (both sides).
inline constexpr const char* kWssZrtProtocol = "zrt-protocol";
// What onConnectErr gets when a connect could not start and the library gave
// no text.
inline constexpr const char* kWssErrStartFailed = "connect start failed";

// The local bind of one client connection attempt, taken from the client's
// last bind option when the attempt starts (wss_bind.cpp carries it out).
struct WssBindPlan {
  bool active = false;       // the attempt's socket is bound by this plan
  bool anyAddress = false;   // no address given: the wildcard of the socket's family
  uint16_t preferPort = 0;   // tried first; 0: none
  uint16_t firstPort = 0;    // then firstPort..lastPort ascending; 0: no range
  uint16_t lastPort = 0;
  bool failed = false;       // the last socket got no port: the attempt fails with WSS_ERR_BIND
};

struct WssLink {
  uint64_t id = 0;
  WssContextCore* core = nullptr;
  CWSSConn* conn = nullptr;   // under core->mu; null once the object is gone
  bool client = false;
  bool serverOwned = false;   // the wrapper made `conn` and deletes it
  lws* wsi = nullptr;         // the connection handle, once the object may use it
  lws* anyWsi = nullptr;      // the library connection from its creation
  bool established = false;
  bool preEstablished = false;
  bool lateFailure = false;   // failed after the pre-establish step
  bool ended = false;         // onClose / onConnectErr delivered (or the object gone)
  bool wsiGone = false;       // the library has destroyed the connection
  bool inConnectCall = false; // inside lws_client_connect_via_info
  bool endQueued = false;     // the end is delivered by a timer
  bool timedOut = false;      // the connect time-out killed it
  bool closeWhenDrained = false;  // closeAfterWrites: killed once its queue is written
  size_t drainLeft = 0;       // frames queued at the last look of the drain timer
  WssTimerHandle connectTimer = 0;
  WssTimerHandle drainTimer = 0;
  WssBindPlan bind;
  char errText[kWssConnectErrLen] = {};
};

// Access to the connection classes' private state for the library side.
struct WssConnAccess {
  static std::mutex& Mutex(CWSSConn* c) { return c->m_mtx; }
  static WssLink*& Link(CWSSConn* c) { return c->m_pLink; }
  static CWSSContext*& Context(CWSSConn* c) { return c->m_pContext; }
  static std::deque<std::string>& Queue(CWSSConn* c) { return c->m_queTx; }
  static void ResetOnEnd(CWSSConn* c, WssLink* link);
  static void SetUpEstablished(CWSSConn* c, lws* wsi);
  // Returns -1 to close the connection (message past the size cap).
  static int OnReceive(CWSSConn* c, lws* wsi, const char* data, size_t length);
  // Counts one complete message and hands it to the object.
  static void DeliverMessage(CWSSConn* c, const char* data, size_t length, bool binary);
  static int OnWrite(CWSSConn* c, lws* wsi);
  // Server HTTP: 0 accepts the request, 1 refuses it.
  static int ProcessHttp(CWSSConn* c, lws* wsi, const char* uri);
  static void AppendBody(CWSSConn* c, const char* data, size_t length) { c->m_strBody.append(data, length); }
  static bool HttpComplete(CWSSConn* c) { return c->m_bHttpComplete; }
  static void SetHttpComplete(CWSSConn* c) { c->m_bHttpComplete = true; }
  static void SetConnectErr(CWSSClient* c, const char* text);
  // CWSSClient::connect on the worker thread.
  static bool ConnectOnWorker(CWSSClient* c, CWSSContext* context, const std::string& url,
                              const std::string& protocol, CWSSClient::ResultHandler onResult, int flags);
};

struct WssSulHolder {
  lws_sorted_usec_list_t sul;  // first: the library hands back its address
  WssContextCore* core;
};

struct WssContextCore {
  enum class Role { kClient, kServer };

  // Makes the library context and starts the worker. Null on failure
  // (*stage: 1 library context, 2 worker thread).
  static CWSSContext* Create(const TWSSContextInfo& info, Role role, size_t rxSize, size_t txSize,
                             CWSSConn* (*make)(), int* stage);
  // Stops the worker (stop flag, wake, join) and destroys everything. Not
  // on the worker thread.
  static void Destroy(CWSSContext* context);
  // The same from any thread: on the context's own worker the teardown runs
  // on a separate thread.
  static void DestroyFromAnyThread(CWSSContext* context);

  WssContextCore(CWSSContext* owner, const TWSSContextInfo& info, Role role, size_t rxSize, size_t txSize,
                 CWSSConn* (*make)());
  ~WssContextCore();

  // ---- any thread
  void Wake();
  WssTimerHandle AddTimer(WssTimerCallback callback, uint32_t intervalMs);
  bool DelTimer(WssTimerHandle timer);
  void QueueWrite(uint64_t linkId);
  // Closes the connection of link `linkId` on the worker: at once, or
  // (afterWrites) once its queued frames are written (bounded).
  void QueueClose(uint64_t linkId, bool afterWrites);
  // The connection object of link `linkId` is being destroyed: forget it,
  // close the connection.
  void ForgetConn(uint64_t linkId);
  bool OnWorker() const { return std::this_thread::get_id() == worker_id.load(); }

  // ---- worker thread
  void WorkerLoop();
  // The worker task's entry (param: the core).
  static void WssWorkerTask(void* param);
  void RunTimers();
  void OnWakeUp();
  WssLink* NewLink(CWSSConn* conn, bool client);
  WssLink* FindLink(uint64_t id);
  CWSSConn* ConnOf(WssLink* link);
  // Delivers the connection's end once: onConnectErr (client that never got
  // up, or failed late) or onClose; then frees the link if the library is
  // done with it.
  void EndLink(WssLink* link);
  // The same from a timer (never inside the library's connect call).
  void EndLinkLater(WssLink* link);
  void FreeLink(WssLink* link);
  void StartConnectTimer(WssLink* link);
  void OnConnectTimeout(uint64_t linkId);
  // Starts the close of a connection that writes its queue first (its
  // library connection not gone yet).
  void StartDrainClose(WssLink* link);
  // The drain timer: the connection is killed when its queue has not
  // shrunk since the last look. False ends the timer.
  bool OnDrainCheck(uint64_t linkId);
  // In the writable callback, after the queue was written: the close of a
  // drained connection.
  void CloseIfDrained(WssLink* link, CWSSConn* conn, lws* wsi);
  void KillWsi(lws* wsi);
  // The client link whose socket `fd` is being bound (the attempt inside
  // the library's connect call, or a later socket of a live attempt), when
  // it has a bind plan; null otherwise. Worker thread.
  WssLink* BindPlanOf(int fd);

  CWSSContext* owner;
  Role role;
  CWSSConn* (*make)();
  size_t rx_size;
  size_t tx_size;
  uint32_t connect_timeout_ms;
  bool ipv6_enabled = true;  // the context's sockets may be IPv6 (no WSS_OPT_DISABLE_IPV6); set by Create

  // Library context and its configuration (the strings outlive the context).
  lws_context* ctx = nullptr;
  SSL_CTX* client_ssl_ctx = nullptr;  // made here, freed after the library context
  // The system's CA bundle is read into client_ssl_ctx's store at the first
  // verification that needs it, not when the context is made.
  std::once_flag system_trust_once;
  std::vector<lws_protocols> protocols;
  lws_retry_bo_t retry{};
  std::string proxy;
  std::string ca_path, cert_path, key_path, key_password;
  std::string iface;  // server: the numeric address it listens on (set by Create); empty: all
  std::string task_name;

  // Worker: a platform task (priority 80; a server's with a 4 MiB stack),
  // detached, that tells its end through `worker_ended` (under worker_mu).
  ZurTaskId worker = 0;
  std::mutex worker_mu;
  std::condition_variable worker_cv;
  bool worker_ended = false;
  std::atomic<std::thread::id> worker_id{};
  std::atomic<bool> stop{false};
  std::atomic<bool> destroying{false};  // lws_context_destroy has begun: no wake-ups
  std::mutex wake_mu;  // a wake-up's check of `destroying` and its write, against the destroy
  // The worker looks for queued writes without sleeping for a short while
  // after it has handed a received message up (an answer to it usually
  // follows at once); writes queued then need no wake-up. `pending` counts
  // the queued writes and closes not yet taken by OnWakeUp.
  std::atomic<bool> lingering{false};
  std::atomic<uint32_t> pending{0};
  bool delivered = false;  // worker only: a message went up in this service pass
  WssSulHolder sul{};
  ZurClockWaiter clock_waiter{};
  bool clock_waiter_added = false;
  bool counted_live = false;  // counted by WssContextLive

  WssTimerWheel wheel;

  // Held while an event operation of a connection object runs (worker, or
  // the teardown's thread); detach() from another thread waits for it.
  std::recursive_mutex deliver_mu;

  // Under mu: the links' `conn`, the live set, the pending writes and closes.
  std::mutex mu;
  std::unordered_map<uint64_t, WssLink*> links;
  std::unordered_set<const void*> link_ptrs;  // the same links, to check a user pointer
  std::unordered_set<lws*> live;
  std::vector<uint64_t> pending_writes;
  struct PendingClose {
    uint64_t linkId;
    bool afterWrites;
  };
  std::vector<PendingClose> pending_closes;
  uint64_t last_link_id = 0;

  // Worker only: the link inside lws_client_connect_via_info.
  WssLink* connecting = nullptr;
};

// While it lives, binds on this thread are checked against the core's bind
// plans (the worker thread holds one for its whole loop).
class WssBindThread {
 public:
  explicit WssBindThread(WssContextCore* core);
  ~WssBindThread();
  WssBindThread(const WssBindThread&) = delete;
  WssBindThread& operator=(const WssBindThread&) = delete;

 private:
  WssContextCore* prev_;
};

// Carries out a bind plan on the socket `fd`: `addr` is the local address
// the library resolved from the option's address text; the port comes from
// the plan. 0, or -1 with errno (the plan is marked failed).
int WssBindByPlan(WssBindPlan& plan, int fd, const sockaddr* addr, socklen_t len);
// The system's bind, past the wrapper's.
int WssSystemBind(int fd, const sockaddr* addr, socklen_t len);
// AF_INET or AF_INET6 for a numeric address text, 0 otherwise.
int WssNumericFamily(const char* text);
// The address a server context given `text` (an address or an interface
// name) listens on, as numeric text, with the context options adjusted so
// that the library binds only that address; false when the text does not
// fit the options' address family or names no address.
bool WssListenAddress(const std::string& text, uint32_t* options, std::string* numeric);
// Binds a new TCP socket to address:port and closes it again: 0 when the
// bind succeeded, else the errno of the failure (EINVAL for a text that is
// not an address of the family). family 0: the address's own; address "":
// the family's wildcard. v6Only < 0 leaves the system's IPV6_V6ONLY as it
// is; reuseAddr sets SO_REUSEADDR.
int WssBindProbe(const std::string& address, int family, uint16_t port, int v6Only, bool reuseAddr);
// Whether a listening socket of the context's options could take
// address:port now (address "" for every interface): false only when the
// port is taken or not ours to take.
bool WssListenPortFree(const std::string& address, uint32_t options, int port);

// Connection objects whose onClose / onConnectErr is running: they have let
// go of their link already, and detach() on another thread finds the core to
// wait for here.
WssContextCore* WssEndingCoreOf(const CWSSConn* conn);

// Protocol callbacks (the "zrt-protocol" and the "http" protocol).
int WssCallbackZrtProtocol(lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len);
int WssCallbackHttpProtocol(lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len);

// The wrapper's log lines go through the library's log.
void WssLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Counts the contexts that live (+1 made, -1 destroyed); the first of them
// registers the debug command wssver.
void WssContextLive(int delta);
