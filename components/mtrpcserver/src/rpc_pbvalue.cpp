// Schema records as XML-RPC base64 values of their protobuf encoding.

#include "mtrpcserver/rpc_pbvalue.h"

#include <google/protobuf/message_lite.h>

#include <limits>
#include <vector>

bool SetPbDataToXmlRpcParam(const google::protobuf::MessageLite& msg, XmlRpc::XmlRpcValue& value) {
  const size_t size = msg.ByteSizeLong();
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  std::vector<char> bytes(size);
  if (size > 0 && !msg.SerializeToArray(bytes.data(), static_cast<int>(size))) return false;
  value = XmlRpc::XmlRpcValue(bytes.data(), static_cast<int>(size));
  return true;
}

bool GetPbDataFromXmlRpcParam(XmlRpc::XmlRpcValue& value, google::protobuf::MessageLite* msg) {
  if (msg == nullptr || value.getType() != XmlRpc::XmlRpcValue::TypeBase64) return false;
  const XmlRpc::XmlRpcValue::BinaryData& bytes = value;
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  return msg->ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
}
