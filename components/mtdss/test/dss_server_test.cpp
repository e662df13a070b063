// The data store's server over real loopback sockets: the access token and
// the port with their files, a Python XML-RPC client from another process,
// the refused system.multicall, the listening address, port fallback with its
// warning, restart and stop.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "zurtest/procfs.h"
#include "zur/os.h"
#include "zur/zur.h"
#include "zurtest/loopback.h"
#include "zurtest/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell command, returns its standard output.
std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// A Python 3 XML-RPC client that reads the token from the file itself.
// port: a number, or "file" for the port file beside the token file.
// mode: good (path /RPC2/<token>), none (/RPC2), wrong (another token of the
// same length), bare (/<token>). op: get KEY, set KEY HEX, list, badtype, or
// nested (a system.multicall whose one call is a system.multicall again).
constexpr const char kPyClient[] = R"PY(
import os, sys, xmlrpc.client
port, token_file, mode, op, key = sys.argv[1:6]
token = open(token_file).read().strip()
if port == "file":
    port = open(os.path.join(os.path.dirname(token_file), "mtdss.port")).read().strip()
path = {"good": "/RPC2/" + token, "none": "/RPC2", "wrong": "/RPC2/" + "0" * len(token), "bare": "/" + token}[mode]
proxy = xmlrpc.client.ServerProxy("http://127.0.0.1:%s%s" % (port, path))
try:
    if op == "list":
        print("ok", " ".join(sorted(m for m in proxy.system.listMethods() if not m.startswith("system."))))
    elif op == "badtype":
        proxy.GetData(5, "not a size")
        print("ok")
    elif op == "nested":
        inner = [{"methodName": "DelData", "params": [key]}]
        proxy.system.multicall([{"methodName": "system.multicall", "params": [inner]}])
        print("ok")
    elif op == "get":
        r = proxy.GetData(key, 16384)
        print("ok", r[0], r[1].data.hex() if r[0] == 0 else (r[1] if len(r) > 1 else ""))
    else:
        r = proxy.SetData(key, xmlrpc.client.Binary(bytes.fromhex(sys.argv[6])))
        print("ok", r[0])
except xmlrpc.client.ProtocolError as e:
    print("refused", e.errcode)
except xmlrpc.client.Fault as f:
    print("fault" if op != "nested" else "fault " + f.faultString)
except Exception as e:
    print("error", type(e).__name__)
)PY";

class DssServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = zurtest::MakeTempDir("mtdss_test");
    ASSERT_FALSE(dir_.empty());
    port_ = 0;  // an ephemeral port
    ASSERT_EQ(InitDSS(&port_, dir_.c_str()), 1);
    ASSERT_NE(port_, 0);
    InitMtDsc(port_);
    script_ = dir_ + "/client.py";
    std::ofstream(script_) << kPyClient;
  }
  void TearDown() override {
    mtDscQuit();
    QuitDSS();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string TokenFile() const { return dir_ + "/" + kMtDssTokenFileName; }
  std::string PortFile() const { return dir_ + "/" + kMtDssPortFileName; }
  std::string Python(const std::string& mode, const std::string& op, const std::string& key,
                     const std::string& hex = "", const std::string& port = "") {
    return RunCommand("python3 " + script_ + " " + (port.empty() ? std::to_string(port_) : port) + " " + TokenFile() +
                      " " + mode + " " + op + " " + key + " " + hex + " 2>&1");
  }

  std::string dir_;
  std::string script_;
  uint16_t port_ = 0;
};

TEST_F(DssServerTest, TokenAndPortFilesAreReadableByOwnerOnly) {
  for (const std::string& file : {TokenFile(), PortFile()}) {
    SCOPED_TRACE(file);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, getuid());
  }
  const std::string token = DssAccessToken();
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(ReadFile(TokenFile()), token + "\n");
  EXPECT_EQ(DssPort(), port_);
  EXPECT_EQ(ReadFile(PortFile()), std::to_string(port_) + "\n");
  // A tool that reads both files finds the store.
  const uint8_t value[] = {0x5A};
  ASSERT_EQ(mtDscSet("emMt_Rt_Port", value, sizeof value), 0);
  EXPECT_EQ(Python("good", "get", "emMt_Rt_Port", "", "file"), "ok 0 5a\n");
}

TEST_F(DssServerTest, NestedMulticallFromAnotherProcessIsRefusedAndTheServerGoesOn) {
  const uint8_t value[] = {7};
  ASSERT_EQ(mtDscSet("emMt_Rt_Kept", value, sizeof value), 0);
  // Without the token the request never reaches a method.
  EXPECT_EQ(Python("none", "nested", "emMt_Rt_Kept"), "refused 403\n");
  // With it, the multicall itself is refused and runs nothing.
  EXPECT_EQ(Python("good", "nested", "emMt_Rt_Kept"), "fault system.multicall: not offered\n");
  EXPECT_EQ(Python("good", "get", "emMt_Rt_Kept"), "ok 0 07\n");
  EXPECT_EQ(Python("good", "list", "-"), "ok DelData GetData SetData\n");
  uint8_t buf[4];
  uint32_t size = sizeof buf;
  EXPECT_EQ(mtDscGet("emMt_Rt_Kept", buf, &size), 0u);
}

TEST_F(DssServerTest, PythonClientWithTokenReadsAndWritesKey) {
  const uint8_t value[] = {0x08, 0x2A, 0x00, 0xFF};
  ASSERT_EQ(mtDscSet("emMt_Rt_TerlInfo", value, sizeof value), 0);
  EXPECT_EQ(Python("good", "get", "emMt_Rt_TerlInfo"), "ok 0 082a00ff\n");
  EXPECT_EQ(Python("good", "get", "emMt_Rt_Missing"), "ok 1 \n");

  EXPECT_EQ(Python("good", "set", "emMt_Rt_FromPython", "c0ffee"), "ok 0\n");
  EXPECT_EQ(Python("good", "list", "-"), "ok DelData GetData SetData\n");
  EXPECT_EQ(Python("good", "badtype", "-"), "fault\n");  // the library's type check
  uint8_t buf[16];
  uint32_t size = sizeof buf;
  ASSERT_EQ(mtDscGet("emMt_Rt_FromPython", buf, &size), 0u);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + size), (std::vector<uint8_t>{0xC0, 0xFF, 0xEE}));
}

TEST_F(DssServerTest, PythonClientWithoutTheTokenIsRefused) {
  const uint8_t value[] = {1, 2, 3};
  ASSERT_EQ(mtDscSet("emMt_Cfg_Secret", value, sizeof value), 0);
  struct Case {
    const char* mode;
  } cases[] = {{"none"}, {"wrong"}, {"bare"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(Python(c.mode, "get", "emMt_Cfg_Secret"), "refused 403\n");
    EXPECT_EQ(Python(c.mode, "set", "emMt_Cfg_Secret", "00"), "refused 403\n");
  }
  // Nothing was changed by the refused writes, and the server still serves.
  uint8_t buf[8];
  uint32_t size = sizeof buf;
  ASSERT_EQ(mtDscGet("emMt_Cfg_Secret", buf, &size), 0u);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + size), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(DssServerTest, RawRequestWithBadPathGetsNoMethodRun) {
  // A hand-made request split over two writes, with a wrong path.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port_);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string body =
      "<?xml version=\"1.0\"?><methodCall><methodName>DelData</methodName><params><param><value>"
      "<string>k</string></value></param></params></methodCall>";
  const std::string head = "POST /RPC2 HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\nContent-length: " +
                           std::to_string(body.size()) + "\r\n";
  ASSERT_EQ(send(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string rest = "\r\n" + body;
  ASSERT_EQ(send(fd, rest.data(), rest.size(), 0), static_cast<ssize_t>(rest.size()));
  std::string reply;
  char buf[512];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<size_t>(n));
  close(fd);
  EXPECT_EQ(reply.rfind("HTTP/1.1 403", 0), 0u) << reply;
  EXPECT_EQ(reply.find("methodResponse"), std::string::npos);
}

// Local addresses of the host other than loopback.
std::vector<in_addr> NonLoopbackAddresses() {
  std::vector<in_addr> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    const in_addr addr = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
    if ((ntohl(addr.s_addr) >> 24) != 127) out.push_back(addr);
  }
  freeifaddrs(list);
  return out;
}

TEST_F(DssServerTest, ListensOnLoopbackOnly) {
  // The kernel's socket table: every listening socket on our port is bound
  // to 127.0.0.1 (0100007F), and there is at least one; no IPv6 listener on
  // the port either.
  int listeners = 0;
  for (const zurtest::TcpListener& l : zurtest::TcpListeners()) {
    if (l.port != port_) continue;
    EXPECT_FALSE(l.v6) << l.address;
    if (l.v6) continue;
    ++listeners;
    EXPECT_EQ(l.address, "0100007F");
  }
  EXPECT_EQ(listeners, 1);
  // Connecting through another local address is refused.
  for (const in_addr& addr : NonLoopbackAddresses()) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr = addr;
    EXPECT_NE(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << inet_ntoa(addr);
    close(fd);
  }
}

// The server task is a platform task: in the platform's task registry, with
// its 204800-byte stack, and a new one after a restart.
TEST_F(DssServerTest, ServerTaskIsAPlatformTask) {
  auto task = [] {
    ZurTaskId found = 0;
    for (int i = 0; i < ZurTaskInfoCount(); ++i) {
      ZurTaskInfo info{};
      if (ZurTaskInfoAt(i, &info) && std::string(info.name) == "DSRpcServerTask") found = info.task_handle;
    }
    return found;
  };
  const ZurTaskId first = task();
  ASSERT_NE(first, 0u);
  pthread_attr_t attr;
  ASSERT_EQ(pthread_getattr_np(static_cast<pthread_t>(first), &attr), 0);
  size_t stack = 0;
  pthread_attr_getstacksize(&attr, &stack);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(stack, 204800u);
  uint16_t port = 0;
  ASSERT_EQ(ReInitDSS(&port), 1);
  InitMtDsc(port);
  port_ = port;
  ZurTaskId second = 0;
  // The old task leaves the registry as it ends, after it gave way.
  for (int i = 0; i < 3000; ++i) {
    int count = 0;
    for (int k = 0; k < ZurTaskInfoCount(); ++k) {
      ZurTaskInfo info{};
      if (ZurTaskInfoAt(k, &info) && std::string(info.name) == "DSRpcServerTask") ++count;
    }
    if (count == 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  second = task();
  EXPECT_NE(second, 0u);
  const uint8_t v[1] = {5};
  EXPECT_EQ(mtDscSet("emMt_Rt_Task", v, 1), 0);
}

TEST_F(DssServerTest, ReInitKeepsValuesAndToken) {
  const uint8_t value[] = {9, 8, 7};
  ASSERT_EQ(mtDscSet("emMt_Rt_Keep", value, sizeof value), 0);
  const std::string token = DssAccessToken();
  uint16_t port = 0;
  ASSERT_EQ(ReInitDSS(&port), 1);
  ASSERT_NE(port, 0);
  InitMtDsc(port);
  port_ = port;
  EXPECT_EQ(DssAccessToken(), token);
  EXPECT_EQ(ReadFile(PortFile()), std::to_string(port) + "\n");
  uint8_t buf[8];
  uint32_t size = sizeof buf;
  ASSERT_EQ(mtDscGet("emMt_Rt_Keep", buf, &size), 0u);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + size), (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_EQ(Python("good", "get", "emMt_Rt_Keep"), "ok 0 090807\n");
}

TEST_F(DssServerTest, QuitWaitsForTheServerTaskWhileClientsAreBusy) {
  // An idle connection with half a request, and clients calling in a loop:
  // the stop must end the task before the store goes, and calls then fail.
  const int idle = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port_);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(idle, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const char partial[] = "POST /RPC2/";
  ASSERT_GT(send(idle, partial, sizeof partial - 1, 0), 0);

  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::thread writer([&] {
    const uint8_t v[64] = {1};
    while (!stop) {
      (void)mtDscSet("emMt_Rt_Busy", v, sizeof v);
      ++calls;
    }
  });
  std::thread reader([&] {
    uint8_t buf[128];
    while (!stop) {
      uint32_t size = sizeof buf;
      (void)mtDscGet("emMt_Rt_Busy", buf, &size);
      ++calls;
    }
  });
  while (calls < 50) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  QuitDSS();
  EXPECT_EQ(DssPort(), 0);
  EXPECT_TRUE(DssAccessToken().empty());
  EXPECT_FALSE(fs::exists(TokenFile()));
  EXPECT_FALSE(fs::exists(PortFile()));
  // The server's sockets are closed: the idle connection sees the end.
  char c;
  EXPECT_EQ(recv(idle, &c, 1, 0), 0);
  close(idle);
  uint8_t buf[8];
  uint32_t size = sizeof buf;
  EXPECT_EQ(mtDscGet("emMt_Rt_Busy", buf, &size), 1u);
  stop = true;
  writer.join();
  reader.join();

  // A new start works after the stop.
  port_ = 0;
  ASSERT_EQ(InitDSS(&port_, dir_.c_str()), 1);
  InitMtDsc(port_);
  size = sizeof buf;
  EXPECT_EQ(mtDscGet("emMt_Rt_Busy", buf, &size), 1u);  // a fresh store
  const uint8_t v[1] = {5};
  EXPECT_EQ(mtDscSet("emMt_Rt_Busy", v, 1), 0);
}

// The platform, for the log started before the store (telnet on an
// ephemeral loopback port).
bool PlatformUp() {
  if (ZurIsInitialized()) return true;
  TZurInitParam param;
  ZurInitParamDefault(&param);
  return ZurInitEx(&param) == 0;
}

TEST(DssServerStart, TakenPortMovesToARandomPortLogsItAndWritesItBesideTheToken) {
  const std::string dir = zurtest::MakeTempDir("mtdss_test");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(PlatformUp());
  ASSERT_EQ(mtLogInit((dir + "/mtlog.txt").c_str(), 0, ""), 0);
  auto* capture = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
  const log4cplus::SharedAppenderPtr captureRef(capture);  // keeps it alive until removed
  log4cplus::Logger::getRoot().addAppender(captureRef);

  // Hold a port on 127.0.0.1 (the first port, a parameter here) and ask the
  // server to start there.
  zurtest::HeldPort holder;
  const uint16_t taken = holder.port();
  ASSERT_NE(taken, 0);

  uint16_t port = taken;
  ASSERT_EQ(InitDSS(&port, dir.c_str()), 1);
  EXPECT_NE(port, taken);
  EXPECT_GE(port, 10000);
  EXPECT_LE(port, 59999);
  EXPECT_EQ(DssPort(), port);
  InitMtDsc(port);
  const uint8_t v[2] = {1, 2};
  EXPECT_EQ(mtDscSet("emMt_Rt_X", v, 2), 0);

  // Not silently: a warning names both ports, and the port file, readable
  // by the owner only, names the one in use.
  EXPECT_NE(capture->Text().find("MDL_DSSERVER [InitDSS] port " + std::to_string(taken) +
                                 " is taken: the data store listens on port " + std::to_string(port)),
            std::string::npos)
      << capture->Text();
  const std::string portFile = dir + "/" + kMtDssPortFileName;
  EXPECT_EQ(ReadFile(portFile), std::to_string(port) + "\n");
  struct stat st {};
  ASSERT_EQ(stat(portFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  mtDscQuit();
  QuitDSS();
  EXPECT_FALSE(fs::exists(portFile));
  holder.Release();
  log4cplus::Logger::getRoot().removeAppender(captureRef);
  mtLogStop();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(DssServerStart, AStartWithAFreeFirstPortWarnsOfNothing) {
  const std::string dir = zurtest::MakeTempDir("mtdss_test");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(PlatformUp());
  ASSERT_EQ(mtLogInit((dir + "/mtlog.txt").c_str(), 0, ""), 0);
  auto* capture = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
  const log4cplus::SharedAppenderPtr captureRef(capture);
  log4cplus::Logger::getRoot().addAppender(captureRef);

  uint16_t port = 0;  // any free port
  ASSERT_EQ(InitDSS(&port, dir.c_str()), 1);
  uint16_t again = 0;
  ASSERT_EQ(ReInitDSS(&again), 1);
  EXPECT_EQ(ReadFile(dir + "/" + kMtDssPortFileName), std::to_string(again) + "\n");
  EXPECT_EQ(capture->Text().find("is taken"), std::string::npos) << capture->Text();
  QuitDSS();

  log4cplus::Logger::getRoot().removeAppender(captureRef);
  mtLogStop();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// A connection left in TIME_WAIT on the asked port (a quick restart after a
// stop) is in the system's TCP table: the port reads taken and the store
// moves to a random port, with the warning.
TEST(DssServerStart, AClosedConnectionOnTheFirstPortMovesTheStore) {
  const std::string dir = zurtest::MakeTempDir("mtdss_test");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(PlatformUp());
  ASSERT_EQ(mtLogInit((dir + "/mtlog.txt").c_str(), 0, ""), 0);
  auto* capture = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
  const log4cplus::SharedAppenderPtr captureRef(capture);
  log4cplus::Logger::getRoot().addAppender(captureRef);

  const uint16_t first = zurtest::PortLeftInTimeWait();
  ASSERT_NE(first, 0);
  uint16_t port = first;
  ASSERT_EQ(InitDSS(&port, dir.c_str()), 1);
  EXPECT_NE(port, first);
  EXPECT_GE(port, 10000);
  EXPECT_LE(port, 59999);
  EXPECT_EQ(ReadFile(dir + "/" + kMtDssPortFileName), std::to_string(port) + "\n");
  EXPECT_NE(capture->Text().find("MDL_DSSERVER [InitDSS] port " + std::to_string(first) + " is taken"),
            std::string::npos)
      << capture->Text();
  QuitDSS();

  log4cplus::Logger::getRoot().removeAppender(captureRef);
  mtLogStop();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(DssServerStart, QuitWithoutStartAndDoubleStart) {
  QuitDSS();  // nothing to stop
  uint16_t port = 0;
  ASSERT_EQ(InitDSS(&port, nullptr), 1);
  uint16_t again = 0;
  EXPECT_EQ(InitDSS(&again, nullptr), 0);  // already running
  EXPECT_EQ(DssPort(), port);
  QuitDSS();
  uint16_t p = 0;
  EXPECT_EQ(ReInitDSS(&p), 0);  // not started
}

TEST_F(DssServerTest, ValuesOfEveryLengthRoundTrip) {
  // Lengths around the base64 line break (every 54 bytes) and the read
  // size of the library, and the largest value.
  for (uint32_t n : {1u, 53u, 54u, 55u, 108u, 2916u, 2917u, 2970u, 4096u, 16383u, 16384u}) {
    std::vector<uint8_t> value(n);
    for (uint32_t i = 0; i < n; ++i) value[i] = static_cast<uint8_t>(i * 7 + n);
    ASSERT_EQ(mtDscSet("emMt_Rt_Len", value.data(), static_cast<int>(n)), 0) << n;
    std::vector<uint8_t> back(kMtDscMaxValueLen);
    uint32_t size = static_cast<uint32_t>(back.size());
    ASSERT_EQ(mtDscGet("emMt_Rt_Len", back.data(), &size), 0u) << n;
    back.resize(size);
    EXPECT_EQ(back, value) << n;
  }
}

}  // namespace
