// The media RPC server's methods over the switch table and the port pool.

#include "rpc_methods.h"

#include <string>

#include <xmlrpcpp/XmlRpcException.h>
#include <xmlrpcpp/XmlRpcValue.h>

#include "mtport/mtport.h"
#include "mtrpcserver/rpc_pbvalue.h"
#include "port.pb.h"
#include "rtp_switch_mgr.h"
#include "structcommon.pb.h"

namespace rpc_methods {

using XmlRpc::XmlRpcValue;

// The parameter at `pos` when the call has one of that type; a fault
// otherwise (the library would make a missing one up as 0 or empty).
XmlRpcValue& Param(XmlRpcValue& params, int pos, XmlRpcValue::Type type, const char* what) {
  if (params.getType() != XmlRpcValue::TypeArray || params.size() <= pos || params[pos].getType() != type)
    throw XmlRpc::XmlRpcException("parameter " + std::to_string(pos) + " must be " + what);
  return params[pos];
}

int IntParam(XmlRpcValue& params, int pos) { return Param(params, pos, XmlRpcValue::TypeInt, "an int"); }

// A record in a base64 parameter: false when its bytes are no such record.
bool RecordParam(XmlRpcValue& params, int pos, mt::TNetAddr* rec) {
  return GetPbDataFromXmlRpcParam(Param(params, pos, XmlRpcValue::TypeBase64, "base64"), rec);
}

// The eight switch parameters.
struct TSwitchParams {
  mt::TNetAddr local, dst, src, mod;
  int bRtp = 0, bSrc = 0, bMod = 0, option = 0;
  bool records = false;  // all four records parsed
};

TSwitchParams ReadSwitchParams(XmlRpcValue& params, bool readOption, bool optionMustBeInt) {
  TSwitchParams p;
  const bool local = RecordParam(params, 0, &p.local);
  const bool dst = RecordParam(params, 1, &p.dst);
  p.bRtp = IntParam(params, 2);
  p.bSrc = IntParam(params, 3);
  p.bMod = IntParam(params, 4);
  const bool src = RecordParam(params, 5, &p.src);
  const bool mod = RecordParam(params, 6, &p.mod);
  if (readOption) p.option = IntParam(params, 7);
  else if (optionMustBeInt) (void)IntParam(params, 7);
  p.records = local && dst && src && mod;
  return p;
}

// 0 done, 1 failed.
void Answer(XmlRpcValue& result, int done) { result = done ? 0 : 1; }

}  // namespace rpc_methods

using rpc_methods::Answer;
using rpc_methods::ReadSwitchParams;

void CAddSwitch::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  const auto p = ReadSwitchParams(params, /*readOption=*/false, /*optionMustBeInt=*/false);
  Answer(result, p.records && CRtpSwitchMgr::Instance().AddSwitch(p.local, p.dst, p.bRtp, p.bSrc, p.bMod, p.src,
                                                                    p.mod));
}

void CRemoveSwitch::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  const auto p = ReadSwitchParams(params, /*readOption=*/false, /*optionMustBeInt=*/true);
  Answer(result, p.records && CRtpSwitchMgr::Instance().RemoveSwitch(p.local, p.dst, p.bRtp, p.bSrc, p.bMod, p.src,
                                                                       p.mod));
}

void CAddRtpRtcpSwitch::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  const auto p = ReadSwitchParams(params, /*readOption=*/true, /*optionMustBeInt=*/true);
  Answer(result, p.records && CRtpSwitchMgr::Instance().AddRtpRtcpSwitch(p.local, p.dst, p.bRtp, p.bSrc, p.bMod,
                                                                           p.src, p.mod, p.option));
}

void CRemoveRtpRtcpSwitch::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  const auto p = ReadSwitchParams(params, /*readOption=*/true, /*optionMustBeInt=*/true);
  Answer(result, p.records && CRtpSwitchMgr::Instance().RemoveRtpRtcpSwitch(p.local, p.dst, p.bRtp, p.bSrc, p.bMod,
                                                                              p.src, p.mod, p.option));
}

void CAddDump::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  mt::TNetAddr addr;
  (void)rpc_methods::RecordParam(params, 0, &addr);
  result = 1;
}

void CRemoveDump::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  mt::TNetAddr addr;
  (void)rpc_methods::RecordParam(params, 0, &addr);
  result = 1;
}

void CGetPortFunc::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  const std::string key = rpc_methods::Param(params, 0, XmlRpc::XmlRpcValue::TypeString, "a string");
  const int bV4 = rpc_methods::IntParam(params, 1);
  mt::port::TPort port;
  const int got = mtGetPort(key.c_str(), &port, bV4);
  XmlRpc::XmlRpcValue answer;
  answer[0] = got;
  if (got == 1) {
    XmlRpc::XmlRpcValue rec;
    if (SetPbDataToXmlRpcParam(port, rec)) answer[1] = rec;
    else answer[0] = 0;
  }
  result = answer;
}
