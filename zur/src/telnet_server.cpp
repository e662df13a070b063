// The telnet debug shell: TelnetServerUtil and its daemon task
// "ZurTeleDaemon". One client at a time logs in and runs commands.
//
// Safe forms: the server listens on 127.0.0.1 only and starts only when a
// telnet account is configured; names and passwords are compared in
// constant time; nothing but the shell's own banner, prompts and echo
// reaches a client before it has logged in; a logged-in session is never
// pushed out by a new connection; every failed login makes the shell ignore
// that connection's input for a growing time (platform clock), and the third
// failure on one connection drops it. Failed logins are logged as warnings.
// Only the daemon opens and closes sockets; the control calls of other
// tasks set flags and wake it.

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "os_task_internal.h"
#include "shell_internal.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/shell.h"
#include "zur/zur.h"

namespace zurshell {
namespace {

constexpr uint64_t kTicksPerSecond = 100;
constexpr uint64_t kAutoByeDefaultTicks = 30000;  // 300 s
constexpr int kPollMs = 100;
constexpr uint8_t kDaemonPriority = 70;
constexpr uint32_t kDaemonStack = 2097152;
constexpr uint32_t kDaemonLeaveWaitMs = 2000;  // the daemon's thread lets go once its loop ended
constexpr uint16_t kDefaultRangeFirst = 2500;
constexpr uint16_t kDefaultRangeLast = 7999;
constexpr uint32_t kCredMax = 19;
constexpr uint32_t kLoginFailuresPerConnection = 3;
constexpr uint64_t kLoginDelayBaseTicks = 100;   // 1 s after the first failure, 2 s after the second
constexpr uint32_t kSendWaitMs = 1000;           // a client that reads nothing is given up
constexpr uint32_t kRemoteMax = 511;

enum LoginState : uint32_t { kWaitUser = 1, kWaitPassword = 2, kLoggedIn = 3 };

const char kStarLine[] = "*===============================================================\n";
// GBK: "欢迎使用Quorvan Telnet 服务器。\n"
const char kWelcome[] =
    "\xbb\xb6\xd3\xad\xca\xb9\xd3\xc3Quorvan Telnet \xb7\xfe\xce\xf1\xc6\xf7\xa1\xa3\n";

// Compares a typed text with a configured one without leaking, through the
// time taken, where they differ.
bool ConstantTimeEqual(const char* typed, size_t typed_len, const char* configured) {
  char a[kCredMax + 1] = {};
  char b[kCredMax + 1] = {};
  size_t conf_len = strnlen(configured, kCredMax + 1);
  std::memcpy(a, typed, typed_len < sizeof a ? typed_len : sizeof a);
  std::memcpy(b, configured, conf_len < sizeof b ? conf_len : sizeof b);
  volatile unsigned char diff = static_cast<unsigned char>(typed_len != conf_len);
  for (size_t i = 0; i < sizeof a; ++i) diff = diff | static_cast<unsigned char>(a[i] ^ b[i]);
  explicit_bzero(a, sizeof a);
  explicit_bzero(b, sizeof b);
  return diff == 0;
}

void Wipe(void* p, size_t n) { explicit_bzero(p, n); }

// A byte a telnet client sends as control rather than as text: the C0
// controls and DEL (the protocol's own commands never reach a line).
bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

void LocalTimeText(char* buf, size_t size) {
  time_t now = time(nullptr);
  struct tm tm_local;
  localtime_r(&now, &tm_local);
  strftime(buf, size, "%Y-%m-%d %H:%M:%S", &tm_local);
}

class TelnetServerUtil {
 public:
  // ---- control (any task) ---------------------------------------------------
  int Init() {
    std::unique_lock lock(svr_mu_);
    if (initialised_) return 1;
    // A daemon that quit itself may still be ending its last pass.
    daemon_cv_.wait(lock, [&] { return !daemon_running_; });
    if (wake_rd_ < 0) {
      int fds[2];
      if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        ZUR_LOG("HINT", "init", ZUR_LOG_ERROR, "%s", "create task ZurTeleDeamon fail\n");
        return 0;
      }
      wake_rd_ = fds[0];
      wake_wr_ = fds[1];
    }
    quit_.store(false);
    daemon_running_ = true;
    daemon_task_ = ZurTaskCreate(&DaemonEntry, "ZurTeleDaemon", kDaemonPriority, kDaemonStack, this, 0, nullptr);
    if (daemon_task_ == 0) {
      daemon_running_ = false;
      ZUR_LOG("HINT", "init", ZUR_LOG_ERROR, "%s", "create task ZurTeleDeamon fail\n");
      return 0;
    }
    ZurTaskListAdd(daemon_task_, daemon_task_, "ZurTeleDeamon");
    initialised_ = true;
    return 1;
  }

  // Ends the daemon and waits for it, unless called on the daemon itself
  // (it then ends after this pass).
  void Quit() {
    std::unique_lock lock(svr_mu_);
    if (!initialised_) return;
    quit_.store(true);
    Wake();
    const ZurTaskId task = daemon_task_;
    daemon_task_ = 0;
    if (task != ZurTaskSelf()) {
      daemon_cv_.wait(lock, [&] { return !daemon_running_; });
      lock.unlock();
      ZurTaskWaitEnded(task, kDaemonLeaveWaitMs);
      lock.lock();
    }
    initialised_ = false;
    state_ = 0;
    addr_changed_ = true;
    pending_close_ = 0;
  }

  int SetPort(uint16_t port) {
    ZUR_LOG("HINT", "setAddr", ZUR_LOG_INFOR, "[zur][TelnetServerUtil::setAddr]127.0.0.1:%u\n", port);
    std::lock_guard lock(svr_mu_);
    if (!initialised_ || state_ != 0) {
      std::printf("Zur telSvr: telnet has start or not init\n");
      return 1;
    }
    if (port == cfg_port_) return 0;
    cfg_port_ = port;
    addr_changed_ = true;
    return 0;
  }

  uint16_t FixedPort() {
    std::lock_guard lock(svr_mu_);
    return cfg_port_;
  }

  int SetPortRange(uint16_t first, uint16_t last) {
    std::lock_guard lock(svr_mu_);
    if (!initialised_ || state_ != 0 || first > last) {
      std::printf("Zur telSvr: telnet has start or not init\n");
      return 1;
    }
    range_first_ = first;
    range_last_ = last;
    addr_changed_ = true;
    return 0;
  }

  int SetTimeout(uint32_t seconds) {
    ZUR_LOG("HINT", "setTimeout", ZUR_LOG_DEBUG, "Zur telSvr: Timeout=%d \n", static_cast<int>(seconds));
    std::lock_guard lock(svr_mu_);
    if (!initialised_ || state_ != 0) {
      std::printf("Zur telSvr: telnet has start or not init\n");
      return 1;
    }
    port_close_ticks_ = static_cast<uint64_t>(seconds) * kTicksPerSecond;
    ZUR_LOG("HINT", "setTimeout", ZUR_LOG_INFOR, "timeout:%u ms, tick:%u tick\n", seconds * 1000,
            static_cast<unsigned>(port_close_ticks_));
    port_close_start_ = ZurTickGet();
    return 0;
  }

  int SetAutoByeTimeout(uint32_t seconds) {
    ZUR_LOG("HINT", "setAutoByeTimeout", ZUR_LOG_DEBUG, "Zur TelnetServerUtil::setAutoByeTimeout(%u) \n", seconds);
    std::lock_guard lock(svr_mu_);
    auto_bye_ticks_ = static_cast<uint64_t>(seconds) * kTicksPerSecond;
    ZUR_LOG("HINT", "setAutoByeTimeout", ZUR_LOG_INFOR, "timeout:%u ms, tick:%u tick\n", seconds * 1000,
            static_cast<unsigned>(auto_bye_ticks_));
    return 0;
  }

  int SetCB(void* user_data, const TZurTelCbEvent* event, ZurTelSvrCb cb) {
    ZUR_LOG("HINT", "setCB", ZUR_LOG_INFOR, "ctx:%p, cbev:%p(%d, %p), cb:%p\n", user_data,
            static_cast<const void*>(event), event ? static_cast<int>(event->type) : 0,
            event ? event->value : nullptr, reinterpret_cast<void*>(cb));
    ZUR_LOG("HINT", "setCB", ZUR_LOG_DEBUG, "Zur telSvr: callback=0x%lx, callbacktype=%d \n",
            reinterpret_cast<unsigned long>(cb), event ? static_cast<int>(event->type) : 0);
    std::lock_guard lock(svr_mu_);
    if (!initialised_ || state_ != 0) {
      ZUR_LOG("HINT", "setCB", ZUR_LOG_ERROR, "tstate:%d, not allow\n", static_cast<int>(state_));
      std::printf("Zur telSvr: telnet has start or not init\n");
      return 1;
    }
    user_data_ = user_data;
    cb_ = cb;
    cb_event_ = event ? *event : TZurTelCbEvent{0, nullptr};
    return 0;
  }

  int SetEventCb(ZurTelEventCb cb) {
    ZUR_LOG("HINT", "setEventCb", ZUR_LOG_DEBUG, "TelnetServerUtil::setEventCb(%p)\n", reinterpret_cast<void*>(cb));
    std::lock_guard lock(svr_mu_);
    if (!initialised_ || state_ != 0) {
      std::printf("TelnetServerUtil::setEventCb telnet has start or not init\n");
      return 1;
    }
    event_cb_.store(cb);
    return 0;
  }

  int StateControl(uint32_t control) {
    std::lock_guard lock(svr_mu_);
    ZUR_LOG("HINT", "stateControl", ZUR_LOG_DEBUG, "Zur telSvr: CurrentState=%d,State=%d \n", static_cast<int>(state_),
            static_cast<int>(control));
    ZUR_LOG("HINT", "stateControl", ZUR_LOG_INFOR, "eCtl:%d\n", control > 2 ? -1 : static_cast<int>(control));
    if (!initialised_) {
      ZUR_LOG("HINT", "stateControl", ZUR_LOG_ERROR, "%s", "not init, failed\n");
      std::printf("Zur telSvr: telnet not init\n");
      return 1;
    }
    if (control == 1) return Start();
    if (control == 2) return Stop(3);
    return 1;
  }

  void ShowState() { show_state_.store(true); }

  // After a start from another task: waits (real time) until the daemon has
  // tried to create the listening socket, so that Port() tells the outcome.
  void WaitListenAttempt(uint32_t ms) {
    std::unique_lock lock(svr_mu_);
    if (!initialised_ || ZurTaskSelf() == daemon_task_) return;
    listen_cv_.wait_for(lock, std::chrono::milliseconds(ms),
                        [&] { return state_ == 0 || (!addr_changed_ && listen_fd_ >= 0); });
  }

  // After WaitListenAttempt: true when the server gave up because it could
  // not listen (on the configured port, or on any port of the range).
  bool ListenFailed() {
    std::lock_guard lock(svr_mu_);
    return state_ == 0 && listen_failed_;
  }

  void ResetLoginGuard() {
    std::lock_guard lock(svr_mu_);
    connection_failures_ = 0;
    blocked_until_ = 0;
  }

  // A connection of its own, fed from a buffer as the daemon's reads feed
  // the client's bytes (FeedClientBytes): its output goes to fd, whose far
  // end peer is emptied after every piece of 16 bytes (a local socket's
  // buffer holds the echo of that many single-byte sends; the pieces' size
  // does not matter to the byte handling). Stops where the daemon would wait
  // (a failed login holds the input back) or the connection was closed (fd
  // closed then).
  void FeedFrom(int fd, int peer, const uint8_t* data, size_t size) {
    constexpr size_t kPiece = 16;
    client_fd_.store(fd);
    ResetConnection();
    while (size > 0 && client_fd_.load() >= 0) {
      const size_t n = size < kPiece ? size : kPiece;
      std::memcpy(input_, data, n);
      in_len_ = n;
      in_pos_ = 0;
      data += n;
      size -= n;
      ProcessInput();
      char sink[4096];
      while (recv(peer, sink, sizeof sink, MSG_DONTWAIT) > 0) {
      }
      if (in_len_ != 0) break;
    }
  }

  uint16_t Port() const { return listen_port_.load(); }
  void Socks(int32_t* listen_sock, int32_t* client_sock) {
    std::lock_guard lock(svr_mu_);
    if (listen_sock != nullptr) *listen_sock = listen_fd_;
    if (client_sock != nullptr) *client_sock = client_fd_.load();
  }
  uint32_t State() {
    std::lock_guard lock(svr_mu_);
    return state_;
  }
  // The client socket alone, without the server lock.
  void ClientSock(int32_t* client_sock) const { *client_sock = client_fd_.load(); }

  // ---- output (any task; the log task in practice) -----------------------
  // The log's telnet destination: reaches a client only once it has logged in.
  int Output(const char* text) {
    if (text == nullptr) return 0;
    std::lock_guard lock(cli_mu_);
    int fd = client_fd_.load();
    if (fd < 0 || !authorized_ || unreadable_) return 0;
    if (SendText(fd, text, std::strlen(text))) return 1;
    unreadable_ = true;
    return 0;
  }

 private:
  // ---- state changes (server lock held) ------------------------------------
  int Start() {
    if (state_ == 1) {
      ZUR_LOG("HINT", "start", ZUR_LOG_INFOR, "%s", "already start\n");
      return 0;
    }
    char user[kCredMax + 1];
    char password[kCredMax + 1];
    bool configured = ZurGetTelnetUserPwd(user, sizeof user, password, sizeof password) && user[0] != '\0';
    Wipe(user, sizeof user);
    Wipe(password, sizeof password);
    if (!configured) {
      const ZurTelnetLoginCheck check = ZurGetTelnetLoginCheck();
      configured = check != nullptr && check(nullptr, 0, nullptr, 0) == 1;
    }
    if (!configured) {
      ZUR_LOG("HINT", "start", ZUR_LOG_INFOR, "%s", "Zur telSvr: no telnet account configured, the server stays off\n");
      return 1;
    }
    state_ = 1;
    listen_failed_ = false;
    port_close_start_ = ZurTickGet();
    addr_changed_ = true;
    ZUR_LOG("HINT", "start", ZUR_LOG_INFOR, "now tick : %u\n", static_cast<unsigned>(port_close_start_));
    Wake();
    return 0;
  }

  int Stop(uint32_t level) {
    if (state_ == 0) {
      ZUR_LOG("HINT", "stop", ZUR_LOG_INFOR, "%s", "already stop\n");
      return 0;
    }
    port_close_start_ = 0;
    state_ = 0;
    pending_close_ |= level;
    ZUR_LOG("HINT", "stop", ZUR_LOG_INFOR, "level : %u\n", level);
    Wake();
    return 0;
  }

  void Wake() {
    if (wake_wr_ >= 0) {
      char b = 1;
      ssize_t rc = write(wake_wr_, &b, 1);
      (void)rc;  // a full pipe already wakes the daemon
    }
  }

  // Sleeps in real time; a wake-up ends the sleep early.
  void Nap(int ms) {
    pollfd p{wake_rd_, POLLIN, 0};
    if (poll(&p, 1, ms) > 0) DrainWake();
  }

  void DrainWake() {
    char buf[64];
    while (read(wake_rd_, buf, sizeof buf) > 0) {
    }
  }

  void Event(const char* format, ...) ZUR_PRINTF_FMT(2, 3) {
    ZurTelEventCb cb = event_cb_.load();
    if (cb == nullptr) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    cb(text, static_cast<uint32_t>(n < static_cast<int>(sizeof text) ? n : sizeof text - 1));
  }

  void RemoteText(int fd, char* out, size_t size) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      std::snprintf(out, size, "get remote address failed(%d), may be closed by peer", errno);
      return;
    }
    char ip[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip) == nullptr) {
      std::snprintf(out, size, "present(%d) remote address fail(%d)", fd, errno);
      return;
    }
    std::snprintf(out, size, "remote(%s@%hu)", ip, ntohs(addr.sin_port));
  }

  // Sends text with every "\n" as "\n\r" (client lock held).
  static bool SendText(int fd, const char* text, size_t len) {
    char chunk[1024];
    size_t n = 0;
    for (size_t i = 0; i < len; ++i) {
      chunk[n++] = text[i];
      if (text[i] == '\n') chunk[n++] = '\r';
      if (n >= sizeof chunk - 2) {
        if (!SendAll(fd, chunk, n)) return false;
        n = 0;
      }
    }
    return n == 0 || SendAll(fd, chunk, n);
  }

  // The shell's own output (banner, prompts, echo, login notices). Before the
  // login it goes straight to the client, the only text that does; after it,
  // through the platform log, whose task writes it in order with the rest.
  void Say(const char* bytes, size_t len) {
    if (authorized_) {
      ZurLogUniCall(ZUR_LOG_HANDLE_OLD, "FRC", nullptr, ZUR_LOG_INFOR, 0, 0, "%.*s", static_cast<int>(len), bytes);
      return;
    }
    std::lock_guard lock(cli_mu_);
    int fd = client_fd_.load();
    if (fd >= 0 && !unreadable_ && !SendText(fd, bytes, len)) unreadable_ = true;
  }
  void Say(const char* text) { Say(text, std::strlen(text)); }
  // A notice of the shell: printed on the screen once logged in, said to the
  // client before.
  void Notice(const char* text) {
    if (authorized_) {
      ZurPrintf(1, 0, "%s", text);
    } else {
      Say(text);
    }
  }

  void SayF(const char* format, ...) ZUR_PRINTF_FMT(2, 3) {
    char text[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n > 0) Say(text, static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1);
  }

  static bool SendAll(int fd, const char* data, size_t len) {
    while (len > 0) {
      ssize_t n = send(fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        data += n;
        len -= static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(kSendWaitMs)) > 0) continue;
      }
      return false;
    }
    return true;
  }

  // ---- sockets (daemon only) -----------------------------------------------
  void CloseListen() {
    if (listen_fd_ >= 0) close(listen_fd_);
    listen_fd_ = -1;
    listen_port_.store(0);
  }

  void CloseClient() {
    std::lock_guard lock(cli_mu_);
    int fd = client_fd_.load();
    if (fd >= 0) {
      Event("[telnet][close]%s", remote_);
      close(fd);
      client_fd_.store(-1);
    }
    authorized_ = false;
    unreadable_ = false;
    ResetConnection();
  }

  // A connection starts afresh: not logged in, no failures, no delay.
  void ResetConnection() {
    login_state_ = kWaitUser;
    match_ = false;
    Wipe(typed_user_, sizeof typed_user_);
    typed_user_len_ = 0;
    after_iac_ = false;
    mode_ = 0;
    sub_count_ = 0;
    Wipe(line_, sizeof line_);
    line_len_ = 0;
    Wipe(input_, sizeof input_);
    in_len_ = in_pos_ = 0;
    connection_failures_ = 0;
    blocked_until_ = 0;
  }

  void ApplyPendingClose() {
    uint32_t level = pending_close_;
    pending_close_ = 0;
    if (level & 1) CloseListen();
    if (level & 2) CloseClient();
  }

  // A listening socket on 127.0.0.1:port (without address reuse), or -1.
  static int ListenOn(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  // Non-blocking and closed on exec; false when either cannot be set.
  static bool SetListenFlags(int fd) {
    const int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETFL, fl | O_NONBLOCK) != 0) return false;
    const int fd_fl = fcntl(fd, F_GETFD);
    return fd_fl >= 0 && fcntl(fd, F_SETFD, fd_fl | FD_CLOEXEC) == 0;
  }

  static uint16_t BoundPort(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return ntohs(addr.sin_port);
  }

  // The configured port first; when there is none or it cannot be listened
  // on, the first port of the range (2500 to 7999) that can.
  int CreateListenFd() {
    if (cfg_port_ != 0) {
      const int fd = ListenOn(cfg_port_);
      if (fd >= 0) return fd;
    }
    if (range_first_ == 0 && range_last_ == 0) return ListenOn(0);  // tests: a port the kernel picks
    int fd = -1;
    for (uint32_t p = range_first_; p <= range_last_ && fd < 0; ++p) fd = ListenOn(static_cast<uint16_t>(p));
    return fd;
  }

  bool CreateListen() {
    CloseListen();
    int fd = CreateListenFd();
    char now_text[64];
    LocalTimeText(now_text, sizeof now_text);
    const uint16_t port = fd >= 0 ? BoundPort(fd) : 0;
    std::printf(fd >= 0 ? "zur telnet server init success fd:%d port:%u time:%s\n"
                        : "zur telnet server init fail fd:%d port:%u time:%s\n",
                fd, static_cast<unsigned>(port), now_text);
    addr_changed_ = false;
    const char* failure = nullptr;
    if (fd < 0) {
      failure = "Zur telSvr: create server fd fail\n";
    } else if (!SetListenFlags(fd)) {
      failure = "Zur telSvr: fcntl set flags error \n";
      close(fd);
      fd = -1;
    }
    if (failure != nullptr) {
      std::printf("%s", failure);
      std::fflush(stdout);
      state_ = 0;
      listen_failed_ = true;
      listen_cv_.notify_all();
      return false;
    }
    std::fflush(stdout);
    listen_cv_.notify_all();
    listen_fd_ = fd;
    listen_port_.store(port);
    port_close_start_ = ZurTickGet();
    return true;
  }

  // ---- the daemon ----------------------------------------------------------
  static void DaemonEntry(void* param) { static_cast<TelnetServerUtil*>(param)->Daemon(); }

  void Daemon() {
    std::unique_lock lock(svr_mu_);
    daemon_tid_ = ZurTaskSelfId();
    while (!quit_.load()) {
      ApplyPendingClose();
      uint64_t now = ZurTickGet();
      if (state_ == 0 && client_fd_.load() < 0) {
        last_activity_ = now;
        lock.unlock();
        Nap(160);
        lock.lock();
        continue;
      }
      if (state_ == 1 && addr_changed_ && !CreateListen()) {
        lock.unlock();
        Nap(500);
        lock.lock();
        continue;
      }

      bool blocked = now < blocked_until_;
      bool pending_input = in_pos_ < in_len_ && !blocked;
      pollfd fds[3];
      nfds_t n = 0;
      fds[n++] = {wake_rd_, POLLIN, 0};
      int listen_index = -1;
      int client_index = -1;
      if (listen_fd_ >= 0) {
        listen_index = static_cast<int>(n);
        fds[n++] = {listen_fd_, POLLIN, 0};
      }
      int client = client_fd_.load();
      if (client >= 0 && !blocked && in_pos_ >= in_len_) {
        client_index = static_cast<int>(n);
        fds[n++] = {client, POLLIN, 0};
      }
      lock.unlock();
      int ready = poll(fds, n, pending_input ? 0 : kPollMs);
      int poll_errno = errno;
      lock.lock();
      if (quit_.load()) break;
      if (ready > 0 && (fds[0].revents & POLLIN)) DrainWake();
      // Sockets closed meanwhile are not looked at (only this task closes them).
      ApplyPendingClose();
      bool listen_ready = listen_index >= 0 && listen_fd_ == fds[listen_index].fd && fds[listen_index].revents != 0;
      bool client_ready =
          client_index >= 0 && client_fd_.load() == fds[client_index].fd && fds[client_index].revents != 0;
      now = ZurTickGet();

      if (show_state_.exchange(false) && client_fd_.load() >= 0) PrintStatus(now);

      if (client_fd_.load() >= 0 && auto_bye_ticks_ != 0 && now - last_activity_ > auto_bye_ticks_) {
        Event("[telnet][connection-timeout]%s",
              Format("now:%u - from:%u = %u, setDisTick:%u(rate:%u)\n", static_cast<unsigned>(now),
                     static_cast<unsigned>(last_activity_), static_cast<unsigned>(now - last_activity_),
                     static_cast<unsigned>(auto_bye_ticks_), 100u));
        CloseClient();
        continue;
      }
      if (ready < 0 && poll_errno != EINTR) {
        lock.unlock();
        Nap(500);
        lock.lock();
        continue;
      }
      if (listen_ready || client_ready || pending_input) {
        if (state_ == 1 && port_close_ticks_ != 0) port_close_start_ = now;
      } else {
        if (HandleTimeout(now)) {
          lock.unlock();
          Nap(160);
          lock.lock();
          continue;
        }
      }
      if (listen_ready) {
        Accept(now);
      } else if (client_ready) {
        ReadClient();
      }
      ProcessInput();
    }
    CloseClient();
    CloseListen();
    ZurTaskListDel(ZurTaskSelf());
    daemon_running_ = false;
    daemon_cv_.notify_all();
  }

  const char* Format(const char* format, ...) ZUR_PRINTF_FMT(2, 3) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(scratch_, sizeof scratch_, format, args);
    va_end(args);
    return scratch_;
  }

  int HandleTimeout(uint64_t now) {
    if (state_ == 0) return 1;
    if (port_close_ticks_ == 0) return 0;
    if (now - port_close_start_ <= port_close_ticks_) return 0;
    ZUR_LOG("HINT", "handleTimeout", ZUR_LOG_INFOR, "from %u to %u timeout:%u, trig\n",
            static_cast<unsigned>(port_close_start_), static_cast<unsigned>(now),
            static_cast<unsigned>(port_close_ticks_));
    Event("[telnet][timeout]time expired");
    TZurTelCbEvent event{1, nullptr};
    HandleCB(&event);
    Stop(3);
    return 1;
  }

  void HandleCB(TZurTelCbEvent* event) {
    ZUR_LOG("HINT", "handleCB", ZUR_LOG_INFOR, "ready to callback, cb:%p, cbparam(%d, %p), evt:%p(%d, %p)\n",
            reinterpret_cast<void*>(cb_), static_cast<int>(cb_event_.type), cb_event_.value,
            static_cast<void*>(event), static_cast<int>(event->type), event->value);
    if (cb_ != nullptr && (event->type & cb_event_.type) != 0) cb_(user_data_, event);
  }

  void Accept(uint64_t now) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return;
      ZurLogUniCall(ZUR_LOG_HANDLE_ZUR, "CON", "ZurTeleDaemon", ZUR_LOG_ERROR, __LINE__, 1, "accept fail %d %u\n",
                    errno, 0u);
      svr_mu_.unlock();
      Nap(1000);
      svr_mu_.lock();
      return;
    }
    if (client_fd_.load() >= 0) {
      if (authorized_) {
        // One client at a time, and a logged-in session is not pushed out.
        char remote[kRemoteMax + 1];
        RemoteText(fd, remote, sizeof remote);
        static const char kBusy[] = "The debug shell is in use by another session.\n\r";
        SendAll(fd, kBusy, sizeof kBusy - 1);
        close(fd);
        ZUR_LOG("CON", "ZurTeleDaemon", ZUR_LOG_INFOR, "telnet connection %s refused: a session is logged in\n",
                remote);
        return;
      }
      CloseClient();  // a client that has not logged in gives way to the newest
    }
    {
      std::lock_guard lock(cli_mu_);
      RemoteText(fd, remote_, kRemoteMax + 1);
      client_fd_.store(fd);
      authorized_ = false;
      unreadable_ = false;
    }
    Event("[telnet][accept]%s", remote_);
    last_activity_ = now;
    ResetConnection();
    static const unsigned char kNegotiation[] = {255, 253, 1, 255, 253, 34, 255, 253, 33, 255, 251, 1, 255, 251, 3};
    Say(reinterpret_cast<const char*>(kNegotiation), sizeof kNegotiation);
    Say(kStarLine);
    Say(kWelcome);
    Say(kStarLine);
    ZurLogScreenEnable(true);
    login_state_ = kWaitUser;
    Prompt();
  }

  void ReadClient() {
    int fd = client_fd_.load();
    ssize_t n = recv(fd, input_, sizeof input_, 0);
    if (n > 0) {
      in_len_ = static_cast<size_t>(n);
      in_pos_ = 0;
      return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      ZurLogUniCall(ZUR_LOG_HANDLE_ZUR, "CON", "ZurTeleDaemon", ZUR_LOG_ERROR, __LINE__, 1, "recv continue error %d",
                    errno);
      return;
    }
    if (n < 0) {
      ZurLogUniCall(ZUR_LOG_HANDLE_ZUR, "CON", "ZurTeleDaemon", ZUR_LOG_ERROR, __LINE__, 1, "recv error %d\n", errno);
    } else {
      ZurLogUniCall(ZUR_LOG_HANDLE_ZUR, "CON", "ZurTeleDaemon", ZUR_LOG_INFOR, __LINE__, 1, "%s",
                    "recv(0) peer closed\n");
    }
    Event("[telnet][disconnect]%s", remote_);
    CloseClient();
  }

  void ProcessInput() {
    while (in_pos_ < in_len_ && client_fd_.load() >= 0 && !Unreadable() && ZurTickGet() >= blocked_until_) {
      HandleByte(input_[in_pos_++]);
    }
    if (in_pos_ >= in_len_) in_len_ = in_pos_ = 0;
    if (client_fd_.load() >= 0 && Unreadable()) {
      // Its output has not drained for a whole send wait: every further
      // byte would hold the shell (and the log's output) as long again.
      ZUR_LOG("HINT", "telnet", ZUR_LOG_WARN, "telnet client %s reads nothing of its output, dropped\n", remote_);
      Event("[telnet][disconnect]%s", remote_);
      CloseClient();
    }
  }

  bool Unreadable() {
    std::lock_guard lock(cli_mu_);
    return unreadable_;
  }

  void HandleByte(unsigned char b) {
    if (b == 255 && !after_iac_) {
      after_iac_ = true;
      return;
    }
    if (after_iac_) {
      if (b == 240) {
        if (mode_ != 2) std::printf(" illegal sub end.");
        mode_ = 0;
      } else if (b >= 241 && b <= 249) {
        if (mode_ != 0) std::printf("illegal command.");
        mode_ = 0;
      } else if (b == 250) {
        if (mode_ != 0) std::printf(" illegal sub negotiation.");
        mode_ = 2;
        sub_count_ = 0;
      } else if (b >= 251 && b <= 254) {
        if (mode_ != 0) std::printf(" illegal negotiation.");
        mode_ = 1;
      } else {
        std::printf("illegal command.");
        mode_ = 0;
      }
      after_iac_ = false;
      return;
    }
    if (mode_ == 2) {
      if (++sub_count_ >= 100) mode_ = 0;
      return;
    }
    if (mode_ == 1) {
      mode_ = 0;
      return;
    }
    if (b == 0) return;

    last_activity_ = ZurTickGet();
    switch (b) {
      case 8:
        if (line_len_ == 0) return;
        line_[--line_len_] = '\0';
        if (login_state_ != kWaitPassword) Say("\b \b", 3);
        return;
      case 10:
      case 27:
      case 28:
      case 29:
      case 30:
        return;
      case 13:
        Say("\r\n", 2);
        RunLine();
        ClearLine();
        Prompt();
        return;
      case 18:
        ZurLogScreenEnable(true);
        Notice("\nScreen log resumed again.\n");
        Prompt();
        return;
      case 19:
        ZurLogScreenEnable(false);
        Notice("\nScreen log disabled temporarily. Use ^R to resume it if necessary.\n\n");
        Prompt();
        return;
      default:
        break;
    }
    if (login_state_ != kWaitPassword) Say(reinterpret_cast<const char*>(&b), 1);
    if (line_len_ >= kLineMax) {
      Say("\n", 1);
      RunLine();
      Prompt();
      ClearLine();
      return;  // this byte is dropped
    }
    line_[line_len_++] = static_cast<char>(b);
    line_[line_len_] = '\0';
  }

  void ClearLine() {
    Wipe(line_, sizeof line_);
    line_len_ = 0;
  }

  void Prompt() {
    if (client_fd_.load() < 0) return;
    switch (login_state_) {
      case kWaitUser:
        Say("Username:", 9);
        return;
      case kWaitPassword:
        Say("Password:", 9);
        return;
      case kLoggedIn: {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
          Say("\n", 1);
          return;
        }
        const char* slash = std::strrchr(cwd, '/');
        const char* last = slash != nullptr && slash[1] != '\0' ? slash + 1 : cwd;
        int n = static_cast<int>(strnlen(last, 20));
        ZurLogUniCall(ZUR_LOG_HANDLE_OLD, "FRC", nullptr, ZUR_LOG_INFOR, 0, 0, "%.*s->", n, last);
        return;
      }
      default:
        ZurLevelPrintf(1, "Zur Telnet Prompt State error!\n");
        return;
    }
  }

  void RunLine() {
    const bool login = login_state_ == kWaitUser || login_state_ == kWaitPassword;
    const char* p = line_;
    // A user name or password is taken as typed, but for control bytes in
    // front: "#Secret9" is a password. A command starts at its name.
    while (*p != '\0' && (login ? IsControlByte(static_cast<unsigned char>(*p))
                                 : !std::isalnum(static_cast<unsigned char>(*p)))) {
      ++p;
    }
    if (*p == '\0') {
      if (login) LoginStep("", 0);
      return;
    }
    size_t n = std::strlen(p);
    if (n > kLineMax) {
      ZurPrintf(1, 0, "zur bug in cmdparse\n");
      return;
    }
    char text[kLineMax];
    if (n > kLineMax - 1) n = kLineMax - 1;
    std::memcpy(text, p, n);
    text[n] = '\0';
    if (login_state_ == kWaitUser || login_state_ == kWaitPassword) {
      LoginStep(text, n);
      Wipe(text, sizeof text);
    } else {
      ParseAndExecute(text);
    }
  }

  void LoginStep(const char* t, size_t n) {
    const ZurTelnetLoginCheck check = ZurGetTelnetLoginCheck();
    if (n > kCredMax && check == nullptr) {
      SayF("Zur:CMD NAME is too long! dwCmdlen=%d\n", static_cast<int>(n));
      return;
    }
    char user[kCredMax + 1] = {};
    char password[kCredMax + 1] = {};
    bool configured = ZurGetTelnetUserPwd(user, sizeof user, password, sizeof password) && user[0] != '\0';
    if (login_state_ == kWaitUser) {
      bool same = n <= kCredMax && ConstantTimeEqual(t, n, user);
      match_ = configured && same;
      // Kept for the application's check until the password has come.
      Wipe(typed_user_, sizeof typed_user_);
      typed_user_len_ = n < sizeof typed_user_ ? n : sizeof typed_user_ - 1;
      std::memcpy(typed_user_, t, typed_user_len_);
      login_state_ = kWaitPassword;
    } else {
      bool same = n <= kCredMax && ConstantTimeEqual(t, n, password);
      const int checked = check != nullptr ? check(typed_user_, typed_user_len_, t, n) : -1;
      if (checked == 1 || (checked == -1 && configured && same && match_)) {
        login_state_ = kLoggedIn;
        {
          std::lock_guard lock(cli_mu_);
          authorized_ = true;
        }
        Event("[telnet][authorized]user(%s) authorized", checked == 1 ? typed_user_ : user);
      } else {
        match_ = false;
        login_state_ = kWaitUser;
        LoginFailed();
      }
    }
    if (login_state_ != kWaitPassword) {
      Wipe(typed_user_, sizeof typed_user_);
      typed_user_len_ = 0;
    }
    Wipe(user, sizeof user);
    Wipe(password, sizeof password);
  }

  // A failure makes the shell ignore this connection's input for a while
  // (1 s, then 2 s); the third failure on the connection drops it. Another
  // connection is not held up. The warning names the client, never what it
  // typed.
  void LoginFailed() {
    ++connection_failures_;
    if (connection_failures_ >= kLoginFailuresPerConnection) {
      ZUR_LOG("HINT", "login", ZUR_LOG_WARN, "telnet login failed from %s (%u on this connection), dropped\n",
              remote_, connection_failures_);
      Event("[telnet][disconnect]%s", remote_);
      CloseClient();
      return;
    }
    const uint64_t delay = kLoginDelayBaseTicks << (connection_failures_ - 1);
    blocked_until_ = ZurTickGet() + delay;
    ZUR_LOG("HINT", "login", ZUR_LOG_WARN,
            "telnet login failed from %s (%u on this connection), input ignored for %u ms\n", remote_,
            connection_failures_, static_cast<unsigned>(delay * 10));
  }

  void ParseAndExecute(const char* text) {
    ParsedLine parsed;
    if (!ParseLine(text, &parsed)) {
      Event("[telnet][execute]invalid command => %s", text);
      ZurPrintf(1, 0, "input error.\n");
      return;
    }
    const char* name = parsed.name;
    if (std::strcmp(name, "bye") == 0) {
      ZurPrintf(1, 0, "\n  bye......\n");
      ZurLogFlush(500);  // lets the farewell reach the client before it is closed
      Event("[telnet][disconnect]%s", remote_);
      CloseClient();
      login_state_ = kWaitUser;
      return;
    }
    if (std::strcmp(name, "zurinhelp") == 0 || std::strcmp(name, "zurhelp") == 0) {
      PrintHelp(std::strcmp(name, "zurhelp") == 0);
      return;
    }
    Event("[telnet][execute]%s", text);
    CommandInfo info = FindCommand(name);
    if (!info.found || info.func == nullptr) {
      ZurPrintf(1, 0, "function '%s' doesn't exist!\n", name);
      return;
    }
    int rc = RunCommand(info.func, parsed);
    ZurPrintf(1, 0, "Return value: %d\n", rc);
  }

  void PrintStatus(uint64_t now) {
    char svr[64];
    char wrt[64];
    std::snprintf(svr, sizeof svr, "mutex@%p", static_cast<void*>(&svr_mu_));
    std::snprintf(wrt, sizeof wrt, "mutex@%p", static_cast<void*>(&cli_mu_));
    char addr[32];
    std::snprintf(addr, sizeof addr, "127.0.0.1:%u", cfg_port_);
    ZurPrintf(1, 0,
              "ZurTelnetStatus(svr_%s, wrt_%s, setaddr:%d(%s), ctx:%p, cb:%p, para:(ev:%d, %p), eventcb:%p, "
              "autobye(start:%u, diff:%u), portclose(start:%u, diff:%u), state:%d, task:%llu, thread(start:%u, "
              "cyc:%u), svrfd:%d, clifd:%d\n",
              svr, wrt, addr_changed_ ? 1 : 0, addr, user_data_, reinterpret_cast<void*>(cb_),
              static_cast<int>(cb_event_.type), cb_event_.value, reinterpret_cast<void*>(event_cb_.load()),
              static_cast<unsigned>(last_activity_), static_cast<unsigned>(auto_bye_ticks_),
              static_cast<unsigned>(port_close_start_), static_cast<unsigned>(port_close_ticks_),
              static_cast<int>(state_), static_cast<unsigned long long>(daemon_tid_), static_cast<unsigned>(now),
              10u, listen_fd_, client_fd_.load());
  }

  // Server lock: recursive, so a command run by the daemon (ZurTelSvrStop,
  // zurtelbye) may use the control calls.
  std::recursive_mutex svr_mu_;
  std::mutex cli_mu_;  // client lock: writes to the client against its close
  std::condition_variable_any listen_cv_;  // the daemon tried to listen

  bool initialised_ = false;
  ZurTaskId daemon_task_ = 0;         // handle of ZurTeleDaemon; 0 when none
  bool daemon_running_ = false;       // created and its loop not ended (server lock)
  std::condition_variable_any daemon_cv_;
  uint64_t daemon_tid_ = 0;
  std::atomic<bool> quit_{false};
  int wake_rd_ = -1;
  int wake_wr_ = -1;

  uint16_t cfg_port_ = 0;
  uint16_t range_first_ = kDefaultRangeFirst;
  uint16_t range_last_ = kDefaultRangeLast;
  bool addr_changed_ = true;
  uint32_t state_ = 0;
  uint32_t pending_close_ = 0;
  void* user_data_ = nullptr;
  ZurTelSvrCb cb_ = nullptr;
  TZurTelCbEvent cb_event_{0, nullptr};
  std::atomic<ZurTelEventCb> event_cb_{nullptr};
  uint64_t last_activity_ = 0;
  uint64_t auto_bye_ticks_ = kAutoByeDefaultTicks;
  uint64_t port_close_ticks_ = 0;
  uint64_t port_close_start_ = 0;
  std::atomic<bool> show_state_{false};

  int listen_fd_ = -1;
  std::atomic<uint16_t> listen_port_{0};
  std::atomic<int> client_fd_{-1};
  // The client has logged in: the log's output reaches it. Written under the
  // client lock by the daemon; read by the daemon and, under the client
  // lock, by the log task.
  std::atomic<bool> authorized_{false};
  // A send to the client waited kSendWaitMs in vain: nothing more is sent,
  // the daemon drops the client. Under the client lock.
  bool unreadable_ = false;
  bool listen_failed_ = false;  // the last start could not listen
  char remote_[kRemoteMax + 1] = {};

  uint32_t login_state_ = kWaitUser;
  bool match_ = false;
  char typed_user_[kLineMax + 1] = {};  // the user name typed, until its password
  size_t typed_user_len_ = 0;
  bool after_iac_ = false;
  int mode_ = 0;
  int sub_count_ = 0;
  char line_[kLineMax + 1] = {};
  size_t line_len_ = 0;
  unsigned char input_[512] = {};
  size_t in_len_ = 0;
  size_t in_pos_ = 0;
  uint32_t connection_failures_ = 0;
  uint64_t blocked_until_ = 0;
  char scratch_[256] = {};
};

TelnetServerUtil& Server() {
  static TelnetServerUtil* server = new TelnetServerUtil;  // lives until exit
  return *server;
}

}  // namespace

void TestResetLoginGuard() { Server().ResetLoginGuard(); }

bool FeedClientBytes(const uint8_t* data, size_t size) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
  auto* conn = new TelnetServerUtil;
  conn->FeedFrom(fds[0], fds[1], data, size);
  int32_t listenSock = -1;
  int32_t clientSock = -1;
  conn->Socks(&listenSock, &clientSock);
  const bool open = clientSock >= 0;
  if (open) close(fds[0]);
  close(fds[1]);
  delete conn;
  return open;
}

}  // namespace zurshell

int ZurTelSvrInit() { return zurshell::Server().Init(); }
int ZurTelSvrSetPort(uint16_t port) { return zurshell::Server().SetPort(port); }
uint16_t ZurTelSvrFixedPort() { return zurshell::Server().FixedPort(); }
int ZurTelSvrSetPortRange(uint16_t first, uint16_t last) { return zurshell::Server().SetPortRange(first, last); }
int ZurTelSvrSetTimeout(uint32_t seconds) { return zurshell::Server().SetTimeout(seconds); }
int ZurTelSvrSetAutoByeTimeout(uint32_t seconds) { return zurshell::Server().SetAutoByeTimeout(seconds); }
int ZurTelSvrSetEventCb(ZurTelEventCb cb) { return zurshell::Server().SetEventCb(cb); }
int ZurTelSvrSetCB(void* userData, const TZurTelCbEvent* event, ZurTelSvrCb cb) {
  return zurshell::Server().SetCB(userData, event, cb);
}
int ZurTelSvrStateControl(uint32_t control) { return zurshell::Server().StateControl(control); }
int ZurTelSvrStart() {
  int rc = ZurTelSvrStateControl(1);
  if (rc != 0) return rc;
  zurshell::Server().WaitListenAttempt(2000);
  return zurshell::Server().ListenFailed() ? 1 : 0;
}
int ZurTelSvrStop() { return ZurTelSvrStateControl(2); }
uint16_t ZurTelSvrPort() { return zurshell::Server().Port(); }
uint32_t ZurTelSvrState() { return zurshell::Server().State(); }
void ZurTelSvrQuit() { zurshell::Server().Quit(); }
int ZurTelnetOutput(const char* text) { return zurshell::Server().Output(text); }

bool ZurTelnetHasClient() {
  int32_t client = -1;
  zurshell::Server().ClientSock(&client);
  return client >= 0;
}

void TelnetSocks(int32_t* pnListenSock, int32_t* pnClientSock) { zurshell::Server().Socks(pnListenSock, pnClientSock); }

int ZurTelSvrShowState() {
  zurshell::Server().ShowState();
  return 0;
}

int zurtelbye(intptr_t seconds) {
  zurshell::Server().SetAutoByeTimeout(static_cast<uint32_t>(seconds));
  return 0;
}

void ZurTelRegCommands() {
  ZurRegInnerCommand("zurinhelp", ZUR_CMD_FN(zurinhelp), " - Display this inner help and exit");
  ZurRegInnerCommand("zurhelp", ZUR_CMD_FN(zurhelp), " - Display this whole user help and exit");
  ZurRegInnerCommand("ZurTelSvrStop", ZUR_CMD_FN(ZurTelSvrStop), " - Switch off telnet connection");
  ZurRegInnerCommand("ZurTelSvrShowState", ZUR_CMD_FN(ZurTelSvrShowState), " - Display Telnet Server State");
  ZurRegInnerCommand("zurtelbye", ZUR_CMD_FN(zurtelbye), " - set telnet auto bye timeout");
}
