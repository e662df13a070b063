// What our request framing adds to the XML-RPC library, seen from a raw
// client of the data store: the head ends at a blank line of CRLF or LF line
// ends, the body is read by its Content-length (a header name in any case);
// a missing or bad length, a body over the limit or one cut short closes the
// connection without an answer; "Connection: close" is honoured, and
// otherwise the connection serves the next call. The answers are the
// methods' arrays.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "mtdss/mtdss.h"
#include "zurtest/loopback.h"

namespace {

constexpr const char kMissingKeyCall[] =
    "<?xml version=\"1.0\"?><methodCall><methodName>GetData</methodName><params>"
    "<param><value><string>emMt_Rt_Missing</string></value></param>"
    "<param><value><i4>16</i4></value></param></params></methodCall>";
// GetData's answer for a missing key: the array [1].
constexpr const char kMissingKeyAnswer[] = "<array><data><value><i4>1</i4></value></data></array>";

class RawClient : public zurtest::LoopbackClient {
 public:
  explicit RawClient(uint16_t port) : LoopbackClient(port) {}
  std::string ReadAnswer() { return ReadHttpAnswer(); }
  // After an answer: true when the server closed (bounded by the receive
  // limit), false when it keeps the connection (checked without waiting).
  bool ClosedAfterAnswer(bool expectClosed) { return expectClosed ? WaitClosed() : !IsOpen(); }
};

class DssFramingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = 0;
    ASSERT_EQ(InitDSS(&port_, nullptr), 1);
    path_ = "/RPC2/" + DssAccessToken();
  }
  void TearDown() override { QuitDSS(); }

  uint16_t port_ = 0;
  std::string path_;
};

TEST_F(DssFramingTest, RequestsAreFramedByTheirHeadAndLength) {
  const std::string body = kMissingKeyCall;
  const std::string length = std::to_string(body.size());
  struct Case {
    const char* name;
    std::string head;   // request line and headers, without the blank line
    std::string rest;   // the blank line and what follows
    bool endSending;    // the client ends its side after sending
    bool answered;      // an answer with the method's array comes
    bool closed;        // the server closes the connection afterwards
  } cases[] = {
      {"CRLF lines, kept open", "POST " + path_ + " HTTP/1.1\r\nContent-length: " + length, "\r\n\r\n" + body, false,
       true, false},
      {"LF lines", "POST " + path_ + " HTTP/1.1\nContent-length: " + length, "\n\n" + body, false, true, false},
      {"header name in any case", "POST " + path_ + " HTTP/1.1\r\ncontent-LENGTH:   " + length,
       "\r\n\r\n" + body, false, true, false},
      {"Connection: close", "POST " + path_ + " HTTP/1.1\r\nConnection: close\r\nContent-length: " + length,
       "\r\n\r\n" + body, false, true, true},
      {"no Content-length", "POST " + path_ + " HTTP/1.1\r\nHost: x", "\r\n\r\n" + body, false, false, true},
      {"length not a number", "POST " + path_ + " HTTP/1.1\r\nContent-length: 12x", "\r\n\r\n" + body, false, false,
       true},
      {"body over the limit", "POST " + path_ + " HTTP/1.1\r\nContent-length: 1000000", "\r\n\r\n" + body, false,
       false, true},
      {"body cut short", "POST " + path_ + " HTTP/1.1\r\nContent-length: " + std::to_string(body.size() + 10),
       "\r\n\r\n" + body, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(port_);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.Send(c.head));
    ASSERT_TRUE(client.Send(c.rest));
    if (c.endSending) client.EndSending();
    const std::string answer = client.ReadAnswer();
    if (c.answered) {
      EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
      EXPECT_NE(answer.find(kMissingKeyAnswer), std::string::npos) << answer;
    } else {
      EXPECT_EQ(answer, "");
    }
    EXPECT_EQ(client.ClosedAfterAnswer(c.closed), c.closed);
  }
}

TEST_F(DssFramingTest, AKeptConnectionServesTheNextCall) {
  const std::string body = kMissingKeyCall;
  const std::string request =
      "POST " + path_ + " HTTP/1.1\r\nContent-length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  RawClient client(port_);
  ASSERT_TRUE(client.connected());
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    ASSERT_TRUE(client.Send(request));
    EXPECT_NE(client.ReadAnswer().find(kMissingKeyAnswer), std::string::npos);
  }
}

}  // namespace
