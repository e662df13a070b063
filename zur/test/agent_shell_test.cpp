// The test agent and the status dumps across two processes over loopback.
// This test program runs its own platform; a second process, the helper
// program zur_agent_child (peer/agent_child.cpp) started by the suite, brings
// up another platform with the telnet shell and the agent. This process acts
// as the agent's controller over a node, runs the communication and timer
// tests between the two processes, and reads the status dumps through the
// shell of both.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../src/log_internal.h"
#include "agent_child.h"
#include "zur/agent.h"
#include "zur/app.h"
#include "zur/dump.h"
#include "zur/log.h"
#include "zur/node.h"
#include "zur/post.h"
#include "zur/shell.h"
#include "zur/sysinfo.h"
#include "zur/zur.h"
#include "zurtest/file_environment.h"

namespace {

using namespace std::chrono_literals;

using agent_child::kUser;
using agent_child::StartAgentThroughShell;

// ---------------------------------------------------------------- output capture

std::mutex g_outMu;
std::string g_out;

int Capture(const char* text) {
  std::lock_guard<std::mutex> lock(g_outMu);
  g_out += text;
  return 1;
}

std::string TakeOutput() {
  ZurLogFlush(2000);
  std::lock_guard<std::mutex> lock(g_outMu);
  std::string out;
  out.swap(g_out);
  return out;
}

int RunLine(const char* line) {
  int rc = -999;
  EXPECT_EQ(ZurShellRunLine(line, &rc), 0) << line;
  return rc;
}

class PlatformEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    TZurInitParam p;
    ZurInitParamDefault(&p);
    ASSERT_EQ(ZurInitEx(&p), 0u);
    zurlog::SetTelnetSink(&Capture);
    agent_child::EnsureCommands();
  }
  void TearDown() override {
    ZurDisconnectAllTcpNode();
    zurlog::SetTelnetSink(nullptr);
    ZurQuit();
  }
};
const auto* g_env = zurtest::AddFileEnvironment(__FILE__, new PlatformEnv);

// ---------------------------------------------------------------- the second process

// Reads len bytes from fd, waiting at most timeoutMs for each part.
bool ReadAll(int fd, void* buf, size_t len, int timeoutMs) {
  auto* p = static_cast<uint8_t*>(buf);
  while (len > 0) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) return false;
    ssize_t n = read(fd, p, len);
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

// A telnet client of the second process's shell.
class TelnetClient {
 public:
  explicit TelnetClient(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
  }
  ~TelnetClient() { close(fd_); }
  bool connected() const { return connected_; }
  void Send(const std::string& text) { send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
  // Reads until text arrived after the mark; returns what came up to it.
  bool WaitFor(const std::string& text, std::string* upTo = nullptr,
               std::chrono::milliseconds limit = 5000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      size_t at = received_.find(text, mark_);
      if (at != std::string::npos) {
        if (upTo != nullptr) *upTo = received_.substr(mark_, at + text.size() - mark_);
        mark_ = at + text.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[8192];
      ssize_t n = recv(fd_, buf, sizeof(buf), 0);
      if (n <= 0) return false;
      received_.append(buf, static_cast<size_t>(n));
    }
  }
  const std::string& received() const { return received_; }
  bool Login(const std::string& pwd) {
    if (!WaitFor("Username:")) return false;
    Send(std::string(kUser) + "\r\n");
    if (!WaitFor("Password:")) return false;
    Send(pwd + "\r\n");
    return WaitFor("->");
  }
  // Runs a command and returns its output up to the return value line.
  std::string Run(const std::string& line) {
    Send(line + "\r\n");
    std::string out;
    WaitFor("Return value:", &out);
    std::string tail;
    WaitFor("\n", &tail);
    return out + tail;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string received_;
  size_t mark_ = 0;
};

// ---------------------------------------------------------------- controller helpers

std::vector<uint8_t> BE32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}
uint32_t GetBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
void PutBE32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  auto x = BE32(v);
  std::copy(x.begin(), x.end(), b.begin() + static_cast<long>(at));
}
void PutBE16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

// A synchronous control message; the reply bytes (empty on failure).
std::vector<uint8_t> Control(uint32_t iid, uint16_t event, const std::vector<uint8_t>& content,
                             uint32_t node) {
  uint8_t buf[256] = {};
  uint16_t len = 0;
  int rc = ZurSend(iid, event, content.data(), static_cast<uint16_t>(content.size()), node,
                   ZurMakeIID(0, CINSTANCE_ALIAS), 0, buf, sizeof(buf), &len, 3000);
  EXPECT_EQ(rc, 0) << "event " << event << " to " << std::hex << iid;
  // The reply length is reported as the whole content received; the bytes count.
  return std::vector<uint8_t>(buf, buf + sizeof(buf));
}

void Post(uint32_t iid, uint16_t event, const std::vector<uint8_t>& content, uint32_t node) {
  ASSERT_EQ(ZurPost(iid, event, content.data(), static_cast<uint16_t>(content.size()), node,
                    ZurMakeIID(0, CINSTANCE_ALIAS), 0, 2000),
            0);
}

struct CommParams {
  uint32_t peer;
  std::string peerAlias;  // with its terminating zero
  uint32_t sender;
  uint32_t serverIp;      // host order
  uint16_t serverPort;
  uint8_t mode;
  uint32_t bursts;
  uint16_t interval, perBurst, minLen, maxLen;
  uint32_t checkLen, checkContent;
  uint16_t dataLen;
};

std::vector<uint8_t> CommRecord(const CommParams& p) {
  std::vector<uint8_t> b(68, 0);
  PutBE32(b, 0, ZUR_AGT_KIND_COMM);
  PutBE32(b, 4, p.peer);
  b[8] = static_cast<uint8_t>(p.peerAlias.size());
  memcpy(b.data() + 9, p.peerAlias.data(), p.peerAlias.size());
  PutBE32(b, 32, p.sender);
  PutBE32(b, 36, p.serverIp);
  PutBE16(b, 40, p.serverPort);
  b[42] = p.mode;
  PutBE32(b, 44, p.bursts);
  PutBE16(b, 48, p.interval);
  PutBE16(b, 50, p.perBurst);
  PutBE16(b, 52, p.minLen);
  PutBE16(b, 54, p.maxLen);
  PutBE32(b, 56, p.checkLen);
  PutBE32(b, 60, p.checkContent);
  PutBE16(b, 64, p.dataLen);
  return b;
}

uint32_t InstanceState(uint16_t app, uint16_t ins) {
  CAppRef a(app);
  if (!a) return 0xFFFFFFFF;
  CInstance* i = a->GetInstance(ins);
  return i != nullptr ? i->CurState() : 0xFFFFFFFF;
}

bool Eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// ---------------------------------------------------------------- the suite

class AgentTwoProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::random_device rd;
    char pwd[16];
    snprintf(pwd, sizeof(pwd), "pw%08x", rd());  // the shell keeps at most 19 characters
    password_ = pwd;
    parentPort_ = StartAgentThroughShell();
    int toParent[2], toChild[2];
    if (pipe(toParent) != 0 || pipe(toChild) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(toParent[0]);
      close(toChild[1]);
      setenv(agent_child::kOutEnv, std::to_string(toParent[1]).c_str(), 1);
      setenv(agent_child::kInEnv, std::to_string(toChild[0]).c_str(), 1);
      setenv(agent_child::kPwdEnv, password_.c_str(), 1);
      execl(ZUR_AGENT_CHILD_BIN, "agent_child", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toParent[1]);
    close(toChild[0]);
    toChildFd_ = toChild[1];
    uint16_t ports[2] = {};
    if (ReadAll(toParent[0], ports, sizeof(ports), 10000)) {
      childAgentPort_ = ports[0];
      childTelnetPort_ = ports[1];
    }
    close(toParent[0]);
    if (childAgentPort_ != 0) {
      ctrlNode_ = ZurConnectTcpNode(htonl(INADDR_LOOPBACK), childAgentPort_, 10, 3, 2000, nullptr, 0);
    }
  }
  static void TearDownTestSuite() {
    if (ctrlNode_ != 0) ZurDisconnectTcpNode(ctrlNode_);
    if (toChildFd_ >= 0) close(toChildFd_);
    if (child_ > 0) {
      int status = 0;
      for (int i = 0; i < 500 && waitpid(child_, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(10ms);
      }
      if (waitpid(child_, &status, WNOHANG) == 0) {
        kill(child_, SIGKILL);
        waitpid(child_, &status, 0);
      }
    }
  }
  void SetUp() override {
    ASSERT_NE(parentPort_, 0) << "agent of this process";
    ASSERT_GT(child_, 0);
    ASSERT_NE(childAgentPort_, 0) << "agent of the second process";
    ASSERT_NE(ctrlNode_, 0u) << "controller node";
    TakeOutput();
  }

  static std::string password_;
  static pid_t child_;
  static int toChildFd_;
  static uint16_t parentPort_, childAgentPort_, childTelnetPort_;
  static uint32_t ctrlNode_;
};
std::string AgentTwoProcess::password_;
pid_t AgentTwoProcess::child_ = -1;
int AgentTwoProcess::toChildFd_ = -1;
uint16_t AgentTwoProcess::parentPort_ = 0;
uint16_t AgentTwoProcess::childAgentPort_ = 0;
uint16_t AgentTwoProcess::childTelnetPort_ = 0;
uint32_t AgentTwoProcess::ctrlNode_ = 0;

struct CommCase {
  const char* name;
  uint8_t mode;
  uint16_t ins;      // sender in the second process and receiver here
  uint32_t bursts;
  uint16_t perBurst;
  uint32_t bytes;    // expected bytes: lengths cycle 10, 11, 12
};

TEST_F(AgentTwoProcess, CommunicationTestBetweenTheProcesses) {
  const CommCase cases[] = {
      {"ZurPost, one burst of 10 11 12 10 11", 0, 1, 1, 5, 54},
      {"ZurPost, three bursts", 0, 2, 3, 5, 165},
      {"ZurPostByAlias", 1, 3, 2, 3, 66},
      {"ZurSend", 2, 4, 2, 3, 66},
      {"ZurSendByAlias", 3, 5, 2, 3, 66},
      {"CInstance::post", 4, 6, 2, 3, 66},
      {"CInstance::post by alias", 5, 7, 2, 3, 66},
      {"CInstance::send", 6, 8, 2, 3, 66},
      {"CInstance::send by alias", 7, 9, 2, 3, 66},
  };
  for (const CommCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t receiver = ZurMakeIID(ZUR_AGENT_SERVER_APP, c.ins);
    uint32_t sender = ZurMakeIID(ZUR_AGENT_CLIENT_APP, c.ins);
    std::string alias = "svrInst" + std::to_string(c.ins);
    alias.push_back('\0');

    // Receiver here (node 0), sender in the second process (controller node).
    std::vector<uint8_t> id = Control(receiver, ZUR_AGT_EV_START, BE32(ZUR_AGT_KIND_COMM), 0);
    EXPECT_EQ(GetBE32(id.data()), receiver);
    EXPECT_EQ(id[4], alias.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(id.data() + 5), alias.size()), alias);
    id = Control(sender, ZUR_AGT_EV_START, BE32(ZUR_AGT_KIND_COMM), ctrlNode_);
    EXPECT_EQ(GetBE32(id.data()), sender);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(id.data() + 5)), "cltInst" + std::to_string(c.ins));

    CommParams p{receiver, alias, 0, INADDR_LOOPBACK, 0, c.mode, c.bursts, 30, c.perBurst, 10, 12,
                 1, 1, 64};
    Post(receiver, ZUR_AGT_EV_PARAM, CommRecord(p), 0);
    p.sender = 1;
    p.serverPort = parentPort_;
    Post(sender, ZUR_AGT_EV_PARAM, CommRecord(p), ctrlNode_);

    // The end of the test (event 22) returns the receiver to state 0.
    ASSERT_TRUE(Eventually([&] { return InstanceState(ZUR_AGENT_SERVER_APP, c.ins) == 0; }, 5000ms))
        << TakeOutput();
    uint32_t n = c.bursts * c.perBurst;
    std::vector<uint8_t> s = Control(sender, ZUR_AGT_EV_QUERY, BE32(ZUR_AGT_KIND_COMM), ctrlNode_);
    EXPECT_EQ(GetBE32(&s[0]), c.bursts) << "bursts done";
    EXPECT_EQ(GetBE32(&s[4]), n) << "tried";
    EXPECT_EQ(GetBE32(&s[8]), n) << "accepted";
    EXPECT_EQ(GetBE32(&s[12]), 0u) << "time-outs";
    EXPECT_EQ(GetBE32(&s[16]), c.bytes) << "bytes accepted";
    std::vector<uint8_t> r = Control(receiver, ZUR_AGT_EV_QUERY, BE32(ZUR_AGT_KIND_COMM), 0);
    EXPECT_EQ(GetBE32(&r[24]), n) << "received";
    EXPECT_EQ(GetBE32(&r[28]), 0u) << "length errors";
    EXPECT_EQ(GetBE32(&r[32]), 0u) << "content errors";
    EXPECT_EQ(GetBE32(&r[36]), c.bytes) << "bytes received";
    EXPECT_EQ(InstanceState(ZUR_AGENT_SERVER_APP, c.ins), 0u);
  }
}

TEST_F(AgentTwoProcess, LengthAndContentErrorsAreCounted) {
  // A receiver expecting 20..22 bytes counts the first message of 10 as a
  // length error; after it, the expected length follows what arrived.
  uint16_t ins = 10;
  uint32_t receiver = ZurMakeIID(ZUR_AGENT_SERVER_APP, ins);
  uint32_t sender = ZurMakeIID(ZUR_AGENT_CLIENT_APP, ins);
  Control(receiver, ZUR_AGT_EV_START, BE32(ZUR_AGT_KIND_COMM), 0);
  Control(sender, ZUR_AGT_EV_START, BE32(ZUR_AGT_KIND_COMM), ctrlNode_);
  CommParams p{receiver, "", 0, INADDR_LOOPBACK, 0, 0, 1, 30, 3, 20, 22, 1, 1, 64};
  Post(receiver, ZUR_AGT_EV_PARAM, CommRecord(p), 0);
  p.minLen = 10;
  p.maxLen = 12;
  p.sender = 1;
  p.serverPort = parentPort_;
  Post(sender, ZUR_AGT_EV_PARAM, CommRecord(p), ctrlNode_);
  ASSERT_TRUE(Eventually([&] { return InstanceState(ZUR_AGENT_SERVER_APP, ins) == 0; }, 5000ms));
  std::vector<uint8_t> r = Control(receiver, ZUR_AGT_EV_QUERY, BE32(ZUR_AGT_KIND_COMM), 0);
  EXPECT_EQ(GetBE32(&r[24]), 3u);
  EXPECT_EQ(GetBE32(&r[28]), 1u) << "length errors";
  EXPECT_EQ(GetBE32(&r[32]), 0u) << "the sender's buffer (event 23) is compared";
  EXPECT_NE(TakeOutput().find("Length error in ZurRxTest(), exptLen=20, actLen=10"),
            std::string::npos);
}

TEST_F(AgentTwoProcess, TimerTestsInTheSecondProcess) {
  struct TimerCase {
    uint16_t ins;
    uint8_t type;
    uint32_t reps, interval, expiries;
  };
  const TimerCase cases[] = {
      {1, 1, 3, 50, 3},   // one timer restarted until 3 expiries
      {2, 3, 5, 100, 5},  // timers 1005..1001 of 150..110 ms, due together
      {3, 2, 2, 200, 0},  // set and killed before they fire
  };
  for (const TimerCase& c : cases) {
    uint32_t iid = ZurMakeIID(ZUR_AGENT_CLIENT_APP, c.ins);
    Control(iid, ZUR_AGT_EV_START, BE32(ZUR_AGT_KIND_TIMER), ctrlNode_);
    std::vector<uint8_t> rec(28, 0);
    PutBE32(rec, 0, ZUR_AGT_KIND_TIMER);
    PutBE32(rec, 4, c.reps);
    rec[8] = c.type;
    PutBE32(rec, 12, c.interval);
    Post(iid, ZUR_AGT_EV_PARAM, rec, ctrlNode_);
  }
  std::this_thread::sleep_for(1200ms);
  for (const TimerCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    std::vector<uint8_t> r = Control(ZurMakeIID(ZUR_AGENT_CLIENT_APP, c.ins), ZUR_AGT_EV_QUERY,
                                     BE32(ZUR_AGT_KIND_TIMER), ctrlNode_);
    EXPECT_EQ(GetBE32(&r[0]), c.expiries);
    if (c.expiries > 0) {
      EXPECT_GE(GetBE32(&r[4]), 100u) << "elapsed ms";
    }
  }
}

TEST_F(AgentTwoProcess, LogTestCountsScreenLines) {
  uint32_t iid = ZurMakeIID(ZUR_AGENT_CLIENT_APP, 4);
  Control(iid, ZUR_AGT_EV_START, BE32(ZUR_AGT_KIND_LOG), ctrlNode_);
  std::vector<uint8_t> rec(28, 0);
  PutBE32(rec, 0, ZUR_AGT_KIND_LOG);
  rec[4] = 1;            // screen
  PutBE32(rec, 16, 3);   // repetitions
  rec[20] = 2;           // level to set
  rec[21] = 1;           // level of the lines
  Post(iid, ZUR_AGT_EV_PARAM, rec, ctrlNode_);
  std::vector<uint8_t> r;
  ASSERT_TRUE(Eventually(
      [&] {
        // Until the lines are counted; a query ends the test, so start again when not yet.
        r = Control(iid, ZUR_AGT_EV_QUERY, BE32(ZUR_AGT_KIND_LOG), ctrlNode_);
        return GetBE32(&r[0]) == 1;
      },
      3000ms));
  EXPECT_EQ(GetBE32(&r[4]), 1u);
}

TEST_F(AgentTwoProcess, StatusDumpsThroughTheShellOfBothProcesses) {
  // Put one instance on each side into a test state.
  Control(ZurMakeIID(ZUR_AGENT_SERVER_APP, 9), ZUR_AGT_EV_START, BE32(ZUR_AGT_KIND_COMM), 0);
  Control(ZurMakeIID(ZUR_AGENT_CLIENT_APP, 9), ZUR_AGT_EV_START, BE32(ZUR_AGT_KIND_TIMER), ctrlNode_);

  // This process, through the shell's command path.
  TakeOutput();
  EXPECT_EQ(RunLine("ZurNodeShow"), 0);
  std::string out = TakeOutput();
  EXPECT_NE(out.find("current max node num = 512\n"), std::string::npos) << out;
  EXPECT_NE(out.find("current max fdset size = 1024\n"), std::string::npos);
  EXPECT_NE(out.find("Total listen socket count = "), std::string::npos) << out;
  EXPECT_NE(out.find("\t listen address: "), std::string::npos) << out;
  EXPECT_NE(out.find("node=" + std::to_string(ctrlNode_) + ",sock="), std::string::npos) << out;
  EXPECT_NE(out.find("peerAddr(127.0.0.1@" + std::to_string(childAgentPort_) + ")"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("internal ipc : SOCKET\n"), std::string::npos);
  EXPECT_NE(out.find("Scan info:\n\tcheck status(max:"), std::string::npos);

  EXPECT_EQ(RunLine("ZurAppShow"), 0);
  out = TakeOutput();
  EXPECT_NE(out.find("app 120 : \"ZurTestServer\"\n\tmaxWaiting = 100("), std::string::npos) << out;
  EXPECT_NE(out.find("\twhole msgQueneCount = "), std::string::npos);

  EXPECT_EQ(RunLine("ZurInstShow 120"), 0);
  out = TakeOutput();
  EXPECT_NE(out.find("application: ZurTestServer\nInstance num in this application is : 10\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("App is: 120, instance: 9, alias: svrInst9, instance state: 1\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Now print the latest history of this app"), std::string::npos);

  EXPECT_EQ(RunLine("ZurInstShow 0"), 0);
  EXPECT_EQ(RunLine("ZurInstShow 4097"), 0);
  EXPECT_EQ(TakeOutput(), "");

  EXPECT_EQ(RunLine("ZurDispatchShow"), 0);
  out = TakeOutput();
  EXPECT_NE(out.find("current dipatchtask id 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("msgIncome "), std::string::npos);
  EXPECT_NE(out.find("status(r:"), std::string::npos);

  // The second process, through its telnet shell.
  ASSERT_NE(childTelnetPort_, 0) << "the second process's shell did not start";
  TelnetClient tel(childTelnetPort_);
  ASSERT_TRUE(tel.connected());
  ASSERT_TRUE(tel.Login(password_)) << tel.received();
  out = tel.Run("ZurNodeShow");
  EXPECT_NE(out.find("Total listen socket count = 1 "), std::string::npos) << out;
  EXPECT_NE(out.find("telnetserver Port = " + std::to_string(childTelnetPort_)), std::string::npos)
      << out;
  EXPECT_NE(out.find("Return value: 0"), std::string::npos) << out;
  out = tel.Run("ZurAppShow");
  EXPECT_NE(out.find("app 121 : \"ZurTestClient\""), std::string::npos) << out;
  out = tel.Run("ZurInstShow 121");
  EXPECT_NE(out.find("App is: 121, instance: 9, alias: cltInst9, instance state: 3"),
            std::string::npos)
      << out;
  out = tel.Run("ZurDispatchShow");
  EXPECT_NE(out.find("msgProcessed "), std::string::npos) << out;
  // The password never shows up in what the shell sent.
  EXPECT_EQ(out.find(password_), std::string::npos);

  // Back to idle for the other tests: a query of an unknown kind has no
  // reply but still ends the test state.
  Post(ZurMakeIID(ZUR_AGENT_SERVER_APP, 9), ZUR_AGT_EV_QUERY, BE32(0), 0);
  EXPECT_TRUE(Eventually([] { return InstanceState(ZUR_AGENT_SERVER_APP, 9) == 0; }, 2000ms));
}

TEST_F(AgentTwoProcess, SecondStartStillGivesThePort) {
  uint16_t port = StartAgentThroughShell();
  EXPECT_NE(port, 0);
  EXPECT_NE(port, parentPort_);
  std::string out = TakeOutput();
  EXPECT_NE(out.find("zuragentstart port:0"), std::string::npos) << out;
}

}  // namespace
