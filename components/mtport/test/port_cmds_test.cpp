// The port pool's debug-shell commands, the record dumps and the bind-test
// print, as they reach the telnet screen.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "mtport/mtport.h"
#include "port.pb.h"
#include "port_mgr.h"
#include "zur/shell.h"
#include "zurtest/loopback.h"
#include "zurtest/telnet_capture.h"

namespace port_cmds_test {
namespace {

using ::testing::StartsWith;

constexpr char kLine[] = "---------------------------------------------\n";

class PortCmdsTest : public zurtest::TelnetFixture {
 protected:
  void SetUp() override {
    TelnetFixture::SetUp();
    mtPortRegCmd();
  }
  std::string Shell(const char* line) {
    TakeTelnet();
    int result = -1;
    EXPECT_EQ(ZurShellRunLine(line, &result), 0) << line;
    EXPECT_EQ(result, 0) << line;
    return TakeTelnet();
  }
};

TEST_F(PortCmdsTest, Help) {
  EXPECT_EQ(Shell("mtporthelp"),
            "mtportshowrecord():print port used record\n"
            "mtportshowpool():print port pool info\n"
            "mtportver():print version of mtport\n");
}

TEST_F(PortCmdsTest, Version) {
  const std::string text = Shell("mtportver");
  EXPECT_THAT(text, StartsWith("version: mtport-1.1.20150916   compile time: "));
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1);
}

TEST_F(PortCmdsTest, ShowRecordOfTheManager) {
  ASSERT_EQ(mtPortInit(0, 60010, 60040), 1);
  mt::port::TPort port;
  ASSERT_EQ(mtGetPort("PORTS_BFCP", &port, 1), 1);
  const std::string text = Shell("mtportshowrecord");
  EXPECT_THAT(text, StartsWith("randum:0\ntcp start port:60010\nudp start port:60040\n"
                               "======================begin dump fixed port=======================\n"));
  EXPECT_NE(text.find(std::string(kLine) +
                      "key:PORTS_BFCP\nport:\nudp_start: 60050\nudp_count: 1\ntcp_start: 60030\ntcp_count: 1\n\n\n"),
            std::string::npos);
  EXPECT_THAT(text, ::testing::EndsWith("======================end dump fixed port=======================\n"));
}

TEST_F(PortCmdsTest, FixedDump) {
  CPortMgr mgr;
  mgr.Init(0, 60010, 60040);
  mgr.ShowRecord();
  EXPECT_EQ(TakeTelnet(),
            "randum:0\ntcp start port:60010\nudp start port:60040\n"
            "======================begin dump fixed port=======================\n"
            "======================end dump fixed port=======================\n");
  mt::port::TPort port;
  ASSERT_EQ(mgr.GetPort("PORTS_RecvAud0", &port, 1), 1);
  ASSERT_EQ(mgr.GetPort("PORTS_BFCP", &port, 1), 1);
  mgr.DumpRecord(0);
  EXPECT_EQ(TakeTelnet(), std::string("======================begin dump fixed port=======================\n") + kLine +
                              "key:PORTS_BFCP\nport:\nudp_start: 60050\nudp_count: 1\ntcp_start: 60030\ntcp_count: 1\n\n\n" +
                              kLine +
                              "key:PORTS_RecvAud0\nport:\nudp_start: 60040\nudp_count: 2\ntcp_start: 60030\ntcp_count: 0\n\n\n" +
                              "======================end dump fixed port=======================\n");
}

TEST_F(PortCmdsTest, RandomDump) {
  CPortMgr mgr;
  mgr.Init(1, 60010, 60040);
  mt::port::TPort aud;
  mt::port::TPort none;
  ASSERT_EQ(mgr.GetPort("PORTS_RecvAud0", &aud, 1), 1);
  ASSERT_EQ(mgr.GetPort("PORTS_RecvAssAud", &none, 1), 1);
  TakeTelnet();
  mgr.ShowRecord();
  EXPECT_EQ(TakeTelnet(), std::string("randum:1\ntcp start port:60010\nudp start port:60040\n") +
                              "=============================================\n" +
                              "key:PORTS_RecvAssAud\nport:\nudp_count: 0\ntcp_count: 0\n\n" + kLine +
                              "key:PORTS_RecvAud0\nport:\nudp_start: " + std::to_string(aud.udp_start()) +
                              "\nudp_count: 2\ntcp_count: 0\n\n" + kLine);
}

// The whole listing: the bind test over 1024-65535 for each protocol and
// family finds the port this test holds.
TEST_F(PortCmdsTest, ShowPool) {
  zurtest::HeldPort held;
  ASSERT_NE(held.port(), 0);
  const std::string text = Shell("mtportshowpool");
  size_t at = 0;
  for (const char* heading : {"tcp V4 pool allocated:\n", "\nsystem tcp V4 port used:\n", "\n\nudp pool V4 allocated:\n",
                              "\nsystem V4 udp port used:\n", "\n tcp V6 pool allocated:\n",
                              "\nsystem tcp V6 port used:\n", "\n\nudp pool V6 allocated:\n",
                              "\nsystem V6 udp port used:\n"}) {
    const size_t next = text.find(heading, at);
    ASSERT_NE(next, std::string::npos) << heading;
    at = next + 1;
  }
  const size_t tcpSystem = text.find("\nsystem tcp V4 port used:\n");
  const size_t udpPool = text.find("\n\nudp pool V4 allocated:\n");
  const std::string tcpUsed = text.substr(tcpSystem, udpPool - tcpSystem);
  // Ten ports a line: the held one may open a line or stand after another.
  const std::string port = std::to_string(held.port()) + "  ";
  EXPECT_TRUE(tcpUsed.find(" " + port) != std::string::npos || tcpUsed.find("\n" + port) != std::string::npos)
      << tcpUsed;
}

TEST_F(PortCmdsTest, ShowUsed) {
  zurtest::HeldPort held;
  ASSERT_NE(held.port(), 0);
  const uint16_t port = held.port();
  const std::string p = std::to_string(port);
  mtPortShowUsed(port, 0, 1);
  EXPECT_EQ(TakeTelnet(), "wport=" + p + ", bUdp=0, bV4=1, bUsed=1");
  held.Release();
  mtPortShowUsed(port, 0, 1);
  EXPECT_EQ(TakeTelnet(), "wport=" + p + ", bUdp=0, bV4=1, bUsed=0");
}

}  // namespace
}  // namespace port_cmds_test
