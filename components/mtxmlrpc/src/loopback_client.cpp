// Loopback XML-RPC client: a changeable target, our own response-head
// framing and the bounded wait for a reply.

#include "mtxmlrpc/loopback_client.h"

#include <algorithm>
#include <chrono>

#include <xmlrpcpp/XmlRpcException.h>
#include <xmlrpcpp/XmlRpcSocket.h>
#include <xmlrpcpp/XmlRpcValue.h>

#include "http_head.h"

namespace mtxmlrpc {

namespace {

constexpr const char* kHost = "127.0.0.1";
// Longest response head (status line and headers) read.
constexpr size_t kMaxResponseHead = 16384;
// Longest single wait of the dispatcher within a call's time.
constexpr double kWaitSliceSeconds = 0.02;

// Clears the client's busy flag however Execute() ends.
class BusyGuard {
 public:
  explicit BusyGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyGuard() { flag_ = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TResponseFrame FrameResponseHead(const std::string& received, bool eof) {
  TResponseFrame frame;
  if (!detail::HeadComplete(received)) {
    frame.kind = eof || received.size() > kMaxResponseHead ? TResponseFrame::kClose : TResponseFrame::kMore;
    return frame;
  }
  const size_t headLen = detail::HeadLength(received);
  if (headLen > kMaxResponseHead) {
    frame.kind = TResponseFrame::kClose;
    return frame;
  }
  const long bodyLen = detail::ContentLength(received.substr(0, headLen));
  if (bodyLen <= 0) {
    frame.kind = TResponseFrame::kClose;
    return frame;
  }
  frame.kind = TResponseFrame::kResponse;
  frame.headLen = headLen;
  frame.bodyLen = static_cast<size_t>(bodyLen);
  return frame;
}

CLoopbackRpcClient::CLoopbackRpcClient(int port, const std::string& path) : XmlRpcClient(kHost, port, path.c_str()) {}

void CLoopbackRpcClient::SetTarget(int port, const std::string& path) {
  close();
  _port = port;
  _uri = path;
}

bool CLoopbackRpcClient::Execute(const char* method, const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result,
                                 uint32_t timeoutMs) {
  // The library's execute() with its endless wait replaced by a deadline.
  if (_executing) return false;
  BusyGuard busy(_executing);
  _sendAttempts = 0;
  _isFault = false;
  try {
    if (!setupConnection() || !generateRequest(method, params)) {
      close();
      return false;
    }
    result.clear();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // work() returns once this client stops watching its socket (the reply
    // is read, or the call failed) or, at the earliest, after the time given:
    // each of its waits takes that whole time again, so it is given short
    // slices and the deadline is ours.
    while (!_disp._sources.empty()) {
      const Clock::time_point now = Clock::now();
      if (now >= deadline) break;
      const std::chrono::duration<double> left = deadline - now;
      _disp.work(std::min(left.count(), kWaitSliceSeconds));
    }
    if (_connectionState != IDLE || !parseResponse(result)) {
      _header.clear();
      close();
      return false;
    }
  } catch (const XmlRpc::XmlRpcException&) {
    _header.clear();
    close();
    return false;
  }
  // As the library does: a server that does not keep the connection (no
  // HTTP/1.1 200) may close it under us, so it is not reused.
  if (_header.compare(0, 15, "HTTP/1.1 200 OK") != 0) close();
  _header.clear();
  return true;
}

bool CLoopbackRpcClient::readHeader() {
  bool eof = false;
  const size_t before = _header.size();
  const bool readOk = XmlRpc::XmlRpcSocket::nbRead(getfd(), _header, &eof);
  _eof = eof;  // as the library keeps it: a closed connection is not reused
  if (!readOk || (eof && _header.empty())) {
    // A read error, or an idle connection the server closed: the library's
    // step reports it and, for the latter, reconnects and sends the request
    // again.
    _header.resize(before);
    return XmlRpcClient::readHeader();
  }
  const TResponseFrame frame = FrameResponseHead(_header, eof);
  switch (frame.kind) {
    case TResponseFrame::kMore: return true;
    case TResponseFrame::kClose: close(); return false;
    case TResponseFrame::kResponse: break;
  }
  _response = _header.substr(frame.headLen);
  _contentLength = static_cast<int>(frame.bodyLen);
  _header.resize(frame.headLen);  // the library reads the status line from it to keep the connection
  _connectionState = READ_RESPONSE;
  return true;
}

}  // namespace mtxmlrpc
