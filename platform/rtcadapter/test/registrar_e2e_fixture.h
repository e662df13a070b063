#pragma once
// Registrar end to end: our adapter in registrar mode in a program of its own
// (testing/rtc_registrar_peer.cpp, one adapter per process) on a free
// loopback port, and its terminals: the real client adapter in the test
// process, and the python3-websockets terminal (testing/rtc_terminal.py) on
// connections the test opens.
//
//   RegistrarPeer      the registrar program: its READY port, its printed
//                      up-calls and decisions, waited for line by line
//   TerminalPeer       the Python terminal, driven by command lines
//   PeerLines          the lines a peer printed, matched in order; a line
//                      that a wait passes over stays for a later wait
//   RegistrarE2eTest   the fixture: platform up, the client adapter's
//                      up-calls recorded (e2e::UpCalls), its log kept
//                      (e2e::AdapterLog), both peers stopped at the end
//
// Waits are bounded in real time and block on the peers' pipes; nothing
// sleeps and nothing waits out an adapter timer.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "zurtest/peer_process.h"

namespace registrar_e2e {

using namespace std::chrono_literals;

// The lines of one peer, read through its kept output.
class PeerLines {
 public:
  explicit PeerLines(zurtest::PeerProcess& peer) : peer_(peer) {}

  // The first line not yet taken that starts with `prefix` and holds every
  // text of `parts`, waiting up to `within` for it; taken out. nullopt when
  // none came in time.
  std::optional<std::string> WaitFor(const std::string& prefix, const std::vector<std::string>& parts = {},
                                     std::chrono::milliseconds within = 15s);
  // Reads what the peer printed up to the line `marker` (e.g. the answer
  // to "ping"), so that everything printed before it has been seen.
  bool ReadUpTo(const std::string& marker, std::chrono::milliseconds within = 15s);
  // The lines not taken yet that start with `prefix` and hold every part.
  std::vector<std::string> Pending(const std::string& prefix, const std::vector<std::string>& parts = {}) const;
  // Every line read so far, taken or not.
  const std::vector<std::string>& All() const { return all_; }
  void Forget() { pending_.clear(); }

 private:
  static bool Matches(const std::string& line, const std::string& prefix, const std::vector<std::string>& parts);
  zurtest::PeerProcess& peer_;
  std::deque<std::string> pending_;
  std::vector<std::string> all_;
};

// A value of a "key=value" word of a printed line ("" when absent).
std::string LineValue(const std::string& line, const std::string& key);

// How the registrar program runs.
struct RegistrarOptions {
  bool tls = false;
  std::string algorithm = "md5";  // of its challenges
  std::string realm = "registrar.test";
  std::string user = "1001";
  std::string password = "s3cr3t-pw";
  std::string token;               // empty: no token is accepted
  std::string key_password;        // with tls: the server key is encrypted with it
  bool ipv6 = false;               // also listen on ::1
};

class RegistrarPeer {
 public:
  RegistrarPeer();
  ~RegistrarPeer();
  // Starts the program; false (test failed) when it did not get ready.
  bool Start(const RegistrarOptions& options);
  void Stop() { peer_.Stop(); }
  // Asks the program to tear its adapter down and end ("quit"): true when it
  // said BYE and exited with status 0. Nothing to do when it is not running.
  bool Quit();
  uint16_t port() const { return port_; }
  uint16_t port6() const { return port6_; }  // with ipv6
  PeerLines& lines() { return lines_; }
  // Sends "ping" and reads up to its PONG: every up-call the registrar got
  // before has been printed and read.
  bool Sync();
  bool Command(const std::string& line) { return peer_.WriteLine(line); }
  zurtest::PeerProcess& process() { return peer_; }

 private:
  zurtest::PeerProcess peer_;
  PeerLines lines_;
  uint16_t port_ = 0;
  uint16_t port6_ = 0;
  std::string dir_;  // the encrypted key and its password file
};

class TerminalPeer {
 public:
  TerminalPeer();
  // Starts the terminal for the registrar on host:port (wss trusting the
  // test CA when tls; its certificate names 127.0.0.1 and localhost).
  bool Start(uint16_t port, bool tls, const std::string& host = "127.0.0.1");
  void Stop() { peer_.Stop(); }
  bool Command(const std::string& line) { return peer_.WriteLine(line); }
  PeerLines& lines() { return lines_; }
  // Opens connection `conn`; false (test failed) when it did not open.
  bool Open(const std::string& conn);
  // register_req on conn; the final register_rsp's result (0 when none came).
  int Register(const std::string& conn, const std::string& callid, const std::string& options);
  // Sends "ping" and reads up to its PONG: everything the terminal got
  // before has been printed.
  bool Sync();

 private:
  zurtest::PeerProcess peer_;
  PeerLines lines_;
};

class RegistrarE2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The client adapter of the test process over wss (trusting the test CA)
  // or ws; up-calls recorded.
  void InitClient(bool tls);
  // A registration of the client adapter at the registrar: digest with the
  // password, or token when `token` is set; waits for the register_rsp
  // up-call and gives its result (0 when none came). *hReg the handle.
  int32_t ClientRegister(const std::string& callid, const std::string& user, const std::string& password,
                         const std::string& token, int* hReg);
  // Unregisters; true when unregister_rsp came with Success.
  bool ClientUnregister(int hReg, const std::string& callid);

  RegistrarPeer registrar_;
  TerminalPeer terminal_;
};

}  // namespace registrar_e2e
