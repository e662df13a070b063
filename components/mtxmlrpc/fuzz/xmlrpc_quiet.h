#pragma once
// The XML-RPC library's own error and log lines, silenced for the fuzz
// targets (their inputs are mostly malformed, each one would print).

#include <xmlrpcpp/XmlRpcUtil.h>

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

}  // namespace mtxmlrpcfuzz
