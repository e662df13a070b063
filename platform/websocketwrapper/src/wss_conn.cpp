// Connections and clients: the write queue, reassembly, connect.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>

#include "wss_core.h"

namespace {

constexpr size_t kWssConnMaxUrl = 1023;
constexpr size_t kWssConnMaxPath = 255;

// The numeric address and port of a socket end; false when unknown.
bool WssConnEndpoint(const sockaddr_storage& sa, socklen_t size, char* text, size_t textSize, uint16_t* port) {
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&sa), size, text, static_cast<socklen_t>(textSize), nullptr, 0,
                    NI_NUMERICHOST) != 0) {
    return false;
  }
  if (sa.ss_family == AF_INET) {
    *port = ntohs(reinterpret_cast<const sockaddr_in*>(&sa)->sin_port);
  } else if (sa.ss_family == AF_INET6) {
    *port = ntohs(reinterpret_cast<const sockaddr_in6*>(&sa)->sin6_port);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- library side

void WssConnAccess::ResetOnEnd(CWSSConn* c, WssLink* link) {
  std::lock_guard<std::mutex> lock(c->m_mtx);
  c->m_queTx.clear();
  c->m_strRx.clear();
  if (c->m_pLink == link) c->m_pLink = nullptr;
}

void WssConnAccess::SetUpEstablished(CWSSConn* c, lws* wsi) {
  char local[64] = {};
  char peer[64] = {};
  uint16_t localPort = 0;
  uint16_t peerPort = 0;
  const int fd = lws_get_socket_fd(wsi);
  sockaddr_storage sa{};
  socklen_t size = sizeof sa;
  if (fd < 0 || ::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &size) != 0) {
    WssLog(LLL_ERR, "getpeername error \n");
  } else if (!WssConnEndpoint(sa, size, peer, sizeof peer, &peerPort)) {
    WssLog(LLL_ERR, "getnameinfo error \n");
  }
  size = sizeof sa;
  if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &size) != 0) {
    WssLog(LLL_ERR, "getsockname error\n");
  } else if (!WssConnEndpoint(sa, size, local, sizeof local, &localPort)) {
    WssLog(LLL_ERR, "getnameinfo error \n");
  }
  std::lock_guard<std::mutex> lock(c->m_mtx);
  std::memcpy(c->m_achLocalAddr, local, sizeof local);
  std::memcpy(c->m_achPeerAddr, peer, sizeof peer);
  c->m_wLocalPort = localPort;
  c->m_wPeerPort = peerPort;
  c->m_tStats = TWSSConnStats{};
  c->m_tStats.nEstablishedSec = ZurClockWallNowSec();
  c->m_tStats.nLastActiveSec = c->m_tStats.nEstablishedSec;
  if (!c->m_queTx.empty()) lws_callback_on_writable(wsi);
}

int WssConnAccess::OnReceive(CWSSConn* c, lws* wsi, const char* data, size_t length) {
  const bool final = lws_is_final_fragment(wsi) != 0;
  if (c->m_strRx.empty()) c->m_bRxBinary = lws_frame_is_binary(wsi) != 0;
  if (c->m_strRx.size() + length > kWssMaxMessageBytes) {
    WssLog(LLL_ERR, "CWSSConn::onReceive message over %zu bytes, closing\n", kWssMaxMessageBytes);
    std::string().swap(c->m_strRx);
    return -1;
  }
  if (c->m_strRx.empty() && final) {
    // One piece: delivered from the library's buffer, not copied.
    DeliverMessage(c, data, length, c->m_bRxBinary);
    return 0;
  }
  c->m_strRx.append(data != nullptr ? data : "", length);
  if (!final) return 0;
  std::string message;
  message.swap(c->m_strRx);
  DeliverMessage(c, message.data(), message.size(), c->m_bRxBinary);
  return 0;
}

void WssConnAccess::DeliverMessage(CWSSConn* c, const char* data, size_t length, bool binary) {
  {
    std::lock_guard<std::mutex> lock(c->m_mtx);
    ++c->m_tStats.qwRxMsgs;
    c->m_tStats.qwRxBytes += length;
    c->m_tStats.nLastActiveSec = ZurClockWallNowSec();
  }
  if (binary) {
    c->onBinaryData(data, static_cast<uint32_t>(length));
  } else {
    c->onTextData(data, static_cast<uint32_t>(length));
  }
}

int WssConnAccess::OnWrite(CWSSConn* c, lws* wsi) {
  std::lock_guard<std::mutex> lock(c->m_mtx);
  while (!c->m_queTx.empty()) {
    std::string& frame = c->m_queTx.front();
    const size_t payload = frame.size() - kWssFrameHeadroom - 1;
    const bool binary = frame.back() == static_cast<char>(WSS_MODE_BINARY);
    const int written = lws_write(wsi, reinterpret_cast<unsigned char*>(&frame[kWssFrameHeadroom]), payload,
                                  binary ? LWS_WRITE_BINARY : LWS_WRITE_TEXT);
    if (written < 0 || static_cast<size_t>(written) < payload) {
      // The library keeps what the socket did not take; less than the whole
      // frame means the connection failed, and a retry would corrupt it.
      WssLog(LLL_ERR, "CWSSConn::onWrite lws_write failed\n");
      return -1;
    }
    c->m_queTx.pop_front();
    if (lws_send_pipe_choked(wsi)) break;
  }
  if (!c->m_queTx.empty()) lws_callback_on_writable(wsi);
  return 0;
}

int WssConnAccess::ProcessHttp(CWSSConn* c, lws* wsi, const char* uri) {
  c->m_strUri = uri != nullptr ? uri : "";
  if (lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) > 0) {
    c->m_bPost = false;
  } else if (lws_hdr_total_length(wsi, WSI_TOKEN_POST_URI) > 0) {
    c->m_bPost = true;
  } else {
    WssLog(LLL_ERR, "unsupport method \n");
    return 1;
  }
  char buf[1024];
  if (lws_hdr_copy(wsi, buf, sizeof buf, WSI_TOKEN_HTTP_CONTENT_TYPE) > 0) c->m_strContentType = buf;
  c->m_strQuery.clear();
  c->m_mapParams.clear();
  for (int n = 0; lws_hdr_copy_fragment(wsi, buf, sizeof buf, WSI_TOKEN_HTTP_URI_ARGS, n) > 0; ++n) {
    const std::string part = buf;
    if (!c->m_strQuery.empty()) c->m_strQuery += '&';
    c->m_strQuery += part;
    const size_t eq = part.find('=');
    if (eq == std::string::npos || eq == 0 || part.find('=', eq + 1) != std::string::npos) continue;
    c->m_mapParams[part.substr(0, eq)] = part.substr(eq + 1);  // the library has URL-decoded it
  }
  WssLog(LLL_NOTICE, "processHttp %s %d \n", c->m_strUri.c_str(), c->m_bPost ? 1 : 0);
  if (c->m_bPost) return 0;  // waits for its body
  c->m_bHttpComplete = true;
  return c->onHttpRequest() != 0 ? 0 : 1;
}

void WssConnAccess::SetConnectErr(CWSSClient* c, const char* text) {
  std::lock_guard<std::mutex> lock(c->m_mtx);
  std::snprintf(c->m_achConnectErr, sizeof c->m_achConnectErr, "%s", text != nullptr ? text : "");
}

bool WssConnAccess::ConnectOnWorker(CWSSClient* c, CWSSContext* context, const std::string& url,
                                    const std::string& protocol, CWSSClient::ResultHandler onResult, int flags) {
  WssContextCore* core = context->core();
  if (core->ctx == nullptr || core->destroying.load()) return false;
  char buf[kWssConnMaxUrl + 1];
  std::snprintf(buf, sizeof buf, "%s", url.c_str());
  const char* scheme = nullptr;
  const char* address = nullptr;
  const char* rest = nullptr;
  int port = 0;
  if (lws_parse_uri(buf, &scheme, &address, &port, &rest) != 0 || address == nullptr || address[0] == '\0') {
    WssLog(LLL_ERR, "CWSSClient::connect bad url %s\n", url.c_str());
    return false;
  }
  // The parser drops the path's leading "/" (and gives "/" for no path).
  std::string path = rest != nullptr ? rest : "";
  if (path.empty() || path[0] != '/') path = "/" + path.substr(0, kWssConnMaxPath);
  const bool tls = std::strcmp(scheme, "wss") == 0 || std::strcmp(scheme, "https") == 0;
  // Certificates are always checked: the library's switches that relax the
  // check are never passed on.
  const int relax = LCCSCF_ALLOW_SELFSIGNED | LCCSCF_SKIP_SERVER_CERT_HOSTNAME_CHECK | LCCSCF_ALLOW_EXPIRED |
                    LCCSCF_ALLOW_INSECURE;
  const int sslFlags = tls ? ((flags | LCCSCF_USE_SSL) & ~relax) : 0;

  WssLink* link = core->NewLink(c, true);
  uint64_t oldId = 0;
  {
    std::lock_guard<std::mutex> lock(c->m_mtx);
    if (c->m_pLink != nullptr) oldId = c->m_pLink->id;
    c->m_pLink = link;
    c->m_pContext = context;
    c->m_queTx.clear();
    c->m_strRx.clear();
    c->m_achConnectErr[0] = '\0';
  }
  if (oldId != 0) core->ForgetConn(oldId);  // a connection still open is closed
  c->m_fnResult = std::move(onResult);

  // The bind option (the last one counts). The library binds to the address
  // given as iface; the port is chosen by the plan (wss_bind.cpp).
  std::string iface;
  bool bindable = true;
  if (!c->m_vecBindOptions.empty()) {
    const TWSSLocalBindOption& option = c->m_vecBindOptions.back();
    WssBindPlan& plan = link->bind;
    plan.preferPort = option.wPreferPort;
    plan.firstPort = option.wPortStart;
    plan.lastPort = option.wPortEnd;
    const bool ports = plan.preferPort != 0 || (plan.firstPort != 0 && plan.lastPort >= plan.firstPort);
    const std::string local = option.achLocalAddr;
    const int hostFamily = WssNumericFamily(address);
    if (!local.empty()) {
      const int localFamily = WssNumericFamily(local.c_str());
      // The library reads an IPv6 text on an IPv4 socket into an IPv4
      // address (and past it), and an address of the other family than
      // the destination's cannot reach it: neither is tried.
      bindable = localFamily != 0 && (localFamily == AF_INET || core->ipv6_enabled) &&
                 (hostFamily == 0 || hostFamily == localFamily) && WssBindProbe(local, 0, 0, -1, false) == 0;
      iface = local;
      plan.active = true;
    } else if (ports) {
      // Ports without an address: the wildcard address of the socket.
      const bool v6 = hostFamily == AF_INET6 || (hostFamily == 0 && core->ipv6_enabled);
      iface = v6 && core->ipv6_enabled ? "::" : "0.0.0.0";
      plan.active = true;
      plan.anyAddress = true;
    }
  }
  if (!bindable) {
    std::snprintf(link->errText, sizeof link->errText, "%s", WSS_ERR_BIND);
    WssLog(LLL_ERR, "connect error:%s\n", WSS_ERR_BIND);
    link->wsiGone = true;
    core->EndLinkLater(link);
    return true;
  }

  lws_client_connect_info ci;
  std::memset(&ci, 0, sizeof ci);
  ci.context = core->ctx;
  ci.address = address;
  ci.port = port;
  ci.path = path.c_str();
  ci.host = address;
  ci.origin = address;
  ci.protocol = protocol.empty() ? nullptr : protocol.c_str();
  ci.local_protocol_name = kWssZrtProtocol;
  ci.userdata = link;
  ci.pwsi = &link->anyWsi;
  ci.ssl_connection = sslFlags;
  ci.iface = iface.empty() ? nullptr : iface.c_str();
  ci.alpn = "http/1.1";
  if (core->retry.secs_since_valid_ping != 0) ci.retry_and_idle_policy = &core->retry;
  link->inConnectCall = true;
  core->connecting = link;
  lws* wsi = lws_client_connect_via_info(&ci);
  core->connecting = nullptr;
  link->inConnectCall = false;
  if (wsi == nullptr && link->bind.failed) {
    // No port of the option could be bound (the library closed the
    // socket): the attempt ends as a connection that could not be made.
    std::snprintf(link->errText, sizeof link->errText, "%s", WSS_ERR_BIND);
    WssLog(LLL_ERR, "connect error:%s\n", WSS_ERR_BIND);
    link->wsiGone = true;
    core->EndLinkLater(link);
    return true;
  }
  if (wsi == nullptr) {
    // Reported by the result alone: this attempt sends no event (an end the
    // library reported inside the call was held back and is dropped here).
    WssLog(LLL_ERR, "CWSSClient::connect lws_client_connect_via_info failed\n");
    {
      std::lock_guard<std::mutex> lock(core->mu);
      link->conn = nullptr;
    }
    {
      std::lock_guard<std::mutex> lock(c->m_mtx);
      if (c->m_pLink == link) c->m_pLink = nullptr;
      std::snprintf(c->m_achConnectErr, sizeof c->m_achConnectErr, "%s",
                    link->errText[0] != '\0' ? link->errText : kWssErrStartFailed);
    }
    link->ended = true;
    link->wsiGone = true;
    core->FreeLink(link);
    return false;
  }
  link->anyWsi = wsi;
  if (!link->endQueued) core->StartConnectTimer(link);
  return true;
}

// ---------------------------------------------------------------- CWSSConn

CWSSConn::CWSSConn() = default;

CWSSConn::~CWSSConn() { detach(); }

void CWSSConn::detach() {
  WssContextCore* core = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_pLink != nullptr) core = m_pLink->core;
  }
  if (core == nullptr) core = WssEndingCoreOf(this);  // its onClose / onConnectErr may be running
  if (core == nullptr) return;
  // Off the worker, wait for an event operation in progress; on it (or in
  // the teardown's thread, which holds it) the lock is taken again.
  std::lock_guard<std::recursive_mutex> deliver(core->deliver_mu);
  uint64_t linkId = 0;
  {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_pLink == nullptr) return;  // ended meanwhile
    linkId = m_pLink->id;
    m_pLink = nullptr;
  }
  core->ForgetConn(linkId);
}

void CWSSConn::writeData(const char* data, size_t length, int mode) {
  if (length == 0 || data == nullptr) {
    WssLog(LLL_ERR, "can't writedata nlen = 0 \n");
    return;
  }
  std::string frame(kWssFrameHeadroom + length + 1, '\0');
  std::memcpy(&frame[kWssFrameHeadroom], data, length);
  frame.back() = static_cast<char>(mode == WSS_MODE_BINARY ? WSS_MODE_BINARY : WSS_MODE_TEXT);
  std::lock_guard<std::mutex> lock(m_mtx);
  if (m_pLink == nullptr || m_pLink->wsi == nullptr) return;
  if (m_queTx.size() >= kWssMaxQueuedFrames) {
    WssLog(LLL_ERR, "CWSSConn::writeData queue_len > %d \n", static_cast<int>(kWssMaxQueuedFrames));
    return;
  }
  if (m_queTx.empty()) {
    WssContextCore* core = m_pLink->core;
    if (core->OnWorker() && !m_pLink->ended) {
      lws_callback_on_writable(m_pLink->wsi);  // the worker may ask the library itself
    } else {
      core->QueueWrite(m_pLink->id);
    }
  }
  m_queTx.push_back(std::move(frame));
  ++m_tStats.qwTxMsgs;
  m_tStats.qwTxBytes += length;
  m_tStats.nLastActiveSec = ZurClockWallNowSec();
}

namespace {

// Hands a close of the connection to its worker (afterWrites: once its queue
// is written); without a connection it only logs.
void WssConnQueueClose(std::mutex& mtx, WssLink* const& link, bool afterWrites) {
  uint64_t linkId = 0;
  WssContextCore* core = nullptr;
  {
    std::lock_guard<std::mutex> lock(mtx);
    if (link != nullptr) {
      linkId = link->id;
      core = link->core;
    }
  }
  if (core == nullptr) {
    WssLog(LLL_NOTICE, "conn already closed \n");
    return;
  }
  core->QueueClose(linkId, afterWrites);
}

}  // namespace

void CWSSConn::close() { WssConnQueueClose(m_mtx, m_pLink, false); }

void CWSSConn::closeAfterWrites() { WssConnQueueClose(m_mtx, m_pLink, true); }

bool CWSSConn::isConnected() const {
  std::lock_guard<std::mutex> lock(m_mtx);
  return m_pLink != nullptr && m_pLink->wsi != nullptr;
}

CWSSContext* CWSSConn::getContext() const {
  std::lock_guard<std::mutex> lock(m_mtx);
  return m_pContext;
}

size_t CWSSConn::queuedFrames() const {
  std::lock_guard<std::mutex> lock(m_mtx);
  return m_queTx.size();
}

TWSSConnStats CWSSConn::getStats() const {
  std::lock_guard<std::mutex> lock(m_mtx);
  return m_tStats;
}

std::string CWSSConn::getLocalAddr() const {
  std::lock_guard<std::mutex> lock(m_mtx);
  return m_achLocalAddr;
}

uint16_t CWSSConn::getLocalPort() const {
  std::lock_guard<std::mutex> lock(m_mtx);
  return m_wLocalPort;
}

std::string CWSSConn::getPeerAddr() const {
  std::lock_guard<std::mutex> lock(m_mtx);
  return m_achPeerAddr;
}

uint16_t CWSSConn::getPeerPort() const {
  std::lock_guard<std::mutex> lock(m_mtx);
  return m_wPeerPort;
}

// ---------------------------------------------------------------- CWSSClient

CWSSClient::CWSSClient(TextHandler onText, CloseHandler onClose)
    : m_fnText(std::move(onText)), m_fnClose(std::move(onClose)) {}

CWSSClient::~CWSSClient() {
  // No event reaches this object from here on, not even from the teardown
  // of the context it owns.
  detach();
  destroyContext();
}

void CWSSClient::onEstablished() {
  if (m_fnResult) m_fnResult(true);
}

void CWSSClient::onTextData(const char* data, uint32_t length) {
  if (m_fnText) m_fnText(data, length);
}

void CWSSClient::onClose() {
  if (m_fnClose) m_fnClose();
}

void CWSSClient::onConnectErr() {
  if (m_fnResult) m_fnResult(false);
}

CWSSContext* CWSSClient::createContext(const TWSSContextInfo* info, int rxSize, int txSize) {
  if (m_pOwnContext != nullptr) return m_pOwnContext;
  if (info == nullptr) return nullptr;
  int stage = 0;
  CWSSContext* context =
      WssContextCore::Create(*info, WssContextCore::Role::kClient, static_cast<size_t>(rxSize > 0 ? rxSize : 4096),
                             static_cast<size_t>(txSize > 0 ? txSize : 4096), nullptr, &stage);
  if (context == nullptr) {
    WssLog(LLL_USER, stage == 2 ? "CWSSClient::createContext ZurTaskCreate failed\n"
                                : "CWSSClient::createContext lws_c reate_context failed\n");
    return nullptr;
  }
  m_pOwnContext = context;
  return context;
}

void CWSSClient::destroyContext() {
  CWSSContext* context = m_pOwnContext;
  m_pOwnContext = nullptr;
  WssContextCore::DestroyFromAnyThread(context);
}

bool CWSSClient::connect(CWSSContext* context, const std::string& url, const std::string& protocol,
                         ResultHandler onResult, int flags) {
  if (context == nullptr) return false;
  WssContextCore* core = context->core();
  if (core->destroying.load()) return false;
  if (core->OnWorker()) return WssConnAccess::ConnectOnWorker(this, context, url, protocol, std::move(onResult), flags);

  // From another thread: run on the worker and wait for it.
  struct Outcome {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    bool result = false;
  };
  // Tells the waiter when the timer goes without running (context torn down).
  struct Notifier {
    std::shared_ptr<Outcome> outcome;
    ~Notifier() {
      if (!outcome) return;
      {
        std::lock_guard<std::mutex> lock(outcome->mu);
        outcome->done = true;
      }
      outcome->cv.notify_all();
    }
  };
  auto outcome = std::make_shared<Outcome>();
  auto notifier = std::make_shared<Notifier>();
  notifier->outcome = outcome;
  const WssTimerHandle timer = context->AddTimer(
      [this, context, url, protocol, onResult = std::move(onResult), flags, outcome,
       notifier](WssTimerHandle) mutable {
        const bool result = WssConnAccess::ConnectOnWorker(this, context, url, protocol, std::move(onResult), flags);
        std::lock_guard<std::mutex> lock(outcome->mu);
        outcome->result = result;
        return false;
      },
      0);
  notifier.reset();
  if (timer == 0) return false;
  std::unique_lock<std::mutex> lock(outcome->mu);
  outcome->cv.wait(lock, [&] { return outcome->done; });
  return outcome->result;
}

void CWSSClient::addBindOption(const TWSSLocalBindOption& option) {
  m_vecBindOptions.push_back(option);
  m_vecBindOptions.back().achLocalAddr[sizeof option.achLocalAddr - 1] = '\0';
}

std::string CWSSClient::getConnectErr() const {
  std::lock_guard<std::mutex> lock(WssConnAccess::Mutex(const_cast<CWSSClient*>(this)));
  return m_achConnectErr;
}
