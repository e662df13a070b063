// A value of a peer's call or reply as XML text, read as the library reads
// it and unwrapped into the records the media RPC carries (TNetAddr,
// TPort). A record that unwraps wraps again to a value that unwraps to the
// same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <xmlrpcpp/XmlRpcException.h>
#include <xmlrpcpp/XmlRpcValue.h>

#include "mtrpcserver/rpc_pbvalue.h"
#include "mtxmlrpctest/xmlrpc_fuzz.h"
#include "port.pb.h"
#include "structcommon.pb.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the media RPC server's task
// "RpcServerTask" (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

template <class Record>
void Unwrap(XmlRpc::XmlRpcValue& value) {
  Record record;
  if (!GetPbDataFromXmlRpcParam(value, &record)) return;
  XmlRpc::XmlRpcValue again;
  if (!SetPbDataToXmlRpcParam(record, again)) abort();
  Record back;
  if (!GetPbDataFromXmlRpcParam(again, &back)) abort();
  if (back.SerializeAsString() != record.SerializeAsString()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mtxmlrpcfuzz::SilenceXmlRpc();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  try {
    int offset = 0;
    XmlRpc::XmlRpcValue value(xml, &offset);
    Unwrap<mt::TNetAddr>(value);
    Unwrap<mt::port::TPort>(value);
  } catch (const XmlRpc::XmlRpcException&) {
  }
  return 0;
}
