#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "zur/os.h"

namespace {

// A connected TCP pair on 127.0.0.1 with an ephemeral port.
struct TcpPair {
  int a = -1;
  int b = -1;
  TcpPair() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(listener, 1), 0);
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    a = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(connect(a, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    b = accept(listener, nullptr, nullptr);
    close(listener);
  }
  ~TcpPair() {
    if (a >= 0) close(a);
    if (b >= 0) close(b);
  }
};

TEST(OsSock, RecvOnAnIdleSocketReportsSuccessWithNothing) {
  TcpPair pair;
  char buf[16];
  uint32_t len = 99;
  const uint64_t eagain_before = ZurSockRecvEagainTotal();
  EXPECT_EQ(SockRecv(pair.b, buf, sizeof buf, &len), 1);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(ZurSockRecvEagainTotal() - eagain_before, 4u);  // tried four times
}

TEST(OsSock, RecvFromAClosedPeerFails) {
  TcpPair pair;
  close(pair.a);
  pair.a = -1;
  char buf[16];
  uint32_t len = 99;
  EXPECT_EQ(SockRecv(pair.b, buf, sizeof buf, &len), 0);
  EXPECT_EQ(len, 0u);
}

TEST(OsSock, RecvEdgeArguments) {
  TcpPair pair;
  char buf[4];
  uint32_t len = 5;
  EXPECT_EQ(SockRecv(-1, buf, sizeof buf, &len), 0);
  EXPECT_EQ(SockRecv(pair.b, nullptr, 4, &len), 0);
  EXPECT_EQ(SockRecv(pair.b, buf, 0, &len), 1);
  EXPECT_EQ(len, 0u);
}

TEST(OsSock, SendDeliversEveryByteOfALargeBuffer) {
  TcpPair pair;
  ASSERT_EQ(SockSetNonBlock(pair.a), 1);  // even on a non-blocking socket
  std::vector<char> data(4 * 1024 * 1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
  std::vector<char> got;
  std::thread reader([&] {
    char buf[65536];
    while (got.size() < data.size()) {
      const ssize_t n = recv(pair.b, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
  });
  EXPECT_EQ(SockSend(pair.a, data.data(), static_cast<uint32_t>(data.size())), 1);
  reader.join();
  EXPECT_EQ(got, data);
}

TEST(OsSock, SendToAGonePeerFailsWithoutSignal) {
  TcpPair pair;
  close(pair.b);
  pair.b = -1;
  std::vector<char> data(1 << 20, 'x');
  int result = 1;
  for (int i = 0; i < 10 && result == 1; ++i) result = SockSend(pair.a, data.data(), static_cast<uint32_t>(data.size()));
  EXPECT_EQ(result, 0);  // and the process is still here (no SIGPIPE)
  EXPECT_EQ(SockSend(-1, data.data(), 1), 0);
  EXPECT_EQ(SockSend(pair.a, nullptr, 1), 0);
}

TEST(OsSock, ShutdownChecksItsArguments) {
  TcpPair pair;
  EXPECT_EQ(SockShutdown(-1, 2), 0);
  EXPECT_EQ(SockShutdown(pair.a, 3), 0);
  EXPECT_EQ(SockShutdown(pair.a, 1), 1);
  char c;
  EXPECT_EQ(recv(pair.b, &c, 1, 0), 0);  // the peer sees the end of stream
}

TEST(OsSock, CloseRefusesTheStandardDescriptors) {
  EXPECT_EQ(SockClose(-1), 0);
  EXPECT_EQ(SockClose(1), 0);
  EXPECT_NE(fcntl(1, F_GETFD), -1);  // stdout is still open
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GT(s, 2);
  EXPECT_EQ(SockClose(s), 1);
  EXPECT_EQ(fcntl(s, F_GETFD), -1);
}

TEST(OsSock, AddressConversions) {
  in_addr a{};
  EXPECT_EQ(ZurInetPton(AF_INET, "127.0.0.1", &a), 1);
  EXPECT_EQ(ntohl(a.s_addr), INADDR_LOOPBACK);
  EXPECT_EQ(ZurInetPton(AF_INET, "not an address", &a), 0);
  char buf[INET6_ADDRSTRLEN];
  ASSERT_NE(ZurInetNtop(AF_INET, &a, buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "127.0.0.1");
  EXPECT_EQ(ZurInetNtop(AF_INET, &a, buf, 4), nullptr);
  EXPECT_EQ(SockInit(), 1);
  EXPECT_EQ(SockCleanUp(), 1);
}

}  // namespace
