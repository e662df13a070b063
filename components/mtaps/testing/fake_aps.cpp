// The C++ side of the fake address server: certificates, start, control
// calls and its log.
#include "apstest/fake_aps.h"

#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <strings.h>

#include <sstream>

#include "webapitest/fake_webapi.h"
#include "zurtest/peer_process.h"
#include "zurtest/test_ca.h"

namespace apstest {

namespace {

// A CA of the fake's own and a server certificate for every loopback
// address it serves (zurtest's CA signs 127.0.0.1 only); made once per
// test program.
class FakeApsCerts {
 public:
  // The static local is built on the first call only, so every later caller shares the same key
  // and certificate files. The check sits outside that one-time step: if making them failed, each
  // test that calls Get() is marked failed, not just the first one.
  static const FakeApsCerts& Get() {
    static const FakeApsCerts certs;
    if (!certs.work_.ok()) ADD_FAILURE() << "the fake APS certificates could not be made: " << certs.work_.error();
    return certs;
  }
  // Both halves matter: cert_ also stays empty when one of the constructor's steps stopped early.
  bool ok() const { return work_.ok() && !cert_.empty(); }
  std::string CaFile() const { return work_.Path("ca.pem"); }
  std::string CertFile() const { return cert_; }
  std::string KeyFile() const { return work_.Path("server.key"); }

 private:
  FakeApsCerts() {
    std::string san = "DNS:localhost";
    for (const std::string& host : FakeAps::Hosts()) san += ",IP:" + host;
    // Order matters: signing comes last and is reached only once the CA and the server key exist.
    // If either of them fails, cert_ keeps its empty value.
    if (work_.MakeCa("fake APS CA") && work_.MakeServerKey()) cert_ = work_.Sign("aps.pem", san);
  }
  zurtest::CertWorkshop work_{"fake_aps_ca"};
  std::string cert_;
};

}  // namespace

uint32_t Ipv4(const char* text) {
  in_addr a{};
  if (::inet_pton(AF_INET, text, &a) != 1) return 0;
  return a.s_addr;
}

std::string ApsRequest::Header(const std::string& name) const {
  // The map's own lookup is case-sensitive, hence the scan. If two names differ only in letter
  // case, the one that sorts first wins.
  for (const auto& [key, value] : headers) {
    if (::strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::string();
}

FakeAps::FakeAps() = default;
// Defined here rather than in the header, where zurtest::PeerProcess is only declared: destroying
// the unique_ptr needs the complete type.
FakeAps::~FakeAps() { Stop(); }

std::string FakeAps::ScriptPath() { return APS_TESTING_DIR "/fake_aps_server.py"; }

const std::vector<std::string>& FakeAps::Hosts() {
  static const std::vector<std::string> hosts = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
  return hosts;
}

bool FakeAps::Start(const std::vector<std::string>& extraArgs) {
  // Makes Start() usable as a restart: an earlier process is ended and both ports are back at 0
  // before anything below can fail.
  Stop();
  const FakeApsCerts& certs = FakeApsCerts::Get();
  if (!certs.ok()) return false;
  std::string extra;
  for (size_t i = 1; i < Hosts().size(); ++i) extra += (extra.empty() ? "" : ",") + Hosts()[i];
  std::vector<std::string> argv = {zurtest::kPeerPython, ScriptPath(),   "--host",     Hosts()[0],
                                   "--extra-hosts",      extra,          "--tls-cert", certs.CertFile(),
                                   "--tls-key",          certs.KeyFile()};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  peer_ = std::make_unique<zurtest::PeerProcess>();
  // On failure peer_ is kept, so Log() can still be asked what the script wrote, while the ports
  // remain 0 and Control() refuses to run.
  if (!peer_->Start(argv)) return false;
  httpPort_ = peer_->Port("port");
  httpsPort_ = peer_->Port("tls_port");
  return httpPort_ != 0 && httpsPort_ != 0;
}

// The clamp turns a negative id into 0, so callers have a single value to test for "not running".
int FakeAps::Pid() const { return peer_ ? std::max(0, static_cast<int>(peer_->pid())) : 0; }

std::string FakeAps::Log() const { return peer_ ? peer_->Log() : std::string(); }

// May be called repeatedly or before any Start(). It also drops the log with the process, so Log()
// has to be read first.
void FakeAps::Stop() {
  if (peer_) peer_->Stop();
  peer_.reset();
  httpPort_ = 0;
  httpsPort_ = 0;
}

// Works before Start() too, since the certificates belong to the test program and not to one
// running fake.
std::string FakeAps::CaFile() const { return FakeApsCerts::Get().CaFile(); }

bool FakeAps::Control(const std::string& method, const std::string& path, const std::string& body,
                      std::string* answer) {
  // Port 0 doubles as the "not running" mark, so a forgotten Start() fails the test with a clear
  // message instead of a connection error.
  if (httpPort_ == 0) {
    ADD_FAILURE() << "FakeAps: not started";
    return false;
  }
  // Control calls go over plain HTTP: they carry no secret.
  return webapitest::FakeControlCall("FakeAps", "http://127.0.0.1:" + std::to_string(httpPort_), "", method, path,
                                     body, answer);
}

bool FakeAps::SetScenario(const std::string& json) { return Control("POST", "/__fake/scenario", json, nullptr); }
bool FakeAps::Reset() { return Control("POST", "/__fake/reset", "", nullptr); }

int FakeAps::Release() {
  std::string text;
  if (!Control("POST", "/__fake/release", "", &text)) return -1;
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(text);
  // A missing "released" member reads as null, which is not an int, so it ends here as well and is
  // not mistaken for zero released answers.
  if (!Json::parseFromStream(builder, in, &root, &errors) || !root["released"].isInt()) {
    ADD_FAILURE() << "FakeAps: the release answer is not understood: " << text;
    return -1;
  }
  return root["released"].asInt();
}

std::vector<ApsRequest> FakeAps::Requests() {
  std::string text;
  if (!Control("GET", "/__fake/log", "", &text)) return {};
  return ParseLog(text);
}

std::vector<ApsRequest> FakeAps::WaitRequests(size_t count, int timeoutMs) {
  std::string text;
  // With the default timeout, waiting for two requests asks for
  // "/__fake/wait?count=2&timeout_ms=10000". A failed call returns an empty list, the same as no
  // requests.
  if (!Control("GET", "/__fake/wait?count=" + std::to_string(count) + "&timeout_ms=" + std::to_string(timeoutMs), "",
               &text)) {
    return {};
  }
  return ParseLog(text);
}

std::vector<ApsRequest> FakeAps::ParseLog(const std::string& text) {
  std::vector<ApsRequest> out;
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(text);
  // For valid JSON that is not a list the parser reports nothing, so the message then ends with an
  // empty reason.
  if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isArray()) {
    ADD_FAILURE() << "FakeAps: the log is not a JSON list: " << errors;
    return out;
  }
  // The entry is const, so looking up an absent member yields null without adding it. Null becomes
  // "" through asString() and gives no header names, so sparse entries still parse.
  for (const Json::Value& e : root) {
    ApsRequest r;
    r.scheme = e["scheme"].asString();
    r.method = e["method"].asString();
    r.path = e["path"].asString();
    r.query = e["query"].asString();
    r.body = e["body"].asString();
    r.host = e["host"].asString();
    r.verdict = e["verdict"].asString();
    // Keeps -1 as "no usable nonce count", distinct from a real 0.
    r.nc = e["nc"].isInt64() ? e["nc"].asInt64() : -1;
    const Json::Value& headers = e["headers"];
    for (const std::string& name : headers.getMemberNames()) r.headers[name] = headers[name].asString();
    out.push_back(std::move(r));
  }
  return out;
}

std::string RequestRoad(const std::vector<ApsRequest>& seen) {
  std::string road;
  for (const ApsRequest& r : seen) {
    char kind = '?';
    if (r.path == kFakePlatInfoPath) kind = 'P';
    if (r.path == kFakeLoginPath) kind = 'L';
    if (r.path == kFakeDigestPath) kind = r.Header("Authorization").empty() ? 'B' : 'A';
    if (r.path == kFakeKeepAlivePath) kind = 'K';
    road += (road.empty() ? "" : " ") + std::string(1, kind) + r.host.substr(r.host.size() - 1);
  }
  return road;
}

}  // namespace apstest
