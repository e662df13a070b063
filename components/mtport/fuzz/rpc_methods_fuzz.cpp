// A client's request to the media methods as the RPC server serves it: the
// loopback framing (access path "/RPC2/fuzz"), the library's parse of the
// method call, then the methods' reading of their parameters by position
// (types, the records in base64 values). No data-switch instance and no
// port pool exist here, so every switch method stops after its parameters
// and "GetPort" finds no key.

#include <cstddef>
#include <cstdint>

#include "mtxmlrpctest/xmlrpc_fuzz.h"
#include "rpc_methods.h"
#include "zurtest/task_stack.h"

namespace rpc_methods_fuzz {

mtxmlrpc::CLoopbackRpcServer* g_server = nullptr;
CAddSwitch g_addSwitch;
CRemoveSwitch g_removeSwitch;
CAddRtpRtcpSwitch g_addRtpRtcpSwitch;
CRemoveRtpRtcpSwitch g_removeRtpRtcpSwitch;
CAddDump g_addDump;
CRemoveDump g_removeDump;
CGetPortFunc g_getPort;

}  // namespace rpc_methods_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace rpc_methods_fuzz;
  mtxmlrpcfuzz::SilenceXmlRpc();
  g_server = new mtxmlrpc::CLoopbackRpcServer(mtxmlrpc::AccessPath("fuzz"), 65536, "MDL_RPCSERVER");
  g_server->enableIntrospection(true);
  for (XmlRpc::XmlRpcServerMethod* m : {static_cast<XmlRpc::XmlRpcServerMethod*>(&g_addSwitch),
                                        static_cast<XmlRpc::XmlRpcServerMethod*>(&g_removeSwitch),
                                        static_cast<XmlRpc::XmlRpcServerMethod*>(&g_addRtpRtcpSwitch),
                                        static_cast<XmlRpc::XmlRpcServerMethod*>(&g_removeRtpRtcpSwitch),
                                        static_cast<XmlRpc::XmlRpcServerMethod*>(&g_addDump),
                                        static_cast<XmlRpc::XmlRpcServerMethod*>(&g_removeDump),
                                        static_cast<XmlRpc::XmlRpcServerMethod*>(&g_getPort)}) {
    g_server->addMethod(m);
  }
  return 0;
}

// The task that parses the input in the program: the media RPC server's task
// "RpcServerTask" (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mtxmlrpcfuzz::ServeReceived(*rpc_methods_fuzz::g_server, data, size);
  return 0;
}
