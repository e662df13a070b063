// The data store's XML-RPC methods, the loopback server and its token check.

#include "dss_rpc.h"

#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <xmlrpcpp/XmlRpcDispatch.h>
#include <xmlrpcpp/XmlRpcServerConnection.h>
#include <xmlrpcpp/XmlRpcSource.h>
#include <xmlrpcpp/XmlRpcValue.h>

#include "dss_value_store.h"
#include "mtlog/mtlog.h"

namespace mtdss {

namespace {

constexpr const char* kModule = "MDL_DSSERVER";
// Longest request head (request line and headers) read before the check.
constexpr size_t kMaxHead = 16384;
constexpr const char kForbidden[] =
    "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-length: 0\r\nConnection: close\r\n\r\n";

bool SameText(const std::string& a, const std::string& b) {
  // Constant time in the presented text's content.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The path of a request line "METHOD SP PATH SP VERSION".
std::string RequestPath(const std::string& head) {
  const size_t eol = head.find_first_of("\r\n");
  const std::string line = head.substr(0, eol);
  const size_t sp1 = line.find(' ');
  if (sp1 == std::string::npos) return {};
  const size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string::npos) return {};
  return line.substr(sp1 + 1, sp2 - sp1 - 1);
}

bool HeadComplete(const std::string& head) {
  return head.find("\r\n\r\n") != std::string::npos || head.find("\n\n") != std::string::npos;
}

// Longest request body taken (a SetData of the largest value, base64 and
// XML around it, fits well).
constexpr size_t kMaxBody = 4 * kDssSetBufLen;

// Length of the head including its blank line (the head must be complete).
size_t HeadLength(const std::string& text) {
  const size_t crlf = text.find("\r\n\r\n");
  const size_t lf = text.find("\n\n");
  if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) return crlf + 4;
  return lf + 2;
}

// The value of a header field (name without ":", any case); "" when absent.
std::string HeaderValue(const std::string& head, const char* name) {
  const size_t nameLen = std::strlen(name);
  size_t pos = 0;
  while (pos < head.size()) {
    size_t eol = head.find('\n', pos);
    if (eol == std::string::npos) eol = head.size();
    const std::string line = head.substr(pos, eol - pos);
    if (line.size() > nameLen && line[nameLen] == ':' && strncasecmp(line.c_str(), name, nameLen) == 0) {
      size_t b = nameLen + 1;
      size_t e = line.size();
      while (b < e && (line[b] == ' ' || line[b] == '\t')) ++b;
      while (e > b && (line[e - 1] == '\r' || line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
      return line.substr(b, e - b);
    }
    pos = eol + 1;
  }
  return {};
}

// The body length the head announces; -1 when missing or not a number.
long ContentLength(const std::string& head) {
  const std::string value = HeaderValue(head, "Content-length");
  if (value.empty() || value.size() > 9) return -1;
  long n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool ConnectionClose(const std::string& head) {
  return strcasecmp(HeaderValue(head, "Connection").c_str(), "close") == 0;
}

// One client connection: reads the request head itself, lets the library
// go on only when the path carries the token.
class CDssConnection : public XmlRpc::XmlRpcServerConnection {
 public:
  CDssConnection(int fd, CDssRpcServer* server) : XmlRpcServerConnection(fd, server, true), server_(server) {}

  unsigned handleEvent(unsigned eventType) override {
    if (_connectionState != READ_HEADER) return XmlRpcServerConnection::handleEvent(eventType);
    bool eof = false;
    if (!ReadAvailable(&eof)) return 0;
    if (!HeadComplete(_header)) {
      if (eof || _header.size() > kMaxHead) return 0;
      return XmlRpc::XmlRpcDispatch::ReadableEvent;
    }
    if (SameText(RequestPath(_header), server_->AccessPath())) {
      // The body is taken here too, by its Content-length, and handed to the
      // library as a complete request: the library's own header step loses
      // part of some bodies (a base64 value whose text ends exactly at a
      // line break, i.e. a multiple of 54 bytes), and the connection then
      // waits for bytes that never come.
      const size_t headLen = HeadLength(_header);
      const long bodyLen = ContentLength(_header.substr(0, headLen));
      if (bodyLen < 0 || static_cast<size_t>(bodyLen) > kMaxBody) return 0;
      if (_header.size() - headLen < static_cast<size_t>(bodyLen)) {
        if (eof) return 0;
        return XmlRpc::XmlRpcDispatch::ReadableEvent;
      }
      _keepAlive = !ConnectionClose(_header.substr(0, headLen));
      _request = _header.substr(headLen, static_cast<size_t>(bodyLen));
      _contentLength = static_cast<int>(bodyLen);
      _header.clear();
      _connectionState = READ_REQUEST;
      return XmlRpcServerConnection::handleEvent(eventType);
    }
    mtLogWarn(kModule, "[CDssConnection::handleEvent] request refused: wrong access path\n");
    _header.clear();
    _request.clear();
    _response = kForbidden;
    _bytesWritten = 0;
    _keepAlive = false;
    _connectionState = WRITE_RESPONSE;
    return XmlRpcServerConnection::handleEvent(eventType);
  }

 private:
  // Appends what the socket holds to _header; false on a read error.
  bool ReadAvailable(bool* eof) {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::recv(getfd(), buf, sizeof buf, 0);
      if (n > 0) {
        _header.append(buf, static_cast<size_t>(n));
        if (_header.size() > kMaxHead + kMaxBody) return true;
        continue;
      }
      if (n == 0) {
        *eof = true;
        return true;
      }
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
  }

  CDssRpcServer* server_;
};


}  // namespace

std::string DssAccessPath(const std::string& token) { return "/RPC2/" + token; }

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

// Read end of the wake pipe: ends the dispatcher's work() on the server task.
class CDssRpcServer::WakeSource : public XmlRpc::XmlRpcSource {
 public:
  WakeSource(int fd, XmlRpc::XmlRpcDispatch* disp) : XmlRpcSource(fd, false), disp_(disp) {}
  unsigned handleEvent(unsigned) override {
    char buf[64];
    while (::read(getfd(), buf, sizeof buf) > 0) {
    }
    disp_->exit();
    return XmlRpc::XmlRpcDispatch::ReadableEvent;
  }
  // The pipe belongs to the server; the dispatcher's clear() must not close it.
  void close() override {}

 private:
  XmlRpc::XmlRpcDispatch* disp_;
};

CDssRpcServer::CDssRpcServer(CDssValueStore* store, std::string token)
    : path_(DssAccessPath(token)), get_(this, store), set_(this, store), del_(this, store) {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    wake_ = std::make_unique<WakeSource>(wakeRead_, &_disp);
  }
}

CDssRpcServer::~CDssRpcServer() {
  shutdown();
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void CDssRpcServer::ServeSocket(int fd, int port) {
  // As bindAndListen does after binding.
  setfd(fd);
  _port = port;
  _disp.addSource(this, XmlRpc::XmlRpcDispatch::ReadableEvent);
  if (wake_) _disp.addSource(wake_.get(), XmlRpc::XmlRpcDispatch::ReadableEvent);
}

void CDssRpcServer::Serve() {
  while (!stop_.load()) work(-1.0);
}

void CDssRpcServer::Stop() {
  stop_.store(true);
  if (wakeWrite_ >= 0) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &c, 1);
  }
}

void CDssRpcServer::CloseAll() {
  shutdown();
  if (wakeRead_ >= 0) {
    char buf[64];
    while (::read(wakeRead_, buf, sizeof buf) > 0) {
    }
  }
  stop_.store(false);
}

XmlRpc::XmlRpcServerConnection* CDssRpcServer::createConnection(int socket) {
  return new CDssConnection(socket, this);
}

}  // namespace mtdss
