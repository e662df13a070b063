#include "registrar_e2e_fixture.h"

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "zur/zur.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"
#include "zurtest/test_ca.h"

#ifndef RTC_REGISTRAR_PEER_BIN
#error "RTC_REGISTRAR_PEER_BIN (the registrar program) is defined by the test target"
#endif
#ifndef RTC_TERMINAL_SCRIPT
#error "RTC_TERMINAL_SCRIPT (the Python terminal) is defined by the test target"
#endif

namespace registrar_e2e {

// ---------------------------------------------------------------- lines

bool PeerLines::Matches(const std::string& line, const std::string& prefix, const std::vector<std::string>& parts) {
  if (line.compare(0, prefix.size(), prefix) != 0) return false;
  for (const std::string& part : parts)
    if (line.find(part) == std::string::npos) return false;
  return true;
}

std::optional<std::string> PeerLines::WaitFor(const std::string& prefix, const std::vector<std::string>& parts,
                                              std::chrono::milliseconds within) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (Matches(*it, prefix, parts)) {
      std::string line = *it;
      pending_.erase(it);
      return line;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    std::optional<std::string> line = peer_.WaitLine(left);
    if (!line) return std::nullopt;
    all_.push_back(*line);
    if (Matches(*line, prefix, parts)) return line;
    pending_.push_back(*line);
  }
}

bool PeerLines::ReadUpTo(const std::string& marker, std::chrono::milliseconds within) {
  return WaitFor(marker, {}, within).has_value();
}

std::vector<std::string> PeerLines::Pending(const std::string& prefix, const std::vector<std::string>& parts) const {
  std::vector<std::string> out;
  for (const std::string& line : pending_)
    if (Matches(line, prefix, parts)) out.push_back(line);
  return out;
}

std::string LineValue(const std::string& line, const std::string& key) {
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    if (word.compare(0, key.size() + 1, key + "=") == 0) return word.substr(key.size() + 1);
  }
  return "";
}

// ---------------------------------------------------------------- registrar

RegistrarPeer::RegistrarPeer() : lines_(peer_) {}

RegistrarPeer::~RegistrarPeer() {
  peer_.Stop();
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

bool RegistrarPeer::Start(const RegistrarOptions& options) {
  std::vector<std::string> argv = {RTC_REGISTRAR_PEER_BIN, "--algorithm", options.algorithm, "--realm", options.realm,
                                   "--user",               options.user, "--password", options.password};
  if (!options.token.empty()) argv.insert(argv.end(), {"--token", options.token});
  if (options.ipv6) argv.push_back("--ipv6");
  if (options.tls) {
    const zurtest::TestCa& ca = zurtest::TestCa::Get();
    if (!ca.ok()) return false;
    std::string key = ca.key_file();
    argv.insert(argv.end(), {"--tls", "--cert", ca.cert_file(), "--ca", ca.ca_file()});
    if (!options.key_password.empty()) {
      // The server key encrypted with the password, which the program reads
      // from a file (so it shows on no command line).
      if (dir_.empty()) dir_ = zurtest::MakeTempDir("rtc_registrar_key");
      const std::string pass = dir_ + "/key.pass";
      key = dir_ + "/server.enc.key";
      std::ofstream(pass) << options.key_password << "\n";
      const zurtest::ProgramRun run =
          zurtest::RunProgram({"openssl", "pkey", "-in", ca.key_file(), "-aes-256-cbc", "-passout", "file:" + pass,
                               "-out", key},
                              dir_ + "/openssl.log");
      if (!run.ok()) {
        ADD_FAILURE() << "the server key could not be encrypted (openssl pkey)";
        return false;
      }
      argv.insert(argv.end(), {"--key-password-file", pass});
    }
    argv.insert(argv.end(), {"--key", key});
  }
  peer_.set_stdin_pipe(true);
  if (!peer_.Start(argv)) return false;
  port_ = peer_.Port();
  if (options.ipv6) port6_ = peer_.Port("port6");
  return port_ != 0 && (!options.ipv6 || port6_ != 0);
}

bool RegistrarPeer::Quit() {
  if (peer_.pid() <= 0) return true;
  const bool said = peer_.WriteLine("quit") && lines_.ReadUpTo("BYE");
  // Its output ends when it exits; only then is it stopped (and reaped).
  // (WaitLine answers nothing at the output's end or at the deadline.)
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (said) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !peer_.WaitLine(left)) break;
  }
  const int status = peer_.Stop();
  return said && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RegistrarPeer::Sync() {
  if (!peer_.WriteLine("ping")) return false;
  return lines_.ReadUpTo("PONG");
}

// ---------------------------------------------------------------- terminal

TerminalPeer::TerminalPeer() : lines_(peer_) {}

bool TerminalPeer::Start(uint16_t port, bool tls, const std::string& host) {
  const std::string server = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  std::vector<std::string> argv = {zurtest::kPeerPython, RTC_TERMINAL_SCRIPT, "--server",
                                   server + ":" + std::to_string(port)};
  if (tls) {
    const zurtest::TestCa& ca = zurtest::TestCa::Get();
    if (!ca.ok()) return false;
    argv.insert(argv.end(), {"--tls", "--ca", ca.ca_file()});
  }
  peer_.set_stdin_pipe(true);
  return peer_.Start(argv);
}

bool TerminalPeer::Open(const std::string& conn) {
  if (!Command("open " + conn)) return false;
  const std::optional<std::string> line = lines_.WaitFor("OPEN " + conn + " ");
  if (!line) ADD_FAILURE() << "connection " << conn << " did not open";
  return line.has_value();
}

int TerminalPeer::Register(const std::string& conn, const std::string& callid, const std::string& options) {
  if (!Command("register " + conn + " " + callid + " " + options)) return 0;
  const std::optional<std::string> line = lines_.WaitFor("REGISTER_RSP " + conn + " ", {"callid=" + callid + " "});
  if (!line) {
    ADD_FAILURE() << "no register_rsp for " << callid << " on " << conn;
    return 0;
  }
  return std::atoi(LineValue(*line, "result").c_str());
}

bool TerminalPeer::Sync() {
  if (!peer_.WriteLine("ping")) return false;
  return lines_.ReadUpTo("PONG");
}

// ---------------------------------------------------------------- fixture

void RegistrarE2eTest::SetUp() {
  if (!ZurIsInitialized()) {
    TZurInitParam param;
    ZurInitParamDefault(&param);
    ASSERT_EQ(ZurInitEx(&param), ZUR_INIT_OK);
  }
  e2e::UpCalls::Get().Take();
  e2e::AdapterLog::Clear();
}

void RegistrarE2eTest::TearDown() {
  zrtDestroyRtcAdapter();  // when the client adapter runs
  void* const none[4] = {nullptr, nullptr, nullptr, nullptr};
  zrtSetAdapterCallBacks(none);
  // The registrar goes first, with the terminal's connections still open.
  EXPECT_TRUE(registrar_.Quit()) << "the registrar program tears its adapter down and ends";
  terminal_.Stop();
  e2e::UpCalls::Get().Take();
}

void RegistrarE2eTest::InitClient(bool tls) {
  TRtcAdapterCfg cfg{};
  cfg.LocalAddrIpv4.nFamily = kRtcAddrFamilyV4;
  cfg.LocalAddrIpv6.nFamily = kRtcAddrFamilyV6;
  cfg.MaxCallNum = 8;
  cfg.MaxRegNum = 8;
  cfg.IsUseTls = tls ? 1 : 0;
  if (tls) e2e::SetText(cfg.CAPath, zurtest::TestCa::Get().ca_file());
  cfg.LogCallBack = &e2e::AdapterLog::Callback;
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  e2e::UpCalls::Install();
}

int32_t RegistrarE2eTest::ClientRegister(const std::string& callid, const std::string& user,
                                         const std::string& password, const std::string& token, int* hReg) {
  *hReg = -1;
  EXPECT_EQ(zrtCreateNewRegist(7, hReg), 0);
  TRtcRegReq req{};
  e2e::SetText(req.m_achCallId, callid);
  req.m_wRegNameNum = 1;
  e2e::SetText(req.m_achRegName, user);
  req.m_wRegAddrNum = 1;
  req.m_tRegAddr = e2e::Loopback(0);
  req.m_tServerAddr = e2e::Loopback(registrar_.port());
  req.m_nExpires = 3600;
  e2e::SetText(req.m_tVendor.m_achProduct, "registrar e2e");
  e2e::SetText(req.m_tVendor.m_achVersion, "1.0");
  req.m_emScheme = token.empty() ? emRtcAuthSchemeDigest : emRtcAuthSchemeToken;
  e2e::SetText(req.m_achUserId, user);
  e2e::SetText(req.m_achCredential, token.empty() ? password : token);
  EXPECT_EQ(zrtSendRegCtrlMsg(*hReg, emRtcRegisterReq, reinterpret_cast<const uint8_t*>(&req), sizeof(req)), 0);
  e2e::UpEvent ev;
  if (!e2e::UpCalls::Get().WaitFor(e2e::kReg, emRtcRegisterRsp, &ev)) {
    ADD_FAILURE() << "no register_rsp up-call for " << callid;
    return 0;
  }
  EXPECT_EQ(ev.handle, *hReg);
  EXPECT_EQ(ev.hApp, 7);
  EXPECT_EQ(ev.callid, callid);
  return ev.value;
}

bool RegistrarE2eTest::ClientUnregister(int hReg, const std::string& callid) {
  TRtcUnRegMsg unreg{};
  e2e::SetText(unreg.m_achCallId, callid);
  unreg.m_emReason = emRtcAuthSuccess;
  if (zrtSendRegCtrlMsg(hReg, emRtcUnRegisterReq, reinterpret_cast<const uint8_t*>(&unreg), sizeof(unreg)) != 0)
    return false;
  e2e::UpEvent ev;
  if (!e2e::UpCalls::Get().WaitFor(e2e::kReg, emRtcUnRegisterRsp, &ev)) return false;
  return ev.value == emRtcAuthSuccess && ev.callid == callid && ev.handle == hReg;
}

}  // namespace registrar_e2e
