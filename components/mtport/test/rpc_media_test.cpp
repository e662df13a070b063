// The media methods of the RPC server, started as the stack starts it, over
// real loopback: Python's XML-RPC client on the token path and the
// terminal service's RPC_ calls, UDP sockets that see the switched packets,
// the rule types the data switch was handed, and the starts where the data
// switch or the port configuration is missing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dataswitch/dataswitch.h"
#include "mtport/mtport.h"
#include "mtporttest/rule_calls.h"
#include "mtrpcserver/mtrpcclient.h"
#include "mtrpcserver/mtrpcserver.h"
#include "port.pb.h"
#include "rpc_media_fixture.h"
#include "structcommon.pb.h"
#include "zurtest/procfs.h"

namespace rpc_media_test {

using rpc_media_fixture::AddrText;
using rpc_media_fixture::FreeUdpPort;
using rpc_media_fixture::MediaRpcTest;
using rpc_media_fixture::RtcpPacket;
using rpc_media_fixture::RtpPacket;
using rpc_media_fixture::UdpPortFree;
using rpc_media_fixture::UdpSocket;
using rpc_media_fixture::V4Addr;
using mtporttest::RuleCalls;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr char kSwitchMethods[] = "AddDump AddRtpRtcpSwitch AddSwitch";

TEST_F(MediaRpcTest, OffersTheSevenMethodsWithTheirHelpTexts) {
  StorePortCfg();
  StartServer();
  EXPECT_EQ(Py("list"), std::string("ok ") + kSwitchMethods +
                            " GetPort RemoveDump RemoveRtpRtcpSwitch RemoveSwitch system.listMethods "
                            "system.methodHelp");
  for (const char* name :
       {"AddSwitch", "RemoveSwitch", "AddRtpRtcpSwitch", "RemoveRtpRtcpSwitch", "AddDump", "RemoveDump"}) {
    EXPECT_EQ(Py(std::string("help ") + name), std::string("ok ") + name);
  }
  EXPECT_EQ(Py("help GetPort"), "ok ");  // the base class's help
}

TEST_F(MediaRpcTest, GetPortAnswersForIPv4ThroughBothClients) {
  StorePortCfg(/*random=*/false, 60010, 60040);
  StartServer();
  // Fixed mode hands a key the same ports every time: what the pool gives
  // this process directly is what the server must hand out.
  mt::port::TPort direct;
  ASSERT_EQ(mtGetPort("PORTS_BFCP", &direct, 1), 1);
  const std::string fields = "udp_start=" + std::to_string(direct.udp_start()) + " udp_count=" +
                             std::to_string(direct.udp_count()) + " tcp_start=" +
                             std::to_string(direct.tcp_start()) + " tcp_count=" + std::to_string(direct.tcp_count());
  EXPECT_EQ(Py("getport PORTS_BFCP 1"), "ok 1 " + fields);

  mt::port::TPort viaClient;
  ASSERT_TRUE(RPC_GetPort("PORTS_BFCP", &viaClient, 1));
  EXPECT_EQ(viaClient.SerializeAsString(), direct.SerializeAsString());

  // An unknown key: [0] = 0 and no record.
  EXPECT_EQ(Py("getport PORTS_NoSuchKey 1"), "ok 0 1");
  // A key of the wrong type is a fault.
  EXPECT_THAT(Py("raw GetPort \"[1, 1]\""), StartsWith("fault"));
}

TEST_F(MediaRpcTest, TwoAddsOnOneLocalAddressMakeOneSwitchUntilTheSecondRemove) {
  StorePortCfg();
  StartServer();
  RuleCalls calls;
  const uint16_t localPort = FreeUdpPort();
  ASSERT_NE(localPort, 0);
  UdpSocket dst1, dst2, sender;
  ASSERT_TRUE(dst1.ok() && dst2.ok() && sender.ok());
  const mt::TNetAddr local = V4Addr("127.0.0.1", localPort);
  const mt::TNetAddr to1 = V4Addr("127.0.0.1", dst1.port());
  const mt::TNetAddr to2 = V4Addr("127.0.0.1", dst2.port());

  EXPECT_EQ(RPC_AddRtpRtcpSwitch(&local, &to1, 1, nullptr, nullptr, 0), 0);
  EXPECT_EQ(RPC_AddRtpRtcpSwitch(&local, &to2, 1, nullptr, nullptr, 0), 0);
  EXPECT_FALSE(UdpPortFree(localPort));  // the switch listens there

  const auto first = RtpPacket(1);
  ASSERT_TRUE(sender.SendTo(localPort, first));
  EXPECT_EQ(dst1.Recv(), first);
  EXPECT_EQ(dst2.Recv(), first);

  // The first remove keeps the switch for the other destination.
  EXPECT_EQ(RPC_RemoveRtpRtcpSwitch(&local, &to1, 1, nullptr, nullptr, 0), 0);
  EXPECT_FALSE(UdpPortFree(localPort));
  const auto second = RtpPacket(2);
  ASSERT_TRUE(sender.SendTo(localPort, second));
  EXPECT_EQ(dst2.Recv(), second);
  EXPECT_FALSE(dst1.HasQueued());  // sent to dst2 and nowhere else

  // The second remove destroys the switch: its port is free again.
  EXPECT_EQ(RPC_RemoveRtpRtcpSwitch(&local, &to2, 1, nullptr, nullptr, 0), 0);
  EXPECT_TRUE(UdpPortFree(localPort));

  const auto made = calls.Take();
  ASSERT_EQ(made.size(), 4u);
  for (const auto& c : made) {
    EXPECT_EQ(c.rtpSId, made[0].rtpSId);  // one switch
    EXPECT_TRUE(c.rtpRtcp);
    EXPECT_EQ(c.ruleType, 1u);
    EXPECT_EQ(c.result, 1u);
  }
  EXPECT_TRUE(made[0].add && made[1].add && !made[2].add && !made[3].add);
}

TEST_F(MediaRpcTest, AnRtcpRuleWithASourceIsAddedAsType258AndRemovedAs262) {
  StorePortCfg();
  StartServer();
  RuleCalls calls;
  const uint16_t localPort = FreeUdpPort();
  ASSERT_NE(localPort, 0);
  UdpSocket dst1, dst2, source;
  ASSERT_TRUE(dst1.ok() && dst2.ok() && source.ok());
  const mt::TNetAddr local = V4Addr("127.0.0.1", localPort);
  const mt::TNetAddr to1 = V4Addr("127.0.0.1", dst1.port());
  const mt::TNetAddr to2 = V4Addr("127.0.0.1", dst2.port());
  const mt::TNetAddr from = V4Addr("127.0.0.1", source.port());

  EXPECT_EQ(RPC_AddRtpRtcpSwitch(&local, &to1, 0, &from, nullptr, 0), 0);
  EXPECT_EQ(RPC_AddRtpRtcpSwitch(&local, &to2, 0, &from, nullptr, 0), 0);
  // The data switch took both: RTCP from the source reaches both destinations.
  ASSERT_TRUE(source.SendTo(localPort, RtcpPacket()));
  EXPECT_EQ(dst1.Recv(), RtcpPacket());
  EXPECT_EQ(dst2.Recv(), RtcpPacket());

  // 262 carries the down bit, which a plain switch takes without it: the
  // rule really goes, so the source's RTCP reaches the other destination only.
  EXPECT_EQ(RPC_RemoveRtpRtcpSwitch(&local, &to1, 0, &from, nullptr, 0), 0);
  ASSERT_TRUE(source.SendTo(localPort, RtcpPacket()));
  EXPECT_EQ(dst2.Recv(), RtcpPacket());
  EXPECT_FALSE(dst1.HasQueued());
  EXPECT_EQ(RPC_RemoveRtpRtcpSwitch(&local, &to2, 0, &from, nullptr, 0), 0);
  EXPECT_TRUE(UdpPortFree(localPort));

  const auto made = calls.Take();
  ASSERT_EQ(made.size(), 4u);
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(made[i].add, i < 2);
    EXPECT_EQ(made[i].ruleType, i < 2 ? 258u : 262u);
    EXPECT_EQ(made[i].dsType, 258u);
    EXPECT_EQ(made[i].result, 1u);
  }
}

TEST_F(MediaRpcTest, RulesOfOptionOneForwardOnThePlainSwitch) {
  StorePortCfg();
  StartServer();
  struct Case {
    const char* name;
    bool withSource;
    uint64_t ruleType;
    uint64_t dsType;
  };
  const Case cases[] = {{"rtp without source", false, 9, 1}, {"rtp with source", true, 133, 129}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuleCalls calls;
    const uint16_t localPort = FreeUdpPort();
    ASSERT_NE(localPort, 0);
    UdpSocket dst, source;
    ASSERT_TRUE(dst.ok() && source.ok());
    const mt::TNetAddr local = V4Addr("127.0.0.1", localPort);
    const mt::TNetAddr to = V4Addr("127.0.0.1", dst.port());
    const mt::TNetAddr from = V4Addr("127.0.0.1", source.port());
    const mt::TNetAddr* src = c.withSource ? &from : nullptr;

    EXPECT_EQ(RPC_AddRtpRtcpSwitch(&local, &to, 1, src, nullptr, 1), 0);
    const auto packet = RtpPacket(7);
    ASSERT_TRUE(source.SendTo(localPort, packet));
    EXPECT_EQ(dst.Recv(), packet);
    EXPECT_EQ(RPC_RemoveRtpRtcpSwitch(&local, &to, 1, src, nullptr, 1), 0);
    EXPECT_TRUE(UdpPortFree(localPort));

    const auto made = calls.Take();
    ASSERT_EQ(made.size(), 2u);
    for (const auto& m : made) {
      EXPECT_EQ(m.ruleType, c.ruleType);
      EXPECT_EQ(m.dsType, c.dsType);
      EXPECT_EQ(m.result, 1u);
    }
  }
}

TEST_F(MediaRpcTest, ARemoveOnAnUnknownLocalAddressAnswers1AndLeavesTheDataSwitchAlone) {
  StorePortCfg();
  StartServer();
  RuleCalls calls;
  const std::string addrs = AddrText(FreeUdpPort()) + " " + AddrText(FreeUdpPort());
  EXPECT_EQ(Py("switch RemoveRtpRtcpSwitch " + addrs + " 1 - - 0"), "ok 1");
  EXPECT_EQ(Py("switch RemoveSwitch " + addrs + " 0 - - 0"), "ok 1");
  EXPECT_TRUE(calls.Take().empty());
}

TEST_F(MediaRpcTest, SwitchParametersOfAnotherTypeOrMissingAreFaults) {
  StorePortCfg();
  StartServer();
  RuleCalls calls;
  EXPECT_THAT(Py("raw AddRtpRtcpSwitch \"['x']\""), StartsWith("fault"));
  EXPECT_THAT(Py("raw AddSwitch \"[]\""), StartsWith("fault"));
  // "RemoveSwitch" does not use its option, but it must be an int.
  EXPECT_THAT(Py("raw RemoveSwitch \"[]\""), StartsWith("fault"));
  EXPECT_TRUE(calls.Take().empty());
}

TEST_F(MediaRpcTest, DumpsAlwaysAnswer1) {
  StorePortCfg();
  StartServer();
  EXPECT_EQ(Py("dump AddDump 127.0.0.1:5000"), "ok 1");
  EXPECT_EQ(Py("dump RemoveDump 127.0.0.1:5000"), "ok 1");
  const mt::TNetAddr addr = V4Addr("127.0.0.1", 5000);
  EXPECT_EQ(RPC_AddDump(&addr), 1);
  ExpectErrors();
  EXPECT_EQ(Errors(), "MDL_RPCCLIENT [RPC_AddDump] isFault = 0 , result = 1\n");
}

TEST_F(MediaRpcTest, CallsBeforeTheClientIsPointedAtTheServerMakeNoTraffic) {
  StorePortCfg();
  // A process of its own, where RPC_InitClient never ran.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const auto before = zurtest::SocketInodes();
        const mt::TNetAddr a = V4Addr("127.0.0.1", 5000);
        mt::port::TPort port;
        const bool got = RPC_GetPort("PORTS_BFCP", &port, 1);
        const int add = RPC_AddSwitch(&a, &a, 1, nullptr, nullptr);
        const int addRtp = RPC_AddRtpRtcpSwitch(&a, &a, 1, nullptr, nullptr, 0);
        const int dump = RPC_AddDump(&a);
        const bool quiet = zurtest::SocketInodes() == before && Errors().empty();
        RemoveFilesBeforeExit();
        _exit(!got && add == 1 && addRtp == 1 && dump == 1 && quiet ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(MediaRpcTest, WithPort8000HeldTheServerHandsBackAnotherPort) {
  StorePortCfg();
  (void)HoldFirstPortAwhile();
  const uint16_t port = StartServer(kMtRpcServerFirstPort);
  // The test holds 8000 when it is free; otherwise another program does.
  EXPECT_NE(port, kMtRpcServerFirstPort);
  EXPECT_GE(port, 10000);
  EXPECT_LE(port, 59999);
  EXPECT_EQ(RpcServerPort(), port);
  EXPECT_EQ(RpcClientPort(), port);
  EXPECT_THAT(Py("list"), StartsWith(std::string("ok ") + kSwitchMethods));
  const mt::TNetAddr addr = V4Addr("127.0.0.1", 5000);
  EXPECT_EQ(RPC_RemoveDump(&addr), 1);  // reached the server: its answer
  ExpectErrors();
  EXPECT_EQ(Errors(), "MDL_RPCCLIENT [RPC_RemoveDump] isFault = 0 , result = 1\n");
}

TEST_F(MediaRpcTest, WithoutADataSwitchInstanceOnlyGetPortIsOffered) {
  StorePortCfg();
  // Every instance the data switch can make is taken.
  std::vector<int32_t> held;
  for (int32_t ds = dsCreate(); ds != -1; ds = dsCreate()) held.push_back(ds);
  ASSERT_EQ(held.size(), DS_MAX_INSTANCES);
  StartServer();
  for (int32_t ds : held) dsDestroy(ds);

  EXPECT_EQ(Py("list"), "ok GetPort system.listMethods system.methodHelp");
  const std::string addrs = AddrText(FreeUdpPort()) + " " + AddrText(FreeUdpPort());
  EXPECT_THAT(Py("switch AddRtpRtcpSwitch " + addrs + " 1 - - 0"), StartsWith("fault"));
  const mt::TNetAddr a = V4Addr("127.0.0.1", 5000);
  EXPECT_EQ(RPC_AddRtpRtcpSwitch(&a, &a, 1, nullptr, nullptr, 0), 1);
  EXPECT_THAT(Py("getport PORTS_BFCP 1"), StartsWith("ok 1 udp_start="));
  ExpectErrors();
  EXPECT_THAT(Errors(), HasSubstr("MDL_RPCSERVER [InitRpcServer]create dataswitch failed\n"));
  EXPECT_THAT(Errors(), HasSubstr("MDL_RPCCLIENT [RPC_AddRtpRtcpSwitch] isFault = 1"));
  EXPECT_THAT(Errors(), Not(HasSubstr("InitPort failed")));
}

TEST_F(MediaRpcTest, WithoutAPortConfigurationGetPortIsNotOffered) {
  StartServer();
  EXPECT_EQ(Py("list"), std::string("ok ") + kSwitchMethods +
                            " RemoveDump RemoveRtpRtcpSwitch RemoveSwitch system.listMethods system.methodHelp");
  EXPECT_THAT(Py("getport PORTS_BFCP 1"), StartsWith("fault"));
  mt::port::TPort port;
  EXPECT_FALSE(RPC_GetPort("PORTS_BFCP", &port, 1));
  ExpectErrors();
  EXPECT_THAT(Errors(), HasSubstr("MDL_RPCSERVER [InitRpcServer]InitPort failed\n"));
  EXPECT_THAT(Errors(), HasSubstr("MDL_RPCCLIENT [RPC_GetPort]cClient.isFault!"));
  EXPECT_THAT(Errors(), Not(HasSubstr("create dataswitch failed")));
}

// A create the data switch refused (its port is taken) must not stand for
// the address: once the port is free, the next add makes the switch.
TEST_F(MediaRpcTest, ARefusedSwitchCreateIsNotRecordedForTheAddress) {
  StorePortCfg();
  StartServer();
  auto blocker = std::make_unique<UdpSocket>();
  ASSERT_TRUE(blocker->ok());
  const uint16_t localPort = blocker->port();
  UdpSocket dst, sender;
  const mt::TNetAddr local = V4Addr("127.0.0.1", localPort);
  const mt::TNetAddr to = V4Addr("127.0.0.1", dst.port());

  EXPECT_EQ(RPC_AddRtpRtcpSwitch(&local, &to, 1, nullptr, nullptr, 0), 1);
  ExpectErrors();
  EXPECT_EQ(Errors(), "MDL_RPCCLIENT [RPC_AddRtpRtcpSwitch] isFault = 0 , result = 1\n");

  blocker.reset();
  EXPECT_EQ(RPC_AddRtpRtcpSwitch(&local, &to, 1, nullptr, nullptr, 0), 0);
  const auto packet = RtpPacket(7);
  ASSERT_TRUE(sender.SendTo(localPort, packet));
  EXPECT_EQ(dst.Recv(), packet);
  EXPECT_EQ(RPC_RemoveRtpRtcpSwitch(&local, &to, 1, nullptr, nullptr, 0), 0);
  EXPECT_TRUE(UdpPortFree(localPort));
}

}  // namespace rpc_media_test

namespace rpc_media_test {

// A restart keeps the method set and the data-switch instance: the rules
// added before it still forward, and the methods answer on the new port.
TEST_F(MediaRpcTest, ARestartKeepsTheInstanceAndItsSwitches) {
  StorePortCfg();
  StartServer();
  const uint16_t localPort = FreeUdpPort();
  UdpSocket dst, sender;
  const mt::TNetAddr local = V4Addr("127.0.0.1", localPort);
  const mt::TNetAddr to = V4Addr("127.0.0.1", dst.port());
  ASSERT_EQ(RPC_AddRtpRtcpSwitch(&local, &to, 1, nullptr, nullptr, 0), 0);

  uint16_t port = 0;
  ASSERT_EQ(ReInitRpcServer(&port), 1);
  RPC_InitClient(port);
  port_ = port;
  EXPECT_THAT(Py("list"), StartsWith(std::string("ok ") + kSwitchMethods + " GetPort"));
  const auto packet = RtpPacket(3);
  ASSERT_TRUE(sender.SendTo(localPort, packet));
  EXPECT_EQ(dst.Recv(), packet);
  EXPECT_EQ(RPC_RemoveRtpRtcpSwitch(&local, &to, 1, nullptr, nullptr, 0), 0);
  EXPECT_TRUE(UdpPortFree(localPort));
}

// A stop destroys the instance with its switches; the next start makes a
// new instance, whose switches must not be taken for the old ones.
TEST_F(MediaRpcTest, AStopForgetsTheSwitchesOfItsInstance) {
  StorePortCfg();
  StartServer();
  const uint16_t localPort = FreeUdpPort();
  UdpSocket dst, sender;
  const mt::TNetAddr local = V4Addr("127.0.0.1", localPort);
  const mt::TNetAddr to = V4Addr("127.0.0.1", dst.port());
  ASSERT_EQ(RPC_AddRtpRtcpSwitch(&local, &to, 1, nullptr, nullptr, 0), 0);
  StopRpcServer();
  EXPECT_TRUE(UdpPortFree(localPort));  // the switch went with its instance

  StartServer();
  EXPECT_EQ(RPC_AddRtpRtcpSwitch(&local, &to, 1, nullptr, nullptr, 0), 0);
  const auto packet = RtpPacket(4);
  ASSERT_TRUE(sender.SendTo(localPort, packet));
  EXPECT_EQ(dst.Recv(), packet);
  EXPECT_EQ(RPC_RemoveRtpRtcpSwitch(&local, &to, 1, nullptr, nullptr, 0), 0);
  EXPECT_TRUE(UdpPortFree(localPort));
}

}  // namespace rpc_media_test
