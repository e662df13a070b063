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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <xmlrpcpp/XmlRpcServer.h>

namespace mtxmlrpc {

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

class CLoopbackRpcServer : public XmlRpc::XmlRpcServer {
 public:
  // accessPath: "" serves any path; otherwise only that exact path.
  // maxBody: the longest request body taken; a longer one closes the
  // connection. logModule: the log module of refusals.
  CLoopbackRpcServer(std::string accessPath, size_t maxBody, const char* logModule);
  ~CLoopbackRpcServer() override;
  CLoopbackRpcServer(const CLoopbackRpcServer&) = delete;
  CLoopbackRpcServer& operator=(const CLoopbackRpcServer&) = delete;

  const std::string& AccessPath() const { return path_; }
  size_t MaxBody() const { return maxBody_; }
  const char* LogModule() const { return logModule_; }

  // Registers a listening, non-blocking socket (owned from now on).
  void ServeSocket(int fd, int port);
  // Serves one request at a time until Stop(); runs on the server task.
  void Serve();
  // Any thread: makes Serve() return soon.
  void Stop();
  // After Serve() has returned: closes the listening socket and every
  // connection and clears the stop request for the next Serve().
  void CloseAll();

 protected:
  XmlRpc::XmlRpcServerConnection* createConnection(int socket) override;

 private:
  class WakeSource;

  std::string path_;
  size_t maxBody_;
  const char* logModule_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::unique_ptr<WakeSource> wake_;
  std::atomic<bool> stop_{false};
};

}  // namespace mtxmlrpc
