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

TEST(FacadeLog, EngineLinesGoThroughTheWriter) {
  mtrtcmptest::BridgeLog log;
  mtLogRegModule(mtrtcmp::kMdlMtRtcMp, "MtRtcMp", 0);  // as the bridge's start does
  mtrtcmp::RtcLog("WebRTCHelper line %d", 7);
  mtrtcmp::MpLog("bridge line %s", "x");
  EXPECT_TRUE(log.Has("MDL_MTAPI_BS (RtcConst:16)WebRTCHelper line 7")) << log.Text();
  EXPECT_TRUE(log.Has("MDL_MTRTCMP bridge line x")) << log.Text();
  EXPECT_TRUE(log.Has("MDL_MTAPI_BS (RtcConst:16)bridge line x")) << log.Text();
  EXPECT_EQ(1u, log.CountLines("WebRTCHelper line 7"));
}

}  // namespace
