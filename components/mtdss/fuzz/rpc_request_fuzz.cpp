// A data-store client's request as the store's XML-RPC server takes it: the
// loopback framing (head, access path "/RPC2/fuzz", Content-length, body),
// then the library's parse of the method call and GetData, SetData or
// DelData on a value store. The client has sent the input and ended its
// side. The store lives across inputs (its pools are fixed, so it stays
// bounded).

#include <cstddef>
#include <cstdint>

#include "mtxmlrpctest/xmlrpc_fuzz.h"
#include "dss_rpc.h"
#include "dss_value_store.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the data store's server
// task (a std::thread, mtdss.cpp).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

mtdss::CDssValueStore* g_store = nullptr;
mtdss::CDssRpcServer* g_server = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mtxmlrpcfuzz::SilenceXmlRpc();
  g_store = new mtdss::CDssValueStore();
  g_server = new mtdss::CDssRpcServer(g_store, "fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mtxmlrpcfuzz::ServeReceived(*g_server, data, size);
  return 0;
}
