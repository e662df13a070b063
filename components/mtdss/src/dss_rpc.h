#pragma once
// The data store's XML-RPC server (XmlRpc++ stays in this private header).
//
// It serves a socket bound to 127.0.0.1 and frames requests through the
// shared loopback server; only the request path "/RPC2/<token>" is served,
// any other path is answered 403 and closed.

#include <string>

#include <xmlrpcpp/XmlRpcServerMethod.h>

#include "mtxmlrpc/loopback_server.h"

namespace mtdss {

class CDssValueStore;

class CDssRpcServer;

class CGetData : public XmlRpc::XmlRpcServerMethod {
 public:
  CGetData(XmlRpc::XmlRpcServer* server, CDssValueStore* store);
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
  std::string help() override { return "GetData"; }

 private:
  CDssValueStore* store_;
};

class CSetData : public XmlRpc::XmlRpcServerMethod {
 public:
  CSetData(XmlRpc::XmlRpcServer* server, CDssValueStore* store);
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
  std::string help() override { return "SetData"; }

 private:
  CDssValueStore* store_;
};

class CDelData : public XmlRpc::XmlRpcServerMethod {
 public:
  CDelData(XmlRpc::XmlRpcServer* server, CDssValueStore* store);
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
  std::string help() override { return "DelData"; }

 private:
  CDssValueStore* store_;
};

class CDssRpcServer : public mtxmlrpc::CLoopbackRpcServer {
 public:
  CDssRpcServer(CDssValueStore* store, std::string token);
  ~CDssRpcServer() override;

 private:
  CGetData get_;
  CSetData set_;
  CDelData del_;
};

}  // namespace mtdss
