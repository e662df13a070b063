// The engine's log writer: its lines go to the terminal log under
// "MDL_MTAPI_BS", tagged with its source and line, the text as it stands.

#include <gtest/gtest.h>

#include "mtrtcmp_fixture.h"
#include "rtcconst.h"
#include "rtclog.h"

namespace {

TEST(FacadeLog, SaveLogWritesTheTextAsItStands) {
  mtrtcmptest::BridgeLog log;
  mtrtcmp::RtcConst::saveLog("100% of %s and %n stay text");
  mtrtcmp::RtcConst::saveLog(std::string("from a string"));
  mtrtcmp::RtcConst::saveLog(static_cast<const char*>(nullptr));
  EXPECT_TRUE(log.Has("MDL_MTAPI_BS (RtcConst:16)100% of %s and %n stay text")) << log.Text();
  EXPECT_TRUE(log.Has("MDL_MTAPI_BS (RtcConst:16)from a string")) << log.Text();
}

// Each event is one line of the bridge's log: the engine's under its
// writer's module, the bridge application's (and its errors) under its own.
TEST(FacadeLog, EachLineIsWrittenOnceUnderItsOwnModule) {
  mtrtcmptest::BridgeLog log;
  mtLogRegModule(mtrtcmp::kMdlMtRtcMp, "MtRtcMp", 0);  // as the bridge's start does
  mtrtcmp::RtcLog("WebRTCHelper line %d", 7);
  mtrtcmp::MpLog("bridge line %s", "x");
  mtrtcmp::MpLogError("bridge error %s", "y");
  EXPECT_TRUE(log.Has("MDL_MTAPI_BS (RtcConst:16)WebRTCHelper line 7")) << log.Text();
  EXPECT_TRUE(log.Has("MDL_MTRTCMP bridge line x")) << log.Text();
  EXPECT_TRUE(log.Has("MDL_MTRTCMP bridge error y")) << log.Text();
  for (const char* line : {"WebRTCHelper line 7", "bridge line x", "bridge error y"}) {
    EXPECT_EQ(1u, log.CountLines(line)) << line << "\n" << log.Text();
  }
}

}  // namespace
