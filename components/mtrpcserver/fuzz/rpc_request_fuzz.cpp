// A client's request to the media RPC server as "RpcServerTask" serves it:
// the loopback framing (head, access path "/RPC2/fuzz", Content-length,
// body of at most 64 KB), then the library's parse of the method call and
// the introspection methods the server offers. The client has sent the
// input and ended its side.

#include <cstddef>
#include <cstdint>

#include "mtxmlrpctest/xmlrpc_fuzz.h"
#include "mtxmlrpc/loopback_server.h"

namespace {

// As the media RPC server is made (rpc_server.cpp).
constexpr size_t kMaxBody = 65536;
mtxmlrpc::CLoopbackRpcServer* g_server = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mtxmlrpcfuzz::SilenceXmlRpc();
  g_server = new mtxmlrpc::CLoopbackRpcServer(mtxmlrpc::AccessPath("fuzz"), kMaxBody, "MDL_RPCSERVER");
  g_server->enableIntrospection(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mtxmlrpcfuzz::ServeReceived(*g_server, data, size);
  return 0;
}
