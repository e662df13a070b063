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
#include <vector>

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

// What one run of the task uses, fixed when it starts: a task left running
// by a stop that gave up on it keeps its own server and semaphores while the
// state goes on with new ones.
struct TTaskRun {
  mtxmlrpc::CLoopbackRpcServer* server;
  ZurSemHandle semRpc;
  ZurSemHandle semEnded;
};

struct RpcServerState {
  std::mutex life;  // Init / ReInit / Stop one at a time
  std::unique_ptr<mtxmlrpc::CLoopbackRpcServer> server;
  std::string token;  // under life; read by RpcServerAccessToken under tokenLock
  std::mutex tokenLock;
  std::thread task;
  ZurSemHandle semRpc = nullptr;
  ZurSemHandle semEnded = nullptr;  // given by the task as its last step
  std::atomic<uint32_t> endWaitMs{kTaskEndWaitMs};
  std::atomic<uint16_t> port{kMtRpcServerFirstPort};  // tried first; then the port in use
  std::atomic<bool> listening{false};                 // set by the task before it gives semRpc
  const TRpcServerMethodSet* methods = nullptr;       // installed on every new server
  bool installed = false;                             // methods->install ran for this server
  std::vector<TTaskRun> abandoned;                    // tasks a stop gave up on (under life)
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

void RpcServerTask(RpcServerState* st, TTaskRun run) {
  uint16_t port = st->port;
  int times = 0;
  const int fd = mtxmlrpc::OpenLoopbackListenerRetrying(&port, kBindAttempts, &times, [](const mtxmlrpc::TBindAttempt& a) {
    MT_LOG_INFO(kAttemptModule, "[RpcServerTask]111 bUsed=%d, bBind=%d, port =%d, times=%d", a.used, a.bound, a.port,
                a.times);
  });
  MT_LOG_INFO(kModule, "[RpcServerTask] port =%d, times=%d", port, times);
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

// Starts the task and waits until it listens or gave up. Under st->life.
bool StartTask(RpcServerState* st) {
  st->listening = false;
  try {
    const TTaskRun run{st->server.get(), st->semRpc, st->semEnded};
    st->task = std::thread([st, run] {
      pthread_setname_np(pthread_self(), "RpcServerTask");
      RpcServerTask(st, run);
    });
  } catch (const std::system_error&) {
    MT_LOG_ERROR(kModule, "[InitRpcServer]create RpcServerTask failed\n");
    return false;
  }
  ZurSemTake(st->semRpc);
  return st->listening;
}

// Ends the serving loop, waits for the task (bounded) and closes every
// socket. False when the task did not end in time: it is then left running
// with its server and semaphores, which are never freed (the state forgets
// them, so that a later start makes new ones); the method set's release is
// not run either, since a method may still be running.
bool StopTask(RpcServerState* st, const char* caller) {
  st->listening = false;
  if (!st->task.joinable()) {
    if (st->server) st->server->CloseAll();
    return true;
  }
  if (st->server) st->server->Stop();
  if (!ZurSemTakeByTime(st->semEnded, st->endWaitMs.load())) {
    MT_LOG_ERROR(kModule, "[%s]RpcServerTask did not end within %u ms: left running\n", caller,
                 st->endWaitMs.load());
    st->task.detach();
    st->abandoned.push_back({st->server.release(), st->semRpc, st->semEnded});  // still the task's
    st->semRpc = nullptr;
    st->semEnded = nullptr;
    st->installed = false;
    return false;
  }
  st->task.join();
  if (st->server) st->server->CloseAll();
  return true;
}

// Under st->life, with the task stopped: the method set's release (no
// method can run any more), then the server goes.
void Release(RpcServerState* st) {
  if (st->installed && st->methods != nullptr && st->methods->release != nullptr) st->methods->release();
  st->installed = false;
  st->server.reset();
  {
    std::lock_guard<std::mutex> lock(st->tokenLock);
    st->token.clear();
  }
  st->port = kMtRpcServerFirstPort;
  for (ZurSemHandle* sem : {&st->semRpc, &st->semEnded}) {
    if (*sem) ZurSemDelete(*sem);
    *sem = nullptr;
  }
}

// Frees what the tasks a stop gave up on used, for those that have ended
// since (waiting at most waitMs for each). Under st->life.
void ReapAbandoned(RpcServerState* st, uint32_t waitMs) {
  std::vector<TTaskRun> still;
  for (TTaskRun& run : st->abandoned) {
    if (!ZurSemTakeByTime(run.semEnded, waitMs)) {
      still.push_back(run);
      continue;
    }
    // The task gave semEnded as its last step: nothing of this run is used
    // any more.
    run.server->CloseAll();
    delete run.server;
    ZurSemDelete(run.semRpc);
    ZurSemDelete(run.semEnded);
  }
  st->abandoned.swap(still);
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
  ReapAbandoned(&st, 0);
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
  if (!ZurSemCCreate(&st.semEnded, 0, 1)) {
    st.semEnded = nullptr;
    MT_LOG_ERROR(kModule, "[InitRpcServer]create sem failed\n");
    Release(&st);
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
  std::lock_guard<std::mutex> life(st.life);
  if (!st.server) {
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
  std::lock_guard<std::mutex> life(st.life);
  // The task ends before the method set is released and before the server
  // and the semaphores it uses go.
  StopTask(&st, "StopRpcServer");
  Release(&st);
  ReapAbandoned(&st, 0);
}

void RpcServerSetMethodSet(const TRpcServerMethodSet* set) {
  RpcServerState& st = State();
  std::lock_guard<std::mutex> life(st.life);
  st.methods = set;
}

void RpcServerSetTaskEndWaitMsForTest(uint32_t ms) { State().endWaitMs.store(ms == 0 ? kTaskEndWaitMs : ms); }

size_t RpcServerReapForTest(uint32_t waitMs) {
  RpcServerState& st = State();
  std::lock_guard<std::mutex> life(st.life);
  ReapAbandoned(&st, waitMs);
  return st.abandoned.size();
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
