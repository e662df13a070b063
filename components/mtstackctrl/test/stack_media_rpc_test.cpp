// The whole stack in one process offers the media methods on its RPC
// server: MtStackStart as the desktop calls it, then Python's XML-RPC client
// on the server's token path and the terminal service's RPC_GetPort.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "dataswitch/dataswitch.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtrpcserver/mtrpcclient.h"
#include "mtrpcserver/mtrpcserver.h"
#include "mtstackctrl/mtstackctrl.h"
#include "port.pb.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"
#include "zurtest/token_client.h"

namespace stack_media_rpc_test {

using mtbustest::BusHarness;
using mtbustest::BusHarnessOptions;

// Lists the methods and asks "GetPort" for PORTS_BFCP over IPv4; prints
// "<sorted names>" and "GetPort <done> <fields>" (the numbers of the TPort
// fields set to a port, decoded here), or "fault <text>" / "error <kind>".
constexpr const char kPyClient[] = R"PY(
import sys, xmlrpc.client
port, token_file = sys.argv[1:3]
token = open(token_file).read().strip()
proxy = xmlrpc.client.ServerProxy("http://127.0.0.1:%s/RPC2/%s" % (port, token))
def fields(data):
    out, pos = {}, 0
    while pos < len(data):
        key, pos = data[pos], pos + 1
        value = shift = 0
        while True:
            byte, pos = data[pos], pos + 1
            value |= (byte & 0x7F) << shift
            shift += 7
            if not byte & 0x80:
                break
        out[key >> 3] = value
    return out
try:
    print(" ".join(sorted(proxy.system.listMethods())))
    answer = proxy.GetPort("PORTS_BFCP", 1)
    record = fields(answer[1].data) if answer[0] == 1 else {}
    print("GetPort", answer[0], " ".join(str(k) for k in sorted(record) if record[k] > 0))
except xmlrpc.client.Fault as f:
    print("fault", f.faultString)
except Exception as e:
    print("error", type(e).__name__)
)PY";

template <size_t N>
void Fill(char (&field)[N], const char* text) {
  std::strncpy(field, text, N - 1);
}

class StackMediaRpc : public testing::Test {
 protected:
  void SetUp() override {
    base_ = zurtest::MakeTempDir("mtstack_rpc");
    ASSERT_FALSE(base_.empty());
    MtStackSetBaseDir((base_ + "/").c_str(), 0);
    MtStackSetBaseDir((base_ + "/").c_str(), 1);
    // The data switch's log goes beside the stack's, not into the working
    // directory (nothing opened the platform's log file here).
    TDSInitParam param{};
    std::snprintf(param.LogPath, sizeof param.LogPath, "%s", base_.c_str());
    std::snprintf(param.LogFile, sizeof param.LogFile, "%s", "dataswitch.log");
    (void)dsSetInitParam(&param);
    // The stack's server takes a port the kernel picks at the first try:
    // 8000 stays for other programs.
    RpcServerSetFirstPortForTest(0);
  }
  void TearDown() override {
    RpcServerSetFirstPortForTest(kMtRpcServerFirstPort);
    mtDscQuit();
    QuitDSS();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }

  // The Python client against the running server; its output.
  std::string RunPython(uint16_t port) {
    const std::string script = base_ + "/client.py";
    const std::string tokenFile = base_ + "/rpc.token";
    FILE* f = std::fopen(script.c_str(), "w");
    if (!f) return "no script";
    std::fputs(kPyClient, f);
    std::fclose(f);
    return zurtest::RunTokenClient(script, port, RpcServerAccessToken(), tokenFile, {});
  }

  std::string base_;
};

TEST_F(StackMediaRpc, TheStartedStackOffersTheMediaMethods) {
  BusHarness bus(BusHarnessOptions{true, false});
  TTerminalInfo_Api r{};
  r.emModel = 1;  // emOrbWindows
  Fill(r.achModelName, "OrbDesk");
  Fill(r.achSoftwareVer, "V7.0.0.1.20261217");
  // The start pauses once in real time (the subscriptions reach the bus).
  ZurClockSetManual(false);
  const int started = bus.Call([&r] { return MtStackStart(r); });
  ZurClockSetManual(true);
  ASSERT_EQ(started, 0);

  const uint16_t port = RpcServerPort();
  ASSERT_NE(port, 0);
  EXPECT_EQ(RpcClientPort(), port);
  // The configuration service stored emMt_Cfg_Port before the server
  // started, so "GetPort" is offered and answers (in either mode the
  // model's default selects): PORTS_BFCP has UDP and TCP ports.
  mt::port::TPort viaClient;
  ASSERT_TRUE(RPC_GetPort("PORTS_BFCP", &viaClient, 1));
  EXPECT_NE(viaClient.udp_start(), 0u);
  EXPECT_NE(viaClient.tcp_start(), 0u);
  EXPECT_EQ(RunPython(port),
            "AddDump AddRtpRtcpSwitch AddSwitch GetPort RemoveDump RemoveRtpRtcpSwitch RemoveSwitch "
            "system.listMethods system.methodHelp\nGetPort 1 1 2 3 4\n");

  EXPECT_EQ(bus.Call([] { return MtStackStop(); }), 0);
  EXPECT_EQ(RpcServerPort(), 0);
}

}  // namespace stack_media_rpc_test
