// Peer programs for tests: the Python HTTPS fake behind the run's test CA,
// fetched with certificate checks on; start failures that fail the test;
// stopping a peer with its whole process group.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zurtest/loopback.h"
#include "zurtest/peer_process.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"
#include "zurtest/test_ca.h"

namespace {

using namespace std::chrono_literals;
using zurtest::PeerProcess;

// How the client names the server it expects.
struct Expected {
  const char* ip = nullptr;    // checked against the certificate's IP addresses
  const char* dns = nullptr;   // else against its DNS names (and sent as SNI)
};

struct TlsResult {
  bool handshake = false;
  long verify = X509_V_OK;  // the client's verification result
  std::string answer;       // the whole HTTP answer
};

// One HTTPS request to 127.0.0.1:port over a client that verifies the
// server's certificate (SSL_VERIFY_PEER) against caFile (nothing trusted when
// null) and the expected name.
TlsResult HttpsRequest(uint16_t port, const std::string& request, const char* caFile, Expected expected) {
  TlsResult result;
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!ctx) return result;
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  if (caFile != nullptr) {
    EXPECT_EQ(SSL_CTX_load_verify_locations(ctx.get(), caFile, nullptr), 1);
  }
  zurtest::LoopbackClient tcp(port);
  EXPECT_TRUE(tcp.connected());
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
  SSL_set_fd(ssl.get(), tcp.fd());
  if (expected.ip != nullptr) {
    EXPECT_EQ(X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), expected.ip), 1);
  } else {
    EXPECT_EQ(SSL_set1_host(ssl.get(), expected.dns), 1);
    SSL_set_tlsext_host_name(ssl.get(), expected.dns);
  }
  result.handshake = SSL_connect(ssl.get()) == 1;
  result.verify = SSL_get_verify_result(ssl.get());
  ERR_clear_error();
  if (!result.handshake) return result;
  EXPECT_EQ(SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())),
            static_cast<int>(request.size()));
  char buf[4096];
  int n;
  while ((n = SSL_read(ssl.get(), buf, sizeof buf)) > 0) result.answer.append(buf, static_cast<size_t>(n));
  SSL_shutdown(ssl.get());
  ERR_clear_error();
  return result;
}

std::string Get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

std::string Body(const std::string& answer) {
  const size_t at = answer.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

// Waits (bounded) until a process that is not this program's child has ended.
bool Ends(int pidfd, std::chrono::milliseconds within) {
  pollfd p{pidfd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(within.count())) == 1;
}

// The message of the one non-fatal failure `start` reports (it returns false).
std::string OnlyFailureOf(const std::function<bool()>& start) {
  ::testing::TestPartResultArray failures;
  bool started;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    started = start();
  }
  EXPECT_FALSE(started);
  EXPECT_EQ(failures.size(), 1);
  if (failures.size() != 1 || !failures.GetTestPartResult(0).nonfatally_failed()) return "";
  return failures.GetTestPartResult(0).message();
}

// The HTTPS fake with the run's certificate.
bool StartHttpsEcho(PeerProcess& peer) {
  const zurtest::TestCa& ca = zurtest::TestCa::Get();
  if (!ca.ok()) return false;
  return peer.Start(zurtest::PythonPeer("https_echo.py",
                                        {"--port", "0", "--tls-cert", ca.cert_file(), "--tls-key", ca.key_file()}));
}

TEST(PeerProcess, HttpsFakeAnswersAVerifyingClientAndIsGoneAfterwards) {
  const zurtest::TestCa& ca = zurtest::TestCa::Get();
  ASSERT_TRUE(ca.ok());
  pid_t pid;
  {
    PeerProcess peer;
    ASSERT_TRUE(StartHttpsEcho(peer));
    pid = peer.pid();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(peer.Value("scheme"), "https") << peer.ready_line();
    const uint16_t port = peer.Port();
    ASSERT_NE(port, 0);

    TlsResult hello = HttpsRequest(port, Get("/hello"), ca.ca_file().c_str(), {.ip = "127.0.0.1"});
    ASSERT_TRUE(hello.handshake) << X509_verify_cert_error_string(hello.verify);
    EXPECT_EQ(hello.answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << hello.answer;
    EXPECT_EQ(Body(hello.answer), "hello");

    const std::string post =
        "POST /echo?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 4\r\n\r\nping";
    TlsResult echo = HttpsRequest(port, post, ca.ca_file().c_str(), {.ip = "127.0.0.1"});
    ASSERT_TRUE(echo.handshake);
    const std::string json = Body(echo.answer);
    for (const char* part : {R"("method": "POST")", R"("path": "/echo")", R"("query": {"x": "1"})",
                             R"("body": "ping")", R"("tls": true)"}) {
      EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
    }
    EXPECT_NE(peer.Log().find("READY port="), std::string::npos) << peer.Log();
  }
  // Reaped by the destructor: no such process any more.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
}

TEST(PeerProcess, ClientVerificationOfTheTestCertificate) {
  struct Case {
    const char* name;
    bool trustCa;
    Expected expected;
    bool handshake;
    long verify;
  };
  const Case cases[] = {
      {"trusted CA, IP 127.0.0.1", true, {.ip = "127.0.0.1"}, true, X509_V_OK},
      {"trusted CA, name localhost", true, {.dns = "localhost"}, true, X509_V_OK},
      {"CA not trusted", false, {.ip = "127.0.0.1"}, false, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
      {"another IP", true, {.ip = "127.0.0.2"}, false, X509_V_ERR_IP_ADDRESS_MISMATCH},
      {"another name", true, {.dns = "example.org"}, false, X509_V_ERR_HOSTNAME_MISMATCH},
  };
  const zurtest::TestCa& ca = zurtest::TestCa::Get();
  ASSERT_TRUE(ca.ok());
  PeerProcess peer;
  ASSERT_TRUE(StartHttpsEcho(peer));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsResult r = HttpsRequest(peer.Port(), Get("/hello"), c.trustCa ? ca.ca_file().c_str() : nullptr, c.expected);
    EXPECT_EQ(r.handshake, c.handshake);
    EXPECT_EQ(r.verify, c.verify) << X509_verify_cert_error_string(r.verify);
    if (c.handshake) {
      EXPECT_EQ(Body(r.answer), "hello");
    }
  }
}

TEST(PeerProcess, MissingProgramFailsTheTest) {
  for (const char* program : {"zurtest-no-such-peer", "/nonexistent/zurtest-no-such-peer"}) {
    SCOPED_TRACE(program);
    PeerProcess peer;
    bool started = true;
    EXPECT_NONFATAL_FAILURE(started = peer.Start({program, "--port", "0"}), "is not installed");
    EXPECT_FALSE(started);
    EXPECT_EQ(peer.pid(), -1);
    PeerProcess other;
    EXPECT_NONFATAL_FAILURE(started = other.StartWhenAccepting({program, "{port}"}), "is not installed");
    EXPECT_FALSE(started);
  }
}

TEST(PeerProcess, PeerThatIsNotReadyFailsTheTestWithItsOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::chrono::milliseconds within;
    const char* failure;
  };
  const Case cases[] = {
      {"exits first", {"/bin/sh", "-c", "echo starting up; exit 3"}, 20s,
       "closed its output before its ready line (exit status 3)"},
      {"killed first", {"/bin/sh", "-c", "echo starting up; kill -KILL $$"}, 20s, "killed by Killed"},
      {"another first line", {"/bin/sh", "-c", "echo starting up; echo READYNESS=1; exit 0"}, 20s,
       "before its ready line (exit status 0)"},
      {"silent", {"/bin/sh", "-c", "echo starting up; exec sleep 600"}, 300ms, "printed no ready line within 300 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerProcess peer;
    const std::string failure = OnlyFailureOf([&] { return peer.Start(c.argv, c.within); });
    EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    // It names the log and shows the peer's output.
    EXPECT_NE(failure.find(peer.log_path()), std::string::npos) << failure;
    EXPECT_NE(failure.find("starting up\n"), std::string::npos) << failure;
    EXPECT_NE(peer.Log().find("starting up\n"), std::string::npos) << peer.Log();
    EXPECT_EQ(peer.pid(), -1);  // stopped and reaped
  }
}

TEST(PeerProcess, StartWhenAcceptingUsesTheChosenPortAndRetriesAPeerThatExits) {
  PeerProcess listener;
  const std::string serve =
      "import socket, sys, time\n"
      "s = socket.socket()\n"
      "s.bind(('127.0.0.1', int(sys.argv[1])))\n"
      "s.listen()\n"
      "time.sleep(600)\n";
  ASSERT_TRUE(listener.StartWhenAccepting({zurtest::kPeerPython, "-c", serve, "{port}"}));
  zurtest::LoopbackClient client(listener.Port());
  EXPECT_TRUE(client.connected());

  PeerProcess quitter;
  const std::string failure =
      OnlyFailureOf([&] { return quitter.StartWhenAccepting({"/bin/sh", "-c", "exit 4", "sh", "{port}"}, 20s, 2); });
  EXPECT_NE(failure.find("exited before it accepted on port"), std::string::npos) << failure;
  EXPECT_NE(failure.find("(exit status 4)"), std::string::npos) << failure;
  EXPECT_NE(quitter.Log().find("trying another port"), std::string::npos) << quitter.Log();
}

// A server that listens on each port it is given and, like prosody, only
// logs a port it cannot bind and runs on.
const char* const kRunsOnAfterAFailedBind =
    "import socket, sys, time\n"
    "kept = []\n"
    "for p in sys.argv[1:]:\n"
    "    s = socket.socket()\n"
    "    try:\n"
    "        s.bind(('127.0.0.1', int(p)))\n"
    "        s.listen()\n"
    "        kept.append(s)\n"
    "    except OSError as e:\n"
    "        print('cannot listen on', p, e, flush=True)\n"
    "time.sleep(600)\n";

// A server that cannot bind its port logs it and runs on (prosody does): a
// port another process listens on is passed over, never taken for the peer's.
TEST(PeerProcess, StartWhenAcceptingPassesOverAPortAnotherProcessListensOn) {
  zurtest::HeldPort taken;  // a listener of the test's own
  ASSERT_NE(taken.port(), 0);
  PeerProcess peer;
  int picks = 0;
  peer.set_port_picker([&] { return ++picks == 1 ? taken.port() : zurtest::PickFreeLoopbackPort(); });
  ASSERT_TRUE(peer.StartWhenAccepting({zurtest::kPeerPython, "-c", kRunsOnAfterAFailedBind, "{port}"}));
  EXPECT_NE(peer.Port(), taken.port());
  EXPECT_EQ(picks, 2);
  EXPECT_NE(peer.Log().find("port " + std::to_string(taken.port()) + " is taken by another process"),
            std::string::npos)
      << peer.Log();
  zurtest::LoopbackClient client(peer.Port());
  EXPECT_TRUE(client.connected());

  PeerProcess unlucky;  // every port it is given is taken
  unlucky.set_port_picker([&] { return taken.port(); });
  const std::string failure =
      OnlyFailureOf([&] { return unlucky.StartWhenAccepting({zurtest::kPeerPython, "-c", kRunsOnAfterAFailedBind, "{port}"}, 20s, 2); });
  EXPECT_NE(failure.find("found port " + std::to_string(taken.port()) + " taken by another process"),
            std::string::npos)
      << failure;
  EXPECT_EQ(unlucky.pid(), -1);  // stopped and reaped
}

// A second port the peer serves: the peer's own once it listens there, or
// another process's when that one holds it first.
TEST(PeerProcess, WaitListenerTellsThePeersSecondPortFromOneTakenByAnotherProcess) {
  zurtest::HeldPort taken;
  ASSERT_NE(taken.port(), 0);
  const uint16_t second = zurtest::PickFreeLoopbackPort();
  ASSERT_NE(second, 0);
  PeerProcess peer;
  ASSERT_TRUE(
      peer.StartWhenAccepting({zurtest::kPeerPython, "-c", kRunsOnAfterAFailedBind, "{port}", std::to_string(second),
                               std::to_string(taken.port())}));
  EXPECT_EQ(peer.WaitListener(second), PeerProcess::Listener::kPeer);
  EXPECT_EQ(peer.WaitListener(taken.port()), PeerProcess::Listener::kOther);
  peer.Stop();
  EXPECT_EQ(peer.WaitListener(second, 50ms), PeerProcess::Listener::kNone);  // ended: nobody waits
}

TEST(PeerProcess, StartWhenRunsWithItsOwnEnvironmentAndAStoppedPeerStillEndsOnSigterm) {
  zurtest::TempDir dir("peerenv");
  const std::string mark = dir.path() + "/ready";
  zurtest::ScopedEnv probe({{"PEERPROCESS_PROBE", "inherited"}});  // not passed on to the peer
  PeerProcess peer;
  peer.set_environment({"PATH=/usr/bin:/bin", "MARK=" + mark});
  peer.set_stop_within(20s);  // a stopped peer that missed SIGTERM would be killed only after this
  ASSERT_TRUE(peer.StartWhen({"/bin/sh", "-c", "env > \"$MARK.env\"; touch \"$MARK\"; exec sleep 600"},
                             [&] { return ::access(mark.c_str(), F_OK) == 0; }));
  std::ifstream in(mark + ".env");
  const std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(env.find("MARK=" + mark), std::string::npos) << env;
  EXPECT_EQ(env.find("PEERPROCESS_PROBE"), std::string::npos) << env;

  peer.Signal(SIGSTOP);
  const auto before = std::chrono::steady_clock::now();
  const int status = peer.Stop();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);

  PeerProcess quitter;
  const std::string failure =
      OnlyFailureOf([&] { return quitter.StartWhen({"/bin/sh", "-c", "exit 3"}, [] { return false; }); });
  EXPECT_NE(failure.find("exited before it was ready"), std::string::npos) << failure;
  EXPECT_NE(failure.find("(exit status 3)"), std::string::npos) << failure;
}

TEST(PeerProcess, StopTakesTheWholeGroupAlsoWhenSigtermIsIgnored) {
  struct Case {
    const char* name;
    const char* script;                // runs a child, prints its pid in the ready line
    std::chrono::milliseconds within;  // before SIGKILL
    int leaderSignal;                  // how the leader ends
  };
  const Case cases[] = {
      {"ends on SIGTERM", "sleep 600 & echo \"READY child=$!\"; wait", 20s, SIGTERM},
      {"ignores SIGTERM", "trap '' TERM; sleep 600 & echo \"READY child=$!\"; wait", 200ms, SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerProcess peer;
    peer.set_stop_within(c.within);
    ASSERT_TRUE(peer.Start({"/bin/sh", "-c", c.script}));
    const pid_t child = static_cast<pid_t>(std::stol(peer.Value("child")));
    const int childFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    ASSERT_GE(childFd, 0) << "the child runs";
    const int status = peer.Stop();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.leaderSignal);
    EXPECT_TRUE(Ends(childFd, 10s)) << "the peer's child is gone too";
    ::close(childFd);
    EXPECT_EQ(peer.Stop(), -1);  // once only
  }
}

TEST(PeerProcess, PeerWithAStdinPipeAnswersLineByLineAfterItsReadyLine) {
  // The ready line and a first line in one write; an answer to each line
  // read; "bye" once stdin ends.
  const std::string script =
      "import sys\n"
      "sys.stdout.write('READY mode=talk\\nfirst\\n')\n"
      "sys.stdout.flush()\n"
      "for line in sys.stdin:\n"
      "    print('got ' + line.strip(), flush=True)\n"
      "print('bye', flush=True)\n";
  PeerProcess peer;
  peer.set_stdin_pipe(true);
  ASSERT_TRUE(peer.Start({zurtest::kPeerPython, "-c", script}));
  EXPECT_EQ(peer.Value("mode"), "talk");
  EXPECT_EQ(peer.WaitLine(), "first");
  ASSERT_TRUE(peer.WriteLine("one"));
  EXPECT_EQ(peer.WaitLine(), "got one");
  ASSERT_TRUE(peer.WriteLine("two"));
  ASSERT_TRUE(peer.WriteLine("three"));
  EXPECT_EQ(peer.WaitLine(), "got two");
  EXPECT_EQ(peer.WaitLine(), "got three");
  EXPECT_NE(peer.Log().find("first\ngot one\ngot two\ngot three\n"), std::string::npos) << peer.Log();
  peer.CloseInput();
  EXPECT_FALSE(peer.WriteLine("four"));
  EXPECT_EQ(peer.WaitLine(), "bye");
  // Its output has ended: no wait for a line that cannot come.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(peer.WaitLine(20s), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
  const int status = peer.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // Without the pipe: stdin is empty and nothing is kept.
  PeerProcess plain;
  ASSERT_TRUE(plain.Start({"/bin/sh", "-c", "read line || echo READY stdin=ended; echo after; exec sleep 600"}));
  EXPECT_EQ(plain.Value("stdin"), "ended");
  EXPECT_FALSE(plain.WriteLine("one"));
  EXPECT_EQ(plain.WaitLine(0ms), std::nullopt);
}

TEST(PeerProcess, StartWhenLineTakesTheReadyLineItIsGiven) {
  const auto digits = [](const std::string& line) {
    return !line.empty() && line.find_first_not_of("0123456789") == std::string::npos;
  };
  PeerProcess peer;
  ASSERT_TRUE(peer.StartWhenLine({"/bin/sh", "-c", "echo starting 1; echo 42; exec sleep 600"}, digits));
  EXPECT_EQ(peer.ready_line(), "42");
  EXPECT_EQ(peer.Value("42"), "");

  PeerProcess quitter;
  const std::string failure =
      OnlyFailureOf([&] { return quitter.StartWhenLine({"/bin/sh", "-c", "echo READY port=1; exit 2"}, digits); });
  EXPECT_NE(failure.find("closed its output before its ready line (exit status 2)"), std::string::npos) << failure;
}

TEST(PeerProcess, HttpsFakeEndsOnSigtermByItself) {
  PeerProcess peer;
  ASSERT_TRUE(StartHttpsEcho(peer));
  peer.set_stop_within(10s);
  const auto start = std::chrono::steady_clock::now();
  const int status = peer.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;  // not killed
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
