// The C++ side of the fake web-API server: start, control calls, its log.
#include "webapitest/fake_webapi.h"

#include <algorithm>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <strings.h>

#include <memory>
#include <sstream>

#include "zurtest/peer_process.h"
#include "zurtest/test_ca.h"

namespace webapitest {

namespace {

// Runs a Python web server as a child process and steers it over HTTP with libcurl. Start launches
// the process and stores its port; until that port is nonzero, Control refuses every call. Route
// changes, Reset and Release post to paths under /__fake/, while Requests and WaitRequests fetch
// the server's log and turn it into FakeRequest values through ParseLog. A failed control call is
// recorded as a failure of the running test and also returned as false or an empty list.
// FakeCollect gathers the answer piece by piece, since libcurl may deliver one body in several
// calls.
size_t FakeCollect(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  // Any other count would make libcurl abort the transfer with a write error.
  return size * n;
}

}  // namespace

// Names are compared without regard to case, so "content-type" finds "Content-Type". An absent
// header and one with an empty value both give an empty string.
std::string FakeRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (::strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::string();
}

FakeWebApi::FakeWebApi() = default;
FakeWebApi::~FakeWebApi() { Stop(); }

std::string FakeWebApi::ScriptPath() { return std::string(WEBAPI_TESTING_DIR) + "/fake_webapi_server.py"; }

// Stops a running server first, so it can be called again to restart with other arguments. Extra
// arguments go last, after the TLS ones.
bool FakeWebApi::Start(bool https, const std::vector<std::string>& extraArgs) {
  Stop();
  https_ = https;
  std::vector<std::string> argv = {zurtest::kPeerPython, ScriptPath()};
  if (https) {
    const zurtest::TestCa& ca = zurtest::TestCa::Get();
    if (!ca.ok()) return false;
    argv.insert(argv.end(), {"--tls-cert", ca.cert_file(), "--tls-key", ca.key_file()});
  }
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  peer_ = std::make_unique<zurtest::PeerProcess>();
  // On failure peer_ stays set, so Log() can still be asked about the process, while port_ is
  // still 0 from Stop() and control calls are refused.
  if (!peer_->Start(argv)) return false;
  port_ = peer_->Port();
  return port_ != 0;
}

int FakeWebApi::Pid() const { return peer_ ? std::max(0, static_cast<int>(peer_->pid())) : 0; }

std::string FakeWebApi::Log() const { return peer_ ? peer_->Log() : std::string(); }

// May be called repeatedly or before Start. It drops peer_, after which Log() is empty, so read
// the log first.
void FakeWebApi::Stop() {
  if (peer_) peer_->Stop();
  peer_.reset();
  port_ = 0;
}

std::string FakeWebApi::BaseUrl() const {
  return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

// Empty under plain HTTP, which tells FakeControlCall to leave libcurl's CA setting alone.
std::string FakeWebApi::CaFile() const { return https_ ? zurtest::TestCa::Get().ca_file() : std::string(); }

// Succeeds only on a completed transfer with status exactly 200; a 204 counts as a failure. On
// failure *answer is left untouched, and answer may be null when the text is not wanted. Any
// method other than "POST" is sent as libcurl's default GET, without the body.
bool FakeControlCall(const std::string& who, const std::string& baseUrl, const std::string& caFile,
                     const std::string& method, const std::string& path, const std::string& body,
                     std::string* answer) {
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    ADD_FAILURE() << who << ": curl_easy_init failed";
    return false;
  }
  const std::string url = baseUrl + path;
  std::string text;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for timeouts, which matters in a process with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 120000L);  // waits are bounded by the server
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, FakeCollect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &text);
  if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  if (method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The size has to be set before COPYPOSTFIELDS, which copies that many bytes at once; without
    // it libcurl would measure with strlen and cut the body at a NUL.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }
  const CURLcode rc = curl_easy_perform(easy);
  long code = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  // libcurl does not copy the header list, so it can be freed only after the transfer is done.
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  if (rc != CURLE_OK || code != 200) {
    ADD_FAILURE() << who << ": " << method << " " << path << " failed: " << curl_easy_strerror(rc) << ", HTTP "
                  << code << ": " << text;
    return false;
  }
  if (answer != nullptr) *answer = std::move(text);
  return true;
}

bool FakeWebApi::Control(const std::string& method, const std::string& path, const std::string& body,
                         std::string* answer) {
  if (port_ == 0) {
    ADD_FAILURE() << "FakeWebApi: not started";
    return false;
  }
  return FakeControlCall("FakeWebApi", BaseUrl(), CaFile(), method, path, body, answer);
}

bool FakeWebApi::SetRoutes(const std::string& json) { return Control("POST", "/__fake/routes", json, nullptr); }
bool FakeWebApi::AddRoute(const std::string& json) { return Control("POST", "/__fake/routes/add", json, nullptr); }
bool FakeWebApi::Reset() { return Control("POST", "/__fake/reset", "", nullptr); }
// The name goes through the JSON writer, so quotes or backslashes in it are escaped.
bool FakeWebApi::Release(const std::string& hold) {
  Json::Value body;
  body["hold"] = hold;
  return Control("POST", "/__fake/release", Json::writeString(Json::StreamWriterBuilder(), body), nullptr);
}

std::string FakeWebApi::RoutesDir() { return std::string(WEBAPI_TESTING_DIR) + "/routes"; }

bool FakeWebApi::LoadRoutes(const std::string& file, const std::vector<std::string>& names, const std::string& path,
                            const std::string& generate) {
  Json::Value spec;
  spec["file"] = file;
  // Makes names an array from the start, so an empty list is sent as [] and not as null.
  spec["names"] = Json::Value(Json::arrayValue);
  for (const std::string& name : names) spec["names"].append(name);
  if (!path.empty()) spec["path"] = path;
  // Parsed here so that malformed text fails with its own message before a request is sent; valid
  // JSON that is not an object, such as [1], is refused too.
  if (!generate.empty()) {
    Json::Value over;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(generate);
    if (!Json::parseFromStream(builder, in, &over, &errors) || !over.isObject()) {
      ADD_FAILURE() << "FakeWebApi::LoadRoutes: the generator's members are no JSON object: " << generate;
      return false;
    }
    spec["generate"] = over;
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Control("POST", "/__fake/routes/file", Json::writeString(writer, spec), nullptr);
}

// An empty result means either no requests or a failed call; only the latter marks the test as
// failed.
std::vector<FakeRequest> FakeWebApi::Requests() {
  std::string text;
  if (!Control("GET", "/__fake/log", "", &text)) return {};
  return ParseLog(text);
}

// The waiting happens in the server while this call blocks. Keep timeoutMs below the 120000 ms
// limit of FakeControlCall, or the transfer is cut off first. Whether count was reached is not
// checked here, so callers should look at the size of the result.
std::vector<FakeRequest> FakeWebApi::WaitRequests(size_t count, int timeoutMs) {
  std::string text;
  if (!Control("GET", "/__fake/wait?count=" + std::to_string(count) + "&timeout_ms=" + std::to_string(timeoutMs), "",
               &text)) {
    return {};
  }
  return ParseLog(text);
}

std::vector<FakeRequest> FakeWebApi::ParseLog(const std::string& text) {
  std::vector<FakeRequest> out;
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(text);
  if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isArray()) {
    ADD_FAILURE() << "FakeWebApi: the log is not a JSON list: " << errors;
    return out;
  }
  // The entries are const, so looking up a missing member gives a null value without adding it; it
  // then reads as an empty string, a size of 0 or an empty list.
  for (const Json::Value& e : root) {
    FakeRequest r;
    r.method = e["method"].asString();
    r.path = e["path"].asString();
    r.query = e["query"].asString();
    r.body = e["body"].asString();
    r.route = e["route"].asString();
    const Json::Value& headers = e["headers"];
    for (const std::string& name : headers.getMemberNames()) r.headers[name] = headers[name].asString();
    for (const Json::Value& p : e["parts"]) {
      FakePart part;
      part.name = p["name"].asString();
      part.filename = p["filename"].asString();
      part.size = static_cast<size_t>(p["size"].asUInt64());
      part.sha256 = p["sha256"].asString();
      part.value = p["value"].asString();
      r.parts.push_back(std::move(part));
    }
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace webapitest
