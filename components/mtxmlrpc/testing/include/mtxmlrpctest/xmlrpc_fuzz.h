#pragma once
// What the fuzz targets of the loopback XML-RPC servers share: the library's
// own error and log lines silenced (the inputs are mostly malformed, each
// one would print), and a client's bytes served as a connection serves them.

#include <xmlrpcpp/XmlRpcUtil.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "mtxmlrpc/loopback_server.h"

namespace mtxmlrpcfuzz {

class QuietError : public XmlRpc::XmlRpcErrorHandler {
 public:
  void error(const char*) override {}
};

class QuietLog : public XmlRpc::XmlRpcLogHandler {
 public:
  void log(int, const char*) override {}
};

inline void SilenceXmlRpc() {
  static QuietError error;
  static QuietLog log;
  XmlRpc::XmlRpcErrorHandler::setErrorHandler(&error);
  XmlRpc::XmlRpcLogHandler::setLogHandler(&log);
  XmlRpc::setVerbosity(0);
}

// The bytes a client sent before it ended its side, framed as the
// connection frames them; a whole request is run as the connection runs it.
inline void ServeReceived(mtxmlrpc::CLoopbackRpcServer& server, const uint8_t* data, size_t size) {
  const std::string received(reinterpret_cast<const char*>(data), size);
  const mtxmlrpc::TRequestFrame frame = mtxmlrpc::FrameRequest(received, true, server.AccessPath(), server.MaxBody());
  if (frame.kind != mtxmlrpc::TRequestFrame::kRequest) return;
  (void)server.Respond(received.substr(frame.headLen, frame.bodyLen));
}

}  // namespace mtxmlrpcfuzz
