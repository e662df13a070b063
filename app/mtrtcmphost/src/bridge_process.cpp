// The media bridge's child process: start (ready line, node, frame channel),
// the watch thread, the hang-up and the back-off after a bridge ended, and
// the stop.

#include "mtrtcmphost/bridge_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "enum.pb.h"
#include "framering/framering.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "zur/node.h"
#include "zur/post.h"

namespace mtrtcmphost {

namespace {

constexpr const char* kMdl = "MtRtcMpHost";
// How often a running bridge's node is looked at.
constexpr int kWatchStepMs = 200;
// Heartbeat of the bridge's node: 10 s, three silent periods drop it.
constexpr uint16_t kNodeHb = 10;
constexpr uint8_t kNodeHbNum = 3;
// The child's descriptors of the frame channel (its options name them).
constexpr int kChildUiFd = 3;
constexpr int kChildDoorbellFd = 4;
// Where the child puts its channel descriptors on the way to 3 and 4: above
// whatever they are now.
constexpr int kChildScratchFd = 10;
// What of the child's standard error is kept in memory for the report of
// its end (its last lines: a fatal check's text among them).
constexpr size_t kErrTailBytes = 4096;
// How long the last output of a bridge that ended is waited for (a process
// it started may hold its standard error open).
constexpr int kErrDrainMs = 300;

}  // namespace

// Named (not anonymous): the process state holds these.
namespace bridge_process_files {

// One bridge process: its id, the read end of its standard output, its node,
// and the stack's end of its frame channel with the doorbell until the frame
// client takes them.
struct Child {
  pid_t pid = 0;
  int out = -1;
  uint32_t node = 0;
  std::string pending;  // what came on its output after the last full line
  int ui = -1;
  int doorbell = -1;
  int err = -1;         // the read end of its standard error (non-blocking)
  std::string errTail;  // the last kErrTailBytes of it
};

}  // namespace bridge_process_files

using bridge_process_files::Child;

namespace {

std::string DescribeStatus(int status) {
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

// The current local time as the logs write it.
std::string LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  (void)localtime_r(&now, &tm);
  char text[32];
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm) > 0 ? text : "";
}

// The last `lines` lines of `text` (without the newlines at its end).
std::string LastLines(const std::string& text, size_t lines) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == '\n') --end;
  size_t begin = end;
  size_t n = 0;
  while (begin > 0) {
    const size_t nl = text.rfind('\n', begin - 1);
    if (nl == std::string::npos) {
      begin = 0;
      break;
    }
    if (++n == lines) {
      begin = nl + 1;
      break;
    }
    begin = nl;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

namespace bridge_process_files {

// An append-only file of the log directory, private (0600), never written
// through a link, renamed to NAME.1 (the one before goes) when the next
// write would take it past its limit.
class RollingFile {
 public:
  RollingFile(std::string path, uint64_t limit) : path_(std::move(path)), limit_(limit) {}
  ~RollingFile() { Close(); }
  RollingFile(const RollingFile&) = delete;
  RollingFile& operator=(const RollingFile&) = delete;

  void Write(const char* data, size_t n) {
    if (n == 0) return;
    if (fd_ < 0 && !Open()) return;
    if (size_ > 0 && size_ + n > limit_) {
      Close();
      (void)rename(path_.c_str(), (path_ + ".1").c_str());
      if (!Open()) return;
    }
    while (n > 0) {
      const ssize_t w = write(fd_, data, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return;
      data += w;
      n -= static_cast<size_t>(w);
      size_ += static_cast<uint64_t>(w);
    }
  }
  void Write(const std::string& text) { Write(text.data(), text.size()); }

 private:
  bool Open() {
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd_ < 0) return false;
    struct stat st{};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      Close();
      return false;
    }
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    size_ = 0;
  }

  const std::string path_;
  const uint64_t limit_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace bridge_process_files

using bridge_process_files::RollingFile;

namespace {

// The terminal service's hang-up command, as the desktop sends it: the RTC
// service tells the server, the terminal service goes back to idle (with no
// call up it does nothing). The call lost its media with the bridge: the
// reason says so (no media resource), so that the desktop tells the user
// the meeting failed instead of taking the end for the user's own hang-up.
void PostHangup() {
  mt::TU32 reason;
  reason.set_value(mt::emDisconnect_Nomediaresource);
  const CMtMsg msg = MtMakeMsg(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {&reason});
  char buf[256];
  uint16_t len = sizeof buf;
  if (!msg.Encode(buf, len) ||
      ZurPost(MT_DISPATCH_IID, EV_MTMSG, buf, len, 0, 0, 0, MT_POST_TIMEOUT_MS) != 0) {
    MT_LOG_ERROR(kMdl, "[BridgeProcess::PostHangup] the hang-up command was not posted");
  }
}

}  // namespace

struct BridgeProcess::State {
  BridgeProcessOptions options;
  int wake = -1;  // eventfd: Stop() asks the watch to end
  std::thread watch;
  std::atomic<bool> stopping{false};
  std::atomic<pid_t> pid{0};
  std::atomic<uint32_t> node{0};
  std::atomic<uint32_t> starts{0};
  std::atomic<uint32_t> ends{0};
  bool stopClean = true;  // written by the watch before it ends
  // Where the children's standard error goes (the log directory's file, or
  // the stack's own standard error without one), and the reports of the
  // bridges that ended by themselves. Used by the watch only.
  std::unique_ptr<RollingFile> errLog;
  std::unique_ptr<RollingFile> endLog;
  // The report of the last bridge that ended by itself.
  mutable std::mutex endMutex;
  std::string lastEnd;
  // The running bridge's frame client and who is told of it.
  mutable std::mutex clientMutex;
  std::shared_ptr<framering::FrameChannelClient> client;
  FrameClientObserver observer;

  // The frame client of a bridge that came up (its channel's stack end).
  void TakeChannel(Child& c) {
    auto next = std::make_shared<framering::FrameChannelClient>(framering::UniqueFd(c.ui),
                                                                framering::UniqueFd(c.doorbell), c.pid);
    c.ui = -1;
    c.doorbell = -1;
    FrameClientObserver tell;
    {
      std::lock_guard<std::mutex> lock(clientMutex);
      client = next;
      tell = observer;
    }
    if (tell) tell(next);
  }

  // The bridge's channel goes: its client hears from it no more and drops
  // its rings; then the observer is told.
  void DropChannel() {
    std::shared_ptr<framering::FrameChannelClient> old;
    FrameClientObserver tell;
    {
      std::lock_guard<std::mutex> lock(clientMutex);
      old.swap(client);
      tell = observer;
    }
    if (!old) return;
    old->stop();
    // Closed for good, whoever still holds the client: it sends and reads
    // nothing more.
    (void)shutdown(old->socketFd(), SHUT_RDWR);
    old->dropAll();
    if (tell) tell(nullptr);
  }

  // What came on a child's standard error, to its place; the last of it
  // stays with the child.
  void KeepErr(Child& c, const char* data, size_t n) {
    if (errLog) {
      errLog->Write(data, n);
    } else {
      size_t left = n;
      const char* p = data;
      while (left > 0) {
        const ssize_t w = write(STDERR_FILENO, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        p += w;
        left -= static_cast<size_t>(w);
      }
    }
    c.errTail.append(data, n);
    if (c.errTail.size() > kErrTailBytes) c.errTail.erase(0, c.errTail.size() - kErrTailBytes);
  }

  // Reads what the child's standard error holds now; closed at its end.
  void DrainErr(Child& c) {
    while (c.err >= 0) {
      char buf[4096];
      const ssize_t n = read(c.err, buf, sizeof buf);
      if (n > 0) {
        KeepErr(c, buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      close(c.err);  // its end (or an error)
      c.err = -1;
    }
  }

  // The last output of a child that ended: until its standard error closes,
  // at most kErrDrainMs.
  void DrainErrToEnd(Child& c) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kErrDrainMs);
    while (c.err >= 0) {
      DrainErr(c);
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (c.err < 0 || left <= 0) return;
      pollfd p = {c.err, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return;
    }
  }

  // The report of a bridge that ended by itself (the child reaped): the
  // stack's log line, its record in the end report with the last lines of
  // its standard error (a check of the media library that failed says
  // there what failed), and LastEnd().
  void ReportEnd(Child& c, pid_t pid, int status, long long delayMs) {
    DrainErrToEnd(c);
    const std::string how = DescribeStatus(status);
    const std::string last = LastLines(c.errTail, 12);
    std::string record = LocalNow() + " the media bridge (process " + std::to_string(pid) + ") ended: " + how + "\n";
    if (!last.empty()) {
      record += "its last standard error output:\n" + last + "\n";
    } else {
      record += "no standard error output\n";
    }
    if (endLog) endLog->Write(record + "\n");
    {
      std::lock_guard<std::mutex> lock(endMutex);
      lastEnd = record;
    }
    // The log line takes the lines that say why, on one line.
    std::string why = LastLines(c.errTail, 4);
    for (char& ch : why) {
      if (ch == '\n' || ch == '\r') ch = ' ';
    }
    MT_LOG_WARN(kMdl, "[BridgeProcess::Run] the media bridge ended (%s)%s%s; the call ends, next start in %lld ms",
                how.c_str(), why.empty() ? "" : ": ", why.c_str(), delayMs);
  }

  // Forks and execs the program with its standard output and standard
  // error on pipes and its frame channel as descriptors 3 and 4; false
  // when it could not be started.
  bool Spawn(Child& c) {
    // Built before the fork: the child only execs.
    std::vector<char*> argv;
    argv.push_back(options.program.data());
    for (auto& arg : options.args) argv.push_back(arg.data());
    std::string log_dir_option = "--log-dir";
    if (!options.logDir.empty()) {
      argv.push_back(log_dir_option.data());
      argv.push_back(options.logDir.data());
    }
    std::string ui_option = "--ui-fd";
    std::string ui_value = std::to_string(kChildUiFd);
    std::string doorbell_option = "--doorbell-fd";
    std::string doorbell_value = std::to_string(kChildDoorbellFd);
    for (std::string* arg : {&ui_option, &ui_value, &doorbell_option, &doorbell_value}) argv.push_back(arg->data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    int errs[2];
    if (pipe2(errs, O_CLOEXEC) != 0) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
    (void)fcntl(errs[0], F_SETFL, O_NONBLOCK);
    int channel[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0) {
      for (int fd : {fds[0], fds[1], errs[0], errs[1]}) close(fd);
      return false;
    }
    const int doorbell = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Every packet of the child carries its sender's credentials from the
    // first one on: the frame client takes only the child's.
    const int on = 1;
    if (doorbell < 0 || setsockopt(channel[0], SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
      for (int fd : {fds[0], fds[1], errs[0], errs[1], channel[0], channel[1], doorbell}) {
        if (fd >= 0) close(fd);
      }
      return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
      for (int fd : {fds[0], fds[1], errs[0], errs[1], channel[0], channel[1], doorbell}) close(fd);
      return false;
    }
    if (pid == 0) {
      // Only async-signal-safe calls until exec. The bridge ends with the
      // stack, however the stack ends.
      (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (dup2(fds[1], STDOUT_FILENO) < 0 || dup2(errs[1], STDERR_FILENO) < 0) _exit(127);
      // The channel to 3 and 4 by way of copies above both (either may be
      // 3 or 4 now); dup2 leaves the copies open across the exec.
      const int ui = fcntl(channel[1], F_DUPFD, kChildScratchFd);
      const int bell = fcntl(doorbell, F_DUPFD, kChildScratchFd);
      if (ui < 0 || bell < 0 || dup2(ui, kChildUiFd) != kChildUiFd || dup2(bell, kChildDoorbellFd) != kChildDoorbellFd) {
        _exit(127);
      }
      // Nothing else of the stack's (sockets, files) goes with it.
      (void)close_range(kChildDoorbellFd + 1, ~0U, 0);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    close(errs[1]);
    close(channel[1]);
    c.pid = pid;
    c.out = fds[0];
    c.err = errs[0];
    c.ui = channel[0];
    c.doorbell = doorbell;
    return true;
  }

  // Waits for the next line of the child's output, at most until deadline;
  // false at its end of output, at the deadline or on a stop request.
  bool ReadLine(Child& c, std::chrono::steady_clock::time_point deadline, std::string& line) {
    for (;;) {
      const auto nl = c.pending.find('\n');
      if (nl != std::string::npos) {
        line = c.pending.substr(0, nl);
        c.pending.erase(0, nl + 1);
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0 || stopping.load()) return false;
      pollfd p[3] = {{c.out, POLLIN, 0}, {wake, POLLIN, 0}, {c.err, POLLIN, 0}};
      if (poll(p, c.err >= 0 ? 3 : 2, static_cast<int>(left)) < 0 && errno != EINTR) return false;
      if (c.err >= 0 && p[2].revents != 0) DrainErr(c);
      if (p[1].revents != 0) return false;
      if (p[0].revents != 0) {
        char buf[512];
        const ssize_t n = read(c.out, buf, sizeof buf);
        if (n <= 0) return false;
        c.pending.append(buf, static_cast<size_t>(n));
        if (c.pending.size() > 4096) c.pending.erase(0, c.pending.size() - 4096);
      }
    }
  }

  // Starts one bridge: the ready line, the node, the running line.
  bool Up(Child& c) {
    if (!Spawn(c)) {
      MT_LOG_ERROR(kMdl, "[BridgeProcess::Up] cannot start %s", options.program.c_str());
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + options.startLimit;
    std::string line;
    unsigned port = 0;
    while (port == 0 && ReadLine(c, deadline, line)) {
      if (line.rfind("READY port=", 0) == 0) port = static_cast<unsigned>(std::strtoul(line.c_str() + 11, nullptr, 10));
    }
    if (port == 0 || port > 65535) return false;
    c.node = ZurConnectTcpNode(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(port), kNodeHb, kNodeHbNum, 3000,
                               nullptr, 0);
    if (c.node == 0) return false;
    while (ReadLine(c, deadline, line)) {
      if (line == "RUNNING") return true;
    }
    return false;
  }

  // Ends the child: SIGTERM first when `term`, SIGKILL when it does not end
  // within the stop limit (or at once without `term`); `report` is called
  // with its status once it is reaped, before its descriptors close. True
  // when it ended without SIGKILL.
  bool End(Child& c, bool term, int* status, const std::function<void(int)>& report = nullptr) {
    bool clean = true;
    // The stack lets go of the node first: the bridge sees it end as well as
    // the signal, and the stack's side logs no broken connection.
    if (c.node != 0 && ZurIsValidTcpNode(c.node) != 0) (void)ZurDisconnectTcpNode(c.node);
    if (c.pid > 0) {
      if (term) {
        (void)kill(c.pid, SIGTERM);
        // Its output closes when it ends.
        const auto deadline = std::chrono::steady_clock::now() + options.stopLimit;
        for (;;) {
          const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now()).count();
          if (left <= 0) break;
          pollfd p[2] = {{c.out, POLLIN, 0}, {c.err, POLLIN, 0}};
          if (poll(p, c.err >= 0 ? 2 : 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
          if (c.err >= 0 && p[1].revents != 0) DrainErr(c);
          char buf[512];
          if (p[0].revents != 0 && read(c.out, buf, sizeof buf) <= 0) break;
        }
        // Its output may close a moment before it can be reaped.
        pid_t reaped = 0;
        while ((reaped = waitpid(c.pid, status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
          (void)poll(nullptr, 0, 10);
        }
        if (reaped == c.pid) {
          c.pid = 0;
        } else {
          clean = false;
        }
      }
      if (c.pid > 0) {
        (void)kill(c.pid, SIGKILL);
        while (waitpid(c.pid, status, 0) < 0 && errno == EINTR) {
        }
      }
    }
    if (report) report(status != nullptr ? *status : 0);
    DrainErr(c);
    for (int fd : {c.out, c.ui, c.doorbell, c.err}) {
      if (fd >= 0) close(fd);
    }
    c = Child{};
    pid.store(0);
    node.store(0);
    return clean;
  }

  // Waits while the bridge runs; returns when it ended, its node dropped or a
  // stop was asked (then true).
  bool Watch(Child& c) {
    for (;;) {
      pollfd p[3] = {{c.out, POLLIN, 0}, {wake, POLLIN, 0}, {c.err, POLLIN, 0}};
      if (poll(p, c.err >= 0 ? 3 : 2, kWatchStepMs) < 0 && errno != EINTR) return stopping.load();
      if (c.err >= 0 && p[2].revents != 0) DrainErr(c);
      if (p[1].revents != 0 || stopping.load()) return true;
      if (p[0].revents != 0) {
        char buf[512];
        if (read(c.out, buf, sizeof buf) <= 0) return false;  // the bridge ended
      }
      if (ZurIsValidTcpNode(c.node) == 0) return false;
    }
  }

  // Waits out the back-off; false when a stop was asked meanwhile.
  bool Delay(std::chrono::milliseconds delay) {
    pollfd p = {wake, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(delay.count())) == 0 && !stopping.load();
  }

  void Run(std::promise<bool> first) {
    pthread_setname_np(pthread_self(), "mtrtcmphost");
    auto delay = options.firstDelay;
    bool firstDone = false;
    while (!stopping.load()) {
      Child c;
      int status = 0;
      if (!Up(c)) {
        (void)End(c, false, &status);
        if (!firstDone) {
          first.set_value(false);
          return;
        }
        MT_LOG_WARN(kMdl, "[BridgeProcess::Run] the media bridge did not come up (%s); next start in %lld ms",
                    DescribeStatus(status).c_str(), static_cast<long long>(delay.count()));
      } else {
        pid.store(c.pid);
        node.store(c.node);
        TakeChannel(c);
        starts.fetch_add(1);
        MT_LOG_INFO(kMdl, "[BridgeProcess::Run] the media bridge runs (process %d, node %u)", static_cast<int>(c.pid),
                    c.node);
        if (!firstDone) {
          firstDone = true;
          first.set_value(true);
        }
        const auto began = std::chrono::steady_clock::now();
        if (Watch(c)) {
          DropChannel();
          stopClean = End(c, true, &status);
          return;
        }
        DropChannel();
        if (std::chrono::steady_clock::now() - began >= options.maxDelay) delay = options.firstDelay;
        const pid_t ended = c.pid;
        (void)End(c, false, &status, [&](int reaped) {
          ReportEnd(c, ended, reaped, static_cast<long long>(delay.count()));
        });
        ends.fetch_add(1);
        PostHangup();
      }
      if (!Delay(delay)) return;
      delay = std::min(delay * 2, options.maxDelay);
    }
  }
};

BridgeProcess::BridgeProcess(BridgeProcessOptions options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  mtLogRegModule(kMdl, "mtstack", 0);
}

BridgeProcess::~BridgeProcess() { (void)Stop(); }

bool BridgeProcess::Start() {
  if (state_->watch.joinable()) return false;
  state_->stopping.store(false);
  state_->stopClean = true;
  if (!state_->options.logDir.empty()) {
    const std::string dir = state_->options.logDir + "/";
    state_->errLog = std::make_unique<RollingFile>(dir + kBridgeStderrLogName, state_->options.stderrLogLimit);
    state_->endLog = std::make_unique<RollingFile>(dir + kBridgeEndReportName, state_->options.endReportLimit);
  }
  state_->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state_->wake < 0) return false;
  std::promise<bool> first;
  auto up = first.get_future();
  state_->watch = std::thread([this, p = std::move(first)]() mutable { state_->Run(std::move(p)); });
  if (up.get()) return true;
  state_->watch.join();
  close(state_->wake);
  state_->wake = -1;
  return false;
}

bool BridgeProcess::Stop() {
  if (!state_->watch.joinable()) return true;
  state_->stopping.store(true);
  const uint64_t one = 1;
  (void)!write(state_->wake, &one, sizeof one);
  state_->watch.join();
  close(state_->wake);
  state_->wake = -1;
  return state_->stopClean;
}

pid_t BridgeProcess::Pid() const { return state_->pid.load(); }
uint32_t BridgeProcess::Node() const { return state_->node.load(); }
uint32_t BridgeProcess::Starts() const { return state_->starts.load(); }
uint32_t BridgeProcess::Ends() const { return state_->ends.load(); }

std::string BridgeProcess::LastEnd() const {
  std::lock_guard<std::mutex> lock(state_->endMutex);
  return state_->lastEnd;
}

std::shared_ptr<framering::FrameChannelClient> BridgeProcess::FrameClient() const {
  std::lock_guard<std::mutex> lock(state_->clientMutex);
  return state_->client;
}

void BridgeProcess::SetFrameClientObserver(FrameClientObserver observer) {
  std::shared_ptr<framering::FrameChannelClient> now;
  {
    std::lock_guard<std::mutex> lock(state_->clientMutex);
    state_->observer = observer;
    now = state_->client;
  }
  if (observer && now) observer(now);
}

}  // namespace mtrtcmphost
