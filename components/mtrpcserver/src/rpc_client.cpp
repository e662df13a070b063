// The process-wide RPC client to the media RPC server on 127.0.0.1, and its
// version command.

#include "rpc_client.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "mtlog/mtlog.h"
#include "mtrpcserver/mtrpcclient.h"
#include "mtrpcserver/mtrpcserver.h"
#include "mtxmlrpc/loopback_client.h"
#include "mtxmlrpc/loopback_server.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace {

constexpr const char* kClientModule = "MDL_RPCCLIENT";
constexpr const char* kClientVersion = "mtrpcclient-1.1.20140317";

// The library's client keeps its port and path from construction; the server
// may move to another port on a restart and has a new token after a new
// start, so the client is pointed at it anew (the loopback client does that,
// frames the response head itself and bounds the wait for a reply).
struct ClientState {
  std::mutex lock;  // one request in flight on the one client
  std::unique_ptr<mtxmlrpc::CLoopbackRpcClient> client;
  std::atomic<uint32_t> replyTimeoutMs{kMtRpcClientReplyTimeoutMs};
};

ClientState& Client() {
  static auto* state = new ClientState();  // never destroyed: callers may run at exit
  return *state;
}

// The version command is there from the program's start.
const bool kVersionCommand = (ZurRegCommand("mtrpcclientver", ZUR_CMD_FN(mtrpcclientver), ""), true);

}  // namespace

void RPC_InitClient(uint16_t port) {
  mtLogRegModule(kClientModule, "RpcClient", 0);
  const std::string path = mtxmlrpc::AccessPath(RpcServerAccessToken());
  ClientState& c = Client();
  std::lock_guard<std::mutex> lock(c.lock);
  if (!c.client) c.client = std::make_unique<mtxmlrpc::CLoopbackRpcClient>(port, path);
  else c.client->SetTarget(port, path);
}

uint16_t RpcClientPort() {
  ClientState& c = Client();
  std::lock_guard<std::mutex> lock(c.lock);
  return c.client ? static_cast<uint16_t>(c.client->getPort()) : uint16_t{0};
}

bool RpcClientReady() {
  ClientState& c = Client();
  std::lock_guard<std::mutex> lock(c.lock);
  return c.client != nullptr;
}

ERpcClientCall RpcClientCall(const char* method, const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result,
                             bool* isFault) {
  ClientState& c = Client();
  std::lock_guard<std::mutex> lock(c.lock);
  if (!c.client) return ERpcClientCall::kNoClient;
  if (!c.client->Execute(method, params, result, c.replyTimeoutMs.load())) return ERpcClientCall::kFailed;
  if (isFault) *isFault = c.client->isFault();
  return ERpcClientCall::kAnswered;
}

void RpcClientSetReplyTimeoutMsForTest(uint32_t ms) {
  Client().replyTimeoutMs.store(ms == 0 ? kMtRpcClientReplyTimeoutMs : ms);
}

void RpcClientForgetForTest() {
  ClientState& c = Client();
  std::lock_guard<std::mutex> lock(c.lock);
  c.client.reset();
}

int mtrpcclientver() {
  (void)kVersionCommand;
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kClientVersion, __DATE__, __TIME__);
  return 0;
}
