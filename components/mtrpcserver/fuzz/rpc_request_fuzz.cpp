// A client's request to the media RPC server as "RpcServerTask" serves it:
// the loopback framing (head, access path "/RPC2/fuzz", Content-length,
// body of at most 64 KB), then the library's parse of the method call and
// the introspection methods the server offers (the media methods belong to
// another component: their calls, as the client sends them, are parsed up to
// the method lookup). The client has sent the input and ended its side.

#include <cstddef>
#include <cstdint>

#include "mtxmlrpctest/xmlrpc_fuzz.h"
#include "rpc_server.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the media RPC server's task
// "RpcServerTask" (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

mtxmlrpc::CLoopbackRpcServer* g_server = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mtxmlrpcfuzz::SilenceXmlRpc();
  g_server = MakeRpcServer("fuzz").release();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mtxmlrpcfuzz::ServeReceived(*g_server, data, size);
  return 0;
}
