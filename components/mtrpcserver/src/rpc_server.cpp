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
// How long a stop or restart waits for the task to leave its loop (platform
// time). A method that does not come back keeps the task; the stop then
// leaves the task and its server alone rather than free them under it.
constexpr uint32_t kTaskEndWaitMs = 5000;

// Tasks a stop gave up on whose server is not freed yet.
std::atomic<size_t> g_abandonedLives{0};

// One server from InitRpcServer to StopRpcServer, with the semaphores of
// its task: shared by the state and the task that serves it, so that a task
// a stop gave up on keeps them and frees them itself once it ends, while the
// state goes on with new ones.
struct TServerLife {
  std::unique_ptr<mtxmlrpc::CLoopbackRpcServer> server;
  ZurSemHandle semRpc = nullptr;
  ZurSemHandle semEnded = nullptr;  // given by the task as its last step
  bool abandoned = false;           // set by the stop that gave up on the task

  TServerLife() = default;
  TServerLife(const TServerLife&) = delete;
  TServerLife& operator=(const TServerLife&) = delete;
  ~TServerLife() {
    if (server) server->CloseAll();
    for (ZurSemHandle sem : {semRpc, semEnded}) {
      if (sem) ZurSemDelete(sem);
    }
    if (abandoned) --g_abandonedLives;
  }
};

struct RpcServerState {
  std::mutex lifeLock;  // Init / ReInit / Stop one at a time
  std::shared_ptr<TServerLife> life;  // null when not started
  std::string token;  // under life; read by RpcServerAccessToken under tokenLock
  std::mutex tokenLock;
  std::thread task;
  std::atomic<uint32_t> endWaitMs{kTaskEndWaitMs};
  std::atomic<uint16_t> firstPort{kMtRpcServerFirstPort};  // what a start tries first
  std::atomic<uint16_t> port{kMtRpcServerFirstPort};       // tried first; then the port in use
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

void RpcServerTask(RpcServerState* st, const TServerLife& run) {
  const uint16_t asked = st->port;
  uint16_t port = asked;
  int times = 0;
  const int fd = mtxmlrpc::OpenLoopbackListenerRetrying(&port, kBindAttempts, &times, [](const mtxmlrpc::TBindAttempt& a) {
    MT_LOG_INFO(kAttemptModule, "[RpcServerTask]111 bUsed=%d, bBind=%d, port =%d, times=%d", a.used, a.bound, a.port,
                a.times);
  });
  MT_LOG_INFO(kModule, "[RpcServerTask] port =%d, times=%d", port, times);
  if (fd >= 0 && asked != 0 && port != asked) {
    MT_LOG_WARN(kModule, "[RpcServerTask] port %u is taken: the media RPC server listens on port %u\n",
                static_cast<unsigned>(asked), static_cast<unsigned>(port));
  }
  if (fd >= 0) {
    run.server->ServeSocket(fd, port);
    st->port = port;
    st->listening = true;
  }
  if (run.semRpc) ZurSemGive(run.semRpc);
  else MT_LOG_ERROR(kModule, "[RpcServerTask]g_semRpc not created!\n");
  if (fd >= 0) run.server->Serve();
  ZurSemGive(run.semEnded);  // the last step: the stop may free everything now
}

// Starts the task and waits until it listens or gave up. Under st->lifeLock.
bool StartTask(RpcServerState* st) {
  st->listening = false;
  try {
    st->task = std::thread([st, run = st->life] {
      pthread_setname_np(pthread_self(), "RpcServerTask");
      RpcServerTask(st, *run);
    });
  } catch (const std::system_error&) {
    MT_LOG_ERROR(kModule, "[InitRpcServer]create RpcServerTask failed\n");
    return false;
  }
  ZurSemTake(st->life->semRpc);
  return st->listening;
}

// Ends the serving loop, waits for the task (bounded) and closes every
// socket. False when the task did not end in time: it is then left running
// with its server and semaphores, which it frees when it ends (the state
// lets go of them, so that a later start makes new ones); the method set's
// release is not run either, since a method may still be running.
bool StopTask(RpcServerState* st, const char* caller) {
  st->listening = false;
  if (!st->task.joinable()) {
    st->life->server->CloseAll();
    return true;
  }
  st->life->server->Stop();
  if (!ZurSemTakeByTime(st->life->semEnded, st->endWaitMs.load())) {
    MT_LOG_ERROR(kModule, "[%s]RpcServerTask did not end within %u ms: left running\n", caller,
                 st->endWaitMs.load());
    st->task.detach();
    ++g_abandonedLives;
    st->life->abandoned = true;  // the task holds it: freed when the task ends
    st->life.reset();
    st->installed = false;
    return false;
  }
  st->task.join();
  st->life->server->CloseAll();
  return true;
}

// Under st->lifeLock, with the task stopped: the method set's release (no
// method can run any more), then the server goes.
void Release(RpcServerState* st) {
  if (st->installed && st->methods != nullptr && st->methods->release != nullptr) st->methods->release();
  st->installed = false;
  st->life.reset();
  {
    std::lock_guard<std::mutex> lock(st->tokenLock);
    st->token.clear();
  }
  st->port = st->firstPort.load();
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
  std::lock_guard<std::mutex> life(st.lifeLock);
  if (st.life) {
    MT_LOG_ERROR(kModule, "[InitRpcServer] already running\n");
    if (port) *port = st.listening ? st.port.load() : uint16_t{0};
    return 0;
  }
  auto made = std::make_shared<TServerLife>();
  if (!ZurSemCCreate(&made->semRpc, 0, 1) || !ZurSemCCreate(&made->semEnded, 0, 1)) {
    MT_LOG_ERROR(kModule, "[InitRpcServer]create sem failed\n");
    return 0;
  }
  const std::string token = mtxmlrpc::MakeAccessToken();
  if (token.empty()) {
    MT_LOG_ERROR(kModule, "[InitRpcServer] no random source for the access token\n");
    if (port) *port = 0;
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(st.tokenLock);
    st.token = token;
  }
  made->server = MakeRpcServer(token);
  st.life = std::move(made);
  if (st.methods != nullptr && st.methods->install != nullptr) {
    st.methods->install(st.life->server.get());
    st.installed = true;
  }
  st.port = st.firstPort.load();
  if (!StartTask(&st)) {
    // Nothing listens: undo, so a caller never takes this for a running server.
    MT_LOG_ERROR(kModule, "[InitRpcServer] the server could not listen\n");
    StopTask(&st, "InitRpcServer");
    Release(&st);
    if (port) *port = 0;
    return 0;
  }
  if (port) *port = st.port;
  return 1;
}

int ReInitRpcServer(uint16_t* port) {
  RpcServerState& st = State();
  std::lock_guard<std::mutex> life(st.lifeLock);
  if (!st.life) {
    MT_LOG_ERROR(kModule, "[ReInitRpcServer] the server is not started\n");
    if (port) *port = 0;
    return 0;
  }
  if (!StopTask(&st, "ReInitRpcServer")) {
    // The old task is left as it is; the next InitRpcServer starts anew.
    Release(&st);
    if (port) *port = 0;
    return 0;
  }
  const bool ok = StartTask(&st);
  if (!ok) MT_LOG_ERROR(kModule, "[ReInitRpcServer] the server could not listen\n");
  if (port) *port = ok ? st.port.load() : uint16_t{0};
  return ok ? 1 : 0;
}

void StopRpcServer() {
  RpcServerState& st = State();
  std::lock_guard<std::mutex> life(st.lifeLock);
  // The task ends before the method set is released and before the server
  // and the semaphores it uses go.
  if (st.life) StopTask(&st, "StopRpcServer");
  Release(&st);
}

void RpcServerSetMethodSet(const TRpcServerMethodSet* set) {
  RpcServerState& st = State();
  std::lock_guard<std::mutex> life(st.lifeLock);
  st.methods = set;
}

void RpcServerSetFirstPortForTest(uint16_t port) { State().firstPort.store(port); }

void RpcServerSetTaskEndWaitMsForTest(uint32_t ms) { State().endWaitMs.store(ms == 0 ? kTaskEndWaitMs : ms); }

size_t RpcServerReapForTest(uint32_t waitMs) {
  for (uint32_t waited = 0; g_abandonedLives.load() != 0 && waited < waitMs; ++waited) ZurDelay(1);
  return g_abandonedLives.load();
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
