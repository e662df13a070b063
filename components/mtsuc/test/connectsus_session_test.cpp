// The connection's life: start refusals, registration (accepted, refused,
// timed out on the virtual clock), requests before the registration, close,
// and the node lost.

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "connectsus/sus_protocol.h"
#include "sus_fixture.h"
#include "connectsus/connectsus_inst.h"
#include "zur/clock.h"
#include "zur/timer.h"

namespace {

using sustest::SusFixture;

class ConnectSusSession : public SusFixture {};

void NoMsg(uint32_t, const void*, uint16_t) {}
void NoState(int32_t) {}

TEST_F(ConnectSusSession, RegistrationCarriesTheDeviceAndTheLocalAddressAndIsAccepted) {
  ASSERT_TRUE(Connect());
  std::optional<sustest::SusLine> reg = Sus().WaitLine("REQ", "reg");
  ASSERT_TRUE(reg);
  EXPECT_FALSE(reg->Has("unreadable")) << reg->text;
  EXPECT_EQ(reg->Field("dev"), "Model X1");
  EXPECT_EQ(reg->Field("oem"), "acme");
  EXPECT_EQ(reg->Field("e164"), "8613900001");
  EXPECT_EQ(reg->Field("ver"), "5.1.0.2");
  // The local IPv4 address's bytes in network order, read as a host number.
  EXPECT_EQ(reg->Field("ip"), std::to_string(htonl(INADDR_LOOPBACK)));
  EXPECT_EQ(reg->Field("to"), "114fffc");  // the server daemon
  EXPECT_TRUE(WaitLog("[DaemonProcRegistAck] Regist SUS successful!"));

  // Requests now go to the instance that answered the registration.
  ASSERT_TRUE(GetOptimalVer());
  std::optional<sustest::SusLine> query = Sus().WaitLine("REQ", "recommend");
  ASSERT_TRUE(query);
  EXPECT_EQ(query->Field("to"), "1140001");

  ASSERT_TRUE(CloseSus());
  EXPECT_EQ(WaitState(), std::optional<int32_t>(0));
}

TEST_F(ConnectSusSession, RegistrationAnswerAfterTheRegistrationIsDroppedWithTheStateLog) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Sus().Command("ack-again"));
  std::optional<sustest::SusLine> posted = Sus().WaitLine("POSTED", "ack-again");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->Field("rc"), "0");
  EXPECT_TRUE(WaitLog("[DaemonProcRegistAck] CurState.2 != STATE_CONNECT")) << Log();
  EXPECT_EQ(States(), std::vector<int32_t>{1});
}

TEST_F(ConnectSusSession, RefusedRegistrationResetsWithTheErrorText) {
  ASSERT_TRUE(Sus().Command("reg nack 22003"));
  ASSERT_TRUE(Init(Conn()));
  EXPECT_EQ(WaitState(), std::optional<int32_t>(0));
  EXPECT_TRUE(WaitLog("[DaemonProcRegistNack] Regist SUS fail! ErrID.22003:登陆参数错误!")) << Log();
  // The reset cleared the initialised flag: a new start is accepted.
  ASSERT_TRUE(Sus().Command("reg ack"));
  ASSERT_TRUE(Connect());
}

TEST_F(ConnectSusSession, SilentServerTimesOutAfterTenSecondsOfPlatformTime) {
  ZurManualClock clock;
  ASSERT_TRUE(Sus().Command("reg silent"));
  ASSERT_TRUE(Init(Conn()));
  ASSERT_TRUE(Sus().WaitLine("REQ", "reg"));
  // Requests before the registration: posted (true), dropped by the daemon.
  // Their logs also show that the daemon is past starting its timer.
  ASSERT_TRUE(GetOptimalVer());
  ASSERT_TRUE(LoadAssignedVer(7, (Dir() + "/version.bin").c_str()));
  ASSERT_TRUE(LoadAssignedModule(7, "kernel.bin", (Dir() + "/kernel.bin").c_str()));
  EXPECT_TRUE(WaitLog("[DaemonProcGetRecommendReq] CurState.1 != STATE_NORMAL"));
  EXPECT_TRUE(WaitLog("[DaemonProcStartLoadVerReq] CurState.1 != STATE_NORMAL"));
  EXPECT_TRUE(WaitLog("[DaemonProcStartLoadModuleReq] CurState.1 != STATE_NORMAL"));

  clock.Advance(kSusRegTimeoutMs - 500);
  ZurTimerRunOnce();
  ASSERT_TRUE(GetOptimalVer());  // a round through the daemon's mailbox
  EXPECT_TRUE(WaitLog("CurState.1 != STATE_NORMAL"));
  EXPECT_TRUE(States().empty());
  clock.Advance(600);  // past the wheel's 100 ms step
  ZurTimerRunOnce();
  EXPECT_EQ(WaitState(), std::optional<int32_t>(0)) << Log();
  EXPECT_TRUE(WaitLog("[DaemonProcRegistNack] Regist SUS time out!"));
  EXPECT_EQ(Sus().WaitLine("REQ", "recommend", std::chrono::milliseconds(0)), std::nullopt);
}

TEST_F(ConnectSusSession, StartRefusals) {
  const TSusDevInfo dev = Dev();
  TSusConnParam noAddress = Conn();
  noAddress.dwSusIp = 0;
  const TSusConnParam conn = Conn();
  struct Case {
    const char* name;
    const TSusConnParam* conn;
    const TSusDevInfo* dev;
    MsgTranFunc msg;
    ConnectSusStateFunc state;
  } const cases[] = {
      {"address 0", &noAddress, &dev, &NoMsg, &NoState},
      {"no message callback", &conn, &dev, nullptr, &NoState},
      {"no state callback", &conn, &dev, &NoMsg, nullptr},
      {"no connection parameters", nullptr, &dev, &NoMsg, &NoState},
      {"no device", &conn, nullptr, &NoMsg, &NoState},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(InitSus(c.conn, c.dev, c.msg, c.state));
  }
  EXPECT_TRUE(WaitLog("[InitSus] InitSus param error, return FALSE!"));
  // Nothing was posted: not initialised.
  EXPECT_FALSE(GetOptimalVer());
  EXPECT_FALSE(LoadAssignedVer(1, "/tmp/x"));
  EXPECT_FALSE(LoadAssignedModule(1, "x", "/tmp/x"));
  EXPECT_TRUE(WaitLog("[GetOptimalVer] not init....\n"));
  EXPECT_TRUE(WaitLog("[LoadAssignedVer] not init...\n"));
  EXPECT_TRUE(WaitLog("[LoadAssignedModule] not init...\n"));
  EXPECT_EQ(Sus().WaitLine("REQ", "reg", std::chrono::milliseconds(0)), std::nullopt);
  // CloseSus without a node changes nothing.
  EXPECT_TRUE(CloseSus());
}

TEST_F(ConnectSusSession, SecondStartWhileInitialisedIsRefused) {
  ASSERT_TRUE(Connect());
  EXPECT_FALSE(Init(Conn()));
  EXPECT_TRUE(WaitLog("[InitSus] connectsuslib Init already, return FALSE!"));
}

TEST_F(ConnectSusSession, CloseResetsAndAllowsANewStart) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(CloseSus());
  EXPECT_EQ(WaitState(), std::optional<int32_t>(0));
  EXPECT_TRUE(WaitLog("[DaemonProcDisconnect] 收到断链消息!"));
  ASSERT_TRUE(Connect());
}

TEST_F(ConnectSusSession, LostNodeResets) {
  ExpectError("peer shutdown send");  // the platform reports the server's close
  ExpectError("recv msg fail, will be deleted");
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Sus().Command("drop"));
  EXPECT_EQ(WaitState(), std::optional<int32_t>(0));
  EXPECT_TRUE(WaitLog("[DaemonProcDisconnect] 收到断链消息!"));
  EXPECT_EQ(ConnectSusNodeId(), 0u);
  // After the reset the library is no longer initialised.
  EXPECT_FALSE(GetOptimalVer());
}

TEST_F(ConnectSusSession, ServerNotListeningResets) {
  ExpectError("connect asyn error");  // the platform reports the refused connect
  ExpectError("connect fail socket");
  TSusConnParam conn = Conn();
  Sus().Stop();
  ASSERT_TRUE(Init(conn));
  EXPECT_EQ(WaitState(), std::optional<int32_t>(0));
  EXPECT_TRUE(WaitLog("[DaemonProcConnectSUS] ZurConnectTcpNode fail!"));
}

}  // namespace
