#pragma once
// The WebSocket wrapper library ("wsswrapperlib"): libwebsockets behind a few
// classes.
//
//   CWSSConn     one WebSocket connection: bounded write queue, reassembly of
//                fragmented messages, virtual event operations.
//   CWSSClient   a client connection; it can also own a client context.
//   CWSSServer<Conn, RxSize, TxSize>
//                a listening server whose connections are `Conn` objects.
//   CWSSContext  one library context: its worker thread, its connections and
//                a millisecond timer wheel on the platform clock.
//
// Threads: every event operation (onEstablished, onTextData, ...) and every
// timer callback of a context runs on that context's worker thread.
//
// Lifetime of connection objects:
// - Each connect() that returns true brings exactly one outcome: onEstablished
//   (later followed by exactly one onClose) or onConnectErr. connect() that
//   returns false brings no event. connect() may be called again on the same
//   object after its onClose / onConnectErr.
// - An object may be deleted inside its own onClose / onConnectErr, or later on
//   the worker (e.g. in a timer callback), or on any thread once it has no
//   connection or has detach()ed; nothing of the wrapper points at it
//   afterwards, and its destructor does not touch a context that is already
//   destroyed.
// - Destroying a context (destroyContext, StopServer) closes its connections:
//   their onClose / onConnectErr run on the destroying thread before the call
//   returns, and then no event reaches them any more.
// writeData, close, AddTimer, DelTimer and connect may be called from any
// thread; from a foreign thread they only queue the work and wake the worker.
//
// Timer callbacks run WITHOUT the wheel's lock held: a caller may keep its own
// lock around AddTimer/DelTimer and take the same lock inside a callback.
// Timers are named by handles that are never reused; a stale handle is
// harmless.
//
// libwebsockets headers stay out of this file: `lws` and `lws_context` are
// only named.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct lws;
struct lws_context;

// ---------------------------------------------------------------- limits

// Frames a connection queues at most; the next one is dropped and logged.
inline constexpr uint32_t kWssMaxQueuedFrames = 4096;
// Headroom in front of every queued payload, for the library's frame header.
inline constexpr size_t kWssFrameHeadroom = 16;
// closeAfterWrites looks at the write queue this often and closes anyway
// when it has not shrunk since the last look (a peer that does not read).
inline constexpr uint32_t kWssDrainCloseBoundMs = 1000;
// Largest message accepted; a peer that sends more is disconnected.
inline constexpr size_t kWssMaxMessageBytes = 1u << 20;

// writeData modes.
inline constexpr int WSS_MODE_TEXT = 0;
inline constexpr int WSS_MODE_BINARY = 1;

// TWSSContextInfo::dwOptions: the library's context options the adapter uses
// (same values as libwebsockets' LWS_SERVER_OPTION_*).
inline constexpr uint32_t WSS_OPT_DISABLE_IPV6 = 1u << 5;
inline constexpr uint32_t WSS_OPT_IPV6_V6ONLY_MODIFY = 1u << 16;
inline constexpr uint32_t WSS_OPT_IPV6_V6ONLY_VALUE = 1u << 17;
// An IPv4 endpoint: IPv6 off. An IPv6 endpoint: the socket is IPv6 only.
inline constexpr uint32_t WSS_OPTS_IPV4_ONLY = WSS_OPT_DISABLE_IPV6;
inline constexpr uint32_t WSS_OPTS_IPV6_ONLY = WSS_OPT_IPV6_V6ONLY_MODIFY | WSS_OPT_IPV6_V6ONLY_VALUE;

// CWSSClient::connect flags: bit 0 is TLS (added for wss/https URLs).
inline constexpr int WSS_CONNECT_TLS = 1 << 0;

// Connect error texts the wrapper itself reports to onConnectErr (others are
// the library's own texts).
inline constexpr const char* WSS_ERR_BIND = "bind client err";
inline constexpr const char* WSS_ERR_CONNECT_TIMEOUT = "timeout waiting connect";
inline constexpr const char* WSS_ERR_SSL_TIMEOUT = "Timed out waiting SSL";
inline constexpr size_t kWssConnectErrLen = 64;  // with the terminating zero

// ---------------------------------------------------------------- descriptions

// The description of a library context, read by CWSSServerBase::InitServer and
// CWSSClient::createContext.
struct TWSSContextInfo {
  int32_t nPort = 0;                 // server: listening port (0: the system picks one)
  char achCertPath[256] = {};        // certificate file (PEM)
  char achKeyPath[256] = {};         // private key file (PEM)
  char achCAPath[256] = {};          // CA file; empty: the system's trusted certificates
  char achKeyPassword[128] = {};     // private key password (server)
  int32_t bUseTls = 0;               // TLS on
  int32_t nTimeoutSecs = 0;          // the library's time-out (connect, handshake); 0: 20 s
  uint32_t dwOptions = 0;            // WSS_OPT_* (WSS_OPTS_IPV4_ONLY / WSS_OPTS_IPV6_ONLY)
  char achInterface[64] = {};        // server: address or interface name to listen on (only there); empty: all
  char achTaskName[32] = {};         // worker thread name; empty: the default name
  uint16_t wPingPongInterval = 0;    // seconds between pings on an idle connection; 0: none
  // TCP keep-alive of the context's connections: seconds idle before the
  // first probe, the probes, the seconds between them; nKaTime 0: none.
  int32_t nKaTime = 0;
  int32_t nKaProbes = 0;
  int32_t nKaInterval = 0;
};

// The local bind option of a client connection. Once the socket is made and
// before it connects, it is bound to this local address: on the preferred
// port when one is given and free, else on the first port of the range
// (start to end, ascending) that binds; with neither, on a port the system
// picks. When no port binds (or the address cannot be bound, or is not of
// the destination's family) the attempt ends with onConnectErr and
// WSS_ERR_BIND, its socket closed. A socket bound so closes abortively (a
// reset, no TIME_WAIT), so that its port is free again at once. Without an
// address the ports are taken on the wildcard address. The option of a
// connect is the client's last one.
struct TWSSLocalBindOption {
  char achLocalAddr[64] = {};  // numeric IPv4 or IPv6 text; empty: any
  uint16_t wPreferPort = 0;    // 0: none
  uint16_t wPortStart = 0;     // the range; 0 (or an end below the start): none
  uint16_t wPortEnd = 0;
};

// Counters and times of one connection.
struct TWSSConnStats {
  uint64_t qwRxMsgs = 0;
  uint64_t qwRxBytes = 0;
  uint64_t qwTxMsgs = 0;
  uint64_t qwTxBytes = 0;
  int64_t nEstablishedSec = 0;  // seconds since the epoch
  int64_t nLastActiveSec = 0;
};

// ---------------------------------------------------------------- timers

// A timer handle; 0 is none. Handles are never reused.
using WssTimerHandle = uint64_t;
// Returns true to fire again after the same interval, false to end the timer
// (the handle is then gone; DelTimer on it does nothing).
using WssTimerCallback = std::function<bool(WssTimerHandle)>;

class CWSSContext;
class CWSSConn;
struct WssContextCore;  // the context's internals (src/)
struct WssLink;         // one library connection (src/)

// ---------------------------------------------------------------- context

class CWSSContext {
 public:
  ~CWSSContext();
  CWSSContext(const CWSSContext&) = delete;
  CWSSContext& operator=(const CWSSContext&) = delete;

  // Adds a timer that fires `intervalMs` milliseconds from now on the worker
  // thread (0: at the worker's next round). Any thread.
  WssTimerHandle AddTimer(WssTimerCallback callback, uint32_t intervalMs);
  // Removes a timer: it does not fire again. A callback already running on
  // the worker finishes. False when the handle is not (or no longer) a timer.
  bool DelTimer(WssTimerHandle timer);
  // Timers waiting to fire.
  size_t TimerCount() const;

  // True on this context's worker thread.
  bool IsWorkerThread() const;
  // The library context (for the library's own calls on the worker thread).
  lws_context* GetLwsContext() const;

  WssContextCore* core() const { return core_.get(); }

 private:
  friend struct WssContextCore;
  friend class CWSSClient;
  friend class CWSSServerBase;
  CWSSContext();
  std::unique_ptr<WssContextCore> core_;
};

// ---------------------------------------------------------------- connection

class CWSSConn {
 public:
  CWSSConn();
  virtual ~CWSSConn();
  CWSSConn(const CWSSConn&) = delete;
  CWSSConn& operator=(const CWSSConn&) = delete;

  // Event operations, in this order; the base's do nothing unless noted.
  virtual void onEstablished() {}
  // A complete text message (not zero-terminated).
  virtual void onTextData(const char* data, uint32_t length) { (void)data, (void)length; }
  // A complete binary message.
  virtual void onBinaryData(const char* data, uint32_t length) { (void)data, (void)length; }
  virtual void onClose() {}
  // The library lets the object add handshake headers at *position (at most
  // `length` bytes); lws_add_http_header_by_name() writes them.
  virtual void onAddHeaders(lws* wsi, unsigned char** position, size_t length) { (void)wsi, (void)position, (void)length; }
  virtual void onPreHeaders() {}
  // A complete HTTP request (server); non-zero accepts it. The base refuses.
  virtual int onHttpRequest() { return 0; }
  // A complete HTTP request was dropped (server).
  virtual void onHttpDone() {}

  // Queues one message (mode WSS_MODE_TEXT or WSS_MODE_BINARY). Any thread.
  // Length 0 and a full queue are logged and dropped; without a connection
  // the message is dropped silently.
  void writeData(const char* data, size_t length, int mode = WSS_MODE_TEXT);
  // Closes the connection asynchronously; the close arrives as onClose (or
  // onConnectErr). Without a connection it logs "conn already closed ".
  void close();
  // Closes the connection once the frames queued so far (and any queued
  // meanwhile) are written, so that the peer gets them before the close;
  // when the queue has not shrunk within kWssDrainCloseBoundMs (on the
  // platform clock) it closes anyway. Any thread; otherwise as close().
  void closeAfterWrites();
  // Lets go of the connection (closing it): no event reaches this object
  // after the call. From a foreign thread it waits for an event operation
  // that is running on this context's worker, so call it without holding a
  // lock that event operations take. The destructor calls it; a subclass
  // whose handlers use its own members calls it first in its destructor
  // unless the object is only ever deleted on the worker thread.
  void detach();

  bool isConnected() const;
  CWSSContext* getContext() const;
  size_t queuedFrames() const;
  TWSSConnStats getStats() const;
  // Numeric address texts and ports of the connection's two ends ("" / 0
  // before establishment).
  std::string getLocalAddr() const;
  uint16_t getLocalPort() const;
  std::string getPeerAddr() const;
  uint16_t getPeerPort() const;

  // Server side HTTP request state (valid in onHttpRequest).
  const std::string& getHttpUri() const { return m_strUri; }
  const std::string& getHttpQuery() const { return m_strQuery; }
  const std::string& getHttpContentType() const { return m_strContentType; }
  const std::string& getHttpBody() const { return m_strBody; }
  bool isHttpPost() const { return m_bPost; }
  bool isHttpComplete() const { return m_bHttpComplete; }
  const std::map<std::string, std::string>& getHttpParams() const { return m_mapParams; }

 private:
  friend struct WssConnAccess;

  // The write queue: each frame is headroom, payload, then the mode byte.
  std::deque<std::string> m_queTx;
  // Reassembly of a fragmented message.
  std::string m_strRx;
  bool m_bRxBinary = false;

  // HTTP request (server).
  bool m_bHttpComplete = false;
  std::string m_strUri;
  std::string m_strQuery;
  std::string m_strContentType;
  std::string m_strBody;
  bool m_bPost = false;
  std::map<std::string, std::string> m_mapParams;

  // Guards the queue, the link and the context below, and the addresses.
  mutable std::mutex m_mtx;
  WssLink* m_pLink = nullptr;         // the library connection; null when none
  CWSSContext* m_pContext = nullptr;  // the owning context

  TWSSConnStats m_tStats;
  char m_achLocalAddr[64] = {};
  char m_achPeerAddr[64] = {};
  uint16_t m_wLocalPort = 0;
  uint16_t m_wPeerPort = 0;
};

// ---------------------------------------------------------------- client

class CWSSClient : public CWSSConn {
 public:
  using TextHandler = std::function<void(const char* data, uint32_t length)>;
  using CloseHandler = std::function<void()>;
  using ResultHandler = std::function<void(bool connected)>;

  explicit CWSSClient(TextHandler onText = nullptr, CloseHandler onClose = nullptr);
  ~CWSSClient() override;

  // Base behaviour: the result handler with true / false, the text and close
  // handlers, each only when set.
  void onEstablished() override;
  void onTextData(const char* data, uint32_t length) override;
  void onClose() override;
  // The connection could not be made (getConnectErr() says why).
  virtual void onConnectErr();

  // Creates the client context this object owns (or returns the one it has),
  // with its worker thread; null on failure.
  CWSSContext* createContext(const TWSSContextInfo* info, int rxSize, int txSize);
  // Stops the owned context's worker and destroys the context. On the worker
  // thread itself the teardown runs on a separate thread.
  void destroyContext();
  CWSSContext* getOwnedContext() const { return m_pOwnContext; }

  // Starts a connection to `url` (ws://, wss://; IPv6 hosts in brackets) on
  // `context`. `protocol` "" selects "zrt-protocol". For wss the certificate
  // is verified (chain, dates, host). From a foreign thread the connect runs
  // on the worker and this call waits for it. False when it could not start;
  // otherwise the outcome arrives as onEstablished or onConnectErr.
  bool connect(CWSSContext* context, const std::string& url, const std::string& protocol,
               ResultHandler onResult = nullptr, int flags = 0);
  // Appends a local bind option; the last one counts.
  void addBindOption(const TWSSLocalBindOption& option);

  // Why the last connection failed (at most 63 characters).
  std::string getConnectErr() const;

 private:
  friend struct WssConnAccess;

  TextHandler m_fnText;
  CloseHandler m_fnClose;
  ResultHandler m_fnResult;
  char m_achConnectErr[kWssConnectErrLen] = {};
  std::vector<TWSSLocalBindOption> m_vecBindOptions;
  CWSSContext* m_pOwnContext = nullptr;  // the client context this object owns
};

// ---------------------------------------------------------------- server

// The non-template part of CWSSServer: context, protocol list, worker.
class CWSSServerBase {
 public:
  virtual ~CWSSServerBase();
  CWSSServerBase(const CWSSServerBase&) = delete;
  CWSSServerBase& operator=(const CWSSServerBase&) = delete;

  // 0; -1 when the library context cannot be made (also when achInterface
  // names no address of the context's family: an IPv4 address turns IPv6
  // off for a context that has both, so that the server listens only
  // there); -2 when the worker cannot be started.
  int32_t InitServer(const TWSSContextInfo* info);
  void StopServer();
  CWSSContext* getContext() const { return m_pContext; }
  // The port the server listens on (the chosen one when nPort was 0).
  int getListenPort() const;

 protected:
  using ConnFactory = CWSSConn* (*)();
  CWSSServerBase(ConnFactory make, size_t rxSize, size_t txSize);

 private:
  ConnFactory m_fnMake;
  size_t m_nRxSize;
  size_t m_nTxSize;
  CWSSContext* m_pContext = nullptr;
};

template <class Conn, size_t RxSize, size_t TxSize>
class CWSSServer : public CWSSServerBase {
 public:
  CWSSServer() : CWSSServerBase(&Make, RxSize, TxSize) {}

 private:
  static CWSSConn* Make() { return new Conn(); }
};

// ---------------------------------------------------------------- library log

// Sets the library's log mask and the function its lines go to (null: the
// one set before stays). The library's lines never go to its own stderr
// output: those of a context made before any function is set are kept (a
// few) for the first one, which has them with the next line. Used by the
// adapter's start and wsslog command.
using WssLogEmit = void (*)(int level, const char* line);
void WssSetLogLevel(int mask, WssLogEmit emit);

// The wrapper's version text.
const char* WssVersion();
