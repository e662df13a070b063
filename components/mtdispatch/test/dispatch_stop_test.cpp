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

#include "msg_bus.h"
#include "mtbustest/bus_harness.h"
#include "mtdispatch/mtdispatch.h"
#include "mtlog/mtlog.h"
#include "zurtest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using mtbustest::BusHarness;
using mtbustest::BusHarnessOptions;

std::string ReadFile(const std::string& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
    ASSERT_EQ(bus.Call([] { return MtDispatchStop(); }), 1);  // end result: no manager any more
    mtLogWarn("MDL_MTDISPATCH", "marker of the test's end");
    bus.RunUntilIdle();  // the log's writer application writes what is queued
    const std::string text = ReadFile(logFile);
    ASSERT_NE(text.find("marker of the test's end"), std::string::npos) << text;
    EXPECT_NE(text.find("[CMtDispatchMsgHandler::StopKeepLive]the service manager has ended"), std::string::npos)
        << text;
    EXPECT_EQ(text.find(" ERROR - "), std::string::npos) << text;
  }
  mtLogStop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
