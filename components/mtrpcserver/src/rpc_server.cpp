// The media RPC server: start, restart and stop of "RpcServerTask", its port
// choice and access token, and the debug commands.

#include "rpc_server.h"

#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "mtblock/mtblock.h"
#include "mtlog/mtlog.h"
#include "mtrpcserver/mtrpcserver.h"
#include "mtutils/mtutils.h"
#include "mtxmlrpc/loopback_server.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/shell.h"

namespace {

constexpr const char* kModule = "MDL_RPCSERVER";
// The per-attempt line of the task goes to the data store's module, where
// the port attempts of both loopback servers are read together.
constexpr const char* kAttemptModule = "MDL_DSSERVER";
constexpr const char* kVersion = "MTRPCSERVER-1.1.20140317";
constexpr int kBindAttempts = 20;
// Longest request body taken; the media calls carry a few small records.
constexpr size_t kMaxBody = 65536;

struct RpcServerState {
  std::mutex life;  // Init / ReInit / Stop one at a time
  std::unique_ptr<mtxmlrpc::CLoopbackRpcServer> server;
  std::string token;  // under life; read by RpcServerAccessToken under tokenLock
  std::mutex tokenLock;
  std::thread task;
  ZurSemHandle semRpc = nullptr;
  std::atomic<uint16_t> port{kMtRpcServerFirstPort};  // tried first; then the port in use
  std::atomic<bool> listening{false};                 // set by the task before it gives semRpc
  const TRpcServerMethodSet* methods = nullptr;       // installed on every new server
  bool installed = false;                             // methods->install ran for this server
};

}  // namespace

std::unique_ptr<mtxmlrpc::CLoopbackRpcServer> MakeRpcServer(const std::string& token) {
  auto server = std::make_unique<mtxmlrpc::CLoopbackRpcServer>(mtxmlrpc::AccessPath(token), kMaxBody, kModule);
  server->enableIntrospection(true);
  return server;
}

namespace {

RpcServerState& State() {
  static auto* state = new RpcServerState();  // never destroyed: the task may outlive exit
  return *state;
}

void RpcServerTask(RpcServerState* st) {
  uint16_t port = st->port;
  int times = 0;
  const int fd = mtxmlrpc::OpenLoopbackListenerRetrying(&port, kBindAttempts, &times, [](const mtxmlrpc::TBindAttempt& a) {
    MT_LOG_INFO(kAttemptModule, "[RpcServerTask]111 bUsed=%d, bBind=%d, port =%d, times=%d", a.used, a.bound, a.port,
                a.times);
  });
  MT_LOG_INFO(kModule, "[RpcServerTask] port =%d, times=%d", port, times);
  if (fd >= 0) {
    st->server->ServeSocket(fd, port);
    st->port = port;
    st->listening = true;
  }
  if (st->semRpc) ZurSemGive(st->semRpc);
  else MT_LOG_ERROR(kModule, "[RpcServerTask]g_semRpc not created!\n");
  if (fd >= 0) st->server->Serve();
}

// Starts the task and waits until it listens or gave up. Under st->life.
bool StartTask(RpcServerState* st) {
  st->listening = false;
  try {
    st->task = std::thread([st] {
      pthread_setname_np(pthread_self(), "RpcServerTask");
      RpcServerTask(st);
    });
  } catch (const std::system_error&) {
    MT_LOG_ERROR(kModule, "[InitRpcServer]create RpcServerTask failed\n");
    return false;
  }
  ZurSemTake(st->semRpc);
  return st->listening;
}

// Ends the serving loop, waits for the task and closes every socket.
void StopTask(RpcServerState* st) {
  if (st->server) st->server->Stop();
  if (st->task.joinable()) st->task.join();
  if (st->server) st->server->CloseAll();
  st->listening = false;
}

// Under st->life, with the task stopped.
void Release(RpcServerState* st) {
  if (st->installed && st->methods != nullptr && st->methods->release != nullptr) st->methods->release();
  st->installed = false;
  st->server.reset();
  {
    std::lock_guard<std::mutex> lock(st->tokenLock);
    st->token.clear();
  }
  st->port = kMtRpcServerFirstPort;
  if (st->semRpc) {
    ZurSemDelete(st->semRpc);
    st->semRpc = nullptr;
  }
}

void RegCommandsOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    ZurRegCommand("mtrpcserverhelp", ZUR_CMD_FN(mtrpcserverhelp), "mtrpcserverhelp()");
    ZurRegCommand("mtrpcserverver", ZUR_CMD_FN(mtrpcserverver), "mtrpcserverver()");
  });
}

}  // namespace

int InitRpcServer(uint16_t* port) {
  mtLogRegModule(kModule, "RpcServer", 0);
  RegCommandsOnce();

  RpcServerState& st = State();
  std::lock_guard<std::mutex> life(st.life);
  if (st.server) {
    MT_LOG_ERROR(kModule, "[InitRpcServer] already running\n");
    if (port) *port = st.listening ? st.port.load() : uint16_t{0};
    return 0;
  }
  if (!ZurSemCCreate(&st.semRpc, 0, 1)) {
    st.semRpc = nullptr;
    MT_LOG_ERROR(kModule, "[InitRpcServer]create sem failed\n");
    return 0;
  }
  const std::string token = mtxmlrpc::MakeAccessToken();
  if (token.empty()) {
    MT_LOG_ERROR(kModule, "[InitRpcServer] no random source for the access token\n");
    Release(&st);
    if (port) *port = 0;
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(st.tokenLock);
    st.token = token;
  }
  st.server = MakeRpcServer(token);
  if (st.methods != nullptr && st.methods->install != nullptr) {
    st.methods->install(st.server.get());
    st.installed = true;
  }
  st.port = kMtRpcServerFirstPort;
  if (!StartTask(&st)) {
    // Nothing listens: undo, so a caller never takes this for a running server.
    MT_LOG_ERROR(kModule, "[InitRpcServer] the server could not listen\n");
    StopTask(&st);
    Release(&st);
    if (port) *port = 0;
    return 0;
  }
  if (port) *port = st.port;
  return 1;
}

int ReInitRpcServer(uint16_t* port) {
  RpcServerState& st = State();
  std::lock_guard<std::mutex> life(st.life);
  if (!st.server) {
    MT_LOG_ERROR(kModule, "[ReInitRpcServer] the server is not started\n");
    if (port) *port = 0;
    return 0;
  }
  StopTask(&st);
  const bool ok = StartTask(&st);
  if (!ok) MT_LOG_ERROR(kModule, "[ReInitRpcServer] the server could not listen\n");
  if (port) *port = ok ? st.port.load() : uint16_t{0};
  return ok ? 1 : 0;
}

void StopRpcServer() {
  RpcServerState& st = State();
  std::lock_guard<std::mutex> life(st.life);
  // Wait for the task before the server and the semaphore it uses go.
  StopTask(&st);
  Release(&st);
}

void RpcServerSetMethodSet(const TRpcServerMethodSet* set) {
  RpcServerState& st = State();
  std::lock_guard<std::mutex> life(st.life);
  st.methods = set;
}

uint16_t RpcServerPort() {
  RpcServerState& st = State();
  return st.listening ? st.port.load() : uint16_t{0};
}

std::string RpcServerAccessToken() {
  RpcServerState& st = State();
  std::lock_guard<std::mutex> lock(st.tokenLock);
  return st.token;
}

// ---- debug commands ------------------------------------------------------------

int mtrpcserverver() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kVersion, __DATE__, __TIME__);
  return 0;
}

int mtrpcserverhelp() {
  ZurPrintf(1, 0, "mtrpcserverver():print version of mtrpcserver\n");
  return 0;
}
