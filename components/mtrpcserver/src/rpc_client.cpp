// The process-wide RPC client to the media RPC server on 127.0.0.1.

#include "rpc_client.h"

#include <memory>
#include <mutex>

#include <xmlrpcpp/XmlRpcClient.h>

#include "mtrpcserver/mtrpcserver.h"

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kPath = "/RPC2";

// The library's client keeps its port from construction; the server may move
// to another port on a restart, so the client is pointed at it anew.
class CRpcClient : public XmlRpc::XmlRpcClient {
 public:
  explicit CRpcClient(int port) : XmlRpcClient(kHost, port, kPath) {}
  void SetPort(int port) {
    // A kept connection is stale either way: another port, or a server
    // that closed every connection when it restarted.
    close();
    _port = port;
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
  ClientState& c = Client();
  std::lock_guard<std::mutex> lock(c.lock);
  if (!c.client) c.client = std::make_unique<CRpcClient>(port);
  else c.client->SetPort(port);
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
