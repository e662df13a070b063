#pragma once
// The shared RPC client's call path (XmlRpc++ stays in this private header).

#include <cstdint>

#include <xmlrpcpp/XmlRpcValue.h>

namespace mt {
class TNetAddr;
}

// How one call on the shared client went.
enum class ERpcClientCall {
  kNoClient,  // RPC_InitClient has not run: nothing was sent
  kFailed,    // no connection, no reply within the wait, or no reply to read
  kAnswered,  // a reply came: a result or a fault (*isFault)
};
// Runs one call on the shared client under the client lock and waits for the
// reply at most kMtRpcClientReplyTimeoutMs (mtrpcclient.h); a call that
// timed out closes its connection. A fault reply is kAnswered with the fault
// in `result` (result.hasMember("faultCode")).
ERpcClientCall RpcClientCall(const char* method, const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result,
                             bool* isFault);
// True once RPC_InitClient has run.
bool RpcClientReady();

// The eight switch parameters of "AddSwitch", "RemoveSwitch",
// "AddRtpRtcpSwitch" and "RemoveRtpRtcpSwitch": [0] local, [1] destination
// (records; null: an empty record), [2] bRtp, [3]/[4] 1 when a source / mod
// address is given, else 0, [5]/[6] the source / mod address or an empty
// record, [7] the option. False when a record cannot be encoded.
bool BuildSwitchParams(const mt::TNetAddr* local, const mt::TNetAddr* dst, int bRtp, const mt::TNetAddr* src,
                       const mt::TNetAddr* mod, int option, XmlRpc::XmlRpcValue& params);

// Tests only: the reply wait in ms (0: kMtRpcClientReplyTimeoutMs again).
void RpcClientSetReplyTimeoutMsForTest(uint32_t ms);
