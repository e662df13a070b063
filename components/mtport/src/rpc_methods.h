#pragma once
// The media RPC server's methods. Each reads its parameters by position; a
// parameter that is missing or of another type is answered with a fault. The
// switch methods answer int 0 when done and 1 when failed.
//
// The objects are made when the program loads, without a server, and only
// added to one (XmlRpcServer::addMethod): a method made with a server would
// remove itself from it when the program ends, after the server is gone.

#include <string>

#include <xmlrpcpp/XmlRpcServerMethod.h>

// Reads emMt_Cfg_Port from the data store and initialises the port pool with
// it. 1, or 0 when the store cannot give the key (it is re-initialising, or
// the read fails).
int InitPort();

// "AddSwitch" and "RemoveSwitch": the switch parameters [0]-[6] ([7], the
// option, is not read by "AddSwitch"; "RemoveSwitch" needs it to be an int).
class CAddSwitch : public XmlRpc::XmlRpcServerMethod {
 public:
  CAddSwitch() : XmlRpcServerMethod("AddSwitch") {}
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
  std::string help() override { return "AddSwitch"; }
};

class CRemoveSwitch : public XmlRpc::XmlRpcServerMethod {
 public:
  CRemoveSwitch() : XmlRpcServerMethod("RemoveSwitch") {}
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
  std::string help() override { return "RemoveSwitch"; }
};

// "AddRtpRtcpSwitch" and "RemoveRtpRtcpSwitch": the eight switch parameters;
// the rule type comes from RTP/RTCP, the source flag and the option.
class CAddRtpRtcpSwitch : public XmlRpc::XmlRpcServerMethod {
 public:
  CAddRtpRtcpSwitch() : XmlRpcServerMethod("AddRtpRtcpSwitch") {}
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
  std::string help() override { return "AddRtpRtcpSwitch"; }
};

class CRemoveRtpRtcpSwitch : public XmlRpc::XmlRpcServerMethod {
 public:
  CRemoveRtpRtcpSwitch() : XmlRpcServerMethod("RemoveRtpRtcpSwitch") {}
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
  std::string help() override { return "RemoveRtpRtcpSwitch"; }
};

// "AddDump" and "RemoveDump": [0] an address; they change nothing and always
// answer 1.
class CAddDump : public XmlRpc::XmlRpcServerMethod {
 public:
  CAddDump() : XmlRpcServerMethod("AddDump") {}
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
  std::string help() override { return "AddDump"; }
};

class CRemoveDump : public XmlRpc::XmlRpcServerMethod {
 public:
  CRemoveDump() : XmlRpcServerMethod("RemoveDump") {}
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
  std::string help() override { return "RemoveDump"; }
};

// "GetPort": [0] the port key, [1] the family (1 IPv4, 0 IPv6); answers
// [1 done or 0 failed, the TPort when done]. Keeps the base class's help.
class CGetPortFunc : public XmlRpc::XmlRpcServerMethod {
 public:
  CGetPortFunc() : XmlRpcServerMethod("GetPort") {}
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
};
