// Who may connect to the bridge program, and its own log: the bridge takes
// its node only from a socket of the process that started it, and writes its
// component log into the log directory it is given.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mtrtcmphost/bridge_process.h"
#include "peer_check.h"
#include "zur/node.h"
#include "zur/zur.h"
#include "zurtest/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Held in network byte order, so it goes unchanged into sin_addr.s_addr and into the address
// arguments of the peer checks and ZurConnectTcpNode. The ports beside it are in host order.
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// A connected loopback pair: the listener, the client end and the accepted
// end, all of this process; the client socket of the family given.
struct LoopbackPair {
  int listener = -1;
  int client = -1;
  int accepted = -1;
  uint16_t listenPort = 0;
  uint16_t clientPort = 0;

  // Every early return leaves accepted at -1, so a test that asserts accepted >= 0 has covered all
  // the steps before it.
  explicit LoopbackPair(int clientFamily) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = kLoopback;
    socklen_t len = sizeof addr;
    // The address is bound with port 0, so the kernel picks a free one; getsockname writes it back
    // into addr, which then also serves as the address to connect to.
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    listenPort = ntohs(addr.sin_port);
    client = socket(clientFamily, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (clientFamily == AF_INET6) {
      sockaddr_in6 to{};
      to.sin6_family = AF_INET6;
      to.sin6_port = addr.sin_port;
      // Bytes 10 and 11 set to 0xff, followed by the four IPv4 bytes, make ::ffff:127.0.0.1. An
      // AF_INET6 socket connected to it reaches the AF_INET listener over IPv4.
      to.sin6_addr.s6_addr[10] = 0xff;
      to.sin6_addr.s6_addr[11] = 0xff;
      std::memcpy(&to.sin6_addr.s6_addr[12], &kLoopback, 4);
      if (connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return;
    } else if (connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      return;
    }
    sockaddr_in peer{};
    socklen_t peer_len = sizeof peer;
    // One thread can play both ends because the kernel completes the connection in the listen
    // backlog: connect has returned by now and accept4 finds the connection waiting. The peer
    // address it fills in tells the client's port.
    accepted = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peer_len, SOCK_CLOEXEC);
    clientPort = ntohs(peer.sin_port);
  }
  ~LoopbackPair() {
    for (int fd : {listener, client, accepted}) {
      if (fd >= 0) close(fd);
    }
  }
  // The inode as fstat tells it, found without the code under test. 0 stands for a failure here.
  uint64_t ClientInode() const {
    struct stat st{};
    return fstat(client, &st) == 0 ? st.st_ino : 0;
  }
};

TEST(BridgePeerCheck, FindsTheClientSocketOfALoopbackConnectionAndItsProcess) {
  // Linux lists an AF_INET6 socket in the IPv6 table of /proc/net even when it talks to a mapped
  // IPv4 address. Both rounds ask with the same IPv4 addresses, so the lookup has to find either
  // kind of client.
  for (const int family : {AF_INET, AF_INET6}) {
    SCOPED_TRACE(family == AF_INET ? "IPv4 client" : "IPv6 client on a mapped address");
    LoopbackPair pair(family);
    ASSERT_GE(pair.accepted, 0);
    // The client's own address and port come first, then the listener's. The accepted end has the
    // same two pairs the other way round and an inode of its own, so mixing up the ends would fail
    // the comparison with ClientInode().
    const uint64_t inode = mtrtcmpbridge::TcpSocketInode(kLoopback, pair.clientPort, kLoopback, pair.listenPort);
    // Checked before the comparison, since ClientInode() gives 0 on failure and two zeros would
    // compare equal.
    ASSERT_NE(inode, 0u);
    EXPECT_EQ(inode, pair.ClientInode());
    EXPECT_TRUE(mtrtcmpbridge::ProcessHoldsSocket(getpid(), inode));
    EXPECT_TRUE(mtrtcmpbridge::PeerIsProcess(getpid(), kLoopback, pair.clientPort, pair.listenPort));
  }
}

TEST(BridgePeerCheck, RefusesWhatIsNotThatProcessesSocket) {
  LoopbackPair pair(AF_INET);
  ASSERT_GE(pair.accepted, 0);
  const uint64_t inode = pair.ClientInode();
  struct Case {
    const char* name;
    pid_t pid;
    uint32_t peerIp;
    uint16_t peerPort;
    uint16_t listenPort;
  };
  // Each case changes one argument of the call that succeeds in the test above, so a refusal can
  // be put down to that argument. The cast keeps the port in 16 bits: 65535 + 1 becomes 0, which
  // is still not the listening port.
  const Case cases[] = {
      {"another process (ours is not its child's)", getppid(), kLoopback, pair.clientPort, pair.listenPort},
      {"no such process", 0, kLoopback, pair.clientPort, pair.listenPort},
      {"another peer address", getpid(), htonl(0x7f000002), pair.clientPort, pair.listenPort},
      {"another listening port", getpid(), kLoopback, pair.clientPort, static_cast<uint16_t>(pair.listenPort + 1)},
      {"the listening port not yet known", getpid(), kLoopback, pair.clientPort, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(mtrtcmpbridge::PeerIsProcess(c.pid, c.peerIp, c.peerPort, c.listenPort));
  }
  // A real inode with the wrong process, then the right process with inode 0, the value that
  // stands for no socket found.
  EXPECT_FALSE(mtrtcmpbridge::ProcessHoldsSocket(getppid(), inode));
  EXPECT_FALSE(mtrtcmpbridge::ProcessHoldsSocket(getpid(), 0));
}

// A program run by the test with its standard output and error on pipes,
// and the descriptors given as its descriptors 3, 4, ...
struct Program {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
  std::string outText;
  std::string errText;

  // When a pipe cannot be made, pid stays -1, which the tests check before going on. The arguments
  // are taken by value because argv points into their buffers, which must be writable and last
  // until execv.
  explicit Program(std::vector<std::string> args, std::vector<int> passed = {}) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int o[2];
    int e[2];
    if (pipe2(o, O_CLOEXEC) != 0 || pipe2(e, O_CLOEXEC) != 0) return;
    // Sized before the fork: another thread may hold the allocator's lock at that moment, and in
    // the child nobody would ever release it.
    std::vector<int> copies(passed.size());
    pid = fork();
    if (pid == 0) {
      (void)dup2(o[1], STDOUT_FILENO);
      (void)dup2(e[1], STDERR_FILENO);
      // By way of copies above them all (one may be 3 already); no
      // allocation after the fork.
      int* copy = copies.data();
      // F_DUPFD picks the lowest free descriptor from 64 up. With passed = {4, 3}, a direct dup2
      // of 4 onto 3 would destroy the second descriptor before it was moved; by way of 64 and 65
      // both arrive.
      for (size_t i = 0; i < passed.size(); ++i) copy[i] = fcntl(passed[i], F_DUPFD, 64);
      // dup2 leaves close-on-exec off on its target, so 3, 4, ... stay open across execv although
      // the test opened its own descriptors with that flag.
      for (size_t i = 0; i < passed.size(); ++i) (void)dup2(copy[i], 3 + static_cast<int>(i));
      // The signal mask survives execv. A SIGTERM blocked in the calling thread would stay blocked
      // in the program, and Stop() would wait without end.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execv(argv[0], argv.data());
      // Reached only when execv failed. _exit skips the exit handlers and the stdio buffers copied
      // from the test process; the pipes then close and WaitFor() sees the end of file.
      _exit(127);
    }
    // While the test held the write ends itself, a read would never report end of file after the
    // program had gone.
    close(o[1]);
    close(e[1]);
    out = o[0];
    err = e[0];
  }
  ~Program() {
    // The guard matters: kill with pid -1 would signal every process this user may signal.
    if (pid > 0) {
      (void)kill(pid, SIGKILL);
      (void)waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
    if (err >= 0) close(err);
  }

  // Reads both outputs until one holds `text` (on stdout or stderr), at most
  // 10 s; true when it came.
  bool WaitFor(bool onStderr, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The text gathered stays from call to call and is searched from its start, so what came
    // during an earlier wait is found at once.
    std::string& seen = onStderr ? errText : outText;
    while (seen.find(text) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      // Both pipes are drained whichever one is waited for, so the program cannot block on a full
      // pipe and errText is filled for the failure messages.
      pollfd p[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
      if (poll(p, 2, static_cast<int>(left)) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (p[i].revents == 0) continue;
        char buf[512];
        const ssize_t n = read(p[i].fd, buf, sizeof buf);
        // End of file or an error on either pipe ends the wait before the deadline.
        if (n <= 0) return false;
        (i == 0 ? outText : errText).append(buf, static_cast<size_t>(n));
      }
    }
    return true;
  }

  // SIGTERM, then the exit status (or -1).
  int Stop() {
    (void)kill(pid, SIGTERM);
    int status = 0;
    const pid_t reaped = waitpid(pid, &status, 0);
    // The child is reaped and its number may be given out again, so the destructor must not signal
    // it.
    pid = -1;
    // Death by a signal gives -1, so a result of 0 means that the program handled SIGTERM and
    // exited by itself.
    return reaped > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Another local process that connects to the port first and holds its
// connection until the test lets go.
struct Intruder {
  pid_t pid = -1;
  int hold = -1;  // closed by the test: the intruder ends

  explicit Intruder(uint16_t port) {
    int ready[2];
    int h[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(h, O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
      // Only async-signal-safe calls: connect, say so, wait for the end.
      close(h[1]);
      const int s = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(port);
      to.sin_addr.s_addr = kLoopback;
      const char ok = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 ? '1' : '0';
      (void)!write(ready[1], &ok, 1);
      // No byte is ever sent on this pipe: the read returns when the test closes hold. That is why
      // the child has first closed its own copy of the write end.
      char c;
      (void)!read(h[0], &c, 1);
      _exit(0);
    }
    // With the test's copy closed, the read below ends even if the child dies without writing.
    close(ready[1]);
    close(h[0]);
    hold = h[1];
    char ok = '0';
    // A child whose connect failed is kept as a negated number: 1234 becomes -1234, so Connected()
    // is false while the destructor can still reap 1234.
    if (read(ready[0], &ok, 1) != 1 || ok != '1') pid = -pid;
    close(ready[0]);
  }
  bool Connected() const { return pid > 0; }
  ~Intruder() {
    // Closed before the wait, since the child exits only once this end is gone.
    if (hold >= 0) close(hold);
    if (pid != -1) (void)waitpid(pid > 0 ? pid : -pid, nullptr, 0);
  }
};

TEST(BridgeProgram, RefusesANodeOfAnotherProcessAndTakesItsParentsNode) {
  // Tests here finish with ZurQuit, so each one that needs the library brings it up again unless
  // it is already running.
  if (!ZurIsInitialized()) {
    ASSERT_EQ(ZurInit(0, 0, nullptr, 512, 1024), 1);
  }
  Program bridge({MTRTCMP_BIN, "--test-audio"});
  ASSERT_GT(bridge.pid, 0);
  ASSERT_TRUE(bridge.WaitFor(false, "READY port=")) << bridge.errText;
  const size_t ready = bridge.outText.find("READY port=");
  while (bridge.outText.find('\n', ready) == std::string::npos) ASSERT_TRUE(bridge.WaitFor(false, "\n"));
  // 11 is the length of "READY port=". From "READY port=40123" followed by a newline, strtoul
  // reads 40123 and stops at the newline, which is why the whole line is awaited first.
  const auto port = static_cast<uint16_t>(std::strtoul(bridge.outText.c_str() + ready + 11, nullptr, 10));
  ASSERT_NE(port, 0);

  {
    // The block ends the intruder and its connection before the test connects a node of its own.
    Intruder intruder(port);
    ASSERT_TRUE(intruder.Connected());
    EXPECT_TRUE(bridge.WaitFor(true, "mtrtcmp: refused the node from 127.0.0.1:")) << bridge.errText;
    EXPECT_EQ(bridge.outText.find("RUNNING"), std::string::npos) << "the other process's node was taken";
  }

  // Program forked the bridge straight from this process, so this node comes from the bridge's
  // parent.
  const uint32_t node = ZurConnectTcpNode(kLoopback, port, 10, 3, 3000, nullptr, 0);
  ASSERT_NE(node, 0u);
  EXPECT_TRUE(bridge.WaitFor(false, "RUNNING\n")) << bridge.outText << bridge.errText;
  // The first match is the intruder's refusal; the search one character further on must find no
  // second one.
  const size_t refused = bridge.errText.find("refused");
  EXPECT_EQ(bridge.errText.find("refused", refused + 1), std::string::npos)
      << "only the other process was refused: " << bridge.errText;
  (void)ZurDisconnectTcpNode(node);
  EXPECT_EQ(bridge.Stop(), 0) << bridge.errText;
  ZurQuit();
}

// A descriptor of another process: a child makes a packet socketpair and
// sends one end here (SCM_RIGHTS); -1 when that failed.
int PacketSocketOfAnotherProcess() {
  int hand[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, hand) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) _exit(1);
    char byte = 'x';
    // One byte of ordinary data travels with the descriptor, so a result of 1 from sendmsg or
    // recvmsg tells success from end of file.
    iovec io{&byte, 1};
    // Aligned because the CMSG macros treat the buffer as a cmsghdr. CMSG_SPACE counts the
    // trailing padding, while cmsg_len below takes CMSG_LEN, which leaves it out.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &pair[0], sizeof(int));
    _exit(sendmsg(hand[1], &msg, 0) == 1 ? 0 : 1);
  }
  // Without this, recvmsg would block when the child exits before sending; now it sees the end of
  // file and -1 is returned.
  close(hand[1]);
  char byte = 0;
  iovec io{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  int fd = -1;
  // The kernel gives the descriptor a new number in this process, marked close-on-exec, so a
  // program started later gets it only through the copy Program makes.
  if (recvmsg(hand[0], &msg, MSG_CMSG_CLOEXEC) == 1) {
    const cmsghdr* c = CMSG_FIRSTHDR(&msg);
    if (c != nullptr && c->cmsg_type == SCM_RIGHTS) std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
  }
  close(hand[0]);
  (void)waitpid(child, nullptr, 0);
  return fd;
}

// The frame channel the bridge takes is a packet socketpair made by its
// parent, with a doorbell; any other is refused (and the bridge runs on
// without frames).
TEST(BridgeProgram, TakesOnlyItsParentsPacketSocketpairAsItsFrameChannel) {
  struct Channel {
    int ui = -1;
    int keep = -1;  // the other end, held by the test
    int doorbell = -1;
    ~Channel() {
      for (int fd : {ui, keep, doorbell}) {
        if (fd >= 0) close(fd);
      }
    }
  };
  struct Case {
    const char* name;
    void (*make)(Channel&);
    const char* refused;  // null: taken
  };
  const Case cases[] = {
      {"the parent's packet socketpair",
       [](Channel& c) {
         int pair[2];
         if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0) c.ui = pair[0], c.keep = pair[1];
         c.doorbell = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
       },
       nullptr},
      {"a stream socketpair",
       [](Channel& c) {
         int pair[2];
         if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) c.ui = pair[0], c.keep = pair[1];
         c.doorbell = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
       },
       "not a packet socket"},
      {"a pipe",
       [](Channel& c) {
         int p[2];
         if (pipe2(p, O_CLOEXEC) == 0) c.ui = p[0], c.keep = p[1];
         c.doorbell = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
       },
       "not a packet socket"},
      {"a packet socketpair another process made",
       [](Channel& c) {
         c.ui = PacketSocketOfAnotherProcess();
         c.doorbell = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
       },
       "not a socketpair of the stack that started the bridge"},
      {"no doorbell",
       [](Channel& c) {
         int pair[2];
         if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0) c.ui = pair[0], c.keep = pair[1];
       },
       "both descriptors are needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Channel channel;
    c.make(channel);
    ASSERT_GE(channel.ui, 0);
    // The order here fixes the numbers in the bridge: the first entry becomes descriptor 3 and the
    // second 4, matching --ui-fd and --doorbell-fd.
    std::vector<int> passed = {channel.ui};
    std::vector<std::string> args = {MTRTCMP_BIN, "--test-audio", "--ui-fd", "3"};
    if (channel.doorbell >= 0) {
      passed.push_back(channel.doorbell);
      args.insert(args.end(), {"--doorbell-fd", "4"});
    } else {
      // Named, but not open in the bridge.
      args.insert(args.end(), {"--doorbell-fd", "9"});
    }
    Program bridge(args, passed);
    ASSERT_GT(bridge.pid, 0);
    // The channel is looked at before the ready line.
    ASSERT_TRUE(bridge.WaitFor(false, "READY port=")) << bridge.errText;
    // A refusal is on stderr before the ready line is on stdout, so the poll that reports the
    // ready line reports stderr too, and errText needs no wait of its own.
    if (c.refused != nullptr) {
      EXPECT_NE(bridge.errText.find(std::string("mtrtcmp: refused the frame channel: ") + c.refused),
                std::string::npos)
          << bridge.errText;
    } else {
      EXPECT_EQ(bridge.errText.find("refused the frame channel"), std::string::npos) << bridge.errText;
    }
    // Asked of the refused cases as well: the bridge must still be running and end in order on
    // SIGTERM.
    EXPECT_EQ(bridge.Stop(), 0) << bridge.errText;
  }
}

TEST(BridgeProgram, WritesItsComponentLogIntoTheLogDirectoryOwnerOnly) {
  if (!ZurIsInitialized()) {
    ASSERT_EQ(ZurInit(0, 0, nullptr, 512, 1024), 1);
  }
  zurtest::TempDir base;
  ASSERT_FALSE(base.path().empty());
  const std::string log_dir = base.path() + "/log";
  ASSERT_EQ(mkdir(log_dir.c_str(), 0700), 0);
  mtrtcmphost::BridgeProcessOptions options;
  options.program = MTRTCMP_BIN;
  options.args = {"--test-audio"};
  options.logDir = log_dir;
  {
    // The bridge is stopped and its object gone before ZurQuit and before the log is read, so the
    // file is no longer being written.
    mtrtcmphost::BridgeProcess bridge(options);
    ASSERT_TRUE(bridge.Start());
    EXPECT_TRUE(bridge.Stop());
  }
  ZurQuit();

  const std::string file = log_dir + "/mtrtcmp.txt";
  struct stat st{};
  ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
  // The mask drops the file type but keeps the setuid, setgid and sticky bits, so none of those
  // may be set either.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[MtRtcMpStart] MtRtcMp started"), std::string::npos) << text.str();
}

}  // namespace
