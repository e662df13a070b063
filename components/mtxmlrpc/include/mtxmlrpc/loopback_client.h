#pragma once
// An XmlRpc++ client of a loopback server (127.0.0.1) that can be pointed at
// another port and path, reads the response head itself and waits for a
// reply for a bounded time only.
//
// The head: the library's own header step loses part of some bodies (a
// base64 value whose text ends exactly at a line break, i.e. a multiple of
// 54 bytes: the library's encoder then writes a NUL byte after the break,
// where its header step, reading the body as a C string, stops), and the
// call then waits for bytes that never come. The client frames the head
// itself (FrameResponseHead) and hands the library the body by
// Content-length.
//
// The wait: the library's execute() waits for the reply without limit.
// Execute() gives up after the time given, closes the connection (a late
// reply is never taken for the next call's) and fails.

#include <cstddef>
#include <cstdint>
#include <string>

#include <xmlrpcpp/XmlRpcClient.h>

namespace mtxmlrpc {

// What the client makes of the bytes it has read so far of a response (status
// line, headers, the start of the body):
// - kMore: the head is not complete yet; wait for more bytes;
// - kClose: give up the call and close (the head is longer than 16 KB or
//   ended by the server, or its Content-length is missing, 0 or not a
//   number);
// - kResponse: the head is the headLen bytes (its blank line included) and
//   the body has bodyLen bytes, of which the rest of `received` is the start.
struct TResponseFrame {
  enum Kind { kMore, kClose, kResponse };
  Kind kind = kMore;
  size_t headLen = 0;
  size_t bodyLen = 0;
};
// eof: the server has ended its side.
TResponseFrame FrameResponseHead(const std::string& received, bool eof);

class CLoopbackRpcClient : public XmlRpc::XmlRpcClient {
 public:
  CLoopbackRpcClient(int port, const std::string& path);

  // Points the client at another port and path; a kept connection is closed
  // (another port, or a server that closed every connection when it
  // restarted).
  void SetTarget(int port, const std::string& path);

  // As the library's execute(), waiting at most timeoutMs (monotonic time) for
  // the request to go out and the whole reply to come back. False when the
  // call failed (no connection, no reply in time: the connection is then
  // closed) or the client is busy; a fault reply is true with isFault().
  bool Execute(const char* method, const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result,
               uint32_t timeoutMs);

 protected:
  bool readHeader() override;
};

}  // namespace mtxmlrpc
