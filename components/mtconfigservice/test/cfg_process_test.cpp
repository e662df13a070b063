// The configuration database as the real mtstack program leaves it: a first
// start on an empty base directory stores every key that has a default; a
// second start loads them back and writes nothing.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cfg_keytable.h"
#include "cfg_test_util.h"
#include "default_cfg.h"

namespace {

using Clock = std::chrono::steady_clock;

using cfg_test::Sqlite;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs mtstack on the base until it reports running, then stops it with
// SIGTERM; the exit status (-1 when it did not end in time).
int RunOnce(const std::string& base, std::string& output) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl(MTSTACK_BIN, MTSTACK_BIN, "--base", base.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (output.find("mtstack: running") == std::string::npos && Clock::now() < end) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[512];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    output.append(buf, static_cast<size_t>(n));
  }
  kill(pid, SIGTERM);
  int status = -1;
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (i == 999) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      status = -1;
    }
    usleep(10000);
  }
  close(out[0]);
  return status;
}

TEST(CfgProcess, FirstStartStoresTheDefaultsAndASecondStartWritesNothing) {
  cfg_test::TempDir dir;
  const std::string base = dir.path() + "/base";  // not there yet
  const std::string db = base + "/conf/mtcfg.db";

  std::string output;
  ASSERT_EQ(RunOnce(base, output), 0) << output;
  ASSERT_TRUE(std::filesystem::exists(db)) << output;

  CDefaultCfgMgr::LoadAll();
  size_t withDefault = 0;
  for (const TCfgKeyMsgRow& row : CfgKeyMsgRows()) {
    const bool hasDefault = CDefaultCfgMgr::FindDefaultCfg(row.key) != nullptr;
    withDefault += hasDefault ? 1 : 0;
    EXPECT_EQ(Sqlite(db, std::string("SELECT count(*) FROM mtcfg WHERE k='") + row.key + "';"), hasDefault ? "1" : "0")
        << row.key;
  }
  EXPECT_EQ(Sqlite(db, "SELECT count(*) FROM mtcfg;"), std::to_string(withDefault));

  const std::string before = ReadFile(db);
  output.clear();
  ASSERT_EQ(RunOnce(base, output), 0) << output;
  EXPECT_TRUE(ReadFile(db) == before) << "the second start wrote the database";
  EXPECT_FALSE(std::filesystem::exists(base + "/conf/mtcfg.corrupt"));
}

}  // namespace
