// The port pool: the draw, random runs against the bitmaps and the system's
// ports, sequential ranges, giving back, and the listing.

#include "port_pool.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "port_log_fixture.h"
#include "zurtest/telnet_capture.h"

namespace port_pool_test {
namespace {

using ::testing::ElementsAreArray;
using port_log_fixture::PortLog;

constexpr char kUdpFailLine[] = "MDL_PORT [CPortPool::AllocUdp]vctPorts size is error... \n";
constexpr char kTcpFailLine[] = "MDL_PORT [CPortPool::AllocTcp]vctPorts size is error... \n";

// A socket holding a port the kernel chose, on the loopback address of the
// family, while the object lives (TCP sockets listen).
class HeldSocket {
 public:
  HeldSocket(int bUdp, int bV4) {
    fd_ = ::socket(bV4 ? AF_INET : AF_INET6, (bUdp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (bV4) {
      auto* a = reinterpret_cast<sockaddr_in*>(&ss);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      len = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      len = sizeof *a;
    }
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&ss), len) != 0) return;
    if (!bUdp && ::listen(fd_, 1) != 0) return;
    socklen_t got = sizeof ss;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &got) != 0) return;
    port_ = ntohs(bV4 ? reinterpret_cast<sockaddr_in*>(&ss)->sin_port : reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  }
  ~HeldSocket() { Release(); }
  // Frees the port before the object goes.
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  HeldSocket(const HeldSocket&) = delete;
  HeldSocket& operator=(const HeldSocket&) = delete;
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Draws from a script; once it runs out, 65535 (no run can start there).
class ScriptedDraws {
 public:
  explicit ScriptedDraws(std::vector<uint32_t> draws) : left_(draws.begin(), draws.end()) {}
  uint32_t operator()(uint32_t start, uint32_t end) {
    ++count_;
    EXPECT_EQ(start, CPortPool::kRandFirst);
    EXPECT_EQ(end, CPortPool::kRandEnd);
    if (left_.empty()) return CPortPool::kLastPort;
    const uint32_t next = left_.front();
    left_.pop_front();
    return next;
  }
  int count() const { return count_; }

 private:
  std::deque<uint32_t> left_;
  int count_ = 0;
};

// The set ports of a bitmap.
std::vector<uint16_t> SetPorts(const PortBitmap& bitmap) {
  std::vector<uint16_t> ports;
  for (uint32_t p = 0; p <= CPortPool::kLastPort; ++p) {
    if (bitmap.test(p)) ports.push_back(static_cast<uint16_t>(p));
  }
  return ports;
}

uint64_t UdpArg(uint16_t seed, uint16_t count) { return (uint64_t{count} << 48) | (uint64_t{seed} << 32); }
uint32_t TcpArg(uint16_t seed, uint16_t count) { return (uint32_t{count} << 16) | seed; }

// ---- the draw ------------------------------------------------------------------

TEST(PortPoolDraw, CoversStartToEndMinusOne) {
  CPortPool pool;
  std::set<uint32_t> seen;
  for (int i = 0; i < 400; ++i) {
    uint32_t p = 0;
    ASSERT_EQ(pool.GetRandPort(&p, 10, 14, 0), 1);
    seen.insert(p);
  }
  EXPECT_EQ(seen, (std::set<uint32_t>{10, 11, 12, 13}));
}

TEST(PortPoolDraw, EvenRuleGivesEvenPorts) {
  CPortPool pool;
  std::set<uint32_t> seen;
  for (int i = 0; i < 400; ++i) {
    uint32_t p = 0;
    ASSERT_EQ(pool.GetRandPort(&p, 11, 16, 1), 1);
    seen.insert(p);
  }
  EXPECT_EQ(seen, (std::set<uint32_t>{12, 14}));
}

TEST(PortPoolDraw, EmptyRangeFailsAndLeavesThePort) {
  struct Case {
    uint32_t start;
    uint32_t end;
  };
  for (const Case& c : {Case{20, 10}, Case{10, 10}}) {
    PortLog log;
    CPortPool pool;
    uint32_t p = 7;
    EXPECT_EQ(pool.GetRandPort(&p, c.start, c.end, 0), 0) << c.start << "-" << c.end;
    EXPECT_EQ(p, 7u);
    EXPECT_EQ(log.Text(), "MDL_PORT [CPortPool::GetRandPort]dwStartPort > dwEndPort \n");
  }
}

// A range without an even port: the draw gives up after its bound.
TEST(PortPoolDraw, EvenDrawIsBounded) {
  PortLog log;
  CPortPool pool;
  int draws = 0;
  pool.SetDrawForTest([&draws](uint32_t, uint32_t) -> uint32_t {
    ++draws;
    return draws > CPortPool::kEvenDrawLimit ? 20002 : 20001;  // even only past the bound
  });
  uint32_t p = 0;
  EXPECT_EQ(pool.GetRandPort(&p, 20001, 20002, 1), 0);
  EXPECT_EQ(draws, CPortPool::kEvenDrawLimit);
  EXPECT_EQ(p, 0u);
  // Before every draw after the first 51 odd ones.
  std::string expected;
  for (int i = CPortPool::kOddDrawsBeforeWarning; i < CPortPool::kEvenDrawLimit; ++i)
    expected += "MDL_PORT [CPortPool::GetRandPort]not apply evennumber \n";
  EXPECT_EQ(log.Text(), expected);
}

// An even port on the 53rd draw: the line stands before draws 52 and 53.
TEST(PortPoolDraw, TheOddRunIsToldBeforeEachDrawAfterTheFiftyFirst) {
  for (const int evenAt : {1, 51, 52, 53}) {
    SCOPED_TRACE(evenAt);
    PortLog log;
    CPortPool pool;
    int draws = 0;
    pool.SetDrawForTest([&draws, evenAt](uint32_t, uint32_t) -> uint32_t {
      ++draws;
      return draws == evenAt ? 20002 : 20001;
    });
    uint32_t p = 0;
    EXPECT_EQ(pool.GetRandPort(&p, 20001, 20003, 1), 1);
    EXPECT_EQ(p, 20002u);
    std::string expected;
    for (int i = CPortPool::kOddDrawsBeforeWarning; i < evenAt; ++i)
      expected += "MDL_PORT [CPortPool::GetRandPort]not apply evennumber \n";
    EXPECT_EQ(log.Text(), expected);
  }
}

// The pool seeds a generator of its own: the process's rand() sequence is
// not reseeded by an allocation.
TEST(PortPoolDraw, AllocationLeavesTheProcessGeneratorAlone) {
  std::srand(12345);
  const int expected = std::rand();
  std::srand(12345);
  CPortPool pool;
  pool.SetSystemCheckForTest([](uint16_t, int, int) { return 0; });
  PortList ports;
  ASSERT_EQ(pool.AllocUdp(UdpArg(3, 2), &ports, 0, 1, 1), 1);
  EXPECT_EQ(std::rand(), expected);
}

// Seed offset plus the current seconds: two pools seeded alike draw alike.
TEST(PortPoolDraw, SeedIsOffsetPlusSeconds) {
  auto run = [](uint64_t seconds, uint16_t seed) {
    CPortPool pool;
    pool.SetSystemCheckForTest([](uint16_t, int, int) { return 0; });
    pool.SetSecondsForTest([seconds] { return seconds; });
    PortList ports;
    EXPECT_EQ(pool.AllocUdp(UdpArg(seed, 4), &ports, 0, 1, 1), 1);
    return ports;
  };
  EXPECT_EQ(run(1000, 7), run(1000, 7));
  EXPECT_EQ(run(1000, 7), run(1003, 4));  // the same sum
  EXPECT_NE(run(1000, 7), run(1000, 8));
}

// ---- random runs (scripted draws, no system port in use) -------------------------

struct RunCase {
  const char* name;
  std::vector<uint32_t> draws;
  std::vector<uint32_t> marked;  // ports already handed out (UDP IPv4)
  uint16_t count;
  int bContinuous;
  int result;
  std::vector<uint16_t> ports;
  int drawsMade;
};

const RunCase kRunCases[] = {
    {"first draw fits", {30000}, {}, 2, 1, 1, {30000, 30001}, 1},
    // 65534 + 2 > 65535: never tried, so 65535 is never handed out by a pair.
    {"run past 65535 is not tried", {65534, 65533}, {}, 2, 1, 1, {65533, 65534}, 2},
    {"run with p + count = 65535 is tried", {65534}, {}, 1, 1, 1, {65534}, 1},
    {"run over a handed-out port is dropped", {30000, 30004}, {30001}, 2, 1, 1, {30004, 30005}, 2},
    {"odd start without the even rule", {30001}, {}, 3, 1, 1, {30001, 30002, 30003}, 1},
    {"draws run out", {}, {}, 2, 1, 0, {}, CPortPool::kAllocDraws},
    {"scattered: handed-out ports passed over", {40000, 30001, 40010}, {30001}, 2, 0, 1, {40000, 40010}, 3},
    {"scattered: a port drawn twice is taken once", {40000, 40000, 40002}, {}, 2, 0, 1, {40000, 40002}, 3},
    {"scattered: draws run out at count x 100", {}, {}, 3, 0, 0, {}, CPortPool::kAllocDraws * 3},
};

TEST(PortPoolRandomRun, Cases) {
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.name);
    PortLog log;
    CPortPool pool;
    pool.SetSystemCheckForTest([](uint16_t, int, int) { return 0; });
    ScriptedDraws script(c.draws);
    pool.SetDrawForTest([&script](uint32_t s, uint32_t e) { return script(s, e); });
    for (uint32_t p : c.marked) pool.MarkForTest(kPortUdpV4, p, p);
    const auto before = SetPorts(pool.Bitmap(kPortUdpV4));

    PortList ports = {1, 2, 3};  // emptied first
    EXPECT_EQ(pool.AllocUdp(UdpArg(0, c.count), &ports, 0, c.bContinuous, 1), c.result);
    EXPECT_THAT(ports, ElementsAreArray(c.ports));
    EXPECT_EQ(script.count(), c.drawsMade);
    std::set<uint16_t> expected(before.begin(), before.end());
    expected.insert(c.ports.begin(), c.ports.end());
    EXPECT_THAT(SetPorts(pool.Bitmap(kPortUdpV4)), ElementsAreArray(expected));
    for (int other : {kPortTcpV4, kPortUdpV6, kPortTcpV6}) EXPECT_TRUE(pool.Bitmap(other).none()) << other;
    EXPECT_EQ(log.Text(), c.result ? "" : kUdpFailLine);
  }
}

// Each twin logs its draws and its failure under its own name.
TEST(PortPoolRandomRun, TwinsLogUnderTheirOwnNames) {
  struct Case {
    int bUdp;
    const char* drawLine;
    const char* failLine;
  };
  for (const Case& c : {Case{0, "MDL_PORT [CPortPool::AllocTcp]GetRandPort = 30000 \n", kTcpFailLine},
                        Case{1, "MDL_PORT [CPortPool::AllocUdp]GetRandPort = 30000 \n", kUdpFailLine}}) {
    SCOPED_TRACE(c.bUdp);
    CPortPool pool;
    pool.SetSystemCheckForTest([](uint16_t, int, int) { return 0; });
    pool.SetDrawForTest([](uint32_t, uint32_t) -> uint32_t { return 30000; });
    PortList ports;
    {
      PortLog log(/*debug=*/true);
      ASSERT_EQ(c.bUdp ? pool.AllocUdp(UdpArg(0, 1), &ports, 0, 1, 1) : pool.AllocTcp(TcpArg(0, 1), &ports, 0, 1, 1), 1);
      EXPECT_NE(log.Text().find(c.drawLine), std::string::npos) << log.Text();
    }
    PortLog errors;
    // 30000 is now taken: every draw fails.
    EXPECT_EQ(c.bUdp ? pool.AllocUdp(UdpArg(0, 1), &ports, 0, 1, 1) : pool.AllocTcp(TcpArg(0, 1), &ports, 0, 1, 1), 0);
    EXPECT_TRUE(ports.empty());
    EXPECT_EQ(errors.Text(), c.failLine);
  }
}

TEST(PortPoolRandomRun, ZeroCountSucceedsWithoutTouchingTheList) {
  CPortPool pool;
  int draws = 0;
  pool.SetDrawForTest([&draws](uint32_t, uint32_t) -> uint32_t { return ++draws, 30000; });
  PortList ports = {1, 2};
  EXPECT_EQ(pool.AllocUdp(UdpArg(5, 0), &ports, 0, 1, 1), 1);
  EXPECT_EQ(pool.AllocTcp(TcpArg(5, 0), &ports, 0, 1, 1), 1);
  EXPECT_THAT(ports, ElementsAreArray({1, 2}));
  EXPECT_EQ(draws, 0);
}

// The argument packing of the twins: AllocTcp reads bits 0-31, AllocUdp
// bits 32-63 of the same table entry.
TEST(PortPoolRandomRun, TwinsReadTheirHalfOfTheEntry) {
  CPortPool pool;
  pool.SetSystemCheckForTest([](uint16_t, int, int) { return 0; });
  pool.SetDrawForTest([](uint32_t, uint32_t) -> uint32_t { return 30000; });
  const uint64_t entry = UdpArg(9, 3) | TcpArg(9, 1);
  PortList tcp;
  PortList udp;
  ASSERT_EQ(pool.AllocTcp(static_cast<uint32_t>(entry), &tcp, 0, 1, 0), 1);
  ASSERT_EQ(pool.AllocUdp(entry, &udp, 0, 1, 0), 1);
  EXPECT_THAT(tcp, ElementsAreArray({30000}));
  EXPECT_THAT(udp, ElementsAreArray({30000, 30001, 30002}));
  EXPECT_THAT(SetPorts(pool.Bitmap(kPortTcpV6)), ElementsAreArray({30000}));
  EXPECT_THAT(SetPorts(pool.Bitmap(kPortUdpV6)), ElementsAreArray({30000, 30001, 30002}));
  EXPECT_TRUE(pool.Bitmap(kPortUdpV4).none());
  EXPECT_TRUE(pool.Bitmap(kPortTcpV4).none());
}

// ---- the system's ports (real sockets) -------------------------------------------

struct SystemCase {
  const char* name;
  int bUdp;
  int bV4;
  int bitmap;
};
const SystemCase kSystemCases[] = {
    {"UDP over IPv4", 1, 1, kPortUdpV4},
    {"TCP over IPv4", 0, 1, kPortTcpV4},
    {"UDP over IPv6", 1, 0, kPortUdpV6},
    {"TCP over IPv6", 0, 0, kPortTcpV6},
};

// The first draw is a port a socket of this test holds: it is passed over
// and a later draw, a free port, is taken. The freed ports are ports the
// kernel handed out; another process may take one of them again before the
// pool looks, so three are offered and the pool takes the first still free.
TEST(PortPoolSystemPorts, PortInUseIsAvoided) {
  for (const SystemCase& c : kSystemCases) {
    SCOPED_TRACE(c.name);
    HeldSocket held(c.bUdp, c.bV4);
    ASSERT_NE(held.port(), 0);
    std::vector<uint32_t> draws = {held.port()};
    std::set<uint16_t> freed;
    for (int i = 0; i < 3; ++i) {
      HeldSocket once(c.bUdp, c.bV4);
      ASSERT_NE(once.port(), 0);
      draws.push_back(once.port());
      freed.insert(once.port());
    }  // each freed as its object goes
    CPortPool pool;
    ScriptedDraws script(draws);
    pool.SetDrawForTest([&script](uint32_t s, uint32_t e) { return script(s, e); });
    PortList ports;
    const int ok = c.bUdp ? pool.AllocUdp(UdpArg(0, 1), &ports, 0, 1, c.bV4)
                          : pool.AllocTcp(TcpArg(0, 1), &ports, 0, 1, c.bV4);
    ASSERT_EQ(ok, 1);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_NE(ports[0], held.port());
    EXPECT_EQ(freed.count(ports[0]), 1u) << ports[0];
    EXPECT_GE(script.count(), 2);
    EXPECT_THAT(SetPorts(pool.Bitmap(c.bitmap)), ElementsAreArray({ports[0]}));
  }
}

// The same with the pool's own generator: a pool seeded alike draws the same
// first port, which this test then holds, and takes another.
TEST(PortPoolSystemPorts, SeededDrawPassesOverAHeldPort) {
  auto draw = [] {
    CPortPool pool;
    pool.SetSecondsForTest([] { return uint64_t{777}; });
    PortList ports;
    EXPECT_EQ(pool.AllocUdp(UdpArg(0, 1), &ports, 0, 1, 1), 1);
    return ports;
  };
  const PortList first = draw();
  ASSERT_EQ(first.size(), 1u);
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(first[0]);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const PortList second = draw();
  ::close(fd);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], first[0]);
}

// ---- sequential ranges ---------------------------------------------------------

struct RangeCase {
  const char* name;
  std::vector<uint32_t> udpMarked;
  std::vector<uint32_t> tcpMarked;
  uint32_t count;
  uint32_t minimum;
  uint32_t start;
  int bEven;
  int bContinuous;
  int result;
  std::vector<uint16_t> ports;
};
const RangeCase kRangeCases[] = {
    {"from the minimum", {}, {}, 3, 100, 50, 0, 1, 1, {100, 101, 102}},
    {"from the start above the minimum", {}, {}, 2, 100, 200, 0, 1, 1, {200, 201}},
    {"even first port", {}, {}, 3, 101, 0, 1, 1, 1, {102, 103, 104}},
    {"run restarts after a UDP port", {101}, {}, 3, 100, 0, 0, 1, 1, {102, 103, 104}},
    {"a TCP port is passed over", {}, {101}, 3, 100, 0, 0, 1, 1, {100, 102, 103}},
    {"scattered passes over a UDP port", {101}, {}, 3, 100, 0, 0, 0, 1, {100, 102, 103}},
    {"even rule after a restart", {101}, {}, 2, 100, 0, 1, 1, 1, {102, 103}},
    {"up to 65535", {}, {}, 2, 65534, 0, 0, 1, 1, {65534, 65535}},
    {"scan ends first", {}, {}, 3, 65534, 0, 0, 1, 0, {}},
    {"nothing to take", {}, {}, 0, 100, 0, 0, 1, 1, {}},
};

TEST(PortPoolRange, Cases) {
  for (const RangeCase& c : kRangeCases) {
    SCOPED_TRACE(c.name);
    CPortPool pool;
    for (uint32_t p : c.udpMarked) pool.MarkForTest(kPortUdpV4, p, p);
    for (uint32_t p : c.tcpMarked) pool.MarkForTest(kPortTcpV4, p, p);
    PortList ports = {9};
    EXPECT_EQ(pool.AllocRange(c.count, &ports, c.minimum, c.start, c.bEven, c.bContinuous), c.result);
    EXPECT_THAT(ports, ElementsAreArray(c.ports));
    std::set<uint16_t> udp(c.udpMarked.begin(), c.udpMarked.end());
    std::set<uint16_t> tcp(c.tcpMarked.begin(), c.tcpMarked.end());
    udp.insert(c.ports.begin(), c.ports.end());
    tcp.insert(c.ports.begin(), c.ports.end());
    EXPECT_THAT(SetPorts(pool.Bitmap(kPortUdpV4)), ElementsAreArray(udp));
    EXPECT_THAT(SetPorts(pool.Bitmap(kPortTcpV4)), ElementsAreArray(tcp));
    EXPECT_TRUE(pool.Bitmap(kPortUdpV6).none());
    EXPECT_TRUE(pool.Bitmap(kPortTcpV6).none());
  }
}

// The range never asks the system: a port a socket holds is handed out.
TEST(PortPoolRange, DoesNotAskTheSystem) {
  HeldSocket held(1, 1);
  ASSERT_NE(held.port(), 0);
  CPortPool pool;
  PortList ports;
  ASSERT_EQ(pool.AllocRange(1, &ports, held.port(), 0, 0, 1), 1);
  EXPECT_THAT(ports, ElementsAreArray({held.port()}));
}

// ---- giving back ---------------------------------------------------------------

TEST(PortPoolFree, ClearsTheNamedBitmapsOfTheFamily) {
  struct Case {
    const char* name;
    int (CPortPool::*free)(const PortList&, int);
    int bV4;
    std::vector<int> cleared;
  };
  const Case cases[] = {
      {"TCP V4", &CPortPool::FreeTcp, 1, {kPortTcpV4}},
      {"UDP V4", &CPortPool::FreeUdp, 1, {kPortUdpV4}},
      {"both V4", &CPortPool::FreeBoth, 1, {kPortTcpV4, kPortUdpV4}},
      {"TCP V6", &CPortPool::FreeTcp, 0, {kPortTcpV6}},
      {"UDP V6", &CPortPool::FreeUdp, 0, {kPortUdpV6}},
      {"both V6", &CPortPool::FreeBoth, 0, {kPortTcpV6, kPortUdpV6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPortPool pool;
    for (int index = 0; index < 4; ++index) pool.MarkForTest(index, 30000, 30003);
    EXPECT_EQ((pool.*c.free)(PortList{30001, 30002}, c.bV4), 1);
    for (int index = 0; index < 4; ++index) {
      const bool cleared = std::find(c.cleared.begin(), c.cleared.end(), index) != c.cleared.end();
      const std::vector<uint16_t> expected =
          cleared ? std::vector<uint16_t>{30000, 30003} : std::vector<uint16_t>{30000, 30001, 30002, 30003};
      EXPECT_THAT(SetPorts(pool.Bitmap(index)), ElementsAreArray(expected)) << index;
    }
  }
}

// ---- the listing ---------------------------------------------------------------

class PortPoolListing : public zurtest::TelnetFixture {};

TEST_F(PortPoolListing, PrintsTenPortsALine) {
  CPortPool pool;
  pool.MarkForTest(kPortUdpV4, 1, 12);
  pool.MarkForTest(kPortUdpV4, 65535, 65535);
  CPortPool::PrintPorts(pool.Bitmap(kPortUdpV4));
  EXPECT_EQ(TakeTelnet(), "1  2  3  4  5  6  7  8  9  10  \n11  12  65535  ");
  CPortPool::PrintPorts(pool.Bitmap(kPortTcpV4));
  EXPECT_EQ(TakeTelnet(), "");
}

// The listing over the one port this test holds for TCP and UDP over IPv4.
// A socket on the IPv4 loopback address also blocks a bind of the IPv6 any
// address with IPv4 mapping, so the bind test finds it for IPv6 as well.
TEST_F(PortPoolListing, ShowsPoolThenSystemPerProtocolAndFamily) {
  HeldSocket tcp(0, 1);
  ASSERT_NE(tcp.port(), 0);
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(tcp.port());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string held = std::to_string(tcp.port()) + "  ";

  CPortPool pool;
  pool.MarkForTest(kPortTcpV4, 30000, 30000);
  pool.MarkForTest(kPortUdpV4, 30001, 30001);
  pool.MarkForTest(kPortTcpV6, 30002, 30002);
  pool.MarkForTest(kPortUdpV6, 30003, 30003);
  pool.ShowPoolRange(tcp.port(), tcp.port());
  ::close(fd);
  EXPECT_EQ(TakeTelnet(), "tcp V4 pool allocated:\n30000  \nsystem tcp V4 port used:\n" + held +
                              "\n\nudp pool V4 allocated:\n30001  \nsystem V4 udp port used:\n" + held +
                              "\n tcp V6 pool allocated:\n30002  \nsystem tcp V6 port used:\n" + held +
                              "\n\nudp pool V6 allocated:\n30003  \nsystem V6 udp port used:\n" + held);
}

TEST(PortPoolSystemList, ProbesOnlyTheRangeAsked) {
  HeldSocket held(1, 1);
  ASSERT_NE(held.port(), 0);
  const uint16_t p = held.port();
  EXPECT_TRUE(CPortPool::SystemPorts(1, 1, p, p).test(p));
  EXPECT_EQ(CPortPool::SystemPorts(1, 1, p, p).count(), 1u);
  EXPECT_FALSE(CPortPool::SystemPorts(1, 1, p + 1u, p + 1u).test(p));
}

}  // namespace
}  // namespace port_pool_test
