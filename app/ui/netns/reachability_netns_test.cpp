// The reachability monitor on the kernel's own events, in a network
// namespace of this test program (a user namespace with it, so no
// privilege is needed): the namespace starts with the loopback alone (not
// reachable); an interface with an address brought up makes it reachable, a
// second address that becomes the preferred one is a change too, and the
// interface taken down makes it not reachable again. Each change posts the
// monitor's notification once the kernel reported it; NetworkStatesUtil
// answers with the monitor's status.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "mtc/platform/notification.h"
#include "orb/netutil.h"
#include "shell/reachabilitymonitor.h"

namespace reachability_netns_test {

// Before main the program starts itself again through unshare(1) in a
// user and network namespace of its own (exec: whatever threads the
// libraries' set-up started go with the old image); the second run finds
// the mark and goes on.
constexpr char kMark[] = "ORB_REACHABILITY_NETNS";
std::string g_namespaceError;

const bool kEntered = [] {
  if (std::getenv(kMark) != nullptr) return true;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
  std::vector<char*> argv;
  std::string unshare = "/usr/bin/unshare";
  std::string flags = "-rn";
  char path[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) {
    g_namespaceError = "the program's own path cannot be read";
    return false;
  }
  std::string self(path, static_cast<size_t>(n));
  argv.push_back(unshare.data());
  argv.push_back(flags.data());
  argv.push_back(self.data());
  for (size_t i = 1; i < args.size(); ++i) argv.push_back(args[i].data());
  argv.push_back(nullptr);
  ::setenv(kMark, "1", 1);
  ::execv(unshare.c_str(), argv.data());
  g_namespaceError = std::string("unshare -rn could not be run: ") + std::strerror(errno);
  return false;
}();

// Runs `ip` with these arguments in this namespace: true when it succeeded.
bool Ip(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = "/usr/sbin/ip";
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ReachabilityNetnsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "reachability_netns_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) app_ = new QCoreApplication(argc, argv);
  }

  void SetUp() override {
    ASSERT_TRUE(kEntered) << "this test runs in a user and network namespace of its own: " << g_namespaceError;
    mtc::platform::NotificationCenter::defaultCenter().addObserver(
        this, orbui::ReachabilityMonitor::kChangedNotification,
        [this](const mtc::platform::Notification&) { seen_.push_back(orb::NetworkStatesUtil::isEnableNetwork()); });
  }
  void TearDown() override {
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
    (void)Ip({"link", "del", "eth9"});
  }

  // Runs the event loop until `n` notifications came (bounded).
  bool WaitNotes(size_t n) {
    QElapsedTimer timer;
    timer.start();
    while (seen_.size() < n && timer.elapsed() < 20'000) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return seen_.size() >= n;
  }

  static QCoreApplication* app_;
  std::vector<bool> seen_;  // the status each notification brought
};

QCoreApplication* ReachabilityNetnsTest::app_ = nullptr;

TEST_F(ReachabilityNetnsTest, TheKernelsEventsBringEachChange) {
  orbui::ReachabilityMonitor monitor;
  ASSERT_TRUE(monitor.start());
  ASSERT_TRUE(monitor.watching());
  EXPECT_EQ(monitor.status(), orb::Reachability::kNotReachable) << "the loopback alone";
  EXPECT_FALSE(orb::NetworkStatesUtil::isEnableNetwork());

  // An interface with an address, up.
  ASSERT_TRUE(Ip({"link", "add", "eth9", "type", "ifb"}));
  ASSERT_TRUE(Ip({"addr", "add", "10.9.0.1/24", "dev", "eth9"}));
  ASSERT_TRUE(Ip({"link", "set", "eth9", "up"}));
  ASSERT_TRUE(WaitNotes(1));
  EXPECT_TRUE(seen_.back());
  EXPECT_EQ(monitor.status(), orb::Reachability::kReachableViaWiFi);
  EXPECT_TRUE(orb::NetworkStatesUtil::isEnableNetwork());

  // Another address, and the first one removed: the preferred local address
  // changed under a working network.
  ASSERT_TRUE(Ip({"addr", "add", "10.8.0.7/24", "dev", "eth9"}));
  ASSERT_TRUE(Ip({"addr", "del", "10.9.0.1/24", "dev", "eth9"}));
  ASSERT_TRUE(WaitNotes(2));
  EXPECT_TRUE(seen_.back()) << "still reachable";

  // The interface down: the network is gone.
  const size_t before = seen_.size();
  ASSERT_TRUE(Ip({"link", "set", "eth9", "down"}));
  ASSERT_TRUE(WaitNotes(before + 1));
  EXPECT_FALSE(seen_.back());
  EXPECT_EQ(monitor.status(), orb::Reachability::kNotReachable);
  EXPECT_FALSE(orb::NetworkStatesUtil::isEnableNetwork());
}

// Events that change nothing (the loopback up, an interface without an
// address) post nothing: the first notification is the real change after
// them. With the monitor gone, NetworkStatesUtil reads the interfaces again.
TEST_F(ReachabilityNetnsTest, EventsThatChangeNothingPostNothing) {
  {
    orbui::ReachabilityMonitor monitor;
    ASSERT_TRUE(monitor.start());
    ASSERT_TRUE(Ip({"link", "set", "lo", "up"}));
    ASSERT_TRUE(Ip({"link", "add", "eth9", "type", "ifb"}));
    ASSERT_TRUE(Ip({"link", "set", "eth9", "up"}));  // up, but no address yet
    ASSERT_TRUE(Ip({"addr", "add", "10.9.0.1/24", "dev", "eth9"}));
    ASSERT_TRUE(WaitNotes(1));
    EXPECT_EQ(seen_, std::vector<bool>{true});
    ASSERT_TRUE(Ip({"link", "set", "eth9", "down"}));
    ASSERT_TRUE(WaitNotes(2));
  }
  EXPECT_FALSE(orb::NetworkStatesUtil::isEnableNetwork());
  ASSERT_TRUE(Ip({"link", "set", "eth9", "up"}));
  EXPECT_TRUE(orb::NetworkStatesUtil::isEnableNetwork()) << "the interface list, with no monitor";
}

}  // namespace reachability_netns_test
