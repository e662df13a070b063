// The diagnose package on the whole stack, through the client API only: the
// desktop's real client API in this process (one "mtapi5.0", session 1, the
// video-conference and diagnose packages started after the observer), the
// real terminal service (its diagnose handler answers the ports, the run
// time, the terminal record and the server list), RTC service and media
// bridge behind it, the fake address server and the fake RTC server in
// front. The road calls the flat entry functions (and, for the
// server-information object, the interface the session's diagnose set
// hands out) from the test's thread, as the desktop's adapters do, and reads
// what comes back through the observer; the component log keeps no error
// line.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtapi/mtapi_features.h"
#include "mtapi/mtapi_vc.h"
#include "mtapi/mtserverinfo.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace dgns_road {
namespace {

using namespace mtstacktest::road;

constexpr uint32_t kEvBandwidthResult = 1052;  // TMTNetStatus_Api
constexpr uint32_t kEvRunTime = 7031;      // the run time: 32 bits
constexpr uint32_t kEvTerInfo = 7032;      // TTerminalInfo_Api
constexpr uint32_t kEvPortInfo = 7033;     // TMTTotalUsedPort_Api
constexpr uint32_t kEvSrvInfo = 7035;      // TMTSrvInfoList_Api

constexpr uint16_t kCallRate = 1024;
constexpr uint32_t kRtcProtocol = 5;    // emrtc
constexpr uint32_t kReasonNormal = 1;   // emDisconnect_Normal
constexpr uint32_t kSipCalling = 5060;  // the terminal service's SIP calling port
constexpr uint32_t kMtcPort = 60001;    // and its MTC port
// What the misc component answers a bandwidth test with during an RTC call
// (the call adapts its own rate).
constexpr uint32_t kRtcBandwidth = 8192;

// The terminal record the launcher writes.
constexpr char kModelName[] = "OrbDesk";
constexpr char kSoftwareVer[] = "V7.0.0.1.20261218";

mtstacktest::WholeStackOptions RoadOptions() {
  mtstacktest::WholeStackOptions options;
  options.clientApi = true;
  options.mediaPeer = false;
  options.bridge = true;
  return options;
}

// The components of the road and the login at the address server with the
// RTC registration it brings; failures are fatal.
void LogIn(WholeStack& stack) {
  ASSERT_TRUE(StartComponent(stack, "rest"));
  ASSERT_TRUE(StartComponent(stack, "mtrtcservice"));
  ASSERT_TRUE(StartComponent(stack, "misc"));
  ASSERT_TRUE(mtstacktest::LoggedInAtAddressServer(stack, kModelName));
  ASSERT_TRUE(stack.PumpUntil(mtstacktest::RtcRegistered)) << "the RTC registration in the data store";
}

// The port list of a type in a report, or null.
const TMTUsedPortList_Api* ListOf(const TMTTotalUsedPort_Api& report, int32_t type) {
  for (int i = 0; i < report.byListCount && i < 13; ++i)
    if (report.atList[i].emType == type) return &report.atList[i];
  return nullptr;
}

// Session 1's server-information object, as a client queries it from the
// session's diagnose set.
struct ServerInfoRef {
  IMtServerInfo* p = nullptr;
  ServerInfoRef() {
    void* out = nullptr;
    if (QueryDiagnoseSessionIF(kApiSession, IID_IMtServerInfo, &out) == 0) p = static_cast<IMtServerInfo*>(out);
  }
  ~ServerInfoRef() {
    if (p != nullptr) (void)p->Release();
  }
};

// After the login: the server list (7035) names the address server the
// terminal logged in at, the run time (7031) and the launcher's terminal
// record (7032) answer their requests; in the call, the port report (7033)
// holds the terminal service's lists, which the getter copies, and a
// bandwidth test raises one 1052 whose result the detection object keeps;
// the hang-up ends the call.
TEST(DgnsRoad, ServersRunTimeTerminalAndPortsThroughTheDiagnosePackage) {
  WholeStack stack(RoadOptions());
  ASSERT_TRUE(stack.Up());
  ASSERT_EQ(ZrtMt_DiagnoseIsInited(), 1u);
  ASSERT_EQ(CheckDiagnoseSession(kApiSession), 0u);
  LogIn(stack);
  if (HasFatalFailure()) return;

  // The servers of the login.
  {
    ServerInfoRef info;
    ASSERT_NE(info.p, nullptr) << "the session's set holds the server-information object";
    ASSERT_EQ(info.p->GetSrvInfoReq(), 0u);
    const std::optional<ApiEvent> got = stack.AwaitEvent(kEvSrvInfo);
    ASSERT_TRUE(got.has_value()) << "the server list";
    EXPECT_EQ(got->session, kApiSession);
    auto list = std::make_unique<TMTSrvInfoList_Api>();
    ASSERT_TRUE(got->First(list.get()));
    ASSERT_GE(list->byListCount, 1);
    const TMTSrvInfo_Api& aps = list->atList[0];
    EXPECT_EQ(Text(aps.achName), "XAP");
    EXPECT_EQ(aps.emSrvtype, static_cast<int32_t>(mt::emAPS));
    EXPECT_EQ(aps.emState, static_cast<int32_t>(mt::emLogin_Succ)) << "logged in at the address server";
    EXPECT_NE(aps.dwIp, 0u) << "the address server's address";
    auto kept = std::make_unique<TMTSrvInfoList_Api>(info.p->GetSrvInfo());
    EXPECT_EQ(std::memcmp(kept.get(), list.get(), sizeof *kept), 0) << "the getter copies what 7035 carried";
  }

  // The run time and the terminal record.
  ASSERT_EQ(ZrtMt_DiagnoseGetMTRunTimeReq(kApiSession), 0u);
  const std::optional<ApiEvent> runTime = stack.AwaitEvent(kEvRunTime);
  ASSERT_TRUE(runTime.has_value()) << "the run time";
  uint32_t seconds = 0xFFFFFFFF;
  EXPECT_TRUE(runTime->First(&seconds));
  uint32_t keptSeconds = 0xFFFFFFFF;
  ASSERT_EQ(ZrtMt_GetMTRunTime(&keptSeconds, kApiSession), 0u);
  EXPECT_EQ(keptSeconds, seconds);

  ASSERT_EQ(ZrtMt_GetTerInfoReq(kApiSession), 0u);
  const std::optional<ApiEvent> terInfo = stack.AwaitEvent(kEvTerInfo);
  ASSERT_TRUE(terInfo.has_value()) << "the terminal record";
  TTerminalInfo_Api ter{};
  ASSERT_TRUE(terInfo->First(&ter));
  EXPECT_EQ(Text(ter.achModelName), kModelName);
  EXPECT_EQ(Text(ter.achSoftwareVer), kSoftwareVer);
  TTerminalInfo_Api keptTer{};
  ASSERT_EQ(ZrtMt_GetTerInfo(&keptTer, kApiSession), 0u);
  EXPECT_EQ(std::memcmp(&keptTer, &ter, sizeof ter), 0);

  // The call.
  ASSERT_EQ(ZrtMt_MakeCallCmd(mtstacktest::kMeetingE164, kCallRate, kRtcProtocol, kApiSession), 0u);
  const std::optional<ApiEvent> started = stack.AwaitEvent(kEvConfStarted);
  ASSERT_TRUE(started.has_value()) << stack.Rtc().Log();

  // The port report during the call.
  ASSERT_EQ(ZrtMt_GetPortInfoReq(kApiSession), 0u);
  const std::optional<ApiEvent> ports = stack.AwaitEvent(kEvPortInfo);
  ASSERT_TRUE(ports.has_value()) << "the port report";
  EXPECT_EQ(ports->session, kApiSession);
  auto report = std::make_unique<TMTTotalUsedPort_Api>();
  ASSERT_TRUE(ports->First(report.get()));
  ASSERT_GE(report->byListCount, 10) << "the service's ten fixed lists at least";
  ASSERT_LE(report->byListCount, 13);
  const TMTUsedPortList_Api* calling = ListOf(*report, mt::emH323CallingPort);
  const TMTUsedPortList_Api* gk = ListOf(*report, mt::emGKPort);
  const TMTUsedPortList_Api* sip = ListOf(*report, mt::emSipCallingPort);
  const TMTUsedPortList_Api* mtc = ListOf(*report, mt::emMTCPort);
  const TMTUsedPortList_Api* media = ListOf(*report, mt::emConfChanPort);
  ASSERT_NE(calling, nullptr);
  ASSERT_NE(gk, nullptr);
  ASSERT_NE(sip, nullptr);
  ASSERT_NE(mtc, nullptr);
  ASSERT_NE(media, nullptr) << "the media list of the call";
  for (int32_t type : {mt::emH323TcpBasePort, mt::emH323TcpEndPort, mt::emH323pxyBasePort, mt::emH323pxyEndPort,
                       mt::emSipBfcpPort})
    EXPECT_NE(ListOf(*report, type), nullptr) << "list type " << type;
  ASSERT_EQ(calling->byListCount, 1);
  ASSERT_EQ(gk->byListCount, 1);
  if (calling->atList[0].dwPort != 0) {
    EXPECT_EQ(gk->atList[0].dwPort, calling->atList[0].dwPort - 1);
  }
  ASSERT_EQ(sip->byListCount, 1);
  EXPECT_EQ(sip->atList[0].dwPort, kSipCalling);
  ASSERT_EQ(mtc->byListCount, 1);
  EXPECT_EQ(mtc->atList[0].dwPort, kMtcPort);
  EXPECT_EQ(report->atList[report->byListCount - 1].emType, static_cast<int32_t>(mt::emMTCPort)) << "the last list";
  auto copied = std::make_unique<TMTTotalUsedPort_Api>();
  ASSERT_EQ(ZrtMt_GetPortInfo(copied.get(), kApiSession), 0u);
  EXPECT_EQ(std::memcmp(copied.get(), report.get(), sizeof *copied), 0) << "the getter copies what 7033 carried";

  // A bandwidth test in the call: the terminal service's route to the misc
  // component and back; one 1052 (the session's data share's), and the
  // detection object's getter holds the same result.
  TMtNTSAddr_Api nts{};
  SetText(nts.achDomain, "nts.road.test");
  nts.dwIp = 0x0100007F;
  nts.dwPort = 5000;
  ASSERT_EQ(ZrtMt_BandwidthTestCmd(&nts, kApiSession), 0u);
  const std::optional<ApiEvent> bandwidth = stack.AwaitEvent(kEvBandwidthResult);
  ASSERT_TRUE(bandwidth.has_value()) << "the bandwidth result";
  TMTNetStatus_Api net{};
  ASSERT_TRUE(bandwidth->First(&net));
  EXPECT_EQ(net.bIsTimeout, 0);
  EXPECT_EQ(net.tUpBandwidthInfo.dwBandWidth, kRtcBandwidth);
  EXPECT_EQ(net.tDownBandwidthInfo.dwBandWidth, kRtcBandwidth);
  TMTNetStatus_Api keptNet{};
  ASSERT_EQ(ZrtMt_GetBandwidthTestResult(&keptNet, kApiSession), 0u);
  EXPECT_EQ(std::memcmp(&keptNet, &net, sizeof net), 0);
  EXPECT_TRUE(stack.PendingEvents(kEvBandwidthResult).empty()) << "one 1052 for one result";

  // The hang-up ends the call.
  ASSERT_EQ(ZrtMt_HangupConfCmd(kReasonNormal, kApiSession), 0u);
  ASSERT_TRUE(stack.AwaitEvent(kEvConfEnded).has_value()) << stack.Rtc().Log();

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
}

}  // namespace
}  // namespace dgns_road
