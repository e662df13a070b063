// The terminal service's calls to the media RPC server: the parameters of
// each method, and the judgement of the reply with its log lines.

#include "mtrpcserver/mtrpcclient.h"

#include <cstddef>

#include <xmlrpcpp/XmlRpcValue.h>

#include "mtlog/mtlog.h"
#include "mtrpcserver/rpc_pbvalue.h"
#include "port.pb.h"
#include "rpc_client.h"
#include "structcommon.pb.h"

namespace {

using XmlRpc::XmlRpcValue;

constexpr const char* kCallModule = "MDL_RPCCLIENT";

// The calls answered by an int (0 done, 1 failed): the method and the line
// logged when the call itself failed.
enum ECall { kAddSwitch, kRemoveSwitch, kAddRtpRtcpSwitch, kRemoveRtpRtcpSwitch, kAddDump, kRemoveDump };
struct TCallText {
  const char* method;
  const char* failedLine;
};
constexpr TCallText kCalls[] = {
    {"AddSwitch", "[RPC_AddSwitch]rpc call failed"},
    {"RemoveSwitch", "[RPC_RemoveSwitch]rpc call failed"},
    {"AddRtpRtcpSwitch", "[RPC_AddRtpRtcpSwitch]rpc call failed\n"},
    {"RemoveRtpRtcpSwitch", "[RPC_RemoveRtpRtcpSwitch]rpc call failed"},
    {"AddDump", "[RPC_AddDump]rpc call failed"},
    {"RemoveDump", "[RPC_RemoveDump]rpc call failed"},
};

void LogIsFault(ECall call, int isFault, int result) {
  mtLogError(kCallModule, "[RPC_%s] isFault = %d , result = %d", kCalls[call].method, isFault, result);
}

// Runs an int-answered call and judges its reply: 0 done, 1 failed.
int IntCall(ECall call, const XmlRpcValue& params) {
  XmlRpcValue result;
  bool isFault = false;
  const ERpcClientCall how = RpcClientCall(kCalls[call].method, params, result, &isFault);
  if (how == ERpcClientCall::kNoClient) return 1;
  if (how == ERpcClientCall::kFailed) {
    mtLogError(kCallModule, "%s", kCalls[call].failedLine);
    return 1;
  }
  if (isFault) {
    // A fault carries a code and a text; the line shows the code.
    int code = -1;
    if (result.getType() == XmlRpcValue::TypeStruct && result.hasMember("faultCode") &&
        result["faultCode"].getType() == XmlRpcValue::TypeInt) {
      code = static_cast<int>(result["faultCode"]);
    }
    LogIsFault(call, 1, code);
    return 1;
  }
  if (result.getType() != XmlRpcValue::TypeInt) {
    // Not the method's answer: never taken for done.
    LogIsFault(call, 0, -1);
    return 1;
  }
  const int value = static_cast<int>(result);
  if (value == 1) {
    LogIsFault(call, 0, value);
    return 1;
  }
  return 0;
}

int SwitchCall(ECall call, const mt::TNetAddr* local, const mt::TNetAddr* dst, int bRtp, const mt::TNetAddr* src,
               const mt::TNetAddr* mod, int option) {
  if (!RpcClientReady()) return 1;
  XmlRpcValue params;
  if (!BuildSwitchParams(local, dst, bRtp, src, mod, option, params)) {
    mtLogError(kCallModule, "%s", kCalls[call].failedLine);
    return 1;
  }
  return IntCall(call, params);
}

int DumpCall(ECall call, const mt::TNetAddr* addr) {
  if (!RpcClientReady()) return 1;
  XmlRpcValue params;
  if (!SetPbDataToXmlRpcParam(addr != nullptr ? *addr : mt::TNetAddr(), params[0])) {
    mtLogError(kCallModule, "%s", kCalls[call].failedLine);
    return 1;
  }
  return IntCall(call, params);
}

}  // namespace

bool BuildSwitchParams(const mt::TNetAddr* local, const mt::TNetAddr* dst, int bRtp, const mt::TNetAddr* src,
                       const mt::TNetAddr* mod, int option, XmlRpcValue& params) {
  // Position by position: a record (null: an empty one) or an int.
  struct TParam {
    bool isRecord;
    const mt::TNetAddr* record;
    int value;
  };
  const TParam layout[8] = {
      {true, local, 0},
      {true, dst, 0},
      {false, nullptr, bRtp},
      {false, nullptr, src != nullptr ? 1 : 0},
      {false, nullptr, mod != nullptr ? 1 : 0},
      {true, src, 0},
      {true, mod, 0},
      {false, nullptr, option},
  };
  const mt::TNetAddr empty;
  params = XmlRpcValue();
  params.setSize(8);
  for (int i = 0; i < 8; ++i) {
    const TParam& p = layout[i];
    if (!p.isRecord) params[i] = p.value;
    else if (!SetPbDataToXmlRpcParam(p.record != nullptr ? *p.record : empty, params[i])) return false;
  }
  return true;
}

bool RPC_GetPort(const char* key, mt::port::TPort* port, int bV4) {
  if (!RpcClientReady() || port == nullptr) return false;
  XmlRpcValue params;
  params[0] = std::string(key != nullptr ? key : "");
  params[1] = bV4;
  XmlRpcValue result;
  bool isFault = false;
  const ERpcClientCall how = RpcClientCall("GetPort", params, result, &isFault);
  if (how == ERpcClientCall::kNoClient) return false;
  if (how == ERpcClientCall::kFailed) {
    mtLogError(kCallModule, "[RPC_GetPort]execute failed!");
    return false;
  }
  if (isFault) {
    mtLogError(kCallModule, "[RPC_GetPort]cClient.isFault!");
    return false;
  }
  // [0]: 1 done, 0 failed (an answer of another shape is not done either).
  if (result.getType() != XmlRpcValue::TypeArray || result.size() < 1 ||
      result[0].getType() != XmlRpcValue::TypeInt || static_cast<int>(result[0]) == 0) {
    mtLogError(kCallModule, "[RPC_GetPort]execute failed!");
    return false;
  }
  mt::port::TPort got;
  if (result.size() < 2 || !GetPbDataFromXmlRpcParam(result[1], &got)) {
    mtLogError(kCallModule, "[RPC_GetPort]GetPbDataFromXmlRpcParam failed!");
    return false;
  }
  port->Swap(&got);
  return true;
}

int RPC_AddSwitch(const mt::TNetAddr* local, const mt::TNetAddr* dst, int bRtp, const mt::TNetAddr* src,
                  const mt::TNetAddr* mod) {
  return SwitchCall(kAddSwitch, local, dst, bRtp, src, mod, 0);
}

int RPC_RemoveSwitch(const mt::TNetAddr* local, const mt::TNetAddr* dst, int bRtp, const mt::TNetAddr* src,
                     const mt::TNetAddr* mod) {
  return SwitchCall(kRemoveSwitch, local, dst, bRtp, src, mod, 0);
}

int RPC_AddRtpRtcpSwitch(const mt::TNetAddr* local, const mt::TNetAddr* dst, int bRtp, const mt::TNetAddr* src,
                         const mt::TNetAddr* mod, int option) {
  return SwitchCall(kAddRtpRtcpSwitch, local, dst, bRtp, src, mod, option);
}

int RPC_RemoveRtpRtcpSwitch(const mt::TNetAddr* local, const mt::TNetAddr* dst, int bRtp, const mt::TNetAddr* src,
                            const mt::TNetAddr* mod, int option) {
  return SwitchCall(kRemoveRtpRtcpSwitch, local, dst, bRtp, src, mod, option);
}

int RPC_AddDump(const mt::TNetAddr* addr) { return DumpCall(kAddDump, addr); }

int RPC_RemoveDump(const mt::TNetAddr* addr) { return DumpCall(kRemoveDump, addr); }
