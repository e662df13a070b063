#pragma once
// An XmlRpc++ server that serves a socket we bound to 127.0.0.1 ourselves and
// frames each request itself.
//
// The library's own bindAndListen binds every interface; ServeSocket takes a
// socket from OpenLoopbackListener and registers it the way bindAndListen
// does (descriptor, port, readable in the dispatcher).
// Each connection reads the request head and the body (by Content-length)
// before the library parses it: the library's own header step loses part of
// some bodies (a base64 value whose text ends exactly at a line break, i.e. a
// multiple of 54 bytes), and the connection then waits for bytes that never
// come. With an access path set, a request to any other path is answered
// 403 and closed before any method runs.
//
// "system.multicall" is refused with a fault: the library's own multicall
// runs a nested multicall on the outer parameters again, without end.
// Connections are bounded: beyond the server's limit the least recently
// active connection is closed, and a connection without any traffic for the
// idle time (platform time, see zur/clock.h) is closed as well. Refused
// requests are logged once per peer and second (kRefusalLogPeriodMs).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <xmlrpcpp/XmlRpcServer.h>

namespace mtxmlrpc {

// A random access token (64 hex digits, from the kernel's random source);
// "" when no random bytes could be read.
std::string MakeAccessToken();
// The request path a server guarded by that token answers: "/RPC2/<token>".
inline std::string AccessPath(const std::string& token) { return "/RPC2/" + token; }

// A non-blocking listening socket (SO_REUSEADDR, backlog 5) on
// 127.0.0.1:port (0: any free port); -1 when it cannot be bound.
// *bound gets the port in use.
int OpenLoopbackListener(uint16_t port, uint16_t* bound);

// One try of OpenLoopbackListenerRetrying, for the caller's log line.
struct TBindAttempt {
  int used;        // 1: the port was found in use
  int bound;       // 1: the listener is open
  uint16_t port;   // the port tried (the bound one when it was 0)
  int times;       // tries before this one
};
// The servers' port choice: tries *port (0: any free port) and, while a port
// is in use or cannot be bound, waits 100 ms (platform time) and tries
// 10000 + a random number below 50000, at most `attempts` tries in all.
// onAttempt sees every try. The descriptor, or -1; *port gets the port of the
// last try and *times the number of tries made before it.
int OpenLoopbackListenerRetrying(uint16_t* port, int attempts, int* times,
                                 const std::function<void(const TBindAttempt&)>& onAttempt);

// The idle limit of the loopback servers (the media RPC server and the data
// store alike): a connection without traffic for this long is closed, a
// half-sent request as much as an idle keep-alive.
inline constexpr uint64_t kLoopbackIdleTimeoutMs = 60000;

// How many connections a server keeps and for how long an idle one stays.
struct TConnectionLimits {
  size_t maxConnections = 32;    // more: the least recently active one goes
  uint64_t idleTimeoutMs = kLoopbackIdleTimeoutMs;  // platform ms without traffic; 0: no limit
};

// Refusals of one peer (its address) are logged at most once per second of
// platform time; the line names how many of its refusals since the last line
// were not shown. At most this many peers are followed at once; the others
// share one count.
inline constexpr uint64_t kRefusalLogPeriodMs = 1000;
inline constexpr size_t kRefusalLogPeersMax = 64;

// What a connection makes of the bytes it has read so far of a request
// (request line, headers, body, as they came), before the library sees
// any of them:
// - kMore: wait for more bytes;
// - kClose: close without an answer (the head is longer than 16 KB or ended
//   by the client, the Content-length is missing, not a number or above
//   maxBody, or the body was cut short by the client's end);
// - kForbidden: answer 403 and close (accessPath set and the request's
//   path is another);
// - kRequest: the body is the bodyLen bytes after the headLen bytes of the
//   head (its blank line included); keepAlive unless "Connection: close".
// eof: the client has ended its side.
struct TRequestFrame {
  enum Kind { kMore, kClose, kForbidden, kRequest };
  Kind kind = kMore;
  size_t headLen = 0;
  size_t bodyLen = 0;
  bool keepAlive = false;
};
TRequestFrame FrameRequest(const std::string& received, bool eof, const std::string& accessPath, size_t maxBody);

class CLoopbackConnection;

class CLoopbackRpcServer : public XmlRpc::XmlRpcServer {
 public:
  // accessPath: "" serves any path; otherwise only that exact path.
  // maxBody: the longest request body taken; a longer one closes the
  // connection. logModule: the log module of refusals.
  CLoopbackRpcServer(std::string accessPath, size_t maxBody, const char* logModule,
                     TConnectionLimits limits = TConnectionLimits{});
  ~CLoopbackRpcServer() override;
  CLoopbackRpcServer(const CLoopbackRpcServer&) = delete;
  CLoopbackRpcServer& operator=(const CLoopbackRpcServer&) = delete;

  const std::string& AccessPath() const { return path_; }
  size_t MaxBody() const { return maxBody_; }
  const char* LogModule() const { return logModule_; }
  const TConnectionLimits& Limits() const { return limits_; }

  // Registers a listening, non-blocking socket (owned from now on).
  void ServeSocket(int fd, int port);
  // Serves one request at a time until Stop(); runs on the server task.
  // Between rounds it closes idle connections and those over the limit.
  void Serve();
  // Any thread: makes Serve() return soon.
  void Stop();
  // After Serve() has returned: closes the listening socket and every
  // connection and clears the stop request for the next Serve().
  void CloseAll();

  // The response a connection writes for one framed request body (see
  // FrameRequest): the library's parse of the method call, the refusal of
  // system.multicall, the method's run and its answer or fault. On the
  // thread that runs the methods (the server task while Serve() runs).
  std::string Respond(const std::string& body);

 protected:
  unsigned acceptConnection() override;
  XmlRpc::XmlRpcServerConnection* createConnection(int socket) override;

 private:
  class WakeSource;
  friend class CLoopbackConnection;

  // Server task only: the connection's bookkeeping.
  void Forget(CLoopbackConnection* conn);
  uint64_t NextActivity() { return ++activitySeq_; }
  // Closes idle connections and, while over the limit, the least recently
  // active ones. Outside the dispatcher's work(), which keeps raw pointers.
  void Prune(uint64_t nowMs);
  // The dispatcher's wait before the next idle deadline (seconds, -1: none).
  double WaitSeconds(uint64_t nowMs) const;
  void Wake();
  // A refusal of `peer` for `what` (a log text): logged at WARN when the
  // peer's last line is a period old or more, else only counted.
  void LogRefusal(const std::string& peer, const char* what);
  // Lines for the peers whose period ended with refusals not shown; their
  // entries go.
  void FlushRefusals(uint64_t nowMs);

  struct TRefusals {
    uint64_t shownMs = 0;      // platform time of the peer's last line
    uint32_t notShown = 0;     // refusals since that line
    const char* what = "";     // what the last of them refused
  };

  std::string path_;
  size_t maxBody_;
  const char* logModule_;
  TConnectionLimits limits_;
  std::vector<CLoopbackConnection*> conns_;  // in accept order
  uint64_t activitySeq_ = 0;
  bool limitLogged_ = false;
  std::map<std::string, TRefusals> refusals_;  // by peer address
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::unique_ptr<WakeSource> wake_;
  std::atomic<bool> stop_{false};
};

}  // namespace mtxmlrpc
