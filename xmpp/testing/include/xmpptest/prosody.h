#pragma once
// Test support: a prosody XMPP server on a free loopback port, with a config
// and accounts written into a temporary folder at start.
//
//   xmpptest::Prosody server;                          // a server of the test's own
//   server.AddUser("alice", "secret");
//   ASSERT_TRUE(server.Start());
//   connect to 127.0.0.1:server.Port(), domain server.Domain() ("localhost")
//
//   xmpptest::Prosody& shared = xmpptest::SharedProsody();   // one per test program
//
// The server runs as root (run_as_root, CI is root), serves c2s only on
// 127.0.0.1 (no s2s, no HTTP), keeps accounts in files (internal_plain: it
// offers SCRAM-SHA-1, and PLAIN only inside TLS) and loads roster, saslauth,
// disco, private, vcard, ping, time, offline and privacy_lists (from
// prosody-modules). With tls it also loads mod_tls and serves the run's test
// CA certificate (zurtest::TestCa) for "localhost": clients trust CaFile().
// Without tls, mod_tls is not loaded at all: prosody would otherwise offer
// STARTTLS with no certificate to serve.
//
// The chat-room service "conference.localhost" (prosody's muc component,
// listed by the server's disco#items) comes with every server unless
// `muc` is off: mod_muc_unique answers muc#unique, anyone may set a room's
// subject (muc_room_default_change_subject), anyone may create rooms, owners
// may make them persistent or members-only, a join asks for up to 100 history
// stanzas, and a destroyed room is gone at once (no tombstone: a later join
// creates it again, a disco#info gets item-not-found). A new room is locked
// until its owner submits the configuration form (others get item-not-found
// meanwhile). prosody writes stanza errors without a `code` attribute.
//
// With components (XEP-0114, e.g. {"notify.localhost", secret}) it also serves
// the component port on 127.0.0.1 (ComponentPort(), picked at the start) and
// accepts those components with their secrets.
//
// Its log (debug level) goes to a file in the temporary folder; PeerProcess
// shows the server's output when a test failed.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "zurtest/peer_process.h"
#include "zurtest/temp_dir.h"
#include "zurtest/test_ca.h"

namespace xmpptest {

struct ProsodyOptions {
  bool tls = false;                        // STARTTLS with the test CA's certificate
  std::vector<std::string> extra_modules;  // loaded besides the default ones
  // Accounts made before the start (AddUser() adds more).
  std::vector<std::pair<std::string, std::string>> users;
  // Lines added to the global section of the config, as they are.
  std::vector<std::string> extra_config;
  // External components (XEP-0114): full name under the domain, and secret.
  std::vector<std::pair<std::string, std::string>> components;
  // The chat-room service kConference, and lines added to its section.
  bool muc = true;
  std::vector<std::string> muc_config;
  // Folders searched for modules besides prosody's own (e.g. kPeersDir for
  // the test modules beside the scripted peers: mod_test_receipts).
  std::vector<std::string> plugin_paths;
};

// The folder of the scripted peers and the test modules.
inline constexpr const char* kPeersDir = XMPPTEST_PEERS_DIR;

class Prosody {
 public:
  static constexpr const char* kDomain = "localhost";
  static constexpr const char* kConference = "conference.localhost";

  explicit Prosody(ProsodyOptions options = {}) : options_(std::move(options)) {
    for (const auto& [user, password] : options_.users) AddUser(user, password);
  }
  ~Prosody() { Stop(); }
  Prosody(const Prosody&) = delete;
  Prosody& operator=(const Prosody&) = delete;

  // Writes the account file of `user`. Meant before Start(); prosody reads
  // account files when a client signs in, so a later one works too.
  bool AddUser(const std::string& user, const std::string& password) {
    if (dir_.path().empty()) {
      ADD_FAILURE() << "prosody: no temporary folder";
      return false;
    }
    const std::filesystem::path accounts = std::filesystem::path(dir_.path()) / "data" / kDomain / "accounts";
    std::error_code ec;
    std::filesystem::create_directories(accounts, ec);
    std::ofstream out(accounts / (FileName(user) + ".dat"), std::ios::binary | std::ios::trunc);
    out << "return {\n\t[\"password\"] = " << LuaString(password) << ";\n};\n";
    out.close();
    if (!out) {
      ADD_FAILURE() << "prosody: cannot write the account of " << user;
      return false;
    }
    return true;
  }

  // Writes the config and starts the server; true once its c2s port accepts.
  bool Start() {
    if (dir_.path().empty()) {
      ADD_FAILURE() << "prosody: no temporary folder";
      return false;
    }
    const std::string base = dir_.path();
    std::error_code ec;
    std::filesystem::create_directories(base + "/data", ec);
    std::filesystem::create_directories(base + "/certs", ec);
    if (options_.tls) {
      const zurtest::TestCa& ca = zurtest::TestCa::Get();
      if (!ca.ok()) return false;
      ca_file_ = ca.ca_file();
    }
    // The component port is written into the config here; when another
    // process takes it before prosody binds it (prosody then logs the failure
    // and runs on), the server is started again with another one.
    constexpr int kAttempts = 5;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      if (!options_.components.empty()) {
        component_port_ = zurtest::PickFreeLoopbackPort();
        if (component_port_ == 0) {
          ADD_FAILURE() << "prosody: no free port for its components";
          return false;
        }
      }
      if (!StartOnce(base)) return false;
      if (options_.components.empty()) return true;
      const auto who = peer_.WaitListener(component_port_);
      if (who == zurtest::PeerProcess::Listener::kPeer) return true;
      const std::string log = Log();
      peer_.Stop();
      if (who == zurtest::PeerProcess::Listener::kNone) {
        ADD_FAILURE() << "prosody did not listen on its component port " << component_port_ << "; its log:\n" << log;
        return false;
      }
    }
    ADD_FAILURE() << "prosody: another process took its component port each time";
    return false;
  }

  void Stop() {
    if (peer_.pid() > 0) peer_.Stop();
  }
  // SIGSTOP: the server stops answering (its sockets stay open). Returns
  // once the kernel shows the server stopped (a signal is delivered
  // asynchronously: a request sent right after kill() could still be
  // answered); false when it did not stop within 5 s.
  bool Pause() {
    peer_.Signal(SIGSTOP);
    return WaitForState('T');
  }
  // SIGCONT: it goes on.
  void Resume() { peer_.Signal(SIGCONT); }

  uint16_t Port() const { return peer_.Port(); }
  // The XEP-0114 component port (0 without components).
  uint16_t ComponentPort() const { return component_port_; }
  const char* Domain() const { return kDomain; }

  // Waits (real time, bounded) until the server process's state in
  // /proc/PID/stat is `state` ('T' stopped).
  bool WaitForState(char state) const {
    const pid_t pid = peer_.pid();
    if (pid <= 0) return false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    while (std::chrono::steady_clock::now() < limit) {
      std::ifstream in(path);
      std::string line;
      if (!std::getline(in, line)) return false;
      const size_t close = line.rfind(')');
      if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == state) return true;
      std::this_thread::yield();
    }
    return false;
  }
  // The CA that signed the server's certificate ("" without tls).
  const std::string& CaFile() const { return ca_file_; }
  pid_t Pid() const { return peer_.pid(); }
  bool tls() const { return options_.tls; }
  // The server's own log so far.
  std::string Log() const {
    std::ifstream in(dir_.path() + "/prosody.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  // prosody's file name of a node: every character but ASCII letters and
  // digits as "%xx" (lower-case hex).
  static std::string FileName(const std::string& node) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : node) {
      const unsigned char u = static_cast<unsigned char>(c);
      if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
        out += c;
      } else {
        out += '%';
        out += kHex[u >> 4];
        out += kHex[u & 15];
      }
    }
    return out;
  }

  static std::string LuaString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (u < 0x20 || u == 0x7f) {
        out += "\\" + std::to_string(u);
      } else {
        out += c;
      }
    }
    return out + "\"";
  }

  std::string ConfigText(const std::string& base) const {
    std::vector<std::string> modules = {"roster", "saslauth", "disco", "private", "vcard",
                                        "ping",   "time",     "offline", "privacy_lists"};
    if (options_.tls) modules.push_back("tls");
    modules.insert(modules.end(), options_.extra_modules.begin(), options_.extra_modules.end());
    std::ostringstream c;
    c << "run_as_root = true\n"
      << "daemonize = false\n"
      << "pidfile = " << LuaString(base + "/prosody.pid") << "\n"
      << "data_path = " << LuaString(base + "/data") << "\n"
      << "certificates = " << LuaString(base + "/certs") << "\n"
      << "log = { { levels = { min = \"debug\" }, to = \"file\", filename = " << LuaString(base + "/prosody.log")
      << " } }\n"
      << "c2s_ports = { @C2S_PORT@ }\n"
      << "c2s_interfaces = { \"127.0.0.1\" }\n"
      << "c2s_direct_tls_ports = { }\n"
      << "legacy_ssl_ports = { }\n"
      << "s2s_ports = { }\n"
      << "http_ports = { }\n"
      << "https_ports = { }\n"
      << "modules_disabled = { \"s2s\"" << (options_.tls ? "" : ", \"tls\"") << " }\n"
      << "authentication = \"internal_plain\"\n"
      << "storage = \"internal\"\n"
      << "c2s_require_encryption = false\n"
      << "s2s_require_encryption = false\n"
      << "plugin_paths = { \"/usr/lib/prosody/modules\"";
    for (const std::string& path : options_.plugin_paths) c << ", " << LuaString(path);
    c << " }\n"
      << "modules_enabled = {";
    for (size_t i = 0; i < modules.size(); ++i) c << (i ? ", " : " ") << LuaString(modules[i]);
    c << " }\n";
    for (const std::string& line : options_.extra_config) c << line << "\n";
    if (!options_.components.empty()) {
      c << "component_ports = { " << component_port_ << " }\n"
        << "component_interfaces = { \"127.0.0.1\" }\n";
    }
    c << "VirtualHost \"" << kDomain << "\"\n";
    if (options_.tls) {
      const zurtest::TestCa& ca = zurtest::TestCa::Get();
      c << "  ssl = { certificate = " << LuaString(ca.cert_file()) << ", key = " << LuaString(ca.key_file())
        << " }\n";
    }
    if (options_.muc) {
      c << "Component " << LuaString(kConference) << " \"muc\"\n"
        << "  modules_enabled = { \"muc_unique\" }\n"
        << "  muc_room_default_change_subject = true\n"
        << "  restrict_room_creation = false\n"
        << "  max_history_messages = 100\n"
        << "  muc_room_default_history_length = 100\n"
        << "  muc_tombstones = false\n";
      for (const std::string& line : options_.muc_config) c << "  " << line << "\n";
    }
    for (const auto& [name, secret] : options_.components) {
      c << "Component " << LuaString(name) << "\n"
        << "  component_secret = " << LuaString(secret) << "\n";
    }
    return c.str();
  }

  // Writes the config (with the component port chosen) and starts the
  // server on a c2s port of its own.
  bool StartOnce(const std::string& base) {
    const std::string templ = base + "/prosody.cfg.lua.in";
    {
      std::ofstream out(templ, std::ios::binary | std::ios::trunc);
      out << ConfigText(base);
      if (!out) {
        ADD_FAILURE() << "prosody: cannot write its config";
        return false;
      }
    }
    // The port is chosen by PeerProcess and put into the config by the shell
    // (prosody's config cannot read the command line).
    const std::string config = base + "/prosody.cfg.lua";
    return peer_.StartWhenAccepting({"/bin/sh", "-c",
                                     "sed \"s/@C2S_PORT@/$1/\" \"$2\" > \"$3\" && exec prosody --config \"$3\" -F",
                                     "prosody", zurtest::PeerProcess::kPortArg, templ, config});
  }

  ProsodyOptions options_;
  uint16_t component_port_ = 0;
  zurtest::TempDir dir_{"prosody"};
  zurtest::PeerProcess peer_;
  std::string ca_file_;
};

namespace prosody_detail {

struct SharedSlot {
  std::unique_ptr<Prosody> server;
};

inline SharedSlot& Slot() {
  static SharedSlot slot;
  return slot;
}

// Stops the shared server when the test program's tests have run; when one
// of them failed, the end of the server's log is shown first.
class SharedEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (Slot().server && ::testing::UnitTest::GetInstance()->failed_test_count() > 0) {
      std::string log = Slot().server->Log();
      constexpr size_t kTail = 16384;
      if (log.size() > kTail) log = "...\n" + log.substr(log.size() - kTail);
      std::cerr << "---- end of the shared prosody's log (port " << Slot().server->Port() << ") ----\n"
                << log << "---- end of the shared prosody's log ----\n";
    }
    Slot().server.reset();
  }
};

}  // namespace prosody_detail

// The test program's one prosody, started at the first call (with
// the options of that call; later calls get the same server) and stopped
// after the last test. Accounts are added with AddUser() at any time. Call
// it from the test's thread: the server dies with the thread that started it.
inline Prosody& SharedProsody(const ProsodyOptions& options = {}) {
  prosody_detail::SharedSlot& slot = prosody_detail::Slot();
  if (!slot.server) {
    slot.server = std::make_unique<Prosody>(options);
    if (!slot.server->Start()) {
      ADD_FAILURE() << "the shared prosody did not start";
    } else {
      ::testing::AddGlobalTestEnvironment(new prosody_detail::SharedEnvironment);
    }
  }
  return *slot.server;
}

}  // namespace xmpptest
