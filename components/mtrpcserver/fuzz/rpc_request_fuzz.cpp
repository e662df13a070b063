// A client's request to the media RPC server as "RpcServerTask" serves it:
// the loopback framing (head, access path "/RPC2/fuzz", Content-length,
// body of at most 64 KB), then the library's parse of the method call and
// the introspection methods the server offers. The client has sent the
// input and ended its side.

#include <cstddef>
#include <cstdint>
#include <string>

#include "../../mtxmlrpc/fuzz/xmlrpc_quiet.h"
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
  const std::string received(reinterpret_cast<const char*>(data), size);
  const mtxmlrpc::TRequestFrame frame =
      mtxmlrpc::FrameRequest(received, true, g_server->AccessPath(), g_server->MaxBody());
  if (frame.kind != mtxmlrpc::TRequestFrame::kRequest) return 0;
  (void)g_server->Respond(received.substr(frame.headLen, frame.bodyLen));
  return 0;
}
