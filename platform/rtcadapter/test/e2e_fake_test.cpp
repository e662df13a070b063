// The fake RTC server's own digest check: RFC 2617's worked example and the
// SM3 test vectors of GB/T 32905 (OpenSSL's SM3 and the fake's own).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "rtcadaptertest/fake_rtc_server.h"
#include "zurtest/peer_process.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace {

TEST(FakeRtcServerTest, DigestSelfTestPasses) {
  zurtest::TempDir dir("e2e_fake_selftest");
  ASSERT_FALSE(dir.path().empty());
  const std::string log = dir.path() + "/selftest.log";
  const zurtest::ProgramRun run = zurtest::RunProgram(
      {zurtest::kPeerPython, rtcadaptertest::FakeRtcServerScript(), "--self-test"}, log);
  std::ifstream in(log);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(run.ok()) << text.str();
  EXPECT_NE(text.str().find("self-test passed"), std::string::npos) << text.str();
}

}  // namespace
