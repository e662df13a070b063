// The loopback servers' request framing on its own: what a connection makes
// of the bytes read so far, before the library sees any of them.

#include <gtest/gtest.h>

#include <string>

#include "mtxmlrpc/loopback_server.h"

namespace {

using mtxmlrpc::FrameRequest;
using mtxmlrpc::TRequestFrame;

// The over-limit row sends a Content-length of 101, one more than this.
constexpr size_t kMaxBody = 100;

// Each row feeds one received buffer to FrameRequest() and states the frame it must give, so a new
// framing rule needs only a new row.
TEST(RequestFrame, CutsTheBodyByItsHeadAndLength) {
  const std::string path = mtxmlrpc::AccessPath("tok");
  const std::string crlfHead = "POST " + path + " HTTP/1.1\r\nContent-length: 5\r\n\r\n";
  struct Case {
    const char* name;
    std::string received;
    // True once the client has ended its side. It turns waiting into giving up: the head plus
    // "hel" of a five-byte body gives kMore while this is false and kClose when it is true.
    bool eof;
    // Empty accepts whatever path the request names; otherwise a different or absent path gives
    // kForbidden.
    std::string accessPath;
    TRequestFrame::Kind kind;
    // Counts the blank line that ends the head, so the body starts at this offset. The LF row: 17
    // bytes of request line, 18 of header and 1 for the blank line make 36.
    size_t headLen;
    size_t bodyLen;
    // Among the kRequest rows this is false only for the one with "Connection: Close"; without
    // that header the connection is kept.
    bool keepAlive;
  } cases[] = {
      {"CRLF head", crlfHead + "hello", false, path, TRequestFrame::kRequest, crlfHead.size(), 5, true},
      {"bytes after the body stay out of it", crlfHead + "hello POST", false, path, TRequestFrame::kRequest,
       crlfHead.size(), 5, true},
      {"LF head", "POST /x HTTP/1.1\nContent-length: 2\n\nab", false, "", TRequestFrame::kRequest, 36, 2, true},
      {"header name in any case, blanks around the value", "POST /x HTTP/1.1\r\ncontent-LENGTH:  2 \r\n\r\nab",
       false, "", TRequestFrame::kRequest, 41, 2, true},
      {"Connection: close", "POST /x HTTP/1.1\r\nConnection: Close\r\nContent-length: 0\r\n\r\n", false, "",
       TRequestFrame::kRequest, 58, 0, false},
      {"any path when none is set", "POST /other HTTP/1.1\r\nContent-length: 0\r\n\r\n", false, "",
       TRequestFrame::kRequest, 43, 0, true},
      {"head not complete", "POST /x HTTP/1.1\r\nContent-len", false, "", TRequestFrame::kMore, 0, 0, false},
      {"head not complete at the client's end", "POST /x HTTP/1.1\r\n", true, "", TRequestFrame::kClose, 0, 0,
       false},
      {"head longer than 16 KB", "POST /x HTTP/1.1\r\nX: " + std::string(16384, 'a'), false, "",
       TRequestFrame::kClose, 0, 0, false},
      {"body still coming", crlfHead + "hel", false, path, TRequestFrame::kMore, 0, 0, false},
      {"body cut by the client's end", crlfHead + "hel", true, path, TRequestFrame::kClose, 0, 0, false},
      {"no Content-length", "POST /x HTTP/1.1\r\nHost: a\r\n\r\nab", false, "", TRequestFrame::kClose, 0, 0, false},
      {"length not a number", "POST /x HTTP/1.1\r\nContent-length: 1x\r\n\r\nab", false, "", TRequestFrame::kClose, 0,
       0, false},
      {"length above the limit", "POST /x HTTP/1.1\r\nContent-length: 101\r\n\r\n", false, "", TRequestFrame::kClose,
       0, 0, false},
      {"other path", "POST /RPC2/tok2 HTTP/1.1\r\nContent-length: 0\r\n\r\n", false, path, TRequestFrame::kForbidden,
       0, 0, false},
      {"no path at all", "POST\r\nContent-length: 0\r\n\r\n", false, path, TRequestFrame::kForbidden, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, as all rows share the same expectations.
    SCOPED_TRACE(c.name);
    const TRequestFrame f = FrameRequest(c.received, c.eof, c.accessPath, kMaxBody);
    EXPECT_EQ(f.kind, c.kind);
    // The lengths and keepAlive are compared for whole requests only; the zeros and false in the
    // other rows are fillers.
    if (c.kind != TRequestFrame::kRequest) continue;
    EXPECT_EQ(f.headLen, c.headLen);
    EXPECT_EQ(f.bodyLen, c.bodyLen);
    EXPECT_EQ(f.keepAlive, c.keepAlive);
  }
}

}  // namespace
