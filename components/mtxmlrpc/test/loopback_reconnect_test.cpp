// A kept connection that the loopback server closed for idleness (the
// platform clock moved past the idle time): the client's next call
// reconnects once and sends the request again, at once, through the
// library's execute() and through Execute() alike; it never waits for an
// answer on the closed connection.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <xmlrpcpp/XmlRpcValue.h>

#include "mtxmlrpc/loopback_client.h"
#include "mtxmlrpc/loopback_server.h"
#include "zur/clock.h"

namespace loopback_reconnect_test {

constexpr const char kReconnectPath[] = "/RPC2/reconnect-token";
constexpr uint32_t kReconnectIdleMs = 60000;

extern "C" char** environ;

// A process started while connections are open (as a test starts its peers):
// /bin/cat reading a pipe held here, so that it lives until Stop().
class HeldChild {
 public:
  bool Start() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;  // adddup2 gives the child its stdin without the flag
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char cat[] = "/bin/cat";
    char* argv[] = {cat, nullptr};
    const int rc = posix_spawn(&pid_, cat, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    write_ = fds[1];
    return rc == 0;
  }
  void Stop() {
    if (write_ >= 0) ::close(write_);
    write_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  ~HeldChild() { Stop(); }

 private:
  pid_t pid_ = -1;
  int write_ = -1;
};

class LoopbackReconnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<mtxmlrpc::CLoopbackRpcServer>(kReconnectPath, 4096, "MDL_XMLRPCTEST",
                                                             mtxmlrpc::TConnectionLimits{32, kReconnectIdleMs});
    server_->enableIntrospection(true);
    const int fd = mtxmlrpc::OpenLoopbackListener(0, &port_);
    ASSERT_GE(fd, 0);
    server_->ServeSocket(fd, port_);
    task_ = std::thread([this] { server_->Serve(); });
  }
  void TearDown() override {
    server_->Stop();
    task_.join();
    server_->CloseAll();
  }

  // One system.listMethods call on another thread, so that a call that
  // would wait for ever fails the test instead of hanging it; true when the
  // call succeeded with a list of names.
  static bool CallBounded(mtxmlrpc::CLoopbackRpcClient* client, bool libraryExecute) {
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    std::thread([client, libraryExecute, done] {
      XmlRpc::XmlRpcValue none;
      XmlRpc::XmlRpcValue names;
      const bool ok = libraryExecute ? client->execute("system.listMethods", none, names)
                                     : client->Execute("system.listMethods", none, names, 5000);
      done->set_value(ok && !client->isFault() && names.getType() == XmlRpc::XmlRpcValue::TypeArray);
    }).detach();
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the call did not end";
      std::abort();  // the call still runs on the client: nothing can be cleaned up
    }
    return result.get();
  }

  std::unique_ptr<mtxmlrpc::CLoopbackRpcServer> server_;
  std::thread task_;
  uint16_t port_ = 0;
};

TEST_F(LoopbackReconnectTest, ACallAfterTheServerClosedTheIdleConnectionReconnects) {
  for (const bool libraryExecute : {true, false}) {
    SCOPED_TRACE(libraryExecute ? "execute()" : "Execute()");
    ZurManualClock clock;
    mtxmlrpc::CLoopbackRpcClient client(port_, kReconnectPath);
    ASSERT_TRUE(CallBounded(&client, libraryExecute));
    ASSERT_TRUE(CallBounded(&client, libraryExecute));  // the same kept connection
    // A process started now inherits nothing of the server's connections.
    HeldChild child;
    ASSERT_TRUE(child.Start());
    clock.Advance(kReconnectIdleMs + 1000);
    // The server closes the idle connection once it looked at the clock:
    // a call on a new connection is answered after that look.
    mtxmlrpc::CLoopbackRpcClient other(port_, kReconnectPath);
    ASSERT_TRUE(CallBounded(&other, libraryExecute));
    ASSERT_TRUE(CallBounded(&other, libraryExecute));
    EXPECT_TRUE(CallBounded(&client, libraryExecute));
    EXPECT_TRUE(CallBounded(&client, libraryExecute));
  }
}

TEST_F(LoopbackReconnectTest, CallsRacingTheIdleCloseNeverHang) {
  // The server may close the connection while a request is on its way (an
  // advance lands between the request and the server's read).
  for (const bool libraryExecute : {true, false}) {
    SCOPED_TRACE(libraryExecute ? "execute()" : "Execute()");
    ZurManualClock clock;
    mtxmlrpc::CLoopbackRpcClient client(port_, kReconnectPath);
    for (int i = 0; i < 200; ++i) {
      std::thread mover([&clock] { clock.Advance(kReconnectIdleMs + 1); });
      EXPECT_TRUE(CallBounded(&client, libraryExecute)) << i;
      mover.join();
    }
  }
}

}  // namespace loopback_reconnect_test
