// The port manager: the key table in fixed mode, random runs from the pool
// with the last answer given back, failures that leave everything as it was,
// and the component's entry functions.

#include "port_mgr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mtport/mtport.h"
#include "port.pb.h"
#include "port_log_fixture.h"

namespace port_mgr_test {
namespace {

using ::testing::ElementsAreArray;
using port_log_fixture::PortLog;

// What an answer holds; a start that is not set is nullopt.
struct Answer {
  std::optional<uint32_t> tcpStart;
  std::optional<uint32_t> tcpCount;
  std::optional<uint32_t> udpStart;
  std::optional<uint32_t> udpCount;
  bool operator==(const Answer&) const = default;
};
Answer AnswerOf(const mt::port::TPort& p) {
  Answer a;
  if (p.has_tcp_start()) a.tcpStart = p.tcp_start();
  if (p.has_tcp_count()) a.tcpCount = p.tcp_count();
  if (p.has_udp_start()) a.udpStart = p.udp_start();
  if (p.has_udp_count()) a.udpCount = p.udp_count();
  return a;
}
std::ostream& operator<<(std::ostream& os, const Answer& a) {
  auto field = [&os](const char* name, const std::optional<uint32_t>& v) {
    os << name << "=" << (v ? std::to_string(*v) : std::string("unset")) << " ";
  };
  field("tcp_start", a.tcpStart);
  field("tcp_count", a.tcpCount);
  field("udp_start", a.udpStart);
  field("udp_count", a.udpCount);
  return os;
}

// A record the test fills first, to see that a failure leaves it alone.
mt::port::TPort Prefilled() {
  mt::port::TPort p;
  p.set_tcp_start(1);
  p.set_tcp_count(2);
  p.set_udp_start(3);
  p.set_udp_count(4);
  return p;
}

std::vector<uint16_t> SetPorts(CPortMgr& mgr, int index) {
  return mgr.WithPool([index](CPortPool& pool) {
    std::vector<uint16_t> ports;
    for (uint32_t p = 0; p <= CPortPool::kLastPort; ++p) {
      if (pool.Bitmap(index).test(p)) ports.push_back(static_cast<uint16_t>(p));
    }
    return ports;
  });
}

std::vector<uint16_t> PortsFrom(uint32_t first, uint32_t count) {
  std::vector<uint16_t> ports;
  for (uint32_t p = first; p < first + count; ++p) ports.push_back(static_cast<uint16_t>(p));
  return ports;
}

constexpr uint16_t kTcpBase = 60010;
constexpr uint16_t kUdpBase = 60040;

// ---- fixed mode ------------------------------------------------------------------

// Every key with the default bases: the ports of the table's last column;
// a key without ports of a protocol still answers the start of its slice.
struct FixedRow {
  const char* key;
  uint32_t tcpStart;
  uint32_t tcpCount;
  uint32_t udpStart;
  uint32_t udpCount;
};
const FixedRow kFixedRows[] = {
    {"PORTS_H323TcpPortRange", 60010, 10, 60040, 0},         // TCP 60010-60019
    {"PORTS_H323NonStandCallingPort", 60020, 10, 60040, 0},  // TCP 60020-60029
    {"PORTS_RecvAud0", 60030, 0, 60040, 2},                  // UDP 60040-60041
    {"PORTS_RecvVid0", 60030, 0, 60042, 2},                  // UDP 60042-60043
    {"PORTS_RecvAssVid", 60030, 0, 60044, 2},                // UDP 60044-60045
    {"PORTS_RecvAssAud", 60030, 0, 60046, 0},                // none
    {"PORTS_LocalAssV4Forword", 60030, 0, 60046, 2},         // UDP 60046-60047
    {"PORTS_RecvFecc", 60030, 0, 60048, 2},                  // UDP 60048-60049
    {"PORTS_SendFecc", 60030, 0, 60050, 0},                  // none
    {"PORTS_BFCP", 60030, 1, 60050, 1},                      // TCP 60030; UDP 60050
    {"PORTS_SendAud0", 60031, 0, 60051, 2},                  // UDP 60051-60052
    {"PORTS_SendVid0", 60031, 0, 60053, 2},                  // UDP 60053-60054
    {"PORTS_SendAssVid", 60031, 0, 60055, 2},                // UDP 60055-60056
    {"PORTS_SendAssAud", 60031, 0, 60057, 0},                // none
    {"PORTS_RecvVidMul", 60031, 0, 60057, 0},                // none
    {"PORTS_SendVidMul", 60031, 0, 60057, 0},                // none
    {"PORTS_RecvAudMul", 60031, 0, 60057, 0},                // none
    {"PORTS_SendAudMul", 60031, 0, 60057, 0},                // none
    {"PORTS_H323PXY", 60031, 0, 60057, 40},                  // UDP 60057-60096
    {"PORTS_DisplayToRecvAss", 60031, 0, 60097, 2},          // UDP 60097-60098
    {"PORTS_AudLoop", 60031, 0, 60099, 4},                   // UDP 60099-60102
    {"PORTS_VidLoop", 60031, 0, 60103, 8},                   // UDP 60103-60110
    {"PORTS_EncAud_Forward", 60031, 0, 60111, 4},            // UDP 60111-60114
    {"PORTS_EncVid_Forward", 60031, 0, 60115, 4},            // UDP 60115-60118
    {"PORTS_EncAssVid_Forward", 60031, 0, 60119, 4},         // UDP 60119-60122
    {"PORTS_EncAssAud_Forward", 60031, 0, 60123, 0},         // none
    {"PORTS_DecAud_Forward", 60031, 0, 60123, 4},            // UDP 60123-60126
    {"PORTS_DecVid_Forward", 60031, 0, 60127, 4},            // UDP 60127-60130
    {"PORTS_DecAssVid_Forward", 60031, 0, 60131, 4},         // UDP 60131-60134
    {"PORTS_DecAssAud_Forward", 60031, 0, 60135, 0},         // none
    {"PORTS_MTMC_LocalEPMt", 60031, 0, 60135, 12},           // UDP 60135-60146
    {"PORTS_MTMC_InnerMCNetBuf", 60031, 0, 60147, 12},       // UDP 60147-60158
    {"PORTS_MTMC_InnerMCAvSW", 60031, 0, 60159, 6},          // UDP 60159-60164
    {"PORTS_MTMC_InnerMcRcvAddr", 60031, 0, 60165, 32},      // UDP 60165-60196
    {"PORT_MTMC_InnerMcAssRcvAddr", 60031, 0, 60197, 2},     // UDP 60197-60198
};

TEST(PortMgrFixed, EveryKeyWithTheDefaultBases) {
  PortLog errors;
  CPortMgr mgr;
  ASSERT_EQ(mgr.Init(0, kTcpBase, kUdpBase), 1);
  for (const FixedRow& row : kFixedRows) {
    SCOPED_TRACE(row.key);
    mt::port::TPort port;
    ASSERT_EQ(mgr.GetPort(row.key, &port, 1), 1);
    const Answer expected{row.tcpStart, row.tcpCount, row.udpStart, row.udpCount};
    EXPECT_EQ(AnswerOf(port), expected);
    mt::port::TPort recorded;
    ASSERT_TRUE(mgr.FindRecord(row.key, 0, &recorded));
    EXPECT_EQ(AnswerOf(recorded), expected);
    EXPECT_FALSE(mgr.FindRecord(row.key, 1, &recorded));
  }
  // Fixed mode takes nothing from the pool.
  for (int index = 0; index < 4; ++index) EXPECT_TRUE(SetPorts(mgr, index).empty()) << index;
  EXPECT_EQ(errors.Text(), "");
}

TEST(PortMgrFixed, TableHoldsExactlyTheKeys) {
  CPortMgr mgr;
  mgr.Init(0, kTcpBase, kUdpBase);
  uint64_t entry = 0;
  EXPECT_FALSE(mgr.FindKey("PORTS_MTMC_InnerMcAssRcvAddr", &entry));  // spelt PORT_
  // The last key's slice ends where the table's 21 TCP and 159 UDP ports end.
  ASSERT_TRUE(mgr.FindKey("PORT_MTMC_InnerMcAssRcvAddr", &entry));
  EXPECT_EQ(entry & 0xFFFF, 21u);
  EXPECT_EQ((entry >> 32 & 0xFFFF) + (entry >> 48), 159u);
}

struct BaseCase {
  const char* name;
  uint16_t tcpBase;
  uint16_t udpBase;
  const char* key;
  int result;
};
const BaseCase kBaseCases[] = {
    {"TCP slice past 65535", 65530, kUdpBase, "PORTS_H323TcpPortRange", 0},  // 65530 + 0 + 10 > 65536
    {"TCP slice ends at 65535", 65526, kUdpBase, "PORTS_H323TcpPortRange", 1},
    {"UDP slice ends at 65535", kTcpBase, 65377, "PORT_MTMC_InnerMcAssRcvAddr", 1},  // 65377 + 157 + 2
    {"UDP slice past 65535", kTcpBase, 65378, "PORT_MTMC_InnerMcAssRcvAddr", 0},
    {"an offset alone past 65535", 65530, kUdpBase, "PORTS_RecvAud0", 0},  // 65530 + 20 + 0
};

TEST(PortMgrFixed, RangeEnd) {
  for (const BaseCase& c : kBaseCases) {
    SCOPED_TRACE(c.name);
    CPortMgr mgr;
    mgr.Init(0, c.tcpBase, c.udpBase);
    mt::port::TPort port = Prefilled();
    EXPECT_EQ(mgr.GetPort(c.key, &port, 1), c.result);
    mt::port::TPort recorded;
    EXPECT_EQ(mgr.FindRecord(c.key, 0, &recorded), c.result == 1);
    if (c.result == 0) {
      EXPECT_EQ(AnswerOf(port), AnswerOf(Prefilled()));
    }
  }
  CPortMgr mgr;
  mgr.Init(0, 65526, kUdpBase);
  mt::port::TPort port;
  ASSERT_EQ(mgr.GetPort("PORTS_H323TcpPortRange", &port, 1), 1);
  EXPECT_EQ(AnswerOf(port), (Answer{65526, 10, kUdpBase, 0}));
}

// ---- failures that change nothing ------------------------------------------------

TEST(PortMgrFailure, UnknownKeyLeavesTheRecordUnchanged) {
  for (int bRandom : {0, 1}) {
    SCOPED_TRACE(bRandom);
    CPortMgr mgr;
    mgr.Init(bRandom, kTcpBase, kUdpBase);
    for (const char* key : {"PORTS_Unknown", "", "ports_recvaud0", "PORTS_RecvAud0 "}) {
      PortLog log(/*debug=*/true);
      mt::port::TPort port = Prefilled();
      EXPECT_EQ(mgr.GetPort(key, &port, 1), 0) << key;
      EXPECT_EQ(AnswerOf(port), AnswerOf(Prefilled())) << key;
      EXPECT_EQ(log.Text().find("MDL_PORT"), std::string::npos) << log.Text();  // without a log line
    }
  }
}

// The manager is empty until initialised: no key is known.
TEST(PortMgrFailure, RequestBeforeInitFails) {
  CPortMgr mgr;
  mt::port::TPort port = Prefilled();
  EXPECT_EQ(mgr.GetPort("PORTS_BFCP", &port, 1), 0);
  EXPECT_EQ(AnswerOf(port), AnswerOf(Prefilled()));
}

// The TCP port is taken, then no UDP run can be drawn: the TCP port goes
// back, and the earlier answer for the key stays as it was.
TEST(PortMgrFailure, UdpFailureAfterTcpSuccessLeavesThePool) {
  CPortMgr mgr;
  mgr.Init(1, kTcpBase, kUdpBase);
  mt::port::TPort first;
  ASSERT_EQ(mgr.GetPort("PORTS_BFCP", &first, 1), 1);
  ASSERT_TRUE(first.has_tcp_start() && first.has_udp_start());
  mgr.WithPool([](CPortPool& pool) {
    pool.MarkForTest(kPortUdpV4, CPortPool::kRandFirst, CPortPool::kLastPort);
    return 0;
  });
  const auto tcpBefore = SetPorts(mgr, kPortTcpV4);
  const auto udpBefore = SetPorts(mgr, kPortUdpV4);
  EXPECT_THAT(tcpBefore, ElementsAreArray({static_cast<uint16_t>(first.tcp_start())}));

  PortLog errors;
  mt::port::TPort port = Prefilled();
  EXPECT_EQ(mgr.GetPort("PORTS_BFCP", &port, 1), 0);
  EXPECT_EQ(errors.Text(), "MDL_PORT [CPortPool::AllocUdp]vctPorts size is error... \n");
  EXPECT_EQ(AnswerOf(port), AnswerOf(Prefilled()));
  EXPECT_EQ(SetPorts(mgr, kPortTcpV4), tcpBefore);
  EXPECT_EQ(SetPorts(mgr, kPortUdpV4), udpBefore);
  mt::port::TPort recorded;
  ASSERT_TRUE(mgr.FindRecord("PORTS_BFCP", 1, &recorded));
  EXPECT_EQ(AnswerOf(recorded), AnswerOf(first));
}

// ---- random mode -----------------------------------------------------------------

TEST(PortMgrRandom, SecondAnswerReplacesTheFirst) {
  PortLog errors;
  CPortMgr mgr;
  mgr.Init(1, kTcpBase, kUdpBase);
  mt::port::TPort first;
  mt::port::TPort second;
  ASSERT_EQ(mgr.GetPort("PORTS_RecvAud0", &first, 1), 1);
  ASSERT_EQ(mgr.GetPort("PORTS_RecvAud0", &second, 1), 1);
  EXPECT_EQ(errors.Text(), "");
  for (const auto* p : {&first, &second}) {
    EXPECT_FALSE(p->has_tcp_start());
    EXPECT_EQ(p->tcp_count(), 0u);
    EXPECT_EQ(p->udp_count(), 2u);
    EXPECT_GE(p->udp_start(), CPortPool::kRandFirst);
    EXPECT_LE(p->udp_start() + 2, CPortPool::kLastPort);
  }
  // No port of the first pair is repeated: it was still taken while the
  // second was drawn.
  EXPECT_GE(second.udp_start() > first.udp_start() ? second.udp_start() - first.udp_start()
                                                    : first.udp_start() - second.udp_start(),
            2u);
  EXPECT_THAT(SetPorts(mgr, kPortUdpV4), ElementsAreArray(PortsFrom(second.udp_start(), 2)));
  EXPECT_TRUE(SetPorts(mgr, kPortTcpV4).empty());
  mt::port::TPort recorded;
  ASSERT_TRUE(mgr.FindRecord("PORTS_RecvAud0", 1, &recorded));
  EXPECT_EQ(AnswerOf(recorded), AnswerOf(second));
}

TEST(PortMgrRandom, TcpAndUdpOfOneKey) {
  CPortMgr mgr;
  mgr.Init(1, kTcpBase, kUdpBase);
  mt::port::TPort port;
  PortLog log(/*debug=*/true);
  ASSERT_EQ(mgr.GetPort("PORTS_BFCP", &port, 1), 1);
  ASSERT_TRUE(port.has_tcp_start() && port.has_udp_start());
  const std::string answer = "udp_start: " + std::to_string(port.udp_start()) + "\nudp_count: 1\ntcp_start: " +
                             std::to_string(port.tcp_start()) + "\ntcp_count: 1\n";
  EXPECT_NE(log.Text().find("MDL_PORT [CPortMgr::GetPort]key=PORTS_BFCP \nMDL_PORT [CPortMgr::GetPort]ptPort =" +
                            answer + " \n"),
            std::string::npos)
      << log.Text();
  EXPECT_EQ(port.tcp_count(), 1u);
  EXPECT_EQ(port.udp_count(), 1u);
  EXPECT_THAT(SetPorts(mgr, kPortTcpV4), ElementsAreArray(PortsFrom(port.tcp_start(), 1)));
  EXPECT_THAT(SetPorts(mgr, kPortUdpV4), ElementsAreArray(PortsFrom(port.udp_start(), 1)));
}

TEST(PortMgrRandom, ZeroCountKeyAnswersCountsOnly) {
  CPortMgr mgr;
  mgr.Init(1, kTcpBase, kUdpBase);
  mt::port::TPort port = Prefilled();
  ASSERT_EQ(mgr.GetPort("PORTS_RecvAssAud", &port, 1), 1);
  EXPECT_EQ(AnswerOf(port), (Answer{std::nullopt, 0, std::nullopt, 0}));
  for (int index = 0; index < 4; ++index) EXPECT_TRUE(SetPorts(mgr, index).empty()) << index;
}

// The ports of the last answer go back to the family they were taken from,
// also when the key is next asked for the other family.
TEST(PortMgrRandom, LastAnswerGoesBackToItsFamily) {
  CPortMgr mgr;
  mgr.Init(1, kTcpBase, kUdpBase);
  mt::port::TPort v4;
  mt::port::TPort v6;
  ASSERT_EQ(mgr.GetPort("PORTS_RecvAud0", &v4, 1), 1);
  ASSERT_EQ(mgr.GetPort("PORTS_RecvAud0", &v6, 0), 1);
  EXPECT_TRUE(SetPorts(mgr, kPortUdpV4).empty());
  EXPECT_THAT(SetPorts(mgr, kPortUdpV6), ElementsAreArray(PortsFrom(v6.udp_start(), 2)));
}

// A second Init takes the new mode and bases and keeps the pool and the
// record.
TEST(PortMgrRandom, ReinitKeepsPoolAndRecord) {
  CPortMgr mgr;
  mgr.Init(1, kTcpBase, kUdpBase);
  mt::port::TPort first;
  ASSERT_EQ(mgr.GetPort("PORTS_RecvAud0", &first, 1), 1);

  mgr.Init(0, 50000, 51000);
  mt::port::TPort fixed;
  ASSERT_EQ(mgr.GetPort("PORTS_RecvAud0", &fixed, 1), 1);
  EXPECT_EQ(AnswerOf(fixed), (Answer{50020, 0, 51000, 2}));
  EXPECT_THAT(SetPorts(mgr, kPortUdpV4), ElementsAreArray(PortsFrom(first.udp_start(), 2)));

  mgr.Init(1, kTcpBase, kUdpBase);
  mt::port::TPort second;
  ASSERT_EQ(mgr.GetPort("PORTS_RecvAud0", &second, 1), 1);
  EXPECT_THAT(SetPorts(mgr, kPortUdpV4), ElementsAreArray(PortsFrom(second.udp_start(), 2)));
}

// Requests on two threads and a reader on a third, on one manager: each
// operation runs under the manager's lock, so the pool ends holding exactly
// the last answer of each key.
TEST(PortMgrRandom, ConcurrentRequestsAndReaders) {
  CPortMgr mgr;
  mgr.Init(1, kTcpBase, kUdpBase);
  std::atomic<bool> done{false};
  auto requests = [&mgr](const char* key) {
    for (int i = 0; i < 30; ++i) {
      mt::port::TPort port;
      EXPECT_EQ(mgr.GetPort(key, &port, 1), 1);
    }
  };
  std::thread reader([&] {
    mt::port::TPort port;
    while (!done) {
      (void)mgr.FindRecord("PORTS_RecvAud0", 1, &port);
      (void)mgr.WithPool([](CPortPool& pool) { return pool.Bitmap(kPortUdpV4).count(); });
      std::this_thread::yield();
    }
  });
  std::thread a(requests, "PORTS_RecvAud0");
  std::thread b(requests, "PORTS_RecvVid0");
  a.join();
  b.join();
  done = true;
  reader.join();

  mt::port::TPort aud;
  mt::port::TPort vid;
  ASSERT_TRUE(mgr.FindRecord("PORTS_RecvAud0", 1, &aud));
  ASSERT_TRUE(mgr.FindRecord("PORTS_RecvVid0", 1, &vid));
  std::vector<uint16_t> expected = PortsFrom(aud.udp_start(), 2);
  for (uint16_t p : PortsFrom(vid.udp_start(), 2)) expected.push_back(p);
  std::sort(expected.begin(), expected.end());
  EXPECT_THAT(SetPorts(mgr, kPortUdpV4), ElementsAreArray(expected));
}

// ---- entry functions -------------------------------------------------------------

TEST(PortEntry, InitThenGetPort) {
  ASSERT_EQ(mtPortInit(0, kTcpBase, kUdpBase), 1);
  mt::port::TPort port;
  ASSERT_EQ(mtGetPort("PORTS_BFCP", &port, 1), 1);
  EXPECT_EQ(AnswerOf(port), (Answer{60030, 1, 60050, 1}));
  ASSERT_EQ(mtGetPort("PORTS_RecvAssAud", &port, 1), 1);
  EXPECT_EQ(AnswerOf(port), (Answer{60030, 0, 60046, 0}));
  EXPECT_EQ(mtGetPort(nullptr, &port, 1), 0);
  EXPECT_EQ(mtGetPort("PORTS_BFCP", nullptr, 1), 0);
  EXPECT_EQ(mtGetPort("PORTS_Unknown", &port, 1), 0);
}

}  // namespace
}  // namespace port_mgr_test
