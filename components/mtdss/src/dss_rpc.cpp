// The data store's XML-RPC methods and its server with the token path.

#include "dss_rpc.h"

#include <vector>

#include <xmlrpcpp/XmlRpcValue.h>

#include "dss_value_store.h"
#include "mtdss/mtdss.h"

namespace mtdss {

namespace {

// Longest request body taken (a SetData of the largest value, base64 and
// XML around it, fits well).
constexpr size_t kMaxBody = 4 * kDssSetBufLen;
static_assert(kMtDssIdleTimeoutMs == mtxmlrpc::kLoopbackIdleTimeoutMs, "one idle limit for both loopback servers");

}  // namespace


// ---- methods ------------------------------------------------------------------

CGetData::CGetData(XmlRpc::XmlRpcServer* server, CDssValueStore* store)
    : XmlRpcServerMethod("GetData", server), store_(store) {}

void CGetData::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  const std::string key = static_cast<std::string&>(params[0]);
  const int size = static_cast<int&>(params[1]);
  // Large enough for any node, so nothing is cut before the size check.
  std::vector<uint8_t> buf(kDssSetBufLen);
  uint32_t len = 0;
  const int rc = store_->Get(key, buf.data(), static_cast<uint32_t>(buf.size()), &len);
  if (rc == kDssNoKey) {
    result[0] = kDssNoKey;
    return;
  }
  if (rc == kDssBufTooSmall || size < 0 || len > static_cast<uint32_t>(size)) {
    result[0] = kDssBufTooSmall;
    result[1] = static_cast<int>(len);
    return;
  }
  result[0] = kDssOk;
  result[1] = XmlRpc::XmlRpcValue(buf.data(), static_cast<int>(len));
}

CSetData::CSetData(XmlRpc::XmlRpcServer* server, CDssValueStore* store)
    : XmlRpcServerMethod("SetData", server), store_(store) {}

void CSetData::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  const std::string key = static_cast<std::string&>(params[0]);
  const XmlRpc::XmlRpcValue::BinaryData& data = static_cast<XmlRpc::XmlRpcValue::BinaryData&>(params[1]);
  if (data.size() > kDssSetBufLen) {
    result[0] = kDssTooLarge;
    return;
  }
  result[0] = store_->Set(key, reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
}

CDelData::CDelData(XmlRpc::XmlRpcServer* server, CDssValueStore* store)
    : XmlRpcServerMethod("DelData", server), store_(store) {}

void CDelData::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  const std::string key = static_cast<std::string&>(params[0]);
  result[0] = store_->Del(key);
}

// ---- server -------------------------------------------------------------------

CDssRpcServer::CDssRpcServer(CDssValueStore* store, std::string token)
    : CLoopbackRpcServer(mtxmlrpc::AccessPath(token), kMaxBody, "MDL_DSSERVER",
                         mtxmlrpc::TConnectionLimits{kMtDssMaxConnections, kMtDssIdleTimeoutMs}),
      get_(this, store),
      set_(this, store),
      del_(this, store) {}

// Closes the sockets before the methods go.
CDssRpcServer::~CDssRpcServer() { shutdown(); }

}  // namespace mtdss
