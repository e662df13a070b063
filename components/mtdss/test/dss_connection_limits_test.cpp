// The data store's server keeps few connections: thousands of idle
// connections from another process leave the owner's client working in a
// process short of descriptors, and idle connections are closed after the
// idle time of the platform clock (moved by hand, never waited out), after
// which the owner's client connects again by itself.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "zur/clock.h"
#include "zurtest/loopback.h"
#include "zurtest/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Opens `count` connections to the port, says "open <n>" and holds them
// until its standard input ends. It raises its own descriptor limit; "limit
// <hard>" when the system does not allow that many. The server's backlog is
// short: when the kernel drops a connection attempt (it would try again only
// a second later), the attempt is made anew at once.
constexpr const char kHostile[] = R"PY(
import errno, resource, select, socket, sys
port, count = int(sys.argv[1]), int(sys.argv[2])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
need = count + 64
if hard != resource.RLIM_INFINITY and hard < need:
    print("limit", hard, flush=True)
    sys.stdin.read()
    sys.exit(0)
resource.setrlimit(resource.RLIMIT_NOFILE, (need, hard))

def connect():
    while True:
        s = socket.socket()
        s.setblocking(False)
        if s.connect_ex(("127.0.0.1", port)) in (0, errno.EINPROGRESS):
            p = select.poll()
            p.register(s, select.POLLOUT)
            if p.poll(5) and s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0:
                return s
        s.close()

held = [connect() for _ in range(count)]
print("open", len(held), flush=True)
sys.stdin.read()
)PY";

// An owner's tool in another process: reads the token file, prints the
// value of the key as hex ("ok <hex>") or what went wrong.
constexpr const char kOwnerTool[] = R"PY(
import sys, xmlrpc.client
port, token_file, key = sys.argv[1:4]
token = open(token_file).read().strip()
try:
    r = xmlrpc.client.ServerProxy("http://127.0.0.1:%s/RPC2/%s" % (port, token)).GetData(key, 16384)
    print("ok", r[1].data.hex() if r[0] == 0 else r[0])
except Exception as e:
    print("error", type(e).__name__)
)PY";

std::string FindPython() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t pos = 0;
  while (pos <= dirs.size()) {
    size_t end = dirs.find(':', pos);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(pos, end - pos) + "/python3";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    pos = end + 1;
  }
  return {};
}

// A python3 process with its standard input and output on pipes. It gets
// none of our other descriptors (the server's connections among them), so
// the connections it sees closed are closed.
class PythonProcess {
 public:
  explicit PythonProcess(const std::vector<std::string>& args) {
    const std::string python = FindPython();
    int in[2];
    int out[2];
    if (python.empty() || pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return;
    }
    std::vector<std::string> all = {python};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      closefrom(3);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
  }
  ~PythonProcess() {
    if (toChild_ >= 0) close(toChild_);  // its standard input ends: it exits
    if (fromChild_ >= 0) close(fromChild_);
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  PythonProcess(const PythonProcess&) = delete;
  PythonProcess& operator=(const PythonProcess&) = delete;

  // The next line of its output (without the line end); "" at its end.
  std::string ReadLine() {
    std::string line;
    char c;
    while (fromChild_ >= 0 && read(fromChild_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
};

// Lowers this process's descriptor limit for the scope.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lower = saved_;
    lower.rlim_cur = soft;
    ok_ = setrlimit(RLIMIT_NOFILE, &lower) == 0;
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

size_t OpenDescriptors() {
  size_t n = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return 0;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(dir);
  return n;
}

// A raw client connection to the store's port.
class RawConnection : public zurtest::LoopbackClient {
 public:
  explicit RawConnection(uint16_t port) : LoopbackClient(port) {}
  // Sends a request with a wrong path and reads the whole 403 answer.
  bool Refused() {
    return Send("POST /RPC2 HTTP/1.1\r\nContent-length: 0\r\n\r\n") && ReadToEnd().rfind("HTTP/1.1 403", 0) == 0;
  }
};

class DssConnectionLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = zurtest::MakeTempDir("mtdss_limits");
    ASSERT_FALSE(dir_.empty());
    std::ofstream(dir_ + "/hostile.py") << kHostile;
    std::ofstream(dir_ + "/tool.py") << kOwnerTool;
  }
  void TearDown() override {
    mtDscQuit();
    QuitDSS();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Start() {
    port_ = 0;
    ASSERT_EQ(InitDSS(&port_, dir_.c_str()), 1);
    InitMtDsc(port_);
  }
  std::string OwnerTool(const std::string& key) {
    std::string out;
    const std::string cmd = "python3 " + dir_ + "/tool.py " + std::to_string(port_) + " " + dir_ + "/" +
                            kMtDssTokenFileName + " " + key + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
  }

  std::string dir_;
  uint16_t port_ = 0;
};

TEST_F(DssConnectionLimitsTest, TheOwnersClientWorksWhileAnotherProcessHoldsThousandsOfConnections) {
  // Few descriptors, as on a small system: a server that kept every
  // connection would leave none for the owner's calls.
  DescriptorLimit limit(256);
  ASSERT_TRUE(limit.ok());
  Start();
  const uint8_t value[] = {0xAB, 0xCD};
  ASSERT_EQ(mtDscSet("emMt_Rt_Owner", value, sizeof value), 0);

  PythonProcess hostile({dir_ + "/hostile.py", std::to_string(port_), "3000"});
  const std::string opened = hostile.ReadLine();
  if (opened.rfind("limit", 0) == 0) GTEST_SKIP() << "the system allows too few descriptors: " << opened;
  ASSERT_EQ(opened, "open 3000");

  // The owner's kept connections (closed by the server meanwhile, so the
  // client connects again) and new ones both work.
  uint8_t buf[8];
  uint32_t size = sizeof buf;
  EXPECT_EQ(mtDscGet("emMt_Rt_Owner", buf, &size), 0u);
  EXPECT_EQ(mtDscSet("emMt_Rt_Owner2", value, sizeof value), 0);
  InitMtDsc(port_);  // drops both connections
  size = sizeof buf;
  EXPECT_EQ(mtDscGet("emMt_Rt_Owner2", buf, &size), 0u);
  EXPECT_EQ(mtDscSet("emMt_Rt_Owner3", value, sizeof value), 0);
  // So does the owner's tool from another process.
  EXPECT_EQ(OwnerTool("emMt_Rt_Owner"), "ok abcd\n");
  // The server holds at most its limit of connections.
  EXPECT_LT(OpenDescriptors(), 64 + kMtDssMaxConnections);
}

TEST_F(DssConnectionLimitsTest, IdleConnectionsAreClosedAndTheOwnersClientConnectsAgain) {
  ZurManualClock clock;
  Start();
  const uint8_t value[] = {1, 2, 3};
  ASSERT_EQ(mtDscSet("emMt_Rt_Idle", value, sizeof value), 0);
  uint8_t buf[8];
  uint32_t size = sizeof buf;
  ASSERT_EQ(mtDscGet("emMt_Rt_Idle", buf, &size), 0u);  // both of the owner's connections are open

  RawConnection silent(port_);
  RawConnection later(port_);
  ASSERT_TRUE(silent.connected());
  ASSERT_TRUE(later.Refused());  // answered: the earlier connection is accepted too

  clock.Advance(kMtDssIdleTimeoutMs - 1);
  RawConnection probe(port_);
  ASSERT_TRUE(probe.Refused());  // the server has looked at its connections since
  EXPECT_TRUE(silent.IsOpen());

  clock.Advance(1);
  EXPECT_TRUE(silent.WaitClosed());
  // The owner's idle connections went with it; its next calls connect anew.
  size = sizeof buf;
  EXPECT_EQ(mtDscGet("emMt_Rt_Idle", buf, &size), 0u);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + size), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(mtDscSet("emMt_Rt_Idle", value, 1), 0);
}

}  // namespace
