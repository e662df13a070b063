#pragma once
// Test support: the fake address server (testing/fake_aps_server.py) run on
// two free loopback ports: plain HTTP (the platform information) and HTTPS
// with a test CA (the logins and the keep-alive). It listens on the same
// two ports on 127.0.0.1, 127.0.0.2 and 127.0.0.3 (Hosts()), so that a test
// can walk several configured addresses, each with its own answers.
//
//   apstest::FakeAps aps;
//   ASSERT_TRUE(aps.Start());
//   aps.SetScenario(R"({"platinfo": {"sino_encrypt": 1}, "digest":
//   {"algorithm": "SM3"}})");
//   ... emMt_Cfg_ServerLoginPort = {aps.HttpPort(), aps.HttpsPort()}, CA file
//   aps.CaFile() ... std::vector<apstest::ApsRequest> seen = aps.Requests();
//
// The scenario's JSON form is described at the top of the server's script.
// The control calls block (bounded) and fail the running test when the
// server does not answer them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zurtest {
class PeerProcess;
}

namespace apstest {

// What the fake answers with unless the scenario says otherwise.
inline constexpr char kFakeUser[] = "alice";
inline constexpr char kFakePassword[] = "Pw-aps-4711";
inline constexpr char kFakeE164[] = "0512110000001";
inline constexpr char kFakeJid[] = "alice@xmpp.fake";
inline constexpr char kFakeXmppPwd[] = "Xp-secret-5150";
inline constexpr char kFakeOriginalPwd[] = "Op-secret-6160";
inline constexpr char kFakeToken[] = "Tk-secret-7170";
inline constexpr char kFakeVersion[] = "7.0";
inline constexpr uint32_t kFakePlatApiPort = 8080;
inline constexpr uint32_t kFakePlatApiTlsPort = 8443;
inline constexpr uint32_t kFakeRtcTlsPort = 7443;
inline constexpr uint32_t kFakeBadCredentials = 22002;  // m_dwErrorId for a wrong user or password

// The paths it serves.
inline constexpr char kFakePlatInfoPath[] = "/v5/aps/platinfo";
inline constexpr char kFakeLoginPath[] = "/v5/aps/login";
inline constexpr char kFakeDigestPath[] = "/v5/aps/gm/servers";
inline constexpr char kFakeKeepAlivePath[] = "/v5/aps/keepalive";

// An IPv4 text as the client's records hold it (network order).
uint32_t Ipv4(const char* text);

// One request the fake received.
struct ApsRequest {
  std::string scheme;  // "http" or "https"
  std::string method;
  std::string path;
  std::string query;  // the raw text after "?"
  std::map<std::string, std::string> headers;
  std::string body;
  std::string host;                                   // the local address it came to ("127.0.0.2", ...)
  std::string verdict;                                // "ok", or why the fake refused what it was sent
  int64_t nc = -1;                                    // digest: the nonce count, read as a decimal number
  std::string Header(const std::string& name) const;  // letter case ignored; "" when absent
};

// The requests as a short road: "P" platform information, "L" normal login,
// "B" bare digest request, "A" digest request with Authorization, "K"
// keep-alive, "?" anything else, each followed by the last character of the
// address it came to ("P2 L1").
std::string RequestRoad(const std::vector<ApsRequest>& seen);

class FakeAps {
 public:
  FakeAps();
  ~FakeAps();
  FakeAps(const FakeAps&) = delete;
  FakeAps& operator=(const FakeAps&) = delete;

  // Starts the fake; extra arguments go to the script. False (and the test
  // failed) when it does not come up.
  bool Start(const std::vector<std::string>& extraArgs = {});
  void Stop();

  // The fake's process id (its process group's too); 0 when not running.
  int Pid() const;
  // What the fake wrote on stdout and stderr so far (its access lines among it).
  std::string Log() const;
  uint16_t HttpPort() const { return httpPort_; }
  uint16_t HttpsPort() const { return httpsPort_; }
  // The CA file a client trusts for the fake's certificate.
  std::string CaFile() const;
  static std::string ScriptPath();
  // The loopback addresses it serves, 127.0.0.1 first.
  static const std::vector<std::string>& Hosts();

  // Control: replace the scenario (a JSON object), reset scenario and log.
  bool SetScenario(const std::string& json);
  bool Reset();
  // Lets the answers the scenario's "hold" keeps back go out: how many were
  // waiting, -1 when the call fails.
  int Release();
  // The whole log, parsed from the server's JSON text.
  static std::vector<ApsRequest> ParseLog(const std::string& text);
  // The requests received since the start or the last reset.
  std::vector<ApsRequest> Requests();
  // Waits (bounded, in the server) until it has received `count` requests.
  std::vector<ApsRequest> WaitRequests(size_t count, int timeoutMs = 10000);

 private:
  std::unique_ptr<zurtest::PeerProcess> peer_;
  uint16_t httpPort_ = 0;
  uint16_t httpsPort_ = 0;

  bool Control(const std::string& method, const std::string& path, const std::string& body, std::string* answer);
};

}  // namespace apstest
