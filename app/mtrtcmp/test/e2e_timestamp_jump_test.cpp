// A remote sender's RTP alone can end the process that receives it: video
// whose RTP timestamps step back by more than the receiver's clock has run
// makes the media library's own check ("Check failed: value >= 0" in its
// timestamp extrapolator) abort the receiving process. Nothing of ours sees
// those timestamps before the library does, so the bridge runs in a process
// of its own, watched and restarted by mtstack. Here the receiver is the
// layer's test peer, fed by an aiortc sender: the abort ends that process,
// and only it. The library does not always abort: when its bad-render-timing
// check sees the frame first it resets its timing and goes on. So the
// sender is run up to three times for the abort; each run either ends in
// the library's check or decodes on.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "zurtest/peer_process.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace {

// Seconds since boot: the receiver's clock starts near it.
long UptimeSeconds() {
  std::ifstream in("/proc/uptime");
  double seconds = 0;
  in >> seconds;
  return static_cast<long>(seconds);
}

TEST(TimestampJump, AStepBackBeyondTheReceiversClockAbortsOnlyTheReceiver) {
  const std::string dir = zurtest::MakeTempDir("rtcjump");
  ASSERT_FALSE(dir.empty());
  const std::string log = dir + "/sender.log";
  bool aborted = false;
  for (int attempt = 0; attempt < 3 && !aborted; ++attempt) {
    SCOPED_TRACE(attempt);
    // Beyond the clock, and well inside half the 32-bit timestamp range, so
    // the step reads as one backwards.
    const std::string jump = std::to_string(UptimeSeconds() + 300);
    const zurtest::ProgramRun run = zurtest::RunProgram(
        {zurtest::kPeerPython, MTRTCMP_TESTING_DIR "/jump_sender.py", MTRTCMP_PEER_BIN, jump, "90"}, log, false);
    std::ifstream in(log, std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(run.spawnError, 0);
    // The receiver decoded before the step.
    ASSERT_NE(out.find("\"frames\": "), std::string::npos) << out;
    aborted = run.exitCode == 1;
    if (aborted) {
      // The library's check aborted the receiver, and only it.
      EXPECT_NE(out.find("Check failed: value >= 0"), std::string::npos) << out;
      EXPECT_NE(out.find("receiver ended, status -6"), std::string::npos) << out;
    } else {
      // Otherwise the receiver went on to the sender's quit.
      ASSERT_EQ(run.exitCode, 0) << out;
    }
  }
  RecordProperty("receiver_aborted", aborted ? "yes" : "no");
  std::remove(log.c_str());
  std::remove(dir.c_str());
}

}  // namespace
