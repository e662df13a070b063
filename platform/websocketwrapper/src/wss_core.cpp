// The library side of the wrapper: context creation and teardown, the worker
// thread, the timer wheel's wake-ups and the protocol callbacks.

#include "wss_core.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <pthread.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

static_assert(LWS_PRE <= kWssFrameHeadroom, "a queued frame must leave the library its headroom");
static_assert(WSS_OPT_DISABLE_IPV6 == LWS_SERVER_OPTION_DISABLE_IPV6);
static_assert(WSS_OPT_IPV6_V6ONLY_MODIFY == LWS_SERVER_OPTION_IPV6_V6ONLY_MODIFY);
static_assert(WSS_OPT_IPV6_V6ONLY_VALUE == LWS_SERVER_OPTION_IPV6_V6ONLY_VALUE);
static_assert(WSS_CONNECT_TLS == LCCSCF_USE_SSL);

namespace {
// Before the library makes a context: its lines go through the wrapper (the log section below).
void WssRouteLibraryLog();
}  // namespace

namespace {

constexpr const char* kWssHttpProtocol = "http";
constexpr const char* kWssDefaultClientTask = "WorkerThread";
constexpr const char* kWssDefaultServerTask = "WSSvrThread";
// The worker task's platform priority, and a server worker's stack.
constexpr uint8_t kWssWorkerPriority = 80;
constexpr uint32_t kWssServerStackBytes = 0x400000;
constexpr uint32_t kWssDefaultTimeoutSecs = 20;
// The library's own time-outs stay behind the wrapper's, which follow the
// platform clock and say which stage timed out.
constexpr uint32_t kWssLibraryTimeoutSlackSecs = 10;
// An idle connection is hung up this long after its ping went unanswered.
constexpr uint16_t kWssHangupSlackSecs = 5;
// What onConnectErr gets when the library gave no text.
constexpr const char* kWssErrHandshakeTimeout = "timeout waiting handshake";
constexpr const char* kWssErrClosedEarly = "closed before established";
// How long the worker waits for an answer to a message it handed up before
// it sleeps in the library's poll again (microseconds).
constexpr int kWssLingerUs = 50;

void WssSulFired(lws_sorted_usec_list_t* sul) {
  WssContextCore* core = reinterpret_cast<WssSulHolder*>(sul)->core;
  core->RunTimers();
}

void WssClockWake(void* arg) {
  WssContextCore* core = static_cast<WssContextCore*>(arg);
  core->Wake();
}

void WssCopyText(char* dst, size_t size, const char* src) {
  std::snprintf(dst, size, "%s", src != nullptr ? src : "");
}

// The proxy of the library's vhosts: zrt_http_proxy ("[http://]host:port"),
// never http_proxy. An empty address with port 0 keeps the library from
// reading http_proxy itself.
std::string WssProxyFromEnvironment() {
  const char* value = std::getenv("zrt_http_proxy");
  std::string proxy = value != nullptr ? value : "";
  if (proxy.rfind("http://", 0) == 0) proxy.erase(0, 7);
  while (!proxy.empty() && proxy.back() == '/') proxy.pop_back();
  return proxy.empty() ? std::string(":0") : proxy;
}

// The first verification of a context without a CA file reads the
// system's CA bundle (SSL_CERT_FILE, or the build's default) into its store,
// then verifies as usual. Reading the bundle costs a good part of a start
// while no connection may be made for a long time; the hashed directory
// beside it is looked up per certificate anyway.
int WssVerifyWithSystemTrust(X509_STORE_CTX* store_ctx, void* arg) {
  WssContextCore* core = static_cast<WssContextCore*>(arg);
  std::call_once(core->system_trust_once, [core] {
    const char* env = std::getenv(X509_get_default_cert_file_env());
    const char* file = env != nullptr ? env : X509_get_default_cert_file();
    // No bundle is no error: the directory may hold every certificate.
    if (X509_STORE_load_file(SSL_CTX_get_cert_store(core->client_ssl_ctx), file) != 1) ERR_clear_error();
  });
  return X509_verify_cert(store_ctx);
}

// The TLS context of the outgoing connections: the peer is always verified
// (chain and dates here, the host by the library on each connection)
// against the CA file or, without one, the system's trusted certificates
// (read at the first connection, see above).
// Made here rather than by the library, which loses one such context (with
// the whole system trust store) for every context that lives beside another.
SSL_CTX* WssMakeClientSslCtx(WssContextCore* core, const std::string& caFile, const std::string& certFile,
                             const std::string& keyFile) {
  SSL_CTX* ssl = SSL_CTX_new(TLS_client_method());
  if (ssl == nullptr) return nullptr;
  SSL_CTX_set_min_proto_version(ssl, TLS1_2_VERSION);
  SSL_CTX_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
  bool ok = true;
  if (caFile.empty()) {
    ok = SSL_CTX_set_default_verify_dir(ssl) == 1;
    SSL_CTX_set_cert_verify_callback(ssl, WssVerifyWithSystemTrust, core);
  } else {
    ok = SSL_CTX_load_verify_locations(ssl, caFile.c_str(), nullptr) == 1;
  }
  if (!ok) WssLog(LLL_ERR, "CWSSContext: cannot load the CA file %s\n", caFile.c_str());
  if (ok && !certFile.empty()) {
    ok = SSL_CTX_use_certificate_chain_file(ssl, certFile.c_str()) == 1;
    if (!ok) WssLog(LLL_ERR, "CWSSContext: cannot load the client certificate %s\n", certFile.c_str());
  }
  if (ok && !keyFile.empty()) {
    ok = SSL_CTX_use_PrivateKey_file(ssl, keyFile.c_str(), SSL_FILETYPE_PEM) == 1;
    if (!ok) WssLog(LLL_ERR, "CWSSContext: cannot load the client key %s\n", keyFile.c_str());
  }
  if (!ok) {
    SSL_CTX_free(ssl);
    return nullptr;
  }
  return ssl;
}

std::mutex& WssEndingMutex() {
  static std::mutex mu;
  return mu;
}

std::unordered_map<const CWSSConn*, WssContextCore*>& WssEndingConns() {
  static std::unordered_map<const CWSSConn*, WssContextCore*> conns;
  return conns;
}

// Marks a connection object as ending for the scope (its key only is used
// afterwards: the object may be gone).
class WssEndingScope {
 public:
  WssEndingScope(const CWSSConn* conn, WssContextCore* core) : conn_(conn) {
    std::lock_guard<std::mutex> lock(WssEndingMutex());
    WssEndingConns()[conn_] = core;
  }
  ~WssEndingScope() {
    std::lock_guard<std::mutex> lock(WssEndingMutex());
    WssEndingConns().erase(conn_);
  }
  WssEndingScope(const WssEndingScope&) = delete;
  WssEndingScope& operator=(const WssEndingScope&) = delete;

 private:
  const CWSSConn* conn_;
};

WssContextCore* WssCoreOf(lws* wsi) {
  lws_context* ctx = wsi != nullptr ? lws_get_context(wsi) : nullptr;
  return ctx != nullptr ? static_cast<WssContextCore*>(lws_context_user(ctx)) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- creation

WssContextCore::WssContextCore(CWSSContext* owner_, const TWSSContextInfo& info, Role role_, size_t rxSize,
                               size_t txSize, CWSSConn* (*make_)())
    : owner(owner_),
      role(role_),
      make(make_),
      rx_size(rxSize),
      tx_size(txSize),
      connect_timeout_ms((info.nTimeoutSecs > 0 ? static_cast<uint32_t>(info.nTimeoutSecs) : kWssDefaultTimeoutSecs) *
                         1000u),
      wheel(ZurClockNowMs()) {
  ca_path = info.achCAPath;
  cert_path = info.achCertPath;
  key_path = info.achKeyPath;
  key_password = info.achKeyPassword;
  task_name = info.achTaskName[0] != '\0' ? info.achTaskName
                                          : (role == Role::kServer ? kWssDefaultServerTask : kWssDefaultClientTask);
  if (info.wPingPongInterval != 0) {
    retry.secs_since_valid_ping = info.wPingPongInterval;
    retry.secs_since_valid_hangup = static_cast<uint16_t>(info.wPingPongInterval + kWssHangupSlackSecs);
  }
  sul.core = this;
}

WssContextCore::~WssContextCore() {
  for (auto& entry : links) delete entry.second;
  if (client_ssl_ctx != nullptr) SSL_CTX_free(client_ssl_ctx);
  // The key password is a secret: do not leave it in freed memory.
  if (!key_password.empty()) lws_explicit_bzero(key_password.data(), key_password.size());
}

CWSSContext* WssContextCore::Create(const TWSSContextInfo& info, Role role, size_t rxSize, size_t txSize,
                                    CWSSConn* (*make)(), int* stage) {
  const bool server = role == Role::kServer;
  uint32_t options = info.dwOptions;
  std::string listenAddress;
  if (server && info.achInterface[0] != '\0' &&
      !WssListenAddress(info.achInterface, &options, &listenAddress)) {
    WssLog(LLL_ERR, "CWServer::InitServer no address of the context's family for %s\n", info.achInterface);
    if (stage != nullptr) *stage = 1;
    return nullptr;
  }
  // A port another socket holds is refused before the library makes a
  // context: libwebsockets 4.1 leaks part of a context whose listening
  // socket cannot be bound.
  if (server && info.nPort > 0 && !WssListenPortFree(listenAddress, options, info.nPort)) {
    if (stage != nullptr) *stage = 1;
    return nullptr;
  }
  CWSSContext* context = new CWSSContext();
  context->core_ = std::make_unique<WssContextCore>(context, info, role, rxSize, txSize, make);
  WssContextCore* core = context->core_.get();
  // The listening address and the families as adjusted above (a client
  // context listens nowhere).
  core->iface = listenAddress;
  core->ipv6_enabled = (options & WSS_OPT_DISABLE_IPV6) == 0;

  core->protocols.resize(3);
  std::memset(core->protocols.data(), 0, sizeof(lws_protocols) * core->protocols.size());
  lws_protocols& zrt = core->protocols[0];
  zrt.name = kWssZrtProtocol;
  zrt.callback = &WssCallbackZrtProtocol;
  zrt.per_session_data_size = server ? sizeof(WssLink*) : 0;
  zrt.rx_buffer_size = rxSize;
  zrt.user = core;
  zrt.tx_packet_size = txSize;
  lws_protocols& http = core->protocols[1];
  http.name = kWssHttpProtocol;
  http.callback = &WssCallbackHttpProtocol;
  http.user = core;

  core->proxy = WssProxyFromEnvironment();

  lws_context_creation_info ci;
  std::memset(&ci, 0, sizeof ci);
  ci.port = server ? info.nPort : CONTEXT_PORT_NO_LISTEN;
  if (server && !core->iface.empty()) ci.iface = core->iface.c_str();
  ci.protocols = core->protocols.data();
  ci.options = options;
  ci.gid = -1;
  ci.uid = -1;
  ci.timeout_secs = core->connect_timeout_ms / 1000u + kWssLibraryTimeoutSlackSecs;
  if (info.nKaTime > 0) {
    ci.ka_time = info.nKaTime;
    ci.ka_probes = info.nKaProbes;
    ci.ka_interval = info.nKaInterval;
  }
  ci.connect_timeout_secs = ci.timeout_secs;
  ci.user = core;
  ci.alpn = "http/1.1";
  ci.server_string = "QuorWs";
  ci.pt_serv_buf_size = 4096;
  ci.http_proxy_address = core->proxy.c_str();
  if (info.wPingPongInterval != 0) ci.retry_and_idle_policy = &core->retry;
  if (server) {
    if (info.bUseTls) {
      if (!core->ca_path.empty()) ci.ssl_ca_filepath = core->ca_path.c_str();
      if (!core->cert_path.empty()) ci.ssl_cert_filepath = core->cert_path.c_str();
      if (!core->key_path.empty()) {
        ci.ssl_private_key_filepath = core->key_path.c_str();
        ci.ssl_private_key_password = core->key_password.c_str();
      }
    }
  }
  // wss URLs need the client TLS context whatever the flag says.
  ci.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
  const bool clientCert = !server && info.bUseTls;
  core->client_ssl_ctx = WssMakeClientSslCtx(core, core->ca_path, clientCert ? core->cert_path : std::string(),
                                             clientCert ? core->key_path : std::string());
  if (core->client_ssl_ctx == nullptr) {
    if (stage != nullptr) *stage = 1;
    delete context;
    return nullptr;
  }
  ci.provided_client_ssl_ctx = core->client_ssl_ctx;

  WssRouteLibraryLog();
  core->ctx = lws_create_context(&ci);
  if (core->ctx == nullptr) {
    if (stage != nullptr) *stage = 1;
    delete context;
    return nullptr;
  }
  core->clock_waiter.wake = &WssClockWake;
  core->clock_waiter.arg = core;
  ZurClockAddWaiter(&core->clock_waiter);
  core->clock_waiter_added = true;
  // The worker is a platform task of priority 80; a server's has a 4 MiB stack.
  const uint32_t stack = server ? kWssServerStackBytes : 0;
  core->worker = ZurTaskCreate(&WssWorkerTask, core->task_name.c_str(), kWssWorkerPriority, stack, core, 0, nullptr);
  if (core->worker == 0) {
    if (stage != nullptr) *stage = 2;
    Destroy(context);
    return nullptr;
  }
  WssContextLive(+1);
  core->counted_live = true;
  return context;
}

void WssContextCore::Destroy(CWSSContext* context) {
  if (context == nullptr) return;
  WssContextCore* core = context->core_.get();
  core->stop.store(true);
  core->Wake();
  if (core->worker != 0) {
    std::unique_lock<std::mutex> lock(core->worker_mu);
    core->worker_cv.wait(lock, [core] { return core->worker_ended; });
    core->worker = 0;
  }
  if (core->clock_waiter_added) {
    ZurClockRemoveWaiter(&core->clock_waiter);
    core->clock_waiter_added = false;
  }
  if (core->ctx != nullptr) {
    // Closes every connection; their ends are delivered on this thread.
    lws_context* ctx = core->ctx;
    {
      // A wake-up under way on another thread ends first: the library's
      // destroy closes the descriptor it writes to.
      std::lock_guard<std::mutex> lock(core->wake_mu);
      core->destroying.store(true);
    }
    lws_context_destroy(ctx);
    core->ctx = nullptr;
  }
  core->destroying.store(true);
  if (core->counted_live) WssContextLive(-1);
  // Links the library never had (or whose end was still queued).
  std::vector<WssLink*> left;
  {
    std::lock_guard<std::mutex> lock(core->mu);
    for (auto& entry : core->links) left.push_back(entry.second);
  }
  for (WssLink* link : left) {
    link->inConnectCall = false;
    link->wsiGone = true;
    if (!link->ended) {
      core->EndLink(link);
    } else {
      core->FreeLink(link);
    }
  }
  delete context;
}

void WssContextCore::DestroyFromAnyThread(CWSSContext* context) {
  if (context == nullptr) return;
  if (context->IsWorkerThread()) {
    // A worker never tears down its own context.
    std::thread([context] { Destroy(context); }).detach();
    return;
  }
  Destroy(context);
}

// ---------------------------------------------------------------- any thread

void WssContextCore::Wake() {
  std::lock_guard<std::mutex> lock(wake_mu);
  if (destroying.load()) return;
  lws_context* c = ctx;
  if (c != nullptr) lws_cancel_service(c);
}

WssTimerHandle WssContextCore::AddTimer(WssTimerCallback callback, uint32_t intervalMs) {
  bool earlier = false;
  const WssTimerHandle timer = wheel.Add(std::move(callback), intervalMs, ZurClockNowMs(), &earlier);
  if (earlier) Wake();
  return timer;
}

bool WssContextCore::DelTimer(WssTimerHandle timer) { return wheel.Del(timer); }

void WssContextCore::QueueWrite(uint64_t linkId) {
  {
    std::lock_guard<std::mutex> lock(mu);
    pending_writes.push_back(linkId);
    pending.fetch_add(1);
  }
  // Paired with WorkerLoop: either the worker still lingers and finds the
  // count, or it has stopped lingering and this wakes it.
  if (!lingering.load()) Wake();
}

void WssContextCore::QueueClose(uint64_t linkId, bool afterWrites) {
  {
    std::lock_guard<std::mutex> lock(mu);
    pending_closes.push_back(PendingClose{linkId, afterWrites});
    pending.fetch_add(1);
  }
  if (!lingering.load()) Wake();
}

void WssContextCore::ForgetConn(uint64_t linkId) {
  bool close = false;
  {
    std::lock_guard<std::mutex> lock(mu);
    auto it = links.find(linkId);
    if (it == links.end()) return;
    WssLink* link = it->second;
    link->conn = nullptr;
    if (!link->ended) {
      pending_closes.push_back(PendingClose{linkId, false});
      pending.fetch_add(1);
      close = true;
    }
  }
  if (close) Wake();
}

// ---------------------------------------------------------------- worker

void WssContextCore::WssWorkerTask(void* param) {
  auto* core = static_cast<WssContextCore*>(param);
  core->WorkerLoop();
  // The last touch of the context: Destroy may free it once this is seen.
  std::lock_guard<std::mutex> lock(core->worker_mu);
  core->worker_ended = true;
  core->worker_cv.notify_all();
}

void WssContextCore::WorkerLoop() {
  worker_id = std::this_thread::get_id();
  const WssBindThread binds(this);  // the client sockets of this worker bind by their plans
  RunTimers();
  using Clock = std::chrono::steady_clock;
  Clock::time_point lingerUntil{};
  while (!stop.load()) {
    // For a moment after a received message went up, the library only looks
    // at its sockets (a negative time-out: no wait), and writes that other
    // threads queue meanwhile are taken here without a wake-up. Once
    // `lingering` is cleared, the count is read again: a write counted before
    // that store has not woken the library.
    const bool linger = lingerUntil != Clock::time_point{} && Clock::now() < lingerUntil;
    if (!linger) lingerUntil = Clock::time_point{};
    lingering.store(linger);
    if (pending.load() != 0) OnWakeUp();
    delivered = false;
    if (lws_service(ctx, linger ? -1 : 0) < 0) break;
    if (delivered) lingerUntil = Clock::now() + std::chrono::microseconds(kWssLingerUs);
    RunTimers();
  }
  lingering.store(false);
}

void WssContextCore::RunTimers() {
  if (ctx == nullptr || destroying.load()) return;
  wheel.Run(ZurClockNowMs());
  const int64_t next = wheel.NextWakeMs(ZurClockNowMs());
  // The manual clock moves only by ZurClockAdvance, which wakes the worker:
  // no library timer then. A timer already due (one that a callback of this
  // run added for now) would wait for the next advance: come round again.
  if (next < 0 || ZurClockIsManual()) {
    lws_sul_cancel(&sul.sul);
    if (next == 0) Wake();
  } else {
    lws_sul_schedule(ctx, 0, &sul.sul, &WssSulFired, static_cast<lws_usec_t>(next) * LWS_US_PER_MS);
  }
}

void WssContextCore::OnWakeUp() {
  std::vector<uint64_t> writes;
  std::vector<PendingClose> closes;
  {
    std::lock_guard<std::mutex> lock(mu);
    writes.swap(pending_writes);
    closes.swap(pending_closes);
    pending.fetch_sub(static_cast<uint32_t>(writes.size() + closes.size()));
  }
  for (uint64_t id : writes) {
    lws* wsi = nullptr;
    {
      std::lock_guard<std::mutex> lock(mu);
      auto it = links.find(id);
      if (it != links.end() && !it->second->ended && it->second->wsi != nullptr && live.count(it->second->wsi) != 0) {
        wsi = it->second->wsi;
      }
    }
    if (wsi != nullptr) lws_callback_on_writable(wsi);
  }
  for (const PendingClose& pending : closes) {
    WssLink* link = FindLink(pending.linkId);
    if (link == nullptr || link->ended || link->anyWsi == nullptr || link->wsiGone) continue;
    if (pending.afterWrites) {
      StartDrainClose(link);
    } else {
      KillWsi(link->anyWsi);
    }
  }
  RunTimers();
}

void WssContextCore::StartDrainClose(WssLink* link) {
  std::lock_guard<std::recursive_mutex> deliver(deliver_mu);  // the object stays while its queue is read
  lws* wsi = nullptr;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (link->wsi != nullptr && live.count(link->wsi) != 0) wsi = link->wsi;
  }
  if (wsi == nullptr) {
    KillWsi(link->anyWsi);  // not up yet: nothing of its queue can go out
    return;
  }
  if (link->closeWhenDrained) return;
  link->closeWhenDrained = true;
  CWSSConn* conn = ConnOf(link);
  link->drainLeft = conn != nullptr ? conn->queuedFrames() : 0;
  const uint64_t id = link->id;
  link->drainTimer = AddTimer([this, id](WssTimerHandle) { return OnDrainCheck(id); }, kWssDrainCloseBoundMs);
  // The writable callback writes what is queued and then closes.
  lws_callback_on_writable(wsi);
}

bool WssContextCore::OnDrainCheck(uint64_t linkId) {
  std::lock_guard<std::recursive_mutex> deliver(deliver_mu);  // the object stays while its queue is read
  WssLink* link = FindLink(linkId);
  if (link == nullptr || link->ended || link->wsiGone) return false;
  CWSSConn* conn = ConnOf(link);
  const size_t left = conn != nullptr ? conn->queuedFrames() : 0;
  if (conn != nullptr && left < link->drainLeft) {
    link->drainLeft = left;
    return true;
  }
  link->drainTimer = 0;
  WssLog(LLL_NOTICE, "close after writes: %zu frames not written, closing\n", left);
  KillWsi(link->anyWsi);
  return false;
}

void WssContextCore::CloseIfDrained(WssLink* link, CWSSConn* conn, lws* wsi) {
  if (link == nullptr || !link->closeWhenDrained || conn->queuedFrames() != 0) return;
  // What the socket did not take yet goes before the next writable call.
  if (lws_send_pipe_choked(wsi)) {
    lws_callback_on_writable(wsi);
    return;
  }
  if (link->drainTimer != 0) {
    wheel.Del(link->drainTimer);
    link->drainTimer = 0;
  }
  KillWsi(wsi);
}

WssLink* WssContextCore::NewLink(CWSSConn* conn, bool client) {
  WssLink* link = new WssLink;
  link->core = this;
  link->conn = conn;
  link->client = client;
  std::lock_guard<std::mutex> lock(mu);
  link->id = ++last_link_id;
  links.emplace(link->id, link);
  link_ptrs.insert(link);
  return link;
}

WssLink* WssContextCore::FindLink(uint64_t id) {
  std::lock_guard<std::mutex> lock(mu);
  auto it = links.find(id);
  return it == links.end() ? nullptr : it->second;
}

CWSSConn* WssContextCore::ConnOf(WssLink* link) {
  if (link == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(mu);
  return link->ended ? nullptr : link->conn;
}

void WssContextCore::KillWsi(lws* wsi) {
  lws_set_timeout(wsi, static_cast<enum pending_timeout>(PENDING_TIMEOUT_USER_REASON_BASE), LWS_TO_KILL_ASYNC);
}

void WssContextCore::EndLink(WssLink* link) {
  std::lock_guard<std::recursive_mutex> deliver(deliver_mu);
  if (link->ended) {
    if (link->wsiGone) FreeLink(link);
    return;
  }
  if (link->inConnectCall) {
    EndLinkLater(link);
    return;
  }
  link->ended = true;
  if (link->connectTimer != 0) {
    wheel.Del(link->connectTimer);
    link->connectTimer = 0;
  }
  if (link->drainTimer != 0) {
    wheel.Del(link->drainTimer);
    link->drainTimer = 0;
  }
  CWSSConn* conn;
  {
    std::lock_guard<std::mutex> lock(mu);
    conn = link->conn;
    link->conn = nullptr;
    if (link->anyWsi != nullptr) live.erase(link->anyWsi);
  }
  const bool failed = !link->established || link->lateFailure;
  if (failed && link->bind.failed) WssCopyText(link->errText, sizeof link->errText, WSS_ERR_BIND);
  const bool serverOwned = link->serverOwned;
  const bool client = link->client;
  const bool established = link->established;
  char errText[kWssConnectErrLen];
  WssCopyText(errText, sizeof errText, link->errText[0] != '\0' ? link->errText : kWssErrClosedEarly);
  if (conn == nullptr) {
    if (link->wsiGone) FreeLink(link);
    return;
  }
  WssEndingScope ending(conn, this);
  // The object lets go of the link before the link may go.
  WssConnAccess::ResetOnEnd(conn, link);
  if (link->wsiGone) FreeLink(link);  // nothing below touches the link
  if (client) {
    CWSSClient* cl = static_cast<CWSSClient*>(conn);
    if (failed) {
      WssConnAccess::SetConnectErr(cl, errText);
      cl->onConnectErr();  // may delete the object
    } else {
      cl->onClose();  // may delete the object
    }
    return;
  }
  if (established) conn->onClose();
  if (serverOwned) delete conn;
}

void WssContextCore::EndLinkLater(WssLink* link) {
  if (link->endQueued) return;
  if (destroying.load()) return;  // the teardown ends every link left
  link->endQueued = true;
  const uint64_t id = link->id;
  AddTimer(
      [this, id](WssTimerHandle) {
        WssLink* l = FindLink(id);
        if (l != nullptr) {
          l->inConnectCall = false;
          EndLink(l);
        }
        return false;
      },
      0);
}

void WssContextCore::FreeLink(WssLink* link) {
  if (link->connectTimer != 0) wheel.Del(link->connectTimer);
  if (link->drainTimer != 0) wheel.Del(link->drainTimer);
  {
    std::lock_guard<std::mutex> lock(mu);
    links.erase(link->id);
    link_ptrs.erase(link);
    if (link->anyWsi != nullptr) live.erase(link->anyWsi);
  }
  delete link;
}

void WssContextCore::StartConnectTimer(WssLink* link) {
  const uint64_t id = link->id;
  link->connectTimer = AddTimer(
      [this, id](WssTimerHandle) {
        OnConnectTimeout(id);
        return false;
      },
      connect_timeout_ms);
}

void WssContextCore::OnConnectTimeout(uint64_t linkId) {
  WssLink* link = FindLink(linkId);
  if (link == nullptr) return;
  link->connectTimer = 0;
  if (link->ended || link->established) return;
  const char* text = WSS_ERR_CONNECT_TIMEOUT;
  lws* wsi = link->wsiGone ? nullptr : link->anyWsi;
  if (wsi != nullptr) {
    const int fd = lws_get_socket_fd(wsi);
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (fd >= 0 && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
      // Connected: the TLS handshake or the WebSocket handshake stalled.
      const bool tls = lws_is_ssl(wsi) != 0;
      SSL* ssl = tls ? lws_get_ssl(wsi) : nullptr;
      text = tls && (ssl == nullptr || !SSL_is_init_finished(ssl)) ? WSS_ERR_SSL_TIMEOUT : kWssErrHandshakeTimeout;
    }
  }
  WssCopyText(link->errText, sizeof link->errText, text);
  link->timedOut = true;
  WssLog(LLL_ERR, "connect error:%s\n", text);
  if (wsi != nullptr) {
    KillWsi(wsi);
  } else {
    EndLink(link);
  }
}

// ---------------------------------------------------------------- callbacks

namespace {

// The link of a client connection: its user pointer, if it is one of ours.
WssLink* WssClientLink(WssContextCore* core, void* user) {
  if (user == nullptr) return nullptr;
  WssLink* candidate = static_cast<WssLink*>(user);
  std::lock_guard<std::mutex> lock(core->mu);
  if (core->link_ptrs.count(candidate) == 0) return nullptr;
  return candidate->client ? candidate : nullptr;
}

// The slot of an accepted connection's per-connection memory.
WssLink** WssServerSlot(WssContextCore* core, lws* wsi, void* user) {
  if (user == nullptr || core->role != WssContextCore::Role::kServer) return nullptr;
  const lws_protocols* protocol = lws_get_protocol(wsi);
  if (protocol == nullptr || protocol->callback != &WssCallbackZrtProtocol || protocol->per_session_data_size == 0) {
    return nullptr;
  }
  if (WssClientLink(core, user) != nullptr) return nullptr;  // a client connection of a server context
  return static_cast<WssLink**>(user);
}

// The link of a connection of either side: a client link, or the one in an
// accepted connection's slot.
WssLink* WssEitherLink(WssContextCore* core, lws* wsi, void* user, bool client) {
  if (client) return WssClientLink(core, user);
  WssLink** slot = WssServerSlot(core, wsi, user);
  return slot != nullptr ? *slot : nullptr;
}

// Ends and frees the link of an accepted connection (closed or dropped).
void WssServerFinish(WssContextCore* core, WssLink** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  WssLink* link = *slot;
  *slot = nullptr;
  link->wsiGone = true;
  core->EndLink(link);
}

// Takes on an accepted connection: a new object of the server's class,
// linked to wsi and kept in the library's per-session slot (after ending a
// leftover of an earlier binding). Returns the object; *live (when asked)
// the number of live connections.
CWSSConn* WssServerTakeOn(WssContextCore* core, lws* wsi, WssLink** slot, size_t* live = nullptr) {
  WssServerFinish(core, slot);
  CWSSConn* conn = core->make();
  WssLink* link = core->NewLink(conn, false);
  link->serverOwned = true;
  link->anyWsi = wsi;
  {
    std::lock_guard<std::mutex> lock(WssConnAccess::Mutex(conn));
    WssConnAccess::Link(conn) = link;
    WssConnAccess::Context(conn) = core->owner;
    link->wsi = wsi;
  }
  *slot = link;
  std::lock_guard<std::mutex> lock(core->mu);
  core->live.insert(wsi);
  if (live != nullptr) *live = core->live.size();
  return conn;
}

}  // namespace

int WssCallbackZrtProtocol(lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len) {
  WssContextCore* core = WssCoreOf(wsi);
  if (core == nullptr) return 0;
  if (reason == LWS_CALLBACK_EVENT_WAIT_CANCELLED) {
    core->OnWakeUp();  // timers run outside the event lock
    return 0;
  }
  std::lock_guard<std::recursive_mutex> deliver(core->deliver_mu);
  switch (reason) {
    case LWS_CALLBACK_PROTOCOL_INIT:
      WssLog(LLL_NOTICE, "LWS_CALLBACK_PROTOCOL_INIT\n");
      return 0;

    // ---- accepted connections
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION: {
      WssLink** slot = WssServerSlot(core, wsi, user);
      if (slot == nullptr || core->make == nullptr) return 0;
      size_t count = 0;
      WssServerTakeOn(core, wsi, slot, &count);
      WssLog(LLL_NOTICE, "context insert %p %d\n", static_cast<void*>(wsi), static_cast<int>(count));
      WssLog(LLL_NOTICE, "LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION %p\n", static_cast<void*>(wsi));
      return 0;
    }
    case LWS_CALLBACK_ESTABLISHED: {
      WssLink** slot = WssServerSlot(core, wsi, user);
      WssLink* link = slot != nullptr ? *slot : nullptr;
      CWSSConn* conn = core->ConnOf(link);
      if (conn == nullptr) return 0;
      link->established = true;
      WssConnAccess::SetUpEstablished(conn, wsi);
      WssLog(LLL_NOTICE, "LWS_CALLBACK_ESTABLISHED %s:%d\n", conn->getPeerAddr().c_str(), conn->getPeerPort());
      conn->onEstablished();
      return 0;
    }
    case LWS_CALLBACK_CLOSED:
      WssLog(LLL_NOTICE, "LWS_CALLBACK_CLOSED %p\n", static_cast<void*>(wsi));
      WssServerFinish(core, WssServerSlot(core, wsi, user));
      return 0;
    case LWS_CALLBACK_WS_SERVER_DROP_PROTOCOL:
      WssServerFinish(core, WssServerSlot(core, wsi, user));
      return 0;
    case LWS_CALLBACK_ADD_HEADERS: {
      WssLink** slot = WssServerSlot(core, wsi, user);
      CWSSConn* conn = core->ConnOf(slot != nullptr ? *slot : nullptr);
      if (conn == nullptr || in == nullptr) return 0;
      auto* args = static_cast<lws_process_html_args*>(in);
      conn->onPreHeaders();
      conn->onAddHeaders(wsi, reinterpret_cast<unsigned char**>(&args->p), static_cast<size_t>(args->max_len));
      return 0;
    }
    case LWS_CALLBACK_HTTP_CONFIRM_UPGRADE:
      if (in == nullptr || std::strcmp(static_cast<const char*>(in), "websocket") != 0) {
        WssLog(LLL_ERR, "not support other apan exclude websocket \n");
        return -1;
      }
      return 0;
    case LWS_CALLBACK_HTTP: {
      WssLink** slot = WssServerSlot(core, wsi, user);
      if (slot == nullptr || core->make == nullptr) return 1;
      CWSSConn* conn = WssServerTakeOn(core, wsi, slot);
      return WssConnAccess::ProcessHttp(conn, wsi, static_cast<const char*>(in));
    }
    case LWS_CALLBACK_HTTP_BODY: {
      WssLink** slot = WssServerSlot(core, wsi, user);
      CWSSConn* conn = core->ConnOf(slot != nullptr ? *slot : nullptr);
      if (conn != nullptr && in != nullptr) {
        if (conn->getHttpBody().size() + len > kWssMaxMessageBytes) {
          WssLog(LLL_ERR, "processHttp body over %zu bytes\n", kWssMaxMessageBytes);
          return -1;
        }
        WssConnAccess::AppendBody(conn, static_cast<const char*>(in), len);
      }
      return 0;
    }
    case LWS_CALLBACK_HTTP_BODY_COMPLETION: {
      WssLink** slot = WssServerSlot(core, wsi, user);
      CWSSConn* conn = core->ConnOf(slot != nullptr ? *slot : nullptr);
      if (conn == nullptr) return -1;
      WssConnAccess::SetHttpComplete(conn);
      // A request nobody takes is closed rather than left hanging.
      return conn->onHttpRequest() != 0 ? 0 : -1;
    }
    case LWS_CALLBACK_HTTP_DROP_PROTOCOL: {
      WssLink** slot = WssServerSlot(core, wsi, user);
      if (slot == nullptr || *slot == nullptr) return 0;
      CWSSConn* conn = core->ConnOf(*slot);
      if (conn != nullptr && WssConnAccess::HttpComplete(conn)) conn->onHttpDone();
      WssServerFinish(core, slot);
      return 0;
    }
    case LWS_CALLBACK_CLOSED_HTTP:
      WssLog(LLL_NOTICE, "LWS_CALLBACK_CLOSED_HTTP %p\n", static_cast<void*>(wsi));
      return 0;

    // ---- client connections
    case LWS_CALLBACK_CLIENT_FILTER_PRE_ESTABLISH: {
      WssLink* link = WssClientLink(core, user);
      CWSSConn* conn = core->ConnOf(link);
      if (conn == nullptr) return 0;
      link->preEstablished = true;
      {
        std::lock_guard<std::mutex> lock(WssConnAccess::Mutex(conn));
        WssConnAccess::Context(conn) = core->owner;
        link->wsi = wsi;
      }
      conn->onPreHeaders();
      return 0;
    }
    case LWS_CALLBACK_CLIENT_ESTABLISHED: {
      WssLink* link = WssClientLink(core, user);
      CWSSConn* conn = core->ConnOf(link);
      if (conn == nullptr) return -1;  // nobody wants this connection any more
      link->established = true;
      if (link->connectTimer != 0) {
        core->wheel.Del(link->connectTimer);
        link->connectTimer = 0;
      }
      {
        std::lock_guard<std::mutex> lock(core->mu);
        core->live.insert(wsi);
      }
      {
        std::lock_guard<std::mutex> lock(WssConnAccess::Mutex(conn));
        link->wsi = wsi;
      }
      WssConnAccess::SetUpEstablished(conn, wsi);
      WssLog(LLL_NOTICE, "LWS_CALLBACK_CLIENT_ESTABLISHED %p %s:%d\n", static_cast<void*>(wsi),
             conn->getPeerAddr().c_str(), conn->getPeerPort());
      conn->onEstablished();
      return 0;
    }
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR: {
      const char* text = in != nullptr ? static_cast<const char*>(in) : "(null)";
      WssLink* link = WssClientLink(core, user);
      if (link != nullptr && link->bind.failed) text = WSS_ERR_BIND;  // the library only says it could not connect
      if (link == nullptr || !link->timedOut) WssLog(LLL_ERR, "connect error:%s\n", text);
      if (link == nullptr) return 1;
      if (!link->timedOut) WssCopyText(link->errText, sizeof link->errText, text);
      if (link->preEstablished) {
        link->lateFailure = true;  // ends when the connection closes
      } else {
        core->EndLink(link);
      }
      return 1;
    }
    case LWS_CALLBACK_CLIENT_CLOSED: {
      WssLink* link = WssClientLink(core, user);
      if (link != nullptr) core->EndLink(link);
      return 0;
    }
    case LWS_CALLBACK_WSI_DESTROY: {
      WssLink* link = WssClientLink(core, user);
      if (link != nullptr) {
        link->wsiGone = true;
        core->EndLink(link);  // frees it (now or once its queued end ran)
        return 0;
      }
      WssServerFinish(core, WssServerSlot(core, wsi, user));
      return 0;
    }
    case LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER: {
      CWSSConn* conn = core->ConnOf(WssClientLink(core, user));
      if (conn != nullptr && in != nullptr) conn->onAddHeaders(wsi, static_cast<unsigned char**>(in), len);
      return 0;
    }

    // ---- both sides
    case LWS_CALLBACK_RECEIVE:
    case LWS_CALLBACK_CLIENT_RECEIVE: {
      CWSSConn* conn = core->ConnOf(WssEitherLink(core, wsi, user, reason == LWS_CALLBACK_CLIENT_RECEIVE));
      if (conn == nullptr) return 0;
      core->delivered = true;
      return WssConnAccess::OnReceive(conn, wsi, static_cast<const char*>(in), len);
    }
    case LWS_CALLBACK_SERVER_WRITEABLE:
    case LWS_CALLBACK_CLIENT_WRITEABLE: {
      WssLink* link = WssEitherLink(core, wsi, user, reason == LWS_CALLBACK_CLIENT_WRITEABLE);
      CWSSConn* conn = core->ConnOf(link);
      if (conn == nullptr) return 0;
      const int result = WssConnAccess::OnWrite(conn, wsi);
      if (result == 0) core->CloseIfDrained(link, conn, wsi);
      return result;
    }
    case LWS_CALLBACK_USER:
      WssLog(LLL_NOTICE, "LWS_CALLBACK_USER\n");
      return 0;
    default:
      return 0;
  }
}

int WssCallbackHttpProtocol(lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len) {
  switch (reason) {
    case LWS_CALLBACK_ESTABLISHED_CLIENT_HTTP:
    case LWS_CALLBACK_CLOSED_CLIENT_HTTP:
    case LWS_CALLBACK_COMPLETED_CLIENT_HTTP:
    case LWS_CALLBACK_RECEIVE_CLIENT_HTTP:
    case LWS_CALLBACK_RECEIVE_CLIENT_HTTP_READ:
    case LWS_CALLBACK_CLIENT_HTTP_WRITEABLE:
      WssLog(LLL_NOTICE, "callback_http_protocol %p reason %d\n", static_cast<void*>(wsi), static_cast<int>(reason));
      break;
    default:
      break;
  }
  return lws_callback_http_dummy(wsi, reason, user, in, len);
}

// ---------------------------------------------------------------- CWSSContext

WssContextCore* WssEndingCoreOf(const CWSSConn* conn) {
  std::lock_guard<std::mutex> lock(WssEndingMutex());
  auto it = WssEndingConns().find(conn);
  return it == WssEndingConns().end() ? nullptr : it->second;
}

CWSSContext::CWSSContext() = default;
CWSSContext::~CWSSContext() = default;

WssTimerHandle CWSSContext::AddTimer(WssTimerCallback callback, uint32_t intervalMs) {
  return core_->AddTimer(std::move(callback), intervalMs);
}

bool CWSSContext::DelTimer(WssTimerHandle timer) { return core_->DelTimer(timer); }

size_t CWSSContext::TimerCount() const { return core_->wheel.Count(); }

bool CWSSContext::IsWorkerThread() const { return core_->OnWorker(); }

lws_context* CWSSContext::GetLwsContext() const { return core_->ctx; }

// ---------------------------------------------------------------- log

namespace {

// The sink of the library's lines and of the wrapper's own. The library
// formats its lines in one static buffer, which two workers would share:
// the wrapper formats its own and hands them to the same sink directly.
std::atomic<WssLogEmit> g_wss_log_emit{nullptr};
// The library's lines go through WssLibraryLine from the first context on
// (or from the first WssSetLogLevel): never to the library's stderr output.
std::atomic<bool> g_library_routed{false};

// Lines before any sink is set (a context made before its program set its
// log): kept for the first sink, a few; beyond those, stderr.
constexpr size_t kEarlyLinesMost = 64;
std::mutex& EarlyMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::pair<int, std::string>>& EarlyLines() {
  static std::vector<std::pair<int, std::string>> lines;
  return lines;
}

// Set while lines kept before the sink wait for it.
std::atomic<bool> g_early_pending{false};

void WssLibraryLine(int level, const char* line) {
  WssLogEmit emit = g_wss_log_emit.load();
  if (emit != nullptr && g_early_pending.load()) {
    // The lines kept until the sink was set go to it first (here, on a
    // thread of the library: the sink's setter may hold its own locks).
    std::vector<std::pair<int, std::string>> early;
    {
      std::lock_guard<std::mutex> lock(EarlyMutex());
      early.swap(EarlyLines());
      g_early_pending.store(false);
    }
    for (const auto& [earlyLevel, earlyLine] : early) emit(earlyLevel, earlyLine.c_str());
  }
  if (emit == nullptr) {
    std::lock_guard<std::mutex> lock(EarlyMutex());
    emit = g_wss_log_emit.load();  // set meanwhile
    if (emit == nullptr && EarlyLines().size() < kEarlyLinesMost) {
      EarlyLines().emplace_back(level, line != nullptr ? line : "");
      g_early_pending.store(true);
      return;
    }
  }
  if (emit != nullptr) {
    emit(level, line);
  } else {
    lwsl_emit_stderr(level, line);
  }
}

// Before the library makes a context: its lines go through the wrapper (at
// the library's default mask, when no program set one).
void WssRouteLibraryLog() {
  bool expected = false;
  if (g_library_routed.compare_exchange_strong(expected, true)) {
    lws_set_log_level(LLL_ERR | LLL_WARN | LLL_NOTICE, &WssLibraryLine);
  }
}

}  // namespace

void WssLog(int level, const char* format, ...) {
  if (!lwsl_visible(level)) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  WssLibraryLine(level, line);
}

void WssSetLogLevel(int mask, WssLogEmit emit) {
  // (The lines kept until now reach the sink with the next line.)
  if (emit != nullptr) {
    std::lock_guard<std::mutex> lock(EarlyMutex());
    g_wss_log_emit.store(emit);
  }
  g_library_routed.store(true);
  lws_set_log_level(mask, &WssLibraryLine);
}
