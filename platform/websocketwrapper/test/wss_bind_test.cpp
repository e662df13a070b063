// The local bind option of client connections (preferred port, then the
// range ascending, "bind client err" when none binds, abortive close) and
// servers that listen on a given address only. The wrapper's own server and
// client on loopback; ports come from the system and are held by sockets of
// the test while they must stay taken.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libwebsockets.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "wss_core.h"
#include "wss_fixture.h"
#include "zurtest/loopback.h"
#include "zurtest/procfs.h"

namespace wss_bind_test {

// A host name with two addresses, 127.0.0.1 and then ::1, as a resolver
// answers for a dual-stack host. This machine has no such name (its hosts
// file gives localhost only 127.0.0.1), so the test program answers for
// this one name itself; every other look-up goes to the C library.
constexpr const char* kDualStackHost = "dual-stack.wss.test";

}  // namespace wss_bind_test

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  using Next = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const Next next = reinterpret_cast<Next>(::dlsym(RTLD_NEXT, "getaddrinfo"));
  if (node == nullptr || std::strcmp(node, wss_bind_test::kDualStackHost) != 0) {
    return next(node, service, hints, res);
  }
  addrinfo numeric{};
  if (hints != nullptr) numeric = *hints;
  numeric.ai_flags = AI_NUMERICHOST;
  numeric.ai_family = AF_INET;
  addrinfo* v4 = nullptr;
  int rc = next("127.0.0.1", service, &numeric, &v4);
  if (rc != 0) return rc;
  numeric.ai_family = AF_INET6;
  addrinfo* v6 = nullptr;
  rc = next("::1", service, &numeric, &v6);
  if (rc != 0) {
    ::freeaddrinfo(v4);
    return rc;
  }
  addrinfo* last = v4;
  while (last->ai_next != nullptr) last = last->ai_next;
  last->ai_next = v6;  // one list: freeaddrinfo frees node by node
  *res = v4;
  return 0;
}

namespace wss_bind_test {

using wsstest::EventLog;
using wsstest::RecordingClient;

// The server side: records "srv-up <peer address>:<peer port>".
EventLog& PeerEvents() {
  static EventLog log;
  return log;
}

class PortConn : public CWSSConn {
 public:
  void onEstablished() override { PeerEvents().Add("srv-up " + getPeerAddr() + ":" + std::to_string(getPeerPort())); }
};
using PortServer = CWSSServer<PortConn, 4096, 4096>;

// A socket address of a numeric text and port.
bool MakeAddress(const std::string& text, uint16_t port, sockaddr_storage* sa, socklen_t* len) {
  *sa = sockaddr_storage{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(sa);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(sa);
  if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    *len = sizeof *v4;
    return true;
  }
  if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    *len = sizeof *v6;
    return true;
  }
  return false;
}

// A socket bound to address:port (0: the system picks); -1 when it cannot.
int BindTcp(const std::string& address, uint16_t port) {
  sockaddr_storage sa{};
  socklen_t len = 0;
  if (!MakeAddress(address, port, &sa, &len)) return -1;
  const int fd = ::socket(sa.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), len) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

uint16_t LocalPort(int fd) {
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&sa)->sin_port
                                       : reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port);
}

// Consecutive ports on an address, the first picked by the system, each
// held by a bound socket of the test until Free().
class PortBlock {
 public:
  PortBlock(const std::string& address, int count) {
    for (int attempt = 0; attempt < 200 && fds_.empty(); ++attempt) {
      std::vector<int> fds{BindTcp(address, 0)};
      const uint16_t first = fds[0] >= 0 ? LocalPort(fds[0]) : 0;
      bool ok = first != 0 && first + count - 1 <= 65535;
      for (int i = 1; ok && i < count; ++i) {
        fds.push_back(BindTcp(address, static_cast<uint16_t>(first + i)));
        ok = fds.back() >= 0;
      }
      if (ok) {
        fds_ = fds;
        first_ = first;
      } else {
        for (int fd : fds) {
          if (fd >= 0) ::close(fd);
        }
      }
    }
  }
  ~PortBlock() {
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  PortBlock(const PortBlock&) = delete;
  PortBlock& operator=(const PortBlock&) = delete;

  bool ok() const { return !fds_.empty(); }
  uint16_t port(int i) const { return static_cast<uint16_t>(first_ + i); }
  void Free(int i) {
    if (fds_[i] >= 0) ::close(fds_[i]);
    fds_[i] = -1;
  }

 private:
  std::vector<int> fds_;
  uint16_t first_ = 0;
};

// The states of the IPv4 TCP sockets from 127.0.0.1:localPort to
// 127.0.0.1:remotePort (hex as the kernel writes them: "01" established,
// "06" TIME_WAIT).
std::vector<std::string> LoopbackTcpStates(uint16_t localPort, uint16_t remotePort) {
  char local[32];
  char remote[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(localPort));
  std::snprintf(remote, sizeof remote, "0100007F:%04X", static_cast<unsigned>(remotePort));
  std::vector<std::string> out;
  for (const zurtest::TcpSocket& s : zurtest::TcpSockets()) {
    if (!s.v6 && s.local == local && s.remote == remote) out.push_back(s.state);
  }
  return out;
}

TWSSContextInfo ContextInfo(uint32_t options, const char* iface = "") {
  TWSSContextInfo info;
  info.dwOptions = options;
  std::snprintf(info.achInterface, sizeof info.achInterface, "%s", iface);
  return info;
}

TWSSLocalBindOption BindOption(const std::string& address, uint16_t prefer, uint16_t first, uint16_t last) {
  TWSSLocalBindOption option;
  std::snprintf(option.achLocalAddr, sizeof option.achLocalAddr, "%s", address.c_str());
  option.wPreferPort = prefer;
  option.wPortStart = first;
  option.wPortEnd = last;
  return option;
}

// A server of one family on its loopback address and a client context of
// the same family.
struct Endpoints {
  explicit Endpoints(bool v6) : loopback(v6 ? "::1" : "127.0.0.1") {
    PeerEvents().Clear();
    const uint32_t options = v6 ? WSS_OPTS_IPV6_ONLY : WSS_OPTS_IPV4_ONLY;
    const TWSSContextInfo serverInfo = ContextInfo(options, loopback.c_str());
    const TWSSContextInfo clientInfo = ContextInfo(options);
    ok = server.InitServer(&serverInfo) == 0 && server.getListenPort() > 0 &&
         (context = holder.createContext(&clientInfo, 4096, 4096)) != nullptr;
  }
  std::string Url() const {
    const std::string host = loopback.find(':') != std::string::npos ? "[" + loopback + "]" : loopback;
    return "ws://" + host + ":" + std::to_string(server.getListenPort());
  }

  std::string loopback;
  PortServer server;
  CWSSClient holder;
  CWSSContext* context = nullptr;
  bool ok = false;
};

// ---------------------------------------------------------------- port choice

// Four consecutive ports: the first is the preferred port (when the case
// has one), the other three the range.
struct PortCase {
  const char* name;
  bool v6;
  bool anyAddress;  // the option gives no address
  bool prefer;      // the option has the preferred port
  bool held[4];     // ports taken by another socket while the client binds
  int expected;     // the index of the port the server sees
};

class WssBindPortTest : public ::testing::TestWithParam<PortCase> {};

TEST_P(WssBindPortTest, ServerSeesThePortTheOptionChose) {
  const PortCase& c = GetParam();
  Endpoints ends(c.v6);
  ASSERT_TRUE(ends.ok);
  PortBlock ports(c.anyAddress ? (c.v6 ? "::" : "0.0.0.0") : ends.loopback, 4);
  ASSERT_TRUE(ports.ok());
  for (int i = 0; i < 4; ++i) {
    if (!c.held[i]) ports.Free(i);
  }
  RecordingClient client;
  client.addBindOption(BindOption(c.anyAddress ? "" : ends.loopback, c.prefer ? ports.port(0) : 0, ports.port(1),
                                  ports.port(3)));
  ASSERT_TRUE(client.connect(ends.context, ends.Url(), ""));
  ASSERT_TRUE(client.events.WaitForEvent("up")) << client.getConnectErr();
  const uint16_t expected = ports.port(c.expected);
  EXPECT_EQ(client.getLocalPort(), expected);
  EXPECT_EQ(client.getLocalAddr(), ends.loopback);
  EXPECT_TRUE(PeerEvents().WaitForEvent("srv-up " + ends.loopback + ":" + std::to_string(expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WssBindPortTest,
    ::testing::Values(PortCase{"preferred_port_free", false, false, true, {false, true, true, true}, 0},
                      PortCase{"preferred_port_taken_first_of_range", false, false, true, {true, false, false, false}, 1},
                      PortCase{"range_start_taken_next_of_range", false, false, false, {false, true, false, false}, 2},
                      PortCase{"preferred_and_range_start_taken", false, false, true, {true, true, true, false}, 3},
                      PortCase{"range_on_the_wildcard_address", false, true, false, {false, true, false, false}, 2},
                      PortCase{"ipv6_preferred_port_taken_next_free", true, false, true, {true, true, false, false}, 2}),
    [](const ::testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });

TEST(WssBindTest, ExhaustedRangeFailsWithBindErrorAndLeavesNoSocket) {
  Endpoints ends(false);
  ASSERT_TRUE(ends.ok);
  PortBlock ports(ends.loopback, 3);
  ASSERT_TRUE(ports.ok());
  RecordingClient client;
  client.addBindOption(BindOption(ends.loopback, ports.port(0), ports.port(1), ports.port(2)));
  std::atomic<int> results{0};
  const std::set<std::string> before = zurtest::SocketInodes();
  ASSERT_TRUE(client.connect(ends.context, ends.Url(), "", [&](bool up) { results += up ? 100 : 1; }));
  ASSERT_TRUE(client.events.WaitForEvent("err:*"));
  EXPECT_EQ(client.getConnectErr(), WSS_ERR_BIND);
  EXPECT_EQ(results.load(), 1);  // onConnectErr, once
  EXPECT_EQ(zurtest::SocketInodes(), before);  // the attempt's socket is closed
  EXPECT_EQ(client.events.Count("up"), 0u);
  EXPECT_EQ(PeerEvents().Count("srv-up*"), 0u);
  EXPECT_FALSE(client.isConnected());
}

TEST(WssBindTest, BindErrorWhenTheAddressDoesNotFitTheDestination) {
  Endpoints ends(false);  // an IPv4 client context
  ASSERT_TRUE(ends.ok);
  PortBlock ports("::1", 1);
  ASSERT_TRUE(ports.ok());
  ports.Free(0);
  RecordingClient client;
  client.addBindOption(BindOption("::1", 0, ports.port(0), ports.port(0)));
  ASSERT_TRUE(client.connect(ends.context, ends.Url(), ""));
  ASSERT_TRUE(client.events.WaitForEvent("err:*"));
  EXPECT_EQ(client.getConnectErr(), WSS_ERR_BIND);
  EXPECT_EQ(PeerEvents().Count("srv-up*"), 0u);
}

// A host name whose first address cannot take the option's address (an
// IPv4 socket for an IPv6 address) while its second binds: the second is
// refused, and the attempt reports that refusal, not a bind error.
TEST(WssBindTest, LaterAddressThatBindsReportsItsOwnConnectError) {
  const int refusing = BindTcp("::1", 0);  // bound, never listening
  ASSERT_GE(refusing, 0);
  const uint16_t port = LocalPort(refusing);
  CWSSClient holder;
  const TWSSContextInfo info = ContextInfo(0);  // both families
  CWSSContext* context = holder.createContext(&info, 4096, 4096);
  ASSERT_NE(context, nullptr);
  RecordingClient client;
  client.addBindOption(BindOption("::1", 0, 0, 0));
  ASSERT_TRUE(client.connect(context, "ws://" + std::string(kDualStackHost) + ":" + std::to_string(port), ""));
  ASSERT_TRUE(client.events.WaitForEvent("err:*"));
  EXPECT_EQ(client.getConnectErr(), "Unable to connect");
  EXPECT_EQ(client.events.Count("up"), 0u);
  ::close(refusing);
}

// ---------------------------------------------------------------- close

struct CloseCase {
  const char* name;
  bool bindOption;
  int peerSees;  // what the peer's read ends with: 0 its FIN, or the error
};

class WssBindCloseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(WssBindCloseTest, CloseOfTheConnection) {
  const CloseCase& c = GetParam();
  wsstest::RawPeerLink link;
  ASSERT_NE(link.context, nullptr);
  PortBlock ports("127.0.0.1", 1);  // held without the option: the system picks another port
  ASSERT_TRUE(ports.ok());
  if (c.bindOption) {
    ports.Free(0);
    link.client.addBindOption(BindOption("127.0.0.1", 0, ports.port(0), ports.port(0)));
  }
  ASSERT_TRUE(link.Up());
  const uint16_t local = link.client.getLocalPort();
  if (c.bindOption) {
    EXPECT_EQ(local, ports.port(0));
  } else {
    EXPECT_NE(local, ports.port(0));  // a port the system picked
  }
  link.client.close();
  ASSERT_TRUE(link.client.events.WaitForEvent("close")) << "the client's close";
  EXPECT_EQ(link.peer.WaitEnd(), c.peerSees);
  const uint16_t server = link.peer.port();
  if (c.bindOption) {
    // Reset: the client's socket is gone at once, no TIME_WAIT holds its port.
    EXPECT_EQ(LoopbackTcpStates(local, server), std::vector<std::string>{});
    return;
  }
  // In order: once the peer closes too, the client's side waits in TIME_WAIT.
  link.peer.CloseConnection();
  const auto deadline = std::chrono::steady_clock::now() + wsstest::kWait;
  std::vector<std::string> states;
  while ((states = LoopbackTcpStates(local, server)) != std::vector<std::string>{"06"} &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(states, std::vector<std::string>{"06"});
}

INSTANTIATE_TEST_SUITE_P(Cases, WssBindCloseTest,
                         ::testing::Values(CloseCase{"bound_socket_resets", true, ECONNRESET},
                                           CloseCase{"without_bind_option_closes_in_order", false, 0}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- listening

struct ListenCase {
  const char* name;
  uint32_t options;
  const char* iface;
  bool starts;
  bool v6;              // the listener in /proc/net/tcp6
  const char* address;  // its address as the kernel writes it
};

class WssListenTest : public ::testing::TestWithParam<ListenCase> {};

TEST_P(WssListenTest, ListensOnlyOnTheGivenAddress) {
  const ListenCase& c = GetParam();
  PortServer server;
  const TWSSContextInfo info = ContextInfo(c.options, c.iface);
  if (!c.starts) {
    EXPECT_EQ(server.InitServer(&info), -1);
    return;
  }
  ASSERT_EQ(server.InitServer(&info), 0);
  const int port = server.getListenPort();
  ASSERT_GT(port, 0);
  // This process's listeners only: another test's socket may have the same
  // port number in the other address family.
  const std::set<std::string> own = zurtest::SocketInodes();
  std::vector<zurtest::TcpListener> found;
  for (const zurtest::TcpListener& l : zurtest::TcpListeners()) {
    if (l.port == port && own.count(l.inode) != 0) found.push_back(l);
  }
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].v6, c.v6);
  EXPECT_EQ(found[0].address, c.address);
}

constexpr const char* kProcV4Loopback = "0100007F";
constexpr const char* kProcV6Loopback = "00000000000000000000000001000000";

INSTANTIATE_TEST_SUITE_P(
    Cases, WssListenTest,
    ::testing::Values(ListenCase{"ipv4_loopback", WSS_OPTS_IPV4_ONLY, "127.0.0.1", true, false, kProcV4Loopback},
                      ListenCase{"ipv6_loopback", WSS_OPTS_IPV6_ONLY, "::1", true, true, kProcV6Loopback},
                      ListenCase{"ipv4_address_on_a_dual_context", 0, "127.0.0.1", true, false, kProcV4Loopback},
                      ListenCase{"interface_name", WSS_OPTS_IPV4_ONLY, "lo", true, false, kProcV4Loopback},
                      ListenCase{"ipv6_interface_name", WSS_OPTS_IPV6_ONLY, "lo", true, true, kProcV6Loopback},
                      ListenCase{"ipv6_address_on_an_ipv4_context", WSS_OPTS_IPV4_ONLY, "::1", false, false, ""},
                      ListenCase{"ipv4_address_on_an_ipv6_context", WSS_OPTS_IPV6_ONLY, "127.0.0.1", false, false, ""},
                      ListenCase{"unknown_interface", WSS_OPTS_IPV4_ONLY, "no-such-if0", false, false, ""}),
    [](const ::testing::TestParamInfo<ListenCase>& info) { return std::string(info.param.name); });

TEST(WssBindTest, ServerOnAGivenAddressServesClients) {
  Endpoints ends(false);
  ASSERT_TRUE(ends.ok);
  RecordingClient client;
  ASSERT_TRUE(client.connect(ends.context, ends.Url(), ""));
  ASSERT_TRUE(client.events.WaitForEvent("up"));
  EXPECT_TRUE(PeerEvents().WaitForEvent("srv-up 127.0.0.1:" + std::to_string(client.getLocalPort())));
}

// ---------------------------------------------------------------- taken ports

// The wrapper's log lines while an object lives (still written to stderr).
class LogRecorder {
 public:
  LogRecorder() {
    Lines().clear();
    WssSetLogLevel(kMask, &Record);
  }
  ~LogRecorder() { WssSetLogLevel(kMask, &lwsl_emit_stderr); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  size_t Count(const std::string& line) const {
    std::lock_guard<std::mutex> lock(Mutex());
    size_t n = 0;
    for (const std::string& l : Lines()) n += l == line ? 1 : 0;
    return n;
  }

 private:
  static constexpr int kMask = LLL_ERR | LLL_WARN | LLL_NOTICE;
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Record(int level, const char* line) {
    {
      std::lock_guard<std::mutex> lock(Mutex());
      Lines().emplace_back(line);
    }
    lwsl_emit_stderr(level, line);
  }
};

struct TakenCase {
  const char* name;
  uint32_t options;
  const char* iface;
};

class WssTakenPortTest : public ::testing::TestWithParam<TakenCase> {};

// A port another socket listens on (127.0.0.1) fails the start with the
// library's create error, also for a listener on every interface.
TEST_P(WssTakenPortTest, StartFailsOnAPortAnotherSocketHolds) {
  const TakenCase& c = GetParam();
  zurtest::HeldPort held;
  ASSERT_NE(held.port(), 0);
  TWSSContextInfo info = ContextInfo(c.options, c.iface);
  info.nPort = held.port();
  LogRecorder log;
  PortServer server;
  EXPECT_EQ(server.InitServer(&info), -1);
  EXPECT_EQ(log.Count("CWServer::InitServer lws_c reate_context failed\n"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WssTakenPortTest,
                         ::testing::Values(TakenCase{"ipv4_on_the_held_address", WSS_OPTS_IPV4_ONLY, "127.0.0.1"},
                                           TakenCase{"ipv4_on_every_interface", WSS_OPTS_IPV4_ONLY, ""},
                                           TakenCase{"dual_stack_on_every_interface", 0, ""}),
                         [](const ::testing::TestParamInfo<TakenCase>& info) { return std::string(info.param.name); });

// A link-local IPv6 address of this machine as numeric text (no scope: the
// library finds the interface by the address); "" when there is none.
// A bind the wrapper's own check cannot make is no taken port: a link-local
// address without its interface's scope (which only the library looks up)
// fails the probe with EINVAL, on any host, and the library is left to try.
TEST(WssBindTest, OnlyATakenPortStopsAServerBeforeTheLibrary) {
  zurtest::HeldPort held;
  ASSERT_NE(held.port(), 0);
  EXPECT_TRUE(WssListenPortFree("fe80::1", WSS_OPTS_IPV6_ONLY, held.port()));
  EXPECT_FALSE(WssListenPortFree("127.0.0.1", WSS_OPTS_IPV4_ONLY, held.port()));
}

// ---------------------------------------------------------------- the library's log

// A program that makes a context before it sets its log (a race of its
// start): the library's lines are kept for the first sink and never reach
// its stderr. Run in a fresh process of its own (the log is the process's).
TEST(WssLibraryLogDeathTest, AContextMadeBeforeAnySinkKeepsItsLinesForTheFirstSink) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        char path[] = "/tmp/wss-stderr-XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0 || ::dup2(fd, 2) < 0) std::_Exit(3);
        ::unlink(path);
        {
          CWSSClient holder;
          const TWSSContextInfo info = ContextInfo(WSS_OPTS_IPV4_ONLY);
          if (holder.createContext(&info, 4096, 4096) == nullptr) std::_Exit(4);
        }
        char seen[8192] = {};
        const ssize_t n = ::pread(fd, seen, sizeof seen - 1, 0);
        if (n > 0 && std::strstr(seen, "LWS") != nullptr) std::_Exit(1);  // the library's output
        static std::atomic<int> kept{0};
        WssSetLogLevel(LLL_ERR | LLL_WARN | LLL_NOTICE, [](int, const char* line) {
          if (line != nullptr && std::strstr(line, "LWS: ") != nullptr) ++kept;
        });
        // The next context's lines bring the kept ones with them: its own
        // start line and the first context's.
        {
          CWSSClient holder;
          const TWSSContextInfo info = ContextInfo(WSS_OPTS_IPV4_ONLY);
          if (holder.createContext(&info, 4096, 4096) == nullptr) std::_Exit(4);
        }
        std::_Exit(kept.load() >= 2 ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace wss_bind_test
