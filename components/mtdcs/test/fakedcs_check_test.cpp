// The fake data-conference server's own checks (testing/fake_dcs_server_check.py):
// two accounts in one conference, the board store served as element files,
// the pictures and their faults, the control port. The checks speak to the
// fake over loopback with Python's own clients; this test runs them so that
// ctest does, and shows their report when one fails.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "zurtest/peer_process.h"

namespace fakedcs_check_test {

std::string FakeDcsCheckScript() {
  return std::string(ZURTEST_PEERS_DIR) + "/../../../components/mtdcs/testing/fake_dcs_server_check.py";
}

TEST(FakeDcsServerCheck, ConferenceBoardStorePicturesAndControlPort) {
  const std::string script = FakeDcsCheckScript();
  ASSERT_EQ(script.find('\''), std::string::npos);
  const std::string command = std::string(zurtest::kPeerPython) + " '" + script + "' -v 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr) << "cannot run " << script;
  std::string report;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) report.append(buffer, n);
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << report;
  EXPECT_EQ(WEXITSTATUS(status), 0) << report;
  EXPECT_NE(report.find("\nOK"), std::string::npos) << report;
}

}  // namespace fakedcs_check_test
