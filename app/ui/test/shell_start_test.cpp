// The launch's preparation of the windows beside it: it begins only once the
// launch's environment is final (the demo profile's folders set), it ends
// before the run does, also when the run hands over to a running program
// or refuses its profile; the real ports load the font database on their
// own thread while the main thread makes text, and connect the session bus
// on another once the run goes on; the stack's start waits for both.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QFontDatabase>
#include <QLineEdit>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/appdelegate.h"
#include "shell/demoprofile.h"
#include "shell/instancemessage.h"
#include "shell_fixture.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace orbui {
// The real screens (appdelegate_ports.cpp).
std::shared_ptr<ShellPorts> makeDefaultShellPorts();
}  // namespace orbui

namespace shell_start_test {

// The recording ports, with the preparation's calls and the demo's config
// folder as the preparation found it.
class PreparingPorts : public shelltest::RecordingPorts {
 public:
  void prepareWindows() override {
    Note("prepareWindows");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    configAtPrepare = config != nullptr ? config : "";
  }
  void prepareSessionBus() override { Note("prepareSessionBus"); }
  void windowsPrepared() override { Note("windowsPrepared"); }
  std::string configAtPrepare;
};

// A running program's socket on `path` that takes one message and answers
// "ok" (on a thread of its own: the run's hand-over blocks the main thread).
class RunningProgram {
 public:
  explicit RunningProgram(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 1) == 0;
    if (!listening_) return;
    thread_ = std::thread([this] {
      const int peer = ::accept(fd_, nullptr, nullptr);
      if (peer < 0) return;
      char c = 0;
      while (::read(peer, &c, 1) == 1) {
        received_.push_back(c);
        if (c == '\n') break;
      }
      const std::string_view ok = orbui::kInstanceReplyOk;
      (void)!::write(peer, ok.data(), ok.size());
      ::close(peer);
    });
  }
  ~RunningProgram() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool listening() const { return listening_; }
  // What the run handed over (valid once the run returned).
  const std::string& received() const { return received_; }

 private:
  int fd_ = -1;
  bool listening_ = false;
  std::thread thread_;
  std::string received_;
};

class ShellStartTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    shelltest::ShellTest::SetUp();
    ports_ = preparing_;
    std::filesystem::create_directories(dir_.path() + "/home");
    // The demo profile's variables come back as they were after the test.
    env_.Set("HOME", dir_.path() + "/home");
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                             "MTSTACK_APS_CA_FILE", "MTSTACK_REST_CA_FILE", "MTSTACK_DCS_CA_FILE",
                             "MTSTACK_IM_CA_FILE", "MTSTACK_REST_CLIENT_NAME", "MTSTACK_REST_CLIENT_SECRET"}) {
      const char* value = std::getenv(name);
      if (value != nullptr) {
        env_.Set(name, value);
      } else {
        env_.Unset(name);
      }
    }
  }
  void TearDown() override {
    orbui::demo::resetForTest();
    shelltest::ShellTest::TearDown();
  }

  std::string DemoFile() {
    const std::string path = dir_.path() + "/demo.json";
    std::ofstream(path, std::ios::binary)
        << R"({"aps": {"address": "127.0.0.1", "http_port": 41001, "https_port": 41002},)"
           R"( "ca_file": "/tmp/orb-demo-x/ca.pem",)"
           R"( "client": {"name": "join-client", "secret": "join-client-secret-3"},)"
           R"( "account": {"user": "alice", "password": "Pw-aps-4711"}, "meeting": "1239990001"})";
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return path;
  }

  int Run(std::vector<std::string> args, const QString& instancePath) {
    orbui::AppDelegate::Options options = QuietOptions();
    options.instancePath = instancePath;
    orbui::AppDelegate& app = orbui::AppDelegate::resetForTesting(options);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return app.run(static_cast<int>(argv.size()), argv.data());
  }

  zurtest::TempDir dir_{"shellstart"};
  zurtest::ScopedEnv env_;
  std::shared_ptr<PreparingPorts> preparing_ = std::make_shared<PreparingPorts>();
};

TEST_F(ShellStartTest, ThePreparationBeginsInTheDemoProfilesFoldersAndEndsWhenTheRunHandsOver) {
  const std::string socket = dir_.path() + "/instance";
  RunningProgram running(socket);
  ASSERT_TRUE(running.listening());

  EXPECT_EQ(Run({"orb", "--demo", DemoFile(), "QuorvanOrbMac://join?meetingId=42"}, QString::fromStdString(socket)),
            0);

  // The link went to the running program; this run made no window, and its
  // preparation began in the demo's folders and ended before it returned.
  // It did not connect to the session bus: only the run that goes on does.
  EXPECT_NE(running.received().find("42"), std::string::npos) << running.received();
  EXPECT_EQ(Ports().calls, (std::vector<std::string>{"prepareWindows", "windowsPrepared"}));
  EXPECT_EQ(preparing_->configAtPrepare, dir_.path() + "/home/.local/state/orb-demo/config");
}

TEST_F(ShellStartTest, ARefusedDemoProfilePreparesNothing) {
  const std::string missing = dir_.path() + "/missing.json";
  EXPECT_EQ(Run({"orb", "--demo", missing}, QStringLiteral("-")), 2);
  EXPECT_TRUE(Ports().calls.empty());
}

TEST_F(ShellStartTest, TheRealPortsLoadTheFontDatabaseBesideTheLaunchAndTheStackWaitsForIt) {
  std::shared_ptr<orbui::ShellPorts> ports = orbui::makeDefaultShellPorts();
  ports->prepareWindows();
  // A second call while it loads starts nothing more.
  ports->prepareWindows();
  // The main thread makes text meanwhile (it waits for the database's lock).
  QLineEdit field(QStringLiteral("帐号 account"));
  EXPECT_GT(field.sizeHint().width(), 0);
  bool started = false;
  ports->whenWindowsMade([&] { started = true; });
  EXPECT_TRUE(started);
  EXPECT_FALSE(QFontDatabase::families().isEmpty());
  // Waiting again, or after a second preparation, is harmless; so is the
  // ports' end.
  ports->windowsPrepared();
  ports->prepareWindows();
  ports.reset();
}

TEST_F(ShellStartTest, TheRealPortsConnectTheSessionBusBesideTheLaunchAndTheStackWaitsForIt) {
  // The tests' bus address names no bus: the connection fails beside the
  // launch as it would on the main thread, and the wait for it ends.
  std::shared_ptr<orbui::ShellPorts> ports = orbui::makeDefaultShellPorts();
  ports->prepareSessionBus();
  // A second call while it connects starts nothing more.
  ports->prepareSessionBus();
  bool started = false;
  ports->whenWindowsMade([&] { started = true; });
  EXPECT_TRUE(started);
  // The windows' own question gets the same answer, at once.
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
  ports->windowsPrepared();
  ports.reset();
}

}  // namespace shell_start_test
