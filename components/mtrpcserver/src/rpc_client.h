#pragma once
// The shared RPC client's call path (XmlRpc++ stays in this private header).

#include <xmlrpcpp/XmlRpcValue.h>

// Runs one call on the shared client under the client lock and waits for the
// reply. false when RPC_InitClient has not run (nothing is sent) or the
// call itself failed (no connection, no reply); a fault reply is true with
// the fault in `result` (result.hasMember("faultCode")).
bool RpcClientExecute(const char* method, const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result,
                      bool* isFault);
