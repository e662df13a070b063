#pragma once
// The data store's XML-RPC server (XmlRpc++ stays in this private header).
//
// The library's own bindAndListen binds every interface; ServeSocket takes a
// socket the caller bound to 127.0.0.1 and registers it the way
// bindAndListen does (descriptor, port, readable in the dispatcher).
// Each connection checks the request path "/RPC2/<token>" before the library
// parses the request; any other path is answered 403 and closed.

#include <atomic>
#include <memory>
#include <string>

#include <xmlrpcpp/XmlRpcServer.h>
#include <xmlrpcpp/XmlRpcServerMethod.h>

namespace mtdss {

class CDssValueStore;

// The path a client must request.
std::string DssAccessPath(const std::string& token);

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

class CDssRpcServer : public XmlRpc::XmlRpcServer {
 public:
  CDssRpcServer(CDssValueStore* store, std::string token);
  ~CDssRpcServer() override;
  CDssRpcServer(const CDssRpcServer&) = delete;
  CDssRpcServer& operator=(const CDssRpcServer&) = delete;

  const std::string& AccessPath() const { return path_; }
  // Registers a listening, non-blocking socket (owned from now on).
  void ServeSocket(int fd, int port);
  // Serves one request at a time until Stop(); runs on the server task.
  void Serve();
  // Any thread: makes Serve() return soon.
  void Stop();
  // After Serve() has returned: closes the listening socket and every
  // connection and clears the stop request for the next Serve().
  void CloseAll();

 protected:
  XmlRpc::XmlRpcServerConnection* createConnection(int socket) override;

 private:
  class WakeSource;

  std::string path_;
  CGetData get_;
  CSetData set_;
  CDelData del_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::unique_ptr<WakeSource> wake_;
  std::atomic<bool> stop_{false};
};

}  // namespace mtdss
