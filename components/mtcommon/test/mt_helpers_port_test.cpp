// The random pick of a free H.323 calling port, against real sockets.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "helpers_test_util.h"
#include "mtcommon/mthelpers.h"

namespace {

// A TCP socket listening on 0.0.0.0:port (0: any free port); -1 when taken.
int Listen(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

uint16_t PortOf(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// Two listening sockets on neighbouring ports p and p + 1.
struct BusyPair {
  BusyPair() {
    for (int attempt = 0; attempt < 50 && low == 0; ++attempt) {
      const int a = Listen(0);
      if (a < 0) continue;
      const uint16_t p = PortOf(a);
      const int b = p < 65535 ? Listen(static_cast<uint16_t>(p + 1)) : -1;
      if (b < 0) {
        close(a);
        continue;
      }
      fds[0] = a;
      fds[1] = b;
      low = p;
    }
  }
  ~BusyPair() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  int fds[2] = {-1, -1};
  uint16_t low = 0;
};

class H323CallingPort : public helpers_test::PrintFixture {};

TEST_F(H323CallingPort, EveryPortBusyTakesThe21stTry) {
  BusyPair busy;
  ASSERT_NE(busy.low, 0);
  const uint16_t port = MtGetH323CallingPortFromRange(busy.low, static_cast<uint16_t>(busy.low + 1));
  EXPECT_GE(port, busy.low);
  EXPECT_LE(port, busy.low + 1);
  const std::string printed = TakePrinted();
  EXPECT_NE(printed.find("[MtGetH323CallingPortFromRange] times=21, port=" + std::to_string(port)), std::string::npos)
      << printed;
}

TEST_F(H323CallingPort, FreePortIsTakenAtOnce) {
  // A port the system just handed out and released, with its neighbour
  // below: both are almost surely free a moment later.
  int fd = Listen(0);
  ASSERT_GE(fd, 0);
  const uint16_t p = PortOf(fd);
  close(fd);
  ASSERT_GT(p, 2);
  const uint16_t port = MtGetH323CallingPortFromRange(static_cast<uint16_t>(p - 1), p);
  EXPECT_GE(port, p - 1);
  EXPECT_LE(port, p);
  const std::string printed = TakePrinted();
  EXPECT_NE(printed.find("[MtGetH323CallingPortFromRange] times="), std::string::npos) << printed;
  EXPECT_EQ(printed.find("times=21"), std::string::npos) << printed;
}

TEST(H323CallingPortRange, DegenerateRanges) {
  EXPECT_EQ(MtGetH323CallingPortFromRange(5000, 5000), 5000);
  EXPECT_EQ(MtGetH323CallingPortFromRange(6000, 5000), 0);
}

}  // namespace
