// The process-wide RPC client to the media RPC server on 127.0.0.1.

#include "rpc_client.h"

#include <memory>
#include <mutex>
#include <string>

#include <xmlrpcpp/XmlRpcClient.h>

#include "mtrpcserver/mtrpcserver.h"
#include "mtxmlrpc/loopback_server.h"

namespace {

constexpr const char* kHost = "127.0.0.1";

// The library's client keeps its port and path from construction; the server
// may move to another port on a restart and has a new token after a new
// start, so the client is pointed at it anew.
class CRpcClient : public XmlRpc::XmlRpcClient {
 public:
  CRpcClient(int port, const std::string& path) : XmlRpcClient(kHost, port, path.c_str()) {}
  void SetTarget(int port, const std::string& path) {
    // A kept connection is stale either way: another port, or a server
    // that closed every connection when it restarted.
    close();
    _port = port;
    _uri = path;
  }
};

struct ClientState {
  std::mutex lock;  // one request in flight on the one client
  std::unique_ptr<CRpcClient> client;
};

ClientState& Client() {
  static auto* state = new ClientState();  // never destroyed: callers may run at exit
  return *state;
}

}  // namespace

void RPC_InitClient(uint16_t port) {
  const std::string path = mtxmlrpc::AccessPath(RpcServerAccessToken());
  ClientState& c = Client();
  std::lock_guard<std::mutex> lock(c.lock);
  if (!c.client) c.client = std::make_unique<CRpcClient>(port, path);
  else c.client->SetTarget(port, path);
}

uint16_t RpcClientPort() {
  ClientState& c = Client();
  std::lock_guard<std::mutex> lock(c.lock);
  return c.client ? static_cast<uint16_t>(c.client->getPort()) : uint16_t{0};
}

bool RpcClientExecute(const char* method, const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result,
                      bool* isFault) {
  ClientState& c = Client();
  std::lock_guard<std::mutex> lock(c.lock);
  if (!c.client) return false;
  if (!c.client->execute(method, params, result)) return false;
  if (isFault) *isFault = c.client->isFault();
  return true;
}
