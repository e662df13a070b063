// The bus reports its start, keep-alives and end to the service manager
// directly. The stack stops the manager before the bus, so the end report
// has no receiver: nothing to tell and nothing to log as an error. With the
// manager there the report arrives (see DispatchKeepAlive).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "msg_bus.h"
#include "mtbustest/bus_harness.h"
#include "mtdispatch/mtdispatch.h"
#include "mtlog/mtlog.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using mtbustest::BusHarness;
using mtbustest::BusHarnessOptions;

// The component log's text once `marker` has reached it ("" after 3 s).
std::string LogUpTo(const std::string& file, const std::string& marker) {
  for (int i = 0; i < 300; ++i) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find(marker) != std::string::npos) return text;
    std::this_thread::sleep_for(10ms);
  }
  return {};
}

TEST(DispatchWithoutServiceManager, ReportsWithNoReceiverAreNoError) {
  const std::string dir = zurtest::MakeTempDir("dispatch_stop");
  ASSERT_FALSE(dir.empty());
  const std::string logFile = dir + "/mtlog.txt";
  {
    BusHarness bus(BusHarnessOptions{.manualClock = true, .startDispatch = false});
    ASSERT_EQ(mtLogInit(logFile.c_str(), 0, ""), 0);
    mtLogEnableAll(1);
    if (CMsgBus* b = CMsgBus::GetInstance()) b->Reset();
    ASSERT_EQ(MtDispatchStart(nullptr), 1);  // start result: no manager yet
    bus.RunUntilIdle();
    bus.AdvanceBy(11s);  // two keep-alives
    ZurClockSetManual(false);  // the stop waits in platform time
    ASSERT_EQ(MtDispatchStop(), 1);  // end result: no manager any more
    mtLogWarn("MDL_MTDISPATCH", "marker of the test's end");
    const std::string text = LogUpTo(logFile, "marker of the test's end");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("[CMtDispatchMsgHandler::StopKeepLive]the service manager has ended"), std::string::npos)
        << text;
    EXPECT_EQ(text.find(" ERROR - "), std::string::npos) << text;
  }
  mtLogStop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
