// Data store server: start, restart and stop of the server task, the access
// token and the port with their files, and the debug commands.

#include "mtdss/mtdss.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dss_rpc.h"
#include "dss_value_store.h"
#include "mtblock/mtblock.h"
#include "mtlog/mtlog.h"
#include "mtutils/mtutils.h"
#include "mtxmlrpc/loopback_server.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/shell.h"
#include "zur/zur.h"

namespace {

using mtdss::CDssRpcServer;
using mtdss::CDssValueStore;

constexpr const char* kModule = "MDL_DSSERVER";
constexpr const char* kVersion = "mtdss-1.1.20140317";
constexpr int kBindAttempts = 20;
constexpr uint8_t kTaskPriority = 100;
constexpr uint32_t kTaskStack = 204800;

struct DssState {
  std::mutex life;  // InitDSS / ReInitDSS / QuitDSS one at a time
  std::mutex mu;    // the pointers below, for the debug commands
  std::unique_ptr<CDssValueStore> store;
  std::unique_ptr<CDssRpcServer> server;
  bool serving = false;  // a task listens and gives semDss once its serving ends
  ZurSemHandle semDss = nullptr;
  std::string token;
  std::string tokenFile;
  std::string portFile;
  std::atomic<uint16_t> port{kMtDssDefaultPort};  // tried first; then the port in use
  std::atomic<bool> listening{false};             // set by the task before it gives semDss
  std::atomic<int> xmlrpcLog{0};                  // setxmlrpclog; read nowhere else
};

DssState& State() {
  static auto* state = new DssState();  // never destroyed: tasks may outlive exit
  return *state;
}

// Writes one line (the token or the port) to a file readable by the owner
// only. The old file is removed first and the new one created exclusively,
// so an existing file or link with other rights is never reused.
bool WriteOwnerFile(const std::string& path, const std::string& line) {
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = (::close(fd) == 0) && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

void DSRpcServerTask(void* param) {
  DssState* st = static_cast<DssState*>(param);
  uint16_t port = st->port;
  int times = 0;
  const int fd = mtxmlrpc::OpenLoopbackListenerRetrying(&port, kBindAttempts, &times, [](const mtxmlrpc::TBindAttempt& a) {
    MT_LOG_INFO(kModule, "[DSRpcServerTask]111 bUsed=%d, bBind=%d, port =%d, times=%d", a.used, a.bound, a.port,
                a.times);
  });
  MT_LOG_INFO(kModule, "[DSRpcServerTask] port =%d, times=%d", port, times);
  if (fd >= 0) {
    st->server->enableIntrospection(true);
    st->server->ServeSocket(fd, port);
    st->port = port;
    st->listening = true;
  }
  ZurSemHandle sem = st->semDss;
  if (sem) ZurSemGive(sem);
  else MT_LOG_INFO(kModule, "[DSRpcServerTask]g_semDss is null");
  if (fd < 0) return;  // nothing to serve
  st->server->Serve();
  // Serving has ended: the one who stopped it may go on (and free the store).
  if (sem) ZurSemGive(sem);
}

// Starts the task and waits until it listens or gave up. Under st->life.
bool StartTask(DssState* st) {
  st->listening = false;
  st->serving = false;
  if (ZurTaskCreate(&DSRpcServerTask, "DSRpcServerTask", kTaskPriority, kTaskStack, st, 0, nullptr) == 0) {
    return false;
  }
  ZurSemTake(st->semDss);
  st->serving = st->listening;
  return st->listening;
}

// After a start: says where the server listens when it is not the port
// asked for, and writes the port file beside the token file, so that the
// owner's tools never take another program on the asked port for the store.
void PublishPort(DssState* st, uint16_t asked, const char* caller) {
  const uint16_t port = st->port;
  if (asked != 0 && port != asked) {
    MT_LOG_WARN(kModule, "[%s] port %u is taken: the data store listens on port %u\n", caller,
                static_cast<unsigned>(asked), static_cast<unsigned>(port));
  }
  if (st->portFile.empty()) return;
  if (!WriteOwnerFile(st->portFile, std::to_string(port))) {
    MT_LOG_ERROR(kModule, "[%s] cannot write the port file %s\n", caller, st->portFile.c_str());
  }
}

// Removes the token and port files (under st->life).
void RemoveFiles(DssState* st) {
  for (std::string* file : {&st->tokenFile, &st->portFile}) {
    if (!file->empty()) ::unlink(file->c_str());
    file->clear();
  }
}

// Ends the serving loop and waits for the task; closes every socket.
void StopTask(DssState* st) {
  if (st->server) st->server->Stop();
  if (st->serving) ZurSemTake(st->semDss);
  st->serving = false;
  if (st->server) st->server->CloseAll();
  st->listening = false;
}

void RegCommandsOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    ZurRegCommand("setxmlrpclog", ZUR_CMD_FN(setxmlrpclog), "setxmlrpclog(int level)");
    ZurRegCommand("mtdssver", ZUR_CMD_FN(mtdssver), "mtdssver()");
    ZurRegCommand("mtdsshelp", ZUR_CMD_FN(mtdsshelp), "mtdsshelp()");
    ZurRegCommand("dssshowvalue", ZUR_CMD_FN(dssshowvalue), "dssshowvalue(KEY strKey)");
    ZurRegCommand("dssshownodeset", ZUR_CMD_FN(dssshownodeset), "dssshownodeset()");
  });
}

}  // namespace

int InitDSS(uint16_t* port, const char* baseDir) {
  if (!ZurIsInitialized()) ZurInit(0, 2500, nullptr, 512, 1024);
  mtLogRegModule(kModule, "mtdss", 0);

  DssState& st = State();
  std::lock_guard<std::mutex> life(st.life);
  if (st.server) {
    MT_LOG_ERROR(kModule, "[InitDSS] already running\n");
    return 0;
  }
  if (!st.semDss && !ZurSemCCreate(&st.semDss, 0, 1)) {
    st.semDss = nullptr;
    return 0;
  }
  RegCommandsOnce();

  const std::string token = mtxmlrpc::MakeAccessToken();
  if (token.empty()) {
    MT_LOG_ERROR(kModule, "[InitDSS] no random source for the access token\n");
    return 0;
  }
  std::string tokenFile;
  std::string portFile;
  if (baseDir && *baseDir) {
    std::string dir(baseDir);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    tokenFile = dir + "/" + kMtDssTokenFileName;
    portFile = dir + "/" + kMtDssPortFileName;
    ::unlink(portFile.c_str());  // a port file of an earlier run never names a port of this one
    if (!WriteOwnerFile(tokenFile, token)) {
      MT_LOG_ERROR(kModule, "[InitDSS] cannot write the token file %s\n", tokenFile.c_str());
      return 0;
    }
  } else {
    MT_LOG_WARN(kModule, "[InitDSS] no base directory: no token file, in-process clients only\n");
  }

  {
    std::lock_guard<std::mutex> lock(st.mu);
    st.store = std::make_unique<CDssValueStore>();
    st.server = std::make_unique<CDssRpcServer>(st.store.get(), token);
    st.token = token;
    st.tokenFile = tokenFile;
    st.portFile = portFile;
  }
  const uint16_t asked = port ? *port : kMtDssDefaultPort;
  st.port = asked;

  MT_LOG_INFO(kModule, "[InitDSS]create rpcserver task!\n");
  const bool ok = StartTask(&st);
  if (port) *port = st.port;
  MT_LOG_INFO(kModule, "[InitDSS]end, wDssPord=%d", static_cast<int>(st.port));
  if (!ok) {
    // Nothing listens: undo, so a caller never takes this for a running store.
    MT_LOG_ERROR(kModule, "[InitDSS] the server could not listen\n");
    StopTask(&st);
    std::lock_guard<std::mutex> lock(st.mu);
    st.server.reset();
    st.store.reset();
    st.token.clear();
    RemoveFiles(&st);
    return 0;
  }
  PublishPort(&st, asked, "InitDSS");
  return 1;
}

int ReInitDSS(uint16_t* port) {
  DssState& st = State();
  std::lock_guard<std::mutex> life(st.life);
  if (!st.server) {
    MT_LOG_ERROR(kModule, "[ReInitDSS] the server is not started\n");
    return 0;
  }
  const uint16_t before = st.port;
  StopTask(&st);
  const bool ok = StartTask(&st);
  if (port) *port = st.port;
  if (ok) {
    PublishPort(&st, before, "ReInitDSS");
  } else if (!st.portFile.empty()) {
    ::unlink(st.portFile.c_str());  // nothing listens on it now
  }
  return ok ? 1 : 0;
}

void QuitDSS() {
  MT_LOG_INFO(kModule, "[QuitDSS]...\n");
  DssState& st = State();
  std::lock_guard<std::mutex> life(st.life);
  // Stop the task and wait for it before anything it uses is freed.
  StopTask(&st);
  std::lock_guard<std::mutex> lock(st.mu);
  st.server.reset();
  st.store.reset();
  st.token.clear();
  RemoveFiles(&st);
  st.port = kMtDssDefaultPort;
  if (st.semDss) {
    ZurSemDelete(st.semDss);
    st.semDss = nullptr;
  }
}

std::string DssAccessToken() {
  DssState& st = State();
  std::lock_guard<std::mutex> lock(st.mu);
  return st.token;
}

uint16_t DssPort() {
  DssState& st = State();
  std::lock_guard<std::mutex> lock(st.mu);
  return st.server && st.listening ? st.port.load() : uint16_t{0};
}

// ---- debug commands ------------------------------------------------------------

int mtdssver() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kVersion, __DATE__, __TIME__);
  return 0;
}

int mtdsshelp() {
  ZurPrintf(1, 0, "mtdssver():print version of mtdss\n");
  ZurPrintf(1, 0, "dssshowvalue(KEY strKey):print the value of strKey\n");
  ZurPrintf(1, 0, "dssshownodeset():show node set info\n");
  return 0;
}

int dssshowvalue(const char* key) {
  DssState& st = State();
  std::lock_guard<std::mutex> lock(st.mu);
  std::vector<uint8_t> value;
  // From the shell a number arrives as its value, not as text.
  if (!key || !ZurCmdArgIsText(reinterpret_cast<intptr_t>(key)) || !st.store || !st.store->Value(key, &value)) {
    ZurPrintf(1, 0, "The input key is not exist!\n");
    return 0;
  }
  // Values hold passwords and keys: the shell shows the length only.
  ZurPrintf(1, 0, "value of %u bytes (content not shown)\n", static_cast<unsigned>(value.size()));
  return 0;
}

int dssshownodeset() {
  DssState& st = State();
  std::lock_guard<std::mutex> lock(st.mu);
  if (!st.store) return 0;
  for (const auto& pool : st.store->Pools()) {
    ZurPrintf(1, 0, "----------------------------------------\n");
    ZurPrintf(1, 0, "NodeSetAddress:0x%08X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(pool.address)));
    ZurPrintf(1, 0, "NodeNum       :%d\n", static_cast<int>(pool.nodeNum));
    ZurPrintf(1, 0, "UsedNodeNum   :%d\n", static_cast<int>(pool.used));
    ZurPrintf(1, 0, "FreeNodeNum   :%d\n", static_cast<int>(pool.free));
    ZurPrintf(1, 0, "DataSize      :%d\n", static_cast<int>(pool.dataSize));
    ZurPrintf(1, 0, "----------------------------------------\n");
  }
  return 0;
}

int setxmlrpclog(int level) {
  // Stored only; the XML-RPC library's own verbosity stays off so that no
  // request (with its values) is ever traced.
  State().xmlrpcLog = level;
  return 0;
}
