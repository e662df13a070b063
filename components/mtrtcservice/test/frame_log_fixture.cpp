// The frame tests' log capture.

#include "frame_log.h"

#include "mtbustest/bus_harness.h"
#include "mtrtccommon.h"

namespace rtcsvctest {

FrameLogCapture::FrameLogCapture(const std::string& logFile)
    : mtlogtest::DebugLogCapture(logFile, {{kMdlMtRtcSer, "mtrtcservice"}, {kMdlRtcAdp, "mtrtcadp"}}, [] {
        // The log client drains through the bus: let it run first.
        if (mtbustest::BusHarness* bus = mtbustest::BusHarness::Current()) (void)bus->RunUntilIdle();
      }) {}

size_t FrameCount(std::string_view text, std::string_view needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

}  // namespace rtcsvctest
