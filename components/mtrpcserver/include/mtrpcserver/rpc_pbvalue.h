#pragma once
// Schema records as XML-RPC values: a base64 value holding the record's
// protobuf encoding. Shared by the media RPC client and the methods that
// serve it.

#include <xmlrpcpp/XmlRpcValue.h>

namespace google::protobuf {
class MessageLite;
}

// Encodes msg into value (a base64 value); false when it cannot be encoded.
bool SetPbDataToXmlRpcParam(const google::protobuf::MessageLite& msg, XmlRpc::XmlRpcValue& value);
// Parses the bytes of a base64 value into *msg; false when value is not
// base64 or the bytes do not parse.
bool GetPbDataFromXmlRpcParam(XmlRpc::XmlRpcValue& value, google::protobuf::MessageLite* msg);
