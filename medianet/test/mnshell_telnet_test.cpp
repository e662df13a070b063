// The debug shell commands typed by an operator over the platform's telnet
// shell on a loopback connection: the login, the help, the hidden debug mode
// and a gated command's output arriving on the operator's screen.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/mnet_log.h"
#include "core/mnet_api.h"
#include "hook/mnet_shell.h"
#include "pktz_test_util.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/media/mnet_media.h"
#include "source/packetizer/mnet_pktz_debug.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/telnet_capture.h"
#include "zurtest/temp_dir.h"

namespace mnshell_telnet_test {

using namespace std::chrono_literals;

constexpr const char* kUser = "operator";
constexpr const char* kPassword = "mn-s3cret";

// A telnet client on a loopback connection.
class Client {
 public:
  explicit Client(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  bool connected() const { return connected_; }
  void Send(const std::string& text) { ASSERT_EQ(send(fd_, text.data(), text.size(), MSG_NOSIGNAL), (ssize_t)text.size()); }
  // Reads until text has arrived after the read mark; moves the mark behind it.
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 10000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const size_t at = received_.find(text, mark_);
      if (at != std::string::npos) {
        mark_ = at + text.size();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
    }
  }
  // What arrived from the mark up to `text` (inclusive), or "" when it never came.
  std::string Until(const std::string& text) {
    const size_t from = mark_;
    if (!WaitFor(text)) return "";
    return received_.substr(from, mark_ - from);
  }
  bool Login() {
    if (!WaitFor("Username:")) return false;
    Send(std::string(kUser) + "\r\n");
    if (!WaitFor("Password:")) return false;
    Send(std::string(kPassword) + "\r\n");
    return WaitFor("->");
  }

 private:
  bool ReadSome(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    received_.append(buf, static_cast<size_t>(n));
    return true;
  }
  int fd_ = -1;
  bool connected_ = false;
  std::string received_;
  size_t mark_ = 0;
};

class MnshellTelnet : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("MNET_NORMAL_PRIO_TASK", "1", 0);
    { zurtest::TelnetCapture start_the_platform_log; }
    static zurtest::TempDir log_dir("mnshell_log");
  (void)mnet_log_set_dir(log_dir.path().c_str());  // refused once the log runs
  mnet_init();
  mnet_init_media();  // again: a test of the media layer may have emptied its registry
    webrtc_wrapper_startup(&mnet_shell_debug_mode);
    mnet_reg_debug_commands();
    mnet_debug_lock();
    dst_ = mnet_log_get_dst();
    print_ = mnet_log_get_print_dst();
    mnet_log_set_dst(0, MNET_LOG_DST_ZUR);  // the operator's screen
    mnet_log_set_print_dst(MNET_LOG_DST_ZUR);
    ZurSetTelnetUserPwd(kUser, kPassword);
    ASSERT_EQ(ZurTelSvrInit(), 1);
    ASSERT_EQ(ZurTelSvrSetPortRange(0, 0), 0);  // a port the kernel chooses
    ASSERT_EQ(ZurTelSvrSetPort(0), 0);
    ASSERT_EQ(ZurTelSvrStart(), 0);
    for (int i = 0; i < 500 && ZurTelSvrPort() == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_NE(ZurTelSvrPort(), 0);
  }
  void TearDown() override {
    ZurTelSvrStop();
    ZurTelSvrQuit();
    ZurSetTelnetUserPwd(nullptr, nullptr);
    mnet_log_set_dst(0, dst_);
    mnet_log_set_print_dst(print_);
    mnet_debug_lock();
  }
  u32 dst_ = 0;
  u32 print_ = 0;
};

TEST_F(MnshellTelnet, OperatorOpensTheDebugModeAndReadsAGatedListing) {
  Client c(ZurTelSvrPort());
  ASSERT_TRUE(c.connected());
  ASSERT_TRUE(c.Login());
  // Closed: the gated help of mnac shows nothing but the shell's return value.
  c.Send("mnac 0\r\n");
  const std::string closed = c.Until("Return value: 0");
  ASSERT_NE(closed, "");
  EXPECT_EQ(closed.find("[mnac]"), std::string::npos) << closed;
  // mnhelp, then mndg 0.2 s later on the library clock: the mode opens.
  pktz_util::DrivenClock clock(20'000'000);
  c.Send("mnhelp\r\n");
  ASSERT_TRUE(c.WaitFor("platform: zrt"));
  ASSERT_TRUE(c.WaitFor("Return value: 0"));
  clock.SetUs(20'200'000);
  c.Send("mndg\r\n");
  ASSERT_TRUE(c.WaitFor("\tmax entry handle: 512"));
  ASSERT_TRUE(c.WaitFor("Return value: 0"));
  EXPECT_TRUE(mnet_shell_debug_mode());
  c.Send("mnac 0\r\n");
  const std::string open = c.Until("Return value: 0");
  EXPECT_NE(open.find("[mnac]mnac handle, enableflag"), std::string::npos) << open;
  EXPECT_NE(open.find("MNET_CRYPT_AES_CBC_256 = 21"), std::string::npos) << open;
  // A key typed as a number is refused on the screen.
  c.Send("mnac 5 1 3 3 3 1234\r\n");
  const std::string refused = c.Until("Return value: 0");
  EXPECT_NE(refused.find("[mnac]check your rtp key input format"), std::string::npos) << refused;
}

}  // namespace mnshell_telnet_test
