// The media RPC client's calls against the real server over loopback, with a
// test method set answering as the media methods do: the parameters as the
// server receives them, the judgement of every kind of reply with its log
// line, no traffic before RPC_InitClient, the bounded wait for a reply that
// never comes, and the version command.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <xmlrpcpp/XmlRpcValue.h>

#include "mtlogtest/error_log_capture.h"
#include "mtrpcserver/mtrpcclient.h"
#include "mtrpcserver/mtrpcserver.h"
#include "mtrpcserver/rpc_pbvalue.h"
#include "port.pb.h"
#include "rpc_client.h"
#include "rpc_listener_fixture.h"
#include "rpc_test_methods_fixture.h"
#include "structcommon.pb.h"
#include "zur/shell.h"
#include "zurtest/loopback.h"
#include "zurtest/telnet_capture.h"
#include "zurtest/temp_dir.h"

namespace rpc_client_test {
namespace {

using ::testing::StartsWith;
using XmlRpc::XmlRpcValue;
namespace methods = rpc_test_methods;

mt::TNetAddr V4(uint32_t host, uint32_t port) {
  mt::TNetAddr a;
  a.set_ip_type(mt::emIpV4);
  a.set_ip(htonl(host));
  a.set_port(port);
  return a;
}

// A local IPv6 address whose encoding is 54 bytes: its base64 text ends at
// a line break of the library's encoder.
mt::TNetAddr Local54() {
  mt::TNetAddr a;
  a.set_ip_type(mt::emIpV6);
  a.set_ip_v6("0000:0000:0000:0000:0000:ffff:7f00:0001%scope1");
  a.set_port(40000);
  return a;
}

std::string Bytes(const mt::TNetAddr& a) { return a.SerializeAsString(); }

// The record a base64 parameter holds ("<not a record>" when none).
std::string RecordAt(XmlRpcValue& params, int i) {
  if (params.getType() != XmlRpcValue::TypeArray || params.size() <= i) return "<missing>";
  mt::TNetAddr a;
  if (!GetPbDataFromXmlRpcParam(params[i], &a)) return "<not a record>";
  return Bytes(a);
}

int IntAt(XmlRpcValue& params, int i) {
  if (params.getType() != XmlRpcValue::TypeArray || params.size() <= i ||
      params[i].getType() != XmlRpcValue::TypeInt) {
    return -1000;
  }
  return static_cast<int>(params[i]);
}

// The real server with the test methods, the shared client pointed at it and
// the error lines of the log.
class RpcClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.emplace(logDir_.path() + "/mtlog.txt");
    ASSERT_TRUE(log_->started());
    methods::Reset();
    RpcServerSetMethodSet(&methods::kSet);
    ASSERT_EQ(InitRpcServer(&port_), 1);
    RPC_InitClient(port_);
  }
  void TearDown() override {
    StopRpcServer();
    RpcServerSetMethodSet(nullptr);
    RpcClientSetReplyTimeoutMsForTest(0);
    log_.reset();
  }
  // The client's lines logged since the last look.
  std::string NewLines() { return log_->NewLines("MDL_RPCCLIENT"); }

  zurtest::TempDir logDir_{"mtrpc_log_test"};
  std::optional<mtlogtest::ErrorLogCapture> log_;  // the log started for the test, its ERROR records
  rpc_listener::Listener first_{kMtRpcServerFirstPort};  // keeps 8000 from this program's servers when it can
  uint16_t port_ = 0;
};

TEST_F(RpcClientTest, SwitchCallsSendTheirParametersByPosition) {
  const mt::TNetAddr local = Local54();
  ASSERT_EQ(local.ByteSizeLong(), 54u);
  const mt::TNetAddr dst = V4(0x7F000001, 40002);
  const mt::TNetAddr src = V4(0x0A000001, 5004);
  const mt::TNetAddr mod = V4(0x0A000002, 5006);
  struct Case {
    const char* method;
    bool src;
    bool mod;
    int bRtp;
    int option;  // as given; AddSwitch and RemoveSwitch send 0
    int sentOption;
  };
  const Case cases[] = {
      {"AddSwitch", true, true, 1, 0, 0},
      {"AddSwitch", false, false, 0, 0, 0},
      {"RemoveSwitch", true, false, 1, 0, 0},
      {"RemoveSwitch", false, true, 0, 0, 0},
      {"AddRtpRtcpSwitch", true, false, 1, 1, 1},
      {"AddRtpRtcpSwitch", false, false, 0, 0, 0},
      {"RemoveRtpRtcpSwitch", false, true, 0, 1, 1},
      {"RemoveRtpRtcpSwitch", true, true, 1, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.src ? " src" : "") + (c.mod ? " mod" : "") +
                 " rtp=" + std::to_string(c.bRtp) + " option=" + std::to_string(c.option));
    const mt::TNetAddr* s = c.src ? &src : nullptr;
    const mt::TNetAddr* m = c.mod ? &mod : nullptr;
    const std::string method = c.method;
    const int before = methods::Calls(method);
    int rc = -1;
    if (method == "AddSwitch") rc = RPC_AddSwitch(&local, &dst, c.bRtp, s, m);
    else if (method == "RemoveSwitch") rc = RPC_RemoveSwitch(&local, &dst, c.bRtp, s, m);
    else if (method == "AddRtpRtcpSwitch") rc = RPC_AddRtpRtcpSwitch(&local, &dst, c.bRtp, s, m, c.option);
    else rc = RPC_RemoveRtpRtcpSwitch(&local, &dst, c.bRtp, s, m, c.option);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(methods::Calls(method), before + 1);

    XmlRpcValue p = methods::LastParams(method);
    ASSERT_EQ(p.getType(), XmlRpcValue::TypeArray);
    ASSERT_EQ(p.size(), 8);
    EXPECT_EQ(RecordAt(p, 0), Bytes(local));
    EXPECT_EQ(RecordAt(p, 1), Bytes(dst));
    EXPECT_EQ(IntAt(p, 2), c.bRtp);
    EXPECT_EQ(IntAt(p, 3), c.src ? 1 : 0);
    EXPECT_EQ(IntAt(p, 4), c.mod ? 1 : 0);
    // An absent address is an empty record (an empty base64 value).
    EXPECT_EQ(RecordAt(p, 5), c.src ? Bytes(src) : std::string());
    EXPECT_EQ(RecordAt(p, 6), c.mod ? Bytes(mod) : std::string());
    for (int i : {5, 6}) EXPECT_EQ(p[i].getType(), XmlRpcValue::TypeBase64) << i;
    EXPECT_EQ(IntAt(p, 7), c.sentOption);
  }
  EXPECT_EQ(NewLines(), "");
}

TEST_F(RpcClientTest, DumpAndGetPortCallsSendTheirParameters) {
  const mt::TNetAddr addr = Local54();
  EXPECT_EQ(RPC_AddDump(&addr), 1);  // the server always answers 1
  EXPECT_EQ(RPC_RemoveDump(&addr), 1);
  for (const char* method : {"AddDump", "RemoveDump"}) {
    SCOPED_TRACE(method);
    XmlRpcValue p = methods::LastParams(method);
    ASSERT_EQ(p.getType(), XmlRpcValue::TypeArray);
    EXPECT_EQ(p.size(), 1);
    EXPECT_EQ(RecordAt(p, 0), Bytes(addr));
  }
  EXPECT_EQ(NewLines(),
            "MDL_RPCCLIENT [RPC_AddDump] isFault = 0 , result = 1\n"
            "MDL_RPCCLIENT [RPC_RemoveDump] isFault = 0 , result = 1\n");

  for (int bV4 : {1, 0}) {
    SCOPED_TRACE(bV4);
    mt::port::TPort port;
    EXPECT_TRUE(RPC_GetPort("PORTS_BFCP", &port, bV4));
    EXPECT_EQ(port.udp_start(), 60030u);
    EXPECT_EQ(port.udp_count(), 2u);
    EXPECT_EQ(port.tcp_start(), 60050u);
    EXPECT_EQ(port.tcp_count(), 0u);
    XmlRpcValue p = methods::LastParams("GetPort");
    ASSERT_EQ(p.getType(), XmlRpcValue::TypeArray);
    ASSERT_EQ(p.size(), 2);
    ASSERT_EQ(p[0].getType(), XmlRpcValue::TypeString);
    EXPECT_EQ(static_cast<std::string>(p[0]), "PORTS_BFCP");
    EXPECT_EQ(IntAt(p, 1), bV4);
  }
  EXPECT_EQ(NewLines(), "");
}

// The int-answered calls, each with one local, destination and source.
struct TIntCall {
  const char* name;
  std::function<int()> call;
};
std::vector<TIntCall> IntCalls() {
  static const mt::TNetAddr local = V4(0x7F000001, 40000);
  static const mt::TNetAddr dst = V4(0x7F000001, 40002);
  static const mt::TNetAddr src = V4(0x7F000001, 40004);
  return {
      {"AddSwitch", [] { return RPC_AddSwitch(&local, &dst, 1, &src, nullptr); }},
      {"RemoveSwitch", [] { return RPC_RemoveSwitch(&local, &dst, 1, &src, nullptr); }},
      {"AddRtpRtcpSwitch", [] { return RPC_AddRtpRtcpSwitch(&local, &dst, 0, &src, nullptr, 1); }},
      {"RemoveRtpRtcpSwitch", [] { return RPC_RemoveRtpRtcpSwitch(&local, &dst, 0, &src, nullptr, 1); }},
      {"AddDump", [] { return RPC_AddDump(&local); }},
      {"RemoveDump", [] { return RPC_RemoveDump(&local); }},
  };
}

TEST_F(RpcClientTest, IntRepliesAreJudgedWithTheirLines) {
  struct Answer {
    const char* name;
    bool fault;
    XmlRpcValue value;
    int rc;
    const char* line;  // after "[RPC_<name>]", "" for none
  };
  const Answer answers[] = {
      {"done", false, XmlRpcValue(0), 0, ""},
      {"another int", false, XmlRpcValue(2), 0, ""},
      {"failed", false, XmlRpcValue(1), 1, " isFault = 0 , result = 1\n"},
      {"fault", true, XmlRpcValue(), 1, " isFault = 1 , result = 7\n"},
      // Not an int: never done.
      {"a text", false, XmlRpcValue(std::string("0")), 1, " isFault = 0 , result = -1\n"},
  };
  for (const TIntCall& c : IntCalls()) {
    for (const Answer& a : answers) {
      SCOPED_TRACE(std::string(c.name) + ": " + a.name);
      if (a.fault) methods::AnswerFault(c.name, 7);
      else methods::AnswerValue(c.name, a.value);
      EXPECT_EQ(c.call(), a.rc);
      EXPECT_EQ(NewLines(), *a.line ? "MDL_RPCCLIENT [RPC_" + std::string(c.name) + "]" + a.line : "");
    }
  }
}

TEST_F(RpcClientTest, GetPortRepliesAreJudgedWithTheirLines) {
  const char* kFailed = "MDL_RPCCLIENT [RPC_GetPort]execute failed!\n";
  const char* kUnwrap = "MDL_RPCCLIENT [RPC_GetPort]GetPbDataFromXmlRpcParam failed!\n";
  auto array = [](std::vector<XmlRpcValue> items) {
    XmlRpcValue v;
    v.setSize(static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) v[static_cast<int>(i)] = items[i];
    return v;
  };
  char garbage[] = {0x1a, 0x05, 'a'};
  struct Answer {
    const char* name;
    bool fault;
    XmlRpcValue value;
    const char* line;
  };
  const Answer answers[] = {
      {"failed", false, array({XmlRpcValue(0)}), kFailed},
      {"failed with a record", false, array({XmlRpcValue(0), XmlRpcValue(garbage, 0)}), kFailed},
      {"fault", true, XmlRpcValue(), "MDL_RPCCLIENT [RPC_GetPort]cClient.isFault!\n"},
      {"no record", false, array({XmlRpcValue(1)}), kUnwrap},
      {"a text", false, array({XmlRpcValue(1), XmlRpcValue(std::string("CAE="))}), kUnwrap},
      {"bad bytes", false, array({XmlRpcValue(1), XmlRpcValue(garbage, sizeof garbage)}), kUnwrap},
      {"not an array", false, XmlRpcValue(1), kFailed},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.name);
    if (a.fault) methods::AnswerFault("GetPort", 3);
    else methods::AnswerValue("GetPort", a.value);
    mt::port::TPort port;
    port.set_udp_start(5);
    EXPECT_FALSE(RPC_GetPort("PORTS_BFCP", &port, 1));
    EXPECT_EQ(port.udp_start(), 5u);  // left as it was
    EXPECT_FALSE(port.has_udp_count());
    EXPECT_EQ(NewLines(), a.line);
  }
}

TEST_F(RpcClientTest, MethodsNotOfferedComeBackAsFaults) {
  // A server without the media methods (their owner could not start them).
  StopRpcServer();
  RpcServerSetMethodSet(nullptr);
  ASSERT_EQ(InitRpcServer(&port_), 1);
  RPC_InitClient(port_);
  for (const TIntCall& c : IntCalls()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), 1);
    EXPECT_THAT(NewLines(), StartsWith("MDL_RPCCLIENT [RPC_" + std::string(c.name) + "] isFault = 1 , result = "));
  }
  mt::port::TPort port;
  EXPECT_FALSE(RPC_GetPort("PORTS_BFCP", &port, 1));
  EXPECT_EQ(NewLines(), "MDL_RPCCLIENT [RPC_GetPort]cClient.isFault!\n");
  EXPECT_EQ(methods::AllCalls(), 0);
}

// The line of each call whose call itself failed.
const char* const kCallFailed =
    "MDL_RPCCLIENT [RPC_AddSwitch]rpc call failed\n"
    "MDL_RPCCLIENT [RPC_RemoveSwitch]rpc call failed\n"
    "MDL_RPCCLIENT [RPC_AddRtpRtcpSwitch]rpc call failed\n\n"
    "MDL_RPCCLIENT [RPC_RemoveRtpRtcpSwitch]rpc call failed\n"
    "MDL_RPCCLIENT [RPC_AddDump]rpc call failed\n"
    "MDL_RPCCLIENT [RPC_RemoveDump]rpc call failed\n"
    "MDL_RPCCLIENT [RPC_GetPort]execute failed!\n";

// Runs every call; each must fail.
void EveryCallFails() {
  for (const TIntCall& c : IntCalls()) EXPECT_EQ(c.call(), 1) << c.name;
  mt::port::TPort port;
  EXPECT_FALSE(RPC_GetPort("PORTS_BFCP", &port, 1));
  EXPECT_FALSE(port.has_udp_start());
}

TEST_F(RpcClientTest, ACallWithoutAServerLogsThatItFailed) {
  zurtest::HeldPort refused(zurtest::PortUse::kBoundOnly);
  ASSERT_NE(refused.port(), 0);
  RPC_InitClient(refused.port());
  EveryCallFails();
  EXPECT_EQ(NewLines(), kCallFailed);
  EXPECT_EQ(methods::AllCalls(), 0);

  // Pointed back at the server, the calls go through again.
  RPC_InitClient(port_);
  mt::port::TPort port;
  EXPECT_TRUE(RPC_GetPort("PORTS_BFCP", &port, 1));
  EXPECT_EQ(IntCalls()[0].call(), 0);
  EXPECT_EQ(NewLines(), "");
}

TEST_F(RpcClientTest, AReplyThatNeverComesEndsAfterTheBound) {
  rpc_listener::Listener silent;
  ASSERT_NE(silent.port(), 0);
  RpcClientSetReplyTimeoutMsForTest(200);
  RPC_InitClient(silent.port());
  const auto start = std::chrono::steady_clock::now();
  EveryCallFails();
  const auto took = std::chrono::steady_clock::now() - start;
  // Seven calls of at least 200 ms each, and not much more.
  EXPECT_GE(took, std::chrono::milliseconds(7 * 200));
  EXPECT_LT(took, std::chrono::milliseconds(7 * 200 + 3000));
  EXPECT_EQ(NewLines(), kCallFailed);
  // Each call gave up its connection: the next one made a new one.
  EXPECT_EQ(silent.Connections(), 7u);

  RPC_InitClient(port_);
  EXPECT_EQ(IntCalls()[0].call(), 0);
}

TEST_F(RpcClientTest, CallsBeforeInitClientSendNothing) {
  RpcClientForgetForTest();
  EXPECT_EQ(RpcClientPort(), 0);
  for (const TIntCall& c : IntCalls()) EXPECT_EQ(c.call(), 1) << c.name;
  mt::port::TPort port;
  EXPECT_FALSE(RPC_GetPort("PORTS_BFCP", &port, 1));
  EXPECT_EQ(methods::AllCalls(), 0);
  EXPECT_EQ(NewLines(), "");
  // Not even a connection: neither to the server nor to the first port.
  if (first_.port() == kMtRpcServerFirstPort) {
    EXPECT_EQ(first_.Connections(), 0u);
  }
  RPC_InitClient(port_);
  EXPECT_EQ(IntCalls()[0].call(), 0);
  EXPECT_EQ(methods::Calls("AddSwitch"), 1);
}

// The version command is there before anything of the client has run.
class RpcClientCommandTest : public zurtest::TelnetFixture {};

TEST_F(RpcClientCommandTest, VersionFromTheProgramsStart) {
  TakeTelnet();
  int result = -1;
  ASSERT_EQ(ZurShellRunLine("mtrpcclientver", &result), 0);
  EXPECT_EQ(result, 0);
  const std::string out = TakeTelnet();
  EXPECT_THAT(out, StartsWith("version: mtrpcclient-1.1.20140317   compile time: "));
  EXPECT_THAT(out, ::testing::EndsWith("\n"));
  EXPECT_EQ(out.find('\n'), out.size() - 1);
}

}  // namespace
}  // namespace rpc_client_test
