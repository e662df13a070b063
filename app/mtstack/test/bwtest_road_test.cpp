// The bandwidth test on the whole stack, through the client API only: the
// desktop's real client API in this process (session 1, the diagnose
// package), the terminal service relaying the detection request to the misc
// component, whose start installed the media library's bandwidth-test
// client, and our bandwidth-test server on loopback behind a 2048 kbps
// throttle. The request measures the loopback for real; the result comes
// back as the API's bandwidth event with the measured figures, and the
// detection object keeps it.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "mtapi/mtapi.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtdsc/mtdsc.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/whole_stack.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "testing/bwt_server.h"

namespace bwtest_road {
namespace {

using namespace mtstacktest::road;

constexpr uint32_t kEvBandwidthResult = 1052;  // TMTNetStatus_Api
constexpr uint32_t kThrottleKbps = 2048;
// A reported bandwidth: a multiple of 64 kbit/s (the misc component's rounding).
constexpr uint32_t kReportedMask = 0x3FC0;

TEST(BwTestRoad, TheDetectionRequestMeasuresTheTestServer) {
  bwt::Options server;
  server.throttleKbps = kThrottleKbps;
  server.testSeconds = 2;
  bwt::Server nts(server);
  ASSERT_TRUE(nts.Start());

  mtstacktest::WholeStackOptions options;
  options.clientApi = true;
  options.mediaPeer = false;
  options.bridge = false;
  WholeStack stack(options);
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(StartComponent(stack, "misc"));
  // Neither a call nor RTC configured: the misc component runs the test.
  mt::TMTCallerProtocol sip;
  sip.set_protocol(mt::emsip);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_CallProtocol", &sip), 0);

  TMtNTSAddr_Api addr{};
  SetText(addr.achDomain, "nts.road.test");
  addr.dwIp = inet_addr("127.0.0.1");
  addr.dwPort = nts.CtrlPort();
  ASSERT_EQ(ZrtMt_BandwidthTestCmd(&addr, kApiSession), 0u);
  const std::optional<ApiEvent> result = stack.AwaitEvent(kEvBandwidthResult);
  ASSERT_TRUE(result.has_value()) << "the bandwidth result\n" << nts.Log();
  EXPECT_EQ(result->session, kApiSession);
  TMTNetStatus_Api net{};
  ASSERT_TRUE(result->First(&net));
  EXPECT_EQ(net.bIsTimeout, 0) << nts.Log();
  EXPECT_EQ(nts.Finished(), 1u) << "one whole test at the server";
  const bwt::Figures measured = nts.LastFigures();
  std::printf("[e2e bwtest] whole stack: up %u down %u kbps (throttle %u; the server measured %u / %u), "
              "loss up %u down %u per mille\n",
              net.tUpBandwidthInfo.dwBandWidth, net.tDownBandwidthInfo.dwBandWidth, kThrottleKbps,
              measured.upBandwidth, measured.downBandwidth, net.tUpBandwidthInfo.dwDropRate,
              net.tDownBandwidthInfo.dwDropRate);
  EXPECT_EQ(net.tUpBandwidthInfo.dwBandWidth, measured.upBandwidth & kReportedMask);
  EXPECT_EQ(net.tUpBandwidthInfo.dwDropRate, measured.upDropRate);
  EXPECT_EQ(net.tDownBandwidthInfo.dwBandWidth, measured.downBandwidth & kReportedMask);
  EXPECT_EQ(net.tDownBandwidthInfo.dwDropRate, measured.downDropRate);
  EXPECT_NEAR(net.tUpBandwidthInfo.dwBandWidth, kThrottleKbps, kThrottleKbps * 0.15) << nts.Log();
  EXPECT_NEAR(net.tDownBandwidthInfo.dwBandWidth, kThrottleKbps, kThrottleKbps * 0.15) << nts.Log();
  TMTNetStatus_Api kept{};
  ASSERT_EQ(ZrtMt_GetBandwidthTestResult(&kept, kApiSession), 0u);
  EXPECT_EQ(std::memcmp(&kept, &net, sizeof net), 0) << "the detection object keeps the result";

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
}

}  // namespace
}  // namespace bwtest_road
